// What a shop category lists: the cheapest pack holding a requested item, outfits paired with
// their karts, the star packs of the race shell, and the category's sort keys.
#include "shop_test_world.h"

#include <string>
#include <vector>

namespace {

class ShopContents : public ShopWorld {
protected:
  // The list in display order, as pack rows. A row can occur twice, since a kart is repeated for
  // each outfit it goes with.
  std::vector<int32_t> listedRows() {
    std::vector<int32_t> rows;
    for (uint32_t i = 0; i < shop().getItemCount(); ++i) rows.push_back(shop().getItem(i)->row);
    return rows;
  }
  // The grid is open; then the category is filled as a category button or a request would.
  bool fill(int32_t category, int32_t item = 0, bool isRow = false, bool preferKart = false) {
    // With isRow the item is a pack's row, otherwise the djb2 hash of an item's name. The result
    // is false when a requested item is in no listed pack.
    return shop().fillCategory(category, item, isRow, preferKart);
  }
};

// In addPack the two numbers are the price in Gems and then in Stars. Sorted by falling price the
// list is Dear at 90, the two packs at 30, then Other at 10. Other is cheaper still but holds
// kartB, so the choice for kartA falls on index 1. Which of the equal packs comes first is left
// open.
TEST_F(ShopContents, ARequestedItemSelectsTheCheapestPackHoldingItFirstOfEqualPrices) {
  collection("kart_liveries", "KartLivery", {"kartA", "kartB"});
  addPack({"Dear", "PerkPacks", 0, 90, {{"KartLivery", "kartA"}}, {}});
  addPack({"Other", "PerkPacks", 0, 10, {{"KartLivery", "kartB"}}, {}});
  const int cheapA = addPack({"CheapA", "PerkPacks", 0, 30, {{"KartLivery", "kartA"}}, {}});
  const int cheapB = addPack({"CheapB", "PerkPacks", 0, 30, {{"KartLivery", "kartA"}}, {}});
  set("ui.mp_shop.cat_perks.sorting.sort_0", "price_desc");
  open();
  request(0);
  EXPECT_TRUE(fill(MP_Shop::kPerkPacks, static_cast<int32_t>(KtHash::djb2("kartA"))));
  const std::vector<int32_t> rows = listedRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows.front(), 0) << "price_desc";
  EXPECT_EQ(rows.back(), 1);
  // the cheapest holder of kartA, and of the two at 30 the one the sort put first
  const int32_t firstCheap = rows[1] == cheapA || rows[1] == cheapB ? 1 : -1;
  EXPECT_EQ(shop().getSelectedIndex(), firstCheap);
  EXPECT_FLOAT_EQ(shop().getItem(1)->price, 30.0f);

  shop().openFromRequest(false);  // back to the grid: the items go
  EXPECT_FALSE(fill(MP_Shop::kPerkPacks, static_cast<int32_t>(KtHash::djb2("kartZ")))) << "nobody holds it";
}

// An outfit finds its kart through LinkedKartLivery. The two suits of kartA are listed, each
// followed by the same kart pack. SuitNone has no link, kartC has no pack and KartB has no outfit,
// so all three are dropped, although at 10 they would have sorted to the front.
TEST_F(ShopContents, OutfitsAreListedWithTheirKartsAndAloneNever) {
  collection("kart_liveries", "KartLivery", {"kartA", "kartB", "kartC"});
  collection("driver_liveries", "DriverLivery", {"suitA", "suitA2", "suitNone", "suitC"});
  set(instance("driver_liveries", "DriverLivery", 0) + ".LinkedKartLivery", "kartA");
  set(instance("driver_liveries", "DriverLivery", 1) + ".LinkedKartLivery", "kartA");
  set(instance("driver_liveries", "DriverLivery", 3) + ".LinkedKartLivery", "kartC");  // kartC is not sold
  const int kartA = addPack({"KartA", "Liveries", 0, 20, {{"KartLivery", "kartA"}}, {}});
  const int suitA = addPack({"SuitA", "Liveries", 0, 40, {{"DriverLivery", "suitA"}}, {}});
  const int suitA2 = addPack({"SuitA2", "Liveries", 0, 30, {{"DriverLivery", "suitA2"}}, {}});
  addPack({"SuitNone", "Liveries", 0, 10, {{"DriverLivery", "suitNone"}}, {}});
  addPack({"SuitC", "Liveries", 0, 10, {{"DriverLivery", "suitC"}}, {}});
  addPack({"KartB", "Liveries", 0, 10, {{"KartLivery", "kartB"}}, {}});
  set("ui.mp_shop.cat_equipment.sorting.sort_0", "price_asc");
  open();
  request(0);
  EXPECT_TRUE(fill(MP_Shop::kLiveries, static_cast<int32_t>(KtHash::djb2("kartA")), false, true));
  // The outfit's price orders the pairs: suitA2 at 30 comes before suitA at 40, and the kart's own
  // 20 plays no part. kartA therefore stands at 1 and 3, and the first is selected.
  EXPECT_EQ(listedRows(), (std::vector<int32_t>{suitA2, kartA, suitA, kartA})) << "each outfit, then its kart";
  EXPECT_EQ(shop().getSelectedIndex(), 1) << "preferKart: the kart half, cheapest first";
  EXPECT_EQ(shop().getItem(0)->pairFlag, 0);
}

TEST_F(ShopContents, TheRaceShellsStarPacksLeaveOutPlayAssists) {
  collection("store.stars", "StarPacks", {"S500"});
  const int stars = addPack({"Stars500", "StarsPacks", 5, 0, {{"StarPack", "S500"}}, {}});
  const int assist = addPack({"Assist", "StarsPacks", 2, 0, {{"PlayAssist", "Boost"}}, {}});
  open();
  request(2);
  EXPECT_EQ(listedRows(), (std::vector<int32_t>{stars, assist})) << "the front end lists both";
  (void)pages.popPage(-1, 0);
  settle();
  // The phase changes between closing the front end's shop and asking again, so the second list is
  // built for the race. The same request then yields the star pack without the assist.
  UiFlow::instance().phase = UiFlow::kRace;
  (void)pages.pushPage(MenuPageHistory::kPause);
  settle();
  request(2);
  EXPECT_EQ(listedRows(), (std::vector<int32_t>{stars}));
}

// The Gem prices of rows 0, 1 and 2 are 9, 3 and 6, so price_asc gives 1, 2, 0. The unknown and
// the empty key keep the order in which the packs were added. The valid key comes last and proves
// that sorting does take place with this setup.
TEST_F(ShopContents, UnknownSortKeysOrderNothing) {
  addPack({"B", "StarsPacks", 9, 0, {}, {}});
  addPack({"A", "StarsPacks", 3, 0, {}, {}});
  addPack({"C", "StarsPacks", 6, 0, {}, {}});
  const struct {
    const char* key;
    std::vector<int32_t> rows;
  } cases[] = {{"no_such_key", {0, 1, 2}}, {"", {0, 1, 2}}, {"price_asc", {1, 2, 0}}};
  set("ui.mp_shop.cat_stars.sorting.sort_0", cases[0].key);
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    set("ui.mp_shop.cat_stars.sorting.sort_0", c.key);
    // The key is set before the tweakables are read again, and the request follows, so each list
    // is built with its own case's key.
    shop().loadTweakables();
    request(2);
    EXPECT_EQ(listedRows(), c.rows);
  }
}

} // namespace
