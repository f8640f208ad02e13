// The shop page's requests: what each request category opens, requests in the race and while
// loading, a request while the shop already shows a category, an empty category, the visit
// report with the first category, and a package without all of the page's children.
#include "shop_test_world.h"

#include "overlays/op_currency.h"
#include "support/kt_capture_log.h"

#include <string>

namespace {

// Sends requests to the shop page and reads back the category, sub-state and page they lead to.
// The fixture stocks three categories with one pack each and leaves the offers, request 1, empty,
// so a category can be seen both with and without its information panel. A test calls open()
// first, then request() or tap(), and settle() where a page change has to finish before it is
// checked. The race and loading tests also set the phase in UiFlow, which decides together with
// the current page whether a request is taken.
class ShopRequests : public ShopWorld {
protected:
  void SetUp() override {
    ShopWorld::SetUp();
    collection("store.stars", "StarPacks", {"S500"});
    set("store.stars.StarPacks_0.stars", "500", GameValueCode::kInt);
    // addPack() hands back the pack's row, kept so that a test can tell which pack an item came
    // from. The 5 returns as "cheapest 5" in the visit report.
    stars = addPack({"Stars500", "StarsPacks", 5, 0, {{"StarPack", "S500"}}, {}});
    gems = addPack({"Gems100", "GemsPacks", 0, 10, {{"GemPack", "G100"}}, {}});
    perks = addPack({"Perks", "PerkPacks", 0, 300, {{"PerkBooster", "Basic"}}, {}});
    setSeconds("ui.mp_shop.transition_time", "0.5");
  }
  int stars = 0, gems = 0, perks = 0;
};

TEST_F(ShopRequests, EachRequestCategoryOpensItsCategoryOrTheGrid) {
  open();
  const struct {
    int32_t request;
    int32_t category;  // 13 the grid
    // 0 is the grid, 4 a category without the information panel, 7 a category with it.
    int32_t subState;
  } cases[] = {{0, 13, 0}, {2, 3, 7}, {3, 2, 7}, {7, 5, 7}, {1, 1, 4}, {4, 13, 0}, {6, 13, 0}, {99, 13, 0}};
  // Request numbers are not category numbers: 2 opens category 3 and 3 opens category 2. Requests
  // 4, 6 and 99 have no category here and fall back to the grid.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    request(c.request);
    // Has to stop the test on failure, because the pop below would otherwise take away some other
    // page.
    ASSERT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kShop);
    EXPECT_EQ(shop().getCurrentCategory(), c.category);
    EXPECT_EQ(shop().getSubState(), c.subState);
    EXPECT_EQ(part(MP_Shop::kCategoriesContainer).shown(), c.category == 13);
    (void)pages.popPage(-1, 0);
    // Lets the shop go off, so the next case opens it afresh instead of meeting a shop that
    // already shows a category.
    settle();
    EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu);
  }
}

TEST_F(ShopRequests, AnEmptyCategoryShowsThePaneWithoutAnInformationPanel) {
  open();
  request(1);
  EXPECT_EQ(shop().getSubState(), MP_Shop::kCategoryShown);
  EXPECT_EQ(shop().getItemCount(), 0u);
  EXPECT_FLOAT_EQ(part(MP_Shop::kPaneAnim).frame, 10.0f / 60.0f);
  EXPECT_FALSE(part(MP_Shop::kInfoPanelAnim).shown());
  EXPECT_FALSE(part(MP_Shop::kSquareContainer).shown()) << "offers use the square list, which has nothing to show";
  EXPECT_FALSE(buttonControl(MP_Shop::kInfoPanelBuyButton).shown());
  EXPECT_TRUE(buttonControl(MP_Shop::kHomeButtonChild).shown()) << "the way back to the grid";
}

TEST_F(ShopRequests, InTheRaceOnlyStarsAndGemsOpenAndNeverOverTheRacePage) {
  open();
  UiFlow::instance().phase = UiFlow::kRace;
  (void)pages.pushPage(MenuPageHistory::kGame);
  settle();
  request(2);
  EXPECT_EQ(shop().getState(), UiPage::kIdle) << "ignored while mp_game is current";
  (void)pages.pushPage(MenuPageHistory::kPause);
  settle();
  request(5);
  EXPECT_EQ(shop().getState(), UiPage::kIdle) << "category 5 is not sold in the race";
  // The same request was ignored above in the same phase, so it was the race page being current
  // that blocked it.
  request(2);
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kShop);
  EXPECT_EQ(shop().getCurrentCategory(), MP_Shop::kStarsPacks);
  EXPECT_TRUE(buttonControl(MP_Shop::kExitButtonChild).shown()) << "the race shell has no home";
  EXPECT_FALSE(buttonControl(MP_Shop::kHomeButtonChild).shown());
}

TEST_F(ShopRequests, RequestsWhileLoadingAreDropped) {
  open();
  UiFlow::instance().phase = UiFlow::kLoading;
  // The main menu is current, where this request normally opens the grid, so the phase alone stops
  // it here.
  request(0);
  EXPECT_EQ(shop().getState(), UiPage::kIdle);
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu);
}

TEST_F(ShopRequests, ARequestWhileACategoryShowsClosesTowardTheGridOrOpensTheNewOneAtOnce) {
  open();
  request(1);  // the empty offers: sub-state 4
  ASSERT_EQ(shop().getSubState(), MP_Shop::kCategoryShown);
  request(0);
  EXPECT_EQ(shop().getSubState(), MP_Shop::kCloseEmpty) << "animates back to the grid";
  // The category changes as soon as the close starts, so during the animation it names where the
  // shop is heading and not what is still on screen.
  EXPECT_EQ(shop().getCurrentCategory(), MP_Shop::kGrid);

  request(3);  // the gems, with the panel: sub-state 7
  ASSERT_EQ(shop().getSubState(), MP_Shop::kPanelShown);
  request(2);
  EXPECT_EQ(shop().getSubState(), MP_Shop::kPanelShown) << "the new contents replace the old at once";
  EXPECT_EQ(shop().getCurrentCategory(), MP_Shop::kStarsPacks);
  // Guards getItem(0) below. The row then proves that the gem pack was replaced and not merely
  // joined by the star pack.
  ASSERT_EQ(shop().getItemCount(), 1u);
  EXPECT_EQ(shop().getItem(0)->row, stars);
}

TEST_F(ShopRequests, TheFirstCategoryOfAVisitFromTheGridIsReportedOnceWhenItEnds) {
  open();
  request(0);
  ASSERT_EQ(shop().getSubState(), MP_Shop::kGridShown);
  // The offset is the button's place on the grid, counted from 0, and not the category: button 2
  // opens category 3.
  tap(MP_Shop::kCategoryButton0 + 2);  // the star packs
  EXPECT_EQ(shop().getCurrentCategory(), MP_Shop::kStarsPacks);
  // A tap on the grid animates the category open, while a direct request in the tests above is
  // already at kPanelShown when checked.
  EXPECT_EQ(shop().getSubState(), MP_Shop::kOpenWithPanel);
  KtCaptureLog log;
  tap(MP_Shop::kExitButtonChild);
  settle();
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu);
  EXPECT_TRUE(log.contains("mp_shop: visit of category 3 from page 7, interaction 0, cheapest 5")) << log.text();
  EXPECT_TRUE(log.contains("mp_shop: first category of the visit 3")) << log.text();
  // Without this the first visit's "first category" line would still be in the log and fail the
  // last check.
  log.clear();
  request(2);  // straight into a category: no first-category report, and home leaves
  tap(MP_Shop::kHomeButtonChild);
  settle();
  EXPECT_TRUE(log.contains("mp_shop: visit of category 3")) << log.text();
  EXPECT_FALSE(log.contains("first category")) << log.text();
}

TEST_F(ShopRequests, APackageLackingAChildKeepsTheShopClosedWithOneLine) {
  open({MP_Shop::kUpsellOfferCancelButton});
  KtCaptureLog log;
  request(0);
  // A second request for a different category, so that a message written per request would show up
  // twice.
  request(2);
  EXPECT_EQ(shop().getState(), UiPage::kIdle);
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu);
  const std::string text = log.text();
  const size_t first = text.find("lacks \"upsell_offer_cancel_button\"");
  EXPECT_NE(first, std::string::npos) << text;
  // Searching from first + 1 skips the match already found. Had nothing been found, npos + 1 wraps
  // to 0 and the whole text is searched.
  EXPECT_EQ(text.find("lacks", first + 1), std::string::npos) << "logged once";
}

TEST_F(ShopRequests, APagePushWithoutTheChildrenStaysInertUntilTheNextMove) {
  // Pushing the page directly goes around request(), which would have refused to open it, so the
  // page does become current and has to cope without its child.
  open({MP_Shop::kPaneAnim});
  (void)pages.pushPage(MenuPageHistory::kShop);
  settle();
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kShop);
  EXPECT_EQ(shop().getSubState(), MP_Shop::kNotStarted) << "nothing was opened or polled";
  EXPECT_EQ(shop().getItemCount(), 0u);
  tapAt(0.01f, 0.5f);
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kShop);
  (void)pages.popPage(-1, 1);
  settle();
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu);
}

// Leaving the shop: toward the loading page, the race or the main menu the currency overlay goes;
// toward any other page it stays and its counters answer presses again (a page may have switched
// them off). The shop never touches the counters' tutorial flags.
TEST_F(ShopRequests, LeavingHidesTheCurrencyOverlayTowardTheRaceOrMainMenuAndElsewhereEnablesItsCounters) {
  open();
  auto* currency = dynamic_cast<OP_Currency*>(overlays.getOverlay(OverlayPageManager::kCurrency));
  ASSERT_NE(currency, nullptr);
  const struct {
    int32_t to;
    bool kept, enabled;
  } cases[] = {{MenuPageHistory::kFrontEndMainMenu, false, false},
               {MenuPageHistory::kCupSelect, true, true},
               {MenuPageHistory::kEventSelect, true, true},
               {MenuPageHistory::kGame, false, false},
               {MenuPageHistory::kLoading, false, false}};  // last: the loading page never goes off here
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    // Shown again for each case, since leaving toward the main menu or the race has hidden it.
    overlays.showOverlay(OverlayPageManager::kCurrency);
    settle();
    // Switched off beforehand so that counters found enabled afterwards can only have been enabled
    // by the page change. In the cases that hide the overlay they must still be off.
    currency->setElementsEnabled(false);
    currency->setCounterFlag(2, 1);
    request(0);
    ASSERT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kShop);
    EXPECT_TRUE(overlays.isOverlayOnScreen(OverlayPageManager::kCurrency)) << "the plate stays up over the shop";
    // The main menu lies directly under the shop and is reached by a pop; the other pages are
    // pushed on top.
    if (c.to == MenuPageHistory::kFrontEndMainMenu) (void)pages.popPage(-1, 0);
    else (void)pages.pushPage(c.to);
    step();  // the shop goes off (the next page may show or hide the plate itself once it comes on)
    EXPECT_NE(shop().getState(), UiPage::kActive);
    EXPECT_EQ(currency->getState() == UiPage::kActive, c.kept);
    settle();
    EXPECT_EQ(shop().getState(), UiPage::kIdle);
    for (int32_t element : {OP_Currency::kStars, OP_Currency::kGems, OP_Currency::kEnergy})
      EXPECT_EQ(currency->isElementEnabled(element), c.enabled) << element;
    EXPECT_EQ(currency->getCounterFlag(2), 1) << "the sessions hint's mark is driver select's";
    (void)pages.popPage(MenuPageHistory::kFrontEndMainMenu, 0);  // for the next case
    settle();
  }
}

} // namespace
