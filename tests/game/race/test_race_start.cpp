// The start sequences: the standing start's lights, go delay and skipped lights, and the rolling
// start's approach to the line, its message and the start as the kart crosses.
#include "race_test_world.h"

#include "framework/gamevalues/game_value.h"
#include "track/track_space_system.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Takes the race flow through its two kinds of start and notes the frame at which the race begins
// to run. For the lights, captured bus posts are paired with the frame that brought them. For the
// rolling start, a local sequence is wired to the flow and track by hand and updated beside the
// world's steps. Both sequences report sounds to one shared list, emptied before each test. A
// sequence has to be activated for the race before the flow is asked for eRaceStarting.
struct LightsPost {
  MessageRecord header;
  uint32_t lightsLeft;
  float timeToGo;
};
struct ScreenPost {
  MessageRecord header;
  Entrant* entrant;
  int32_t kind;
  uint8_t flag;
};

// Global because playSound takes a plain function, which has no fixture to write to.
std::vector<std::pair<int32_t, int32_t>> g_sounds;
void recordSound(int32_t event, int32_t other) { g_sounds.emplace_back(event, other); }

class RaceStart : public RaceTestWorld {
protected:
  void SetUp() override {
    RaceTestWorld::SetUp();
    g_sounds.clear();
    startLights.playSound = &recordSound;
  }
  // The lights from the grid: (frame, post) for every change, and the frame the race ran.
  int lights(std::vector<std::pair<int, LightsPost>>& changes, int maxFrames) {
    // Listening begins before the flow is moved, so a change posted during the requests is kept
    // too, under frame 1.
    KartPostCapture<LightsPost> capture(*bus, "STARTLIGHTSCHANGED");
    startLights.onRaceActivate();
    flow.requestRestartAsHost();
    flow.requestState(eRaceStarting);
    size_t seen = 0;
    for (int frame = 1; frame <= maxFrames; ++frame) {
      step();
      for (; seen < capture.posts.size(); ++seen) changes.emplace_back(frame, capture.posts[seen]);
      // Checked after the posts are drained, so changes from the frame that starts the race are
      // not lost.
      if (flow.getState() == eRaceRunning) return frame;
    }
    return -1;
  }
};
} // namespace

TEST_F(RaceStart, FiveLightsASecondApartThenTheGoDelay) {
  publishValues();
  startLights.activate();
  std::vector<std::pair<int, LightsPost>> changes;
  const int running = lights(changes, 60 * 10);
  ASSERT_EQ(changes.size(), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(changes[i].first, 60 * static_cast<int>(i + 1), 1) << "a light a second";
    EXPECT_EQ(changes[i].second.lightsLeft, 4 - i);
    // The time counts to the last light, not to the start: 4 at the first light, 0 at the fifth,
    // with the go delay still to run. The index is cast because 3 - 4 would wrap in unsigned
    // arithmetic.
    EXPECT_FLOAT_EQ(changes[i].second.timeToGo, 1.0f + static_cast<float>(3 - static_cast<int>(i)));
  }
  EXPECT_NEAR(running, 60 * 6, 2) << "one go delay after the last light";
  const std::vector<std::pair<int32_t, int32_t>> expected = {{17, -1}, {17, -1}, {17, -1}, {17, -1}, {17, -1}, {59, 60}, {60, 18}};
  EXPECT_EQ(g_sounds, expected) << "the lights, the go, then the start cue";
  EXPECT_EQ(startLights.startCuePlayed, 1);
}

TEST_F(RaceStart, APerLightTimeOfZeroAdvancesALightPerUpdateAndSkippedLightsStartAtFour) {
  struct Case {
    const char* name;
    int8_t skip;
    // The limits are the last light's frame plus the go delay: frame 5 and a second of 60 frames
    // with one to spare, or frame 2 and at most 7 frames when lights are skipped.
    uint32_t lights;
    int maxRunning;
  } cases[] = {{"no per-light time", 0, 5, 5 + 61}, {"Game.SkipLights", 1, 2, 2 + 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startLights.skipLightsSetting = c.skip;
    std::vector<std::pair<int, LightsPost>> changes;
    const int running = lights(changes, 60 * 10);
    ASSERT_EQ(changes.size(), c.lights);
    for (uint32_t i = 0; i < c.lights; ++i) EXPECT_EQ(changes[i].first, static_cast<int>(i + 1));
    EXPECT_EQ(changes.back().second.lightsLeft, 0u);
    // Without this, the -1 of a race that never ran would pass the upper limit.
    EXPECT_GT(running, 0);
    EXPECT_LE(running, c.maxRunning);
    startLights.onRaceDeactivate();
  }
}

TEST_F(RaceStart, ARollingStartShowsTheApproachAndStartsAsTheKartCrossesTheLine) {
  buildCircuitRoute();
  // The default of 10 is there to be overruled: the 80 expected below can come only from the entry
  // whose metadata matches the track name.
  setValue("start_modes.rolling.default_start_delta", "10.0");
  setMask("start_modes.rolling._RollingStart_instancebitmask0_", 1);
  setTyped("start_modes.rolling.RollingStart_0._metadata_", GameValueCode::kString, "circuit");
  setValue("start_modes.rolling.RollingStart_0.50cc_start_delta", "80.0");
  useDrivingTuning();
  spawnRace(7u);
  std::snprintf(settings.getCurrent().trackName, sizeof(settings.getCurrent().trackName), "circuit");
  RaceStartRollingSequence rolling;
  rolling.raceFlow = &flow;
  rolling.playSound = &recordSound;
  rolling.trackSpace = trackSpaces->getTrackSpace(0);
  rolling.activate();
  rolling.onRaceActivate();
  startLights.onRaceDeactivate();  // this race starts rolling
  raceEntrants[0].viewportMask = 1;
  KartPostCapture<ScreenPost> screen(*bus, "OSDONSCREENMESSAGE");
  flow.requestRestartAsHost();
  flow.requestState(eRaceStarting);
  ASSERT_EQ(rolling.kart, raceKarts[0]) << "the kart of viewport 0";
  EXPECT_NEAR(rolling.remainingDistance, 80.0f, 0.5f);
  const float top = raceKarts[0]->getMaxForwardSpeed();
  EXPECT_FLOAT_EQ(rolling.messageDistance, 2.0f * top);
  int frames = 0;
  float shownAt = -1.0f;
  // The cap of thirty seconds ends the loop for a kart that never arrives, and the state check
  // after it then fails.
  while (flow.getState() == eRaceStarting && frames < 60 * 30) {
    pedals(raceKarts[0], 1.0f, 0.0f, steerToLane(*raceKarts[0], 0.0f));
    // The sequence updates last in each turn, so a message seen after step() was shown by the
    // previous turn's update, and this is still the distance that update left.
    const float before = rolling.remainingDistance;
    step();
    ++frames;
    if (shownAt < 0.0f && rolling.messageShown != 0) shownAt = before;
    ASSERT_EQ(rolling.update(kStep), 0);
  }
  ASSERT_EQ(flow.getState(), static_cast<uint32_t>(eRaceRunning)) << "started on crossing the line";
  EXPECT_GT(frames, 60);
  ASSERT_EQ(screen.posts.size(), 2u);
  EXPECT_EQ(screen.posts[0].flag, 1);
  EXPECT_EQ(screen.posts[1].flag, 0) << "hidden as the race starts";
  EXPECT_EQ(screen.posts[0].kind, 1);
  EXPECT_LE(shownAt, 2.0f * top + 1.0f) << "within two seconds at top speed";
  rolling.onRaceDeactivate();
}

TEST_F(RaceStart, ATrackWithoutARollingStartStartsOnTheLineAtTheFirstUpdate) {
  buildCircuitRoute();
  useDrivingTuning();
  spawnRace(7u);
  RaceStartRollingSequence rolling;
  rolling.raceFlow = &flow;
  rolling.playSound = &recordSound;
  rolling.trackSpace = trackSpaces->getTrackSpace(0);
  rolling.activate();
  rolling.onRaceActivate();
  startLights.onRaceDeactivate();
  raceEntrants[0].viewportMask = 1;
  flow.requestRestartAsHost();
  flow.requestState(eRaceStarting);
  // No start distance was set, so one update starts the race without a step or any driving.
  EXPECT_EQ(rolling.remainingDistance, 0.0f);
  ASSERT_EQ(rolling.update(kStep), 0);
  EXPECT_EQ(flow.getState(), static_cast<uint32_t>(eRaceRunning));
  EXPECT_EQ(g_sounds.back(), std::make_pair(18, -1)) << "the start cue";
  rolling.onRaceDeactivate();
}
