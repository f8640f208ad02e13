// The in-game store's pack list as the framework reads it, until the progression subsystem
// brings the store: rows of the game-value collection "store.list" (type "Pack"). A row's fields:
// Float "price", Int "currency" (0 Stars, 1 gems, others none), Int "category" (shop category),
// Bool "hidden", Text "upsell" (a pack name), Text "LocalisationName", the int lists "itemTypes",
// "itemHashes" (djb2 of the item's name, or a perk id) and "itemAmounts", and the offer data Text
// "timeBasedOn", Int "offerLengthInSeconds", Bool "hasSecondOffer", Int "secondOfferLengthInSeconds".
#pragma once

#include <cstdint>

class GameValueCollection;
class GameValueDatabase;
class Player;

// What a pack costs a player; the empty view (no pack) has row -1 and currency kNone.
struct StoreItemInfo {
  float price = 0.0f;
  int32_t currencyKind = 0;
  int32_t row = -1;
};

// The kinds of a pack's items.
enum StoreItemType : int32_t {
  kStoreKartLivery = 0, kStoreOutfit = 1, kStoreTrack = 2, kStoreDriver = 4, kStorePerk = 5, kStoreStars = 6,
  kStoreGems = 7, kStoreLicence = 11
};

class StoreCatalogue {
public:
  static constexpr int32_t kNoPack = -1;
  static constexpr int32_t kStars = 0, kGems = 1, kNoCurrency = 3;
  // What a pop-up shows an item as.
  enum DisplayKind : int32_t { kShowDriver = 0, kShowDriverLivery = 1, kShowKartLivery = 2, kShowStarPack = 3, kShowGemPack = 4, kShowOther = -1 };

  // Reads through values (null: the process's game-value database).
  explicit StoreCatalogue(const GameValueDatabase* values = nullptr);

  // The row of the pack of that name, ignoring case, or kNoPack.
  int32_t findPack(const char* packName) const;
  int32_t getPackCount() const;
  // The Int "priceTier" of the row, 0 when missing.
  int32_t getPriceTier(int32_t row) const;
  // The view of the named pack for player: Float "price" and Int "currency" of its row (zeros
  // for a pack that is not listed).
  StoreItemInfo makeItemInfoByName(const Player* player, const char* packName) const;
  // The view of a row: the empty view for none.
  StoreItemInfo makeItemInfo(int32_t row) const;
  float getPrice(int32_t row) const;
  // 0 Stars, 1 gems, kNoCurrency for any other value or no row.
  int32_t getCurrencyKind(int32_t row) const;
  int32_t getShopCategory(int32_t row) const;
  // The localisation key of the pack's name ("LocalisationName", else the row's name; "" none).
  const char* getNameKey(int32_t row) const;

  int32_t getPackItemCount(int32_t row) const;
  // -1 past the pack's items.
  int32_t getItemType(int32_t row, int32_t item) const;
  uint32_t getItemHash(int32_t row, int32_t item) const;
  int32_t getItemAmount(int32_t row, int32_t item) const;
  // The item's row in its table (drivers, driver and kart liveries, tracks) by its name hash; -1.
  int32_t getItemRowIndex(int32_t row, int32_t item) const;
  // An item's display kind; item -1 asks for the whole pack (star and gem packs by their first item).
  int32_t getItemDisplayKind(int32_t row, int32_t item) const;
  int32_t getPackStarAmount(int32_t row) const;
  int32_t getPackGemAmount(int32_t row) const;
  // The view of the pack named in the row's "upsell" field (row -1 when none).
  StoreItemInfo getUpsellPack(int32_t row) const;

  // Owned: the player holds every unlockable item (drivers, liveries, tracks) of a pack that has one.
  bool isPackOwned(const Player* player, int32_t row) const;
  bool isPackItemOwned(const Player* player, int32_t row, int32_t item) const;
  // A pack with offer data is sold as a timed offer.
  bool isPackOnOffer(int32_t row) const;
  // Spends the price and awards the items (perks post "PERKACQUIRED"); false, and nothing
  // changed, when the player cannot pay or the row is not a pack.
  bool grantPack(Player* player, int32_t row) const;

  // The first pack (a single-item one when singleOnly) holding the item of that kind and hash;
  // the empty view with currency kNoCurrency when none.
  StoreItemInfo findPackForItem(uint32_t itemHash, bool singleOnly, int32_t itemType) const;
  // The views of the shown packs of a shop category, at most capacity; the number written.
  int32_t collectCategoryPacks(int32_t category, StoreItemInfo* out, int32_t capacity) const;

  // 0 counts from the profile's "SaveCreated", 1 from "OfferCreated", -1 without offer data.
  int32_t getOfferTimeBase(int32_t row) const;
  // The time base a "timeBasedOn" text names, by its djb2 hash; -1 for any other text.
  static int32_t timeBaseOf(const char* text);
  int32_t getOfferLength(int32_t row) const;
  bool hasSecondOffer(int32_t row) const;
  // Days after the first offer ends before the second one opens.
  int32_t getSecondOfferDelay(int32_t row) const;
  int32_t getSecondOfferLength(int32_t row) const;

private:
  const GameValueDatabase* values() const;
  // False for a row outside the list.
  bool rowView(int32_t row, GameValueCollection& out) const;
  const GameValueDatabase* m_values;
};
