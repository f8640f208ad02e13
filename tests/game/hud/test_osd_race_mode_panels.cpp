// The race-mode panels: the points-gate chain, clock, trigger and star bursts, the elimination
// clock, the fade under a goal banner, the daily-challenge timer and the pit marker.
#include "hud/osd_control_daily_timer.h"
#include "hud/osd_control_goals.h"
#include "hud/osd_control_race_modes.h"

#include "osd_control_fixture.h"

#include "framework/message_system.h"

namespace {

// Names of the child parts that the fixture binds to the panel. Each one a test looks up through
// parts[...] has to be in this list. The pips count from 0, gate00 to gate04, while the star
// bursts count from 1.
std::vector<std::string> raceModeNames() {
  std::vector<std::string> names = {"clock_base", "clock_anim", "clock_red", "clock_blue", "clock_yellow", "clock_white",
                                    "elim_clock_base", "elim_clock_anim", "elim_clock_red", "elim_clock_blue",
                                    "elim_clock_yellow", "elim_clock_white"};
  for (const char* kind : {"base", "colour"})
    for (int i = 0; i < 5; ++i) names.push_back("gate0" + std::to_string(i) + "_" + kind);
  for (const char* name : {"trigger_gate_anim", "trigger_gate_colour", "trigger_arrow_anim", "trigger_arrow_colour",
                           "trigger_text_anim", "trigger_text", "trigger_star_anim_1", "trigger_star_anim_2",
                           "trigger_star_anim_3"})
    names.push_back(name);
  return names;
}

// Owns one panel and its bound parts. Tests write the race's fields directly and then step the
// panel, so a value such as multiplierLeft stays where the test put it and does not run down over
// the updates.
class OsdRaceModePanelsTest : public OsdControlTest {
protected:
  // Calling attach(panel, ...) in the initialiser works because panel is declared before parts,
  // and members are built in declaration order. Swapping the two declarations would pass an
  // unbuilt panel to attach.
  OsdRaceModePanelsTest() : parts(attach(panel, raceModeNames())) {
    race.raceFlowState = OsdRaceState::kRaceRunning;
    race.pointsGateMode = true;
    race.pointsGateSystem = true;
    // The clock's fill is measured against this: 2 s left out of 4 gives half a clock.
    race.multiplierDuration = 4.0f;
    panel.onPageReset();
  }
  void gate(const void* forKart, int32_t kind, int32_t points, uint8_t star) {
    // Lays the message out as a header followed by its payload. The panel is handed the header's
    // address alone, so it has to find the kart, colour, points and star behind it. The field
    // order and types here must match what onGateCollision reads.
    struct {
      MessageRecord header;
      const void* kart;
      int32_t colourKind;
      int32_t points;
      uint8_t star;
    } record{{0, sizeof(record)}, forKart, kind, points, star};
    panel.onGateCollision(&record.header);
  }
  // Counts the shown pips among the five of one kind, "base" or "colour". It tells how many are up
  // but not which ones.
  int32_t shownPips(const char* kind) {
    int32_t n = 0;
    for (int i = 0; i < 5; ++i) n += parts["gate0" + std::to_string(i) + "_" + kind].shown() ? 1 : 0;
    return n;
  }

  OsdControlRaceModesBase panel{&services};
  UiTestParts parts;
};

}  // namespace

TEST_F(OsdRaceModePanelsTest, HiddenOutsideThePointsGateAndEliminationModes) {
  race.pointsGateMode = false;
  run(panel, 3, 0.1f);
  EXPECT_EQ(panel.getState(), 0);
  EXPECT_EQ(panel.getShown(), 0);
  // Elimination mode alone brings the panel back, with the points-gate mode still off.
  race.eliminationMode = true;
  run(panel, 2, 0.1f);
  EXPECT_EQ(panel.getShown(), 1);
  race.raceFlowState = 5;
  run(panel, 2, 0.1f);
  EXPECT_EQ(panel.getState(), 0) << "leaves with the running race";
}

TEST_F(OsdRaceModePanelsTest, TheChainShowsAtMostFivePips) {
  // A chain of 7 is capped at five pips. A chain of 2 still shows all five bases but colours two
  // of them. No time left, or a chain of 0 with time left, shows nothing. The panel is not reset
  // between cases, so the later rows also check that earlier pips are taken down.
  const struct {
    int32_t chain;
    float left;
    int32_t bases, colours;
  } cases[] = {{7, 2.0f, 5, 5}, {2, 2.0f, 5, 2}, {2, 0.0f, 0, 0}, {0, 2.0f, 0, 0}};
  for (const auto& c : cases) {
    race.chainCount = c.chain;
    race.multiplierLeft = c.left;
    race.gateColour = 2;
    run(panel, 2, 0.1f);
    EXPECT_EQ(shownPips("base"), c.bases) << "chain " << c.chain << ", " << c.left << " s left";
    EXPECT_EQ(shownPips("colour"), c.colours) << "chain " << c.chain << ", " << c.left << " s left";
  }
  // The chain is still 0 from the last row, so this frame is read from a pip that is hidden. Gate
  // colour 2 sits at frame 20, written in seconds at 60 frames a second.
  race.multiplierLeft = 2.0f;
  run(panel, 1, 0.1f);
  EXPECT_FLOAT_EQ(parts["gate00_colour"].frame, 20.0f / 60.0f) << "yellow";
}

TEST_F(OsdRaceModePanelsTest, TheClockFillsWithTheMultiplierAndFadesOutOverAThirdWhenItRunsOut) {
  race.chainCount = 3;
  race.multiplierLeft = 2.0f;
  race.gateColour = 0;
  // Six updates cover 0.6 s, enough for the clock to finish coming in and reach state 3, where the
  // fill can be read as 2 / 4 = 0.5 of kClockFull.
  run(panel, 6, 0.1f);
  EXPECT_EQ(panel.getClockState(), 3);
  EXPECT_TRUE(parts["clock_blue"].shown());
  EXPECT_FALSE(parts["clock_red"].shown());
  EXPECT_FLOAT_EQ(parts["clock_blue"].frame, 0.5f * OsdControlRaceModesBase::kClockFull);
  // One update is enough for the pips to vanish, while the clock moves to state 4 and needs
  // further updates to fade.
  race.multiplierLeft = 0.0f;
  panel.onPageUpdate(0.1f);
  EXPECT_EQ(shownPips("base"), 0) << "the pips go with the multiplier";
  EXPECT_EQ(panel.getClockState(), 4);
  // The 1 s limit makes a clock that is stuck in its fade fail the check below, not hang the test.
  float t = 0.0f;
  while (panel.getClockState() != 0 && t < 1.0f) panel.onPageUpdate(0.05f), t += 0.05f;
  // Time advances in steps of 0.05 s, so the end can be noticed up to one step late. The tolerance
  // is that step plus a little for rounding.
  EXPECT_NEAR(t, OsdControlRaceModesBase::kThird, 0.051f);
  panel.onPageUpdate(0.05f);
  EXPECT_FALSE(parts["clock_base"].shown());
}

TEST_F(OsdRaceModePanelsTest, AStarGatePlaysThreeBurstsATwelfthApart) {
  run(panel, 2, 0.1f);
  // A second kart gives the message a different address from the fixture's kart, which is enough
  // for the panel to ignore the gate.
  Kart other(nullptr);
  gate(&other, 2, 50, 1);
  EXPECT_EQ(panel.getTriggerState(), 0) << "another kart's gate";
  // The points text is checked before any update runs, so the collision handler itself must write
  // it.
  gate(&kart, 2, 50, 1);
  EXPECT_STREQ(panel.getPointsText(), "50");
  EXPECT_EQ(parts["trigger_text"].text, "50");
  // At 120 steps a second a twelfth of a second is exactly 10 frames and a sixth is 20. The 150
  // frames below last 1.25 s, time for all three bursts to end.
  const float dt = 1.0f / 120.0f;
  // -1 marks a burst that has not started. If one never starts, the checks on starts below fail.
  float starts[3] = {-1.0f, -1.0f, -1.0f};
  float peak[3] = {};
  for (int frame = 0; frame < 150; ++frame) {
    panel.onPageUpdate(dt);
    for (int i = 0; i < 3; ++i) {
      // Keeps the first frame on which the burst is in state 3. Later frames in that state leave
      // it alone, and only the differences between starts are compared, so the first burst's own
      // delay does not matter.
      if (starts[i] < 0.0f && panel.getStar(i).state == 3) starts[i] = static_cast<float>(frame) * dt;
      // Opacity rises and falls within the loop, so its highest value is kept; by the end the
      // burst is already back in state 0.
      peak[i] = std::max(peak[i], panel.getStar(i).opacity);
    }
  }
  ASSERT_GE(starts[0], 0.0f);
  EXPECT_NEAR(starts[1] - starts[0], 1.0f / 12.0f, dt * 1.5f);
  EXPECT_NEAR(starts[2] - starts[0], 1.0f / 6.0f, dt * 1.5f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(peak[i], 1.0f) << "burst " << i;
    EXPECT_EQ(panel.getStar(i).state, 0);
    EXPECT_FALSE(parts["trigger_star_anim_" + std::to_string(i + 1)].shown());
  }
  EXPECT_FLOAT_EQ(parts["trigger_gate_colour"].frame, 20.0f / 60.0f) << "kind 2 is yellow";
}

// Positions count from 0: with racersIn at 4 the last racer is at position 3 and gets the red
// clock, while positions 2 and 0 get the white one. A negative countdown shows no clock, even for
// the last racer.
TEST_F(OsdRaceModePanelsTest, TheEliminationClockIsRedExactlyWhileTheRacerIsLast) {
  race.pointsGateMode = false;
  race.eliminationMode = true;
  race.eliminationSystem = true;
  race.eliminationInterval = 20.0f;
  race.racersIn = 4;
  const struct {
    float countdown;
    int32_t position;
    bool base, red, white;
  } cases[] = {{10.0f, 3, true, true, false}, {10.0f, 2, true, false, true}, {10.0f, 0, true, false, true},
               {-1.0f, 3, false, false, false}};
  for (const auto& c : cases) {
    race.eliminationCountdown = c.countdown;
    entrant.score.position = c.position;
    // Hidden by hand before each case, so a white clock seen after the updates was put up in this
    // case and is not left over from the one before.
    parts["elim_clock_white"].setShown(0);
    run(panel, 2, 0.1f);
    EXPECT_EQ(parts["elim_clock_base"].shown(), c.base) << c.countdown << " s, position " << c.position;
    EXPECT_EQ(parts["elim_clock_red"].shown(), c.red) << c.countdown << " s, position " << c.position;
    EXPECT_EQ(parts["elim_clock_white"].shown(), c.white) << c.countdown << " s, position " << c.position;
  }
  // 5 s left of a 20 s interval is 0.25 of the full clock. The position is still 3 from the last
  // row, so the white clock's frame is checked while the red one is the colour in use.
  race.eliminationCountdown = 5.0f;
  run(panel, 1, 0.1f);
  EXPECT_FLOAT_EQ(parts["elim_clock_white"].frame, 0.25f * OsdControlRaceModesBase::kClockFull);
}

TEST_F(OsdRaceModePanelsTest, BasesAreTransparentWhileAGoalBannerIsIn) {
  OsdControlGoalsBase goals(&services);
  UiTestParts goalParts = attach(goals, {"anim", "goal"});
  // The panel is given no pointer to the banner. Registering it with the HUD under this element's
  // hash is the link the test sets up between them.
  hud.registerControl(OP_Hud::kElementNames[3].hash, &goals);
  goals.tweaks = {0, 30, 1.0f, 1.0f};
  goals.onPageReset();
  race.chainCount = 2;
  race.multiplierLeft = 2.0f;
  run(panel, 2, 0.1f);
  EXPECT_FLOAT_EQ(parts["gate00_base"].alpha, 1.0f);
  goals.enqueue(0, true);
  // Steps the banner alone until it holds, for at most 12 updates. The panel is not updated
  // meanwhile, so the single update after the loop must take its bases from opaque to fully
  // transparent.
  for (int i = 0; i < 12 && goals.getBannerState() != OsdControlGoalsBase::kHolding; ++i) goals.onPageUpdate(0.1f);
  ASSERT_EQ(goals.getBannerState(), OsdControlGoalsBase::kHolding);
  panel.onPageUpdate(0.1f);
  EXPECT_FLOAT_EQ(parts["gate00_base"].alpha, 0.0f);
  // The elimination clock's base turns transparent as well, although this test does not switch
  // elimination mode on.
  EXPECT_FLOAT_EQ(parts["elim_clock_base"].alpha, 0.0f);
}

TEST_F(OsdRaceModePanelsTest, TheDailyTimerShowsOnlyInARunningChallengeRace) {
  OsdControlDailyTimerBase daily(&services);
  UiTestParts timer = attach(daily, {"pill", "target", "current"});
  race.raceTime = 83.456f;
  race.dailyTarget = 90.0f;
  const struct {
    int32_t flow;
    bool challenge, shown;
  } cases[] = {{OsdRaceState::kRaceRunning, true, true}, {OsdRaceState::kRaceRunning, false, false},
               {OsdRaceState::kRaceStarting, true, false}};
  for (const auto& c : cases) {
    race.raceFlowState = c.flow;
    race.challengeMode = c.challenge;
    // Resets the timer for each case, so the pill shown by the first row cannot carry over into
    // the rows that expect it hidden.
    daily.onPageReset();
    run(daily, 2, 0.1f);
    EXPECT_EQ(timer["pill"].shown(), c.shown) << "flow " << c.flow << (c.challenge ? " Challenge" : "");
  }
  race.raceFlowState = OsdRaceState::kRaceRunning;
  race.challengeMode = true;
  run(daily, 1, 0.1f);
  // The time is cut to hundredths and not rounded: 83.456 reads 83.45, where rounding would give
  // 83.46.
  EXPECT_EQ(timer["current"].text, "83.45");
  EXPECT_EQ(timer["target"].text, "90.00");
}

TEST_F(OsdRaceModePanelsTest, ThePitMarkerNeverShows) {
  OsdControlPitMarkerBase pit(&services);
  UiTestParts marker = attach(pit, {"anim", "icon"});
  // Turned on by hand first, so the check shows that the update itself hides the marker and not
  // just that it starts hidden.
  pit.setShown(1);
  pit.onPageUpdate(0.1f);
  EXPECT_EQ(pit.getShown(), 0);
  EXPECT_FALSE(marker["icon"].shown());
}
