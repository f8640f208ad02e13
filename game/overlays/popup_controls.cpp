// The pop-up's large button, shop card and event flag.
#include "overlays/popup_controls.h"

#include "framework/store_catalogue.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_requests.h"
#include "world/ui/kt_ui_component_type.h"

// Fills and layers the pop-up's composite controls and keeps the logic behind its large button.
// The large button's extra lines and icon are stored in the logic object and pushed to the
// control, or pulled by the control when the two bind, so either side may be set up first. The
// shop card is driven by one record: setShopItem hides all its children, then hands the record to
// one of two fillers that turn back on what that kind of item needs. Registration makes the three
// control types known to the UI module.
KT_DEFINE_TYPE(UiButtonPopupLarge, "UiButtonPopupLarge", &UiButton::s_typeInfo);

namespace {
// These names and the two tables below run parallel to the Child enums: m_children is indexed by
// enum value, so an entry moved here without its enumerator would drive the wrong child.
const char* const kLargeChildren[6] = {"main_anim", "sub_anim", "icon", "text_line1", "text_line2", "text_line3"};
const char* const kShopItemChildren[14] = {
    "hitbox", "text", "cost_container", "sell_pill", "current_cost", "previous_cost", "cost_strikethrough",
    "star_gem_icon", "panel_background", "kart_texture", "driver_texture", "generic_texture",
    "driver_torso_texture", "vip_tab"};
const char* const kEventFlagChildren[3] = {"icon", "ring", "sparkles"};
constexpr const char* kPortraitPanel = "ShopPanels.Portrait";

// Anything that is not gems gets the star picture, so a caller with some other currency has to
// hide the icon itself, as showCatalogueItem does.
const char* currencyIcon(bool gems) { return gems ? "StarsAndGems.Gems" : "StarsAndGems.Stars"; }
} // namespace

// ----- large button -----

UiControlButtonPopupLarge::UiControlButtonPopupLarge(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<6>(provider, typeCode, kLargeChildren) {}

void UiControlButtonPopupLarge::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  showAll(shown != 0);
}

void UiControlButtonPopupLarge::setDrawLayer(int32_t layer) {
  UiControl::setDrawLayer(layer);
  ui_children::layer(m_children[kSubAnim], layer);
  for (int32_t child : {kIcon, kTextLine1, kTextLine2, kTextLine3}) ui_children::layer(m_children[child], layer + 1);
}

void UiControlButtonPopupLarge::setText(const char* key, bool localise) { ui_children::text(m_children[kTextLine1], key, localise); }

void UiControlButtonPopupLarge::setOverrideName(const char* name) { ui_children::overrideName(m_children[kIcon], name); }

void UiControlButtonPopupLarge::setTextureParams(const char* placeholder, const char* folder, const char* file) {
  if (m_children[kIcon] != nullptr) m_children[kIcon]->setTextureParams(placeholder, folder, file);
}

void UiControlButtonPopupLarge::setButton(UiButton* button) {
  // The base binding comes first; what follows is just the part that a plain button lacks.
  UiControlButton::setButton(button);
  const auto* large = dynamic_cast<const UiButtonPopupLarge*>(button);
  // A null button or one of another type stops here, and this method then leaves the second line,
  // third line and icon as they were.
  if (large == nullptr) return;
  setSecondLine(large->getSecondLine(), large->isSecondLineLocalised());
  setThirdLine(large->getThirdLine(), large->isThirdLineLocalised());
  setOverrideName(large->getIconName());
  setTextureParams(large->getIconTexture(0), large->getIconTexture(1), large->getIconTexture(2));
}

void UiControlButtonPopupLarge::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  // Selected jumps to 10/60, about 0.167, and unselected returns to 0. Both animations get the
  // same value so that they stay in step.
  const float frame = selected ? 10.0f / 60.0f : 0.0f;
  ui_children::frame(m_children[kMainAnim], frame);
  ui_children::frame(m_children[kSubAnim], frame);
}

void UiControlButtonPopupLarge::setSecondLine(const char* key, bool localise) {
  ui_children::text(m_children[kTextLine2], key, localise);
}

void UiControlButtonPopupLarge::setThirdLine(const char* key, bool localise) {
  ui_children::text(m_children[kTextLine3], key, localise);
}

void UiButtonPopupLarge::setControl(UiControlButton* control) {
  // Looked up again at each bind. A null control or one of another type leaves m_typed null, and
  // the setters below then just store their values until a large control is bound.
  m_typed = dynamic_cast<UiControlButtonPopupLarge*>(control);
  UiButton::setControl(control);
}

void UiButtonPopupLarge::setSecondLine(const char* key, bool localise) {
  // Just the pointer is kept, not the text, and setButton reads it again on a later bind. The
  // string must therefore outlive this button or be replaced first; the same holds for the third
  // line and the icon names.
  m_second = key, m_secondLocalise = localise;
  if (m_typed != nullptr) m_typed->setSecondLine(key, localise);
}

void UiButtonPopupLarge::setThirdLine(const char* key, bool localise) {
  m_third = key, m_thirdLocalise = localise;
  if (m_typed != nullptr) m_typed->setThirdLine(key, localise);
}

void UiButtonPopupLarge::setIcon(const char* overrideName, const char* placeholder, const char* folder, const char* file) {
  m_icon = overrideName, m_textures[0] = placeholder, m_textures[1] = folder, m_textures[2] = file;
  if (m_typed == nullptr) return;
  m_typed->setOverrideName(overrideName);
  m_typed->setTextureParams(placeholder, folder, file);
}

// ----- shop card -----

UiControlPopupShopItem::UiControlPopupShopItem(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<14>(provider, typeCode, kShopItemChildren) {}

void UiControlPopupShopItem::setDrawLayer(int32_t layer) {
  // With layer 12 the background draws at 12, the text, pictures, container, pill and previous
  // cost at 13, the current cost and the strikethrough at 14, and the currency icon and VIP tab at
  // 15. The strikethrough has to stay above the previous cost that it crosses out.
  UiControl::setDrawLayer(layer);
  ui_children::layer(m_children[kPanelBackground], layer);
  for (int32_t child : {kText, kCostContainer, kSellPill, kPreviousCost, kKartTexture, kDriverTexture, kGenericTexture,
                        kDriverTorsoTexture})
    ui_children::layer(m_children[child], layer + 1);
  ui_children::layer(m_children[kCurrentCost], layer + 2);
  ui_children::layer(m_children[kCostStrikethrough], layer + 2);
  ui_children::layer(m_children[kStarGemIcon], layer + 3);
  ui_children::layer(m_children[kVipTab], layer + 3);
}

void UiControlPopupShopItem::setShopItem(const UiPopupOfferButton* record) {
  // Kept even when the card ends up hidden, so getShopItem returns the last record handed in,
  // whether or not it had an item.
  m_record = record;
  const bool shown = record != nullptr && record->offerFlags[0] != 0;
  UiControl::setShown(shown ? 1 : 0);
  // Both fillers rely on this clean start: a child they do not mention stays hidden instead of
  // showing what the previous record left there.
  showAll(false);
  if (!shown) return;
  // The second flag chooses the source: set, the record itself carries name, price and picture;
  // clear, it names a store pack and the rest is looked up.
  if (record->offerFlags[1] != 0) showExplicitItem(*record);
  else showCatalogueItem(*record);
}

void UiControlPopupShopItem::showCatalogueItem(const UiPopupOfferButton& record) {
  const StoreCatalogue store;
  const int32_t pack = record.offerValues[1];
  const StoreItemInfo info = store.makeItemInfo(UiCommon::getLeadPlayer(), pack);
  // Both prices are formatted into the card's own buffers, which outlive this call and are what
  // the two price getters return.
  UiCommon::formatValue(m_currentPrice, sizeof(m_currentPrice), info.price, info.currency);
  UiCommon::formatValue(m_previousPrice, sizeof(m_previousPrice), store.getOriginalPrice(pack), info.currency);
  // A non-zero offerByte lets the record's own label replace the store's pack name. Either way the
  // text is ready to show, hence no localisation.
  ui_children::text(m_children[kText], record.offerByte != 0 ? record.secondLabel.c_str() : store.getPackName(pack, -1), false);
  ui_children::show(m_children[kText], true);
  ui_children::show(m_children[kCostContainer], info.owned == 0);
  ui_children::show(m_children[kSellPill], info.owned == 0);
  ui_children::text(m_children[kCurrentCost], m_currentPrice, false);
  ui_children::show(m_children[kCurrentCost], true);
  ui_children::text(m_children[kPreviousCost], m_previousPrice, false);
  ui_children::show(m_children[kPreviousCost], info.discounted != 0);
  ui_children::show(m_children[kCostStrikethrough], info.discounted != 0);
  ui_children::show(m_children[kVipTab], false);
  ui_children::overrideName(m_children[kStarGemIcon], currencyIcon(info.currency == StoreCatalogue::kGems));
  // The name set above falls back to stars for other currencies, so this test is what keeps a
  // wrong symbol away from a price in neither gems nor stars.
  ui_children::show(m_children[kStarGemIcon], info.currency == StoreCatalogue::kGems || info.currency == StoreCatalogue::kStars);
  ui_children::overrideName(m_children[kPanelBackground], kPortraitPanel);
  ui_children::show(m_children[kPanelBackground], true);
  // Starts as nulls, so a part that the store leaves unset reaches the pictures as null and not as
  // a stray pointer.
  const char* texture[3] = {};
  store.getPackIcon(pack, -1, &texture[0], &texture[1], &texture[2]);
  // No child has index -1, so a kind outside the cases below hides all four pictures. The kart
  // picture is not chosen by any case and stays hidden for store packs.
  int32_t picture = -1;
  switch (record.offerValues[2]) {
    case 0: picture = kDriverTorsoTexture; break;
    case 1: picture = kDriverTexture; break;
    case 3: case 4: case 6: case 9: picture = kGenericTexture; break;
    default: break;
  }
  // All four pictures receive the same texture, but at most one is shown: kind 1, for instance,
  // shows the driver picture and hides the other three.
  for (int32_t child : {kKartTexture, kDriverTexture, kGenericTexture, kDriverTorsoTexture}) {
    UiControl* image = m_children[child];
    if (image == nullptr) continue;
    image->setOverrideName(UiCommon::getDefaultDummyName());
    image->setTextureParams(texture[0], texture[1], texture[2]);
    image->setShown(child == picture ? 1 : 0);
  }
}

void UiControlPopupShopItem::showExplicitItem(const UiPopupOfferButton& record) {
  const int32_t price = record.offerValues[4];
  UiCommon::formatInteger(m_currentPrice, sizeof(m_currentPrice), uint32_t(price));
  // An explicit item has no earlier price. Clearing the buffer stops getPreviousPriceText from
  // returning the price of a store pack shown before.
  m_previousPrice[0] = 0;
  ui_children::text(m_children[kText], record.secondLabel.c_str(), false);
  ui_children::show(m_children[kText], true);
  // A price of 0 hides the whole price group, and the currency icon below follows the same test.
  for (int32_t child : {kCostContainer, kSellPill, kCurrentCost}) ui_children::show(m_children[child], price != 0);
  ui_children::text(m_children[kCurrentCost], m_currentPrice, false);
  ui_children::show(m_children[kPreviousCost], false);
  ui_children::show(m_children[kCostStrikethrough], false);
  ui_children::overrideName(m_children[kStarGemIcon], currencyIcon(record.offerValues[3] != 0));
  ui_children::show(m_children[kStarGemIcon], price != 0);
  ui_children::show(m_children[kVipTab], false);
  ui_children::overrideName(m_children[kPanelBackground], kPortraitPanel);
  ui_children::show(m_children[kPanelBackground], true);
  const char* imageName = reinterpret_cast<const char*>(record.word);
  // the show flags name the driver, kart, generic and driver-torso pictures in that order
  const int32_t pictures[4] = {kDriverTexture, kKartTexture, kGenericTexture, kDriverTorsoTexture};
  // The four bytes are independent, so several pictures can show at once, unlike for a store pack.
  // Bytes 0, 1, 0, 0 show just the kart picture.
  for (int32_t i = 0; i < 4; ++i) {
    UiControl* image = m_children[pictures[i]];
    if (image == nullptr) continue;
    image->setOverrideName(imageName);
    image->setTextureParams(record.textures[0], record.textures[1], record.textures[2]);
    image->setShown(record.extraBytes[i] != 0 ? 1 : 0);
  }
}

// ----- event flag -----

UiControlPopupEventFlag::UiControlPopupEventFlag(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<3>(provider, typeCode, kEventFlagChildren) {}

void UiControlPopupEventFlag::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  showAll(shown != 0);
}

void UiControlPopupEventFlag::setDrawLayer(int32_t layer) {
  UiControl::setDrawLayer(layer);
  ui_children::layer(m_children[kIcon], layer);
  ui_children::layer(m_children[kRing], layer + 1);
  ui_children::layer(m_children[kSparkles], layer + 1);
}

void UiControlPopupEventFlag::setOverrideName(const char* name) { ui_children::overrideName(m_children[kIcon], name); }

KtErrorCode PopupControls::registerPools(KtUIModule& module) {
  // The array is filled before any code is looked at, so all three registrations are attempted
  // even if the first is refused, and none is undone here afterwards.
  const KtErrorCode codes[] = {module.registerComponentType<UiControlButtonPopupLarge>(0),
                               module.registerComponentType<UiControlPopupShopItem>(0),
                               module.registerComponentType<UiControlPopupEventFlag>(0)};
  for (KtErrorCode code : codes)
    if (code != 0) return code;
  return 0;
}
