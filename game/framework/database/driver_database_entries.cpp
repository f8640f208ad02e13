// Driver, kart, livery, power-up, skid-mark and post-process entries.
#include "framework/database/driver_database_entries.h"

#include "base/core/kt_string.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/game_stand_in_systems.h"
#include "framework/player.h"
#include "framework/store_catalogue.h"

#include <cstdio>
#include <cstdlib>

// Entry classes for drivers, karts, liveries, power-ups, skid marks and post-process definitions.
// Constructors mostly keep handles to the view's fields, and the getters read the text when asked;
// only the driver type, the effect keys and the "_wild" keys are worked out at construction. The
// gendered getters look at the lead player's driver on each call, so their answer can change while
// the entry does not. Driver entries also reach their livery through the Database and their shop
// pack through StoreCatalogue.
KT_DEFINE_TYPE(DriverInfoDatabaseEntry, "DriverInfoDatab", &DatabaseEntry::s_typeInfo);
KT_DEFINE_TYPE(DriverLiveryDatabaseEntry, "DriverLiveryDat", &DatabaseEntry::s_typeInfo);
KT_DEFINE_TYPE(KartInfoDatabaseEntry, "KartInfoDatabas", &DatabaseEntry::s_typeInfo);
KT_DEFINE_TYPE(KartLiveryDatabaseEntry, "KartLiveryDatab", &DatabaseEntry::s_typeInfo);
KT_DEFINE_TYPE(PowerupDatabaseEntry, "PowerupDatabase", &DatabaseEntry::s_typeInfo);
KT_DEFINE_TYPE(SkidmarksDatabaseEntry, "SkidmarksDataba", &DatabaseEntry::s_typeInfo);
KT_DEFINE_TYPE(PPDefinitionDatabaseEntry, "PPDefinitionDat", &DatabaseEntry::s_typeInfo);

namespace {

// strtoul in any C base ("0x20" and "32" are both 32); 0 for an empty text.
uint32_t effectKeyOf(const GameValueEntry* entry) {
  // Base 0 also means that a leading zero selects octal, so "010" is 8. Text that does not start
  // with a number gives 0.
  return static_cast<uint32_t>(std::strtoul(GameValueString::readEntry(entry), nullptr, 0));
}

void assignWild(KtDynamicString& out, const GameValueEntry* entry) {
  // Leaves room for 154 characters of the key plus "_wild" and the terminator; a longer key would
  // lose part of the suffix. An empty text gives "_wild".
  char key[160];
  std::snprintf(key, sizeof(key), "%s_wild", GameValueString::readEntry(entry));
  (void)out.assign(key);  // cut when the pool cannot hold it
}

// Null while there is no players system, so callers have to test the result or pass it on as it
// is.
Player* leadPlayer() {
  PlayersSystem* players = PlayersSystem::get();
  return players != nullptr ? players->getLeadPlayer() : nullptr;
}

// False whenever the player or profile is missing, which makes the normal texts the default.
bool leadDriverIsFemale() {
  Player* lead = leadPlayer();
  return lead != nullptr && lead->profile != nullptr && lead->profile->driver.female != 0;
}

// The female text when the entry asks for it and the lead driver is female.
const char* gendered(const GameValueEntry* asksFemale, const GameValueEntry* normal, const GameValueEntry* female) {
  // Both conditions have to hold: a female lead driver still gets the normal text from an entry
  // that does not ask for a female one. asksFemale is dereferenced, so it must not be null.
  if (leadDriverIsFemale() && GameValueBool::read(asksFemale->value, false)) return GameValueString::readEntry(female);
  return GameValueString::readEntry(normal);
}
} // namespace

// Type is turned into a number here, once; the other fields stay handles. DriverLivery is not
// resolved to an entry, because driver_info is loaded before driver_liveries.
DriverInfoDatabaseEntry::DriverInfoDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view)
    : DatabaseEntry(pool, view), LocalisationName(view.getField("LocalisationName")),
      LocalisationDesc(view.getField("LocalisationDesc")), Team(view.getField("Team")),
      Type(typeOf(GameValueString::readEntry(view.getField("Type")))), DriverLivery(view.getField("DriverLivery")),
      KartLivery(view.getField("KartLivery")), EnergySlots(view.getField("EnergySlots")),
      Country(view.getField("Country")), ShopPack(view.getField("ShopPack")),
      hiddenFromShop(view.getField("hiddenFromShop")), facebookPicUrl(view.getField("facebookPicUrl")) {}

// Compares hashes instead of texts, so the constants must come from GameValueDatabase::hashName.
// Null is treated as an empty text and an unknown type gives kTypeFallback.
int32_t DriverInfoDatabaseEntry::typeOf(const char* text) {
  switch (GameValueDatabase::hashName(text != nullptr ? text : "")) {
    case 0x693DBC6Au: return 0;
    case 0x465A3FB9u: return 1;
    case 0x0CE07947u: return 2;
    case 0x233FEFC4u: return 3;
    case 0x88165E4Cu: return 4;
    default: return kTypeFallback;
  }
}

// A driver of type kTypeOwnName uses its own LocalisationName; the others borrow a "_wild" key
// from their livery, the female one for variant 1 and the normal one for any other variant. A
// livery title of "abc" thus gives "abc_wild". The pointer belongs to the entry or its livery, and
// a livery that cannot be found gives "".
const char* DriverInfoDatabaseEntry::getNameKey(int32_t variant) const {
  if (Type == kTypeOwnName) return GameValueString::readEntry(LocalisationName);
  Database* db = Database::instance();
  // Looked up at call time, when the livery table has been filled.
  DriverLiveryDatabaseEntry* livery = db != nullptr ? db->findDriverLivery(GameValueString::readEntry(DriverLivery)) : nullptr;
  if (livery == nullptr) return "";
  return variant == 1 ? livery->wildFemaleKey.c_str() : livery->wildKey.c_str();
}

bool DriverInfoDatabaseEntry::hasShopPack() const { return GameValueString::readEntry(ShopPack)[0] != '\0'; }

// 0 is also the answer for a driver without a pack, so ask hasShopPack to tell that apart from a
// row 0.
int32_t DriverInfoDatabaseEntry::getShopPackRow() const {
  return hasShopPack() ? StoreCatalogue().findPack(GameValueString::readEntry(ShopPack)) : 0;
}

// The item is priced for the lead player, who may be null. kNoPackCurrency marks a driver without
// a pack and avoids the store query.
int32_t DriverInfoDatabaseEntry::getShopPackCurrencyKind() const {
  if (!hasShopPack()) return kNoPackCurrency;
  return StoreCatalogue().makeItemInfoByName(leadPlayer(), GameValueString::readEntry(ShopPack)).currency;
}

// Builds the item info anew on each call, so the price is the catalogue's at that moment; without
// a pack it is 0.
float DriverInfoDatabaseEntry::getShopPackPrice() const {
  if (!hasShopPack()) return 0.0f;
  return StoreCatalogue().makeItemInfoByName(leadPlayer(), GameValueString::readEntry(ShopPack)).price;
}

int32_t DriverInfoDatabaseEntry::getShopPackPriceTier() const { return StoreCatalogue().getPriceTier(getShopPackRow()); }

DriverLiveryDatabaseEntry::DriverLiveryDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view)
    : DatabaseEntry(pool, view), IsCustom(view.getField("IsCustom")), IsLegendary(view.getField("IsLegendary")),
      IsDefault(view.getField("IsDefault")), LinkedKartLivery(view.getField("LinkedKartLivery")),
      LegendaryLink(view.getField("LegendaryLink")), HelmetMaterialURI(view.getField("HelmetMaterialURI")),
      HelmetAddonAssetURI(view.getField("HelmetAddonAssetURI")),
      MaleBodyMaterialURI(view.getField("MaleBodyMaterialURI")),
      FemaleBodyMaterialURI(view.getField("FemaleBodyMaterialURI")),
      NeckMaterialURI(view.getField("NeckMaterialURI")),
      RequiresFemaleLocalisation(view.getField("RequiresFemaleLocalisation")),
      LocalisationTitle(view.getField("LocalisationTitle")), LocalisationDesc(view.getField("LocalisationDesc")),
      LocalisationNameFemale(view.getField("LocalisationNameFemale")),
      LocalisationDescFemale(view.getField("LocalisationDescFemale")), UiTexture(view.getField("UiTexture")),
      wildFemaleKey(pool), wildKey(pool), EffectKey(effectKeyOf(view.getField("EffectKey"))) {
  // Done in the body, when the handles they read are sure to be set whatever the order of the
  // members in the class. The keys are fixed from here on, while the plain texts are read on
  // demand.
  assignWild(wildFemaleKey, LocalisationNameFemale);
  assignWild(wildKey, LocalisationTitle);
}

// The female counterpart of LocalisationTitle is LocalisationNameFemale, the same pair that the
// two "_wild" keys are built from.
const char* DriverLiveryDatabaseEntry::getLocalisationTitle() const {
  return gendered(RequiresFemaleLocalisation, LocalisationTitle, LocalisationNameFemale);
}

const char* DriverLiveryDatabaseEntry::getLocalisationDesc() const {
  return gendered(RequiresFemaleLocalisation, LocalisationDesc, LocalisationDescFemale);
}

KartInfoDatabaseEntry::KartInfoDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view)
    : DatabaseEntry(pool, view), LocalisationName(view.getField("LocalisationName")),
      IsCustom(view.getField("IsCustom")) {}

// The linked liveries are kept as field handles, not resolved to entries; only EffectKey is
// converted to a number here.
KartLiveryDatabaseEntry::KartLiveryDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view)
    : DatabaseEntry(pool, view), IsCustom(view.getField("IsCustom")), IsLegendary(view.getField("IsLegendary")),
      IsDefault(view.getField("IsDefault")), LinkedDriverLivery(view.getField("LinkedDriverLivery")),
      LegendaryLink(view.getField("LegendaryLink")), AssetURI(view.getField("AssetURI")),
      MaterialURI(view.getField("MaterialURI")), WheelMaterialURI(view.getField("WheelMaterialURI")),
      MirroredAssetURI(view.getField("MirroredAssetURI")),
      RequiresFemaleLocalisation(view.getField("RequiresFemaleLocalisation")),
      LocalisationName(view.getField("LocalisationName")), LocalisationDesc(view.getField("LocalisationDesc")),
      LocalisationNameFemale(view.getField("LocalisationNameFemale")),
      LocalisationDescFemale(view.getField("LocalisationDescFemale")), UiTexture(view.getField("UiTexture")),
      EffectKey(effectKeyOf(view.getField("EffectKey"))) {}

// The choice follows the lead player's driver, not anything about the kart.
const char* KartLiveryDatabaseEntry::getLocalisationName() const {
  return gendered(RequiresFemaleLocalisation, LocalisationName, LocalisationNameFemale);
}

const char* KartLiveryDatabaseEntry::getLocalisationDesc() const {
  return gendered(RequiresFemaleLocalisation, LocalisationDesc, LocalisationDescFemale);
}

PowerupDatabaseEntry::PowerupDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view)
    : DatabaseEntry(pool, view), LocalisationString(view.getField("LocalisationString")),
      LocalisationDesc(view.getField("LocalisationDesc")), LocalisationUpsell(view.getField("LocalisationUpsell")),
      UiTexture(view.getField("UiTexture")), UiTextureHeld(view.getField("UiTextureHeld")),
      TutorialTexture(view.getField("TutorialTexture")), OverrideId(view.getField("OverrideId")),
      OverrideIdHeld(view.getField("OverrideIdHeld")), validForList(view.getField("validForList")),
      listPosition(view.getField("listPosition")) {}

SkidmarksDatabaseEntry::SkidmarksDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view)
    : DatabaseEntry(pool, view), material_vaid(view.getField("material_vaid")) {}

namespace {
// Puts each name in as it stands, without quoting it, so the items of PP_DEFINITION_FIELDS must
// already be C strings.
#define PP_DEFINITION_NAME(Name) Name,
const char* const kPPFieldNames[] = {PP_DEFINITION_FIELDS(PP_DEFINITION_NAME)};
#undef PP_DEFINITION_NAME
} // namespace

PPDefinitionDatabaseEntry::PPDefinitionDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view)
    : DatabaseEntry(pool, view) {
  // fields[i] belongs to kPPFieldNames[i]; fieldName and getField rely on this shared index, and
  // the name list needs at least kFieldCount items.
  for (uint32_t i = 0; i < kFieldCount; ++i) fields[i] = view.getField(kPPFieldNames[i]);
}

// Returns null past the last field, so a caller can also count up until null.
const char* PPDefinitionDatabaseEntry::fieldName(uint32_t index) {
  return index < kFieldCount ? kPPFieldNames[index] : nullptr;
}

// Searches the names in order and returns the handle at the same index. A null or unknown name
// gives the shared missing entry instead of null, so the result can be read like that of a field
// that is not there.
const GameValueEntry* PPDefinitionDatabaseEntry::getField(const char* name) const {
  for (uint32_t i = 0; i < kFieldCount; ++i)
    if (name != nullptr && KtString::compare(kPPFieldNames[i], name) == 0) return fields[i];
  return GameValueDatabase::missingEntry();
}
