// The offer pop-up layouts: VIP details, welcome pack and championships.
#include "overlays/popup_layouts_offer.h"

#include "base/text/kt_hash.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/store_catalogue.h"
#include "overlays/op_popup.h"
#include "overlays/popup_layout_standard.h"
#include "ui/common/sticker_language.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"

#include <cstdio>

namespace {
constexpr int32_t kFrench = 2, kSpanish = 5;

void offerLayer(OP_Popup& popup, std::initializer_list<uint32_t> children, int32_t offset) {
  for (uint32_t c : children) ui_children::layer(popup.getChild(c), popup.layer(offset));
}

void offerShow(OP_Popup& popup, std::initializer_list<uint32_t> children, bool shown) {
  for (uint32_t c : children) ui_children::show(popup.getChild(c), shown);
}

// Sets the key localised and shows the control.
void offerText(OP_Popup& popup, uint32_t child, const char* key) {
  ui_children::text(popup.getChild(child), key, true);
  ui_children::show(popup.getChild(child), true);
}

// The overlay's text on the control, not localised again, shown.
void offerScratch(OP_Popup& popup, uint32_t child, const KtSharedString& text) {
  ui_children::text(popup.getChild(child), text.c_str(), false);
  ui_children::show(popup.getChild(child), true);
}

void bindOfferButton(OP_Popup& popup, UiButtonDefault& button, uint32_t control, const UiPopupButton& record) {
  if (record.used == 0 || record.callback.isEmpty()) return;
  PopupLayoutStandard::bindPlainButton(button, popup.getChild(control), record, popup.layer(3));
  button.setDrawLayer(popup.layer(3));
  button.setShown(true);
}

bool profileIsFemale() {
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  return profile != nullptr && profile->driver.female != 0;
}

// The star amount of the single-item star pack holding the offer's last star-pack item; -1 when
// the offer has none.
int32_t offerStarAmount(int32_t offer) {
  StoreCatalogue store;
  const int32_t items = store.getPackItemCount(offer);
  int32_t last = -1;
  for (int32_t item = 0; item < items; ++item)
    if (store.getItemDisplayKind(offer, item) == StoreCatalogue::kShowStarPack) last = item;
  if (last < 0) return -1;
  const char* name = store.getItemName(offer, last);
  const StoreItemInfo pack = store.findPackForItem(UiCommon::getLeadPlayer(), KtHash::djb2(name != nullptr ? name : ""), true, 7);
  return pack.pack >= 0 ? static_cast<int32_t>(store.getPackStarAmount(pack.pack)) : -1;
}

// A legendary livery's picture on a driver control, shown.
void showLivery(OP_Popup& popup, uint32_t child, const char* livery) {
  UiControl* control = popup.getChild(child);
  if (control == nullptr) return;
  const Database* database = Database::instance();
  const auto* entry = database != nullptr
                          ? static_cast<const DriverLiveryDatabaseEntry*>(database->find(&DriverLiveryDatabaseEntry::s_typeInfo, livery))
                          : nullptr;
  control->setShown(1);
  control->setOverrideName(UiCommon::getDefaultDummyName());
  const char* texture = entry != nullptr ? GameValueString::readEntry(entry->UiTexture) : nullptr;
  control->setTextureParams(UiCommon::getSilhouetteName(1), UiCommon::getImageFolder(1), texture != nullptr ? texture : "");
}
} // namespace

// ----- VIP details -----

void PopupLayoutVip::buildContent(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  offerLayer(popup, {kVipPanel, kVipPanelShort}, 1);
  offerLayer(popup, {kVipPanelInside, kVipPanelHow, kVipPanelInsideShort, kVipPanelHowShort}, 2);
  offerLayer(popup, {kVipPanelStars}, 3);
  offerLayer(popup, {kVipPanelPlusIcon, kVipPanelImage1, kVipPanelImage2, kVipPanelBadge, kVipTextHeader1, kVipTextHeader2,
                     kVipTextHeader3, kVipTextBody1, kVipTextBody2, kVipTextBody3, kVipTextHowHeader, kVipTextHowBody, kVipTextXp}, 4);
  offerLayer(popup, {kVipPanelSparkles, kVipPanelDot1On, kVipPanelDot2On, kVipPanelDot3On, kVipPanelDot4On, kVipPanelDot5On,
                     kVipPanelDot1Off, kVipPanelDot2Off, kVipPanelDot3Off, kVipPanelDot4Off, kVipPanelDot5Off}, 5);
  offerShow(popup, {kRootVip}, true);
  offerText(popup, kVipTextHeader1, "lng_vip_spinner_title");
  offerText(popup, kVipTextBody1, "lng_vip_spinner_desc");
  offerText(popup, kVipTextHeader2, "lng_vip_xp_title");
  offerText(popup, kVipTextBody2, "lng_vip_xp_desc");
  offerText(popup, kVipTextHeader3, "lng_vip_trophy_title");
  offerText(popup, kVipTextBody3, "lng_vip_trophy_desc");
  if (UiCommon::isVip()) {
    offerShow(popup, {kVipTextHowHeader, kVipTextHowBody}, false);
  } else {
    offerText(popup, kVipTextHowHeader, "lng_vip_requirement_title");
    // the two ways in, each after its icon
    const uint32_t hashes[2] = {0x02B8C2B7u, 0x77712C27u};
    const char* const texts[2] = {"{s:vip_how_icon}A{s:pop_vip_how_body}", "{s:vip_how_icon}B{s:pop_vip_how_body}"};
    char how[512];
    UiCommon::substitutePlaceholders(UiCommon::localised("lng_vip_requirement_desc"), 2, hashes, texts, how, sizeof(how));
    KtSharedString& body = popup.layoutText(OP_Popup::kLayoutTextHow);
    body = how;
    offerScratch(popup, kVipTextHowBody, body);
  }
  const GameValueEntry* xp = GameValueDatabase::findValue("unlocks.eventxpaward.vipEventExperience");
  KtSharedString& xpText = popup.layoutText(OP_Popup::kLayoutTextNumber);
  xpText.format("%d %s", xp != nullptr && xp->value != nullptr ? static_cast<int>(GameValueInt::read(xp->value, 0)) : 0,
                UiCommon::localised("lng_xp"));
  offerScratch(popup, kVipTextXp, xpText);
  offerShow(popup, {kVipPanel, kVipPanelInside, kVipPanelStars, kVipPanelHow, kVipPanelPlusIcon, kVipPanelImage1, kVipPanelImage2,
                    kVipPanelBadge, kVipPanelSparkles, kVipPanelDot1On, kVipPanelDot2On, kVipPanelDot3On, kVipPanelDot4On,
                    kVipPanelDot5On}, true);
  offerShow(popup, {kVipPanelDot1Off, kVipPanelDot2Off, kVipPanelDot3Off, kVipPanelDot4Off, kVipPanelDot5Off}, false);
}

void PopupLayoutVip::bindButtons(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  UiPopupRequest& request = popup.getFrontRequest();
  if (UiCommon::isVip()) {
    bindOfferButton(popup, popup.m_plainButtons[0], kVipButtonOk, request.buttons[0]);
    popup.m_plainButtonCount = 1;
    return;
  }
  bindOfferButton(popup, popup.m_plainButtons[0], kVipButtonCancel, request.buttons[0]);
  bindOfferButton(popup, popup.m_plainButtons[1], kVipButtonAccept, request.buttons[1]);
  popup.m_plainButtonCount = 2;
}

// ----- welcome pack -----

void PopupLayoutWelcomePack::buildContent(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  offerLayer(popup, {kOfferPanel}, 1);
  offerLayer(popup, {kOfferPanelBottom}, 2);
  offerLayer(popup, {kOfferPanelInside, kOfferPanelImage, kOfferPanelItems, kOfferPanelPlusIcon, kOfferPanelUsualPrice, kOfferPanelFree}, 3);
  offerLayer(popup, {kOfferTextTitle, kOfferTextTimer, kOfferTextHeader1, kOfferTextHeader2, kOfferTextHeader3, kOfferTextBody1,
                     kOfferTextBody2, kOfferTextBody3}, 4);
  offerLayer(popup, {kOfferPanelVip, kOfferPanelVipBadge, kOfferPanelPillWas, kOfferPanelPillNow, kOfferSticker, kOfferTextCoinsFree}, 5);
  offerLayer(popup, {kOfferTextStickerLarge, kOfferTextStickerSmall, kOfferTextWas, kOfferTextNow, kOfferTextWasPrice, kOfferTextNowPrice,
                     kOfferTextCurrency}, 6);
  offerLayer(popup, {kOfferPanelStrikethrough}, 7);
  offerShow(popup, {kRootOffer}, true);
  const int32_t offer = UiCommon::getWelcomePackOfferId();
  offerText(popup, kOfferTextTitle, "lng_welcome_pack_title");
  popup.setOfferTimeText(offer);

  const bool female = profileIsFemale();
  offerText(popup, kOfferTextHeader1, female ? "lng_driver_title_wizard_leg_f" : "lng_driver_title_wizard_leg");
  offerText(popup, kOfferTextBody1, "lng_offer_outfit_desc_short");
  offerText(popup, kOfferTextHeader2, "lng_offer_perk_title");
  offerText(popup, kOfferTextBody2, "lng_offer_perk_desc");
  offerText(popup, kOfferTextBody3, "lng_offer_coin_desc");
  offerText(popup, kOfferTextCoinsFree, "lng_offer_plus_free");

  char amount[16] = "";
  if (const int32_t stars = offerStarAmount(offer); stars >= 0) std::snprintf(amount, sizeof(amount), "%d", static_cast<int>(stars));
  char starLine[255];
  UiCommon::substitutePlaceholder(UiCommon::localised("lng_store_title_starpack1"), KtHash::djb2("coins"), amount, starLine, sizeof(starLine));
  KtSharedString& stars = popup.layoutText(OP_Popup::kLayoutTextExtra);
  stars = starLine;
  offerScratch(popup, kOfferTextHeader3, stars);

  offerText(popup, kOfferTextWas, "lng_was");
  offerText(popup, kOfferTextNow, "lng_now");
  for (uint32_t c : {kOfferTextWasPrice, kOfferTextNowPrice}) ui_children::text(popup.getChild(c), "-", false);
  ui_children::text(popup.getChild(kOfferTextCurrency), "", false);
  offerShow(popup, {kOfferTextWasPrice, kOfferTextNowPrice, kOfferTextCurrency, kOfferSticker}, true);
  ui_children::overrideName(popup.getChild(kOfferSticker), "Stickers.Red");
  const bool small = shop_helpers::languageIndex() == kFrench;
  offerText(popup, small ? kOfferTextStickerSmall : kOfferTextStickerLarge, "lng_shop_hot_deal");
  offerShow(popup, {small ? kOfferTextStickerLarge : kOfferTextStickerSmall}, false);

  ui_children::overrideName(popup.getChild(kOfferPanelImage), female ? "WelcomeOffer.Female" : "WelcomeOffer.Male");
  offerShow(popup, {kOfferPanelImage, kOfferPanel, kOfferPanelInside, kOfferPanelItems, kOfferPanelBottom, kOfferPanelPlusIcon,
                    kOfferPanelUsualPrice, kOfferPanelVip, kOfferPanelVipBadge, kOfferPanelPillWas, kOfferPanelPillNow,
                    kOfferPanelStrikethrough}, true);
  offerShow(popup, {kOfferPanelFree}, false);
}

void PopupLayoutWelcomePack::bindButtons(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  UiPopupRequest& request = popup.getFrontRequest();
  bindOfferButton(popup, popup.m_plainButtons[0], kOfferButtonCancel, request.buttons[0]);
  bindOfferButton(popup, popup.m_plainButtons[1], kOfferButtonAccept, request.buttons[1]);
  popup.m_plainButtonCount = 2;
}

void PopupLayoutWelcomePack::update(OP_Popup& popup, float) {
  const int32_t offer = UiCommon::getWelcomePackOfferId();
  popup.setOfferTimeText(offer);
  const UiCommon* common = UiCommon::instance();
  const float left = common != nullptr ? common->getOfferTimeLeft(offer) : 0.0f;
  OP_Popup::Slot& front = popup.m_slots[0];
  // once: the outro is already running after the first close
  if (front.answered != 0 || popup.getState() == OP_Popup::kOff) return;
  if (left > 0.0f && !StoreCatalogue().isPackOwned(UiCommon::getLeadPlayer(), offer)) return;
  front.answered = 1;
  popup.transitionOff(-1, 1);
}

// ----- championships -----

void PopupLayoutChampionships::buildContent(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  offerLayer(popup, {kDlcPanel}, 1);
  offerLayer(popup, {kDlcPanelInside}, 2);
  offerLayer(popup, {kDlcPanelStars}, 3);
  offerLayer(popup, {kDlcPanelHow, kDlcPanelRibbon, kDlcPanelTracks}, 4);
  offerLayer(popup, {kDlcPanelDriver1, kDlcPanelDriver2}, 5);
  offerLayer(popup, {kDlcTextTitle, kDlcTextBody1, kDlcTextBody2, kDlcTextBody2Long, kDlcTextUnlock, kDlcTextUnlockLong}, 6);
  offerShow(popup, {kRootDlc}, true);
  offerText(popup, kDlcTextTitle, "lng_championships_popup_title");
  offerText(popup, kDlcTextBody1, "lng_championships_popup_desc_1");
  const int32_t language = shop_helpers::languageIndex();
  for (uint32_t c : {kDlcTextBody2, kDlcTextBody2Long}) ui_children::text(popup.getChild(c), "lng_championships_popup_desc_2", true);
  ui_children::show(popup.getChild(kDlcTextBody2Long), language == kSpanish);
  ui_children::show(popup.getChild(kDlcTextBody2), language != kSpanish);

  char number[16];
  std::snprintf(number, sizeof(number), "%d", static_cast<int>(UiCommon::getFantasyLevelRequirement() + 1));
  char how[1024], marked[1024];
  UiCommon::substitutePlaceholder(UiCommon::localised("lng_championships_popup_how"), KtHash::djb2("number"), number, how, sizeof(how));
  UiCommon::applyBoldMarkup(how, marked, sizeof(marked), "{s:popup_dlc_unlock_white}", "{s:popup_dlc_unlock_gold}");
  KtSharedString& unlock = popup.layoutText(OP_Popup::kLayoutTextHow);
  unlock = marked;
  for (uint32_t c : {kDlcTextUnlock, kDlcTextUnlockLong}) ui_children::text(popup.getChild(c), unlock.c_str(), false);
  ui_children::show(popup.getChild(kDlcTextUnlock), language == 0);
  ui_children::show(popup.getChild(kDlcTextUnlockLong), language != 0);

  offerShow(popup, {kDlcPanel, kDlcPanelInside, kDlcPanelHow, kDlcPanelRibbon, kDlcPanelStars, kDlcPanelTracks}, true);
  showLivery(popup, kDlcPanelDriver1, "O_Cow Legendary");
  showLivery(popup, kDlcPanelDriver2, "O_Alien Legendary");
}

void PopupLayoutChampionships::bindButtons(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  UiPopupRequest& request = popup.getFrontRequest();
  bindOfferButton(popup, popup.m_plainButtons[0], kDlcButtonLeft, request.buttons[0]);
  bindOfferButton(popup, popup.m_plainButtons[1], kDlcButtonRight, request.buttons[1]);
  popup.m_plainButtonCount = 2;
}
