// mp_fe_driver_summary: back and the driver details, taking a driver into use or buying it (and a
// purchase that falls short), perk slots of locked drivers, the first-perk tutorial's award, the
// tutorial hints, the kart and outfit pages reached from the driver in use, and the driver in
// use of a profile that never chose one.
#include "driver_pages_world.h"

#include "frontend/mp_driver_perks.h"
#include "frontend/mp_driver_select.h"
#include "frontend/mp_driver_summary.h"
#include "ui/controls/ui_driver_buttons.h"

namespace {
class DriverSummaryTest : public DriverPagesWorld {
protected:
  // Default and Owned are owned; Star (40 gems) is not.
  void SetUp() override {
    DriverPagesWorld::SetUp();
    addDrivers({{"Default", 0}, {"Owned", 2, "packOwned"}, {"Star", 4, "packStar"}});
    addPacks({{"packOwned", 10, 0, "Driver", "Owned"}, {"packStar", 40, 0, "Driver", "Star"}});
  }
  void begin() {
    start();
    (void)profile.unlocks.unlockItem(kUnlockDrivers, row("Owned"));
  }
  // The summary of that driver, reached from the driver list.
  void view(const char* driver) {
    push(14);
    MP_DriverSelect& select = page<MP_DriverSelect>(14);
    for (int32_t r = 0; r < select.getRowCount(); ++r)
      if (select.getRowValue(r) == row(driver)) select.list().scrollTo(r);
    frame();
    pressPanel(OP_DriverPanel::kMainButton);
    settle();
    ASSERT_EQ(current(), 15);
  }
  MP_DriverSummary& summary() { return page<MP_DriverSummary>(15); }
};

TEST_F(DriverSummaryTest, BackClosesAnOwnedDriversDetailsButLeavesALockedDriver) {
  begin();
  view("Owned");
  EXPECT_EQ(panel().getMode(), OP_DriverPanel::kSummary);
  panel().setMode(OP_DriverPanel::kDetailsOpening);
  settle();
  ASSERT_EQ(panel().getMode(), OP_DriverPanel::kDetails);
  pressHelp(1);
  settle();
  EXPECT_EQ(current(), 15) << "the details closed instead";
  EXPECT_EQ(panel().getMode(), OP_DriverPanel::kSummary);
  pressHelp(1);
  settle();
  EXPECT_EQ(current(), 14);

  view("Star");
  EXPECT_EQ(panel().getMode(), OP_DriverPanel::kDetails) << "a locked driver's details are open at once";
  pressHelp(1);
  settle();
  EXPECT_EQ(current(), 14);
}

TEST_F(DriverSummaryTest, TakingAnOwnedDriverIntoUseIsTheOnlyDriverChange) {
  begin();
  view("Owned");
  EXPECT_EQ(profile.driver.driver, 0) << "the driver pages before it change nothing";
  pressPanel(OP_DriverPanel::kMainButton);
  settle();
  EXPECT_EQ(profile.driver.driver, row("Owned"));
  EXPECT_EQ(current(), 10) << "back to the event select";
  EXPECT_EQ(saves.saves, 1);
  EXPECT_EQ(cuesPlayed(230), 1) << "the driver-chosen cue";
}

TEST_F(DriverSummaryTest, BuyingALockedDriverTakesItIntoUse) {
  begin();
  profile.experience.resources[kGems] = 50;
  view("Star");
  pressPanel(OP_DriverPanel::kMainButton);
  settle();
  EXPECT_FALSE(UiCommon::isDriverLocked(row("Star")));
  EXPECT_EQ(profile.experience.getResource(kGems), 10u);
  EXPECT_EQ(profile.driver.driver, row("Star"));
  EXPECT_EQ(current(), 10);
}

TEST_F(DriverSummaryTest, APurchaseShortOfGemsLeavesThePageAndTheProfileAsTheyWere) {
  begin();
  profile.experience.resources[kGems] = 39;
  view("Star");
  popups.received.clear();
  pressPanel(OP_DriverPanel::kMainButton);
  settle();
  EXPECT_EQ(current(), 15);
  EXPECT_TRUE(UiCommon::isDriverLocked(row("Star")));
  EXPECT_EQ(profile.experience.getResource(kGems), 39u);
  EXPECT_EQ(profile.driver.driver, 0);
  EXPECT_EQ(saves.saves, 0);
  ASSERT_EQ(popups.received.size(), 1u) << "the purchase's own shortfall pop-up";
  EXPECT_STREQ(popups.received[0]->textKey, "lng_currency_not_enough_gems");
}

TEST_F(DriverSummaryTest, APerkSlotOfALockedDriverOnlyShowsItsPopup) {
  begin();
  view("Star");
  popups.received.clear();
  pressPanel(OP_DriverPanel::kPerkSlot0 + 1);
  settle();
  EXPECT_EQ(current(), 15);
  ASSERT_EQ(popups.received.size(), 1u);
  EXPECT_STREQ(popups.received[0]->textKey, "lng_tap_perk_unowned");
}

TEST_F(DriverSummaryTest, APerkSlotOfAnOwnedDriverOpensThePerksPageOnThatSlot) {
  begin();
  view("Owned");
  pressPanel(OP_DriverPanel::kPerkSlot2);
  settle();
  EXPECT_EQ(current(), 18);
  EXPECT_EQ(page<MP_DriverPerks>(18).getTargetSlot(), 2);
}

class FirstPerkTutorialTest : public DriverSummaryTest {
protected:
  // A perk slot tapped with the first-perk tutorial due; ownsOne: the player has a perk already.
  void tapSlotInTutorial(bool ownsOne) {
    addPerk(11, 0);
    addPerk(12, 1);
    begin();
    if (ownsOne) ownPerk(12, 1);
    profile.tutorials.completeNoofEvents = 2;  // the first-perk tutorial is due
    ASSERT_EQ(tutorials.shouldShow(5), 1);
    view("Owned");
    // the tutorial's option: the perk cards answer, the main button does not
    EXPECT_FALSE(panel().button(OP_DriverPanel::kBuyButton)->isEnabled());
    EXPECT_TRUE(panel().button(OP_DriverPanel::kPerkButton0)->isEnabled());
    EXPECT_NE(overlays.getOverlay(OverlayPageManager::kHelp)->getState(), UiPage::kIdle) << "the go-to-perks hint";
    pressPanel(OP_DriverPanel::kPerkSlot0);
    settle();
    EXPECT_EQ(current(), 18);
    EXPECT_EQ(profile.unlocks.getTotalCount(kUnlockPerks), 1u) << "one perk to equip, never none";
  }
};

TEST_F(FirstPerkTutorialTest, APlayerWithoutPerksIsGivenACommonOne) {
  tapSlotInTutorial(false);
  EXPECT_EQ(profile.unlocks.getItemCount(kUnlockPerks, 11), 1u);
}

TEST_F(FirstPerkTutorialTest, APlayerWithAPerkIsGivenNothing) {
  tapSlotInTutorial(true);
  EXPECT_EQ(profile.unlocks.getItemCount(kUnlockPerks, 12), 1u);
}

TEST_F(DriverSummaryTest, HighlightsFollowTheTutorials) {
  begin();
  struct Case {
    uint32_t events;
    bool perkDone, driverDone, viewingChosen;
    int32_t highlight;
  } const cases[] = {{1, false, false, false, 0}, {2, false, false, true, 4}, {10, true, false, true, 6},
                     {10, true, false, false, 0}, {10, true, true, true, 0}};
  for (const Case& c : cases) {
    profile.tutorials.completeNoofEvents = c.events;
    if (c.perkDone) tutorials.markDone(5);
    if (c.driverDone) tutorials.markDone(12);
    EXPECT_EQ(MP_DriverSummary::chooseHighlight(c.viewingChosen), c.highlight) << c.events << " " << c.viewingChosen;
  }
}

TEST_F(DriverSummaryTest, TheDriverInUseReachesItsOutfitAndKartPages) {
  begin();
  push(14);
  push(15);  // the chosen driver's summary
  ASSERT_TRUE(summary().isViewingChosen());
  pressPanel(OP_DriverPanel::kOutfitArea);
  settle();
  EXPECT_EQ(current(), 16);
  pressHelp(1);
  settle();
  ASSERT_EQ(current(), 15);
  pressPanel(OP_DriverPanel::kKartArea);
  settle();
  EXPECT_EQ(current(), 17);
  pressHelp(1);
  settle();
  pressHelp(1);
  settle();
  ASSERT_EQ(current(), 10);
  view("Owned");
  pressPanel(OP_DriverPanel::kKartArea);
  settle();
  EXPECT_EQ(current(), 15) << "another driver's summary has no kart page";
}

// A profile that never chose a driver races with Default; here Default is not the first row, so
// nothing may read "no driver" as row 0.
class FreshProfileDriverTest : public DriverPagesWorld {
protected:
  void SetUp() override {
    DriverPagesWorld::SetUp();
    addDrivers({{"Owned", 2, "packOwned"}, {"Default", 0}, {"Star", 4, "packStar"}});
    addPacks({{"packOwned", 10, 0, "Driver", "Owned"}, {"packStar", 40, 0, "Driver", "Star"}});
  }
};

TEST_F(FreshProfileDriverTest, TheDriverTabOpensDefaultAsTheDriverInUseAndItsChangeOpensTheList) {
  start();
  (void)profile.unlocks.unlockItem(kUnlockDrivers, row("Default"));
  profile.driver.driver = -1;
  // past the first run and every tutorial, whose hints hold the help row
  profile.tutorials.completeNoofEvents = 2;
  for (int32_t id = 2; id <= UiTutorialFlags::kLastShown; ++id) UiTutorials::markDone(id);
  settle();
  ASSERT_EQ(current(), 10);
  frames(2.0f);  // the licence bar comes in before the page takes input
  EXPECT_EQ(common.getSelectedDriver(), row("Default"));
  pressHelp(5);
  settle();
  ASSERT_EQ(current(), 15);
  EXPECT_EQ(common.getSelectedDriver(), row("Default"));
  EXPECT_TRUE(page<MP_DriverSummary>(15).isViewingChosen());
  EXPECT_STREQ(panelButtonText(), "lng_driver_change");
  pressPanel(OP_DriverPanel::kMainButton);
  settle();
  ASSERT_EQ(current(), 14) << "a change opens the driver list";
  EXPECT_EQ(profile.driver.driver, -1) << "nothing taken into use";
  MP_DriverSelect& select = page<MP_DriverSelect>(14);
  ASSERT_GT(select.getRowCount(), 1);
  for (int32_t r = 0; r < select.getRowCount(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(select.getRowButton(r)->getTickShown(), select.getRowValue(r) == row("Default")) << "the tick on the driver in use";
  }
  EXPECT_EQ(select.getRowValue(0), row("Default")) << "the chosen driver leads the list";
  EXPECT_EQ(panelButtonText(), nullptr) << "the driver in use has no view button";
}
} // namespace
