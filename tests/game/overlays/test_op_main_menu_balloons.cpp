// The main-menu background's balloons, confetti and bursts: a golden hash of every piece's
// placement over ten seconds, spawning, the followed tilt, the lean, the tap-to-pop with its
// burst slots, and data that leaves the divisors at zero.
#include "main_menu_test_world.h"

#include "base/time/kt_random.h"
#include "ui/system/ui_input.h"

#include <algorithm>
#include <cstring>

namespace {
// Checks the balloon layer of the main-menu background at two levels. The golden test runs whole
// UI frames and hashes the resulting matrices; the other simulation tests call the layer's update
// directly with a seeded random generator and inspect its slots. Values are written by tune()
// before begin() starts the world and loads them, and step() then advances one frame. Touches go
// through the background's handler, while a flag on the balloon image controls decides which
// balloon is hit.
constexpr float kFrame = 1.0f / 60.0f;

// Tuning in the shape the game data has: balloons rise, confetti falls.
const std::pair<const char*, const char*> kTuning[] = {
    {"windChangeDeviation", "0.5"}, {"maxWind", "1"}, {"maxTiltAngle", "30"},
    {"balloons.upwardsVelocity", "0.1"}, {"balloons.minBalloonMass", "1"}, {"balloons.maxBalloonMass", "2"},
    {"balloons.minBalloonSpawnTime", "0.5"}, {"balloons.maxBalloonSpawnTime", "1.5"},
    {"balloons.bottomOfScreenMargin", "-0.1"}, {"balloons.topOfScreenMargin", "0.1"},
    {"balloons.horizontalScreenMargin", "0.1"}, {"balloons.minDepth", "0"}, {"balloons.maxDepth", "1"},
    {"balloons.scaleFactorAtMaxX", "1.5"}, {"balloons.maxBalloonAngle", "20"},
    {"balloons.angularVelocityFactor", "2"}, {"balloons.popTime", "0.3"}, {"confetti.downwardsVelocity", "-0.1"},
    {"confetti.minConfettiMass", "0.5"}, {"confetti.maxConfettiMass", "1"}, {"confetti.minConfettiSpawnTime", "0.1"},
    {"confetti.maxConfettiSpawnTime", "0.3"}, {"confetti.verticalScreenMargin", "0.1"},
    {"confetti.horizontalScreenMargin", "0.1"}, {"confetti.minDepth", "0"}, {"confetti.maxDepth", "1"},
    {"confetti.angularVelocityFactor", "1"}, {"confetti.scaleFactorAtMaxX", "1.2"},
    {"confetti.burst.lifetime", "1"}, {"confetti.burst.alphaOffTime", "0.5"}, {"confetti.burst.outVelocity", "0.3"},
    {"confetti.burst.spawnOffset", "0.05"}, {"confetti.burst.outAngularVelocity", "3"},
    {"confetti.burst.minBurstConfettiMass", "0.2"}, {"confetti.burst.maxBurstConfettiMass", "0.4"}};

// Every touch has the same position in the middle of the screen, so the tests differ in the touch
// kind and the hittable flags, not in where the finger is.
UiTouch touchOfKind(int32_t phase) {
  UiTouch touch;
  touch.phase = phase;
  touch.position = KtVector4{0.5f, 0.5f, 0.0f, 0.0f};
  return touch;
}

// Drives the layer without the page's own frame. The pieces live in the layer's fixed slots, and a
// test may overwrite a slot between steps to set up an exact situation.
class MainMenuLayer : public MainMenuTestWorld {
protected:
  void tune(std::initializer_list<std::pair<const char*, const char*>> changes = {}) {
    for (const auto& value : kTuning) setNumber((std::string("ui.mp_main_menu.") + value.first).c_str(), value.second);
    // Written after the defaults, so a changed value replaces the default of the same name.
    for (const auto& value : changes) setNumber((std::string("ui.mp_main_menu.") + value.first).c_str(), value.second);
  }
  void begin() {
    startWithPictures();
    // The layer's update takes plain control pointers in control order; this array borrows them
    // from the menu and must be filled before the first step.
    for (int32_t i = 0; i < MainMenuBalloons::kControls; ++i) all[i] = menu[i];
    layer().loadTweakables();
  }
  MainMenuBalloons& layer() { return background()->getBalloons(); }
  // The defaults are one frame at 60 per second, no tilt, and orientation 3, in which the tilt
  // keeps its sign.
  void step(float tilt = 0.0f, int32_t orientation = 3, float dt = kFrame) {
    layer().update(dt, tilt, orientation, random, all);
  }
  // A balloon that stays where it is put (no lift with mass min + max).
  void placeBalloon(int32_t i, float x, float y, float z) {
    MainMenuBalloons::Balloon& b = layer().balloon(i);
    // Starts from a blank balloon so that no angle, pop state or timer of an earlier occupant
    // survives.
    b = MainMenuBalloons::Balloon{};
    b.active = 1, b.mass = 3.0f, b.position = KtVector4{x, y, z, 0.0f};
  }
  uint32_t activeBursts() {
    uint32_t n = 0;
    // Adds the flags themselves, so the sum is a count as long as active is 0 or 1.
    for (int32_t i = 0; i < MainMenuBalloons::kBursts; ++i) n += layer().burst(i).active;
    return n;
  }

  // The fixed seed gives each test the same sequence of random numbers on every run.
  KtRandom random{1234u};
  UiControl* all[MainMenuBalloons::kControls] = {};
};
} // namespace

TEST_F(MainMenuLayer, TenSecondsOfPiecesKeepTheirGoldenPlacements) {
  tune();
  startWithPictures();
  MenuPageHistory::instance().pushPage(MenuPageHistory::kFrontEndMainMenu);
  overlays().showMainMenuBackground(0, 1);
  for (int32_t i = 0; i < MainMenuBalloons::kBalloons; ++i)
    control(MainMenuBalloons::kBalloonImageControls + i).hittable = true;
  uint64_t hash = 1469598103934665603ull;
  uint32_t shownPieces = 0;
  uint32_t shownBursts = 0;
  for (int n = 0; n < 600; ++n) {
    frame(kFrame);
    // Taps at frames 50, 150 and so on up to 550, six in all, spread out so that bursts start and
    // end within the hashed time.
    if (n % 100 == 50) background()->handleTouch(touchOfKind(UiInput::kTap));
    for (int32_t i = MainMenuBalloons::kBalloonControls; i < MainMenuBalloons::kControls; ++i) {
      const MenuControl& c = control(i);
      // Hidden controls may still carry the matrix of an earlier frame, so they stay out of the
      // hash.
      if (c.getShown() == 0 || !c.hasMatrix) continue;
      ++shownPieces;
      shownBursts += i >= MainMenuBalloons::kBurstControls ? 1u : 0u;
      ASSERT_TRUE(isFinite(c.matrix)) << i;
      const auto* bytes = reinterpret_cast<const uint8_t*>(&c.matrix);
      // Xor, then multiply, with the unsigned result wrapping. The hash depends on byte order and
      // on the order of the controls, and a change in the lowest bit of one float changes it.
      for (size_t b = 0; b < sizeof(KtMatrix4); ++b) hash = (hash ^ bytes[b]) * 1099511628211ull;
    }
  }
  // Guards against a golden hash of an almost empty scene: 6000 pieces in 600 frames means more
  // than ten on screen on average.
  EXPECT_GT(shownPieces, 6000u) << "balloons and confetti were on screen";
  EXPECT_GT(shownBursts, 100u) << "and the taps burst balloons";
  EXPECT_EQ(hash, 5673633192778920450ull) << hash;
}

TEST_F(MainMenuLayer, AnEmptySkyFillsOnTheFirstFrame) {
  tune();
  begin();
  // One frame is far below the minimum balloon spawn time of 0.5 s, yet the first slot fills
  // because the sky is empty.
  step();
  EXPECT_EQ(layer().balloon(0).active, 1);
  EXPECT_EQ(layer().getBalloonSpawnTimer(), 0.0f);
  uint32_t confetti = 0;
  for (int32_t i = 0; i < MainMenuBalloons::kConfetti; ++i) confetti += layer().confetti(i).active;
  // Confetti also starts with a single piece, not with all of its slots at once.
  EXPECT_EQ(confetti, 1u);
  EXPECT_EQ(control(MainMenuBalloons::kBalloonControls).getShown(), 1);
  EXPECT_EQ(control(MainMenuBalloons::kBalloonImageControls).imageFolder, "ui//main_menu//");
  EXPECT_EQ(control(MainMenuBalloons::kBalloonImageControls).overrideName, "DefaultDummy");
  EXPECT_EQ(control(MainMenuBalloons::kBalloonImageControls).alpha, 1.0f);
}

TEST_F(MainMenuLayer, AFullSkyWaitsAndTheFirstFreedSlotFillsAtOnce) {
  // Without lift or wind the placed balloons stay inside the box, so no slot is freed by accident.
  tune({{"balloons.upwardsVelocity", "0"}, {"windChangeDeviation", "0"}});
  begin();
  for (int32_t i = 0; i < MainMenuBalloons::kBalloons; ++i) placeBalloon(i, 0.0f, 0.0f, 0.0f);
  // 120 frames are 2 s, past the longest spawn time of 1.5 s.
  for (int n = 0; n < 120; ++n) step();
  EXPECT_NEAR(layer().getBalloonSpawnTimer(), 2.0f, 1e-3f) << "no slot: the timer keeps growing";
  layer().balloon(7).position.y = 1.0f;  // above the box: leaves on the next frame
  step();
  // The slot is freed in one frame and filled in the next, so it can be seen empty in between.
  EXPECT_EQ(layer().balloon(7).active, 0);
  step();
  EXPECT_EQ(layer().balloon(7).active, 1) << "the timer is far past any threshold";
  // The box bottom of -0.36 plus the margin of -0.1.
  EXPECT_FLOAT_EQ(layer().balloon(7).position.y, -0.46f) << "spawned at the bottom less its margin";
  EXPECT_EQ(layer().getBalloonSpawnTimer(), 0.0f);
}

TEST_F(MainMenuLayer, BalloonsSpawnBetweenTheEdgesAndConfettiAcrossTheWidenedBox) {
  // pieces leave at once, so a piece spawns every frame
  tune({{"balloons.upwardsVelocity", "100"}, {"confetti.downwardsVelocity", "-1000"},
        {"balloons.minBalloonSpawnTime", "0"}, {"balloons.maxBalloonSpawnTime", "0.001"},
        {"confetti.minConfettiSpawnTime", "0"}, {"confetti.maxConfettiSpawnTime", "0.001"}});
  begin();
  const MainMenuBalloons::Box& box = layer().getBox();
  // The start values lie outside the reachable range (at most 0.639 plus 0.1 on either side), so
  // the first piece found replaces them.
  float balloonMin = 1, balloonMax = -1, confettiMin = 1, confettiMax = -1;
  for (int n = 0; n < 3000; ++n) {
    step();
    for (int32_t i = 0; i < MainMenuBalloons::kBalloons; ++i) {
      const MainMenuBalloons::Balloon& b = layer().balloon(i);
      // Exact equality picks out balloons still at their spawn height; one that has already moved
      // no longer matches.
      if (b.active != 0 && b.position.y == box.bottom - 0.1f)
        balloonMin = std::min(balloonMin, b.position.x), balloonMax = std::max(balloonMax, b.position.x);
    }
    for (int32_t i = 0; i < MainMenuBalloons::kConfetti; ++i) {
      const MainMenuBalloons::Piece& p = layer().confetti(i);
      if (p.active != 0 && p.position.y == box.top + 0.1f)
        confettiMin = std::min(confettiMin, p.position.x), confettiMax = std::max(confettiMax, p.position.x);
    }
  }
  EXPECT_GE(balloonMin, box.left);
  EXPECT_LT(balloonMax, box.right);
  // The range checks alone would pass if everything started in the middle; this one demands starts
  // close to the left edge too.
  EXPECT_LT(balloonMin, box.left + 0.05f);
  EXPECT_GE(confettiMin, box.left - 0.1f);
  EXPECT_LT(confettiMax, box.right + 0.1f);
  EXPECT_LT(confettiMin, box.left - 0.05f) << "confetti also starts beyond the edges";
  EXPECT_GT(confettiMax, box.right + 0.05f);
}

TEST_F(MainMenuLayer, LandscapeRightFlipsTheTiltAndPortraitKeepsHowItWasReached) {
  tune();
  begin();
  struct Case {
    int32_t orientation;
    float followed;  // of a device tilt of 0.2
  };
  // The order of the rows matters. Orientation 4 reverses the tilt, and 1 or 2 reached directly
  // from 4 keeps it reversed. Going on from 2 to 1 gives +0.2 again, because only the orientation
  // just before counts.
  const Case sequence[] = {{3, 0.2f}, {4, -0.2f}, {1, -0.2f}, {3, 0.2f}, {1, 0.2f},
                           {4, -0.2f}, {2, -0.2f}, {1, 0.2f}, {5, 0.2f}};
  for (const Case& c : sequence) {
    step(0.2f, c.orientation);
    EXPECT_FLOAT_EQ(layer().getFollowedTilt(), c.followed) << "orientation " << c.orientation;
  }
  EXPECT_EQ(layer().getOrientation(), 5);
  EXPECT_EQ(layer().getPreviousOrientation(), 1);
  // 1.5 radians is well beyond the limit of 30 degrees, about 0.524 radians.
  step(1.5f, 3);
  EXPECT_FLOAT_EQ(layer().getFollowedTilt(), 30.0f * MainMenuBalloons::kPi / 180.0f) << "limited to maxTiltAngle";
}

TEST_F(MainMenuLayer, WithoutMaxTiltAngleUpIsStraightUp) {
  tune({{"maxTiltAngle", "0"}});
  begin();
  // Tilts of both signs are limited to zero, so up has to come out as exactly (0, 1).
  for (float tilt : {0.3f, -0.7f}) {
    step(tilt);
    EXPECT_EQ(layer().getFollowedTilt(), 0.0f);
    EXPECT_EQ(layer().getUp().x, 0.0f);
    EXPECT_EQ(layer().getUp().y, 1.0f);
  }
}

TEST_F(MainMenuLayer, ABalloonLeansWithinItsLimitAboutTheRealVertical) {
  tune({{"windChangeDeviation", "0"}, {"balloons.upwardsVelocity", "0"}, {"maxTiltAngle", "45"}});
  begin();
  const float limit = 20.0f * MainMenuBalloons::kPi / 180.0f;
  struct Case {
    float wind;
    float angle;
  };
  // The lean may reach 20 degrees to either side of the real vertical, and the tilt of 20 degrees
  // shifts that range on screen. Wind 1 ends at 20 - 20 = 0 degrees, wind -1 at -20 - 20 = -40
  // degrees.
  const Case cases[] = {{1.0f, 0.0f}, {-1.0f, -2.0f * limit}};
  for (const Case& c : cases) {
    // Placing the balloon anew resets its angle, so the second wind does not start from the end of
    // the first.
    placeBalloon(0, 0.0f, 0.0f, 0.5f);
    layer().setWind(c.wind);
    // Ten seconds, long enough for the balloon to come to rest against its limit.
    for (int n = 0; n < 600; ++n) step(limit);
    EXPECT_NEAR(layer().balloon(0).angle, c.angle, 1e-5f) << "wind " << c.wind;
  }
}

TEST_F(MainMenuLayer, ATapByKindPopsBurstsOrDoesNothing) {
  // A pop of ten seconds keeps the balloon in its popping state through the 30 steps taken later
  // in the test.
  tune({{"balloons.popTime", "10"}});
  begin();
  struct Case {
    int32_t phase;
    uint32_t bursts;
    uint8_t popped;
    uint32_t cues;
  };
  // A press bursts confetti but neither pops the balloon nor plays the cue. A tap and a double tap
  // do all three, and the remaining kinds do nothing.
  const Case cases[] = {{UiInput::kPressing, 4, 0, 0}, {UiInput::kTap, 4, 1, 1}, {UiInput::kDoubleTap, 4, 1, 1},
                        {UiInput::kHeldReleased, 0, 0, 0}, {UiInput::kPanning, 0, 0, 0},
                        {UiInput::kPanReleased, 0, 0, 0}, {UiInput::kIdle, 0, 0, 0}};
  control(MainMenuBalloons::kBalloonImageControls + 3).hittable = true;
  for (const Case& c : cases) {
    // Empties the slots so that the bursts of the previous row are not counted in this one.
    layer().clear();
    placeBalloon(3, 0.1f, 0.0f, 0.5f);
    sound.clearCalls();
    background()->handleTouch(touchOfKind(c.phase));
    EXPECT_EQ(activeBursts(), c.bursts) << "kind " << c.phase;
    EXPECT_EQ(layer().balloon(3).popped, c.popped) << "kind " << c.phase;
    EXPECT_EQ(cuesPlayed(302), c.cues) << "kind " << c.phase;
  }
  layer().clear();
  placeBalloon(3, 0.1f, 0.0f, 0.5f);
  background()->handleTouch(touchOfKind(UiInput::kTap));
  // Half a second passes: less than the burst lifetime of 1 s, so the first four bursts are still
  // active and the second tap brings the count to eight.
  for (int n = 0; n < 30; ++n) step();
  sound.clearCalls();
  background()->handleTouch(touchOfKind(UiInput::kTap));
  EXPECT_EQ(activeBursts(), 8u) << "a popping balloon bursts again";
  EXPECT_EQ(cuesPlayed(302), 1u) << "with the cue again";
  // The timer shows the 0.5 s since the first tap; the second tap did not set it back to zero.
  EXPECT_NEAR(layer().balloon(3).popTimer, 0.5f, 1e-4f) << "its pop keeps running";
  control(MainMenuBalloons::kBalloonImageControls + 3).hittable = false;
  background()->handleTouch(touchOfKind(UiInput::kTap));
  EXPECT_EQ(activeBursts(), 8u) << "no hit, nothing";
}

TEST_F(MainMenuLayer, TheNearestBalloonHitIsTheOneThatPops) {
  tune();
  begin();
  // A greater depth value is nearer. Balloons 1 and 2 tie at 0.8, and the lower slot keeps the
  // hit.
  const float depths[3] = {0.3f, 0.8f, 0.8f};
  for (int32_t i = 0; i < 3; ++i) {
    placeBalloon(i, 0.0f, 0.0f, depths[i]);
    control(MainMenuBalloons::kBalloonImageControls + i).hittable = true;
  }
  background()->handleTouch(touchOfKind(UiInput::kTap));
  EXPECT_EQ(layer().balloon(0).popped, 0);
  EXPECT_EQ(layer().balloon(1).popped, 1) << "a later balloon at the same depth does not replace it";
  EXPECT_EQ(layer().balloon(2).popped, 0);
}

TEST_F(MainMenuLayer, WithEveryBurstSlotBusyAPopReusesTheChainOfTheOldest) {
  // With a lifetime of 100 none of the ages below is old enough to end a burst, so all slots stay
  // busy.
  tune({{"confetti.burst.lifetime", "100"}});
  begin();
  // Slot 0 starts the chain at age 5, then 7, 9 and 11 each exceed the last one to join. Ages 6, 8
  // and 10 in slots 9 to 11 are older than slot 0 but do not exceed 11, so those slots are left
  // alone.
  const float ages[MainMenuBalloons::kBursts] = {5, 1, 7, 2, 9, 3, 11, 0, 4, 6, 8, 10};
  for (int32_t i = 0; i < MainMenuBalloons::kBursts; ++i) {
    layer().burst(i).active = 1;
    layer().burst(i).age = ages[i];
  }
  placeBalloon(0, 0.0f, 0.0f, 0.5f);
  control(MainMenuBalloons::kBalloonImageControls).hittable = true;
  background()->handleTouch(touchOfKind(UiInput::kTap));
  // each age that beats the chain's head in slot order joins it: 2, 4 and 6 after slot 0
  for (int32_t i = 0; i < MainMenuBalloons::kBursts; ++i) {
    const bool reused = i == 0 || i == 2 || i == 4 || i == 6;
    EXPECT_EQ(layer().burst(i).age, reused ? 0.0f : ages[i]) << "slot " << i;
  }
  // Reuse restarts four slots in place, so the number of active bursts does not change.
  EXPECT_EQ(activeBursts(), 12u);
}

TEST_F(MainMenuLayer, ABurstGrowsFromNothingAndFadesOnlyAfterAlphaOffTime) {
  tune({{"confetti.downwardsVelocity", "0"}, {"confetti.burst.outVelocity", "0"}, {"windChangeDeviation", "0"}});
  begin();
  placeBalloon(0, 0.0f, 0.0f, 0.5f);
  control(MainMenuBalloons::kBalloonImageControls).hittable = true;
  // A press makes the bursts without popping the balloon.
  background()->handleTouch(touchOfKind(UiInput::kPressing));
  // Follows the first active slot as a sample of the bursts just made.
  int32_t slot = -1;
  for (int32_t i = 0; i < MainMenuBalloons::kBursts && slot < 0; ++i)
    if (layer().burst(i).active != 0) slot = i;
  ASSERT_GE(slot, 0);
  EXPECT_EQ(layer().burst(slot).scale, 0.0f);
  MenuControl& piece = control(MainMenuBalloons::kBurstControls + slot);
  float lastScale = 0.0f;
  // 29 frames are about 0.483 s, just short of the alphaOffTime of 0.5 s.
  for (int n = 0; n < 29; ++n) {
    step();
    EXPECT_GT(layer().burst(slot).scale, lastScale);
    lastScale = layer().burst(slot).scale;
    EXPECT_EQ(piece.alpha, 1.0f) << "opaque before alphaOffTime, frame " << n;
  }
  // Now 44 frames, about 0.733 s: inside the fade that runs from 0.5 s to the lifetime of 1 s.
  for (int n = 0; n < 15; ++n) step();
  EXPECT_GT(piece.alpha, 0.0f);
  EXPECT_LT(piece.alpha, 0.8f);
  EXPECT_LT(layer().burst(slot).scale, 1.5f);
  // Now 64 frames, about 1.067 s, just past the lifetime.
  for (int n = 0; n < 20; ++n) step();
  EXPECT_EQ(layer().burst(slot).active, 0) << "gone at its lifetime";
  EXPECT_EQ(piece.getShown(), 0);
}

TEST_F(MainMenuLayer, DataThatLeavesTheDivisorsAtZeroKeepsEveryPlacementFinite) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<const char*, const char*>> values;
  };
  // every value missing; and a spin factor so small the confetti spins past any float range
  const Case cases[] = {
      {"all missing", {}},
      {"runaway spin",
       {{"windChangeDeviation", "1"}, {"maxWind", "1"}, {"confetti.angularVelocityFactor", "1e-30"},
        {"confetti.maxConfettiSpawnTime", "0.1"}, {"confetti.downwardsVelocity", "0"}}},
      {"closed box", {{"balloons.horizontalScreenMargin", "-0.639"}, {"confetti.horizontalScreenMargin", "-0.639"}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& value : c.values) setNumber((std::string("ui.mp_main_menu.") + value.first).c_str(), value.second);
    // The world starts once, in the first row; later rows rely on the two reloads below to bring
    // their values in.
    if (!started) begin();
    reloadTweakables();
    layer().loadTweakables();
    layer().clear();
    for (int32_t i = 0; i < MainMenuBalloons::kBalloons; ++i)
      control(MainMenuBalloons::kBalloonImageControls + i).hittable = true;
    for (int n = 0; n < 120; ++n) {
      // Orientations 3 and 4 alternate, so the followed tilt changes sign on every frame.
      step(0.25f, n % 2 == 0 ? 3 : 4);
      if (n == 60) background()->handleTouch(touchOfKind(UiInput::kTap));
    }
    for (int32_t i = MainMenuBalloons::kBalloonControls; i < MainMenuBalloons::kControls; ++i) {
      EXPECT_TRUE(isFinite(control(i).matrix)) << i;
      EXPECT_FALSE(std::isnan(control(i).alpha)) << i;
    }
    for (int32_t i = 0; i < MainMenuBalloons::kConfetti; ++i) {
      // The angle has to stay wrapped to one turn about zero even when the spin is enormous; the
      // small tolerance allows for rounding at the ends.
      EXPECT_GT(layer().confetti(i).angle, -MainMenuBalloons::kPi - 1e-6f);
      EXPECT_LE(layer().confetti(i).angle, MainMenuBalloons::kPi + 1e-6f);
    }
  }
}

TEST_F(MainMenuLayer, AMissingPopTimeEndsThePopAtOnce) {
  tune({{"balloons.popTime", "0"}, {"balloons.upwardsVelocity", "0"}});
  begin();
  placeBalloon(0, 0.0f, 0.0f, 0.5f);
  control(MainMenuBalloons::kBalloonImageControls).hittable = true;
  background()->handleTouch(touchOfKind(UiInput::kTap));
  step();
  EXPECT_EQ(layer().balloon(0).active, 0);
  // A pop scale that came from dividing by the zero time would not compare equal to 1.
  EXPECT_EQ(layer().balloon(0).popScale, 1.0f);
}

TEST_F(MainMenuLayer, TheBoxFollowsTheAspectRatio) {
  struct Case {
    float aspect;
    float top, right;
  };
  // The first two rows have right equal to top times aspect: 0.36 * 1.5 = 0.54. The widest row
  // expects 0.639, not the product 0.64, and the comparison is exact, so computing the value from
  // the aspect would fail here.
  const Case cases[] = {{1.3333334f, 0.432f, 0.576f}, {1.5f, 0.36f, 0.54f}, {1.7777778f, 0.36f, 0.639f}};
  for (const Case& c : cases) {
    const MainMenuBalloons::Box box = MainMenuBalloons::boxForAspect(c.aspect);
    EXPECT_EQ(box.top, c.top);
    EXPECT_EQ(box.bottom, -c.top);
    EXPECT_EQ(box.right, c.right);
    EXPECT_EQ(box.left, -c.right);
  }
}
