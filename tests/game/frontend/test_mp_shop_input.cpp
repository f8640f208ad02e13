// The shop's input and animation, driven by touches: home inside a category, buying a pack (and
// the packs it completes), the sub-states with no animation time, and taps outside the shop.
#include "shop_test_world.h"

#include "support/kt_capture_log.h"

#include <string>

namespace {

class ShopInput : public ShopWorld {
protected:
  // Rows count up from 0 in the order of adding: KartA 0, KartAAgain 1, Duo 2, Stars500 3, Gems100
  // 4. Resource 3 is Stars, so the player can pay 20 for KartA but has no Gems for the star pack.
  void SetUp() override {
    ShopWorld::SetUp();
    collection("kart_liveries", "KartLivery", {"kartA", "kartB"});
    collection("store.gems", "GemPacks", {"G100"});
    collection("store.stars", "StarPacks", {"S500"});
    kartA = addPack({"KartA", "PerkPacks", 0, 20, {{"KartLivery", "kartA"}}, {{"upsell", "Duo", GameValueCode::kString}}});
    kartAgain = addPack({"KartAAgain", "PerkPacks", 0, 30, {{"KartLivery", "kartA"}}, {}});
    addPack({"Duo", "Tracks", 0, 50, {{"KartLivery", "kartA"}, {"KartLivery", "kartB"}}, {}});
    stars = addPack({"Stars500", "StarsPacks", 5, 0, {{"StarPack", "S500"}}, {}});
    addPack({"Gems100", "GemsPacks", 0, 10, {{"GemPack", "G100"}}, {}});
    profile.experience.addResource(3, 100);
  }
  // Tests call this before open(). Without it a transition takes no time and ends on its first
  // step.
  void withTransitionTime(const char* seconds) { setSeconds("ui.mp_shop.transition_time", seconds); }
  // Frames until the sub-state stops animating (T is half a second at most here).
  void finishAnimation() {
    // A fixed number of steps instead of a wait for the state, so an animation that never ends
    // fails the checks that follow and cannot hang the test.
    for (int i = 0; i < 60; ++i) step();
  }
  int kartA = 0, kartAgain = 0, stars = 0;
};

TEST_F(ShopInput, HomeLeavesAShopOpenedOnACategoryAndReturnsToTheGridOtherwise) {
  withTransitionTime("0.25");
  open();
  request(3);  // straight into the gem packs
  ASSERT_EQ(shop().getSubState(), MP_Shop::kPanelShown);
  tap(MP_Shop::kHomeButtonChild);
  settle();
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu);

  // Request 0 opens the grid, so the category is now entered from inside the shop and home has
  // somewhere to go back to.
  request(0);
  tap(MP_Shop::kCategoryButton0 + 2);  // the star packs
  EXPECT_EQ(shop().getSubState(), MP_Shop::kOpenWithPanel);
  finishAnimation();
  ASSERT_EQ(shop().getSubState(), MP_Shop::kPanelShown);
  EXPECT_TRUE(buttonControl(MP_Shop::kHomeButtonChild).shown());
  EXPECT_FALSE(buttonControl(MP_Shop::kExitButtonChild).shown());
  tap(MP_Shop::kHomeButtonChild);
  EXPECT_EQ(shop().getSubState(), MP_Shop::kCloseWithPanel);
  // The category is already the grid when the closing starts, while the sub-state reaches
  // kGridShown after the animation.
  EXPECT_EQ(shop().getCurrentCategory(), MP_Shop::kGrid);
  finishAnimation();
  EXPECT_EQ(shop().getSubState(), MP_Shop::kGridShown);
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kShop);
  EXPECT_EQ(shop().getItemCount(), 0u);
  EXPECT_FLOAT_EQ(part(MP_Shop::kPaneAnim).frame, 0.0f);
  EXPECT_TRUE(part(MP_Shop::kCategoriesContainer).shown());
}

// KartA and KartAAgain both hold kartA, so paying for the first leaves nothing to buy in the
// second. Its item must turn owned at the same moment, without its 30 Stars being taken: the
// balance goes from 100 to 80.
TEST_F(ShopInput, BuyingMarksThePackAndEveryPackItCompletedOwnedAtOnce) {
  open();
  request(7);  // the perk packs: both hold kartA, the first is selected
  ASSERT_EQ(shop().getItemCount(), 2u);
  ASSERT_EQ(shop().getSelectedIndex(), 0);
  // KartA upsells to Duo, which also holds kartB. Owning kartB rules the offer out, so Buy
  // purchases directly and opens no upsell panel. The grant itself costs nothing.
  StoreCatalogue().grantItem(&lead, "KartLivery", "kartB", 0, 0);  // the upsell does not apply
  KtCaptureLog log;
  tap(MP_Shop::kInfoPanelBuyButton);
  EXPECT_EQ(profile.experience.getResource(3), 80u);
  EXPECT_EQ(shop().getItem(0)->owned, 1);
  EXPECT_EQ(shop().getItem(1)->owned, 1) << "completed by the purchase";
  EXPECT_EQ(buttonControl(MP_Shop::kInfoPanelBuyButton).text, "lng_purchased");
  EXPECT_FALSE(shop().getButton(MP_Shop::kBuyButton)->isEnabled());
  EXPECT_EQ(shop().getInteraction(), MP_Shop::kBuy);
  EXPECT_TRUE(log.contains("mp_shop: bought pack 0, balance 80 Stars and " + std::to_string(profile.experience.getResource(4)) + " Gems"))
      << log.text();
  // the completed pack's panel, as a list row draws it
  PanelParts<UiControlShopPortraitItem> row;
  shop().getItem(1)->setControl(&row.panel);
  row.panel.refresh();
  EXPECT_EQ(row[UiControlShopItemPanel::kPurchasedRibbonText].text, "lng_purchased");
  EXPECT_FALSE(row[UiControlShopItemPanel::kCostContainer].shown());
  // The row is a local of this test, so the item lets go of its panel before the shop moves on.
  shop().getItem(1)->setControl(nullptr);

  tap(MP_Shop::kHomeButtonChild);  // opened on a category: leaves
  settle();
  request(2);  // the star pack costs 5 Gems; the player has none
  // Cleared so that the message found next can come from this attempt alone. The item at index 0
  // is now the star pack, which is row 3.
  log.clear();
  tap(MP_Shop::kInfoPanelBuyButton);
  EXPECT_TRUE(log.contains("mp_shop: pack 3 not bought")) << log.text();
  EXPECT_EQ(shop().getItem(0)->owned, 0);
  EXPECT_TRUE(shop().getButton(MP_Shop::kBuyButton)->isEnabled()) << "nothing changes on the page";
}

// No transition time is set here. The steps share one shop and each starts where the previous one
// landed, so their order matters: Buy, for example, needs the perk packs open with KartA selected.
// As nothing is owned yet, it leads to the upsell and not to a purchase.
TEST_F(ShopInput, WithNoTransitionTimeEveryAnimatedSubStateEndsOnItsFirstStep) {
  open();
  request(0);
  const struct {
    int32_t tapped;
    int32_t landed;
    int32_t category;
  } steps[] = {
      {MP_Shop::kCategoryButton0 + 2, MP_Shop::kPanelShown, MP_Shop::kStarsPacks},  // through 2
      {MP_Shop::kHomeButtonChild, MP_Shop::kGridShown, MP_Shop::kGrid},             // through 8
      {MP_Shop::kCategoryButton0 + 0, MP_Shop::kCategoryShown, MP_Shop::kSpecialOffers},  // the empty offers, through 1
      {MP_Shop::kHomeButtonChild, MP_Shop::kGridShown, MP_Shop::kGrid},                   // through 3
      {MP_Shop::kCategoryButton0 + 3, MP_Shop::kPanelShown, MP_Shop::kPerkPacks},
      {MP_Shop::kInfoPanelBuyButton, MP_Shop::kUpsellShown, MP_Shop::kPerkPacks},  // through 9
      // through 10 into the kart's own category, where no outfit pairs it: empty, without a panel
      {MP_Shop::kUpsellOfferCancelButton, MP_Shop::kCategoryShown, MP_Shop::kLiveries},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(MP_Shop::kChildNames[s.tapped].text);
    tap(s.tapped);
    EXPECT_EQ(shop().getSubState(), s.landed);
    EXPECT_EQ(shop().getCurrentCategory(), s.category);
  }
  // After the last step neither panel may linger: the category is empty, so there is no
  // information panel, and the upsell is faded out as well as hidden.
  EXPECT_FALSE(part(MP_Shop::kInfoPanelAnim).shown());
  EXPECT_FLOAT_EQ(part(MP_Shop::kUpsellAnim).alpha, 0.0f);
  EXPECT_FALSE(part(MP_Shop::kUpsellAnim).shown());
}

TEST_F(ShopInput, ATapOutsideTheShopClosesItExceptWhileAnimating) {
  // Long enough for the pane to be still sliding when the tap after the category button arrives.
  withTransitionTime("0.5");
  open();
  const struct {
    int32_t request;
    bool upsell;
    int32_t subState;
  } resting[] = {{0, false, MP_Shop::kGridShown}, {1, false, MP_Shop::kCategoryShown}, {7, false, MP_Shop::kPanelShown},
                 {7, true, MP_Shop::kUpsellShown}};
  // Each resting state is reached by a fresh request, since the previous tap closed the shop. The
  // upsell case passes KartA as a row together with the upsell flag.
  for (const auto& r : resting) {
    SCOPED_TRACE(r.subState);
    request(r.request, r.upsell ? kartA : 0, r.upsell ? 1 : 0, r.upsell ? 1 : 0);
    ASSERT_EQ(shop().getSubState(), r.subState);
    // This point lies left of the shop, and the same point is used below during the slide, so the
    // sub-state makes the difference.
    tapAt(0.01f, 0.5f);
    settle();
    EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu);
  }
  request(0);
  tap(MP_Shop::kCategoryButton0 + 2);
  ASSERT_EQ(shop().getSubState(), MP_Shop::kOpenWithPanel);
  tapAt(0.01f, 0.5f);
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kShop) << "ignored while the pane slides";
  tapAt(0.5f, 0.6f);
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kShop) << "inside the shop";
}

} // namespace
