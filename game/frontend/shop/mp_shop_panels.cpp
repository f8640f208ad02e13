// The shop's information panel (description, buy button, power-ups, energy) and its upsell
// panel (the chosen pack beside a bigger two-item pack).
#include "frontend/shop/mp_shop.h"

#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/race_data_system.h"
#include "framework/store_catalogue.h"
#include "frontend/shop/shop_helpers.h"
#include "frontend/shop/shop_item.h"
#include "progression/perks/perk_catalogues.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_driver_buttons.h"

#include <cmath>
#include <cstdio>

namespace {
using shop_helpers::frame;
using shop_helpers::look;
using shop_helpers::show;
using shop_helpers::text;

// The same index selects both the silhouette and the image folder, so the two belong together.
constexpr int32_t kPowerupImages = 9;

bool isDriverCategory(int32_t category) { return category == 6 || category == 8 || category == 9 || category == 10; }

// The driver the first item of the pack names; null for another item or one not in the database.
const DriverInfoDatabaseEntry* packDriver(int32_t row) {
  // Looks at the pack's first item only; callers that need a single-driver pack check the item
  // count themselves.
  return databaseRow<DriverInfoDatabaseEntry>(StoreCatalogue().getItemRowIndex(row, 0));
}

// "EnergySlots" of the driver; a missing value reads 0.
int32_t energySlots(const DriverInfoDatabaseEntry* driver) {
  // A value of -1 is not an error: fillInfoText and showEnergy read it as unlimited energy. A
  // missing value must therefore give 0 and not -1.
  if (driver == nullptr || driver->EnergySlots == nullptr || driver->EnergySlots->value == nullptr) return 0;
  return static_cast<int32_t>(GameValueFloat::readNumber(driver->EnergySlots->value, 0.0f));
}

// Anything other than gems is treated as stars, here and in buttonKind, so icon and button style
// agree.
const char* currencyIcon(int32_t currency) { return currency == StoreCatalogue::kGems ? "StarsAndGems.Gems" : "StarsAndGems.Stars"; }
int32_t buttonKind(int32_t currency) { return currency == StoreCatalogue::kGems ? 3 : 1; }

// The weapon-flag word of a driver, outfit or kart pack's look; 0 when it has none.
uint16_t packWeaponFlags(int32_t category, int32_t row, int32_t displayKind) {
  const StoreCatalogue store;
  const Database* database = Database::instance();
  // For a driver the flags are reached in steps: the driver names a livery, the livery's EffectKey
  // finds the jumpsuit, and that holds the word. A missing link anywhere gives 0, which means no
  // power-up icons.
  if (isDriverCategory(category)) {
    const DriverInfoDatabaseEntry* driver = packDriver(row);
    if (driver == nullptr || driver->DriverLivery == nullptr || database == nullptr) return 0;
    const DriverLiveryDatabaseEntry* livery = database->findDriverLivery(GameValueString::readEntry(driver->DriverLivery));
    const JumpsuitDescription* suit = livery != nullptr ? JumpsuitDatabase::findJumpsuit(livery->EffectKey) : nullptr;
    return suit != nullptr ? suit->WeaponFlags : 0;
  }
  if (category != 0) return 0;
  const int32_t itemRow = store.getItemRowIndex(row, 0);
  // Here the pack's first item is the livery itself, so the step through the driver falls away.
  // Outfits look in the jumpsuit database, karts in the livery database.
  if (displayKind == StoreCatalogue::kShowDriverLivery) {
    const auto* livery = databaseRow<DriverLiveryDatabaseEntry>(itemRow);
    const JumpsuitDescription* suit = livery != nullptr ? JumpsuitDatabase::findJumpsuit(livery->EffectKey) : nullptr;
    return suit != nullptr ? suit->WeaponFlags : 0;
  }
  if (displayKind == StoreCatalogue::kShowKartLivery) {
    const auto* livery = databaseRow<KartLiveryDatabaseEntry>(itemRow);
    const LiveryDescription* look = livery != nullptr ? LiveryDatabase::findLivery(livery->EffectKey) : nullptr;
    return look != nullptr ? look->WeaponFlags : 0;
  }
  return 0;
}
} // namespace

// Redraws the panel and buy button for m_selectedIndex. The caller changes the index first and
// passes the former one as previous so that its highlight is removed, or -1 when just the panel
// needs redrawing.
void MP_Shop::showSelectedItem(int32_t previous) {
  if (UiButtonShopItem* old = previous != -1 ? getItem(static_cast<uint32_t>(previous)) : nullptr) old->highlighted = 0;
  UiButtonShopItem* item = m_selectedIndex >= 0 ? getItem(static_cast<uint32_t>(m_selectedIndex)) : nullptr;
  if (item == nullptr) {
    // nothing selected (an empty list): no panel to draw
    m_buyButton.setShown(false);
    show(m_children[kInfoPanelText], false);
    return;
  }
  item->highlighted = 1;
  m_buyButton.setShown(true);
  // The style follows the pack's currency and is set again on every call, because neighbouring
  // items can cost different currencies.
  m_buyButton.setStyle(buttonKind(item->currency));
  if (item->owned != 0) {
    m_buyButton.setText(item->displayKind == StoreCatalogue::kShowLicence ? "lng_acquired" : "lng_purchased", true);
    // An owned pack keeps its button as a label only: it stays visible but cannot be pressed.
    m_buyButton.setEnabled(false);
  } else {
    m_buyButton.setEnabled(true);
    m_buyButton.setText("lng_buy", true);
  }
  // Must come before the text is set below, which reads m_infoText.
  fillInfoText(*item);
  show(m_children[kInfoPanelText], true);
  text(m_children[kInfoPanelText], m_infoText.c_str(), false);
  showPowerups(*item);
  showEnergy(*item);
}

// Leaves the finished description in m_infoText. Gem and star packs have their amount filled in,
// an unlimited driver gets an extra sentence, and other packs take the localised text as it is.
void MP_Shop::fillInfoText(const UiButtonShopItem& item) {
  const StoreCatalogue store;
  const char* description = UiCommon::localised(store.getPackDescTag(item.row, -1));
  char amount[16];
  char filled[256];
  switch (item.displayKind) {
  case StoreCatalogue::kShowGemPack:
  case StoreCatalogue::kShowStarPack: {
    const bool gems = item.displayKind == StoreCatalogue::kShowGemPack;
    std::snprintf(amount, sizeof(amount), "%d", static_cast<int>(gems ? store.getPackGemAmount(item.row) : store.getPackStarAmount(item.row)));
    // The placeholder for a star pack is named "coins", so it has to match the texts and not the
    // currency's name in the code. For a pack of 500 the placeholder becomes "500".
    UiCommon::substitutePlaceholder(description, KtHash::djb2(gems ? "gems" : "coins"), amount, filled, sizeof(filled));
    m_infoText = filled;
    return;
  }
  case StoreCatalogue::kShowDriver:
    // Only a pack with a single driver gets the addition; in a larger pack it could describe just
    // the first one.
    if (store.getPackItemCount(item.row) == 1 && energySlots(packDriver(item.row)) == -1) {
      m_infoText.format("%s {s:shop_vip_title}%s", description, UiCommon::localised("lng_unlimited_sessions"));
      return;
    }
    break;
  default: break;
  }
  m_infoText = description;
}

void MP_Shop::showPowerups(const UiButtonShopItem& item) {
  // -1 marks a slot without a power-up. A pack of several items, or one from another category,
  // keeps all three at -1, so icons left from the previous selection are hidden.
  int32_t kinds[3] = {-1, -1, -1};
  const bool single = StoreCatalogue().getPackItemCount(item.row) == 1;
  if (single && (isDriverCategory(m_currentCategory) || m_currentCategory == kLiveries))
    (void)UiCommon::listFlagIcons(packWeaponFlags(m_currentCategory, item.row, item.displayKind), kinds, 3);
  const int32_t icons[3] = {kInfoPanelPowerup1, kInfoPanelPowerup2, kInfoPanelPowerup3};
  bool any = false;
  for (int32_t j = 0; j < 3; ++j) {
    UiControl* icon = m_children[icons[j]];
    any = any || kinds[j] != -1;
    const PowerupDatabaseEntry* entry = kinds[j] != -1 ? RaceDataSystem::getPowerupEntry(kinds[j]) : nullptr;
    if (entry == nullptr || icon == nullptr) {
      show(icon, false);
      continue;
    }
    // A power-up without a texture value passes an empty image name, so a null pointer never
    // reaches setTextureParams.
    const char* image = entry->UiTexture != nullptr ? GameValueString::read(entry->UiTexture->value) : "";
    icon->setOverrideName(UiCommon::getDefaultDummyName());
    icon->setTextureParams(UiCommon::getSilhouetteName(kPowerupImages), UiCommon::getImageFolder(kPowerupImages), image);
    icon->setShown(1);
  }
  text(m_children[kInfoPanelPowerupText], "lng_powerup_title", true);
  show(m_children[kInfoPanelPowerupText], any);
}

void MP_Shop::showEnergy(const UiButtonShopItem& item) {
  const bool driver = isDriverCategory(m_currentCategory) && StoreCatalogue().getPackItemCount(item.row) == 1;
  if (!driver) {
    // The controls keep their state between selections, so all three have to be hidden for a pack
    // that is not a single driver.
    for (int32_t child : {kInfoPanelEnergyBackground, kInfoPanelEnergyBackgroundGold, kInfoPanelEnergyRoot}) show(m_children[child], false);
    return;
  }
  const Player* lead = shop_helpers::leadPlayer();
  const bool infinite = lead != nullptr && lead->profile != nullptr && lead->profile->driver.infinite != 0;
  // Unlimited energy in the player's profile overrides the driver's own number, so every driver
  // then shows as -1.
  const int32_t energy = infinite ? -1 : energySlots(packDriver(item.row));
  // Exactly one of the two backgrounds is visible: the gold one for unlimited energy, the plain
  // one for a number, 0 included.
  show(m_children[kInfoPanelEnergyBackground], energy != -1);
  show(m_children[kInfoPanelEnergyBackgroundGold], energy == -1);
  show(m_children[kInfoPanelEnergyRoot], true);
  if (auto* bar = dynamic_cast<UiControlDriverEnergyBar*>(m_children[kInfoPanelEnergyRoot])) bar->setEnergy(energy, energy);
}

// Shows what a pack gives back in one currency. Gems take precedence: 20 extra gems and 500 extra
// coins show as "+20", with the badge set to gems. With neither, the badge is hidden.
void MP_Shop::showCashback(int32_t child, int32_t row, KtSharedString& out) {
  const StoreCatalogue store;
  UiControl* badge = m_children[child];
  const int32_t gems = store.getExtraGems(row);
  const int32_t coins = store.getExtraCoins(row);
  if (badge == nullptr) return;
  badge->setDrawLayer(12);
  if (gems == 0 && coins == 0) {
    badge->setShown(0);
    return;
  }
  out.format("+%d", gems != 0 ? gems : coins);
  badge->setShown(1);
  // The child may be a control of another type; it then still gets its text, but no currency.
  if (auto* cashback = dynamic_cast<UiControlShopCashback*>(badge)) cashback->setCurrency(gems != 0);
  badge->setText(out.c_str(), false);
}

// Fills one price block. The chosen pack and the offer use it with their own controls and their
// own strings, so neither overwrites the other's text.
void MP_Shop::showPrice(int32_t row, int32_t container, int32_t icon, int32_t current, int32_t previous, int32_t strike,
                        KtSharedString& currentText, KtSharedString& previousText) {
  const StoreCatalogue store;
  const int32_t currency = store.getCurrencyKind(row);
  const float price = store.getPrice(row, false);
  const float full = store.getOriginalPrice(row);
  char value[16];
  show(m_children[container], true);
  show(m_children[icon], true);
  look(m_children[icon], currencyIcon(currency));
  UiCommon::formatValue(value, sizeof(value), price, currency);
  currentText = value;
  text(m_children[current], currentText.c_str(), false);
  show(m_children[current], true);
  // The old price and its strike appear only for a real reduction: 300 against 500 shows both,
  // while 500 against 500 hides them, which also clears what an earlier pack left there.
  const bool reduced = price < full;
  if (reduced) {
    UiCommon::formatValue(value, sizeof(value), full, currency);
    previousText = value;
    text(m_children[previous], previousText.c_str(), false);
  }
  show(m_children[previous], reduced);
  show(m_children[strike], reduced);
}

void MP_Shop::showUpsellPicture(int32_t row) {
  const StoreCatalogue store;
  static constexpr int32_t kPictures[5] = {kUpsellSelectedItemDriver, kUpsellSelectedItemOutfit, kUpsellSelectedItemKart,
                                           kUpsellSelectedItemTrack, kUpsellSelectedItemTrackCountry};
  const int32_t kind = store.getItemDisplayKind(row, -1);
  // Turns the display kind into an index into kPictures: 0, 1 and 2 stay as they are and 5 becomes
  // 3. Other kinds give -1, which hides all the pictures and ends the method below.
  const int32_t shown = kind == 0 ? 0 : kind == 1 ? 1 : kind == 2 ? 2 : kind == 5 ? 3 : -1;
  // Slot 4 is the country flag and goes with the track: kind 5 gives shown = 3, so slots 3 and 4
  // are both visible.
  for (int32_t i = 0; i < 5; ++i) show(m_children[kPictures[i]], shown >= 0 && (i == shown || (shown == 3 && i == 4)));
  if (shown < 0 || m_children[kPictures[shown]] == nullptr) return;
  const char *silhouette = nullptr, *folder = nullptr, *image = nullptr;
  store.getPackIcon(row, -1, &silhouette, &folder, &image);
  m_children[kPictures[shown]]->setOverrideName(UiCommon::getDefaultDummyName());
  m_children[kPictures[shown]]->setTextureParams(silhouette, folder, image);
  if (shown == 3) look(m_children[kUpsellSelectedItemTrackCountry], shop_helpers::trackFlagName(row, 0));
}

// Returns true only when the panel has been filled and may slide in; pollBuy buys the pack
// directly on false. An offer containing an item the player already owns is turned down, so
// nothing is offered twice.
bool MP_Shop::showUpsell(int32_t row) {
  const StoreCatalogue store;
  const Player* lead = shop_helpers::leadPlayer();
  const int32_t offer = store.getUpsellPack(lead, row).pack;
  if (offer == StoreCatalogue::kNoPack) return false;
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playPanelOpen();
  for (int32_t i = 0; i < store.getPackItemCount(offer); ++i)
    if (store.isPackItemOwned(lead, offer, i)) return false;
  // Kept because the items are destroyed once the panel is in; the purchase and closeUpsell find
  // the pack again through this row.
  m_upsellRow = row;
  m_upsellItemName = store.getPackName(row, -1);
  text(m_children[kUpsellSelectedItemName], m_upsellItemName.c_str(), false);
  showCashback(kUpsellItemCashback, row, m_upsellItemCashbackText);
  showUpsellPicture(row);
  showPrice(row, kUpsellSelectedItemCostContainer, kUpsellSelectedItemStarGemIcon, kUpsellSelectedItemCurrentCost,
            kUpsellSelectedItemPreviousCost, kUpsellSelectedItemCostStrikethrough, m_upsellItemCost, m_upsellItemPreviousCost);
  m_upsellBuyButton.setStyle(buttonKind(store.getCurrencyKind(row)));
  m_upsellBuyButton.setShown(true);
  m_upsellBuyButton.setEnabled(true);
  showOfferSide(offer);
  return true;
}

void MP_Shop::showOfferSticker(int32_t offer) {
  const StoreCatalogue store;
  const int32_t language = shop_helpers::languageIndex();
  // Shared by all the stickers. Just one of the two text controls is visible at a time, so
  // switching size cannot leave the other text standing.
  const auto sticker = [this](const char* value, bool small, const char* colour) {
    show(m_children[kUpsellOfferSticker], true);
    show(m_children[kUpsellOfferStickerColour], true);
    look(m_children[kUpsellOfferStickerColour], colour);
    m_offerStickerText = value;
    show(m_children[kUpsellOfferStickerTextSmall], small);
    show(m_children[kUpsellOfferStickerTextLarge], !small);
    text(m_children[small ? kUpsellOfferStickerTextSmall : kUpsellOfferStickerTextLarge], m_offerStickerText.c_str(), false);
  };
  if (store.isBundleDeal(offer)) {
    const float full = store.getOriginalPrice(offer);
    const float price = store.getPrice(offer, false);
    // Rounded down, so the saving is not overstated: 333 instead of 500 saves 33.4% and shows 33.
    // A full price of 0 gives 0 without dividing, and a price above the full one is cut to 0
    // before the unsigned cast.
    const float percent = full > 0.0f ? std::floor((full - price) / full * 100.0f) : 0.0f;
    char number[16];
    std::snprintf(number, sizeof(number), "%u", percent > 0.0f ? static_cast<unsigned>(percent) : 0u);
    KtSharedString saved;
    // A non-zero result means the text could not be filled in, and the bare number is shown
    // instead.
    if (UiCommon::substituteBracketsShared(UiCommon::localised("lng_shop_save_percentage"), number, saved) != 0) saved = number;
    sticker(saved.c_str(), shop_helpers::usesSmallStickerText(language), "Stickers.Red");
  } else {
    // An offer that is no bundle shows a fixed text by its sticker index; an index not listed
    // hides the sticker, which may still be visible from an earlier offer.
    switch (store.getStickerIndex(offer)) {
    case 3: sticker(UiCommon::localised("lng_shop_most_popular"), true, "Stickers.Gold"); break;
    case 2: sticker(UiCommon::localised("lng_shop_best_value"), false, "Stickers.Gold"); break;
    case 1: sticker(UiCommon::localised("lng_shop_hot_deal"), language == 2, "Stickers.Gold"); break;
    default: show(m_children[kUpsellOfferSticker], false); break;
    }
  }
}

// Fills the offer's half of the panel. The picture group is chosen by the kinds of the first two
// items, and the price block and buttons follow.
void MP_Shop::showOfferSide(int32_t offer) {
  const StoreCatalogue store;
  showCashback(kUpsellOfferCashback, offer, m_offerCashbackText);
  m_offerName = store.getPackName(offer, -1);
  text(m_children[kUpsellOfferName], m_offerName.c_str(), false);
  showOfferSticker(offer);
  // All groups are hidden first, since the chain below shows at most one. A pair it does not know,
  // such as a driver with a track, has no picture but can still be bought.
  for (int32_t child : {kUpsellOfferOutfitKart, kUpsellOffer2Drivers, kUpsellOffer2Karts, kUpsellOffer2Outfits, kUpsellOffer2Tracks})
    show(m_children[child], false);
  if (store.getPackItemCount(offer) < 2) {
    // a one-item offer is no upsell: nothing to compare, nothing to buy beside the pack
    show(m_children[kUpsellOfferCostContainer], false);
    m_offerBuyButton.setShown(false);
    m_offerCancelButton.setShown(true);
    m_offerCancelButton.setEnabled(true);
    return;
  }
  const int32_t a = store.getItemDisplayKind(offer, 0), b = store.getItemDisplayKind(offer, 1);
  // Item 0 of the pack goes to the first child and item 1 to the second, so the caller decides by
  // the order of its arguments which control shows which item.
  const auto picture = [&](int32_t group, int32_t first, int32_t second) {
    show(m_children[group], true);
    const int32_t children[2] = {first, second};
    for (int32_t item = 0; item < 2; ++item) {
      UiControl* image = m_children[children[item]];
      if (image == nullptr) continue;
      const char *silhouette = nullptr, *folder = nullptr, *icon = nullptr;
      store.getPackIcon(offer, item, &silhouette, &folder, &icon);
      image->setOverrideName(UiCommon::getDefaultDummyName());
      image->setTextureParams(silhouette, folder, icon);
      image->setShown(1);
    }
  };
  if (a == b && a == StoreCatalogue::kShowDriver) picture(kUpsellOffer2Drivers, kUpsellOffer2Drivers0, kUpsellOffer2Drivers1);
  else if (a == b && a == StoreCatalogue::kShowDriverLivery) picture(kUpsellOffer2Outfits, kUpsellOffer2Outfits0, kUpsellOffer2Outfits1);
  else if (a == b && a == StoreCatalogue::kShowKartLivery) picture(kUpsellOffer2Karts, kUpsellOffer2Karts0, kUpsellOffer2Karts1);
  else if (a == b && a == StoreCatalogue::kShowTrack) {
    picture(kUpsellOffer2Tracks, kUpsellOffer2Tracks0, kUpsellOffer2Tracks1);
    look(m_children[kUpsellOffer2Tracks0Country], shop_helpers::trackFlagName(offer, 0));
    look(m_children[kUpsellOffer2Tracks1Country], shop_helpers::trackFlagName(offer, 1));
    show(m_children[kUpsellOffer2Tracks0Country], true);
    show(m_children[kUpsellOffer2Tracks1Country], true);
  } else if ((a == StoreCatalogue::kShowDriverLivery && b == StoreCatalogue::kShowKartLivery) ||
             (a == StoreCatalogue::kShowKartLivery && b == StoreCatalogue::kShowDriverLivery)) {
    // each picture takes the item of its own kind, whichever comes first in the pack
    const bool outfitFirst = a == StoreCatalogue::kShowDriverLivery;
    // With the kart first in the pack, item 0 goes to the kart control and item 1 to the outfit
    // control; with the outfit first the two are swapped.
    picture(kUpsellOfferOutfitKart, outfitFirst ? kUpsellOfferOutfitKartOutfit : kUpsellOfferOutfitKartKart,
            outfitFirst ? kUpsellOfferOutfitKartKart : kUpsellOfferOutfitKartOutfit);
  }
  showPrice(offer, kUpsellOfferCostContainer, kUpsellOfferStarGemIcon, kUpsellOfferCurrentCost, kUpsellOfferPreviousCost,
            kUpsellOfferCostStrikethrough, m_offerCost, m_offerPreviousCost);
  m_offerBuyButton.setStyle(buttonKind(store.getCurrencyKind(offer)));
  // While the offer is up, cancel takes the place of exit and home; finishUpsellOut brings home
  // back.
  m_exitButton.setShown(false);
  m_homeButton.setShown(false);
  for (UiButtonDefault* button : {&m_offerBuyButton, &m_offerCancelButton}) {
    button->setShown(true);
    button->setEnabled(true);
  }
}

// Starts the way back to the category list. finishUpsellIn has destroyed the items, so the
// category is worked out from the kind of the chosen pack's first item and filled anew, with that
// pack requested by row.
int32_t MP_Shop::closeUpsell(bool playSound) {
  const StoreCatalogue store;
  const int32_t kind = store.getItemDisplayKind(m_upsellRow, 0);
  int32_t category = -1;
  bool preferKart = false;
  if (kind == StoreCatalogue::kShowDriver) {
    const DriverInfoDatabaseEntry* driver = packDriver(m_upsellRow);
    const int32_t type = driver != nullptr ? driver->Type : -1;
    // A driver's Type picks the list: 2 basic, 3 premium, 4 Vantor. Any other value, and a driver
    // that was not found (-1), goes to kDrivers.
    category = type == 2 ? kBasicDrivers : type == 3 ? kPremiumDrivers : type == 4 ? kVantorDrivers : kDrivers;
  } else if (kind == StoreCatalogue::kShowDriverLivery) {
    category = kLiveries;
  } else if (kind == StoreCatalogue::kShowKartLivery) {
    category = kLiveries, preferKart = true;
  } else if (kind == StoreCatalogue::kShowTrack) {
    category = kTracks;
  }
  // For other kinds nothing is listed, and finishUpsellOut then shows an empty category without a
  // panel.
  if (category >= 0) {
    // fillCategory appends, so leftovers must go first, and the lists are reset before the items
    // they point to are destroyed.
    resetLists();
    destroyItems();
    (void)fillCategory(category, m_upsellRow, true, preferKart);
  }
  if (playSound) {
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playPanelClose();
  }
  show(m_children[kInfoPanelAnim], true);
  // These are the values stepSubState computes for kUpsellOut at progress 0, so the slide begins
  // without a jump.
  frame(m_children[kInfoPanelAnim], 0.0f);
  frame(m_children[kPaneAnim], shop_helpers::kFrame30);
  show(m_children[kPaneAnim], true);
  m_exitButton.setShown(false);
  m_homeButton.setShown(true);
  setSubState(kUpsellOut);
  return kUpsellOut;
}
