// UiCommon's pictures: the 24 image categories' folders and silhouettes, and the portrait,
// helmet, outfit and kart pictures of a driver.
#include "ui/common/ui_common.h"

#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/launch_service_stand_ins.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "ui/framework/ui_control.h"

namespace {
// Both members point at string literals, which live for the whole run, so getImageFolder and
// getSilhouetteName can hand them out without copying or freeing.
struct UiImageCategory {
  const char* folder;
  const char* silhouette;
};
// A row's position is its category number, so inserting or moving a row renumbers the ones after
// it for callers that pass a number. Rows can share a silhouette (1 and 4 both use
// Silhouette.Male), so a silhouette name does not identify its category.
const UiImageCategory kCategories[UiCommon::kImageCategories] = {
    {"splash//", "Silhouette.Splash"},
    {"ui//outfit_m//", "Silhouette.Male"},
    {"ui//outfit_f//", "Silhouette.Female"},
    {"ui//helmet//", "Silhouette.Head"},
    {"ui//driver//", "Silhouette.Male"},
    {"ui//head_large//", "Silhouette.Head"},
    {"ui//kart//", "Silhouette.Kart"},
    {"ui//perks//", "Silhouette.Perk"},
    {"ui//perk_states//", "Silhouette.PerkEffect"},
    {"ui//power_ups//", "Silhouette.Powerup"},
    {"ui//shop//categories//", "Silhouette.ShopCategory"},
    {"ui//track//", "Silhouette.Track"},
    {"ui//track_image//", "Silhouette.TrackImage"},
    {"ui//banner_track//", "Silhouette.BannerTrack"},
    {"ui//mini_licences//", "Silhouette.Licence"},
    {"ui//lg_licences//", "Silhouette.Licence"},
    {"ui//tutorial//", "Silhouette.Tutorial"},
    {"ui//shop//gem_packs//", "Silhouette.GemPack"},
    {"ui//shop//star_packs//", "Silhouette.StarPack"},
    {"ui//shop//perk_packs//", "Silhouette.PerkPack"},
    {"ui//shop//play_assists//", "Silhouette.PlayAssist"},
    {"ui//post_race_icons//", "Silhouette.XPProgressReason"},
    {"ui//main_menu//", "Silhouette.MainMenu"},
    {"ui//shop//special_offers//", "Silhouette.ShopOffer"},
};
// Row numbers in kCategories, counted from 0: kHelmet 3 is "ui//helmet//" and kLargeLicence 15 is
// "ui//lg_licences//". They must change together with the table, because nothing checks that they
// agree.
enum UiImageCategoryIndex : int32_t {
  kOutfitMale = 1, kOutfitFemale = 2, kHelmet = 3, kDriver = 4, kHeadLarge = 5, kKart = 6, kMiniLicence = 14, kLargeLicence = 15
};

// Does no range check, so pass only the constants above. It leaves out.image alone, which lets
// getHelmetImage swap the category after the image has been filled in.
void setCategory(UiImageRef& out, int32_t category) {
  out.folder = kCategories[category].folder;
  out.silhouette = kCategories[category].silhouette;
}

// The text of a value; "" for an entry without text.
const char* textOf(const GameValueEntry* entry) {
  return entry != nullptr && entry->value != nullptr ? GameValueString::read(entry->value) : "";
}

// Follows the name in the driver's DriverLivery value to the livery row. A non-null result also
// proves that the driver is non-null: getDriverPortraitImage and getOutfitImage test only the
// livery before they read driver->Type.
const DriverLiveryDatabaseEntry* liveryOf(const DriverInfoDatabaseEntry* driver) {
  const Database* database = Database::instance();
  if (driver == nullptr || database == nullptr || driver->DriverLivery == nullptr) return nullptr;
  return database->findDriverLivery(textOf(driver->DriverLivery));
}

// A livery's "UiTexture" text: "" when empty, null when the livery has no such value.
const char* imageOf(const GameValueEntry* texture) {
  return texture != nullptr && texture->value != nullptr ? GameValueString::read(texture->value) : nullptr;
}

// False when the players system, the lead player or the profile is missing, so the outfit pictures
// then come from the male folder.
bool leadIsFemale() {
  const PlayersSystem* players = PlayersSystem::get();
  const Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
  return lead != nullptr && lead->profile != nullptr && lead->profile->driver.female != 0;
}

// Every row outside the table gives null, so -1 can be passed for "no driver". The cast is valid
// because the table is looked up by this same type's s_typeInfo.
const DriverInfoDatabaseEntry* driverAt(int32_t row) {
  const Database* database = Database::instance();
  const DatabaseTypeTable* table = database != nullptr ? database->findTable(&DriverInfoDatabaseEntry::s_typeInfo) : nullptr;
  if (table == nullptr || row < 0 || static_cast<uint32_t>(row) >= table->entries.count()) return nullptr;
  return static_cast<const DriverInfoDatabaseEntry*>(table->entries[static_cast<uint32_t>(row)]);
}
} // namespace

const char* UiCommon::getImageFolder(int32_t category) {
  return category >= 0 && category < kImageCategories ? kCategories[category].folder : nullptr;
}

const char* UiCommon::getSilhouetteName(int32_t category) {
  return category >= 0 && category < kImageCategories ? kCategories[category].silhouette : nullptr;
}

const char* UiCommon::getPerkBaseName(int32_t rarity) {
  static const char* const kBases[4] = {"PerkBase.Common", "PerkBase.UnCommon", "PerkBase.Rare", "PerkBase.SuperRare"};
  return rarity >= 0 && rarity < 4 ? kBases[rarity] : nullptr;
}

// The control is shown even for a category out of range; both getters then return null, and those
// nulls are passed on as the silhouette and folder.
void UiCommon::showCategoryImage(UiControl* control, int32_t category, const char* file) {
  if (control == nullptr) return;
  control->setShown(1);
  control->setOverrideName(getDefaultDummyName());
  control->setTextureParams(getSilhouetteName(category), getImageFolder(category), file);
}

// Without a livery, out stays as the caller left it, so set it to a known state first. With one,
// the driver's Type decides only the folder: head_large for kTypeOwnName, helmet for the others.
void UiCommon::getDriverPortraitImage(const DriverInfoDatabaseEntry* driver, UiImageRef& out) {
  const DriverLiveryDatabaseEntry* livery = liveryOf(driver);
  if (livery == nullptr) return;
  // The helmet and head_large rows have the same silhouette, so one assignment serves both
  // folders.
  out.silhouette = kCategories[kHelmet].silhouette;
  out.folder = kCategories[driver->Type == DriverInfoDatabaseEntry::kTypeOwnName ? kHeadLarge : kHelmet].folder;
  out.image = imageOf(livery->UiTexture);
}

void UiCommon::getHelmetImage(const DriverInfoDatabaseEntry* driver, UiImageRef& out) {
  if (driver == nullptr) return;
  getDriverPortraitImage(driver, out);
  // Runs even when the portrait call found no livery: folder and silhouette are then the helmet's,
  // while the image is still what the caller had in out. A kTypeOwnName driver keeps the
  // head_large folder.
  if (driver->Type != DriverInfoDatabaseEntry::kTypeOwnName) setCategory(out, kHelmet);
}

// A non-empty pictureName wins over the driver's portrait. Only then is *picture written, so the
// caller must initialise it; it receives the pointer itself, so the text has to outlive its use.
void UiCommon::getSetupEntrantHeadImage(int32_t driverRow, const char* pictureName, UiImageRef& out,
                                        const char** picture) {
  if (picture != nullptr && pictureName != nullptr && pictureName[0] != '\0') {
    *picture = pictureName;
    // Only the silhouette is set on this path; folder and image keep the caller's values.
    out.silhouette = kCategories[kHelmet].silhouette;
    return;
  }
  getDriverPortraitImage(driverAt(driverRow), out);
}

// The race counterpart of getSetupEntrantHeadImage: the picture name comes from the session's
// entry instead of an argument, and is looked up only for an entrant with a player while a session
// is active.
void UiCommon::getDriverHeadImage(const RaceEntrantSlot& entrant, UiImageRef& out, const char** picture) {
  if (entrant.player != nullptr && picture != nullptr && NetworkMessaging::get().isSessionActive()) {
    // a session's entries are numbered by their set-up slot, which is the entrant's id
    const NetworkRaceField::Entrant* entry = NetworkRaceField::get().findEntrantBySlot(static_cast<int32_t>(entrant.id));
    // No entry, or an entry with an empty picture name, falls through to the portrait of the
    // entrant's driver row.
    if (entry != nullptr && entry->pictureName[0] != '\0') {
      *picture = entry->pictureName;
      out.silhouette = kCategories[kHelmet].silhouette;
      return;
    }
  }
  // kNoRow is turned into -1 before the cast, so driverAt returns null and out is left unchanged.
  getDriverPortraitImage(driverAt(entrant.driverRow == RaceEntrantSlot::kNoRow ? -1 : static_cast<int32_t>(entrant.driverRow)), out);
}

// The image is set to "" before the database test, so a missing database cannot leave an earlier
// picture in out. A missing icon value ends as "" too, through textOf.
void UiCommon::getLicenceIcon(int32_t licence, bool large, UiImageRef& out) {
  setCategory(out, large ? kLargeLicence : kMiniLicence);
  out.image = "";
  const GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr) return;
  const GameValueEntry* icon =
      GameValueCollection(values, "unlocks.experience.licenses", "License").getInstance(licence).findField("icon");
  out.image = textOf(icon);
}

const DriverInfoDatabaseEntry* UiCommon::getSelectedDriverInfo() const { return driverAt(selectedDriver); }

// female counts only when useGiven is set, and only the value 1 selects the female folder;
// otherwise the lead player's profile decides. A kTypeOwnName driver uses the driver folder
// whatever both arguments say.
void UiCommon::getOutfitImage(const DriverInfoDatabaseEntry* driver, UiImageRef& out, bool useGiven, int32_t female) {
  const DriverLiveryDatabaseEntry* livery = liveryOf(driver);
  if (livery == nullptr) return;
  if (driver->Type == DriverInfoDatabaseEntry::kTypeOwnName) setCategory(out, kDriver);
  else setCategory(out, (useGiven ? female == 1 : leadIsFemale()) ? kOutfitFemale : kOutfitMale);
  out.image = imageOf(livery->UiTexture);
}

// Takes the livery directly, so there is no driver Type to look at and the folder is always one of
// the two outfit folders.
void UiCommon::getProfileOutfitImage(const DriverLiveryDatabaseEntry* livery, UiImageRef& out) {
  if (livery == nullptr) return;
  setCategory(out, leadIsFemale() ? kOutfitFemale : kOutfitMale);
  out.image = imageOf(livery->UiTexture);
}

// Goes from the driver's KartLivery name to its row; a null row is caught by getKartLiveryImage,
// which then leaves out unchanged.
void UiCommon::getDriverKartImage(const DriverInfoDatabaseEntry* driver, UiImageRef& out) {
  const Database* database = Database::instance();
  if (driver == nullptr || database == nullptr || driver->KartLivery == nullptr) return;
  getKartLiveryImage(database->findKartLivery(textOf(driver->KartLivery)), out);
}

void UiCommon::getKartLiveryImage(const KartLiveryDatabaseEntry* livery, UiImageRef& out) {
  if (livery == nullptr) return;
  setCategory(out, kKart);
  out.image = imageOf(livery->UiTexture);
}
