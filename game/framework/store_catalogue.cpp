// The store catalogue's packs: selection, prices and full prices, offers, availability and the
// views the shop lists show.
#include "store_catalogue.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/store_catalogue_reads.h"
#include "framework/store_services.h"

#include <cstring>

namespace {
// timeBaseOf compares the hash of an offer's "timeBasedOn" text with these two values.
constexpr uint32_t kTimeBaseSaveCreated = 0x88EA92D5u;   // "sinceFirstPlay"
constexpr uint32_t kTimeBaseOfferCreated = 0x1FB8FB1Du;  // "sinceOfferTicbbp"
} // namespace

// A null database is kept as null and looked up again by values() on each call, so a catalogue
// built before the process's database exists can be filled later by calling load().
StoreCatalogue::StoreCatalogue(const GameValueDatabase* database)
    : m_values(database), m_pack(GameValueCollection::initInvalid(database)), m_price(m_pack), m_items(m_pack),
      m_timed(m_pack), m_dated(m_pack) {
  load();
}

const GameValueDatabase* StoreCatalogue::values() const {
  return m_values != nullptr ? m_values : GameValueDatabase::instance();
}

// Drops the selection first, so the next query rebuilds its views even for the row that was
// selected before. Without a database, or when the collection reports a negative count, the list
// is empty and selectPack refuses each row.
void StoreCatalogue::load() {
  m_selected = -1;
  m_packCount = 0;
  if (values() == nullptr) return;
  const int32_t count = GameValueCollection(values(), "store.list", "Pack").getCount();
  m_packCount = count > 0 ? count : 0;
}

// Points the cached views at one pack. They are shared, mutable state: a query about another row
// replaces them all, so a method that reads m_pack, m_price or m_timed after calling another query
// must select its own row again. Since const methods change them too, two threads must not use one
// catalogue at the same time.
bool StoreCatalogue::selectPack(int32_t row) const {
  // The test for row >= 0 matters because m_selected is -1 while nothing is selected; without it,
  // selectPack(-1) would report success with no pack behind the views.
  if (row == m_selected && row >= 0) return true;
  m_selected = -1;
  // The views and flags are cleared before the range check, so a refused row leaves nothing of the
  // previous pack to be read by mistake.
  m_pack = m_price = m_items = m_timed = m_dated = GameValueCollection::initInvalid(values());
  m_itemCount = 0;
  m_hasTimed = m_hasDated = false;
  if (values() == nullptr || row < 0 || row >= m_packCount) return false;
  m_pack = GameValueCollection(values(), "store.list", "Pack").getInstance(row);
  m_price = GameValueCollection::initChild(m_pack, "Price").getInstance(0);
  m_items = GameValueCollection::initChild(m_pack, "Item");
  m_itemCount = m_items.getCount();
  if (m_itemCount < 0) m_itemCount = 0;
  m_hasTimed = m_pack.hasChildCollection("TimedSpecialOffer");
  // A pack has one timed offer, taken from the first row, but can have several dated ones: m_timed
  // is that single row, while m_dated stays the whole collection for getDateOfferPrice to walk.
  if (m_hasTimed) m_timed = GameValueCollection::initChild(m_pack, "TimedSpecialOffer").getInstance(0);
  m_hasDated = m_pack.hasChildCollection("DateSpecialOffer");
  if (m_hasDated) m_dated = GameValueCollection::initChild(m_pack, "DateSpecialOffer");
  m_selected = row;
  return true;
}

// The item is looked up in whichever pack is selected now, so the caller selects the row first.
GameValueCollection StoreCatalogue::itemView(int32_t item) const {
  if (item < 0 || item >= m_itemCount) return GameValueCollection::initInvalid(values());
  return m_items.getInstance(item);
}

int32_t StoreCatalogue::findPack(const char* name) const {
  if (name == nullptr || name[0] == '\0' || values() == nullptr) return kNoPack;
  return GameValueCollection(values(), "store.list", "Pack").indexOfInstance(name);
}

const char* StoreCatalogue::getPackId(int32_t row) const { return selectPack(row) ? m_pack.getDisplayName() : ""; }

int32_t StoreCatalogue::getPackItemCount(int32_t row) const { return selectPack(row) ? m_itemCount : 0; }

int32_t StoreCatalogue::getPriceTier(int32_t row) const { return selectPack(row) ? store_reads::intOf(m_price, "priceTier") : 0; }

bool StoreCatalogue::isBundleDeal(int32_t row) const { return selectPack(row) && store_reads::boolOf(m_pack, "bundleDeal"); }

int32_t StoreCatalogue::getExtraGems(int32_t row) const { return selectPack(row) ? store_reads::intOf(m_pack, "extraGems") : 0; }

int32_t StoreCatalogue::getExtraCoins(int32_t row) const { return selectPack(row) ? store_reads::intOf(m_pack, "extraCoins") : 0; }

// The price in one currency with offers applied. A normal price of 0 means the pack is not sold in
// that currency and ends the query before the offers: with star 500, gem 0 and a dated offer at
// 300, the Star price is 300 and the gem price stays 0, so getCurrencyKind still answers Stars. A
// pack with a timed offer never looks at its dated ones, even while the timed one is not running.
uint32_t StoreCatalogue::currentPrice(int32_t row, const char* field) const {
  if (!selectPack(row)) return 0;
  const uint32_t price = store_reads::amountOf(m_price, field);
  if (price == 0) return 0;
  if (m_hasTimed) {
    if (!StoreServices::get().isOfferActive(row)) return price;
    // an offer that names no discount keeps the normal price rather than giving the pack away
    if (m_timed.findField("discountPrice") == nullptr) return price;
    return store_reads::amountOf(m_timed, "discountPrice");
  }
  if (m_hasDated) {
    const int32_t dated = getDateOfferPrice(row);
    // Only -1 stands for no running offer; a dated price of 0 is a real answer and makes the pack
    // free.
    if (dated != -1) return dated > 0 ? static_cast<uint32_t>(dated) : 0u;
  }
  return price;
}

uint32_t StoreCatalogue::getGemPrice(int32_t row) const { return currentPrice(row, "gem"); }

uint32_t StoreCatalogue::getStarPrice(int32_t row) const { return currentPrice(row, "star"); }

// The first offer in list order whose window holds the server's time wins, so overlapping windows
// are settled by their order. An offer with an unreadable date is skipped. From the 1st to the
// 3rd, the offer runs through the 1st and the 2nd and closes as the 3rd begins.
int32_t StoreCatalogue::getDateOfferPrice(int32_t row) const {
  const StoreServices& services = StoreServices::get();
  if (!selectPack(row) || !m_hasDated || !services.hasServerTime()) return -1;
  const int32_t now = services.getServerTime();
  const int32_t count = m_dated.getCount();
  for (int32_t i = 0; i < count; ++i) {
    const GameValueCollection offer = m_dated.getInstance(i);
    int32_t start = 0, end = 0;
    if (!gameValueLocalMidnight(offer, "starting_date", start) || !gameValueLocalMidnight(offer, "ending_date", end)) continue;
    // the window closes at the first second of the ending date
    if (start <= now && now <= end) return store_reads::intOf(offer, "discount_price");
  }
  return -1;
}

const char* StoreCatalogue::offerPackName(int32_t row) const {
  return selectPack(row) && m_hasTimed ? store_reads::textOf(m_timed, "offerPackId") : "";
}

// Follows the running offers from pack to pack and returns the last one reached. The walk ends at
// a pack that has no timed offer, no product, an offer that is not running or an offer pack that
// is not found. It leaves some pack of the chain selected, so callers select again before they
// read a view.
int32_t StoreCatalogue::offerTarget(int32_t row, bool ignoreOffer) const {
  if (ignoreOffer) return row;
  // a chain of offers is followed at most once round the list: a loop stops where it closes
  int32_t current = row;
  // The check against row below catches only loops that close on the starting pack. In a list of
  // three packs, with 0 leading to 1, 1 to 2 and 2 back to 1, row 0 is never met again; this bound
  // stops the walk after four steps, at pack 2.
  for (int32_t steps = 0; steps <= m_packCount; ++steps) {
    if (!selectPack(current) || !m_hasTimed || store_reads::textOf(m_price, "iapReferenceName")[0] == '\0') return current;
    if (!StoreServices::get().isOfferActive(current)) return current;
    const int32_t next = findPack(offerPackName(current));
    if (next == kNoPack) return current;
    if (next == row || next == current) {
      KtLog::warning("GAME", "StoreCatalogue: the offers of pack %d lead back to pack %d, followed no further\n", row, next);
      return next;
    }
    current = next;
  }
  KtLog::warning("GAME", "StoreCatalogue: the offers of pack %d run in a loop, followed no further\n", row);
  return current;
}

// Returns 0 for a pack without a product of its own, which the other price methods take to mean
// that it is sold for gems or Stars. Otherwise the price is that of the product of the pack the
// offers lead to.
float StoreCatalogue::getRealMoneyPrice(int32_t row, bool ignoreOffer) const {
  if (!selectPack(row) || store_reads::textOf(m_price, "iapReferenceName")[0] == '\0') return 0.0f;
  const int32_t target = offerTarget(row, ignoreOffer);
  if (!selectPack(target)) return 0.0f;
  const char* product = store_reads::textOf(m_price, "iapReferenceName");
  return product[0] != '\0' ? StoreServices::get().getRealMoneyPrice(product) : 0.0f;
}

// Tries real money, then gems, then Stars, the same order as getPrice, so that an amount and its
// currency belong together. Stars are also the answer when no price is set at all.
int32_t StoreCatalogue::getCurrencyKind(int32_t row) const {
  if (row < 0 || row >= m_packCount) return kNoCurrency;
  if (getRealMoneyPrice(row) != 0.0f) return kRealMoney;
  return getGemPrice(row) != 0 ? kGems : kStars;
}

float StoreCatalogue::getPrice(int32_t row, bool ignoreOffer) const {
  const float real = getRealMoneyPrice(row, ignoreOffer);
  if (real != 0.0f) return real;
  const uint32_t gems = getGemPrice(row);
  return static_cast<float>(gems != 0 ? gems : getStarPrice(row));
}

// What a bundle's items would cost bought separately, at the other packs' current prices. For each
// item the first other pack that sells it alone counts, and the break keeps a second such pack
// from being added: two items sold alone for 300 and 200 gems give 500. An item no other pack
// sells alone adds nothing.
uint32_t StoreCatalogue::bundlePrice(int32_t row, bool gems) const {
  if (!selectPack(row)) return 0;
  uint32_t total = 0;
  // Kept in a local because the queries about other packs below select those packs and overwrite
  // m_itemCount.
  const int32_t items = m_itemCount;
  for (int32_t i = 0; i < items; ++i) {
    const uint32_t hash = getItemHash(row, i);
    for (int32_t other = 0; other < m_packCount; ++other) {
      if (other == row || !packHasItem(other, hash, kStoreAnyType)) continue;
      const int32_t count = getPackItemCount(other);
      bool sold = count == 1;
      if (count == 2 && getItemType(other, 0) == kStoreTrack && getItemType(other, 1) == kStoreTrack) {
        // a track pack of a track and its variant ("Harbour" and "Harbour Night")
        const char* a = getItemName(other, 0);
        const char* b = getItemName(other, 1);
        sold = std::strncmp(a, b, std::strlen(a)) == 0 || std::strncmp(b, a, std::strlen(b)) == 0;
      }
      if (!sold) continue;
      total += gems ? getGemPrice(other) : getStarPrice(other);
      break;
    }
  }
  return total;
}

uint32_t StoreCatalogue::getOriginalStarPrice(int32_t row) const {
  if (!selectPack(row)) return 0;
  return store_reads::boolOf(m_pack, "bundleDeal") ? bundlePrice(row, false) : store_reads::amountOf(m_price, "original_star");
}

uint32_t StoreCatalogue::getOriginalGemPrice(int32_t row) const {
  if (!selectPack(row)) return 0;
  return store_reads::boolOf(m_pack, "bundleDeal") ? bundlePrice(row, true) : store_reads::amountOf(m_price, "original_gem");
}

// The full price comes from the pack's own product, not from the offer pack's, so a running offer
// is measured against what the pack normally costs.
float StoreCatalogue::getOriginalPrice(int32_t row) const {
  if (getRealMoneyPrice(row, true) == 0.0f)
    return static_cast<float>(getGemPrice(row) != 0 ? getOriginalGemPrice(row) : getOriginalStarPrice(row));
  selectPack(row);
  return StoreServices::get().getRealMoneyFullPrice(store_reads::textOf(m_price, "iapReferenceName"));
}

// The currency is settled first so that both amounts are in the same one. With gems, 80 against an
// original 100 is a discount; an original price of 0 never gives one, since no unsigned price lies
// below it. A negative full price from the store counts as no discount.
bool StoreCatalogue::isDiscounted(int32_t row) const {
  switch (getCurrencyKind(row)) {
  case kGems: return getGemPrice(row) < getOriginalGemPrice(row);
  case kStars: return getStarPrice(row) < getOriginalStarPrice(row);
  case kRealMoney: {
    const float full = getOriginalPrice(row);
    return full >= 0.0f && getRealMoneyPrice(row) < full;
  }
  default: return false;
  }
}

int32_t StoreCatalogue::getStickerIndex(int32_t row) const {
  if (!selectPack(row)) return 0;
  const char* sticker = store_reads::textOf(m_pack, "sticker");
  if (sticker[0] == '\0') return 0;
  // A sticker that is not in the table has index -1, so the sum is 0, the same as for a pack
  // without a sticker.
  return 1 + GameValueCollection(values(), "store.__stickers", "Sticker").indexOfInstance(sticker);
}

bool StoreCatalogue::isPackOnOffer(int32_t row) const {
  return selectPack(row) && m_hasTimed && StoreServices::get().isOfferActive(row);
}

// The pack named by the timed offer, whether or not that offer is running, and only one step along
// the chain that offerTarget follows to its end.
int32_t StoreCatalogue::getOfferPackRow(int32_t row) const {
  if (!selectPack(row) || !m_hasTimed) return kNoPack;
  return findPack(offerPackName(row));
}

int32_t StoreCatalogue::timeBaseOf(const char* text) {
  if (text == nullptr) return -1;
  const uint32_t hash = KtHash::djb2(text);
  return hash == kTimeBaseSaveCreated ? 0 : hash == kTimeBaseOfferCreated ? 1 : -1;
}

int32_t StoreCatalogue::getOfferTimeBasis(int32_t row) const {
  if (!selectPack(row) || !m_hasTimed) return -1;
  return timeBaseOf(store_reads::textOf(m_timed, "timeBasedOn"));
}

int32_t StoreCatalogue::getOfferLength(int32_t row) const {
  return selectPack(row) && m_hasTimed ? store_reads::intOf(m_timed, "offerLengthInSeconds") : 0;
}

bool StoreCatalogue::hasSecondOffer(int32_t row) const {
  return selectPack(row) && m_hasTimed && store_reads::boolOf(m_timed, "hasSecondOffer");
}

int32_t StoreCatalogue::getSecondOfferDelay(int32_t row) const {
  return selectPack(row) && m_hasTimed ? store_reads::intOf(m_timed, "secondOfferDelayInDays") : 0;
}

int32_t StoreCatalogue::getSecondOfferLength(int32_t row) const {
  return selectPack(row) && m_hasTimed ? store_reads::intOf(m_timed, "secondOfferLengthInSeconds") : 0;
}

// The mark is read from the pack the running offers lead to, so a pack on offer sparkles as its
// offer pack does.
bool StoreCatalogue::hasSpecialSparkles(int32_t row) const {
  const int32_t target = offerTarget(row, false);
  return selectPack(target) && store_reads::boolOf(m_pack, "specialSparkles");
}

// Each getter selects the packs it needs, so the fields can be filled in any order. The layout
// stays 0 here because it depends on the category; getNextCategoryPack sets it. A row outside the
// list gives the empty view, which is how makeItemInfoByName answers an unknown name.
StoreItemInfo StoreCatalogue::makeItemInfo(const Player* player, int32_t row) const {
  StoreItemInfo info;
  if (!selectPack(row)) return info;
  info.name = getPackName(row, -1);
  info.priceTier = getPriceTier(row);
  info.price = getPrice(row);
  info.currency = getCurrencyKind(row);
  info.pack = row;
  info.discounted = isDiscounted(row) ? 1 : 0;
  info.owned = isPackOwned(player, row) ? 1 : 0;
  info.sticker = getStickerIndex(row);
  return info;
}

StoreItemInfo StoreCatalogue::makeItemInfoByName(const Player* player, const char* name) const {
  return makeItemInfo(player, findPack(name));
}

int32_t StoreCatalogue::categoryRow(const char* name) const {
  if (name == nullptr || name[0] == '\0' || values() == nullptr) return -1;
  return GameValueCollection(values(), "store.__categories", "Category").indexOfInstance(name);
}

// The debug value, when set, shows hidden packs as well.
bool StoreCatalogue::isShown(int32_t row) const {
  if (!selectPack(row)) return false;
  if (store_reads::boolOf(m_pack, "visible")) return true;
  const GameValueEntry* showAll = GameValueDatabase::findValue("ui.debug.showAllShopPacks");
  return showAll != nullptr && GameValueBool::read(showAll->value, false);
}

// A pack without a first category is in no list, not even under kAllCategories, and its second
// category is then not looked at.
bool StoreCatalogue::inCategory(int32_t row, int32_t category) const {
  if (!selectPack(row)) return false;
  const char* first = store_reads::textOf(m_pack, "category");
  if (first[0] == '\0') return false;
  if (category == kAllCategories || categoryRow(first) == category) return true;
  selectPack(row);
  return categoryRow(store_reads::textOf(m_pack, "secondcategory")) == category;
}

// The cases are category rows, so they depend on the order of "store.__categories". Categories 0
// and 3 choose by the type of the first item, category 4 by whether the pack also belongs to
// category row 1, and 6, 8, 9 and 10 by whether it holds at least two items.
int32_t StoreCatalogue::getLayout(int32_t row, int32_t category) const {
  switch (category) {
  case 0: {
    const int32_t type = getItemType(row, 0);
    return type == kStoreKartLivery ? 1 : type == kStoreOutfit ? 2 : 0;
  }
  case 1: return 14;
  case 2: return 13;
  case 3: {
    const int32_t type = getItemType(row, 0);
    return type == kStoreStarPack ? 6 : type == kStorePlayAssist ? 5 : 0;
  }
  case 4: {
    if (!selectPack(row)) return 8;
    const bool first = categoryRow(store_reads::textOf(m_pack, "category")) == 1;
    selectPack(row);
    const bool second = categoryRow(store_reads::textOf(m_pack, "secondcategory")) == 1;
    return first || second ? 7 : 8;
  }
  case 5: return 11;
  case 7: return 10;
  case 11: return 5;
  case 6: case 8: case 9: case 10: return getPackItemCount(row) < 2 ? 4 : 3;
  default: return 0;
  }
}

StoreItemInfo StoreCatalogue::getNextCategoryPack(const Player* player, int32_t category, int32_t first) const {
  for (int32_t row = first < 0 ? 0 : first; row < m_packCount; ++row) {
    if (!isShown(row) || !inCategory(row, category) || !isPackAvailable(player, row)) continue;
    StoreItemInfo info = makeItemInfo(player, row);
    info.layout = getLayout(row, category);
    return info;
  }
  return StoreItemInfo();
}

// Each found pack is stored before the next is looked for. With packs 2, 5 and 9 in the category
// and a capacity of 2, it writes 2 and 5, finds 9, stops and returns 2.
int32_t StoreCatalogue::collectCategoryPacks(const Player* player, int32_t category, StoreItemInfo* out, int32_t capacity) const {
  int32_t written = 0;
  for (StoreItemInfo info = getNextCategoryPack(player, category, 0); info.pack != kNoPack && written < capacity;
       info = getNextCategoryPack(player, category, info.pack + 1))
    out[written++] = info;
  return written;
}

StoreItemInfo StoreCatalogue::getUpsellPack(const Player* player, int32_t row) const {
  if (!selectPack(row)) return StoreItemInfo();
  // Read before makeItemInfo, which selects the upsell pack and with it replaces m_price.
  const int32_t tier = store_reads::intOf(m_price, "priceTier");
  const int32_t upsell = findPack(store_reads::textOf(m_pack, "upsell"));
  if (upsell == kNoPack) return StoreItemInfo();
  StoreItemInfo info = makeItemInfo(player, upsell);
  info.priceTier = tier;  // the tier of the pack asked about
  return info;
}

bool StoreCatalogue::packHasItem(int32_t row, uint32_t nameHash, int32_t type) const {
  const int32_t items = getPackItemCount(row);
  for (int32_t i = 0; i < items; ++i)
    if (getItemHash(row, i) == nameHash && (type == kStoreAnyType || getItemType(row, i) == type)) return true;
  return false;
}

// Searches the whole list, hidden and unavailable packs included. Equal gem prices keep the
// earlier row.
StoreItemInfo StoreCatalogue::findPackForItem(const Player* player, uint32_t nameHash, bool single, int32_t type) const {
  int32_t best = kNoPack;
  uint32_t bestGems = 0;
  for (int32_t row = 0; row < m_packCount; ++row) {
    if (!packHasItem(row, nameHash, type)) continue;
    if (single) {
      if (getPackItemCount(row) != 1) continue;
      best = row;
      break;
    }
    const uint32_t gems = getGemPrice(row);
    // The test for kNoPack lets the first match in; bestGems starts at 0, and no price could be
    // lower than that.
    if (best == kNoPack || gems < bestGems) best = row, bestGems = gems;
  }
  return best != kNoPack ? makeItemInfo(player, best) : StoreItemInfo();
}

int32_t StoreCatalogue::getItemDisplayKind(int32_t row, int32_t item) const {
  if (item < 0) {
    if (selectPack(row) && store_reads::textOf(m_pack, "icon")[0] != '\0') return kShowOther;
    item = 0;
  }
  // Indexed by StoreItemType, so the entries must stay in that enum's order: kStoreTrack is 2 and
  // gives kShowTrack. An unknown type is -1 and is caught by the range check below.
  static constexpr int32_t kKinds[11] = {kShowKartLivery, kShowDriverLivery, kShowTrack, kShowOther,
                                         kShowDriver, kShowBooster, kShowLicence, kShowStarPack,
                                         kShowGemPack, kShowPlayAssist, kShowOther};
  const int32_t type = getItemType(row, item);
  return type >= 0 && type <= kStoreFeature ? kKinds[type] : kShowOther;
}

// Only licence items can make a pack unavailable, and one that is not allowed is enough. A pack
// without items passes, and so does a row outside the list. Without a profile the player counts as
// holding licence 0.
bool StoreCatalogue::isPackAvailable(const Player* player, int32_t row) const {
  const int32_t items = getPackItemCount(row);
  if (items == 0 || values() == nullptr) return true;
  const int32_t licence = player != nullptr && player->profile != nullptr
                              ? static_cast<int32_t>(player->profile->experience.getResource(kLicense))
                              : 0;
  GameValueCollection licences(values(), "unlocks.experience.licenses", "License");
  const int32_t last = licences.getCount() - 1;
  for (int32_t i = 0; i < items; ++i) {
    if (getItemType(row, i) != kStoreLicence) continue;
    const int32_t e = licences.indexOfInstance(getItemName(row, i));
    // the next licence and the last one are sold
    const bool allowed = licence <= 4 ? e == licence + 1 || e == last : licence == 5 ? e == 6 : e == last;
    if (!allowed) return false;
  }
  return true;
}

void StoreCatalogue::logPacks(const Player* player) const {
  // The walk over every category's packs costs more than the rest of start-up: only for a reader.
  if (!KtLog::hasSink() || values() == nullptr || m_packCount == 0) return;
  // In the order of StoreCurrencyKind, with "none" also standing in for a currency outside the
  // range.
  static const char* const kCurrencies[4] = {"Stars", "gems", "real money", "none"};
  GameValueCollection categories(values(), "store.__categories", "Category");
  const int32_t count = categories.getCount();
  for (int32_t c = 0; c < count; ++c) {
    const char* category = categories.getInstance(c).getDisplayName();
    for (StoreItemInfo info = getNextCategoryPack(player, c, 0); info.pack != kNoPack; info = getNextCategoryPack(player, c, info.pack + 1)) {
      const char* offer = isPackOnOffer(info.pack) ? "on offer" : selectPack(info.pack) && m_hasTimed ? "offer not running" : "no offer";
      KtLog::outputArgs("GAME", "Store: %s: %s %.2f %s, %s%s\n", category, getPackId(info.pack), static_cast<double>(info.price),
                        kCurrencies[info.currency >= 0 && info.currency <= 3 ? info.currency : 3], offer,
                        info.discounted != 0 ? ", discounted" : "");
    }
  }
}
