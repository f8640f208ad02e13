// mp_fe_driver_perks: the rows (free copies only, by tab, the buy row), equipping, replacing and
// the duplicate-class question, selling (the last copy and the list's place), the perk-cap warning
// and the first-perk tutorial's three steps.
#include "driver_pages_world.h"

#include "frontend/mp_driver_perks.h"
#include "frontend/ui_perk_controls.h"

namespace {
class DriverPerksTest : public DriverPagesWorld {
protected:
  // Perks 11 and 12 Common (12 of 11's class), 21 Rare; sell prices 5, 7, 9, 11 by rarity; three
  // slots per driver.
  void SetUp() override {
    DriverPagesWorld::SetUp();
    addDrivers({{"Default", 0}, {"Other", 2}});
    set("unlocks.experience.driverlevels.numberofperkslots", "3", GameValueCode::kIntList);
    collection("unlocks.perks.sellprices", "PerkSellPrice", {"Common", "Uncommon", "Rare", "SuperRare"});
    for (int r = 0; r < 4; ++r)
      set(instance("unlocks.perks.sellprices", "PerkSellPrice", r) + ".sellprice", std::to_string(5 + 2 * r), GameValueCode::kIntList);
    set("ui.mp_driver_perks.sorting.sort_0", "by_gvdb_index");
    addPerk(11, 0);
    addPerk(12, 0, 11);
    addPerk(21, 2);
  }
  // The perks page for slot of the Default driver, come on.
  void open(int32_t slot) {
    page<MP_DriverPerks>(18).setTargetSlot(slot);
    push(18);
  }
  MP_DriverPerks& perks() { return page<MP_DriverPerks>(18); }
  // "perk/copy" of every perk row, "buy" for the buy row.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (int32_t r = 0; r < perks().getRowCount(); ++r) {
      const UiPerkButton& b = *perks().getRow(r);
      out.push_back(b.getKind() == UiPerkButton::kBuy ? "buy" : std::to_string(b.getPerkId()) + "/" + std::to_string(b.getCopyIndex()));
    }
    return out;
  }
  void tap(int32_t row) {
    perks().tapRow(row);
    frame();
    frames(0.1f);
  }
  void press(int32_t button) {
    perks().pressButton(button);
    frame();
  }
};

TEST_F(DriverPerksTest, CopiesEquippedOnAnyDriverAreNeverRows) {
  start();
  ownPerk(11, 3);
  ownPerk(21, 1);
  profile.driver.setEquippedPerk(1, 0, 11);  // copy 0 on the other driver
  profile.driver.setEquippedPerk(0, 2, 11);  // copy 1 on this one
  open(0);
  EXPECT_EQ(rows(), (std::vector<std::string>{"11/2", "21/0", "buy"}));
  EXPECT_EQ(perks().getCurrentSlotButton()->getPerkId(), 0u) << "slot 0 is empty";
}

TEST_F(DriverPerksTest, ATabListsItsRarityAndStartsAtTheTop) {
  start();
  ownPerk(11, 2);
  ownPerk(21, 1);
  open(0);
  perks().list().scrollTo(2);
  press(3);  // the Rare tab
  EXPECT_EQ(perks().getSelectedTab(), 3);
  EXPECT_EQ(rows(), (std::vector<std::string>{"21/0", "buy"}));
  EXPECT_EQ(perks().list().centredItem(), 0);
  press(1);
  EXPECT_EQ(rows(), (std::vector<std::string>{"11/0", "11/1", "buy"}));
}

TEST_F(DriverPerksTest, EquippingFillsTheSlotAndGoesBack) {
  set("ui.mp_driver_perks.perk_equip_play_time", "0.2", GameValueCode::kFloat);
  start();
  ownPerk(21, 1);
  push(14);
  push(15);
  open(1);
  tap(0);
  ASSERT_EQ(perks().getSubState(), MP_DriverPerks::kInfoOpen);
  EXPECT_STREQ(perks().getSellPriceText(), "+9");
  press(MP_DriverPerks::kEquipButton);
  EXPECT_EQ(profile.driver.getEquippedPerk(0, 1), 21u);
  EXPECT_EQ(perks().getSubState(), MP_DriverPerks::kEquipped);
  EXPECT_EQ(cuesPlayed(226), 1);
  frames(0.3f);
  settle();
  EXPECT_EQ(current(), 15);
}

TEST_F(DriverPerksTest, ReplacingASlotDestroysTheReplacedCopy) {
  start();
  ownPerk(11, 1);
  ownPerk(21, 1);
  profile.driver.setEquippedPerk(0, 0, 11);
  open(0);
  ASSERT_EQ(rows(), (std::vector<std::string>{"21/0", "buy"}));
  tap(0);
  press(MP_DriverPerks::kEquipButton);
  ASSERT_NE(popups.shown(), nullptr);
  EXPECT_STREQ(shown().textKey, "lng_fe_perk_slot_full");
  EXPECT_EQ(profile.driver.getEquippedPerk(0, 0), 11u) << "nothing changes before the answer";
  ASSERT_TRUE(popups.press(1));  // replace
  EXPECT_EQ(profile.driver.getEquippedPerk(0, 0), 21u);
  EXPECT_EQ(profile.unlocks.getItemCount(kUnlockPerks, 11), 0u) << "the replaced copy is gone";
}

TEST_F(DriverPerksTest, ReplacingTakesTheCopyInTheSlotNotAnEarlierDriversCopy) {
  // copies are numbered across drivers: driver 0 holds copy 0, the viewed driver 1 copy 1
  start();
  (void)profile.unlocks.unlockItem(kUnlockDrivers, 1);
  ownPerk(11, 2);
  ownPerk(21, 1);
  profile.driver.setEquippedPerk(0, 2, 11);
  profile.driver.setEquippedPerk(1, 0, 11);
  common.selectedDriver = 1;
  open(0);
  EXPECT_EQ(perks().getCurrentSlotButton()->getCopyIndex(), 1u);
  tap(0);
  press(MP_DriverPerks::kEquipButton);
  ASSERT_TRUE(popups.press(1));
  EXPECT_EQ(profile.driver.getEquippedPerk(1, 0), 21u);
  EXPECT_EQ(profile.driver.getEquippedPerk(0, 2), 11u) << "the other driver keeps its copy";
  EXPECT_EQ(profile.unlocks.getItemCount(kUnlockPerks, 11), 1u);
}

TEST_F(DriverPerksTest, ASecondPerkOfOneClassOnADriverAsksFirst) {
  start();
  ownPerk(11, 1);
  ownPerk(12, 1);
  profile.driver.setEquippedPerk(0, 0, 11);
  open(1);
  ASSERT_EQ(rows(), (std::vector<std::string>{"12/0", "buy"}));
  tap(0);
  press(MP_DriverPerks::kEquipButton);
  ASSERT_NE(popups.shown(), nullptr);
  EXPECT_STREQ(shown().textKey, "lng_fe_duplicate_perk_warning");
  EXPECT_EQ(profile.driver.getEquippedPerk(0, 1), 0u);
  ASSERT_TRUE(popups.press(1));  // equip anyway
  EXPECT_EQ(profile.driver.getEquippedPerk(0, 1), 12u);
}

TEST_F(DriverPerksTest, SellingKeepsTheListARowUpAndTheLastCopyRemovesThePerk) {
  start();
  ownPerk(11, 3);
  ownPerk(21, 1);
  open(0);
  ASSERT_EQ(rows(), (std::vector<std::string>{"11/0", "11/1", "11/2", "21/0", "buy"}));
  perks().list().scrollTo(3);
  tap(3);
  press(MP_DriverPerks::kSellButton);
  ASSERT_NE(popups.shown(), nullptr);
  EXPECT_STREQ(shown().textKey, "lng_fe_sell_perk_body");
  ASSERT_TRUE(popups.press(1));
  EXPECT_EQ(profile.unlocks.getItemCount(kUnlockPerks, 21), 0u);
  EXPECT_EQ(profile.unlocks.getCategory(kUnlockPerks)->count(21), 0u) << "the item leaves with its last copy";
  EXPECT_EQ(profile.experience.getResource(kStars), 9u);
  EXPECT_EQ(rows(), (std::vector<std::string>{"11/0", "11/1", "11/2", "buy"}));
  EXPECT_EQ(perks().list().centredItem(), 2) << "a row up";
  EXPECT_EQ(cuesPlayed(217), 1);
}

TEST_F(DriverPerksTest, TwoHundredCopiesWarnAsThePageComesOn) {
  start();
  ownPerk(11, 199);
  open(0);
  EXPECT_TRUE(popups.received.empty());
  pressHelp(1);
  settle();
  popups.received.clear();  // what the event select raised as it came back on
  ownPerk(21, 1);
  open(0);
  ASSERT_EQ(popups.received.size(), 1u);
  EXPECT_STREQ(popups.received[0]->textKey, "lng_fe_toomanyperks_4");
}

TEST_F(DriverPerksTest, TheFirstPerkTutorialAllowsRowZeroThenEquipThenBack) {
  start();
  ownPerk(11, 1);
  ownPerk(21, 1);
  profile.tutorials.completeNoofEvents = 2;
  ASSERT_EQ(tutorials.shouldShow(5), 1);
  push(14);
  push(15);
  open(0);
  EXPECT_EQ(perks().getTutorialStep(), MP_DriverPerks::kChoosePerk);
  EXPECT_EQ(rows(), (std::vector<std::string>{"11/0", "21/0"})) << "no buy row";
  EXPECT_FALSE(perks().getButton(MP_DriverPerks::kSellButton)->isShown() && perks().getSubState() != MP_DriverPerks::kList);
  tap(1);
  EXPECT_EQ(perks().getSubState(), MP_DriverPerks::kList) << "only row 0";
  pressHelp(1);
  EXPECT_EQ(current(), 18) << "back is disabled";
  tap(0);
  EXPECT_EQ(perks().getTutorialStep(), MP_DriverPerks::kEquipPerk);
  press(3);
  EXPECT_EQ(perks().getSelectedTab(), 0) << "only equip";
  press(MP_DriverPerks::kEquipButton);
  EXPECT_EQ(profile.driver.getEquippedPerk(0, 0), 11u);
  EXPECT_EQ(perks().getTutorialStep(), MP_DriverPerks::kGoBack);
  EXPECT_TRUE(tutorials.isDone(5));
}
} // namespace
