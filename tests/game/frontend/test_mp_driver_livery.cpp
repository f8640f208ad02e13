// The kart and outfit pages: which liveries are rows and in what order (defaults, won liveries,
// shop liveries with their owned legendary partners), buying one in place, choosing the one in
// use, and the new marks cleared on leaving.
#include "driver_pages_world.h"

#include "frontend/mp_driver_livery.h"
#include "ui/controls/ui_driver_buttons.h"

namespace {
class DriverLiveryTest : public DriverPagesWorld {
protected:
  // Kart liveries by row: 0 Stock (default), 1 Won (won by a condition), 2 Flame (shop, 30 gems,
  // linking to 3), 3 Gold (legendary), 4 Plain (shop, 10 gems), 5 Hidden (not custom).
  void SetUp() override {
    DriverPagesWorld::SetUp();
    addDrivers({{"Default", 0}});
    const char* names[] = {"Stock", "Won", "Flame", "Gold", "Plain", "Hidden"};
    collection("kart_liveries", "KartLivery", {names, names + 6});
    for (int r = 0; r < 6; ++r) {
      const std::string row = instance("kart_liveries", "KartLivery", r);
      set(row + ".IsCustom", r == 5 ? "false" : "true", GameValueCode::kBool);
      set(row + ".LocalisationName", std::string("lng_") + names[r]);
    }
    set(instance("kart_liveries", "KartLivery", 0) + ".IsDefault", "true", GameValueCode::kBool);
    collection(instance("kart_liveries", "KartLivery", 1), "UnlockCondition", {"Condition"});
    set(instance("kart_liveries", "KartLivery", 2) + ".LegendaryLink", "Gold");
    set(instance("kart_liveries", "KartLivery", 3) + ".IsLegendary", "true", GameValueCode::kBool);
    addPacks({{"packFlame", 30, 0, "KartLivery", "Flame"}, {"packPlain", 10, 0, "KartLivery", "Plain"}});
    set("ui.mp_driver_kart.sorting.sort_0", "price_asc");
  }
  void begin() {
    start();
    (void)profile.unlocks.unlockItem(kUnlockLiveries, 0);
    profile.driver.kart = KtHash::djb2("Stock");
  }
  MP_DriverKart& kart() { return page<MP_DriverKart>(17); }
  // The rows as names, a legendary partner marked with a trophy "*", a lock with "?" and the
  // livery in use with "+".
  std::string rows() {
    static const char* const kNames[] = {"Stock", "Won", "Flame", "Gold", "Plain", "Hidden"};
    std::string out;
    for (int32_t r = 0; r < kart().getRowCount(); ++r) {
      const auto& button = *static_cast<UiButtonKart*>(kart().getRowButton(r));
      out += (out.empty() ? "" : " ") + std::string(kNames[kart().getRow(r)->tableRow]);
      if (button.getTrophyShown()) out += "*";
      if (button.getIconFlag()) out += "?";
      if (button.getTickShown()) out += "+";
    }
    return out;
  }
  void own(int32_t row) { (void)profile.unlocks.unlockItem(kUnlockLiveries, row); }
  void centre(const char* name) {
    for (int32_t r = 0; r < kart().getRowCount(); ++r)
      if (kart().getRow(r)->nameHash == KtHash::djb2(name)) kart().list().scrollTo(r);
    frame();
  }
};

TEST_F(DriverLiveryTest, WonAndLegendaryLiveriesAreListedOnlyOnceOwned) {
  begin();
  push(17);
  EXPECT_EQ(rows(), "Stock+ Plain? Flame?") << "the shop by price, nothing won yet";
  pressHelp(1);
  settle();
  own(1);
  own(3);
  push(17);
  EXPECT_EQ(rows(), "Stock+ Won Plain? Gold* Flame?") << "the legendary right before the shop livery linking to it";
  EXPECT_EQ(kart().getRowButton(1)->getButtonId(), 1);
}

TEST_F(DriverLiveryTest, AWonLiveryIsNeverPriced) {
  begin();
  own(1);
  push(17);
  centre("Won");
  EXPECT_STREQ(panel().getPillText(), "lng_Won");
  EXPECT_STREQ(panelButtonText(), "lng_use_kart");
  centre("Plain");
  EXPECT_STREQ(panelButtonText(), "lng_buy_kart");
}

TEST_F(DriverLiveryTest, BuyingKeepsThePageWithTheEquipPopupAndRefreshesTheRows) {
  begin();
  profile.experience.resources[kGems] = 12;
  push(17);
  centre("Plain");
  popups.received.clear();
  pressPanel(OP_DriverPanel::kMainButton);
  settle();
  EXPECT_EQ(current(), 17);
  EXPECT_FALSE(UiCommon::isKartLiveryLocked(KtHash::djb2("Plain")));
  EXPECT_EQ(profile.experience.getResource(kGems), 2u);
  EXPECT_EQ(rows(), "Stock+ Plain Flame?") << "the lock is gone at once";
  ASSERT_FALSE(popups.received.empty());
  EXPECT_STREQ(popups.received.back()->textKey, "lng_equip_purchase_body");
  EXPECT_STREQ(panelButtonText(), "lng_use_kart");
}

TEST_F(DriverLiveryTest, ChoosingALiveryTakesItIntoUseAndTheOneInUseGoesBackWithoutSaving) {
  begin();
  own(4);
  push(17);
  centre("Stock");
  pressPanel(OP_DriverPanel::kMainButton);
  settle();
  EXPECT_EQ(current(), 10);
  const int savesOnLeaving = saves.saves;
  EXPECT_EQ(cuesPlayed(229), 1);
  push(17);
  centre("Plain");
  const int before = saves.saves;
  pressPanel(OP_DriverPanel::kMainButton);
  EXPECT_EQ(profile.driver.kart, KtHash::djb2("Plain"));
  EXPECT_EQ(saves.saves, before + 1) << "a new livery is saved";
  EXPECT_EQ(savesOnLeaving, 1) << "only the leaving page's save when the livery in use was chosen";
}

TEST_F(DriverLiveryTest, LeavingClearsEveryNewMarkOfItsCategory) {
  begin();
  own(4);
  own(1);
  (void)profile.unlocks.unlockItem(kUnlockOutfits, 0);
  ASSERT_TRUE(profile.unlocks.isItemNew(kUnlockLiveries, 4));
  push(17);
  pressHelp(1);
  settle();
  EXPECT_FALSE(profile.unlocks.isItemNew(kUnlockLiveries, 4));
  EXPECT_FALSE(profile.unlocks.isItemNew(kUnlockLiveries, 1));
  EXPECT_TRUE(profile.unlocks.isItemNew(kUnlockOutfits, 0)) << "the outfit page's marks stay";
}
} // namespace

namespace {
class DriverOutfitTest : public DriverPagesWorld {
protected:
  // Outfits by row: 0 Suit (default), 1 Racer (owned custom), 2 Cape (not custom).
  void SetUp() override {
    DriverPagesWorld::SetUp();
    addDrivers({{"Default", 0}});
    const char* names[] = {"Suit", "Racer", "Cape"};
    collection("driver_liveries", "DriverLivery", {names, names + 3});
    for (int r = 0; r < 3; ++r) {
      set(instance("driver_liveries", "DriverLivery", r) + ".IsCustom", r == 2 ? "false" : "true", GameValueCode::kBool);
      set(instance("driver_liveries", "DriverLivery", r) + ".LocalisationTitle", std::string("lng_") + names[r]);
    }
    set(instance("driver_liveries", "DriverLivery", 0) + ".IsDefault", "true", GameValueCode::kBool);
    start();
    (void)profile.unlocks.unlockItem(kUnlockOutfits, 0);
    (void)profile.unlocks.unlockItem(kUnlockOutfits, 1);
    (void)profile.unlocks.unlockItem(kUnlockLiveries, 0);
    profile.driver.outfit = KtHash::djb2("Suit");
  }
  MP_DriverOutfit& outfit() { return page<MP_DriverOutfit>(16); }
};

TEST_F(DriverOutfitTest, TheOutfitPageTakesAnOutfitIntoUseBesideThePortrait) {
  push(14);
  push(15);
  ASSERT_EQ(portrait().getState(), UiPage::kActive);
  push(16);
  EXPECT_NE(portrait().getState(), UiPage::kActive) << "the outfit page's own pictures replace it";
  EXPECT_EQ(outfit().getRowCount(), 2) << "the default first, then the owned custom outfit";
  EXPECT_EQ(outfit().getRow(0)->nameHash, KtHash::djb2("Suit"));
  EXPECT_TRUE(static_cast<UiButtonDriver*>(outfit().getRowButton(0))->getTickShown());
  EXPECT_STREQ(panel().getPillText(), "lng_Suit") << "the outfit in use under the centre";
  outfit().list().scrollTo(1);
  frame();
  EXPECT_STREQ(panelButtonText(), "lng_use_outfit");
  pressPanel(OP_DriverPanel::kMainButton);
  settle();
  EXPECT_EQ(profile.driver.outfit, KtHash::djb2("Racer"));
  EXPECT_EQ(cuesPlayed(228), 1);
  EXPECT_EQ(current(), 15);
  EXPECT_EQ(portrait().getState(), UiPage::kActive) << "shown again at once for the summary";
  EXPECT_FALSE(profile.unlocks.isItemNew(kUnlockOutfits, 1)) << "leaving cleared the outfits' new marks";
  EXPECT_TRUE(profile.unlocks.isItemNew(kUnlockLiveries, 0)) << "not the karts'";
}
} // namespace
