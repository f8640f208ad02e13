// op_driver_panel's four views: the driver (energy and perk slots), the equipment summary
// (kart, perks, abilities, power-ups), and the outfit and kart livery details.
#include "overlays/op_driver_panel.h"

#include "framework/database/database.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/race_data_system.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/unlocks/unlock_system.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_button_default.h"
#include "ui/controls/ui_driver_buttons.h"
#include "ui/framework/ui_control.h"

#include <cstdio>

namespace {
constexpr int32_t kPowerupImages = 9;
constexpr int32_t kBuyStyle = 5;
// The strip of the summary always starts with these power-ups.
constexpr int32_t kStripStart[] = {5, 0, 4, 18};

// A missing entry and an entry without a value both read as the empty string, so callers can pass
// an unset column straight on.
const char* textOf(const GameValueEntry* entry) {
  return entry != nullptr && entry->value != nullptr ? GameValueString::read(entry->value) : "";
}

// Follows the driver's DriverLivery value, read as text, to the livery's own row. Null when the
// driver, the database or the reference is missing, so each caller tests the result before reading
// EffectKey or a description from it.
const DriverLiveryDatabaseEntry* liveryOf(const DriverInfoDatabaseEntry* driver) {
  const Database* database = Database::instance();
  if (driver == nullptr || database == nullptr || driver->DriverLivery == nullptr) return nullptr;
  return database->findDriverLivery(textOf(driver->DriverLivery));
}

// The power-up's picture on control, or the control hidden for none or a code without an entry.
void showPowerupIcon(UiControl* control, int32_t code) {
  // -1 marks an unused place and is never looked up; it ends hidden in the same way as a code that
  // has no row.
  const PowerupDatabaseEntry* entry = code != -1 ? RaceDataSystem::getPowerupEntry(code) : nullptr;
  if (entry == nullptr) {
    if (control != nullptr) control->setShown(0);
    return;
  }
  UiCommon::showCategoryImage(control, kPowerupImages, textOf(entry->UiTexture));
}

// The cast is unchecked: whatever is stored at kBuyButton must be a UiButtonDefault. A null
// pointer stays null, and callers test for it.
UiButtonDefault* buyButton(UiButton* const* buttons) { return static_cast<UiButtonDefault*>(buttons[OP_DriverPanel::kBuyButton]); }
} // namespace

// Goes from driver to livery to the jumpsuit that shares the livery's EffectKey. A break at any
// link gives 0, which means no flag is set, so callers need no separate case for a driver without
// an outfit.
uint16_t OP_DriverPanel::outfitFlags(const DriverInfoDatabaseEntry* driver) {
  const DriverLiveryDatabaseEntry* livery = liveryOf(driver);
  const JumpsuitDescription* suit = livery != nullptr ? JumpsuitDatabase::findJumpsuit(livery->EffectKey) : nullptr;
  return suit != nullptr ? suit->WeaponFlags : 0;
}

// All three controls are visited even when single is set, so icons left over from an earlier
// driver or livery are hidden. The codes array starts uninitialised: with single only codes[0] is
// requested, and the index test keeps codes[1] and codes[2] from being read. The entries that are
// requested must all be written by listFlagIcons.
void OP_DriverPanel::fillPowerupIcons(uint16_t flags, int32_t first, bool single) {
  int32_t codes[3];
  UiCommon::listFlagIcons(flags, codes, single ? 1 : 3);
  for (int32_t i = 0; i < 3; ++i) showPowerupIcon(child(first + i), i < (single ? 1 : 3) ? codes[i] : -1);
}

// Callers come here for locked drivers, outfits and karts; their other branch sets kBuyStyle and a
// plain text instead.
void OP_DriverPanel::setPriceButton(const char* textKey, float price, int32_t currency) {
  UiButtonDefault* buy = buyButton(m_buttons);
  if (buy == nullptr) return;
  UiCommon::setBuyButton(*buy, textKey, price, currency, -1);
}

// Fills the select view for a driver index or for kMoreDrivers, the shop entry. The shop entry has
// no energy or perks, so it leaves early after hiding those controls and rests as the pill alone,
// while a real driver ends in kSelect. Both go through setMode, so the panel takes its pose at
// once instead of sliding.
void OP_DriverPanel::showDriver(int32_t driver, int32_t option) {
  showChild(kSelectRoot, true);
  // The views share one panel, so each show method turns on its own roots and turns off those of
  // the others; a new root has to be added to the hidden lists of the other views.
  for (int32_t hidden : {kCustomRoot, kSummaryRoot, kEquipmentRoot}) showChild(hidden, false);
  const UiCommon* common = UiCommon::instance();
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  // A negative index never counts as current, even if getCurrentDriver returned the same negative
  // number.
  const bool current = driver >= 0 && driver == UiCommon::getCurrentDriver();
  if (driver == kMoreDrivers) {
    // the pill shows what it says; a key would reach the screen untranslated
    setPillText(UiCommon::localised("lng_get_more_drivers"));
    setMode(kClosed);
  } else {
    const char* name = common != nullptr ? common->getDriverDisplayNameByIndex(static_cast<uint32_t>(driver), 1,
                                                                               profile != nullptr ? profile->driver.female : 0)
                                         : nullptr;
    char text[160];
    // The buffer is filled, and read, only for the current driver; for others the plain name is
    // used. A null name is replaced because %s must not receive null, and a long result is cut to
    // 159 bytes plus the terminator.
    if (current) std::snprintf(text, sizeof(text), "%s (%s)", name != nullptr ? name : "", UiCommon::localised("lng_selected"));
    setPillText(current ? text : name);
    setMode(kSelect);
  }
  if (UiButton* pill = m_buttons[kNameButton]) pill->setEnabled(option != 2);
  if (UiButtonDefault* buy = buyButton(m_buttons)) {
    // Shown again first, because the branch for the current driver below hides the button and the
    // same button then serves the next driver.
    buy->setShown(true);
    buy->setStyle(kBuyStyle);
    buy->setEnabled(static_cast<uint32_t>(option - 1) > 1u);
    if (driver == kMoreDrivers) {
      buy->setEnabled(true), buy->setText("lng_go_to_shop", true);
    } else if (current) {
      buy->setText("lng_selected", true), buy->setShown(false), buy->setEnabled(false);
    } else {
      buy->setEnabled(true), buy->setText("lng_driver_view", true);
    }
  }
  showChild(kPanelText, false);
  if (m_buttons[kOpenButton] != nullptr) m_buttons[kOpenButton]->setShown(false);
  if (driver == kMoreDrivers) {
    // Without this, the perks and energy dots of the driver shown before would stay visible beside
    // the shop entry.
    for (int32_t i = 0; i < 3; ++i) showChild(kSelectPerk0 + i, false);
    for (int32_t dots : {kSelectDotBackground, kSelectDotBackgroundGold, kSelectDotRoot}) showChild(dots, false);
    return;
  }
  const int32_t most = profile != nullptr ? profile->driver.getMaxEnergy(driver) : 0;
  const int32_t energy = profile != nullptr ? profile->driver.getEnergy(driver) : 0;
  // Exactly one of the two backgrounds is visible: a maximum of -1 selects the gold one, any other
  // value the plain one. Without a profile the maximum is 0, so the plain one shows.
  showChild(kSelectDotBackground, most != -1);
  showChild(kSelectDotBackgroundGold, most == -1);
  showChild(kSelectDotRoot, true);
  if (auto* dots = dynamic_cast<UiControlDriverEnergyBar*>(child(kSelectDotRoot))) dots->setEnergy(most, energy);
  const UnlockSystem* unlocks = UnlockSystem::instance();
  for (uint32_t slot = 0; slot < 3; ++slot) {
    UiControl* perk = child(kSelectPerk0 + int32_t(slot));
    if (perk == nullptr) continue;
    perk->setShown(1);
    // Without an unlock system each slot counts as open. A closed slot gets perk 0 whatever the
    // profile has equipped there, and its icon is turned on to mark it.
    const bool open = unlocks == nullptr || unlocks->perkSlots.isSlotUnlocked(UiCommon::getLeadPlayer(), driver, slot);
    perk->setPerkById(open && profile != nullptr ? profile->driver.getEquippedPerk(driver, slot) : 0, false);
    perk->setIconShown(!open);
  }
}

// Fills the summary for the driver selected in UiCommon and, unlike showDriver, leaves the mode
// alone. The option decides what accepts presses: 0 enables the pill, main button, kart and perks;
// 3 only the kart; 4 only the perks; 6 only the main button. Perk cards also need their slot to be
// open.
void OP_DriverPanel::showEquipment(int32_t option) {
  for (int32_t shown : {kSummaryRoot, kEquipmentRoot}) showChild(shown, true);
  for (int32_t hidden : {kSelectRoot, kCustomRoot}) showChild(hidden, false);
  const UiCommon* common = UiCommon::instance();
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const int32_t driver = common != nullptr ? common->getSelectedDriver() : 0;
  const DriverInfoDatabaseEntry* entry = common != nullptr ? common->getSelectedDriverInfo() : nullptr;
  setPillText(common != nullptr ? common->getDriverDisplayName(entry, 1, profile != nullptr ? profile->driver.female : 0) : nullptr);
  if (UiButton* pill = m_buttons[kNameButton]) pill->setEnabled(option == 0);
  if (UiButtonDefault* buy = buyButton(m_buttons)) {
    buy->setShown(true);
    buy->setEnabled(option == 0 || option == 6);
    if (UiCommon::isDriverLocked(driver)) {
      // These starting values are what the button shows if the price lookup writes nothing.
      float price = 0.0f;
      int32_t currency = DriverInfoDatabaseEntry::kNoPackCurrency;
      UiCommon::getDriverShopPrice(static_cast<uint32_t>(driver), price, currency);
      setPriceButton("lng_buy_driver", price, currency);
    } else {
      buy->setStyle(kBuyStyle);
      const bool current = driver >= 0 && driver == UiCommon::getCurrentDriver();
      buy->setText(current ? "lng_driver_change" : "lng_use_driver", true);
    }
  }
  showChild(kPanelText, false);
  if (m_buttons[kOpenButton] != nullptr) m_buttons[kOpenButton]->setShown(false);
  const struct {
    int32_t control;
    const char* key;
  } titles[] = {{kSummaryTitleCar, "lng_equipment"}, {kSummaryTitleUpgrades, "lng_perks"}, {kSummaryTitlePowerups, "lng_driversummary_powerup"}};
  for (const auto& title : titles) {
    showChild(title.control, true);
    if (UiControl* control = child(title.control)) control->setText(title.key, true);
  }
  // As with the perk cards below, the cast is unchecked, so the button stored at this index must
  // be a UiButtonDriverSummary.
  if (auto* kart = static_cast<UiButtonDriverSummary*>(m_buttons[kKartButton])) {
    UiImageRef image;
    UiCommon::getDriverKartImage(entry, image);
    kart->setOverride(UiCommon::getDefaultDummyName());
    kart->setImage("Silhouette.Kart", "ui//kart//", image.image);
    kart->setEnabled(option == 0 || option == 3);
    kart->setShown(true);
  }
  // Clearing the 4 bit turns options 0 and 4 both into 0, the value that enables the perk cards. 3
  // stays 3 and 6 becomes 2, so both leave the cards disabled.
  const int32_t perkOption = option & ~4;
  const UnlockSystem* unlocks = UnlockSystem::instance();
  for (uint32_t slot = 0; slot < 3; ++slot) {
    auto* perk = static_cast<UiButtonDriverSummary*>(m_buttons[kPerkButton0 + int32_t(slot)]);
    if (perk == nullptr) continue;
    const bool open = unlocks == nullptr || unlocks->perkSlots.isSlotUnlocked(UiCommon::getLeadPlayer(), driver, slot);
    perk->setPerkById(open && profile != nullptr ? profile->driver.getEquippedPerk(driver, slot) : 0, false);
    // A closed slot stays disabled whatever the option is.
    perk->setEnabled(open && perkOption == 0);
    perk->setIconFlag(!open);
    perk->setShown(true);
  }
  // Read once and handed to both methods, so the outfit's own icons and the strip work from the
  // same flags.
  const uint16_t flags = outfitFlags(entry);
  showAbilities(entry, flags);
  showPowerupStrip(driver, flags);
  showKartNew();
}

// Ability lines are found by probing numbered keys, base_1 to base_4, not by a stored count. For
// kTypeOwnName the base is the looked-up text of the livery's description; for other drivers it is
// the LocDesc of the livery's jumpsuit.
void OP_DriverPanel::showAbilities(const DriverInfoDatabaseEntry* driver, uint16_t outfitFlags) {
  showChild(kEquipmentTextDriver, true);
  if (UiControl* title = child(kEquipmentTextDriver)) title->setText("lng_equipment", true);
  const DriverLiveryDatabaseEntry* livery = liveryOf(driver);
  const char* base = "";
  if (driver != nullptr && driver->Type == DriverInfoDatabaseEntry::kTypeOwnName) {
    base = livery != nullptr ? UiCommon::localised(livery->getLocalisationDesc()) : "";
  } else if (const JumpsuitDescription* suit = livery != nullptr ? JumpsuitDatabase::findJumpsuit(livery->EffectKey) : nullptr) {
    base = suit->LocDesc;
  }
  const UiCommon* common = UiCommon::instance();
  for (int32_t i = 1; i <= 4; ++i) {
    char key[160];
    std::snprintf(key, sizeof(key), "%s_%d", base, static_cast<int>(i));
    const char* found = common != nullptr ? common->findLocalisation(key) : nullptr;
    UiControl* star = child(kEquipmentDriverStar1 + i - 1);
    UiControl* point = child(kEquipmentDriverPoint1 + i - 1);
    // Row 1 always shows, so a driver without abilities gets the "none" text instead of an empty
    // block. With only base_1 and base_2 found, rows 1 and 2 show and rows 3 and 4 are hidden.
    const bool shown = found != nullptr || i == 1;
    if (star != nullptr) star->setShown(shown ? 1 : 0);
    if (point != nullptr) point->setShown(shown ? 1 : 0);
    // The text is already looked up here, hence false; calls that pass an lng_ key use true.
    if (point != nullptr && shown) point->setText(found != nullptr ? found : UiCommon::localised("lng_abilities_none"), false);
  }
  for (int32_t shown : {kSummaryPowerups, kEquipmentTextPowerups}) showChild(shown, true);
  if (UiControl* title = child(kEquipmentTextPowerups)) title->setText("lng_equipment_powerup", true);
  fillPowerupIcons(outfitFlags, kEquipmentPowerup0, false);
}

// Builds the strip in a fixed order: the four starting codes, then the outfit's, then those of the
// perks in slots 0 to 2. That leaves 8 of the 12 places for outfit and perks. The running count is
// passed to each merge together with the limit, so the order of the calls decides who gets the
// last places.
void OP_DriverPanel::showPowerupStrip(int32_t driver, uint16_t outfitFlags) {
  uint32_t count = 0;
  for (int32_t code : kStripStart) m_strip[count++] = code;
  UiCommon::mergeFlagIcons(outfitFlags, m_strip, count, kStripCodes);
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  for (uint32_t slot = 0; slot < 3 && profile != nullptr; ++slot)
    if (const PerkDescription* perk = PerkDatabase::findDescription(profile->driver.getEquippedPerk(driver, slot)))
      UiCommon::mergeFlagIcons(perk->WeaponFlags, m_strip, count, kStripCodes);
  // m_strip is not cleared between calls, so only the first m_stripCount codes belong to the
  // present driver.
  m_stripCount = static_cast<int32_t>(count);
  // Runs over all 12 controls, so those past the count are hidden and not left from a longer
  // strip.
  for (int32_t i = 0; i < kStripCodes; ++i) showPowerupIcon(child(kSummaryPowerup1 + i), i < m_stripCount ? m_strip[i] : -1);
}

void OP_DriverPanel::showKartNew() {
  // All four badges go off before the early returns, so a missing profile or list leaves none lit.
  // Only the kart badge can be turned on again here.
  showChild(kKartNewAnim, false);
  for (int32_t i = 0; i < 3; ++i) showChild(kPerk1NewAnim + i, false);
  UiControl* badge = child(kKartNewAnim);
  const UiCommon* common = UiCommon::instance();
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  if (badge == nullptr || common == nullptr || profile == nullptr) return;
  badge->setAnimationFrameSource(&common->newBadgeFrame);
  const auto* liveries = profile->unlocks.getCategory(kUnlockLiveries);
  if (liveries == nullptr) return;
  // a new kart livery counts only when its entry exists and is named
  for (const auto& item : *liveries) {
    // The same number serves as the unlock item and as the row in the kart livery table. One match
    // is enough, as there is a single badge for all karts.
    if (!profile->unlocks.isItemNew(kUnlockLiveries, item.first)) continue;
    const KartLiveryDatabaseEntry* livery = databaseRow<KartLiveryDatabaseEntry>(item.first);
    if (livery == nullptr || livery->getName()[0] == '\0') continue;
    badge->setShown(1);
    return;
  }
}

// Serves outfits and karts alike: the hash is resolved to a row in the table chosen by kart, and
// only the matching pointer of the two is ever set. If no entry is found, title and description
// are blank and the flags are 0, while the lock test still works from the hash itself. The mode is
// read but not changed.
void OP_DriverPanel::showLivery(uint32_t nameHash, int32_t option, bool kart) {
  const KtObjectTypeInfo* type = kart ? &KartLiveryDatabaseEntry::s_typeInfo : &DriverLiveryDatabaseEntry::s_typeInfo;
  const int32_t row = databaseRowOfHash(type, nameHash);
  const KartLiveryDatabaseEntry* kartLivery = kart ? databaseRow<KartLiveryDatabaseEntry>(row) : nullptr;
  const DriverLiveryDatabaseEntry* outfit = kart ? nullptr : databaseRow<DriverLiveryDatabaseEntry>(row);
  showChild(kCustomRoot, true);
  for (int32_t hidden : {kSelectRoot, kSummaryRoot, kEquipmentRoot}) showChild(hidden, false);
  const char* title = kart ? (kartLivery != nullptr ? kartLivery->getLocalisationName() : nullptr)
                           : (outfit != nullptr ? outfit->getLocalisationTitle() : nullptr);
  setPillText(title != nullptr ? UiCommon::localised(title) : "");
  if (m_buttons[kNameButton] != nullptr) m_buttons[kNameButton]->setEnabled(true);
  if (UiButtonDefault* buy = buyButton(m_buttons)) {
    buy->setShown(true), buy->setEnabled(true);
    if (kart ? UiCommon::isKartLiveryLocked(nameHash) : UiCommon::isDriverLiveryLocked(nameHash)) {
      setPriceButton(kart ? "lng_buy_kart" : "lng_buy_outfit",
                     kart ? UiCommon::getKartPackPrice(nameHash) : UiCommon::getOutfitPackPrice(nameHash), 1);
    } else {
      buy->setStyle(kBuyStyle);
      buy->setText(kart ? "lng_use_kart" : "lng_use_outfit", true);
      // Each view has its own option that disables the use button: 7 for outfits, 8 for karts.
      // Option 7 on a kart therefore leaves it enabled. A locked livery never gets here, so its
      // buy button stays enabled for every option.
      buy->setEnabled(option != (kart ? 8 : 7));
    }
  }
  if (UiButton* open = m_buttons[kOpenButton]) open->setShown(false), open->setEnabled(false);
  // The wording follows the mode at the time of this call, and the next statement hides the
  // control, so the hint is only prepared here.
  if (UiControl* text = child(kPanelText)) text->setText(m_mode == kLiveryOpen ? "lng_tap_to_hide" : "lng_tap_to_open", true);
  showChild(kPanelText, false);
  showChild(kCustomDivider, true);
  showChild(kCustomText, true);
  const char* description = kart ? (kartLivery != nullptr ? kartLivery->getLocalisationDesc() : nullptr)
                                 : (outfit != nullptr ? outfit->getLocalisationDesc() : nullptr);
  // a livery without a description shows none, not the empty key
  const bool described = description != nullptr && description[0] != '\0';
  if (UiControl* text = child(kCustomText)) text->setText(described ? description : "", described);
  showChild(kCustomTextTitle, true);
  if (UiControl* text = child(kCustomTextTitle)) text->setText("lng_fe_info", true);
  uint16_t flags = 0;
  if (kart) {
    // Karts and outfits keep their flags in different tables, both reached through EffectKey.
    // outfitFlags cannot be used for the outfit because it starts from a driver, and the livery
    // shown here is picked by hash.
    const LiveryDescription* look = kartLivery != nullptr ? LiveryDatabase::findLivery(kartLivery->EffectKey) : nullptr;
    flags = look != nullptr ? look->WeaponFlags : 0;
  } else {
    const JumpsuitDescription* suit = outfit != nullptr ? JumpsuitDatabase::findJumpsuit(outfit->EffectKey) : nullptr;
    flags = suit != nullptr ? suit->WeaponFlags : 0;
  }
  // Called even with flags of 0, so that the icons of the livery viewed before are replaced.
  fillPowerupIcons(flags, kCustomPowerup1, false);
}
