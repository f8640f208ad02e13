// The in-game store: the packs of "store.list" with their prices in Stars or gems (or a
// real-money product of the platform store), shop categories, stickers, timed and dated offers,
// and the items inside them (liveries, tracks, drivers, perk boosters, licences, star and gem
// packs, play assists, feature unlocks): ownership, purchase, grant, texts, icons and "new" marks.
// Every per-pack query selects its pack first; callers hold rows, never views.
#pragma once

#include "framework/gamevalues/game_value_collection.h"

#include <cstdint>

class GameValueDatabase;
class Player;
class ProfileUnlocks;

// A pack as the shop lists show and sort it; the empty view has pack -1 and currency 3.
struct StoreItemInfo {
  const char* name = "";
  int32_t priceTier = 0;
  float price = 0.0f;
  int32_t currency = 3;
  int32_t pack = -1;
  int32_t reserved[3] = {};
  uint8_t discounted = 0;
  uint8_t owned = 0;
  int32_t layout = 0;
  int32_t sticker = 0;  // sticker row + 1, 0 none
};

// The row of an item's "type" in "store.__types".
enum StoreItemType : int32_t {
  kStoreKartLivery = 0, kStoreOutfit = 1, kStoreTrack = 2, kStoreRaceMode = 3, kStoreDriver = 4, kStoreBooster = 5,
  kStoreLicence = 6, kStoreStarPack = 7, kStoreGemPack = 8, kStorePlayAssist = 9, kStoreFeature = 10,
  kStoreAnyType = 11  // findPackForItem: an item of any type
};

enum StoreCurrencyKind : int32_t { kStoreStars = 0, kStoreGems = 1, kStoreRealMoney = 2, kStoreNoCurrency = 3 };

class StoreCatalogue {
public:
  static constexpr int32_t kNoPack = -1;
  static constexpr int32_t kStars = kStoreStars, kGems = kStoreGems, kRealMoney = kStoreRealMoney, kNoCurrency = kStoreNoCurrency;
  static constexpr int32_t kAllCategories = 13;
  // What a pop-up shows an item as (getItemDisplayKind).
  enum DisplayKind : int32_t {
    kShowDriver = 0, kShowDriverLivery = 1, kShowKartLivery = 2, kShowStarPack = 3, kShowGemPack = 4, kShowTrack = 5,
    kShowBooster = 6, kShowOther = 7, kShowLicence = 8, kShowPlayAssist = 9
  };

  // Reads the process's game values (the database given instead, when not null).
  explicit StoreCatalogue(const GameValueDatabase* values = nullptr);
  // Counts the rows of the pack list and its type tables; the selection is dropped.
  void load();

  int32_t getPackCount() const { return m_packCount; }
  int32_t findPack(const char* name) const;
  const char* getPackId(int32_t row) const;

  // Prices (ignoreOffer: the price without a running timed offer).
  int32_t getCurrencyKind(int32_t row) const;
  float getPrice(int32_t row, bool ignoreOffer = false) const;
  uint32_t getGemPrice(int32_t row) const;
  uint32_t getStarPrice(int32_t row) const;
  float getRealMoneyPrice(int32_t row, bool ignoreOffer = false) const;
  // The running dated offer's price, -1 without a server time or a running dated offer.
  int32_t getDateOfferPrice(int32_t row) const;
  float getOriginalPrice(int32_t row) const;
  uint32_t getOriginalGemPrice(int32_t row) const;
  uint32_t getOriginalStarPrice(int32_t row) const;
  bool isDiscounted(int32_t row) const;
  int32_t getPriceTier(int32_t row) const;
  int32_t getStickerIndex(int32_t row) const;
  bool isBundleDeal(int32_t row) const;
  int32_t getExtraGems(int32_t row) const;
  int32_t getExtraCoins(int32_t row) const;
  int32_t getPackItemCount(int32_t row) const;

  // Offers.
  bool isPackOnOffer(int32_t row) const;
  int32_t getOfferPackRow(int32_t row) const;
  // 0 or 1 for the two timing bases ("sinceFirstPlay", "sinceOfferTicbbp"), -1 otherwise.
  int32_t getOfferTimeBasis(int32_t row) const;
  static int32_t timeBaseOf(const char* text);
  int32_t getOfferLength(int32_t row) const;
  bool hasSecondOffer(int32_t row) const;
  // Days after the first offer ends before the second one opens.
  int32_t getSecondOfferDelay(int32_t row) const;
  int32_t getSecondOfferLength(int32_t row) const;
  bool hasSpecialSparkles(int32_t row) const;

  // Views.
  StoreItemInfo makeItemInfo(const Player* player, int32_t row) const;
  StoreItemInfo makeItemInfoByName(const Player* player, const char* name) const;
  // The first shown, available pack of category c from row first on (listed by calling again
  // from the returned pack + 1); the empty view when none is left.
  StoreItemInfo getNextCategoryPack(const Player* player, int32_t category, int32_t first) const;
  // The shown packs of a category, at most capacity; the number written.
  int32_t collectCategoryPacks(const Player* player, int32_t category, StoreItemInfo* out, int32_t capacity) const;
  StoreItemInfo getUpsellPack(const Player* player, int32_t row) const;
  // A pack holding an item of that name hash (and type, unless kStoreAnyType): with single the
  // first one-item pack, else the cheapest in gems (a Stars pack counts as 0).
  StoreItemInfo findPackForItem(const Player* player, uint32_t nameHash, bool single, int32_t type) const;
  // Licence packs are sold for the next licence and the last one only.
  bool isPackAvailable(const Player* player, int32_t row) const;
  bool packHasItem(int32_t row, uint32_t nameHash, int32_t type) const;
  int32_t getItemDisplayKind(int32_t row, int32_t item) const;
  // Whether the pack is listed in the category (its first or second category).
  bool inCategory(int32_t row, int32_t category) const;
  // The layout kind a category list shows the pack with.
  int32_t getLayout(int32_t row, int32_t category) const;
  // One log line per shown pack of every category, with its current price, currency and offer.
  void logPacks(const Player* player) const;

  // Items (store_catalogue_items.cpp). Item -1 stands for the pack itself where noted.
  int32_t getItemType(int32_t row, int32_t item) const;
  const char* getItemName(int32_t row, int32_t item) const;
  uint32_t getItemHash(int32_t row, int32_t item) const;
  const char* getSingleItemType(int32_t row) const;
  int32_t getTypeRow(const char* typeName) const;
  bool isItemOwned(const Player* player, const char* typeName, const char* itemName) const;
  bool isPackItemOwned(const Player* player, int32_t row, int32_t item) const;
  // "requireall": owned once one item is; otherwise once every item is.
  bool isPackOwned(const Player* player, int32_t row) const;
  int32_t getItemRowIndexByName(const char* typeName, const char* itemName) const;
  int32_t getItemRowIndex(int32_t row, int32_t item) const;
  // 1 when bought (a real-money pack: nothing happens here), 0 when the player cannot pay or the
  // pack already counts as owned.
  int32_t purchasePack(Player* player, int32_t row) const;
  void grantPack(Player* player, int32_t row, uint32_t price, int32_t currency, bool noExtra) const;
  void grantItem(Player* player, const char* typeName, const char* itemName, uint32_t price, int32_t currency,
                 int32_t pack = -1) const;
  uint32_t getPackGemAmount(int32_t row) const;
  uint32_t getPackStarAmount(int32_t row) const;
  const char* getPackLocTag(int32_t row, int32_t item) const;
  const char* getPackName(int32_t row, int32_t item) const;
  const char* getPackDescTag(int32_t row, int32_t item) const;
  const char* getItemLocTag(const char* typeName, const char* itemName) const;
  const char* getItemDescTag(const char* typeName, const char* itemName) const;
  void getPackIcon(int32_t row, int32_t item, const char** silhouette, const char** folder, const char** icon) const;
  void getItemIcon(const char* typeName, const char* itemName, const char** silhouette, const char** folder,
                   const char** icon) const;
  bool isPackNew(const Player* player, int32_t row) const;
  void markPackSeen(Player* player, int32_t row) const;
  void markCategorySeen(Player* player, int32_t category) const;
  bool hasNewPacks(const Player* player, int32_t category) const;
  void markAllPacksSeen(ProfileUnlocks& unlocks) const;

private:
  // The selected pack's views; false (and the invalid views) for a row outside the list.
  bool selectPack(int32_t row) const;
  GameValueCollection itemView(int32_t item) const;
  bool isShown(int32_t row) const;
  int32_t categoryRow(const char* name) const;
  uint32_t currentPrice(int32_t row, const char* field) const;
  uint32_t bundlePrice(int32_t row, bool gems) const;
  const char* offerPackName(int32_t row) const;
  // The pack whose product prices a pack with a running timed offer (the pack itself otherwise).
  int32_t offerTarget(int32_t row, bool ignoreOffer) const;
  bool femaleApplies(int32_t row) const;
  const GameValueDatabase* values() const;

  const GameValueDatabase* m_values;
  int32_t m_packCount = 0;
  mutable int32_t m_selected = -1;
  mutable GameValueCollection m_pack, m_price, m_items, m_timed, m_dated;
  mutable int32_t m_itemCount = 0;
  mutable bool m_hasTimed = false, m_hasDated = false;
};

// The star packs ("store.stars") and gem packs ("store.gems") that store items of those types name.
class CurrencyPackTable {
public:
  void load();
  int32_t getStarPackCount() const { return m_starPacks; }
  int32_t getGemPackCount() const { return m_gemPacks; }
  // The row's amount, 0 for a row that does not exist.
  uint32_t getStars(int32_t row) const;
  uint32_t getGems(int32_t row) const;

private:
  int32_t m_starPacks = 0, m_gemPacks = 0;
};
