// The shared vector helpers: horizontal angle and heading, tolerance, sign, view cone and
// moving-sphere contact times, each over a table of the documented cases.
#include "base/math/kt_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Runs pure functions from KtVector3 and KtMath on literal inputs and compares the results with
// values worked out by hand, so no test depends on another. Most tests loop over a local table and
// print the case name or input on failure, which makes adding a case a matter of adding a row. The
// rows also fix the conventions callers rely on: headings start at +z and grow towards +x, and a
// sweep without contact still writes both times.
const float kPi = 3.14159265358979f;

TEST(MathHelpers, HorizontalAngleAndHeading) {
  struct Case {
    KtVector3 a, b;
    float angle;
  };
  const Case cases[] = {
      {{0, 0, 1}, {1, 0, 0}, kPi / 2},
      {{1, 0, 0}, {0, 0, 1}, -kPi / 2},
      {{0, 5, 1}, {1, -3, 0}, kPi / 2},  // vertical parts change nothing
      {{0, 0, 2}, {0, 0, 7}, 0.0f},
      {{0, 0, 1}, {0, 0, -1}, kPi},
  };
  for (const Case& c : cases) EXPECT_NEAR(KtVector3::signedHorizontalAngle(c.a, c.b), c.angle, 1e-5f);
  // With only a y part there is no horizontal direction to measure from, and NaN is the expected
  // answer rather than 0.
  EXPECT_TRUE(std::isnan(KtVector3::signedHorizontalAngle({0, 1, 0}, {1, 0, 0}))) << "a vertical chord has no heading";

  const std::pair<KtVector3, float> headings[] = {{{0, 0, 1}, 0.0f}, {{1, 0, 0}, kPi / 2}, {{0, 0, -1}, kPi}, {{-1, 9, 0}, -kPi / 2}};
  for (const auto& [v, heading] : headings) EXPECT_NEAR(KtVector3::heading(v), heading, 1e-6f);
}

TEST(MathHelpers, NearlyEqualAndSign) {
  // The differences here are at most 0.0009 per lane and pass; 0.0011 in the next check fails, so
  // the tolerance lies between the two.
  EXPECT_TRUE(KtVector3::nearlyEqual({1, 2, 3}, {1.0009f, 1.9991f, 3}));
  EXPECT_FALSE(KtVector3::nearlyEqual({1, 2, 3}, {1, 2, 3.0011f}));
  EXPECT_TRUE(KtVector3::nearlyEqual({1, 2, 3, 5}, {1, 2, 3, -5})) << "the fourth lane is not compared";
  // Zero counts as positive, negative zero included, so a caller never gets 0 back for these
  // inputs.
  const std::pair<float, float> signs[] = {{2.0f, 1.0f}, {0.0f, 1.0f}, {-0.0f, 1.0f}, {-1e-30f, -1.0f}};
  for (const auto& [x, s] : signs) EXPECT_EQ(KtMath::sign(x), s) << x;
  EXPECT_EQ(KtMath::kUnset.x, -FLT_MAX);
  EXPECT_EQ(KtMath::kUnset.pad, 0.0f);
}

TEST(MathHelpers, ViewCone) {
  struct Case {
    const char* name;
    KtVector3 target;
    // The angle is the full opening: pi reaches pi/2 to each side, which is why {5, 0, 0} is just
    // inside and a target behind is not.
    float range, angle;
    bool inside;
  };
  const Case cases[] = {
      {"straight ahead", {0, 0, 5}, 10, 0.5f, true},
      {"beyond range", {0, 0, 11}, 10, 0.5f, false},
      {"outside a narrow cone", {3, 0, 5}, 10, 0.5f, false},
      {"a cone of pi takes the side", {5, 0, 0}, 10, kPi, true},
      {"a cone of pi takes the forward half-space", {4, 0, 0.01f}, 10, kPi, true},
      {"but not behind", {4, 0, -0.5f}, 10, kPi, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KtMath::inViewCone({0, 0, 0}, KtMath::kUnitZ, c.target, c.range, c.angle), c.inside) << c.name;
}

TEST(MathHelpers, SphereSweepTimes) {
  struct Case {
    const char* name;
    KtVector3 pa, pb, va, vb;
    float radius;
    bool meets;
    float t1, t2;
  };
  // Head on, the gap of 10 closes at 2 per unit of time, so the distance equals the radius 2 at
  // (10 - 2) / 2 = 4 and again at (10 + 2) / 2 = 6. Contact in the past still counts as meeting,
  // with negative times.
  const Case cases[] = {
      {"already touching", {0, 0, 0}, {0.5f, 0, 0}, {}, {}, 1.0f, true, 0, 0},
      {"moving apart, never touching", {0, 0, 0}, {5, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1.0f, false, 1e38f, 1e38f},
      {"head on", {0, 0, 0}, {10, 0, 0}, {1, 0, 0}, {-1, 0, 0}, 2.0f, true, 4, 6},
      {"contact in the past", {0, 0, 0}, {10, 0, 0}, {-1, 0, 0}, {1, 0, 0}, 2.0f, true, -6, -4},
      {"no relative motion", {0, 0, 0}, {5, 0, 0}, {1, 1, 1}, {1, 1, 1}, 1.0f, false, 1e38f, 1e38f},
  };
  for (const Case& c : cases) {
    // No row expects -1, so an output left unwritten shows up as a failure.
    float t1 = -1, t2 = -1;
    EXPECT_EQ(KtMath::sphereSweepTimes(c.pa, c.pb, c.va, c.vb, c.radius, t1, t2), c.meets) << c.name;
    EXPECT_NEAR(t1, c.t1, 1e-4f) << c.name;
    EXPECT_NEAR(t2, c.t2, 1e-4f) << c.name;
  }
}
} // namespace
