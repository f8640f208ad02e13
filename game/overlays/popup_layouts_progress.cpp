// The progress pop-up layouts: out of energy, retry and skip level.
#include "overlays/popup_layouts_progress.h"

#include "base/core/kt_log.h"
#include "base/math/kt_matrix4.h"
#include "framework/database/database.h"
#include "framework/analytics/analytics_system.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "overlays/op_popup.h"
#include "overlays/overlay_helpers.h"
#include "overlays/popup_layout_standard.h"
#include "progression/tables/play_assist_table.h"
#include "progression/tables/player_level_table.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/sticker_language.h"
#include "ui/common/ui_common.h"
#include "ui/common/ui_player_levels.h"
#include "ui/controls/ui_badge_controls.h"
#include "ui/controls/ui_control_children.h"
#include "ui/controls/ui_driver_buttons.h"
#include "ui/system/ui_tutorial_flags.h"

#include <cstdio>

namespace {
using Child = PopupChild::Index;

// The seconds digit the countdown last showed, for the whole program: a new pop-up ticks at once.
int32_t g_lastCountdownSecond = -1;

void progressLayer(OP_Popup& popup, std::initializer_list<uint32_t> children, int32_t offset) {
  for (uint32_t c : children) ui_children::layer(popup.getChild(c), popup.layer(offset));
}

void progressShow(OP_Popup& popup, std::initializer_list<uint32_t> children, bool shown) {
  for (uint32_t c : children) ui_children::show(popup.getChild(c), shown);
}

// A plain (or shop) record on its control: bound, above the panel and shown; nothing for a record
// that cannot be pressed.
bool bindProgressButton(OP_Popup& popup, UiButtonDefault& button, uint32_t control, const UiPopupButton& record) {
  if (record.used == 0 || record.callback.isEmpty()) return false;
  PopupLayoutStandard::bindPlainButton(button, popup.getChild(control), record, popup.layer(3));
  button.setDrawLayer(popup.layer(3));
  button.setShown(true);
  return true;
}

const DriverInfoDatabaseEntry* profileDriverInfo(const PlayerProfile* profile) {
  const Database* database = Database::instance();
  const DatabaseTypeTable* table = database != nullptr ? database->findTable(&DriverInfoDatabaseEntry::s_typeInfo) : nullptr;
  const int32_t row = profile != nullptr ? profile->driver.resolveDriver(-1) : -1;
  if (table == nullptr || row < 0 || static_cast<uint32_t>(row) >= table->entries.count()) return nullptr;
  return static_cast<const DriverInfoDatabaseEntry*>(table->entries[static_cast<uint32_t>(row)]);
}

int32_t intValue(const char* name, int32_t fallback) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  return entry != nullptr && entry->value != nullptr ? GameValueInt::read(entry->value, fallback) : fallback;
}

// A matrix that only moves to the translation.
KtMatrix4 translation(float x, float y, float z) {
  KtMatrix4 placed = KtMatrix4::kIdentity;
  placed.col[3] = KtVector4{x, y, z, 1.0f};
  return placed;
}

// Puts control at the node's world position under "DefaultPosition".
void placeAtNode(UiControl* control, UiControl* node) {
  if (control == nullptr) return;
  const KtMatrix4* at = node != nullptr ? node->getNodeWorldMatrix(0) : nullptr;
  control->setOverrideName("DefaultPosition");
  if (at != nullptr) control->setMatrix(translation(at->col[3].x, at->col[3].y, at->col[3].z));
}

void setScratchText(UiControl* control, const KtSharedString& text) {
  ui_children::text(control, text.c_str(), false);
  ui_children::show(control, true);
}
} // namespace

// ----- out of energy -----

void PopupLayoutEnergy::buildContent(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  const bool shortPanel = popup.getFrontRequest().contentKind == 18;
  progressLayer(popup, {kEnergyPanelTop, kEnergyPanelMid, kEnergyPanelBottom, kEnergyPanelTopShort, kEnergyPanelMidShort,
                        kEnergyPanelBottomShort}, 1);
  progressLayer(popup, {kEnergyPanelTint, kEnergyPanelTintShort, kEnergyTextTitle, kEnergyTextBody}, 2);
  progressLayer(popup, {kEnergyOption1Icon, kEnergyOption2Icon, kEnergyOption3Icon, kEnergyOption3GemIcon, kEnergyOption3EnergyBase}, 4);
  progressLayer(popup, {kEnergyOption3GemText, kEnergyOption3EnergyDots}, 5);
  progressShow(popup, {kRootEnergy}, true);
  progressShow(popup, {kEnergyPanelTopShort, kEnergyPanelMidShort, kEnergyPanelBottomShort, kEnergyPanelTintShort}, shortPanel);
  progressShow(popup, {kEnergyPanelTop, kEnergyPanelMid, kEnergyPanelBottom, kEnergyPanelTint}, !shortPanel);
  ui_children::text(popup.getChild(kEnergyTextTitle), "lng_fe_outofenergy_title", true);
  progressShow(popup, {kEnergyTextTitle, kEnergyTextBody}, true);
  progressShow(popup, {kEnergyOption1Icon}, !shortPanel);
  progressShow(popup, {kEnergyOption2Icon}, true);

  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (UiControl* helmet = popup.getChild(kEnergyOption3Icon)) {
    UiImageRef image;
    UiCommon::getHelmetImage(profileDriverInfo(profile), image);
    helmet->setOverrideName(UiCommon::getDefaultDummyName());
    helmet->setTextureParams(image.silhouette, image.folder, image.image);
    helmet->setShown(1);
  }
  KtSharedString& gems = popup.layoutText(OP_Popup::kLayoutTextNumber);
  gems.format("%d", static_cast<int>(intValue("unlocks.parameters.costSpecialEventCreate", 0)));
  progressShow(popup, {kEnergyOption3GemIcon, kEnergyOption3EnergyBase}, true);
  setScratchText(popup.getChild(kEnergyOption3GemText), gems);
  UiControl* dots = popup.getChild(kEnergyOption3EnergyDots);
  ui_children::show(dots, true);
  if (auto* bar = dynamic_cast<UiControlDriverEnergyBar*>(dots)) {
    const int32_t capacity = profile != nullptr ? profile->driver.getMaxEnergy(-1) : 0;
    bar->setEnergy(capacity, capacity);
  }
}

void PopupLayoutEnergy::bindButtons(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  UiPopupRequest& request = popup.getFrontRequest();
  (void)bindProgressButton(popup, popup.m_plainButtons[0], kEnergyButtonCancel, request.buttons[0]);
  const uint32_t options[3] = {kEnergyOption1Panel, kEnergyOption2Panel, kEnergyOption3Panel};
  for (int32_t i = 0; i < 3; ++i) (void)bindProgressButton(popup, popup.m_shopButtons[i], options[i], request.offerButtons[i]);
  popup.m_plainButtonCount = 1;
  popup.m_shopButtonCount = 3;  // the card row's count, whatever was bound
}

void PopupLayoutEnergy::formatEnergyCountdown(float secondsLeft, KtSharedString& out) {
  const int32_t s = secondsLeft > 0.0f ? static_cast<int32_t>(secondsLeft) : 0;
  if (s % 60 != g_lastCountdownSecond) {
    g_lastCountdownSecond = s % 60;
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue387();
  }
  char time[64];
  const char* minToSec = UiCommon::localised("lng_time_separator_mintosec");
  if (s < 3600)
    std::snprintf(time, sizeof(time), "%02d%s%02d", s / 60 % 60, minToSec, s % 60);
  else
    std::snprintf(time, sizeof(time), "%02d%s%02d%s%02d", s / 3600, UiCommon::localised("lng_time_separator_hourtosec"), s / 60 % 60,
                  minToSec, s % 60);
  if (UiCommon::substituteBracketsShared(UiCommon::localised("lng_fe_outofenergy_nextsession"), time, out) != 0)
    KtLog::outputArgs("GAME", "op_popup: no room for the energy countdown\n");
}

void PopupLayoutEnergy::update(OP_Popup& popup, float) {
  using namespace PopupChild;  // the children as the screen names them
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const int32_t energy = profile != nullptr ? profile->driver.getEnergy(-1) : 0;
  const float left = profile != nullptr ? profile->driver.getRechargeTimeLeft(-1) : 0.0f;
  KtSharedString& body = popup.layoutText(OP_Popup::kLayoutTextBody);
  formatEnergyCountdown(left, body);
  ui_children::text(popup.getChild(kEnergyTextBody), body.c_str(), false);
  if (popup.getFrontRequest().contentKind == 18) {
    placeAtNode(popup.getChild(kEnergyOption2Panel), popup.getChild(kEnergyPosition1));
    placeAtNode(popup.getChild(kEnergyOption3Panel), popup.getChild(kEnergyPosition2));
  } else {
    for (uint32_t c : {kEnergyOption1Panel, kEnergyOption2Panel, kEnergyOption3Panel}) ui_children::overrideName(popup.getChild(c), nullptr);
  }
  // unlimited energy (-1) counts as energy
  if (popup.getState() != OP_Popup::kActive || (energy == 0 && left > 0.0f)) return;
  OP_Popup::Slot& front = popup.m_slots[0];
  front.answered = 1, front.cancelled = 1;
  popup.transitionOff(-1, 1);
}

// ----- retry -----

void PopupLayoutRetry::buildContent(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  UiPopupRequest& request = popup.getFrontRequest();
  progressLayer(popup, {kRetryPanelTop, kRetryPanelMid, kRetryPanelBottom}, 1);
  progressLayer(popup, {kRetryPanelTint, kRetryPanelInset, kRetryTitle, kRetryOfferInset}, 2);
  progressLayer(popup, {kRetryOfferEquals, kRetryOfferIcon, kRetryOfferText, kRetryBonus1Icon, kRetryBonus2Icon, kRetryBonus3Icon,
                        kRetryBonus1Empty, kRetryBonus2Empty, kRetryBonus3Empty, kRetryPlus1, kRetryPlus2, kRetryPlus3}, 3);
  progressLayer(popup, {kRetryOfferTextPrice, kRetryBonus1Border, kRetryBonus2Border, kRetryBonus3Border, kRetryStickerReducedIcon,
                        kRetryStickerFreeIcon}, 4);
  progressLayer(popup, {kRetryOfferStrikethrough, kRetryBonus1Frame, kRetryBonus2Frame, kRetryBonus3Frame, kRetryStickerReducedLarge,
                        kRetryStickerReducedSmall, kRetryStickerFreeLarge, kRetryStickerFreeSmall}, 5);
  progressShow(popup, {kRootRetry, kRetryPanelTop, kRetryPanelMid, kRetryPanelBottom, kRetryPanelTint, kRetryPanelInset}, true);
  setScratchText(popup.getChild(kRetryTitle), request.text);

  const int32_t language = shop_helpers::languageIndex();
  KtSharedString& sticker = popup.layoutText(OP_Popup::kLayoutTextSticker);
  if (request.contentKind == 15) {
    char percent[16];
    std::snprintf(percent, sizeof(percent), "%u", 50u);
    if (UiCommon::substituteBracketsShared(UiCommon::localised("lng_shop_percentage_off"), percent, sticker) != 0)
      KtLog::outputArgs("GAME", "op_popup: no room for the retry sticker\n");
    ui_children::text(popup.getChild(kRetryOfferText), "lng_offer_old_price", true);
    KtSharedString& price = popup.layoutText(OP_Popup::kLayoutTextNumber);
    price.format("%d", static_cast<int>(request.payloadIndex));
    ui_children::text(popup.getChild(kRetryOfferTextPrice), price.c_str(), false);
    progressShow(popup, {kRetryOfferInset, kRetryOfferEquals, kRetryOfferStrikethrough, kRetryOfferIcon, kRetryOfferText,
                         kRetryOfferTextPrice, kRetryStickerReduced, kRetryStickerReducedIcon}, true);
    ui_children::overrideName(popup.getChild(kRetryStickerReducedIcon), "Stickers.Red");
    const bool small = language == 2 || language == 3 || language == 7 || language == 8;
    const uint32_t shown = small ? kRetryStickerReducedSmall : kRetryStickerReducedLarge;
    setScratchText(popup.getChild(shown), sticker);
    ui_children::show(popup.getChild(small ? kRetryStickerReducedLarge : kRetryStickerReducedSmall), false);
  } else if (request.contentKind == 16) {
    progressShow(popup, {kRetryStickerFree, kRetryStickerFreeIcon}, true);
    ui_children::overrideName(popup.getChild(kRetryStickerFreeIcon), "Stickers.Red");
    const bool small = shop_helpers::usesSmallStickerText(language);
    UiControl* shown = popup.getChild(small ? kRetryStickerFreeSmall : kRetryStickerFreeLarge);
    ui_children::text(shown, "lng_free_dash", true);
    ui_children::show(shown, true);
    ui_children::show(popup.getChild(small ? kRetryStickerFreeLarge : kRetryStickerFreeSmall), false);
  }

  PlayAssistTable& assists = PlayAssistTable::get();
  const int32_t count = assists.getRowCount();
  const Player* lead = UiCommon::getLeadPlayer();
  const uint32_t bonuses[3] = {kRetryBonus1, kRetryBonus2, kRetryBonus3};
  const uint32_t frames[3] = {kRetryBonus1Frame, kRetryBonus2Frame, kRetryBonus3Frame};
  const uint32_t icons[3] = {kRetryBonus1Icon, kRetryBonus2Icon, kRetryBonus3Icon};
  const uint32_t borders[3] = {kRetryBonus1Border, kRetryBonus2Border, kRetryBonus3Border};
  const uint32_t empties[3] = {kRetryBonus1Empty, kRetryBonus2Empty, kRetryBonus3Empty};
  for (uint32_t slot = 0; slot < 3; ++slot) {
    UiControl* bonus = popup.getChild(bonuses[slot]);
    ui_children::overrideName(bonus, "DefaultPosition");
    ui_children::show(bonus, true);
    ui_children::show(popup.getChild(frames[slot]), true);
    const PlayAssistTable::Equipped equipped = assists.getEquippedAssist(lead, slot);
    if (equipped.assist >= 0 && equipped.assist < count) {
      UiControl* icon = popup.getChild(icons[slot]);
      ui_children::show(icon, true);
      ui_children::overrideName(icon, assists.getAssistIcon(equipped.assist));
      ui_children::show(popup.getChild(borders[slot]), false);
    } else {
      ui_children::show(popup.getChild(empties[slot]), true);
    }
  }
  placeRetryBonuses(popup);
}

void PopupLayoutRetry::placeRetryBonuses(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  const uint32_t bonuses[3] = {kRetryBonus1, kRetryBonus2, kRetryBonus3};
  const uint32_t nulls[3] = {kRetryNull1, kRetryNull2, kRetryNull3};
  UiControl* middleNode = popup.getChild(kRetryNullMiddle);
  const KtMatrix4* middle = popup.getFrontRequest().contentKind == 16 && middleNode != nullptr ? middleNode->getNodeWorldMatrix(0) : nullptr;
  for (int32_t i = 0; i < 3; ++i) {
    UiControl* bonus = popup.getChild(bonuses[i]);
    if (bonus == nullptr) continue;
    UiControl* node = popup.getChild(nulls[i]);
    const KtMatrix4* at = node != nullptr ? node->getNodeWorldMatrix(0) : nullptr;
    KtMatrix4 placed = translation(at != nullptr ? at->col[3].x : 0.0f, 0.0f, 0.0f);
    if (middle != nullptr) placed.col[3] = KtVector4{placed.col[3].x, middle->col[3].y, middle->col[3].z, middle->col[3].w};
    bonus->setMatrix(placed);
  }
}

void PopupLayoutRetry::bindButtons(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  UiPopupRequest& request = popup.getFrontRequest();
  (void)bindProgressButton(popup, popup.m_plainButtons[0], kRetryButtonCancel, request.buttons[0]);
  (void)bindProgressButton(popup, popup.m_plainButtons[1], kRetryButtonSelect, request.buttons[1]);
  popup.m_plainButtonCount = 2;
}

void PopupLayoutRetry::update(OP_Popup& popup, float) { placeRetryBonuses(popup); }

// ----- skip level -----

void PopupLayoutSkipLevel::buildContent(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  progressLayer(popup, {kSkipPanelTop, kSkipPanelMid, kSkipPanelBottom}, 2);
  progressLayer(popup, {kSkipPanelTint, kSkipPanelInset}, 3);
  progressLayer(popup, {kSkipTextBody, kSkipTextCurrent}, 4);
  progressLayer(popup, {kSkipLevelBarOuter}, 5);
  progressLayer(popup, {kSkipLevelBarInner}, 6);
  progressLayer(popup, {kSkipLevelBarHighlight, kSkipLevelPip1Base, kSkipLevelPip2Base, kSkipLevelPip3Base, kSkipLevelPip4Base,
                        kSkipLevelPip5Base, kSkipLevelPip6Base}, 7);
  progressLayer(popup, {kSkipLevelPip1Star, kSkipLevelPip2Star, kSkipLevelPip3Star, kSkipLevelPip4Star, kSkipLevelPip5Star,
                        kSkipLevelPip6Star, kSkipLevelBarStd}, 8);
  progressLayer(popup, {kSkipLevelBarGlow}, 9);
  progressLayer(popup, {kSkipLevelCurrent, kSkipLevelNext}, 10);
  progressShow(popup, {kRootSkip, kSkipPanelTop, kSkipPanelMid, kSkipPanelBottom, kSkipPanelTint, kSkipPanelInset}, true);
  ui_children::text(popup.getChild(kSkipTextBody), "lng_skip_level_title", true);
  ui_children::text(popup.getChild(kSkipTextCurrent), "lng_skip_level_current", true);
  progressShow(popup, {kSkipTextBody, kSkipTextCurrent}, true);

  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const ProfileDriver::LevelRecord* record =
      profile == nullptr ? nullptr : UiCommon::isFantasyMode() ? &profile->driver.fantasyLevel : &profile->driver.level;
  const uint32_t level = record != nullptr ? (record->level > 29 ? 29u : record->level) : 0u;
  popup.m_skipLevelXp = record != nullptr ? record->experience : 0u;

  const uint32_t badges[2] = {kSkipLevelCurrent, kSkipLevelNext};
  const OP_Popup::LayoutText levelTexts[2] = {OP_Popup::kLayoutTextLevel, OP_Popup::kLayoutTextNextLevel};
  const OP_Popup::LayoutText ccTexts[2] = {OP_Popup::kLayoutTextCc, OP_Popup::kLayoutTextNextCc};
  for (uint32_t b = 0; b < 2; ++b) {
    KtSharedString& levelText = popup.layoutText(levelTexts[b]);
    KtSharedString& ccText = popup.layoutText(ccTexts[b]);
    levelText.format("%s %d", UiCommon::localised("lng_driver_level"), static_cast<int>(level + 1 + b));
    ccText.format("%d %s", static_cast<int>(UiPlayerLevels::displayCc(level + b)), UiCommon::localised("lng_cc"));
    UiControl* control = popup.getChild(badges[b]);
    if (auto* badge = dynamic_cast<UiControlPlayerLevel*>(control)) {
      badge->setLevelText(levelText.c_str());
      badge->setCcText(ccText.c_str());
      badge->setGlossFrame(PlayerLevelTable::getLevelBlend(level + b));
    }
    ui_children::show(control, true);
  }

  const PlayerLevelTable* table = PlayerLevelTable::get();
  const int32_t pips = table != nullptr ? table->getNumPips(level + 1, -1) : 0;
  const uint32_t reached = table != nullptr ? table->getPipForXp(level, popup.m_skipLevelXp, -1) : 0;
  const uint32_t pipBases[6] = {kSkipLevelPip1Base, kSkipLevelPip2Base, kSkipLevelPip3Base, kSkipLevelPip4Base, kSkipLevelPip5Base, kSkipLevelPip6Base};
  const uint32_t pipStars[6] = {kSkipLevelPip1Star, kSkipLevelPip2Star, kSkipLevelPip3Star, kSkipLevelPip4Star, kSkipLevelPip5Star, kSkipLevelPip6Star};
  for (int32_t i = 0; i <= 4; ++i) {
    ui_children::show(popup.getChild(pipBases[i]), pips == i);
    // the highest shown star fills first
    const int32_t k = i <= pips ? pips - i + 1 : i + 1;
    UiControl* star = popup.getChild(pipStars[k - 1 < 6 ? k - 1 : 5]);
    if (i > pips) continue;
    ui_children::show(star, true);
    ui_children::frame(star, reached != PlayerLevelTable::kNoPip && reached >= static_cast<uint32_t>(i + 1) ? overlay_helpers::kSixth : 0.0f);
  }
  progressShow(popup, {kSkipLevelBarOuter, kSkipLevelBarInner, kSkipLevelBarHighlight, kSkipLevelBar, kSkipLevelBarStd, kSkipLevelBarGlow}, true);
}

void PopupLayoutSkipLevel::bindButtons(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  UiPopupRequest& request = popup.getFrontRequest();
  (void)bindProgressButton(popup, popup.m_plainButtons[0], kSkipButtonCancel, request.buttons[0]);
  (void)bindProgressButton(popup, popup.m_plainButtons[1], kSkipButtonSkip, request.buttons[1]);
  popup.m_plainButtonCount = 2;
}

void PopupLayoutSkipLevel::update(OP_Popup& popup, float) {
  using namespace PopupChild;  // the children as the screen names them
  const PlayerLevelTable* table = PlayerLevelTable::get();
  const float progress = table != nullptr ? table->getLevelProgress(popup.m_skipLevelXp, -1) : 0.0f;
  UiControl* emptyNode = popup.getChild(kSkipLevelBarNodeEmpty);
  UiControl* fullNode = popup.getChild(kSkipLevelBarNodeFull);
  const KtMatrix4* empty = emptyNode != nullptr ? emptyNode->getNodeWorldMatrix(0) : nullptr;
  const KtMatrix4* full = fullNode != nullptr ? fullNode->getNodeWorldMatrix(0) : nullptr;
  KtMatrix4 at;
  UiCommon::lerpMatrix(at, empty != nullptr ? *empty : KtMatrix4::kIdentity, full != nullptr ? *full : KtMatrix4::kIdentity, progress);
  UiControl* bar = popup.getChild(kSkipLevelBar);
  if (bar == nullptr) return;
  bar->setMatrix(translation(at.col[3].x, at.col[3].y, at.col[3].z));
  bar->setOverrideName("DefaultPosition");
}

// ----- boss and cup updates -----

namespace {
constexpr const char* kBodyStyle = "{s:pop_up_body_text}";
constexpr const char* kBoldStyle = "{s:pop_up_body_bold}";
constexpr int32_t kBossTextSize = 1024;

// The localised key in the body style, its bold runs in the bold one.
void markedText(const char* key, char* out) {
  UiCommon::applyBoldMarkup(UiCommon::localised(key), out, kBossTextSize, kBodyStyle, kBoldStyle);
}

// The marked key with the boss's localised name in its first tag.
void bossNamedText(const char* key, const DriverInfoDatabaseEntry* boss, KtSharedString& out) {
  char marked[kBossTextSize], named[kBossTextSize];
  markedText(key, marked);
  const char* nameKey = boss != nullptr ? boss->getNameKey(0) : nullptr;
  UiCommon::substituteBrackets(marked, nameKey != nullptr ? UiCommon::localised(nameKey) : "", named, kBossTextSize);
  out = named;
}
} // namespace

void PopupLayoutBoss::buildContent(OP_Popup& popup) {
  using namespace PopupChild;  // the children as the screen names them
  UiPopupRequest& request = popup.getFrontRequest();
  progressLayer(popup, {kUnlockPanelTop, kUnlockPanelMid, kUnlockPanelBottom}, 2);
  progressLayer(popup, {kUnlockPanelTint, kUnlockPanelRays}, 3);
  progressLayer(popup, {kUnlockPanelInset, kUnlockTextTitle}, 4);
  progressLayer(popup, {kUnlockPanelStar, kUnlockPanelDriver, kUnlockTextBody1, kUnlockTextBody2, kUnlockTextVersus, kUnlockTextStars,
                        kUnlockTextUnlock}, 5);
  const int32_t kind = request.contentKind;
  const int32_t cupIndex = kind == 13 ? UiCommon::getCupCount() - 1 : request.payloadIndex;
  const CupDatabaseEntry* cup = cupIndex >= 0 ? UiCommon::getCup(static_cast<uint32_t>(cupIndex)) : nullptr;
  const Database* database = Database::instance();
  const char* bossName = cup != nullptr ? GameValueString::readEntry(cup->boss) : nullptr;
  const auto* boss = database != nullptr && bossName != nullptr
                         ? static_cast<const DriverInfoDatabaseEntry*>(database->find(&DriverInfoDatabaseEntry::s_typeInfo, bossName))
                         : nullptr;
  progressShow(popup, {kRootUnlock, kUnlockPanelTop, kUnlockPanelMid, kUnlockPanelBottom, kUnlockPanelTint, kUnlockPanelRays}, true);
  if (UiControl* driver = popup.getChild(kUnlockPanelDriver)) {
    UiImageRef outfit;
    UiCommon::getOutfitImage(boss, outfit, true, 0);
    driver->setOverrideName(UiCommon::getDefaultDummyName());
    driver->setTextureParams(outfit.silhouette, outfit.folder, outfit.image);
    driver->setShown(1);
  }
  UiControl* title = popup.getChild(kUnlockTextTitle);
  ui_children::show(title, true);
  KtSharedString& body = popup.layoutText(OP_Popup::kLayoutTextBody);
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const uint32_t stars = profile != nullptr ? profile->unlocks.getTotalCupStars() : 0u;
  const CupProgress* record = profile != nullptr ? &profile->unlocks.currentRecord() : nullptr;
  if (kind == 13) {
    ui_children::text(title, "lng_fe_tutorial_update_sessions_done_title", true);
    char marked[kBossTextSize];
    markedText("lng_fe_tutorial_update_sessions_done", marked);
    body = marked;
    setScratchText(popup.getChild(kUnlockTextBody1), body);
  } else if (kind == 11) {
    const char* cupTitle = cup != nullptr ? GameValueString::readEntry(cup->localisation_title) : nullptr;
    ui_children::text(title, cupTitle != nullptr ? cupTitle : "", true);
    if (record != nullptr && record->cupUnlockedFinal != 0) {
      char marked[kBossTextSize];
      markedText(UiCommon::isFantasyMode() ? "lng_fe_finished_last_cup_fantasy" : "lng_fe_finished_last_cup", marked);
      body = marked;
    } else {
      const char* key = "lng_fe_unlocked_cup";
      if (UiTutorials::shouldShow(1) != 0) {
        AnalyticsSystem::postTrigger(47);
        key = stars < 2 ? "lng_fe_tutorial_update_star" : "lng_fe_tutorial_update_stars";
      }
      bossNamedText(key, boss, body);
    }
    setScratchText(popup.getChild(kUnlockTextBody1), body);
  } else {
    const GameValueEntry* requirement = cup != nullptr ? cup->star_requirement : nullptr;
    const int32_t missing = GameValueInt::read(requirement != nullptr ? requirement->value : nullptr, 0) - static_cast<int32_t>(stars);
    if (record != nullptr && record->bossUnlockedInstant != 0) {
      ui_children::text(title, "lng_fe_unlocked_boss", true);
      bossNamedText("lng_fe_unlocked_boss_instant", boss, body);
    } else if (missing > 0) {
      ui_children::text(title, "lng_fe_unlocked_boss_locked", true);
      bossNamedText("lng_fe_unlocked_boss_almost", boss, body);
      setScratchText(popup.getChild(kUnlockTextBody1), body);
      progressShow(popup, {kUnlockPanelInset, kUnlockPanelStar}, true);
      KtSharedString& count = popup.layoutText(OP_Popup::kLayoutTextNumber);
      count.format("%d", static_cast<int>(missing));
      setScratchText(popup.getChild(kUnlockTextStars), count);
      ui_children::text(popup.getChild(kUnlockTextUnlock), "lng_fe_unlocked_cup_boxout", true);
      ui_children::show(popup.getChild(kUnlockTextUnlock), true);
      return;
    } else {
      ui_children::text(title, "lng_fe_unlocked_boss", true);
      bossNamedText(UiTutorials::shouldShow(15) != 0 ? "lng_fe_tutorial_update_boss" : "lng_fe_unlocked_boss_body", boss, body);
    }
    setScratchText(popup.getChild(kUnlockTextBody2), body);
    ui_children::text(popup.getChild(kUnlockTextVersus), "lng_vs", true);
    ui_children::show(popup.getChild(kUnlockTextVersus), true);
  }
}

void PopupLayoutBoss::bindButtons(OP_Popup& popup) {
  (void)bindProgressButton(popup, popup.m_plainButtons[0], PopupChild::kUnlockButtonSelect, popup.getFrontRequest().buttons[0]);
  popup.m_plainButtonCount = 1;
}
