// op_results in the real UI system: the paths through its sub-states for each kind of race, the
// daily verdict, the trophy tiers, taps and the continue prompt.
#include "framework/input/game_pad_input_handler.h"
#include "framework/network/network_messaging.h"
#include "overlay_test_world.h"
#include "overlays/op_results.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_star_effects.h"
#include "ui/system/ui_flow_manager.h"

#include <string>
#include <vector>

namespace {
// A star burst or radial stars that keep the colour preset they were given.
template <class Base>
class PresetStars : public Base {
public:
  using Base::Base;
  // Keeps the index without calling the base, so a test can read which preset the overlay chose;
  // -1 means none was given.
  void setColourIndex(int32_t index) override { preset = index; }
  int32_t preset = -1;
};

// Fixture for the results overlay: a test fills result(), opens the overlay and steps frames with
// runToEnd() or runUntil(), then reads what the bound controls recorded.
class OpResultsTest : public OverlayTestWorld {
protected:
  void SetUp() override {
    OverlayTestWorld::SetUp();
    // Set before start(), which begin() calls later, so a test can still replace a value between
    // SetUp and begin().
    setNumber("ui.op_results.longerPauseAtEndOfScreen", "0.5");
    setNumber("ui.op_results.trophyTextTime", "0.2");
    setNumber("ui.op_results.tapToContinueAlpha", "0.8");
    setNumber("ui.op_results.dailyFlagDelay", "0.3");
    setNumber("ui.base.ui_vfx.starBurstDuration", "0.4");
  }
  void TearDown() override {
    // install() is handed a pointer to an object local to a test; clearing it keeps the next test
    // from starting as a network race.
    NetworkMessaging::install(nullptr);
    OverlayTestWorld::TearDown();
  }
  void begin() {
    start();
    for (const char* name : {"tap_to_continue", "finish_text", "position_text", "won_text", "lost_text", "flag_anim",
                             "flag_text_anim", "trophy_anim", "trophy_override", "trophy_text_anim", "trophy_text",
                             "trophy_vfx_rays", "time_target_anim", "time_target_title", "time_target_body",
                             "time_current_anim", "time_current_title", "time_current_body"})
      named[name] = &bind(OverlayPageManager::kResults, name);
    burst = &bindStars<UiControlVfxStarBurst>("CVSB", "trophy_vfx_star_burst");
    radial = &bindStars<UiControlVfxStarRadial>("CVSR", "trophy_vfx_star_radial");
  }
  template <class Base>
  PresetStars<Base>& bindStars(const char* type, const char* name) {
    auto control = std::make_unique<PresetStars<Base>>(&services);
    // Ids follow the number of stars bound so far, 3000 for the burst and 3001 for the radial, so
    // the two never share one.
    EXPECT_EQ(control->loadProperties(records.make(type, {{"id", 3000u + uint32_t(stars.size())},
                                                            {"controlId", KtHash::djb2(name)}})),
              0);
    // The parent is linked first, so the control already belongs to its screen when onLoaded()
    // runs.
    control->setParentLink(&screenOf(OverlayPageManager::kResults));
    (void)control->onLoaded();
    // The reference is taken before the move and stays valid: the vector holds owning pointers, so
    // its growth moves the pointers and not the control.
    PresetStars<Base>& kept = *control;
    stars.push_back(std::move(control));
    return kept;
  }
  UiRaceResult& result() { return UiFlowManager::instance()->raceResult; }
  OP_Results* results() { return overlay<OP_Results>(OverlayPageManager::kResults); }
  // at() throws for a name that begin() did not bind, where operator[] would insert a null pointer
  // to be dereferenced.
  RecordingControl& child(const char* name) { return *named.at(name); }
  // Shows the overlay and runs 60 Hz frames until it is idle again; the sub-states in order.
  std::vector<uint32_t> runToEnd(int limit = 2000) {
    std::vector<uint32_t> seen;
    overlays().showOverlay(OverlayPageManager::kResults);
    // The sub-state is read before each frame and noted only when it differs from the last one.
    // The limit of 2000 frames, about 33 s, ends the loop if the overlay never becomes idle.
    for (int i = 0; i < limit && results()->getState() != UiPage::kIdle; ++i) {
      if (seen.empty() || seen.back() != results()->getSubState()) seen.push_back(results()->getSubState());
      frame(1.0f / 60.0f);
    }
    // The frame that makes the overlay idle may also have changed the sub-state, and the loop has
    // then ended without reading it.
    if (seen.empty() || seen.back() != results()->getSubState()) seen.push_back(results()->getSubState());
    return seen;
  }
  // Runs frames until the sub-state is s (false when it never comes).
  bool runUntil(uint32_t s, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      // Tested before stepping, so a sub-state already reached costs no frame, and the caller gets
      // control before any frame has been spent in a newly seen one.
      if (results()->getSubState() == s) return true;
      frame(1.0f / 60.0f);
    }
    return false;
  }

  std::map<std::string, RecordingControl*> named;
  std::vector<std::unique_ptr<UiControl>> stars;
  PresetStars<UiControlVfxStarBurst>* burst = nullptr;
  PresetStars<UiControlVfxStarRadial>* radial = nullptr;
};

TEST_F(OpResultsTest, EachKindOfRaceRunsItsPathAndEndsIdle) {
  struct Case {
    const char* name;
    bool network, daily, won, eventProgress;
    std::vector<uint32_t> path;
  };
  // Sub-states 6 to 8 need event progress in a race that is neither networked nor daily: the
  // network race and the won daily both have progress and still skip them. A daily also goes from
  // 1 straight to 5, without 2 to 4.
  const Case cases[] = {
      {"network race", true, false, false, true, {0, 1, 2, 3, 4, 5, 9}},
      {"daily won", false, true, true, true, {0, 1, 5, 9}},
      {"daily lost", false, true, false, false, {0, 1, 5, 9}},
      {"event race", false, false, false, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"race without event progress", false, false, false, false, {0, 1, 2, 3, 4, 5, 9}},
  };
  begin();
  // Hub and messaging live outside the loop because install() keeps hold of them by pointer. The
  // later cases install null, so nothing points at them when the test returns.
  LoopbackNetworkHub hub(1);
  NetworkMessaging local(&hub, 1), other(&hub, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkMessaging::install(c.network ? &local : nullptr);
    // A fresh result for each case, so that no flag of the previous race carries over into the
    // next path.
    result() = UiRaceResult();
    result().challengeRace = c.daily ? 1 : 0;
    result().challengePassed = c.won ? 1 : 0;
    result().eventProgress = c.eventProgress ? 1 : 0;
    EXPECT_EQ(runToEnd(), c.path);
    EXPECT_EQ(results()->getState(), UiPage::kIdle);
    EXPECT_FALSE(overlays().isOverlayOnScreen(OverlayPageManager::kResults));
    for (const auto& entry : named) EXPECT_EQ(entry.second->getShown(), 0) << entry.first << " hidden at the end";
  }
}

TEST_F(OpResultsTest, TheDailyVerdictShowsTheTargetAndOnlyAWinnersTime) {
  begin();
  ASSERT_NE(UiCommon::instance(), nullptr);
  // The separator goes between the seconds and the hundredths: 83.25 s is one minute, 23 seconds
  // and 25 hundredths, shown as 01:23,25.
  UiCommon::instance()->secondsSeparator = ",";  // as the boot localises it
  for (bool won : {false, true}) {
    SCOPED_TRACE(won ? "won" : "lost");
    result() = UiRaceResult();
    result().challengeRace = 1;
    result().challengePassed = won ? 1 : 0;
    result().dailyTargetTime = 83.25f;
    result().dailyPlayerTime = 79.5f;
    overlays().showOverlay(OverlayPageManager::kResults);
    frame(1.0f / 60.0f);
    EXPECT_EQ(child("time_target_body").getShown(), 1);
    EXPECT_EQ(child("time_target_body").text, "01:23,25");
    EXPECT_FALSE(child("time_target_body").localised) << "a time, not a key";
    EXPECT_EQ(child("time_target_title").text, "lng_target_time");
    EXPECT_EQ(child("lost_text").getShown(), won ? 0 : 1);
    EXPECT_EQ(child("lost_text").text, "lng_lose");
    EXPECT_EQ(child("won_text").getShown(), won ? 1 : 0);
    // The player's own time appears only on a win; the target time above it is shown for both
    // verdicts.
    EXPECT_EQ(child("time_current_body").getShown(), won ? 1 : 0);
    EXPECT_EQ(child("time_current_anim").getShown(), won ? 1 : 0);
    if (won) {
      EXPECT_EQ(child("time_current_body").text, "01:19,50");
    }
    EXPECT_EQ(child("finish_text").getShown(), 0) << "a daily challenge has no finish caption";
    EXPECT_EQ(child("position_text").getShown(), 0);
    (void)runToEnd();
  }
}

TEST_F(OpResultsTest, TrophyTiersGiveTheirIconPresetAndCue) {
  struct Case {
    int32_t position;
    const char* icon;
    int32_t preset, cue;
  };
  // Positions count from zero: 0 is gold, 1 and 2 are silver, and 3 onwards is bronze, with 7
  // standing for a place well past the podium.
  const Case cases[] = {{0, "TrophyIcons.Gold", 9, 383},   {1, "TrophyIcons.Silver", 8, 384},
                        {2, "TrophyIcons.Silver", 8, 384}, {3, "TrophyIcons.Bronze", 7, 385},
                        {7, "TrophyIcons.Bronze", 7, 385}};
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    result() = UiRaceResult();
    result().position = c.position;
    result().eventProgress = 1;
    // Cases share cues, silver's 384 for instance being played by two of them, so each compares
    // with the count from before its own showing.
    const uint32_t before = cuesPlayed(c.cue);
    overlays().showOverlay(OverlayPageManager::kResults);
    ASSERT_TRUE(runUntil(OP_Results::kTrophyIn));
    EXPECT_EQ(child("trophy_override").overrideName, c.icon);
    EXPECT_EQ(burst->preset, c.preset);
    EXPECT_EQ(radial->preset, c.preset);
    EXPECT_EQ(cuesPlayed(c.cue), before + 1);
    EXPECT_EQ(child("trophy_text").text, "lng_trophy_awarded");
    // The text key counts from one, so position 0 gives lng_hud_pos1 and position 7 gives
    // lng_hud_pos8.
    EXPECT_EQ(results()->getPositionText(), "lng_hud_pos" + std::to_string(c.position + 1));
    (void)runToEnd();
  }
}

TEST_F(OpResultsTest, TheFlagAndPositionStepsDriveTheirAnimations) {
  begin();
  result() = UiRaceResult();
  result().position = 4;
  const uint32_t starts = cuesPlayed(21);
  overlays().showOverlay(OverlayPageManager::kResults);
  // The cue has been played by showOverlay() itself, before a single frame has run.
  EXPECT_EQ(cuesPlayed(21), starts + 1);
  frame(0.25f);  // half of the 0.5 s flag-in
  // The recorded position is in seconds at 60 animation frames a second: halfway through the step
  // the flag is at frame 15 and the time panel at frame 35 with half its alpha.
  EXPECT_FLOAT_EQ(child("flag_anim").frame, 15.0f / 60.0f);
  EXPECT_FLOAT_EQ(child("time_target_anim").frame, 35.0f / 60.0f);
  EXPECT_FLOAT_EQ(child("time_target_anim").alpha, 0.5f);
  EXPECT_EQ(child("finish_text").getShown(), 1);
  EXPECT_EQ(child("finish_text").text, "lng_hud_msg_finish");
  ASSERT_TRUE(runUntil(OP_Results::kPosition));
  EXPECT_EQ(child("finish_text").getShown(), 0);
  EXPECT_EQ(child("position_text").getShown(), 1);
  // Position 4 counts from zero, so the key ends in 5. Unlike the daily times this text is a key
  // to be localised.
  EXPECT_EQ(child("position_text").text, "lng_hud_pos5");
  EXPECT_TRUE(child("position_text").localised);
  (void)runToEnd();
}

TEST_F(OpResultsTest, OnlyATapDuringTheTrophyRestCutsItShort) {
  begin();
  ui.getInput().setGamePad(&pad);
  result() = UiRaceResult();
  result().eventProgress = 1;
  overlays().showOverlay(OverlayPageManager::kResults);
  // Presses in the earlier steps change nothing.
  for (uint32_t s : {OP_Results::kFlagIn, OP_Results::kCaptionIn, OP_Results::kTrophyIn}) {
    ASSERT_TRUE(runUntil(s));
    pressPadA(true);
    // A frame of no length handles the press without advancing any timer, so a change of sub-state
    // here could come only from the tap.
    frame(0.0f);
    EXPECT_EQ(results()->getSubState(), s);
    // Released again so that the next pressPadA(true) counts as a new press and not as a button
    // still held down.
    pressPadA(false);
  }
  ASSERT_TRUE(runUntil(OP_Results::kTrophyRest));
  EXPECT_EQ(child("tap_to_continue").getShown(), 1);
  EXPECT_EQ(child("tap_to_continue").text, "lng_press_a_to_continue") << "a pad is connected";
  EXPECT_FLOAT_EQ(child("tap_to_continue").alpha, 0.8f);
  // Leaves 0.45 s of the rest to run, so reaching kTrophyOut in the next, zero-length frame cannot
  // be the timer's doing.
  frame(0.05f);
  pressPadA(true);
  frame(0.0f);
  EXPECT_EQ(results()->getSubState(), OP_Results::kTrophyOut) << "the rest is 0.5 s; cut at 0.05 s";
  EXPECT_EQ(child("tap_to_continue").getShown(), 0);
  pressPadA(false);
  (void)runToEnd();
  ui.getInput().setGamePad(nullptr);
}

TEST_F(OpResultsTest, TweakablesOfZeroEndTheirStepsOnTheNextFrame) {
  // Both zeros replace the values from SetUp and must be in place before begin() starts the world.
  setNumber("ui.op_results.dailyFlagDelay", "0");
  setNumber("ui.op_results.longerPauseAtEndOfScreen", "0");
  begin();
  result() = UiRaceResult();
  result().challengeRace = 1;
  overlays().showOverlay(OverlayPageManager::kResults);
  ASSERT_TRUE(runUntil(OP_Results::kFlagRest));
  frame(1.0f / 60.0f);
  EXPECT_EQ(results()->getSubState(), OP_Results::kFlagOut) << "no delay: the rest lasts one frame";
  (void)runToEnd();
  // The same result is turned from a daily into an ordinary race with progress, since only that
  // path reaches the trophy rest, whose length is the second tweakable set to zero.
  result().challengeRace = 0;
  result().eventProgress = 1;
  overlays().showOverlay(OverlayPageManager::kResults);
  ASSERT_TRUE(runUntil(OP_Results::kTrophyRest));
  frame(1.0f / 60.0f);
  EXPECT_EQ(results()->getSubState(), OP_Results::kTrophyOut);
  EXPECT_EQ(child("tap_to_continue").text, "lng_tap_to_continue_short") << "no pad";
  (void)runToEnd();
}
} // namespace
