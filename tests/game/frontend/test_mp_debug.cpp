// The developer pages: a value row wraps both ways and steps from its ends, the race launcher
// rebuilds its lists on every entry without duplicates (the track list once) and launches the
// chosen event, the default track when "Default" is chosen.
#include "menu_page_world.h"

#include "framework/database/race_mode_table.h"
#include "frontend/mp_debug.h"
#include "ui/system/ui_flow_manager.h"

#include <string>

namespace {
class MpDebug : public MenuPageWorld {
protected:
  void SetUp() override {
    MenuPageWorld::SetUp();
    start();
    attachTouches();
  }
  MP_Debug& launcher() { return *pageAs<MP_Debug>(MenuPageHistory::kDebug); }
};

TEST_F(MpDebug, AValueRowWrapsBothWaysAndShowsItsValue) {
  auto& row = bindPage<UiControlDebugToggle>(MenuPageHistory::kTest, "row");
  PageChild& data = bindUnder(row, "button_data");
  PageChild& title = bindUnder(row, "button_title");
  KtVector<const char*> values(&pool);
  values.removeMaximum();
  for (const char* v : {"1", "2", "3"}) ASSERT_EQ(values.append(v), 0);
  UiDebugToggle toggle(nullptr, 0, "No. Laps", &pool, false);
  toggle.setValues(values);
  toggle.setControl(&row);
  EXPECT_EQ(title.text, "No. Laps");
  const struct {
    bool forward;
    const char* shown;
  } steps[] = {{false, "3"}, {false, "2"}, {true, "3"}, {true, "1"}, {true, "2"}};
  for (const auto& step : steps) {
    step.forward ? toggle.stepForward() : toggle.stepBack();
    EXPECT_EQ(data.text, step.shown) << (step.forward ? "forward" : "back");
  }
  toggle.setControl(nullptr);
}

TEST_F(MpDebug, ATapOnAnEndStepsThatWayAndElsewhereNothing) {
  auto& row = bindPage<UiControlDebugToggle>(MenuPageHistory::kTest, "row");
  PageChild& data = bindUnder(row, "button_data");
  PageChild& left = bindUnder(row, "button_title_left_hitbox");
  PageChild& right = bindUnder(row, "button_title_right_hitbox");
  KtVector<const char*> values(&pool);
  values.removeMaximum();
  for (const char* v : {"a", "b", "c"}) ASSERT_EQ(values.append(v), 0);
  UiDebugToggle toggle(nullptr, 0, "Track", &pool, false);
  toggle.setValues(values);
  toggle.setControl(&row);
  const struct {
    bool left, right;
    const char* shown;
  } taps[] = {{true, false, "c"}, {false, true, "a"}, {false, true, "b"}, {false, false, "b"}, {true, true, "a"}};
  for (const auto& t : taps) {
    left.hit = t.left, right.hit = t.right;
    tap(0.0f);
    toggle.handleInput(ui.getInput());
    EXPECT_EQ(data.text, t.shown) << t.left << t.right;
  }
  toggle.setControl(nullptr);
}

TEST_F(MpDebug, ReenteringRebuildsTheListsWithoutDuplicatesAndDefaultLaunchesTheDefaultTrack) {
  for (int visit = 0; visit < 2; ++visit) {
    openPage(MenuPageHistory::kDebug);
    EXPECT_EQ(launcher().getLevels().count(), 41u) << visit;
    EXPECT_STREQ(launcher().getLevels()[0], "-10");
    EXPECT_STREQ(launcher().getLevels()[40], "30");
    EXPECT_EQ(launcher().getLaps().count(), 8u);
    EXPECT_EQ(launcher().getTracks().count(), 1u) << "\"Default\" and the tracks of the table (none here), once";
    EXPECT_EQ(launcher().getRaceModes().count(), uint32_t(RaceModeTable::getCount()));
    (void)MenuPageHistory::instance().popPage();
    frames(40, 0.05f);
  }
  UiFlowManager& flow = *ui.getFlowManager();
  flow.lapCount = 3, flow.eventDifficulty = 2, flow.playerLevel = -4;
  std::snprintf(flow.requestedTrack, sizeof(flow.requestedTrack), "%s", "start_track");
  openPage(MenuPageHistory::kDebug);
  EXPECT_EQ(launcher().indexOf(MP_Debug::kLaps), 2);
  EXPECT_EQ(launcher().indexOf(MP_Debug::kEventLevel), 12);
  EXPECT_EQ(launcher().indexOf(MP_Debug::kPlayerLevel), 6);
  launcher().getRow(MP_Debug::kLaps)->stepForward();
  launcher().getRow(MP_Debug::kPlayerLevel)->stepBack();
  launcher().launch();
  EXPECT_STREQ(flow.trackName, "start_track");
  EXPECT_EQ(flow.lapCount, 4);
  EXPECT_EQ(flow.eventDifficulty, 2);
  EXPECT_EQ(flow.playerLevel, -5);
  frames(20, 0.05f);  // the launcher's half-second off
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), MenuPageHistory::kLoading);
}
} // namespace

namespace {
TEST_F(MpDebug, TheSystemListShowsTheDebugSwitches) {
  openPage(MenuPageHistory::kSystem);
  auto* system = pageAs<MP_System>(MenuPageHistory::kSystem);
  const struct {
    uint8_t tutorialsOff, eventsUnlocked, cupsOpen;
    const char *tutorials, *events, *cups;
  } cases[] = {{0, 0, 0, "Tutorials (On)", "Events Locked", "Cups Blocked"},
               {1, 1, 1, "Tutorials (Off)", "Events Unlocked", "Cups Open"}};
  for (const auto& c : cases) {
    ui.getFlowManager()->tutorialsSkipped = c.tutorialsOff;
    ui.getDebugOptions().eventsUnlocked = c.eventsUnlocked;
    ui.getDebugOptions().cupsOpen = c.cupsOpen;
    frame(0.1f);
    EXPECT_STREQ(system->getRow(1)->getTextKey(), c.tutorials);
    EXPECT_STREQ(system->getRow(4)->getTextKey(), c.events);
    EXPECT_STREQ(system->getRow(5)->getTextKey(), c.cups);
    EXPECT_FALSE(system->getRow(4)->isTextLocalised());
  }
}
} // namespace
