// Spline paths: segments and their controls, distances measured along the curve, frames and
// nearest points.
#include "ui/utils/spline_path.h"
#include "ui/utils/utils.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

class SplinePathTest : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_EQ(pool.liveBlocks(), 0u) << "every segment and list given back"; }
  void addCircle(SplinePath& path, uint32_t knots, float radius, float turn) {
    for (uint32_t i = 0; i < knots; ++i) {
      const float a = turn * static_cast<float>(i) / static_cast<float>(knots - 1);
      ASSERT_EQ(path.addPoint({radius * std::cos(a), 0.0f, radius * std::sin(a), 1.0f}, {0, 1, 0, 0}), 0);
    }
  }
  KtFailingPool pool{KtMemorySystem::getDefault()};
};

TEST_F(SplinePathTest, TwoPointsGiveOneSegmentThroughThem) {
  SplinePath path(&pool);
  ASSERT_EQ(path.addPoint({1, 2, 3, 1}, {0, 1, 0, 0}), 0);
  ASSERT_EQ(path.addPoint({1, 2, 13, 1}, {0, 1, 0, 0}), 0);
  ASSERT_EQ(path.buildSegments(), 0);
  ASSERT_EQ(path.getSegmentCount(), 1u);
  const SplinePathSegment& s = *path.getSegment(0);
  // The outer controls are the points themselves: P(0) = P1, P(1) = P2, and the curve's tangent
  // at its start is half the chord.
  KtVector4 at;
  s.evaluate(0.0f, at);
  EXPECT_FLOAT_EQ(at.z, 3.0f);
  s.evaluate(1.0f, at);
  EXPECT_FLOAT_EQ(at.z, 13.0f);
  EXPECT_FLOAT_EQ(s.derivative(0.0f).z, 5.0f);
  EXPECT_NEAR(path.getLength(), 10.0f, 1e-4f);
  KtMatrix4 frame;
  ASSERT_TRUE(path.transformAt(0.0f, frame));
  EXPECT_FLOAT_EQ(frame.col[3].x, 1.0f);
  EXPECT_FLOAT_EQ(frame.col[3].y, 2.0f);
  EXPECT_FLOAT_EQ(frame.col[3].z, 3.0f);
  EXPECT_NEAR(frame.col[2].z, 1.0f, 1e-6f) << "forward along the path";
  EXPECT_NEAR(frame.col[1].y, 1.0f, 1e-6f) << "up";
  EXPECT_NEAR(frame.col[0].x, 1.0f, 1e-6f) << "lateral = up x forward";
  EXPECT_EQ(Utils::getPathPoints(path)[1].position.z, 13.0f);
}

TEST_F(SplinePathTest, FewerThanTwoPointsGiveNoSegments) {
  SplinePath path(&pool);
  KtMatrix4 frame;
  EXPECT_EQ(Utils::getPathPoints(path), nullptr);
  ASSERT_EQ(path.buildSegments(), 0);
  EXPECT_EQ(path.nearestParameter(KtVector4{1, 1, 1, 0}), 0.0f);
  ASSERT_EQ(path.addPoint({5, 0, 0, 1}, {0, 1, 0, 0}), 0);
  ASSERT_EQ(path.buildSegments(), 0);
  EXPECT_EQ(path.getSegmentCount(), 0u);
  EXPECT_EQ(path.getLength(), 0.0f);
  EXPECT_EQ(path.nearestParameter(KtVector4{1, 1, 1, 0}), 0.0f);
  EXPECT_FALSE(path.transformAt(0.0f, frame));
  EXPECT_EQ(path.findSegmentAt(0.0f), nullptr);
}

// Fixed: a segment was measured by its speed at the start, so on a bend the position at a
// distance was not that far along the curve.
TEST_F(SplinePathTest, DistancesAreMeasuredAlongTheCurve) {
  SplinePath path(&pool);
  addCircle(path, 7, 50.0f, kPi);  // an uneven half circle: the ends' spans bend hardest
  ASSERT_EQ(path.buildSegments(), 0);
  EXPECT_NEAR(path.getLength(), 50.0f * kPi, 0.02f * 50.0f * kPi);
  // Walk the curve in small chords: its distance matches the asked one.
  float walked = 0.0f;
  KtVector4 previous, at;
  ASSERT_TRUE(path.positionAtDistance(previous, 0.0f));
  for (float d = 1.0f; d < path.getLength(); d += 1.0f) {
    ASSERT_TRUE(path.positionAtDistance(at, d));
    walked += Utils::length(Utils::sub(at, previous));
    previous = at;
    EXPECT_NEAR(walked, d, 0.01f * d + 0.05f) << d;
  }
  KtVector4 untouched = {9, 9, 9, 9};
  EXPECT_FALSE(path.positionAtDistance(untouched, path.getLength() + 1.0f));
  EXPECT_EQ(untouched.x, 9.0f);
}

TEST_F(SplinePathTest, NearestParameterFindsKnotsAndPointsBetween) {
  SplinePath path(&pool);
  addCircle(path, 9, 40.0f, 1.5f * kPi);
  ASSERT_EQ(path.buildSegments(), 0);
  const float total = path.getLength();
  for (uint32_t k = 0; k + 1 < path.getPointCount(); ++k)
    EXPECT_FLOAT_EQ(path.nearestParameter(path.getPoint(k).position), path.getSegment(k)->startDistance / total) << k;
  // A point off the curve, outside the bend: the nearest path point is on its radius.
  const float a = 0.6f;
  KtMatrix4 transform;
  transform.col[3] = {60.0f * std::cos(a), 3.0f, 60.0f * std::sin(a), 1.0f};
  const float u = path.nearestParameter(transform);
  KtMatrix4 frame;
  ASSERT_TRUE(path.transformAt(u, frame));
  EXPECT_NEAR(std::atan2(frame.col[3].z, frame.col[3].x), a, 0.5f / 40.0f + 0.01f);
}

TEST_F(SplinePathTest, CoincidentPointsGiveASegmentNoDistanceFallsIn) {
  SplinePath path(&pool);
  for (float z : {0.0f, 10.0f, 10.0f, 20.0f}) ASSERT_EQ(path.addPoint({0, 0, z, 1}, {0, 1, 0, 0}), 0);
  ASSERT_EQ(path.buildSegments(), 0);
  ASSERT_EQ(path.getSegmentCount(), 3u);
  EXPECT_EQ(path.getSegment(1)->length, 0.0f);
  EXPECT_EQ(path.findSegmentAt(10.0f), path.getSegment(0));
  EXPECT_EQ(path.findSegmentAt(10.5f), path.getSegment(2)) << "the empty span is skipped";
  KtVector4 at;
  for (float d = 0.0f; d <= path.getLength(); d += 0.25f) {
    ASSERT_TRUE(path.positionAtDistance(at, d));
    ASSERT_TRUE(std::isfinite(at.z)) << d;
  }
  KtMatrix4 frame;
  ASSERT_TRUE(path.transformAt(0.5f, frame));
  EXPECT_TRUE(std::isfinite(frame.col[2].z));
}

TEST_F(SplinePathTest, RebuildsAndClearsGiveEveryBlockBack) {
  SplinePath path(&pool);
  addCircle(path, 5, 10.0f, kPi);
  ASSERT_EQ(path.buildSegments(), 0);
  ASSERT_EQ(path.buildSegments(), 0);  // replaces the segments
  EXPECT_EQ(path.getSegmentCount(), 4u);
  path.releaseSegments();
  EXPECT_EQ(path.getSegmentCount(), 0u);
  path.clearPoints();
  EXPECT_EQ(path.getPointCount(), 0u);
  path.clear();
  // A segment that cannot be made leaves a path without segments (allocation 0 is the point list).
  for (int64_t n = 1; n < 5; ++n) {
    KtFailingPool failing(KtMemorySystem::getDefault(), n);
    {
      SplinePath refused(&failing);
      addCircle(refused, 5, 10.0f, kPi);
      EXPECT_EQ(refused.buildSegments(), 12) << n;
      EXPECT_EQ(refused.getSegmentCount(), 0u) << n;
    }
    EXPECT_EQ(failing.liveBlocks(), 0u) << n;
  }
  path.clear();
}

} // namespace
