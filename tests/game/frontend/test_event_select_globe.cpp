// The event-select globe's arithmetic: the drag past the incline limit and its spring back, the
// fling threshold, the azimuth's range, the ways a turn chooses round the globe, the eased turn,
// a pin's angles and the faults of the overshoot's root and of a pin at the centre.
#include "frontend/event_select_globe.h"

#include "frontend/event_location.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {
// Exercises the globe's maths without a UI: each test sets angles on a fresh EventSelectGlobe,
// calls the drag, spin or turn functions and compares the resulting angles in radians. Drags are
// divided by the radius, so with a radius of 100 a drag of 10 is 0.1 radians. A fling goes through
// drag, release and updateSpin in that order, while a turn is set up by setUpTurnTo and then
// sampled by animate at chosen times. The last test covers the event record's pin offset and
// reset.
constexpr float kPi = EventSelectGlobe::kPi;
constexpr float kTwoPi = EventSelectGlobe::kTwoPi;
constexpr float kRadius = 100.0f;

// One set of numbers shared by the tests, on which their expected values rest: the incline limit
// of 0.2 and the fling threshold of 2 show up again as literals in the case tables.
GlobeTuning tuning() {
  GlobeTuning t;
  t.friction = 4.0f;
  t.thresholdSpeed = 2.0f;
  t.maxIncline = 0.2f;
  t.absMaxIncline = 0.6f;
  t.springConstant = 0.04f;  // sqrt 0.2
  t.clampSpeed = 60.0f;
  return t;
}
} // namespace

TEST(EventSelectGlobeDrag, PastTheLimitOnlyTheSoftenedShareOfTheFingerMoves) {
  // With a spring constant of 0.04 this is 1 - e^-5, about 0.9933. A drag of 20 from 0.1 first
  // uses 0.1 to reach the limit of 0.2, and the other 0.1 is scaled to 0.0993, giving 0.2993.
  const float soft = 1.0f - std::exp(-1.0f / std::sqrt(0.04f));
  EXPECT_FLOAT_EQ(EventSelectGlobe::dragSoftening(0.04f), soft);
  struct Case {
    const char* name;
    float from, dy, expected;
  } cases[] = {
      {"inside the limit: all of it", 0.0f, 10.0f, 0.1f},
      {"across the limit: the rest softened", 0.1f, 20.0f, 0.2f + 0.1f * soft},
      {"already past it", 0.3f, 10.0f, 0.3f + 0.1f * soft},
      {"downwards past the lower limit", -0.1f, -20.0f, -0.2f - 0.1f * soft},
      {"back toward the middle: all of it", 0.3f, -10.0f, 0.2f},
  };
  for (const Case& c : cases) {
    EventSelectGlobe globe;
    globe.inclination = c.from;
    globe.drag(0.0f, c.dy, kRadius, tuning());
    // The tolerance of 1e-6 is far below the 0.0007 between a softened and a full 0.1, so an
    // unsoftened drag would fail.
    EXPECT_NEAR(globe.inclination, c.expected, 1e-6f) << c.name;
  }
}

TEST(EventSelectGlobeDrag, ReleasedPastTheLimitItSpringsBackAndStops) {
  EventSelectGlobe globe;
  // Five drags ask for 1.0 radians in total, well beyond the limit of 0.2, so the globe is certain
  // to be released outside its range.
  for (int i = 0; i < 5; ++i) globe.drag(0.0f, 20.0f, kRadius, tuning());
  ASSERT_GT(globe.inclination, tuning().maxIncline);
  // With no finger movement in the last drag, the negative spinY checked below has to come from
  // the spring and not from a fling.
  globe.drag(0.0f, 0.0f, kRadius, tuning());  // the finger rests before lifting
  globe.release(tuning());
  EXPECT_LT(globe.spinY, 0.0f) << "pushed back toward the limit";
  int frames = 0;
  while ((globe.spinX != 0.0f || globe.spinY != 0.0f) && frames < 600) globe.updateSpin(1.0f / 30.0f, kRadius, tuning()), ++frames;
  // 600 frames of 1/30 second are 20 seconds; the cap turns a spin that never settles into a
  // failure instead of an endless loop.
  EXPECT_LT(frames, 600) << "the spin dies out";
  EXPECT_LE(std::fabs(globe.inclination), tuning().maxIncline);
}

TEST(EventSelectGlobeDrag, AFlingUnderTheThresholdLeavesTheGlobeStill) {
  struct Case {
    float dx, dy;
    // The threshold applies to each axis and is exclusive: {1.9, -1.9} is about 2.7 long yet stays
    // still, and exactly 2.0 does not spin either.
    bool spins;
  } cases[] = {{1.9f, -1.9f, false}, {2.0f, 0.0f, false}, {2.5f, 0.0f, true}, {0.0f, -3.0f, true}};
  for (const Case& c : cases) {
    EventSelectGlobe globe;
    globe.drag(c.dx, c.dy, kRadius, tuning());
    // Taken after the drag, which moves the globe itself, so the comparison sees just what the
    // spin adds.
    const float azimuth = globe.azimuth, inclination = globe.inclination;
    globe.release(tuning());
    globe.updateSpin(1.0f / 30.0f, kRadius, tuning());
    EXPECT_EQ(globe.azimuth != azimuth || globe.inclination != inclination, c.spins) << c.dx << " " << c.dy;
  }
}

TEST(EventSelectGlobeTurn, TheAzimuthStaysInItsRangeAfterAnyTurns) {
  // At radius 100 a full turn is about 628.3185, so two of these steps sit right at a whole turn,
  // where rounding could leave the azimuth at 2 pi instead of below it.
  for (float dx : {-5000.0f, -628.3185f, -1.0f, 0.5f, 628.3186f, 12345.0f}) {
    EventSelectGlobe globe;
    for (int i = 0; i < 7; ++i) globe.rotate(dx, 0.0f, kRadius, tuning());
    EXPECT_GE(globe.azimuth, 0.0f) << dx;
    EXPECT_LT(globe.azimuth, kTwoPi) << dx;
  }
  EXPECT_FLOAT_EQ(EventSelectGlobe::wrapAzimuth(-0.25f), kTwoPi - 0.25f);
  // NaN fails every ordered comparison, so it needs its own answer: 0 keeps the azimuth in range.
  EXPECT_EQ(EventSelectGlobe::wrapAzimuth(NAN), 0.0f);
}

TEST(EventSelectGlobeTurn, EachWayRoundCoversItsAngle) {
  struct Case {
    const char* name;
    float from, to;
    GlobeTurn turn;
    // The signed angle travelled, which can exceed a full turn. From 0.1 to 2 pi - 0.1 the plain
    // difference is 6.083, more than half a turn, so the shortest way is -0.2. Forwards with a
    // spin from 2 to 1 starts at -1, gains one turn to become positive and another for the spin:
    // about 11.57.
    float covered;
  } cases[] = {
      {"shortest across zero", 0.1f, kTwoPi - 0.1f, {0, 1, 0, 0, 0, 0}, -0.2f},
      {"shortest the other way", kTwoPi - 0.1f, 0.1f, {0, 1, 0, 0, 0, 0}, 0.2f},
      {"shortest inside half a turn", 1.0f, 2.0f, {0, 1, 0, 0, 0, 0}, 1.0f},
      {"forwards with a spin to a target behind", 2.0f, 1.0f, {0, 0, 1, 0, 0, 0}, -1.0f + 2.0f * kTwoPi},
      {"forwards with a spin to a target ahead", 1.0f, 2.0f, {0, 0, 1, 0, 0, 0}, 1.0f + kTwoPi},
      {"backwards to a target ahead takes an extra turn", 1.0f, 2.0f, {1, 0, 0, 0, 0, 0}, 1.0f - kTwoPi},
      {"backwards with no extra turn", 1.0f, 2.0f, {1, 0, 0, 1, 0, 0}, 1.0f},
      {"backwards to a target behind", 2.0f, 1.0f, {1, 0, 1, 0, 0, 0}, -1.0f - kTwoPi},
  };
  for (const Case& c : cases) {
    EventSelectGlobe globe;
    globe.azimuth = c.from;
    globe.setUpTurnTo(c.to, 0.0f, c.turn, tuning());
    EXPECT_NEAR(globe.turnRemaining, c.covered, 1e-5f) << c.name;
    // The target stays the plain azimuth asked for; extra turns go into turnRemaining alone.
    EXPECT_NEAR(globe.targetAzimuth, c.to, 1e-6f) << c.name;
  }
}

TEST(EventSelectGlobeTurn, WithoutOvershootTheTurnEasesOutOnTheParabola) {
  EventSelectGlobe globe;
  globe.azimuth = 1.0f;
  globe.setUpTurnTo(2.0f, 0.0f, GlobeTurn{0, 1, 0, 0, 0, 0}, tuning());
  // k is 1 here, the signed angle still to cover. The parabola starts at 2 - 1 = 1, and halfway,
  // at t = 0.4, it is at 2 - 0.25 = 1.75.
  const float T = 0.8f, k = globe.turnRemaining;
  EXPECT_FLOAT_EQ(globe.approach(T, 0.0f, false), T) << "m = T";
  for (float t : {0.0f, 0.2f, 0.4f, 0.79f}) {
    globe.animate(T, t, 0.0f, false);
    EXPECT_NEAR(globe.azimuth, 2.0f - k * ((t - T) / T) * ((t - T) / T), 1e-5f) << t;
  }
  globe.animate(T, T, 0.0f, false);
  // Compared exactly: at the end of the turn the azimuth is the target itself, with no rounding
  // left over from the curve.
  EXPECT_EQ(globe.azimuth, 2.0f);
}

TEST(EventSelectGlobeTurn, AnOvershootPeaksPastTheTargetAndSettlesThere) {
  EventSelectGlobe globe;
  globe.azimuth = 1.0f;
  globe.setUpTurnTo(2.0f, 0.0f, GlobeTurn{0, 1, 0, 0, 0, 0}, tuning());
  // m is the moment of the peak. It has to fall inside the turn, so that there is time left to
  // come back to the target.
  const float T = 1.0f, m = globe.approach(T, 0.25f, true);
  ASSERT_GT(m, 0.0f);
  ASSERT_LT(m, T);
  globe.animate(T, m, 0.25f, true);
  EXPECT_NEAR(globe.azimuth, 2.25f, 1e-5f) << "target + |k B|";
}

// A negative turn whose overshoot is larger than the angle left took the square root of a
// negative number; the root's argument is held at 0 and the globe stays finite.
TEST(EventSelectGlobeTurn, ANegativeTurnWithALargeOvershootStaysFinite) {
  // The turn is -0.1, so 0.05 is an overshoot smaller than the angle and the other two are larger.
  for (float overshoot : {0.05f, 0.5f, 2.0f}) {
    EventSelectGlobe globe;
    globe.azimuth = 2.0f, globe.inclination = 0.0f;
    globe.setUpTurnTo(1.9f, 0.0f, GlobeTurn{0, 1, 0, 0, 0, 0}, tuning());
    ASSERT_LT(globe.turnRemaining, 0.0f);
    EXPECT_TRUE(std::isfinite(globe.approach(1.0f, overshoot, false))) << overshoot;
    for (float t = 0.0f; t < 1.0f; t += 0.1f) {
      globe.animate(1.0f, t, overshoot, false);
      EXPECT_TRUE(std::isfinite(globe.azimuth)) << overshoot << " at " << t;
      EXPECT_GE(globe.azimuth, 0.0f);
      EXPECT_LT(globe.azimuth, kTwoPi);
    }
  }
}

TEST(EventSelectGlobeAngles, APinsAnglesComeFromItsPositionOnTheSphere) {
  struct Case {
    const char* name;
    KtVector4 base, offset;
    float azimuth, inclination;
  } cases[] = {
      {"facing the viewer", {0, 0, 5, 0}, {0, 0, 0, 0}, 0.0f, 0.0f},
      {"a quarter turn round", {5, 0, 0, 0}, {0, 0, 0, 0}, -kPi / 2.0f, 0.0f},
      {"on top", {0, 5, 0, 0}, {0, 0, 0, 0}, 0.0f, -kPi / 2.0f},
      {"moved by its offset", {0, 0, 5, 0}, {5, 0, -5, 0}, -kPi / 2.0f, 0.0f},
      // an offset that lands the pin on the centre had no direction (acos of 0 / 0)
      {"at the centre: the base's angles", {0, 0, 5, 0}, {0, 0, -5, 0}, 0.0f, 0.0f},
      {"base and pin at the centre", {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    // Started at 1 so that the cases expecting 0 prove both outputs are written, the centre cases
    // included.
    float azimuth = 1.0f, inclination = 1.0f;
    // The pin is at base plus offset: {0, 0, 5} and {5, 0, -5} add up to {5, 0, 0}, which gives
    // the same -pi / 2 as the quarter-turn case.
    EventSelectGlobe::anglesOf(c.base, c.offset, azimuth, inclination);
    EXPECT_NEAR(azimuth, c.azimuth, 1e-5f) << c.name;
    EXPECT_NEAR(inclination, c.inclination, 1e-5f) << c.name;
  }
}

TEST(EventSelectGlobeAngles, ATurnToAnEventTiltsTowardItWithinTheLimit) {
  struct Case {
    // The target is the negated sum of event inclination and adjustment, held within 0.2 either
    // way: 0.1 and 0.05 give -0.15, while 0.5 would give -0.5 and stops at -0.2.
    float eventInclination, adjustment, target;
  } cases[] = {{0.1f, 0.0f, -0.1f}, {0.1f, 0.05f, -0.15f}, {0.5f, 0.0f, -0.2f}, {-0.9f, 0.0f, 0.2f}};
  for (const Case& c : cases) {
    GlobeTuning t = tuning();
    t.inclinationAdjustment = c.adjustment;
    EventSelectGlobe globe;
    // A start other than 0 keeps the remaining angle apart from the target: for a target of -0.1
    // it is -0.15.
    globe.inclination = 0.05f;
    globe.setUpTurnTo(0.0f, c.eventInclination, GlobeTurn{}, t);
    EXPECT_NEAR(globe.targetInclination, c.target, 1e-6f) << c.eventInclination;
    EXPECT_NEAR(globe.turnRemainingInclination, c.target - 0.05f, 1e-6f);
  }
}

TEST(EventLocationRecord, ANudgeKeepsThePinOnItsSphereAndResetKeepsTheFlag) {
  EventLocation location;
  std::snprintf(location.flagName, sizeof(location.flagName), "%s", "Flags.France");
  location.offset = {0, 0, 0, 0};
  // This is the pin's base position, 10 from the origin; the sphere itself is centred on the
  // origin, and the offset is measured from this point.
  const KtVector4 centre{0, 0, 10, 0};
  // Unchecked, the nudge would put the pin at {3, 0, 10}, about 10.44 from the origin; it has to
  // be brought back to a distance of 10.
  location.nudgeOnSphere({3, 0, 0, 0}, centre);
  const KtVector4 p{location.offset.x + centre.x, location.offset.y + centre.y, location.offset.z + centre.z, 0};
  EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 10.0f, 1e-4f);
  EXPECT_GT(location.offset.x, 0.0f);
  const KtVector4 before = location.offset;
  // a push onto the sphere's centre gives no direction: the pin stays where it was
  location.nudgeOnSphere({-before.x - centre.x, -before.y - centre.y, -before.z - centre.z, 0}, centre);
  EXPECT_EQ(location.offset.x, before.x);
  EXPECT_EQ(location.offset.z, before.z);
  location.valid = 1, location.eventId = 4, location.trophies = 2;
  location.reset();
  EXPECT_EQ(location.valid, 0);
  EXPECT_EQ(location.eventId, -1);
  EXPECT_EQ(location.trophies, 0);
  EXPECT_STREQ(location.flagName, "Flags.France");
  location.daily = 1;
  EXPECT_EQ(location.getPinKey(), 0xCA472E10u);
}
