// mp_fe_driver_select: the rows (chosen first, owned by kind, featured, more-drivers last), the
// featured drivers kept or drawn again, hidden drivers, choosing a row, and the first-driver
// tutorial's back hint, disabled shop row and one-off gem award.
#include "driver_pages_world.h"

#include "frontend/mp_driver_select.h"
#include "frontend/mp_driver_summary.h"
#include "ui/controls/ui_driver_buttons.h"

#include <algorithm>

namespace {
class DriverSelectTest : public DriverPagesWorld {
protected:
  // Default (row 0), two basic, a premium, a hidden basic and six star drivers with packs.
  void SetUp() override {
    DriverPagesWorld::SetUp();
    addDrivers({{"Default", 0}, {"Basic1", 2, "packBasic1"}, {"Basic2", 2, "packBasic2"}, {"Premium1", 3, "packPremium1"},
                {"Hidden", 2, "packHidden", true}, {"Star1", 4, "packStar1"}, {"Star2", 4, "packStar2"},
                {"Star3", 4, "packStar3"}, {"Star4", 4, "packStar4"}, {"Star5", 4, "packStar5"}, {"Star6", 4, "packStar6"}});
    addPacks({{"packBasic1", 10, 0, "Driver", "Basic1"}, {"packBasic2", 10, 0, "Driver", "Basic2"},
              {"packPremium1", 20, 0, "Driver", "Premium1", 2}, {"packHidden", 10, 0, "Driver", "Hidden"},
              {"packStar1", 50, 0, "Driver", "Star1"}, {"packStar2", 50, 0, "Driver", "Star2"},
              {"packStar3", 50, 0, "Driver", "Star3"}, {"packStar4", 50, 0, "Driver", "Star4"},
              {"packStar5", 50, 0, "Driver", "Star5"}, {"packStar6", 50, 0, "Driver", "Star6"}});
  }
  MP_DriverSelect& select() { return page<MP_DriverSelect>(14); }
  std::vector<int32_t> rowValues() {
    std::vector<int32_t> values;
    for (int32_t r = 0; r < select().getRowCount(); ++r) values.push_back(select().getRowValue(r));
    return values;
  }
  std::vector<int32_t> stars() { return {select().getFeatured(0), select().getFeatured(1), select().getFeatured(2)}; }
  bool listed(const char* driver) {
    const std::vector<int32_t> values = rowValues();
    return std::find(values.begin(), values.end(), row(driver)) != values.end();
  }
  void unlock(const char* driver) { (void)profile.unlocks.unlockItem(kUnlockDrivers, row(driver)); }
  // To the summary of the row's driver and back.
  void viewAndReturn(int32_t listRow) {
    select().list().scrollTo(listRow);
    frame();
    pressPanel(OP_DriverPanel::kMainButton);
    settle();
    ASSERT_EQ(current(), 15);
    pressHelp(1);
    settle();
    ASSERT_EQ(current(), 14);
  }
};

TEST_F(DriverSelectTest, RowsRunChosenOwnedThenFeaturedAndEndOnMoreDrivers) {
  start();
  unlock("Basic2");
  unlock("Star4");
  unlock("Premium1");
  unlock("Star5");
  unlock("Star6");
  push(14);
  const std::vector<int32_t> values = rowValues();
  ASSERT_GE(values.size(), 5u);
  EXPECT_EQ(values.front(), 0) << "the chosen driver first";
  EXPECT_EQ(values.back(), MP_DriverSelect::kMoreDrivers) << "more drivers last";
  EXPECT_EQ(std::vector<int32_t>(values.begin() + 1, values.begin() + 6),
            (std::vector<int32_t>{row("Star4"), row("Star5"), row("Star6"), row("Basic2"), row("Premium1")}))
      << "owned stars, then owned basics, then owned premiums, in table order";
  // the featured: three of the locked stars in table order, then a locked basic
  EXPECT_EQ(values[6], select().getFeatured(0));
  EXPECT_TRUE(select().getFeatured(0) < select().getFeatured(1) && select().getFeatured(1) < select().getFeatured(2));
  EXPECT_EQ(select().getFeatured(3), row("Basic1"));
  EXPECT_EQ(values.size(), 6u + 4u + 1u) << "three stars and a basic featured; no locked premium of tiers 0-1 or 3";
  UiButtonDriver& more = *select().getRowButton(int32_t(values.size()) - 1);
  EXPECT_STREQ(more.getImageFile(), "more_drivers.tga");
  EXPECT_FALSE(more.getTickShown());
  EXPECT_TRUE(select().getRowButton(0)->getTickShown()) << "the profile's driver, owned";
  EXPECT_TRUE(select().getRowButton(6)->getCostShown()) << "a locked driver shows its price";
  EXPECT_EQ(select().getRowButton(6)->getCostKind(), 1);
  EXPECT_FALSE(select().getRowButton(1)->getCostShown()) << "an owned one does not";
}

TEST_F(DriverSelectTest, HiddenDriversAppearOnlyOnceOwned) {
  start();
  push(14);
  EXPECT_FALSE(listed("Hidden"));
  pressHelp(1);
  settle();
  unlock("Hidden");
  push(14);
  EXPECT_TRUE(listed("Hidden"));
}

TEST_F(DriverSelectTest, ComingBackFromTheSummaryKeepsTheFeaturedDriversButDrawsAgainWhenPushed) {
  start();
  push(14);
  const std::vector<int32_t> drawn = stars();
  for (int i = 0; i < 4; ++i) {
    viewAndReturn(1);
    EXPECT_EQ(stars(), drawn) << "kept on every return";
  }
  pressHelp(1);
  settle();
  bool changed = false;
  for (int i = 0; i < 12 && !changed; ++i) {
    push(14);
    changed = stars() != drawn;
    pressHelp(1);
    settle();
  }
  EXPECT_TRUE(changed) << "a push draws the stars again";
}

TEST_F(DriverSelectTest, AFeaturedDriverBoughtMeanwhileLeavesItsSlotAndTheOthersMoveUp) {
  // three stars only: every star is featured, no candidate is left to refill a slot
  start();
  for (const char* owned : {"Star4", "Star5", "Star6"}) unlock(owned);
  push(14);
  ASSERT_EQ(stars(), (std::vector<int32_t>{row("Star1"), row("Star2"), row("Star3")}));
  select().list().scrollTo(1);
  frame();
  pressPanel(OP_DriverPanel::kMainButton);
  settle();
  unlock("Star1");  // bought elsewhere, in the shop
  pressHelp(1);
  settle();
  ASSERT_EQ(current(), 14);
  EXPECT_EQ(stars(), (std::vector<int32_t>{row("Star2"), row("Star3"), -1}));
  EXPECT_TRUE(listed("Star1")) << "now among the owned stars";
}

TEST_F(DriverSelectTest, ChoosingARowViewsItAndTheChosenDriverGoesBack) {
  start();
  push(14);
  select().list().scrollTo(4);
  frame();
  const char* name = common.getDriverDisplayNameByIndex(uint32_t(select().getRowValue(4)), 1, 0);
  EXPECT_STREQ(panel().getPillText(), name != nullptr ? name : "") << "the panel follows the centred row";
  EXPECT_EQ(common.selectedDriver, select().getRowValue(4));
  pressPanel(OP_DriverPanel::kMainButton);
  settle();
  EXPECT_EQ(current(), 15);
  EXPECT_EQ(profile.driver.driver, 0) << "viewing changes no profile driver";
  pressHelp(1);
  settle();
  select().list().scrollTo(0);
  frame();
  pressPanel(OP_DriverPanel::kMainButton);
  settle();
  EXPECT_EQ(current(), 10) << "the chosen driver goes back";
}

TEST_F(DriverSelectTest, TheShopRowAndButtonOpenTheShopCategoryGrid) {
  start();
  push(14);
  select().list().scrollTo(select().getRowCount() - 1);
  frame();
  EXPECT_STREQ(panel().getPillText(), "lng_get_more_drivers");
  pressPanel(OP_DriverPanel::kMainButton);
  pressHelp(2);
  EXPECT_EQ(shopCategories, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(current(), 14);
}

class DriverSelectTutorialTest : public DriverSelectTest {
protected:
  // The first-driver tutorial due as the page comes on; its picture closed by the player.
  void startTutorial() {
    setNumber("tutorials.gemsToAwardForCustomOutfit", "25");
    setNumber("tutorials.delayBeforeGivingGemsForOutfit", "0.5");
    start();
    profile.tutorials.completeNoofEvents = 10;
    tutorials.markDone(5);
    ASSERT_EQ(tutorials.shouldShow(12), 1);
    push(14);
    ASSERT_EQ(select().getSubState(), MP_DriverSelect::kTutorialImage);
    ASSERT_TRUE(overlays.isImageTutorialShown());
    overlays.hideImageTutorial();
    frames(0.6f);
  }
};

TEST_F(DriverSelectTutorialTest, TheGemsComeOnceAfterThePictureCloses) {
  startTutorial();
  EXPECT_EQ(profile.experience.getResource(kGems), 25u);
  EXPECT_TRUE(tutorials.isDone(13));
  EXPECT_EQ(cuesPlayed(342), 1) << "the success cue";
  EXPECT_EQ(select().getSubState(), MP_DriverSelect::kBrowsing);
  pressHelp(1);
  settle();
  push(14);
  frames(1.0f);
  EXPECT_EQ(profile.experience.getResource(kGems), 25u) << "a second visit pays nothing";
  EXPECT_FALSE(overlays.isImageTutorialShown());
}

TEST_F(DriverSelectTutorialTest, BackShowsTheHintAndOnlyBackWorks) {
  startTutorial();
  pressHelp(2);
  EXPECT_TRUE(shopCategories.empty()) << "the shop button is disabled";
  pressHelp(1);
  EXPECT_EQ(current(), 14) << "back only hints";
  EXPECT_EQ(select().getSubState(), MP_DriverSelect::kBackHint);
  EXPECT_NE(overlays.getOverlay(OverlayPageManager::kHelp)->getState(), UiPage::kIdle);
  EXPECT_NE(overlays.getOverlay(OverlayPageManager::kBackingFade)->getState(), UiPage::kIdle);
}

TEST_F(DriverSelectTutorialTest, TheMoreDriversRowShowsTheDisabledPopup) {
  startTutorial();
  select().list().scrollTo(select().getRowCount() - 1);
  frame();
  pressPanel(OP_DriverPanel::kMainButton);
  ASSERT_FALSE(popups.received.empty());
  EXPECT_STREQ(popups.received.back()->textKey, "lng_more_drivers_disabled");
  EXPECT_TRUE(shopCategories.empty());
  EXPECT_EQ(current(), 14);
}
} // namespace
