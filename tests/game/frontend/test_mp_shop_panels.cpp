// The shop's information and upsell panels: a driver's unlimited energy, buying at once when the
// upsell holds an owned item, the offer's pictures by item kinds, and where closing the upsell
// lands.
#include "shop_test_world.h"

#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"

#include <string>

namespace {

class ShopPanels : public ShopWorld {
protected:
  // EnergySlots of -1 marks Ace as unlimited, while Prem has 3. The link makes suitA and kartA a
  // pair; suitB and suitC stay without a kart. The 100 Stars cover the single purchase made here.
  void SetUp() override {
    ShopWorld::SetUp();
    collection("kart_liveries", "KartLivery", {"kartA", "kartB"});
    collection("driver_liveries", "DriverLivery", {"suitA", "suitB", "suitC"});
    set(instance("driver_liveries", "DriverLivery", 0) + ".LinkedKartLivery", "kartA");
    collection("driver_info", "DriverInfo", {"Ace", "Prem"});
    set(instance("driver_info", "DriverInfo", 0) + ".EnergySlots", "-1", GameValueCode::kInt);
    set(instance("driver_info", "DriverInfo", 1) + ".EnergySlots", "3", GameValueCode::kInt);
    texts.texts["ace_desc"] = "The ace";
    texts.texts["lng_unlimited_sessions"] = "Unlimited";
    profile.experience.addResource(3, 100);
  }
  // Something must be selected: a negative index would turn into a huge unsigned one.
  UiButtonShopItem& selected() { return *shop().getItem(static_cast<uint32_t>(shop().getSelectedIndex())); }
};

TEST_F(ShopPanels, ADriverWithUnlimitedEnergyReadsSoOnTheGoldBackground) {
  const int ace = addPack({"AcePack", "VantorDrivers", 20, 0, {{"Driver", "Ace"}}, {{"desctag", "ace_desc", GameValueCode::kString}}});
  const int prem = addPack({"PremPack", "VantorDrivers", 30, 0, {{"Driver", "Prem"}}, {{"desctag", "ace_desc", GameValueCode::kString}}});
  // Were the driver already unlocked, the pack would count as owned and the button could not read
  // lng_buy as expected below.
  profile.unlocks.removeItem(kUnlockDrivers, 0);  // here row 0 is sold, not the driver a profile starts with
  open();
  request(0);
  // The gold background has two sources, the driver's own slots or the player's infinite flag. The
  // added "Unlimited" text has one, the driver's slots, which is why Prem with the flag set is
  // gold but keeps the plain description.
  const struct {
    int row;
    uint8_t infinite;
    bool gold;
    const char* text;
  } cases[] = {{ace, 0, true, "The ace {s:shop_vip_title}Unlimited"},
               {prem, 0, false, "The ace"},
               {prem, 1, true, "The ace"}};  // the player's unlimited energy: gold, the pack's text
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << " infinite " << int(c.infinite));
    lead.profile->driver.infinite = c.infinite;
    // The items of the previous case are cleared first, and the flag is set before that, so the
    // panel is drawn afresh from this case's values.
    shop().openFromRequest(false);
    ASSERT_TRUE(shop().fillCategory(MP_Shop::kVantorDrivers, c.row, true, false));
    shop().showSelectedItem(-1);
    EXPECT_EQ(std::string(shop().getInfoText()), c.text);
    EXPECT_EQ(part(MP_Shop::kInfoPanelEnergyBackgroundGold).shown(), c.gold);
    EXPECT_EQ(part(MP_Shop::kInfoPanelEnergyBackground).shown(), !c.gold);
    EXPECT_TRUE(part(MP_Shop::kInfoPanelEnergyRoot).shown());
    EXPECT_EQ(buttonControl(MP_Shop::kInfoPanelBuyButton).text, "lng_buy");
  }
}

// Duo sells kartA and kartB together. With kartB owned the offer would include something the
// player already has, so one tap on Buy takes 20 of the 100 Stars for KartA, with no offer in
// between.
TEST_F(ShopPanels, BuyOnAPackWhoseUpsellHoldsAnOwnedItemBuysAtOnce) {
  const int kart = addPack({"KartA", "PerkPacks", 0, 20, {{"KartLivery", "kartA"}}, {{"upsell", "Duo", GameValueCode::kString}}});
  addPack({"Duo", "SpecialOffers", 0, 50, {{"KartLivery", "kartA"}, {"KartLivery", "kartB"}}, {}});
  open();
  // Granted before the request, so the shop opens with kartB owned, while KartA itself is still
  // for sale.
  StoreCatalogue().grantItem(&lead, "KartLivery", "kartB", 0, 0);
  request(7);
  ASSERT_EQ(shop().getSubState(), MP_Shop::kPanelShown);
  ASSERT_EQ(selected().row, kart);
  (void)screen.cuesPlayed(304);
  tap(MP_Shop::kInfoPanelBuyButton);
  EXPECT_EQ(screen.cuesPlayed(304), 1u) << "the panel-open cue, then the plain purchase";
  EXPECT_EQ(shop().getSubState(), MP_Shop::kPanelShown) << "no upsell panel";
  EXPECT_EQ(selected().owned, 1);
  EXPECT_EQ(profile.experience.getResource(3), 80u);
}

// The three perk packs sell the same kart and differ in the upsell they name. KartSuit and
// SuitKart hold the same two items in opposite order and must look alike.
TEST_F(ShopPanels, TheOfferShowsThePictureOfItsTwoItemKindsInEitherOrder) {
  addPack({"One", "PerkPacks", 0, 20, {{"KartLivery", "kartA"}}, {{"upsell", "Suits", GameValueCode::kString}}});
  addPack({"Two", "PerkPacks", 0, 20, {{"KartLivery", "kartA"}}, {{"upsell", "KartSuit", GameValueCode::kString}}});
  addPack({"Three", "PerkPacks", 0, 20, {{"KartLivery", "kartA"}}, {{"upsell", "SuitKart", GameValueCode::kString}}});
  addPack({"Suits", "SpecialOffers", 0, 50, {{"DriverLivery", "suitA"}, {"DriverLivery", "suitB"}}, {}});
  addPack({"KartSuit", "SpecialOffers", 0, 50, {{"KartLivery", "kartB"}, {"DriverLivery", "suitC"}}, {}});
  addPack({"SuitKart", "SpecialOffers", 0, 50, {{"DriverLivery", "suitC"}, {"KartLivery", "kartB"}}, {}});
  open();
  request(0);
  const struct {
    int row;
    int32_t picture;
  } cases[] = {{0, MP_Shop::kUpsellOffer2Outfits}, {1, MP_Shop::kUpsellOfferOutfitKart}, {2, MP_Shop::kUpsellOfferOutfitKart}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    ASSERT_TRUE(shop().showUpsell(c.row));
    // The upsells are shown one after another with no closing between them, so going from row 0 to
    // row 1 also checks that the earlier picture is hidden again.
    for (int32_t picture : {MP_Shop::kUpsellOffer2Outfits, MP_Shop::kUpsellOfferOutfitKart, MP_Shop::kUpsellOffer2Karts,
                            MP_Shop::kUpsellOffer2Drivers, MP_Shop::kUpsellOffer2Tracks})
      EXPECT_EQ(part(picture).shown(), picture == c.picture) << MP_Shop::kChildNames[picture].text;
    EXPECT_TRUE(buttonControl(MP_Shop::kUpsellOfferBuyButton).shown());
    EXPECT_FALSE(buttonControl(MP_Shop::kExitButtonChild).shown());
  }
  // the outfit picture takes the outfit whichever comes first
  ASSERT_TRUE(shop().showUpsell(1));
  // Row 1 offers the kart first and row 2 the outfit first. Equal pictures mean the outfit is
  // found by its kind and not by its position.
  const std::string outfitFromSecond = part(MP_Shop::kUpsellOfferOutfitKartOutfit).picture;
  ASSERT_TRUE(shop().showUpsell(2));
  EXPECT_EQ(part(MP_Shop::kUpsellOfferOutfitKartOutfit).picture, outfitFromSecond);
}

// The way back is found from the item that was being sold, not from the offer, which lies in the
// special offers. For a kart that is the liveries, where suitA and kartA form a pair and the kart
// stands at index 1.
TEST_F(ShopPanels, ClosingAnUpsellReturnsToTheUpsoldPacksCategoryWithItSelected) {
  const int kart = addPack({"KartA", "Liveries", 0, 20, {{"KartLivery", "kartA"}}, {{"upsell", "Duo", GameValueCode::kString}}});
  const int suit = addPack({"SuitA", "Liveries", 0, 30, {{"DriverLivery", "suitA"}}, {}});
  const int prem = addPack({"PremPack", "PremiumDrivers", 40, 0, {{"Driver", "Prem"}}, {{"upsell", "Duo", GameValueCode::kString}}});
  addPack({"Duo", "SpecialOffers", 0, 50, {{"DriverLivery", "suitB"}, {"KartLivery", "kartB"}}, {}});
  open();
  // Index 1 is Prem, the second name in driver_info. Its Type is set before the upsell closes so
  // that the driver counts as premium when the category is chosen.
  databaseRow<DriverInfoDatabaseEntry>(1)->Type = 3;  // a premium driver
  request(0);
  ASSERT_TRUE(shop().showUpsell(kart));
  // The new category is in place as soon as this returns, although the sub-state it gives is still
  // the panel's way out.
  EXPECT_EQ(shop().closeUpsell(false), MP_Shop::kUpsellOut);
  EXPECT_EQ(shop().getCurrentCategory(), MP_Shop::kLiveries);
  ASSERT_EQ(shop().getItemCount(), 2u);
  EXPECT_EQ(shop().getItem(0)->row, suit);
  EXPECT_EQ(shop().getSelectedIndex(), 1) << "the kart half of the pair";
  EXPECT_EQ(selected().row, kart);

  // Started from the liveries this time, so landing among the premium drivers shows that the
  // category follows the pack and not the page that was open.
  ASSERT_TRUE(shop().showUpsell(prem));
  (void)shop().closeUpsell(false);
  EXPECT_EQ(shop().getCurrentCategory(), MP_Shop::kPremiumDrivers);
  EXPECT_EQ(selected().row, prem);
}

// The arguments after the request number are the pack, that it is given as a row, and that its
// upsell is wanted. The pack names no upsell, so the request falls back to the normal panel with
// the pack selected.
TEST_F(ShopPanels, AnUpsellRequestForAPackWithoutOneShowsThePackInItsCategory) {
  const int kart = addPack({"KartA", "PerkPacks", 0, 20, {{"KartLivery", "kartA"}}, {}});
  open();
  request(7, kart, 1, 1);  // request 7 sets category 5 before the upsell
  EXPECT_EQ(shop().getCurrentCategory(), MP_Shop::kPerkPacks);
  EXPECT_EQ(shop().getSubState(), MP_Shop::kPanelShown) << "not left without a panel";
  EXPECT_EQ(selected().row, kart);
}

TEST_F(ShopPanels, AnUpsellRequestOverTheGridShowsAPanelThatAnswers) {
  const int kart = addPack({"KartA", "PerkPacks", 0, 20, {{"KartLivery", "kartA"}}, {{"upsell", "Duo", GameValueCode::kString}}});
  addPack({"Duo", "Tracks", 0, 50, {{"KartLivery", "kartA"}, {"KartLivery", "kartB"}}, {}});
  open();
  // The grid is opened first, so the upsell request arrives at a shop that is already showing and
  // has to change its sub-state too.
  request(0);
  ASSERT_EQ(shop().getSubState(), MP_Shop::kGridShown);
  request(7, kart, 1, 1);
  EXPECT_EQ(shop().getSubState(), MP_Shop::kUpsellShown) << "the grid would not poll the upsell's buttons";
  // The upsell row is that of the pack being sold, KartA, and not that of the offered Duo.
  EXPECT_EQ(shop().getUpsellRow(), kart);
  // Cancel here leaves the shop, whereas an upsell reached through Buy goes back to the category
  // of its pack.
  tap(MP_Shop::kUpsellOfferCancelButton);
  settle();
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu) << "an outside upsell request closes the shop";
}

} // namespace
