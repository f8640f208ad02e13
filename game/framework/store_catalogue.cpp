// The store catalogue's pack rows over the game values, and a player's ownership and purchase of them.
#include "store_catalogue.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/player.h"

namespace {
GameValueCollection packs(const GameValueDatabase* values) { return GameValueCollection(values, "store.list", "Pack"); }

int32_t listAt(const GameValueCollection& pack, const char* field, int32_t i) {
  const KtVector<int32_t>* list = GameValueIntList::getList(pack.getField(field)->value);
  return list != nullptr && i >= 0 && static_cast<uint32_t>(i) < list->count() ? (*list)[static_cast<uint32_t>(i)] : 0;
}

// The unlock category an item kind is held in; -1 for kinds that are awarded, not held.
int32_t unlockCategoryOf(int32_t type) {
  switch (type) {
  case kStoreKartLivery: return kUnlockLiveries;
  case kStoreOutfit: return kUnlockOutfits;
  case kStoreTrack: return kUnlockTracks;
  case kStoreDriver: return kUnlockDrivers;
  default: return -1;
  }
}

const KtObjectTypeInfo* tableOf(int32_t type) {
  switch (type) {
  case kStoreKartLivery: return &KartLiveryDatabaseEntry::s_typeInfo;
  case kStoreOutfit: return &DriverLiveryDatabaseEntry::s_typeInfo;
  case kStoreTrack: return &TrackDatabaseEntry::s_typeInfo;
  case kStoreDriver: return &DriverInfoDatabaseEntry::s_typeInfo;
  default: return nullptr;
  }
}

// What "PERKACQUIRED" carries.
struct PerkAcquiredMessage {
  MessageRecord header;
  Player* player;
  int32_t perkId;
};

constexpr uint32_t kTimeBaseSaveCreated = 0x88EA92D5u;   // "sinceFirstPlay"
constexpr uint32_t kTimeBaseOfferCreated = 0x1FB8FB1Du;  // "sinceOfferTicbbp"
} // namespace

StoreCatalogue::StoreCatalogue(const GameValueDatabase* values) : m_values(values) {}

const GameValueDatabase* StoreCatalogue::values() const {
  return m_values != nullptr ? m_values : GameValueDatabase::instance();
}

bool StoreCatalogue::rowView(int32_t row, GameValueCollection& out) const {
  if (values() == nullptr || row < 0) return false;
  GameValueCollection list = packs(values());
  if (row >= list.getCount()) return false;
  out = list.getInstance(row);
  return true;
}

int32_t StoreCatalogue::findPack(const char* packName) const {
  if (packName == nullptr || values() == nullptr) return kNoPack;
  return packs(values()).indexOfInstance(packName);
}

int32_t StoreCatalogue::getPackCount() const { return values() != nullptr ? packs(values()).getCount() : 0; }

int32_t StoreCatalogue::getPriceTier(int32_t row) const {
  GameValueCollection pack = GameValueCollection::initInvalid(values());
  return rowView(row, pack) ? GameValueInt::read(pack.getField("priceTier")->value, 0) : 0;
}

StoreItemInfo StoreCatalogue::makeItemInfoByName(const Player* player, const char* packName) const {
  (void)player;  // prices do not depend on the player until offers land
  StoreItemInfo info = makeItemInfo(findPack(packName));
  if (info.row < 0) info.currencyKind = 0;
  return info;
}

StoreItemInfo StoreCatalogue::makeItemInfo(int32_t row) const {
  StoreItemInfo info;
  info.currencyKind = kNoCurrency;
  GameValueCollection pack = GameValueCollection::initInvalid(values());
  if (!rowView(row, pack)) return info;
  info.price = GameValueFloat::read(pack.getField("price")->value, 0.0f);
  info.currencyKind = GameValueInt::read(pack.getField("currency")->value, 0);
  info.row = row;
  return info;
}

float StoreCatalogue::getPrice(int32_t row) const { return makeItemInfo(row).price; }

int32_t StoreCatalogue::getCurrencyKind(int32_t row) const {
  const int32_t kind = makeItemInfo(row).currencyKind;
  return kind == kStars || kind == kGems ? kind : kNoCurrency;
}

int32_t StoreCatalogue::getShopCategory(int32_t row) const {
  GameValueCollection pack = GameValueCollection::initInvalid(values());
  return rowView(row, pack) ? GameValueInt::read(pack.getField("category")->value, -1) : -1;
}

const char* StoreCatalogue::getNameKey(int32_t row) const {
  GameValueCollection pack = GameValueCollection::initInvalid(values());
  if (!rowView(row, pack)) return "";
  const char* key = GameValueString::read(pack.getField("LocalisationName")->value);
  if (key != nullptr && key[0] != '\0') return key;
  key = GameValueString::read(pack.getField("_metadata_")->value);
  return key != nullptr ? key : "";
}

int32_t StoreCatalogue::getPackItemCount(int32_t row) const {
  GameValueCollection pack = GameValueCollection::initInvalid(values());
  if (!rowView(row, pack)) return 0;
  const KtVector<int32_t>* types = GameValueIntList::getList(pack.getField("itemTypes")->value);
  return types != nullptr ? static_cast<int32_t>(types->count()) : 0;
}

int32_t StoreCatalogue::getItemType(int32_t row, int32_t item) const {
  GameValueCollection pack = GameValueCollection::initInvalid(values());
  if (item < 0 || item >= getPackItemCount(row) || !rowView(row, pack)) return -1;
  return listAt(pack, "itemTypes", item);
}

uint32_t StoreCatalogue::getItemHash(int32_t row, int32_t item) const {
  GameValueCollection pack = GameValueCollection::initInvalid(values());
  return rowView(row, pack) ? static_cast<uint32_t>(listAt(pack, "itemHashes", item)) : 0;
}

int32_t StoreCatalogue::getItemAmount(int32_t row, int32_t item) const {
  GameValueCollection pack = GameValueCollection::initInvalid(values());
  return rowView(row, pack) ? listAt(pack, "itemAmounts", item) : 0;
}

int32_t StoreCatalogue::getItemRowIndex(int32_t row, int32_t item) const {
  const KtObjectTypeInfo* table = tableOf(getItemType(row, item));
  return table != nullptr ? databaseRowOfHash(table, getItemHash(row, item)) : -1;
}

int32_t StoreCatalogue::getItemDisplayKind(int32_t row, int32_t item) const {
  switch (getItemType(row, item < 0 ? 0 : item)) {
  case kStoreDriver: return kShowDriver;
  case kStoreOutfit: return kShowDriverLivery;
  case kStoreKartLivery: return kShowKartLivery;
  case kStoreStars: return kShowStarPack;
  case kStoreGems: return kShowGemPack;
  default: return kShowOther;
  }
}

int32_t StoreCatalogue::getPackStarAmount(int32_t row) const {
  int32_t total = 0;
  for (int32_t i = 0; i < getPackItemCount(row); ++i)
    if (getItemType(row, i) == kStoreStars) total += getItemAmount(row, i);
  return total;
}

int32_t StoreCatalogue::getPackGemAmount(int32_t row) const {
  int32_t total = 0;
  for (int32_t i = 0; i < getPackItemCount(row); ++i)
    if (getItemType(row, i) == kStoreGems) total += getItemAmount(row, i);
  return total;
}

StoreItemInfo StoreCatalogue::getUpsellPack(int32_t row) const {
  GameValueCollection pack = GameValueCollection::initInvalid(values());
  if (!rowView(row, pack)) return makeItemInfo(kNoPack);
  const char* upsell = GameValueString::read(pack.getField("upsell")->value);
  return makeItemInfo(upsell != nullptr && upsell[0] != '\0' ? findPack(upsell) : kNoPack);
}

bool StoreCatalogue::isPackItemOwned(const Player* player, int32_t row, int32_t item) const {
  const int32_t category = unlockCategoryOf(getItemType(row, item));
  if (category < 0 || player == nullptr || player->profile == nullptr) return false;
  const int32_t itemRow = getItemRowIndex(row, item);
  return itemRow >= 0 && player->profile->unlocks.isItemUnlocked(category, itemRow);
}

bool StoreCatalogue::isPackOwned(const Player* player, int32_t row) const {
  bool anyHeld = false;
  for (int32_t i = 0; i < getPackItemCount(row); ++i) {
    if (unlockCategoryOf(getItemType(row, i)) < 0) continue;
    if (!isPackItemOwned(player, row, i)) return false;
    anyHeld = true;
  }
  return anyHeld;
}

bool StoreCatalogue::isPackOnOffer(int32_t row) const { return getOfferTimeBase(row) >= 0; }

bool StoreCatalogue::grantPack(Player* player, int32_t row) const {
  const StoreItemInfo info = makeItemInfo(row);
  if (info.row < 0 || player == nullptr || player->profile == nullptr) return false;
  PlayerProfile& profile = *player->profile;
  const int32_t currency = getCurrencyKind(row);
  const uint32_t price = info.price > 0.0f ? static_cast<uint32_t>(info.price) : 0u;
  if (currency != kNoCurrency && price > 0 && profile.experience.spendResource(currency == kGems ? ::kGems : ::kStars, price, false) == 0) {
    KtLog::outputArgs("GAME", "StoreCatalogue: pack %d costs %u, more than the player has\n", row, price);
    return false;
  }
  for (int32_t i = 0; i < getPackItemCount(row); ++i) {
    const int32_t type = getItemType(row, i);
    const int32_t category = unlockCategoryOf(type);
    if (category >= 0) {
      const int32_t itemRow = getItemRowIndex(row, i);
      if (itemRow >= 0) (void)profile.unlocks.unlockItem(category, itemRow);
      else KtLog::outputArgs("GAME", "StoreCatalogue: pack %d names an item that no table holds\n", row);
    } else if (type == kStoreStars || type == kStoreGems) {
      const int32_t amount = getItemAmount(row, i);
      if (amount > 0) profile.experience.addResource(type == kStoreGems ? ::kGems : ::kStars, static_cast<uint32_t>(amount));
    } else if (type == kStorePerk) {
      const int32_t perk = static_cast<int32_t>(getItemHash(row, i));
      (void)profile.unlocks.addItem(kUnlockPerks, perk, 1);
      PerkAcquiredMessage message{{}, player, perk};
      if (MessageSystem* bus = MessageSystem::get()) bus->post(&message.header, "PERKACQUIRED", sizeof(message));
    }
  }
  return true;
}

StoreItemInfo StoreCatalogue::findPackForItem(uint32_t itemHash, bool singleOnly, int32_t itemType) const {
  for (int32_t row = 0; row < getPackCount(); ++row) {
    const int32_t items = getPackItemCount(row);
    if (singleOnly && items != 1) continue;
    for (int32_t i = 0; i < items; ++i)
      if (getItemType(row, i) == itemType && getItemHash(row, i) == itemHash) return makeItemInfo(row);
  }
  return makeItemInfo(kNoPack);
}

int32_t StoreCatalogue::collectCategoryPacks(int32_t category, StoreItemInfo* out, int32_t capacity) const {
  int32_t written = 0;
  for (int32_t row = 0; row < getPackCount() && written < capacity; ++row) {
    GameValueCollection pack = GameValueCollection::initInvalid(values());
    if (!rowView(row, pack) || getShopCategory(row) != category) continue;
    if (GameValueBool::read(pack.getField("hidden")->value, false)) continue;
    out[written++] = makeItemInfo(row);
  }
  return written;
}

int32_t StoreCatalogue::timeBaseOf(const char* text) {
  if (text == nullptr) return -1;
  const uint32_t hash = KtHash::djb2(text);
  return hash == kTimeBaseSaveCreated ? 0 : hash == kTimeBaseOfferCreated ? 1 : -1;
}

int32_t StoreCatalogue::getOfferTimeBase(int32_t row) const {
  GameValueCollection pack = GameValueCollection::initInvalid(values());
  return rowView(row, pack) ? timeBaseOf(GameValueString::read(pack.getField("timeBasedOn")->value)) : -1;
}

int32_t StoreCatalogue::getOfferLength(int32_t row) const {
  GameValueCollection pack = GameValueCollection::initInvalid(values());
  return rowView(row, pack) ? GameValueInt::read(pack.getField("offerLengthInSeconds")->value, 0) : 0;
}

bool StoreCatalogue::hasSecondOffer(int32_t row) const {
  GameValueCollection pack = GameValueCollection::initInvalid(values());
  return rowView(row, pack) && GameValueBool::read(pack.getField("hasSecondOffer")->value, false);
}

int32_t StoreCatalogue::getSecondOfferDelay(int32_t row) const {
  GameValueCollection pack = GameValueCollection::initInvalid(values());
  return rowView(row, pack) ? GameValueInt::read(pack.getField("secondOfferDelayInDays")->value, 0) : 0;
}

int32_t StoreCatalogue::getSecondOfferLength(int32_t row) const {
  GameValueCollection pack = GameValueCollection::initInvalid(values());
  return rowView(row, pack) ? GameValueInt::read(pack.getField("secondOfferLengthInSeconds")->value, 0) : 0;
}
