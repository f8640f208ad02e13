// The shop's pack logic and the panels that draw it.
#include "frontend/shop/shop_item.h"

#include "framework/store_catalogue.h"
#include "frontend/shop/shop_helpers.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"

#include <cmath>
#include <cstdio>

// Turns a store pack into ready-made texts and flags on a logic button, and draws them on a square
// or portrait panel. The constructor and refreshFromCatalogue fill the logic from the catalogue;
// the panel's refresh reads it on every update and decides which children show. Picture textures
// take another path: they are pushed when they are set or when a control is bound, and refresh
// only shows or hides the children that carry them. The panel finds its data through getButton, so
// without a shop item behind it the drawing methods return early.
KT_DEFINE_TYPE(UiButtonShopItem, "UiButtonShopItem", &UiButton::s_typeInfo);

namespace {
using shop_helpers::look;
using shop_helpers::show;
using shop_helpers::text;

// floor((full - price) / full x 100) as the "%u" text; 0 for a pack without a full price.
uint32_t savedPercent(float price, float fullPrice) {
  // Written as a negated test so that a NaN full price is caught as well as zero and negative
  // ones, before the division.
  if (!(fullPrice > 0.0f)) return 0;
  // A price of 200 against a full price of 300 gives 33.33, shown as 33; rounding down avoids
  // promising more than is saved.
  const float percent = std::floor((fullPrice - price) / fullPrice * 100.0f);
  // A price above the full price gives a negative result, which must become 0 here because
  // converting a negative float to an unsigned type is undefined.
  return percent > 0.0f ? static_cast<uint32_t>(percent) : 0u;
}

// The pack's name with its "[coins]" or "[gems]" filled in, for star and gem packs.
void packNameInto(const StoreCatalogue& store, int32_t row, int32_t displayKind, KtSharedString& out) {
  // Kinds other than star and gem packs use this name unchanged. For the two amount packs it is a
  // pattern whose placeholder is found by the hash of its word.
  const char* name = store.getPackName(row, -1);
  if (displayKind != StoreCatalogue::kShowStarPack && displayKind != StoreCatalogue::kShowGemPack) {
    out = name;
    return;
  }
  const bool stars = displayKind == StoreCatalogue::kShowStarPack;
  char amount[16];
  std::snprintf(amount, sizeof(amount), "%d", static_cast<int>(stars ? store.getPackStarAmount(row) : store.getPackGemAmount(row)));
  char filled[256];
  UiCommon::substitutePlaceholder(name, KtHash::djb2(stars ? "coins" : "gems"), amount, filled, sizeof(filled));
  out = filled;
}
} // namespace

// The initialiser list must set currency and bundleOffer before the body runs, because setPrices
// formats with the one and picks its percentage wording by the other.
UiButtonShopItem::UiButtonShopItem(UiPage* page, int32_t listIndex, int32_t displayKind, int32_t row, float price,
                                   float fullPrice, int32_t currency, bool owned, bool bundleDeal, int32_t sticker,
                                   bool sparkles)
    : UiButton(page, static_cast<uint8_t>(listIndex)), displayKind(displayKind), row(row), currency(currency),
      bundleOffer(bundleDeal ? 1 : 0), owned(owned ? 1 : 0), sticker(sticker), sparkles(sparkles ? 1 : 0) {
  setPrices(price, fullPrice);
  const StoreCatalogue store;
  packNameInto(store, row, displayKind, nameText);
  // The name is already final text by now, so it is set as not to be localised.
  UiButton::setText(nameText.c_str(), false);
  const char *silhouette = nullptr, *folder = nullptr, *image = nullptr;
  store.getPackIcon(row, -1, &silhouette, &folder, &image);
  setImageOverride(UiCommon::getDefaultDummyName());
  setImage(silhouette, folder, image);
  onOffer = store.isPackOnOffer(row) ? 1 : 0;
  readCashback();
}

UiButtonShopItem::~UiButtonShopItem() = default;

// Rebuilds the price texts and the percentage together, so they cannot disagree. With 750 against
// 1000, discounted becomes 1 and the percentage is 25; with equal prices, discounted is 0 and the
// percentage is 0.
void UiButtonShopItem::setPrices(float newPrice, float fullPrice) {
  price = newPrice;
  // This is an exact float comparison, so a caller with no discount must pass the very same value
  // twice, as refreshFromCatalogue does.
  discounted = newPrice != fullPrice ? 1 : 0;
  char value[16];
  UiCommon::formatValue(value, sizeof(value), newPrice, currency);
  priceText = value;
  // The buffer is reused here, so priceText has to take its text before this call.
  UiCommon::formatValue(value, sizeof(value), fullPrice, currency);
  fullPriceText = value;
  char percent[16];
  std::snprintf(percent, sizeof(percent), "%u", savedPercent(newPrice, fullPrice));
  const char* key = bundleOffer != 0 ? "lng_shop_save_percentage" : "lng_shop_percentage_off";
  // A non-zero result means the wording could not be filled in; the bare number is used instead.
  if (UiCommon::substituteBracketsShared(UiCommon::localised(key), percent, percentText) != 0) percentText = percent;
}

// Gems win when a pack gives both extras: 20 gems and 500 coins show as "+20" with the gem mark.
// With neither, the text is cleared so that no old amount remains.
void UiButtonShopItem::readCashback() {
  const StoreCatalogue store;
  const int32_t gems = store.getExtraGems(row);
  const int32_t coins = store.getExtraCoins(row);
  cashbackShown = gems != 0 || coins != 0 ? 1 : 0;
  cashbackIsGems = gems != 0 ? 1 : 0;
  if (cashbackShown != 0) cashbackText.format("+%d", gems != 0 ? gems : coins);
  else cashbackText.clear();
}

// Binds the control, then brings it up to date. A null control ends after the base call, and a
// control that is not a shop panel gets only the text.
void UiButtonShopItem::setControl(UiControlButton* control) {
  UiButton::setControl(control);
  if (control == nullptr) return;
  control->setText(getTextKey(), isTextLocalised());
  auto* panel = dynamic_cast<UiControlShopItemPanel*>(control);
  if (panel == nullptr) return;
  panel->refresh();
  panel->setImageOverride(m_imageOverride);
  // Textures are sent here because refresh does not send them; a panel bound after setImage would
  // otherwise lack its picture.
  panel->setTextureParams(m_imageSilhouette, m_imageFolder, m_imageName);
}

void UiButtonShopItem::setImageOverride(const char* name) {
  m_imageOverride = name;
  if (auto* panel = dynamic_cast<UiControlShopItemPanel*>(getControl())) panel->setImageOverride(name);
}

void UiButtonShopItem::setImage(const char* silhouette, const char* folder, const char* image) {
  m_imageSilhouette = silhouette, m_imageFolder = folder, m_imageName = image;
  if (auto* panel = dynamic_cast<UiControlShopItemPanel*>(getControl())) panel->setTextureParams(silhouette, folder, image);
}

// Reads the pack again for the lead player, rebuilds the texts and pushes the result to the bound
// control, if there is one.
void UiButtonShopItem::refreshFromCatalogue() {
  const StoreCatalogue store;
  const StoreItemInfo view = store.makeItemInfo(shop_helpers::leadPlayer(), row);
  const bool bundle = store.isBundleDeal(row);
  // The original price is looked up only for discounted packs and bundles. Others use the current
  // price for both, which makes setPrices clear the discount.
  const float fullPrice = view.discounted != 0 || bundle ? store.getOriginalPrice(row) : view.price;
  // Must come before setPrices, which formats both prices in this currency.
  currency = view.currency;
  sticker = view.sticker;
  setPrices(view.price, fullPrice);
  sparkles = store.hasSpecialSparkles(row) ? 1 : 0;
  readCashback();
  // Binding the same control again reuses setControl to push the text, the panel state and the
  // pictures in one go.
  setControl(getControl());
}

// ---------------------------------------------------------------------------------------------

void UiControlShopCashback::registerChild(uint32_t id, UiControl* child) {
  // The order is the index order of m_children, so it must agree with kText, kCoins and kGems.
  static const char* const kNames[kChildren] = {"text", "coins", "gems"};
  const int32_t slot = ui_children::slotOf(kNames, kChildren, id);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

void UiControlShopCashback::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  show(m_children[kText], shown != 0);
  // Showing stops here because only setCurrency knows which icon belongs to the amount. Hiding
  // goes on and turns both icons off.
  if (shown != 0) return;
  show(m_children[kCoins], false);
  show(m_children[kGems], false);
}

void UiControlShopCashback::setDrawLayer(int32_t layer) {
  UiControl::setDrawLayer(layer);
  ui_children::layer(m_children[kCoins], layer);
  ui_children::layer(m_children[kGems], layer);
  // The amount sits one layer above the icons so that they do not cover it: layer 12 puts the
  // icons on 12 and the text on 13.
  ui_children::layer(m_children[kText], static_cast<uint8_t>(layer + 1));
}

// The amount is finished text such as "+20", so the localise argument is ignored.
void UiControlShopCashback::setText(const char* value, bool) { text(m_children[kText], value, false); }

void UiControlShopCashback::setCurrency(bool gems) {
  show(m_children[kGems], gems);
  show(m_children[kCoins], !gems);
}

// ---------------------------------------------------------------------------------------------

#define SHOP_PANEL_NAMES(A, B, C)                                                                                      \
  {"hitbox", "text", "cost_container", "current_cost", "previous_cost", "cost_strikethrough", "star_gem_icon",         \
   "panel_background", A, B, C, "generic_texture", "new_ribbon", "new_ribbon_text", "purchased_ribbon",                \
   "purchased_ribbon_text", "sticker_container", "sticker_colour", "sticker_text_large", "sticker_text_small",           \
   "reduced_ribbon", "reduced_ribbon_was_gem_icon", "reduced_ribbon_was_star_icon", "reduced_ribbon_was_price",         \
   "reduced_ribbon_now_text", "reduced_ribbon_now_gem_icon", "reduced_ribbon_now_star_icon", "reduced_ribbon_now_price", \
   "reduced_ribbon_now_price_strikethrough", "image_node", "sparkles", "vip_sticker", "cashback", "cashback_alt"}

// The two tables differ only in slots 8, 9 and 10, which is why the panel code names those slots
// by number and asks m_square what they hold. The order must match the panel's child indices.
const char* const UiControlShopSquareItem::kChildNames[kChildren] = SHOP_PANEL_NAMES("licence_texture", "track_texture", "track_country");
const char* const UiControlShopPortraitItem::kChildNames[kChildren] = SHOP_PANEL_NAMES("kart_texture", "driver_texture", "driver_torso_texture");
#undef SHOP_PANEL_NAMES

UiControlShopItemPanel::UiControlShopItemPanel(KtIUIServices* provider, uint32_t typeCode, const char* const* names, bool square)
    : UiControlButton(provider, typeCode), m_names(names), m_square(square) {}

// Refreshing on every update means that changes to the logic's fields appear without any notice to
// the panel.
void UiControlShopItemPanel::update(const KtUIFrameRecord& record) {
  UiControl::update(record);
  refresh();
}

// A panel without a hitbox child cannot be hit.
bool UiControlShopItemPanel::hitTest(float x, float y) const {
  return m_children[kHitbox] != nullptr && m_children[kHitbox]->hitTest(x, y);
}

void UiControlShopItemPanel::registerChild(uint32_t id, UiControl* child) {
  const int32_t slot = ui_children::slotOf(m_names, kChildren, id);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

// The children's own shown states are left to refresh, which sets them from the pack.
void UiControlShopItemPanel::setShown(uint8_t shown) { UiControl::setShown(shown); }

void UiControlShopItemPanel::setText(const char* key, bool localise) { text(m_children[kText], key, localise); }

const KtVector4* UiControlShopItemPanel::getNodeScreenPosition(int32_t display, bool scaled) {
  return m_children[kImageNode] != nullptr ? m_children[kImageNode]->getNodeScreenPosition(display, scaled) : nullptr;
}

// Gives null when the slot is empty or holds a control of another class.
UiControlShopCashback* UiControlShopItemPanel::getCashback(int32_t index) const {
  return dynamic_cast<UiControlShopCashback*>(getChild(index));
}

// Each path sets both what it shows and what it hides, since the same panel can go from one state
// to another, such as from on sale to owned.
void UiControlShopItemPanel::refresh() {
  const auto* item = dynamic_cast<const UiButtonShopItem*>(getButton());
  if (item == nullptr) return;
  UiControl** c = m_children;
  const char* background = m_square ? (item->highlighted ? "ShopPanels.SquareHighlight" : "ShopPanels.Square")
                                     : (item->highlighted ? "ShopPanels.PortraitHighlight" : "ShopPanels.Portrait");
  show(c[kPanelBackground], true);
  look(c[kPanelBackground], background);
  show(c[kText], true);
  show(c[kVipSticker], false);
  show(c[kNewRibbon], item->isNew != 0);
  show(c[kNewRibbonText], item->isNew != 0);
  if (item->isNew != 0) text(c[kNewRibbonText], "lng_new", true);
  if (item->owned != 0) {
    // an owned pack shows nothing to buy, whatever its offer
    for (int32_t hidden : {kCostContainer, kReducedRibbon, kStickerContainer, kSparkles, kCashback, kCashbackAlt}) show(c[hidden], false);
    show(c[kPurchasedRibbon], true);
    show(c[kPurchasedRibbonText], true);
    text(c[kPurchasedRibbonText], "lng_purchased", true);
    showImages(*item);
    return;
  }
  // A driver without a pair uses the alternative cashback badge. The other badge is hidden at
  // once, because pairFlag may have been different at the last refresh.
  const bool alt = item->displayKind == StoreCatalogue::kShowDriver && item->pairFlag == 0;
  show(c[alt ? kCashback : kCashbackAlt], false);
  UiControl* badge = c[alt ? kCashbackAlt : kCashback];
  show(badge, item->cashbackShown != 0);
  if (item->cashbackShown != 0 && badge != nullptr) {
    badge->setDrawLayer(12);
    // The icon is chosen after the badge has been shown or hidden, as hiding a cashback control
    // turns both icons off. A badge of another class still gets its layer and text.
    if (auto* cashback = dynamic_cast<UiControlShopCashback*>(badge)) cashback->setCurrency(item->cashbackIsGems != 0);
    badge->setText(item->cashbackText.c_str(), false);
  }
  show(c[kSparkles], item->sparkles != 0);
  show(c[kPurchasedRibbon], false);
  show(c[kPurchasedRibbonText], false);
  const bool small = shop_helpers::usesSmallStickerText(shop_helpers::languageIndex());
  // Bundles are tested first, so a bundle whose prices differ keeps the plain price with a red
  // percentage sticker and does not get the reduced ribbon.
  if (item->bundleOffer != 0) {
    showPlainPrice(*item);
    showSticker(item->percentText.c_str(), small, "Stickers.Red");
  } else if (item->discounted == 0) {
    showPlainPrice(*item);
    // Only packs without a discount reach these gold stickers. The text size is fixed for 3 and 2;
    // for 1 it is small only at language index 2.
    switch (item->sticker) {
    case 3: showSticker(UiCommon::localised("lng_shop_most_popular"), true, "Stickers.Gold"); break;
    case 2: showSticker(UiCommon::localised("lng_shop_best_value"), false, "Stickers.Gold"); break;
    case 1: showSticker(UiCommon::localised("lng_shop_hot_deal"), shop_helpers::languageIndex() == 2, "Stickers.Gold"); break;
    default: show(c[kStickerContainer], false); break;
    }
  } else {
    showReducedRibbon(*item);
    showSticker(item->percentText.c_str(), small, "Stickers.Red");
  }
  showImages(*item);
}

void UiControlShopItemPanel::showPlainPrice(const UiButtonShopItem& item) {
  UiControl** c = m_children;
  show(c[kCostStrikethrough], false);
  show(c[kReducedRibbon], false);
  show(c[kPreviousCost], false);
  show(c[kCostContainer], true);
  show(c[kStarGemIcon], true);
  // Any currency other than gems is drawn with the stars icon.
  look(c[kStarGemIcon], item.currency == StoreCatalogue::kGems ? "StarsAndGems.Gems" : "StarsAndGems.Stars");
  show(c[kCurrentCost], true);
  text(c[kCurrentCost], item.priceText.c_str(), false);
}

void UiControlShopItemPanel::showSticker(const char* value, bool small, const char* colour) {
  UiControl** c = m_children;
  show(c[kStickerContainer], true);
  show(c[kStickerColour], true);
  look(c[kStickerColour], colour);
  // Exactly one of the two sizes shows, and only that one receives the value; the hidden one keeps
  // its earlier text.
  show(c[kStickerTextSmall], small);
  show(c[kStickerTextLarge], !small);
  text(c[small ? kStickerTextSmall : kStickerTextLarge], value, false);
}

// The counterpart of showPlainPrice: each hides the other's container, so a panel does not show
// both price layouts. One currency decides the icons for both the old and the new price.
void UiControlShopItemPanel::showReducedRibbon(const UiButtonShopItem& item) {
  UiControl** c = m_children;
  const bool gems = item.currency == StoreCatalogue::kGems;
  show(c[kCostContainer], false);
  show(c[kReducedRibbon], true);
  show(c[kReducedWasGemIcon], gems);
  show(c[kReducedNowGemIcon], gems);
  show(c[kReducedWasStarIcon], !gems);
  show(c[kReducedNowStarIcon], !gems);
  text(c[kReducedWasPrice], item.fullPriceText.c_str(), false);
  text(c[kReducedNowText], "lng_now", true);
  text(c[kReducedNowPrice], item.priceText.c_str(), false);
}

// Picks which of the four neighbouring picture children show. On a portrait panel, a driver with
// pairFlag set shows slots 8 and 9, kart and head; without it, only slot 10, the torso.
void UiControlShopItemPanel::showImages(const UiButtonShopItem& item) {
  UiControl** c = m_children;
  const int32_t kind = item.displayKind;
  bool shown[4] = {};  // children 8, 9, 10, 11
  if (m_square) {
    shown[0] = kind == StoreCatalogue::kShowLicence;
    shown[1] = shown[2] = kind == StoreCatalogue::kShowTrack;
    shown[3] = kind == StoreCatalogue::kShowOther;
  } else if (kind == StoreCatalogue::kShowDriver) {
    shown[0] = shown[1] = item.pairFlag != 0;
    shown[2] = item.pairFlag == 0;
  } else {
    shown[0] = kind == StoreCatalogue::kShowKartLivery;
    shown[1] = kind == StoreCatalogue::kShowDriverLivery;
    // These kinds must stay the same as the generic case in imageTargets; otherwise a picture
    // would be shown without receiving a texture, or receive one while hidden.
    shown[3] = kind == 3 || kind == 4 || kind == 6 || kind == 7 || kind == 9;
  }
  for (int32_t i = 0; i < 4; ++i) show(c[kImage8 + i], shown[i]);
  // The flag is not part of the pack's own picture, so it is looked up by row, from item 0 of the
  // pack, and set on every refresh.
  if (m_square && kind == StoreCatalogue::kShowTrack) look(c[kImage10], shop_helpers::trackFlagName(item.row, 0));
}

// Chooses the children that receive a picture. Unused entries stay null, and callers must expect
// that, as a kind may have no target and a child may be missing.
void UiControlShopItemPanel::imageTargets(const UiButtonShopItem& item, bool forOverride, UiControl* out[3]) const {
  out[0] = out[1] = out[2] = nullptr;
  const int32_t kind = item.displayKind;
  UiControl* const* c = m_children;
  if (m_square) {
    out[0] = kind == StoreCatalogue::kShowTrack ? c[kImage9]
             : kind == StoreCatalogue::kShowOther ? c[kGenericTexture]
             : kind == StoreCatalogue::kShowLicence ? c[kImage8] : nullptr;
    return;
  }
  switch (kind) {
  case StoreCatalogue::kShowDriver:
    // An override goes to all three driver pictures whatever pairFlag says, while a texture goes
    // only to the head or the torso.
    if (forOverride) out[0] = c[kImage8], out[1] = c[kImage9], out[2] = c[kImage10];
    else out[0] = item.pairFlag != 0 ? c[kImage9] : c[kImage10];
    break;
  case StoreCatalogue::kShowDriverLivery: out[0] = c[kImage9]; break;
  case StoreCatalogue::kShowKartLivery: out[0] = c[kImage8]; break;
  case 3: case 4: case 6: case 7: case 9: out[0] = c[kGenericTexture]; break;
  default: break;
  }
}

void UiControlShopItemPanel::setImageOverride(const char* name) {
  const auto* item = dynamic_cast<const UiButtonShopItem*>(getButton());
  if (item == nullptr) return;
  UiControl* targets[3];
  imageTargets(*item, true, targets);
  // Null entries are passed on as they are, because look ignores a missing control.
  for (UiControl* target : targets) look(target, name);
}

void UiControlShopItemPanel::setTextureParams(const char* silhouette, const char* folder, const char* image) {
  const auto* item = dynamic_cast<const UiButtonShopItem*>(getButton());
  if (item == nullptr) return;
  UiControl* targets[3];
  imageTargets(*item, false, targets);
  // Only the first entry matters here, since imageTargets fills at most one when it is not asked
  // for an override.
  if (targets[0] != nullptr) targets[0]->setTextureParams(silhouette, folder, image);
  // a paired driver shows its kart beside the head: the kart look with the driver's image
  if (!m_square && item->displayKind == StoreCatalogue::kShowDriver && item->pairFlag != 0 && m_children[kImage8] != nullptr)
    m_children[kImage8]->setTextureParams(UiCommon::getSilhouetteName(6), UiCommon::getImageFolder(6), image);
}
