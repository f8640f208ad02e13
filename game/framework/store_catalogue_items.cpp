// The store's items: their rows and ownership, a pack's purchase and grant, the gems and stars a
// pack gives, texts, icons and the packs' "new" marks.
#include "store_catalogue.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "framework/analytics_events.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/message_system.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/store_catalogue_reads.h"
#include "framework/store_services.h"

#include <algorithm>

namespace {
// The currency codes the analytics events take; Stars are reported as kCoins. They are separate
// from the catalogue's currency kinds and from the profile's resources.
constexpr uint32_t kCoins = 0, kGemsCurrency = 1;
constexpr uint32_t kPromoGiftReason = 3, kPurchaseReason = 11;
// The two feature items are recognised by the hash of their name. getItemRowIndexByName gives them
// the rows 0 and 1, and grantItem sets a profile flag for each instead of adding an unlock.
const uint32_t kInfiniteEnergy = KtHash::djb2("InfiniteEnergy");
const uint32_t kFantasyUnlock = KtHash::djb2("FantasyUnlock");

// Where the items of types 3 and 5 to 9 are listed (types 0, 1, 2 and 4 are database tables).
struct ItemCollection {
  const char* path;
  const char* type;
};
// Indexed by StoreItemType, so the order must follow that enum. There are ten entries, for types 0
// to 9; kStoreFeature would be one past the end, which is why collectionRow and collectionView
// check the type before they index.
const ItemCollection kCollections[kStoreFeature] = {
    {"kart_liveries", "KartLivery"}, {"driver_liveries", "DriverLivery"}, {"tracks.Tracks", "Track"},
    {"racemodes", "RaceMode"},       {"driver_info", "DriverInfo"},       {"unlocks.perks.boosters", "PerkBooster"},
    {"unlocks.experience.licenses", "License"}, {"store.stars", "StarPacks"}, {"store.gems", "GemPacks"},
    {"unlocks.playassists", "PlayAssist"}};

// The unlock category an item type is held in; -1 for types that are not held.
int32_t heldCategory(int32_t type) {
  switch (type) {
  case kStoreKartLivery: return kUnlockLiveries;
  case kStoreOutfit: return kUnlockOutfits;
  case kStoreTrack: return kUnlockTracks;
  case kStoreRaceMode: return kUnlockRaceModes;
  case kStoreDriver: return kUnlockDrivers;
  case kStorePlayAssist: return kUnlockPlayAssists;
  default: return -1;
  }
}

// Null means that the type has no database table and its rows, if it has any, come from a game
// value collection.
const KtObjectTypeInfo* databaseTableOf(int32_t type) {
  switch (type) {
  case kStoreKartLivery: return &KartLiveryDatabaseEntry::s_typeInfo;
  case kStoreOutfit: return &DriverLiveryDatabaseEntry::s_typeInfo;
  case kStoreTrack: return &TrackDatabaseEntry::s_typeInfo;
  case kStoreDriver: return &DriverInfoDatabaseEntry::s_typeInfo;
  default: return nullptr;
  }
}

// The row of name in the collection of a listed type, ignoring case; -1 when absent.
int32_t collectionRow(const GameValueDatabase* values, int32_t type, const char* name) {
  if (values == nullptr || type < kStoreRaceMode || type > kStorePlayAssist || type == kStoreDriver || name == nullptr || name[0] == '\0')
    return -1;
  return GameValueCollection(values, kCollections[type].path, kCollections[type].type).indexOfInstance(name);
}

// A row of -1, as collectionRow returns for an unknown name, gives the invalid view, so a lookup
// can be passed straight on without a check in between.
GameValueCollection collectionView(const GameValueDatabase* values, int32_t type, int32_t row) {
  if (values == nullptr || row < 0 || type < kStoreRaceMode || type > kStorePlayAssist) return GameValueCollection::initInvalid(values);
  return GameValueCollection(values, kCollections[type].path, kCollections[type].type).getInstance(row);
}

// Turns a missing entry or text into an empty string, so callers can read the first character or
// hash the text without a null check.
const char* textOfEntry(const GameValueEntry* entry) {
  const char* text = entry != nullptr ? GameValueString::read(entry->value) : nullptr;
  return text != nullptr ? text : "";
}

const Player* leadOfProcess() {
  const PlayersSystem* players = PlayersSystem::get();
  return players != nullptr ? players->getLeadPlayer() : nullptr;
}

// Asks about the process's lead player, not the player passed to a store query. With no players
// system, lead player or profile the answer is false, and the texts and icons fall to the other
// version.
bool leadIsFemale() {
  const Player* lead = leadOfProcess();
  return lead != nullptr && lead->profile != nullptr && lead->profile->driver.female != 0;
}

// The header has to be the first member: the bus is given the header's address and the size of the
// whole record, and the receiver finds the other fields behind it.
struct ItemBoughtRecord {
  MessageRecord header;
  Player* player;
  int32_t category;
  int32_t item;
};

// The category is an unlock category, not a store item type, and the item is a row in that
// category. Without a message system nothing is posted.
void postItemBought(Player* player, int32_t category, int32_t item) {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  ItemBoughtRecord record{{}, player, category, item};
  bus->post(&record.header, "ITEMBOUGHT", sizeof(record));
}

// Each output is optional; a null pointer is skipped. The silhouette and the folder follow from
// the category alone, and the image only sets the icon, so an entry without a texture still gets
// its silhouette.
void setIcon(const char** silhouette, const char** folder, const char** icon, int32_t category, const char* image) {
  const StoreServices& services = StoreServices::get();
  if (silhouette != nullptr) *silhouette = services.getSilhouetteName(category);
  if (folder != nullptr) *folder = services.getImageFolder(category);
  if (icon != nullptr) *icon = image != nullptr ? image : "";
}
} // namespace

// The row found is used directly as a StoreItemType, so the rows of "store.__types" must stay in
// the order of that enum. An unknown name gives -1, which the switches on the type send to their
// default.
int32_t StoreCatalogue::getTypeRow(const char* typeName) const {
  if (typeName == nullptr || typeName[0] == '\0' || values() == nullptr) return -1;
  return GameValueCollection(values(), "store.__types", "Type").indexOfInstance(typeName);
}

// The pack is selected before the item is compared with m_itemCount, because that count belongs to
// whichever pack is selected. The same order holds in the other item queries.
int32_t StoreCatalogue::getItemType(int32_t row, int32_t item) const {
  if (!selectPack(row) || item < 0 || item >= m_itemCount) return -1;
  return getTypeRow(store_reads::textOf(itemView(item), "type"));
}

const char* StoreCatalogue::getItemName(int32_t row, int32_t item) const {
  if (!selectPack(row) || item < 0 || item >= m_itemCount) return "";
  // the text lives in the value database, so it outlives the view
  return store_reads::textOf(itemView(item), "name");
}

// A missing item or an empty name gives 0 instead of the hash of an empty text.
uint32_t StoreCatalogue::getItemHash(int32_t row, int32_t item) const {
  const char* name = getItemName(row, item);
  return name[0] != '\0' ? KtHash::djb2(name) : 0;
}

const char* StoreCatalogue::getSingleItemType(int32_t row) const {
  if (!selectPack(row) || m_itemCount != 1) return "";
  return store_reads::textOf(itemView(0), "type");
}

// The row comes from one of three places: a database table searched by name hash, the two fixed
// feature rows, or a game value collection searched by name. A race mode gives -1 here even when
// it is listed; grantItem looks it up in its collection itself.
int32_t StoreCatalogue::getItemRowIndexByName(const char* typeName, const char* itemName) const {
  const int32_t type = getTypeRow(typeName);
  if (itemName == nullptr || itemName[0] == '\0') return -1;
  if (const KtObjectTypeInfo* table = databaseTableOf(type)) return databaseRowOfHash(table, KtHash::djb2(itemName));
  if (type == kStoreFeature) {
    const uint32_t hash = KtHash::djb2(itemName);
    return hash == kFantasyUnlock ? 1 : hash == kInfiniteEnergy ? 0 : -1;
  }
  return type == kStoreRaceMode ? -1 : collectionRow(values(), type, itemName);
}

int32_t StoreCatalogue::getItemRowIndex(int32_t row, int32_t item) const {
  if (item < 0 || !selectPack(row) || item >= m_itemCount) return -1;
  const GameValueCollection view = itemView(item);
  return getItemRowIndexByName(store_reads::textOf(view, "type"), store_reads::textOf(view, "name"));
}

// Ownership is read from three places in the profile: flags for the two features, the licence
// level, and the unlocks for everything else. Types with no held category end as not owned.
bool StoreCatalogue::isItemOwned(const Player* player, const char* typeName, const char* itemName) const {
  if (player == nullptr || player->profile == nullptr || itemName == nullptr) return false;
  const PlayerProfile& profile = *player->profile;
  const int32_t type = getTypeRow(typeName);
  const uint32_t hash = KtHash::djb2(itemName);
  // A play assist whose name matches neither flag goes on to the unlocks below, whereas a feature
  // has no held category and ends as not owned.
  if (type == kStorePlayAssist || type == kStoreFeature) {
    if (hash == kInfiniteEnergy && profile.driver.infinite != 0) return true;
    if (hash == kFantasyUnlock && profile.driver.hasFantasyCup != 0) return true;
  }
  // The answer does not depend on which licence is asked about: a player at 5 owns none of them in
  // this sense, a player at 6 all. Which licences are on sale is decided by isPackAvailable.
  if (type == kStoreLicence) return profile.experience.getResource(kLicense) > 5;
  const int32_t category = heldCategory(type);
  if (category < 0) return false;
  const KtObjectTypeInfo* table = databaseTableOf(type);
  // The row must come from the same source grantItem uses, since the unlocks are stored by row:
  // the database table where the type has one, the collection for race modes and play assists.
  const int32_t row = table != nullptr ? databaseRowOfHash(table, hash) : collectionRow(values(), type, itemName);
  return row >= 0 && profile.unlocks.isItemUnlocked(category, row);
}

bool StoreCatalogue::isPackItemOwned(const Player* player, int32_t row, int32_t item) const {
  if (!selectPack(row) || item < 0 || item >= m_itemCount) return false;
  const GameValueCollection view = itemView(item);
  return isItemOwned(player, store_reads::textOf(view, "type"), store_reads::textOf(view, "name"));
}

// With one of two items owned, a "requireall" pack is owned and any other pack is not. The loop
// returns at the first item that settles the question.
bool StoreCatalogue::isPackOwned(const Player* player, int32_t row) const {
  if (!selectPack(row)) return false;
  const bool requireAll = store_reads::boolOf(m_pack, "requireall");
  const int32_t items = m_itemCount;
  // "requireall" packs count as owned once one item is, the others once every item is
  for (int32_t i = 0; i < items; ++i) {
    const bool owned = isPackItemOwned(player, row, i);
    if (requireAll && owned) return true;
    if (!requireAll && !owned) return false;
  }
  // Reached when no item settled it: none is owned in a "requireall" pack, all are in the others.
  // A pack without items and without the mark thus counts as owned, and purchasePack turns it down
  // when it is priced in gems or Stars.
  return !requireAll;
}

// Sells a pack for gems or Stars at the price shown now, offers included. The funds are checked
// before ownership, and both before anything is granted.
int32_t StoreCatalogue::purchasePack(Player* player, int32_t row) const {
  if (player == nullptr || player->profile == nullptr || !selectPack(row)) return 0;
  const int32_t currency = getCurrencyKind(row);
  if (currency == kRealMoney) return 1;  // the platform store sells it
  const float shown = getPrice(row);
  // A float below zero cannot be converted to an unsigned value with a defined result, so anything
  // not above 0 becomes a price of 0.
  const uint32_t price = shown > 0.0f ? static_cast<uint32_t>(shown) : 0u;
  ProfileExperience& experience = player->profile->experience;
  // The leading :: picks the profile's resource. Inside this class the plain names kGems and
  // kStars are the currency kinds, which are compared with currency but must not be passed to the
  // profile.
  const uint32_t resource = currency == kGems ? ::kGems : ::kStars;
  if (!experience.hasResource(resource, price)) return 0;
  if (isPackOwned(player, row)) {
    // a second purchase would take the price and grant nothing
    KtLog::warning("GAME", "StoreCatalogue: pack %s is owned already, not sold again\n", getPackId(row));
    return 0;
  }
  grantPack(player, row, price, currency, false);
  if (experience.spendResource(resource, price, false) == 0) return 0;
  // Money spent is logged as a negative change; grantItem logs what a star or gem pack gives as a
  // positive one.
  AnalyticsEvents::logCurrencyChange(player, currency == kGems ? kGemsCurrency : kCoins, -static_cast<float>(price), row,
                                     kPurchaseReason, false);
  return 1;
}

// Gives each item of the pack, then the extra gems or coins unless noExtra is set. It takes no
// payment; the price is only handed on to grantItem. A pack already owned is left alone, without
// the cue or the closing notice.
void StoreCatalogue::grantPack(Player* player, int32_t row, uint32_t price, int32_t currency, bool noExtra) const {
  if (player == nullptr || player->profile == nullptr || !selectPack(row) || isPackOwned(player, row)) return;
  StoreServices::get().playPurchaseCue();
  const int32_t items = getPackItemCount(row);
  for (int32_t i = 0; i < items; ++i) {
    // itemView reads the selected pack, and grantItem posts messages and calls the store services.
    // Selecting again at each step keeps the loop on this pack whatever was selected in between.
    selectPack(row);
    const GameValueCollection view = itemView(i);
    grantItem(player, store_reads::textOf(view, "type"), store_reads::textOf(view, "name"), price, currency, row);
  }
  if (!noExtra) {
    ProfileExperience& experience = player->profile->experience;
    const int32_t gems = getExtraGems(row), coins = getExtraCoins(row);
    // Only one kind of extra is given: a pack with 10 extra gems and 500 extra coins gives the 10
    // gems. Extra coins are paid as Stars. A negative amount adds 0 instead of turning into a huge
    // unsigned number.
    if (gems != 0) experience.addResource(::kGems, gems > 0 ? static_cast<uint32_t>(gems) : 0u);
    else if (coins != 0) experience.addResource(::kStars, coins > 0 ? static_cast<uint32_t>(coins) : 0u);
  }
  // Told once, after all the items and extras are in the profile, not once for each item.
  StoreServices::get().onItemsGranted();
}

// Gives one item with no check of ownership or payment; grantPack does the ownership check for
// whole packs. The price only affects the reason logged for a star pack. Items outside a pack
// leave pack at -1, which goes to the analytics in place of a row.
void StoreCatalogue::grantItem(Player* player, const char* typeName, const char* itemName, uint32_t price, int32_t currency,
                               int32_t pack) const {
  (void)currency;
  if (player == nullptr || player->profile == nullptr || itemName == nullptr) return;
  PlayerProfile& profile = *player->profile;
  const int32_t type = getTypeRow(typeName);
  // Race modes are looked up directly because getItemRowIndexByName answers -1 for them, and the
  // check below would then refuse each one.
  const int32_t row = type == kStoreRaceMode ? collectionRow(values(), type, itemName) : getItemRowIndexByName(typeName, itemName);
  // A feature is let through without a row because its case goes by the name hash; a feature with
  // an unknown name then changes nothing and logs nothing.
  if (row < 0 && type != kStoreFeature) {
    KtLog::warning("GAME", "StoreCatalogue: no %s named \"%s\", nothing granted\n", typeName != nullptr ? typeName : "type", itemName);
    return;
  }
  switch (type) {
  case kStoreKartLivery:
    (void)profile.unlocks.addItem(kUnlockLiveries, row, 1);
    profile.experience.countEquipmentBought();
    return postItemBought(player, kUnlockLiveries, row);
  case kStoreOutfit: (void)profile.unlocks.addItem(kUnlockOutfits, row, 1); return;
  case kStoreTrack: (void)profile.unlocks.addItem(kUnlockTracks, row, 1); return postItemBought(player, kUnlockTracks, row);
  case kStoreRaceMode: (void)profile.unlocks.addItem(kUnlockRaceModes, row, 1); return;
  case kStoreDriver: (void)profile.unlocks.addItem(kUnlockDrivers, row, 1); return postItemBought(player, kUnlockDrivers, row);
  case kStoreBooster:
    (void)profile.unlocks.addItem(kUnlockPerksPack, row, 1);
    // A booster is opened at once, after it has been added to the unlocks and before the purchase
    // is counted and announced.
    StoreServices::get().openBooster(player, row);
    profile.experience.countPerkPackBought();
    return postItemBought(player, kUnlockPerksPack, row);
  case kStoreLicence: {
    // the licence's row is its tier; a licence is never lowered
    const uint32_t held = profile.experience.getResource(kLicense);
    // Adds only the difference, so the resource ends at the row itself: a player at 2 who gets row
    // 4 gains 2. For a player at 4 who gets row 2 the comparison stops the unsigned subtraction
    // from wrapping round.
    if (static_cast<uint32_t>(row) > held) profile.experience.addResource(kLicense, static_cast<uint32_t>(row) - held);
    return;
  }
  case kStoreStarPack: {
    const uint32_t stars = store_reads::amountOf(collectionView(values(), type, row), "stars");
    profile.experience.addResource(::kStars, stars);
    // Stars that cost nothing are logged as a gift, all others as a purchase.
    AnalyticsEvents::logCurrencyChange(player, kCoins, static_cast<float>(stars), pack, price != 0 ? kPurchaseReason : kPromoGiftReason, false);
    return;
  }
  case kStoreGemPack: {
    const uint32_t gems = store_reads::amountOf(collectionView(values(), type, row), "gems");
    profile.experience.addResource(::kGems, gems);
    AnalyticsEvents::logCurrencyChange(player, kGemsCurrency, static_cast<float>(gems), pack, kPurchaseReason, false);
    return;
  }
  case kStorePlayAssist:
    (void)profile.unlocks.addItem(kUnlockPlayAssists, row, 1);
    return postItemBought(player, kUnlockPlayAssists, row);
  case kStoreFeature: {
    const uint32_t hash = KtHash::djb2(itemName);
    if (hash == kInfiniteEnergy) profile.driver.infinite = 1;
    if (hash == kFantasyUnlock) profile.driver.hasFantasyCup = 1;
    return;
  }
  default: return;
  }
}

// Adds up the gem pack items only; the pack's extra gems are separate and come from getExtraGems.
// Two items worth 100 and 50 gems give 150. getPackStarAmount does the same with the star packs.
uint32_t StoreCatalogue::getPackGemAmount(int32_t row) const {
  uint32_t total = 0;
  const int32_t items = getPackItemCount(row);
  for (int32_t i = 0; i < items; ++i)
    if (getItemType(row, i) == kStoreGemPack) {
      const int32_t r = collectionRow(values(), kStoreGemPack, getItemName(row, i));
      total += store_reads::amountOf(collectionView(values(), kStoreGemPack, r), "gems");
    }
  return total;
}

uint32_t StoreCatalogue::getPackStarAmount(int32_t row) const {
  uint32_t total = 0;
  const int32_t items = getPackItemCount(row);
  for (int32_t i = 0; i < items; ++i)
    if (getItemType(row, i) == kStoreStarPack) {
      const int32_t r = collectionRow(values(), kStoreStarPack, getItemName(row, i));
      total += store_reads::amountOf(collectionView(values(), kStoreStarPack, r), "stars");
    }
  return total;
}

// True only when the pack has a female version and the lead player's driver is female; it picks
// between the two sets of tags and icons in the methods below.
bool StoreCatalogue::femaleApplies(int32_t row) const {
  return selectPack(row) && store_reads::boolOf(m_pack, "hasFemaleVersion") && leadIsFemale();
}

// For item -1 the pack's own tag is used when it has one, otherwise the tag of its first item. The
// result is a tag, not a text to show; getPackName translates it.
const char* StoreCatalogue::getPackLocTag(int32_t row, int32_t item) const {
  if (!selectPack(row)) return "";
  if (item < 0) {
    const char* tag = store_reads::textOf(m_pack, femaleApplies(row) ? "locTagFemale" : "loctag");
    if (tag[0] != '\0') return tag;
    item = 0;
  }
  selectPack(row);
  const GameValueCollection view = itemView(item);
  return getItemLocTag(store_reads::textOf(view, "type"), store_reads::textOf(view, "name"));
}

const char* StoreCatalogue::getPackName(int32_t row, int32_t item) const {
  return StoreServices::get().localise(getPackLocTag(row, item));
}

const char* StoreCatalogue::getPackDescTag(int32_t row, int32_t item) const {
  if (!selectPack(row)) return "";
  if (item < 0) {
    const char* tag = store_reads::textOf(m_pack, femaleApplies(row) ? "descTagFemale" : "desctag");
    if (tag[0] != '\0') return tag;
    item = 0;
  }
  selectPack(row);
  const GameValueCollection view = itemView(item);
  return getItemDescTag(store_reads::textOf(view, "type"), store_reads::textOf(view, "name"));
}

// Liveries, outfits, tracks and drivers take the tag from their database entry, the listed types
// from a field of their collection row. For a name that is not found the row is -1, and the
// livery, outfit and track cases check the entry for null before they read it.
const char* StoreCatalogue::getItemLocTag(const char* typeName, const char* itemName) const {
  const int32_t type = getTypeRow(typeName);
  const int32_t row = getItemRowIndexByName(typeName, itemName);
  switch (type) {
  case kStoreKartLivery: {
    const KartLiveryDatabaseEntry* livery = databaseRow<KartLiveryDatabaseEntry>(row);
    return livery != nullptr ? livery->getLocalisationName() : "";
  }
  case kStoreOutfit: {
    const DriverLiveryDatabaseEntry* livery = databaseRow<DriverLiveryDatabaseEntry>(row);
    return livery != nullptr ? livery->getLocalisationTitle() : "";
  }
  case kStoreTrack: {
    const TrackDatabaseEntry* track = databaseRow<TrackDatabaseEntry>(row);
    return track != nullptr && track->base != nullptr ? textOfEntry(track->base->language_tag) : "";
  }
  case kStoreDriver: return StoreServices::get().getDriverName(databaseRow<DriverInfoDatabaseEntry>(row));
  case kStoreBooster: case kStoreLicence: case kStoreStarPack: case kStoreGemPack:
    return store_reads::textOf(collectionView(values(), type, row), "loctag");
  case kStorePlayAssist: return store_reads::textOf(collectionView(values(), type, row), "nameloctag");
  case kStoreFeature: return "undefined";
  default: return "";
  }
}

// Takes the same way to the row as getItemLocTag, but the field names differ by type: star packs
// keep the description under "desctag", boosters, licences and gem packs under "locdesc". Reading
// the wrong one would find no text.
const char* StoreCatalogue::getItemDescTag(const char* typeName, const char* itemName) const {
  const int32_t type = getTypeRow(typeName);
  const int32_t row = getItemRowIndexByName(typeName, itemName);
  switch (type) {
  case kStoreKartLivery: {
    const KartLiveryDatabaseEntry* livery = databaseRow<KartLiveryDatabaseEntry>(row);
    return livery != nullptr ? livery->getLocalisationDesc() : "";
  }
  case kStoreOutfit: {
    const DriverLiveryDatabaseEntry* livery = databaseRow<DriverLiveryDatabaseEntry>(row);
    return livery != nullptr ? livery->getLocalisationDesc() : "";
  }
  case kStoreTrack: {
    const TrackDatabaseEntry* track = databaseRow<TrackDatabaseEntry>(row);
    return track != nullptr && track->base != nullptr ? textOfEntry(track->base->desc_tag) : "";
  }
  case kStoreDriver: return StoreServices::get().getDriverDescription(databaseRow<DriverInfoDatabaseEntry>(row));
  case kStoreBooster: case kStoreLicence: case kStoreGemPack: return store_reads::textOf(collectionView(values(), type, row), "locdesc");
  case kStoreStarPack: return store_reads::textOf(collectionView(values(), type, row), "desctag");
  case kStorePlayAssist: return store_reads::textOf(collectionView(values(), type, row), "descriptionloctag");
  case kStoreFeature: return "undefined";
  default: return "";
  }
}

// With item -1 the pack's own icon comes first and the first item's icon is the fallback. For a
// row outside the list the outputs are not written, so callers should set them beforehand.
void StoreCatalogue::getPackIcon(int32_t row, int32_t item, const char** silhouette, const char** folder, const char** icon) const {
  if (!selectPack(row)) return;
  if (item < 0) {
    const char* own = store_reads::textOf(m_pack, femaleApplies(row) ? "iconFemale" : "icon");
    if (own[0] != '\0') return setIcon(silhouette, folder, icon, 23, own);
    item = 0;
  }
  selectPack(row);
  const GameValueCollection view = itemView(item);
  getItemIcon(store_reads::textOf(view, "type"), store_reads::textOf(view, "name"), silhouette, folder, icon);
}

// Each type passes its own image category to setIcon, which picks the silhouette and folder, and
// its own source for the image. An unknown type leaves the outputs as they were.
void StoreCatalogue::getItemIcon(const char* typeName, const char* itemName, const char** silhouette, const char** folder,
                                 const char** icon) const {
  const int32_t type = getTypeRow(typeName);
  const int32_t row = getItemRowIndexByName(typeName, itemName);
  // Outfits, and drivers that are not of the own-name type, take their category from the lead
  // player's driver: 2 when female, otherwise 1.
  const int32_t outfitCategory = leadIsFemale() ? 2 : 1;
  switch (type) {
  case kStoreKartLivery: {
    const KartLiveryDatabaseEntry* livery = databaseRow<KartLiveryDatabaseEntry>(row);
    return setIcon(silhouette, folder, icon, 6, livery != nullptr ? textOfEntry(livery->UiTexture) : "");
  }
  case kStoreOutfit: {
    const DriverLiveryDatabaseEntry* livery = databaseRow<DriverLiveryDatabaseEntry>(row);
    return setIcon(silhouette, folder, icon, outfitCategory, livery != nullptr ? textOfEntry(livery->UiTexture) : "");
  }
  case kStoreTrack: {
    const TrackDatabaseEntry* track = databaseRow<TrackDatabaseEntry>(row);
    return setIcon(silhouette, folder, icon, 11, track != nullptr && track->base != nullptr ? textOfEntry(track->base->ui_texture) : "");
  }
  case kStoreDriver: {
    const DriverInfoDatabaseEntry* driver = databaseRow<DriverInfoDatabaseEntry>(row);
    const char* own = driver != nullptr ? textOfEntry(driver->DriverLivery) : "";
    // A driver is shown with the picture of an outfit: the entry's DriverLivery text names it, and
    // the hash of that name finds its row in the outfit table. When no outfit is found the icon is
    // empty, but the silhouette and folder are still set.
    const DriverLiveryDatabaseEntry* livery =
        databaseRow<DriverLiveryDatabaseEntry>(databaseRowOfHash(&DriverLiveryDatabaseEntry::s_typeInfo, KtHash::djb2(own)));
    const bool ownName = driver != nullptr && driver->Type == DriverInfoDatabaseEntry::kTypeOwnName;
    return setIcon(silhouette, folder, icon, ownName ? 4 : outfitCategory, livery != nullptr ? textOfEntry(livery->UiTexture) : "");
  }
  case kStoreBooster: return setIcon(silhouette, folder, icon, 19, store_reads::textOf(collectionView(values(), type, row), "icon"));
  case kStoreLicence: return setIcon(silhouette, folder, icon, 15, store_reads::textOf(collectionView(values(), type, row), "icon"));
  case kStoreStarPack: return setIcon(silhouette, folder, icon, 18, store_reads::textOf(collectionView(values(), type, row), "icon"));
  case kStoreGemPack: return setIcon(silhouette, folder, icon, 17, store_reads::textOf(collectionView(values(), type, row), "icon"));
  case kStorePlayAssist: return setIcon(silhouette, folder, icon, 20, store_reads::textOf(collectionView(values(), type, row), "icon"));
  case kStoreFeature: return setIcon(silhouette, folder, icon, 23, "undefined");
  default: return;
  }
}

// Only packs marked "newByDefault" can be new, and they stay so until their name is among the
// profile's seen packs. The hash of the name is the key, not the row, so reordering the list does
// not bring old packs back as new, but renaming a pack does.
bool StoreCatalogue::isPackNew(const Player* player, int32_t row) const {
  if (player == nullptr || player->profile == nullptr || !selectPack(row) || !store_reads::boolOf(m_pack, "newByDefault")) return false;
  return !player->profile->unlocks.hasOldShopPack(KtHash::djb2(m_pack.getDisplayName()));
}

// Must use the same key as isPackNew, or the mark would never go away. Packs that can never be new
// are not recorded.
void StoreCatalogue::markPackSeen(Player* player, int32_t row) const {
  if (player == nullptr || player->profile == nullptr || !selectPack(row) || !store_reads::boolOf(m_pack, "newByDefault")) return;
  player->profile->unlocks.addOldShopPack(KtHash::djb2(m_pack.getDisplayName()));
}

// Counts only packs that are shown, so a hidden one cannot light a category's mark. Availability
// is not checked, unlike in getNextCategoryPack.
bool StoreCatalogue::hasNewPacks(const Player* player, int32_t category) const {
  for (int32_t row = 0; row < m_packCount; ++row)
    if (isShown(row) && inCategory(row, category) && isPackNew(player, row)) return true;
  return false;
}

// Visits the same packs as hasNewPacks, so that method answers false for the category afterwards.
void StoreCatalogue::markCategorySeen(Player* player, int32_t category) const {
  for (int32_t row = 0; row < m_packCount; ++row)
    if (isShown(row) && inCategory(row, category) && isPackNew(player, row)) markPackSeen(player, row);
}

// Works on the unlocks directly, without a player, and covers the whole list, hidden packs and
// those without a category included.
void StoreCatalogue::markAllPacksSeen(ProfileUnlocks& unlocks) const {
  for (int32_t row = 0; row < m_packCount; ++row)
    if (selectPack(row) && store_reads::boolOf(m_pack, "newByDefault")) unlocks.addOldShopPack(KtHash::djb2(m_pack.getDisplayName()));
}

// Has to run before the amounts are asked for: until then both counts are 0 and getStars and
// getGems answer 0 for each row. It reads the process's database, not one given to a
// StoreCatalogue.
void CurrencyPackTable::load() {
  const GameValueDatabase* values = GameValueDatabase::instance();
  m_starPacks = values != nullptr ? std::max(GameValueCollection(values, "store.stars", "StarPacks").getCount(), 0) : 0;
  m_gemPacks = values != nullptr ? std::max(GameValueCollection(values, "store.gems", "GemPacks").getCount(), 0) : 0;
}

// The row is one of "store.stars", as getItemRowIndex returns for a star pack item, not a row of
// the pack list.
uint32_t CurrencyPackTable::getStars(int32_t row) const {
  if (row < 0 || row >= m_starPacks) return 0;
  return store_reads::amountOf(collectionView(GameValueDatabase::instance(), kStoreStarPack, row), "stars");
}

uint32_t CurrencyPackTable::getGems(int32_t row) const {
  if (row < 0 || row >= m_gemPacks) return 0;
  return store_reads::amountOf(collectionView(GameValueDatabase::instance(), kStoreGemPack, row), "gems");
}
