// The race progress bar over a race: who gets a marker and what it shows, where a racer's lap
// puts it, the slide beside the goals bar and the modes without a bar.
#include "osd_race_test_world.h"

#include "hud/controls/osd_control_progress.h"
#include "hud/osd_control_goals.h"
#include "kart/kart.h"
#include "track/track_space.h"
#include "track/track_space_system.h"

#include <gtest/gtest.h>

namespace {

// A goals bar whose visibility state the test sets.
class OsdGoalsStandIn : public OsdControl {
public:
  OsdGoalsStandIn() : OsdControl(nullptr) {}
  int32_t getCycleState() const override { return state; }
  int32_t state = 0;
};

// The bar is handed the address of node, so a marker must stay where it was built. The fixture
// therefore holds each one through a unique_ptr, and growing the vector moves only the pointers.
struct OsdMarker {
  explicit OsdMarker(OsdControlProgressBase& bar, int i) {
    // Child names count from one while the index counts from zero: i = 0 registers "marker1".
    bar.registerChild(KtHash::djb2(("marker" + std::to_string(i + 1)).c_str()), &node);
    parts = bindTestParts(node, {"dot", "arrow", "head"});
  }
  OsdControlProgressNode node{nullptr};
  UiTestParts parts;
};

class OsdProgressTest : public OsdRaceTestWorld {
protected:
  // These values fix the numbers of the slide test: at 60 frames per second, frames 6 and 36 are
  // 0.1 s and 0.6 s, and speed 2.0 moves the slide 2/60 s each frame.
  void SetUp() override {
    setValue("osd.goals.startFrame", "6");
    setValue("osd.goals.endFrame", "36");
    setValue("osd.goals.animSpeed", "2.0");
    OsdRaceTestWorld::SetUp();
    buildCircuitRoute();
    spawnRace(7);
    settings.getCurrent().laps = 3;
    bindBar();
  }
  // Kept apart from SetUp because a test that builds the HUD again with other options has to bind
  // the bar and its children once more.
  void bindBar() {
    bind("progress_bar", bar);
    bind("goals_bar", goals);
    anim = bindTestParts(bar, {"anim"});
    start.node.col[3] = KtVector4{100.0f, 20.0f, 0.0f, 1.0f};
    end.node.col[3] = KtVector4{500.0f, 20.0f, 0.0f, 1.0f};
    bar.registerChild(KtHash::djb2("start"), &start);
    bar.registerChild(KtHash::djb2("end"), &end);
    // Clearing first lets the function run twice: the old markers are gone before new ones take
    // the same names.
    markers.clear();
    for (int i = 0; i < OsdControlProgressBase::kMarkers; ++i) markers.push_back(std::make_unique<OsdMarker>(bar, i));
  }
  // Needs the route from buildCircuitRoute, since the length is read from the first track space.
  static float lapLength() { return TrackSpaceSystem::getInstance()->getTrackSpace(0)->getVolumeListLength(0, 0); }
  // Kart i on lap lap, fraction of the way through it.
  void place(int i, int32_t lap, float fraction) {
    // Lap and distance are set together so that they agree. Distance counts whole laps from zero,
    // so lap 2 at 0.25 lies 2.25 lap lengths along.
    raceKarts[i]->getRacePosition().lap = lap;
    raceKarts[i]->getRacePosition().raceDistance = lapLength() * (static_cast<float>(lap) + fraction);
  }
  UiTestPart& part(int marker, const char* name) { return markers[marker]->parts[name]; }

  OsdControlProgressBase bar{nullptr};
  OsdGoalsStandIn goals;
  OsdNodePart start, end;
  UiTestParts anim;
  std::vector<std::unique_ptr<OsdMarker>> markers;
};

}  // namespace

TEST_F(OsdProgressTest, ALapPutsTheMarkerItsWayBetweenStartAndEnd) {
  // With a length of zero place() would give every case distance 0, and the fractions below would
  // test nothing.
  ASSERT_GT(lapLength(), 0.0f);
  const struct Case {
    const char* mode;
    int32_t lap;
    // With three laps set, lap 0 stays at the start and lap 4 at the end. Lap 3 plus 1.5
    // overshoots its lap and is held at 1. Elimination does not stop at the lap count, so there
    // lap 4 still gives its own 0.1.
    float fraction, expected;
  } cases[] = {
      {"Race", 1, 0.5f, 0.5f},  {"Race", 2, 0.25f, 0.25f}, {"Race", 0, 0.4f, 0.0f}, {"Race", 4, 0.1f, 1.0f},
      {"Race", 3, 1.5f, 1.0f},  {"Elimination", 4, 0.1f, 0.1f},
  };
  for (const Case& c : cases) {
    setMode(c.mode);
    place(1, c.lap, c.fraction);
    EXPECT_NEAR(OsdControlProgressBase::lapFraction(raceEntrants[1]), c.expected, 1e-4f)
        << c.mode << ", lap " << c.lap << " + " << c.fraction;
  }
  Entrant bare;
  EXPECT_EQ(OsdControlProgressBase::lapFraction(bare), 0.0f) << "no kart, no fraction";
}

TEST_F(OsdProgressTest, ThreeRacersGetThreeMarkersPlayersTheirHeadAndArrowAIADot) {
  // Seven racers were spawned; keeping three leaves the markers from index 3 up without a racer,
  // and those must stay hidden.
  keepRacers(3);
  raceEntrants[0].team = 2;
  runRace();
  // Visibility is checked on several frames in a row, so a marker that flickers after the first
  // one is caught too.
  for (int frame = 0; frame < 4; ++frame) {
    hudFrame();
    EXPECT_EQ(bar.getShown(), 1);
    for (int i = 3; i < OsdControlProgressBase::kMarkers; ++i) EXPECT_EQ(markers[i]->node.getShown(), 0) << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(markers[i]->node.getShown(), 1) << i;
  }
  EXPECT_STREQ(markers[0]->node.getOverrideName(), "ProgressBar.Position");
  EXPECT_TRUE(part(0, "head").shown());
  EXPECT_EQ(part(0, "head").overrideName, "DefaultDummy");
  EXPECT_TRUE(part(0, "arrow").shown());
  EXPECT_EQ(part(0, "arrow").overrideName, "TeamArrow.Marine");
  EXPECT_FALSE(part(0, "dot").shown());
  EXPECT_TRUE(part(1, "dot").shown());
  EXPECT_EQ(part(1, "dot").overrideName, "AiDot.White");
  EXPECT_FALSE(part(1, "head").shown());
  EXPECT_FALSE(part(1, "arrow").shown());
  // Flagged in an elimination race, an AI racer's dot turns red.
  setMode("Elimination");
  // Only racer 2 is flagged. Racer 1 stays white in the same frame, which shows that the colour
  // follows the racer's own flag and not the mode.
  raceKarts[2]->getProgress().eliminated = 1;
  hudFrame();
  EXPECT_EQ(part(2, "dot").overrideName, "AiDot.Red");
  EXPECT_EQ(part(1, "dot").overrideName, "AiDot.White");
}

TEST_F(OsdProgressTest, WithHeadsDisabledPlayersKeepTheirArrowOnly) {
  // The option is passed when the HUD is built, so the bar has to be bound again afterwards.
  makeHud({"Hud.DisableProgressBarHeads=true"});
  bindBar();
  runRace();
  hudFrames(2);
  EXPECT_FALSE(part(0, "head").shown());
  EXPECT_TRUE(part(0, "arrow").shown());
  EXPECT_EQ(part(0, "arrow").overrideName, "TeamArrow.White") << "no team";
  EXPECT_FALSE(part(0, "dot").shown());
}

TEST_F(OsdProgressTest, TheAnimSlidesAsideWhileTheGoalsBarIsUp) {
  runRace();
  bar.onPageReset();
  // The steps build on each other. A change of goals state costs one frame in which only the slide
  // state changes. Then each frame moves 2/60 s, so seven frames give 14/60. The whole 0.5 s takes
  // 15 frames, so the ten that follow reach 0.6 and stop there, and 16 bring the bar back.
  const struct Step {
    int32_t goals;
    int frames;
    int32_t slide;
    float time;
  } steps[] = {
      {0, 2, OsdControlProgressBase::kIn, 0.1f},         {2, 1, OsdControlProgressBase::kSlidingOut, 0.1f},
      {3, 7, OsdControlProgressBase::kSlidingOut, 0.1f + 14.0f / 60.0f},
      {3, 10, OsdControlProgressBase::kOut, 0.6f},        {0, 1, OsdControlProgressBase::kSlidingIn, 0.6f},
      {0, 16, OsdControlProgressBase::kIn, 0.1f},
  };
  for (const Step& s : steps) {
    goals.state = s.goals;
    hudFrames(s.frames);
    EXPECT_EQ(bar.getSlideState(), s.slide) << "goals " << s.goals << " after " << s.frames;
    EXPECT_NEAR(bar.getSlideTime(), s.time, 1e-4f);
    EXPECT_NEAR(anim["anim"].frame, s.time, 1e-4f);
    EXPECT_TRUE(anim["anim"].shown());
  }
}

// The page's own goals bar: the bar steps aside while a banner slides in and holds, and comes
// back once it has gone.
TEST_F(OsdProgressTest, AGoalsBannerMovesTheBarAsideUntilItHasGone) {
  OsdControlGoalsBase banner{nullptr};
  UiTestParts bannerParts = bindTestParts(banner, {"anim", "goal"});
  banner.loadTweakables();
  bind("goals_bar", banner);
  runRace();
  bar.onPageReset();
  hudFrames(2);
  EXPECT_EQ(bar.getSlideState(), OsdControlProgressBase::kIn);
  banner.enqueue(0, true);
  hudFrames(2);  // the banner starts, then slides in; the bar reads it a frame later
  ASSERT_EQ(banner.getBannerState(), OsdControlGoalsBase::kSlidingIn);
  EXPECT_EQ(bar.getSlideState(), OsdControlProgressBase::kSlidingOut);
  // The limit of 200 frames makes a banner that never ends fail at the next assertion instead of
  // hanging the test.
  for (int i = 0; i < 200 && banner.getBannerState() != OsdControlGoalsBase::kIdle; ++i) hudFrame();
  ASSERT_EQ(banner.getBannerState(), OsdControlGoalsBase::kIdle);
  // The way back takes about 16 frames, so 40 leave room for the frame by which the bar lags the
  // banner.
  hudFrames(40);
  EXPECT_EQ(bar.getSlideState(), OsdControlProgressBase::kIn);
}

TEST_F(OsdProgressTest, ThePointsGateModeNeverShowsTheBar) {
  setMode("Gates");
  runRace();
  for (int frame = 0; frame < 5; ++frame) {
    hudFrame();
    EXPECT_EQ(bar.getShown(), 0) << frame;
  }
  // The same bar appears one frame after the mode changes, so the mode is looked at during the
  // race and not just when the page opens.
  setMode("Race");
  hudFrame();
  EXPECT_EQ(bar.getShown(), 1);
}
