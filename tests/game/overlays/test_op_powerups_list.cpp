// op_powerups_list: the rows listed from the power-up table on every showing (only those valid
// for the list, in list-position order), the row scrolled to, the slide, and what closes it: the
// back button or a tap wholly outside the panel.
#include "driver_overlays_world.h"

#include "overlays/op_powerups_list.h"

#include <vector>

namespace {
constexpr int32_t kRoster = OverlayPageManager::kPowerupsList;

class OpPowerupsListTest : public DriverOverlaysWorld {
protected:
  void begin() {
    setNumber("ui.op_powerups_list.transitionTime", "0.2");
    // table order: the index is each power-up's button id
    addPowerups({{"Homing", true, 30}, {"Hidden", false, 0}, {"Bubble", true, 10}, {"Balloon", true, 20}, {"Secret", false, 5}});
    startDrivers();
    anim = &bind(kRoster, "transition_anim");
    title = &bind(kRoster, "panel_title");
    // The panel covers 0.2 to 0.8 on both axes and the exit button lies clear of it, so a tap can
    // hit the panel, the button at (0.9, 0.1), or neither at (0.9, 0.9).
    panel = &bindMarkerTo(kRoster, "panel_hitbox", {0.2f, 0.2f, 0.8f, 0.8f});
    exit = &bindButton("button_exit", {0.85f, 0.05f, 0.95f, 0.15f}, kRoster);
  }
  OP_PowerupsList& roster() { return *overlay<OP_PowerupsList>(kRoster); }
  std::vector<int32_t> rowIds() {
    std::vector<int32_t> ids;
    for (const UiButton* row : roster().getRows()) ids.push_back(row->getButtonId());
    return ids;
  }
  void show(int32_t preselected) {
    // Set before the showing, because the scroll to the preselected row happens as the overlay
    // opens.
    roster().preselectedId = preselected;
    overlays().showOverlay(kRoster);
    settle();
    ASSERT_EQ(roster().getState(), UiPage::kActive);
  }
  // A frame of the summary page feeding the overlay its input.
  void feed() { roster().handleInput(); }

  RecordingControl* anim = nullptr;
  RecordingControl* title = nullptr;
  MarkerControl* panel = nullptr;
  RecordingButton* exit = nullptr;
};

TEST_F(OpPowerupsListTest, OnlyListedPowerupsAppearInListPositionOrder) {
  begin();
  show(-1);
  // The listed entries have positions 30, 10 and 20 at indices 0, 2 and 3; sorted by position that
  // gives ids 2, 3, 0.
  EXPECT_EQ(rowIds(), (std::vector<int32_t>{2, 3, 0}));
  const auto* bubble = static_cast<const UiPowerupButton*>(roster().getRows()[0]);
  EXPECT_STREQ(bubble->name.c_str(), "lng_Bubble");
  EXPECT_STREQ(bubble->description.c_str(), "lng_Bubble_upsell");
  EXPECT_STREQ(bubble->icon.c_str(), "Bubble.tga");
  EXPECT_EQ(title->text, "lng_powerup_roster");
  EXPECT_TRUE(roster().getBackButton()->isShown());
  EXPECT_EQ(exit->layer, 15);
}

TEST_F(OpPowerupsListTest, APreselectedPowerupScrollsToItsRowAndOneNotListedToTheFirst) {
  begin();
  // With rows 2, 3, 0, id 3 is at row 1 and id 0 at row 2. Id 1 is in the table but not listed and
  // 42 is in no entry; both fall back to row 0.
  const struct {
    int32_t preselected, row;
  } cases[] = {{3, 1}, {0, 2}, {1, 0}, {42, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preselected);
    show(c.preselected);
    EXPECT_EQ(roster().list().getCurrentItem(), c.row);
    overlays().hideOverlay(kRoster);
    settle();
  }
}

TEST_F(OpPowerupsListTest, ItSlidesInAndOutOverItsTransitionTime) {
  begin();
  // Opened without show(), whose settling would run the slide to its end before it could be
  // measured.
  overlays().showOverlay(kRoster);
  EXPECT_FLOAT_EQ(anim->alpha, 0.0f);
  frame(0.1f);
  EXPECT_NEAR(anim->frame, 0.5f * OP_PowerupsList::kShownFrame, 1e-5f);
  EXPECT_NEAR(anim->alpha, 0.5f, 1e-5f);
  frame(0.1f);
  EXPECT_EQ(roster().getState(), UiPage::kActive);
  EXPECT_FLOAT_EQ(anim->frame, OP_PowerupsList::kShownFrame);
  overlays().hideOverlay(kRoster);
  // 0.15 s of the 0.2 s slide is three quarters of the way out, which leaves an alpha of 0.25.
  frame(0.15f);
  EXPECT_NEAR(anim->alpha, 0.25f, 1e-5f);
  frame(0.05f);
  EXPECT_EQ(roster().getState(), UiPage::kIdle);
  EXPECT_FLOAT_EQ(anim->frame, 0.0f);
}

TEST_F(OpPowerupsListTest, ATapWhollyOutsideThePanelOrTheBackButtonClosesIt) {
  begin();
  const struct {
    const char* name;
    float x, y, toX, toY;
    bool closes;
  } taps[] = {{"inside", 0.5f, 0.5f, -1.0f, -1.0f, false},
              {"begun inside, ended outside", 0.5f, 0.5f, 0.9f, 0.9f, false},
              {"begun outside, ended inside", 0.9f, 0.9f, 0.5f, 0.5f, false},
              {"wholly outside", 0.9f, 0.9f, -1.0f, -1.0f, true},
              {"the back button", 0.9f, 0.1f, -1.0f, -1.0f, true}};
  for (const auto& t : taps) {
    SCOPED_TRACE(t.name);
    show(-1);
    tap(t.x, t.y, t.toX, t.toY);
    feed();
    // Checked before any further frame: a closing overlay is in kOff while it slides out, and
    // reaches kIdle only after that.
    EXPECT_EQ(roster().getState(), t.closes ? UiPage::kOff : UiPage::kActive);
    overlays().hideOverlay(kRoster);
    settle();
  }
}

TEST_F(OpPowerupsListTest, EachShowingBuildsItsRowsAnewAndAHideGivesThemBack) {
  begin();
  // Counted after begin(), so the blocks held by the world and its controls are in the baseline
  // and only what a showing takes is compared.
  const uint64_t before = pool.liveBlocks();
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing);
    show(-1);
    EXPECT_EQ(rowIds(), (std::vector<int32_t>{2, 3, 0})) << "no rows of the last showing";
    overlays().hideOverlay(kRoster);
    settle();
    EXPECT_TRUE(roster().getRows().isEmpty());
    EXPECT_EQ(pool.liveBlocks(), before) << "every row given back";
    EXPECT_FALSE(roster().getBackButton()->isShown());
  }
}
} // namespace
