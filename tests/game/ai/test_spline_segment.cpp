// Catmull-Rom segments: straight and degenerate pieces, the validity of control points, arc
// length, closest parameter, distance stepping and turning.
#include "ai/spline_segment.h"

#include "base/math/kt_math.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {
const float kPi = 3.14159265358979f;

// The pad of the computed vector must be exactly 0 whatever the tolerance. An eps of 0 demands
// exact components, and NaN fails in either case.
void expectNear(const KtVector3& a, const KtVector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
  EXPECT_EQ(a.pad, 0.0f);
}

// Four points on a quarter circle of radius r round (0, 0, 0) in the xz plane, from angle a0 by step.
SplineSegment arc(float r, float a0, float step) {
  KtVector3 p[4];
  for (int i = 0; i < 4; ++i) {
    // The points sit at a0 - step, a0, a0 + step and a0 + 2 step. The segment runs between the
    // middle two, so it starts at angle a0 and turns by about one step.
    const float a = a0 + step * static_cast<float>(i - 1);
    p[i] = {r * std::cos(a), 0.0f, r * std::sin(a), 0.0f};
  }
  return SplineSegment(p);
}

TEST(SplineSegment, StraightEvenlySpacedPoints) {
  const KtVector3 p[4] = {{-10, 2, 5}, {0, 2, 5}, {10, 2, 5}, {20, 2, 5}};
  SplineSegment s(p);
  EXPECT_NEAR(s.length(), 10.0f, 1e-4f);
  // The turning is not worked out on reading, so computeTurning has to run before getTurning.
  s.computeTurning();
  EXPECT_NEAR(s.getTurning(), 0.0f, 1e-5f);
  expectNear(s.position(0.0f), p[1]);
  expectNear(s.position(1.0f), p[2]);
  expectNear(s.position(0.25f), {2.5f, 2, 5});
  expectNear(s.unitTangent(0.5f), KtMath::kUnitX);
  expectNear(s.horizontalNormal(0.5f), KtMath::kUnitZ);
  // With even spacing the derivative is constant and equals half the way from P0 to P2: (10 - -10)
  // / 2 = 10, the length covered per unit of t.
  expectNear(s.derivative(0.5f), {10, 0, 0});
  KtVector3 horizontal, full;
  s.tangents(0.3f, horizontal, full);
  expectNear(horizontal, KtMath::kUnitX);
  expectNear(full, KtMath::kUnitX);
}

TEST(SplineSegment, ValidityOfControlPoints) {
  struct Case {
    const char* name;
    KtVector3 p[4];
    KtVector3 start, end;  // position at 0 and 1
  };
  // Only the unset marker makes a point invalid; a repeated point or one at the origin does not.
  // With identity matrices the position is half of (1, t, t^2), which gives (0.5, 0, 0) at t = 0
  // and (0.5, 0.5, 0.5) at t = 1, whatever the other points are.
  const Case cases[] = {
      {"P0 = P1 at a line's first segment", {{4, 0, 0}, {4, 0, 0}, {8, 0, 0}, {12, 0, 0}}, {4, 0, 0}, {8, 0, 0}},
      {"a knot at the origin is a place like any", {{-5, 0, 0}, {0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {0, 0, 0}, {5, 0, 0}},
      {"an unset point leaves identity matrices", {KtMath::kUnset, {1, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SplineSegment s(c.p);
    expectNear(s.position(0.0f), c.start);
    expectNear(s.position(1.0f), c.end);
  }
  const KtVector3 unset[4] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, KtMath::kUnset};
  // One unset point is enough to invalidate the four, here the last where the case above had the
  // first.
  EXPECT_FALSE(SplineSegment::hasValidPoints(unset));
  SplineSegment identity(unset);
  expectNear(identity.position(0.5f), {0.5f, 0.25f, 0.125f});  // 1/2 (1, t, t^2)
}

TEST(SplineSegment, DegenerateSegmentHasZeroTangentsNotNaN) {
  // With all points equal the derivative is zero everywhere, so scaling it to unit length would
  // divide zero by zero. The tangents and the normal must come out as exact zeros instead.
  const KtVector3 p[4] = {{3, 1, 3}, {3, 1, 3}, {3, 1, 3}, {3, 1, 3}};
  SplineSegment s(p);
  expectNear(s.unitTangent(0.5f), KtMath::kZero, 0.0f);
  expectNear(s.horizontalTangent(0.5f), KtMath::kZero, 0.0f);
  expectNear(s.horizontalNormal(0.5f), KtMath::kZero, 0.0f);
  EXPECT_EQ(s.length(), 0.0f);
  s.computeTurning();
  EXPECT_EQ(s.getTurning(), 0.0f);
  float t = -1, remaining = -1;
  // A segment without length uses up none of the distance: the call succeeds, moves to t = 1 and
  // hands back all 3 units, so a caller can carry them into the next segment.
  ASSERT_TRUE(s.parameterAtDistance(0.25f, 3.0f, t, remaining));
  EXPECT_EQ(t, 1.0f);
  EXPECT_EQ(remaining, 3.0f);
  EXPECT_FALSE(std::isnan(s.closestParameter({9, 9, 9})));
}

TEST(SplineSegment, RescaledOuterPointsMatchTheInnerChord) {
  // The inner chord is 10 long. P0 moves from 1 to 10 units away from P1, and P3 from 30 to 10
  // units away from P2, each along its own direction. An outer point equal to its neighbour has no
  // direction to scale and must stay in place.
  KtVector3 p[4] = {{-1, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 0, 30}};
  SplineSegment::rescaleOuterPoints(p);
  expectNear(p[0], {-10, 0, 0});
  expectNear(p[3], {10, 0, 10});
  KtVector3 same[4] = {{2, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 0, 0}};  // zero outer chords stay
  SplineSegment::rescaleOuterPoints(same);
  expectNear(same[0], {2, 0, 0});
  expectNear(same[3], {4, 0, 0});
}

TEST(SplineSegment, ArcLengthOfACurveMatchesAFinePolyline) {
  SplineSegment s = arc(50.0f, 0.0f, kPi / 8);
  float polyline = 0.0f;
  KtVector3 previous = s.position(0.0f);
  // The chords are summed in x and z only, which loses nothing because arc keeps y at 0.
  for (int i = 1; i <= 4000; ++i) {
    const KtVector3 p = s.position(static_cast<float>(i) / 4000.0f);
    polyline += std::sqrt((p.x - previous.x) * (p.x - previous.x) + (p.z - previous.z) * (p.z - previous.z));
    previous = p;
  }
  EXPECT_NEAR(s.length(), polyline, polyline * 1e-4f);
  // Lengths of adjoining ranges must add up to the whole, since distance stepping measures from a
  // parameter inside the segment.
  EXPECT_NEAR(s.arcLength(0.0f, 0.5f) + s.arcLength(0.5f, 1.0f), s.length(), 1e-3f);
}

TEST(SplineSegment, ClosestParameter) {
  const KtVector3 straight[4] = {{-10, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
  SplineSegment line(straight);
  struct Case {
    const char* name;
    KtVector3 point;
    float t, tolerance;
  };
  // Points beyond an end must give exactly 0 or 1, hence the zero tolerance. Beside the line, only
  // the foot of the perpendicular counts: (5, 3, -4) projects to x = 5, halfway along.
  const Case cases[] = {
      {"beyond P2 on the extension", {25, 0, 0}, 1.0f, 0.0f},
      {"beyond P1 on the extension", {-7, 0, 0}, 0.0f, 0.0f},
      {"beside the middle", {5, 3, -4}, 0.5f, 0.0003f},
      {"beside a quarter", {2.5f, 0, 9}, 0.25f, 0.0003f},
  };
  for (const Case& c : cases) EXPECT_NEAR(line.closestParameter(c.point), c.t, c.tolerance) << c.name;

  // On a bend, against a brute force over fine samples.
  SplineSegment bend = arc(30.0f, 0.3f, kPi / 5);
  // The bend covers angles from 0.3 to about 0.93. The queries lie inside and outside the circle,
  // one of them 5 units off its plane, and the last at an angle of about 0.28, just before the
  // start.
  const KtVector3 points[] = {{25, 0, 15}, {40, 5, 20}, {10, 0, 10}, {31, 0, 9}};
  for (const KtVector3& q : points) {
    float bestT = 0.0f, best = FLT_MAX;
    // Steps of 0.00001 are a hundred times finer than the tolerance below, so the sampling itself
    // adds next to nothing to the allowed error.
    for (int i = 0; i <= 100000; ++i) {
      const float t = static_cast<float>(i) / 100000.0f;
      const KtVector3 p = bend.position(t);
      const float d = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
      if (d < best) best = d, bestT = t;
    }
    EXPECT_NEAR(bend.closestParameter(q), bestT, 0.001f) << q.x << " " << q.z;
  }
}

// The nearest-point searches skip a segment that cannot come within the best distance so far:
// the skip must never drop a segment any of whose points lies within it, on a straight piece, a
// bend, a kink far from the origin and a degenerate one, and it must drop a far one.
TEST(SplineSegment, MayComeWithinNeverRulesOutAPointOfTheCurve) {
  struct Case {
    const char* name;
    KtVector3 p[4];
  };
  const Case cases[] = {
      {"straight", {{-10, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}}},
      {"overshooting bend", {{-40, 0, 30}, {0, 0, 0}, {10, 2, 0}, {-30, 0, -40}}},
      {"far kink", {{4000, 0, -3000}, {4010, 5, -2990}, {4003, 0, -2985}, {4030, -5, -2970}}},
      {"one point", {{7, 0, 7}, {7, 0, 7}, {7, 0, 7}, {7, 0, 7}}},
  };
  for (const Case& c : cases) {
    const SplineSegment segment(c.p);
    for (int qi = 0; qi < 400; ++qi) {
      // The queries spiral round P1, about three turns in all, with radii that cycle from 0 to
      // 7.2, so they fall on the curve's start as well as beside it.
      const float a = 0.05f * static_cast<float>(qi), r = 0.2f * static_cast<float>(qi % 37);
      const KtVector3 q = {c.p[1].x + r * std::cos(a), 0.0f, c.p[1].z + r * std::sin(a), 0.0f};
      float nearest = FLT_MAX;
      for (int i = 0; i <= 2000; ++i) {
        const KtVector3 at = segment.position(static_cast<float>(i) / 2000.0f);
        // The distance is squared and leaves out y. mayComeWithin takes its limit in the same
        // terms, so passing a plain distance would compare different units.
        nearest = std::fmin(nearest, (at.x - q.x) * (at.x - q.x) + (at.z - q.z) * (at.z - q.z));
      }
      // The limit is the distance of a sampled point, so the curve is known to reach it. This is
      // the tightest case: a bound that rounds even slightly too far out would drop the segment.
      EXPECT_TRUE(segment.mayComeWithin(q, nearest)) << c.name << " query " << qi;
    }
    const KtVector3 far = {c.p[1].x + 500.0f, 0.0f, c.p[1].z, 0.0f};
    // The limit of 100 is squared, so it means 10 units against a query 500 units away. FLT_MAX
    // stands for a search that has found nothing yet, when no segment may be skipped.
    EXPECT_FALSE(segment.mayComeWithin(far, 100.0f)) << c.name;
    EXPECT_TRUE(segment.mayComeWithin(far, FLT_MAX)) << c.name;
  }
}

TEST(SplineSegment, ParameterAtDistance) {
  const KtVector3 straight[4] = {{-10, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
  SplineSegment s(straight);
  struct Case {
    float t0, distance;
    bool ok;
    float t, remaining;
  };
  // From t = 0.5 on a 10-unit segment, 2 more units lead to 0.7. When t0 is outside the range,
  // both outputs keep the -1 they were given, so a caller must check the answer before using them.
  const Case cases[] = {
      {0.0f, 15.0f, true, 1.0f, 5.0f},   // past the end: t = 1 and the leftover
      {0.0f, 5.0f, true, 0.5f, 0.0f},
      {0.5f, 2.0f, true, 0.7f, 0.0f},
      {1.0f, 0.0f, true, 1.0f, 0.0f},
      {1.5f, 1.0f, false, -1.0f, -1.0f},  // t0 outside [0, 1]
      {-0.1f, 1.0f, false, -1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    float t = -1.0f, remaining = -1.0f;
    EXPECT_EQ(s.parameterAtDistance(c.t0, c.distance, t, remaining), c.ok) << c.t0 << " " << c.distance;
    EXPECT_NEAR(t, c.t, 0.002f) << c.t0 << " " << c.distance;
    EXPECT_NEAR(remaining, c.remaining, 1e-4f) << c.t0 << " " << c.distance;
  }
  // On a curve the parameter follows the arc length within the tolerance of 0.01.
  SplineSegment bend = arc(30.0f, 0.0f, kPi / 4);
  float t = 0.0f, remaining = 0.0f;
  // About 19 units of the bend remain after t = 0.2, so the 7 asked for end inside it. Measuring
  // back with arcLength checks the result without a known parameter.
  ASSERT_TRUE(bend.parameterAtDistance(0.2f, 7.0f, t, remaining));
  EXPECT_NEAR(bend.arcLength(0.2f, t), 7.0f, 0.01f);
}

TEST(SplineSegment, QuadraticInterpolation) {
  // The first argument is where to evaluate, followed by three abscissas and their three values.
  // Through (0, 0), (1, 1) and (2, 4) the curve is x squared, so 3 gives 9, outside the range of
  // the given points.
  EXPECT_FLOAT_EQ(SplineSegment::interpolateQuadratic(3, 0, 1, 2, 0, 1, 4), 9.0f);
  EXPECT_FLOAT_EQ(SplineSegment::interpolateQuadratic(0.5f, 0, 1, 2, 2, 2, 2), 2.0f);
  // Two equal abscissas would divide by zero; FLT_MAX is returned instead, a value that cannot win
  // a search for a minimum.
  EXPECT_EQ(SplineSegment::interpolateQuadratic(1, 0, 0, 2, 1, 2, 3), FLT_MAX);
}

TEST(SplineSegment, TurningGrowsWithTheBend) {
  SplineSegment gentle = arc(100.0f, 0.0f, kPi / 16), sharp = arc(10.0f, 0.0f, kPi / 4);
  gentle.computeTurning();
  sharp.computeTurning();
  EXPECT_GT(gentle.getTurning(), 0.0f);
  EXPECT_GT(sharp.getTurning(), gentle.getTurning());
  // Eight chord angles of a quarter-turn piece sum to a little under its turn.
  EXPECT_NEAR(sharp.getTurning(), kPi / 4 * 0.8f, 0.08f);
}
} // namespace
