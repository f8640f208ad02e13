// The packs of one shop category: collected from the catalogue, sorted by the category's keys,
// outfits paired with their karts, made into items, bound to a list and scrolled to the pack a
// request named.
#include "frontend/shop/mp_shop.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/analytics_events.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/game_services.h"
#include "framework/store_catalogue.h"
#include "frontend/shop/shop_helpers.h"
#include "frontend/shop/shop_item.h"
#include "ui/common/ui_sortable.h"

#include <cfloat>

namespace {
// A pack view as the sort orders it; the payload names the view (or the pair).
UiSortablePair sortableOf(const StoreItemInfo& view, uint64_t payload) {
  UiSortablePair pair;
  pair.key.text = view.name;
  pair.key.priceTier = static_cast<uint32_t>(view.priceTier);
  pair.key.price = view.price;
  pair.key.currency = view.currency;
  pair.key.gvdbIndex = static_cast<uint32_t>(view.pack);
  // The offer state is asked of the catalogue while the key is built, so it stays fixed during the
  // sort even if an offer ends meanwhile.
  pair.key.onOffer = StoreCatalogue().isPackOnOffer(view.pack) ? 1 : 0;
  pair.key.purchased = view.owned;
  pair.key.kind = view.layout;
  pair.payload = payload;
  return pair;
}

// A missing game value gives 0, the same value sortKeys leaves in the slots a category does not
// use.
int32_t keyOf(const GameValueEntry* entry) {
  return entry != nullptr ? UiSortable::keyCodeForName(GameValueString::readEntry(entry)) : 0;
}

// The kart-livery row an outfit's livery links to; -1 when it names none.
int32_t linkedKartRow(const StoreCatalogue& store, int32_t outfitPack) {
  // Only the pack's first item is looked at, so a pack is treated as an outfit by what stands at
  // index 0.
  const auto* livery = databaseRow<DriverLiveryDatabaseEntry>(store.getItemRowIndex(outfitPack, 0));
  if (livery == nullptr || livery->LinkedKartLivery == nullptr) return -1;
  const char* kart = GameValueString::readEntry(livery->LinkedKartLivery);
  const Database* database = Database::instance();
  return kart[0] != '\0' && database != nullptr ? database->findKartLiveryIndex(kart) : -1;
}

constexpr int32_t kOutfitLayout = 2, kKartLayout = 1, kPlayAssistLayout = 5;
} // namespace

// Fills exactly five slots. They are zeroed first, so a category with fewer keys, or with none at
// all, still hands the sort a complete array: kStarsPacks sets slots 0 and 1 and leaves 2 to 4 at
// 0.
void MP_Shop::sortKeys(int32_t category, int32_t out[5]) const {
  for (int32_t i = 0; i < 5; ++i) out[i] = 0;
  const GameValueEntry* const* group = nullptr;
  int32_t count = 0;
  switch (category) {
  case kLiveries: case kBasicDrivers: case kPremiumDrivers: group = m_equipmentSort, count = 5; break;
  case kStarsPacks: group = m_starSort, count = 2; break;
  case kTracks: group = m_trackSort, count = 5; break;
  case kPerkPacks: group = m_perkSort, count = 2; break;
  case kDrivers: case kVantorDrivers: group = m_driverSort, count = 4; break;
  case kSpecialOffers:
    // Special offers put the price tier first whatever the game values say; only the second key
    // comes from data.
    out[0] = UiSortable::kPriceTier;
    out[1] = keyOf(m_offerSort);
    return;
  default: return;
  }
  for (int32_t i = 0; i < count; ++i) out[i] = keyOf(group[i]);
}

// Returns null when the item could not be allocated or stored, and callers must allow for that. On
// success m_items holds the pointer, and destroyItems is what the rest of the shop calls to let
// the items go.
UiButtonShopItem* MP_Shop::addItem(const StoreItemInfo& view, bool pairFlag) {
  const StoreCatalogue store;
  const int32_t row = view.pack;
  const bool bundle = store.isBundleDeal(row);
  // A pack that is neither a bundle nor discounted passes its own price as the full price, so the
  // two are equal and the item has no reduction to show.
  const float fullPrice = bundle || view.discounted != 0 ? store.getOriginalPrice(row) : view.price;
  // The index is the count before the append, so an item's button id equals its position in
  // m_items. fillCategory stores that id in m_selectedIndex, and getItem is later called with it.
  const int32_t index = static_cast<int32_t>(m_items.count());
  auto* item = ktPoolNew<UiButtonShopItem>(getAllocator(), this, index, store.getItemDisplayKind(row, -1), row, view.price,
                                           fullPrice, view.currency, view.owned != 0, bundle, view.sticker,
                                           store.hasSpecialSparkles(row));
  if (item == nullptr) return nullptr;
  if (m_items.append(item) != 0) {
    // The list did not take the pointer, so it is deleted here; nothing else would hold it.
    ktPoolDelete(getAllocator(), item);
    return nullptr;
  }
  item->isNew = store.isPackNew(shop_helpers::leadPlayer(), row) ? 1 : 0;
  item->pairFlag = pairFlag ? 1 : 0;
  return item;
}

// Appends to m_items without emptying it, so a caller with items still listed must call resetLists
// and destroyItems first, as closeUpsell does. With itemIsRow set, requestedItem is a pack row;
// otherwise it is an item looked for inside the packs, and 0 asks for none. Returns whether a pack
// matched; without a match m_selectedIndex is left as it was.
bool MP_Shop::fillCategory(int32_t category, int32_t requestedItem, bool itemIsRow, bool preferKart) {
  m_currentCategory = category;
  // kGrid stands for "not set yet", so the first category filled is kept and later ones do not
  // replace it.
  if (m_firstCategory == kGrid) m_firstCategory = category;
  shop_helpers::show(m_children[kCurrencyContainer], true);
  int32_t keys[5];
  sortKeys(category, keys);
  const bool pairFlag = category == kBasicDrivers || category == kPremiumDrivers;
  const StoreCatalogue store;
  Player* lead = shop_helpers::leadPlayer();

  // a view or pair that cannot be kept is dropped and the collection goes on
  KtVector<StoreItemInfo> views(getAllocator());
  (void)views.setCapacity(0, kMaxListed);
  // The search resumes one past the pack just returned, and ends when the catalogue answers
  // kNoPack.
  for (StoreItemInfo view = store.getNextCategoryPack(lead, category, 0); view.pack != StoreCatalogue::kNoPack;
       view = store.getNextCategoryPack(lead, category, view.pack + 1))
    (void)views.append(view);

  KtVector<UiSortablePair> order(getAllocator());
  (void)order.setCapacity(0, kMaxListed);
  // Outside the liveries the payload is simply the index into views, so its upper half stays 0.
  if (category != kLiveries) {
    for (uint32_t i = 0; i < views.count(); ++i) (void)order.append(sortableOf(views[i], i));
  } else {
    // Liveries are listed as pairs: the outfit's view index goes in the low 32 bits and the kart's
    // in the high 32. Outfit 2 with kart 5 gives 0x0000000500000002. The sort key is the outfit's,
    // and an outfit or kart without a partner among the views is not listed.
    for (uint32_t i = 0; i < views.count(); ++i) {
      if (views[i].layout != kOutfitLayout) continue;
      const int32_t kart = linkedKartRow(store, views[i].pack);
      if (kart < 0) continue;
      for (uint32_t j = 0; j < views.count(); ++j)
        if (j != i && views[j].layout == kKartLayout && store.getItemRowIndex(views[j].pack, 0) == kart)
          (void)order.append(sortableOf(views[i], static_cast<uint64_t>(i) | static_cast<uint64_t>(j) << 32));
    }
  }
  (void)UiSortablePair::sort(order, keys, 5);

  const bool racing = UiFlow::instance().phase == UiFlow::kRace;
  bool found = false;
  float lowest = FLT_MAX;
  const auto consider = [&](const StoreItemInfo& view, const UiButtonShopItem* item, bool byName) {
    if (item == nullptr) return;
    // Among packs holding the requested item the cheapest wins, and the strict comparison keeps
    // the earlier one on a tie: prices 500, 300, 300 select the first 300.
    const bool named = byName && !itemIsRow && requestedItem != 0 &&
                       store.packHasItem(view.pack, static_cast<uint32_t>(requestedItem), kStoreAnyType) && view.price < lowest;
    const bool byRow = itemIsRow && view.pack == requestedItem;
    if (!named && !byRow) return;
    if (named) lowest = view.price;
    m_selectedIndex = item->getButtonId();
    found = true;
    AnalyticsEvents::setSessionCounter(lead, 10, view.pack);
  };
  for (const UiSortablePair& entry : order) {
    const StoreItemInfo& first = views[static_cast<uint32_t>(entry.payload & 0xFFFFFFFFu)];
    if (category != kLiveries) {
      // Skipped before addItem, so the remaining items still get consecutive button ids.
      if (racing && category == kStarsPacks && first.layout == kPlayAssistLayout) continue;
      consider(first, addItem(first, pairFlag), true);
      continue;
    }
    const StoreItemInfo& kart = views[static_cast<uint32_t>(entry.payload >> 32)];
    // The outfit is added first and its kart directly after, so the two stay neighbours in the
    // list. For a request by item, preferKart decides which half may match; a request by row is
    // compared with both.
    consider(first, addItem(first, false), !preferKart);
    consider(kart, addItem(kart, false), preferKart);
  }
  bindItems();
  scrollToSelection();
  return found;
}

// Expects m_currentCategory and m_items to be final. The list keeps working with the pointers
// handed over here, which is why the lists are reset elsewhere before the items are destroyed.
void MP_Shop::bindItems() {
  const bool square = m_currentCategory == kSpecialOffers || m_currentCategory == kTracks || m_currentCategory == kLicenses;
  const int32_t n = static_cast<int32_t>(m_items.count());
  UiList& list = square ? m_squareList : m_portraitList;
  const int32_t container = square ? kSquareContainer : kPortraitContainer;
  const GameValueEntry* settings = square ? m_squareListName : m_portraitListName;
  if (n == 0) {
    shop_helpers::show(m_children[container], false);
  } else {
    list.setExtraControls(n, m_items.begin());
    list.activate(1, settings != nullptr ? GameValueString::readEntry(settings) : "");
    shop_helpers::show(m_children[container], true);
  }
  shop_helpers::show(m_children[square ? kPortraitContainer : kSquareContainer], false);
  list.hideUnboundRows();
}

void MP_Shop::scrollToSelection() {
  // This must be the same choice as in bindItems, or the jump would go to the list that is not
  // bound.
  const bool square = m_currentCategory == kSpecialOffers || m_currentCategory == kTracks || m_currentCategory == kLicenses;
  UiList& list = square ? m_squareList : m_portraitList;
  const int32_t n = static_cast<int32_t>(m_items.count());
  const int32_t rows = static_cast<int32_t>(list.getRowCount());
  if (n > 0 && rows > 0 && n >= rows) {
    const int32_t selected = m_selectedIndex > 0 ? m_selectedIndex : 0;
    // One row fewer than the row count is taken as the number of items in view, so the furthest
    // start is n + 1 - rows. With 10 items and 5 rows that is 6, showing items 6 to 9: a selection
    // of 8 jumps to 6, a selection of 3 jumps to 3.
    int32_t v = selected < n + 1 - rows ? selected : n + 1 - rows;
    if (v < n) list.jumpTo(v < 0 ? v + n : v);
  }
  list.layoutRows(0);
}
