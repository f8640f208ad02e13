// Game utilities: vector text, planes, transform blending, box overlap, debug text and knot paths.
#include "base/core/memory/kt_memory_system.h"
#include "base/debug/kt_debug_text.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(GameUtils, ParseVectorReplacesOnlyTheGivenComponents) {
  struct Case {
    const char* text;
    KtVector4 expected;
  } cases[] = {{"1", {1, 1, 0, 0}}, {"0,0", {0, 0, 0, 0}}, {"2.5,-3,4,9", {2.5f, -3, 4, 0}},
               {"", {0, 1, 0, 0}}, {nullptr, {0, 1, 0, 0}}, {"x,2", {0, 2, 0, 0}}};
  for (const Case& c : cases) {
    KtVector4 v = {0, 1, 0, 0};
    Utils::parseVector(c.text, v);
    EXPECT_EQ(v.x, c.expected.x) << (c.text ? c.text : "null");
    EXPECT_EQ(v.y, c.expected.y) << (c.text ? c.text : "null");
    EXPECT_EQ(v.z, c.expected.z) << (c.text ? c.text : "null");
  }
}

TEST(GameUtils, PlanesThroughThreePointsAndTheirTolerance) {
  const KtVector4 plane = Utils::makePlane({0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0});
  EXPECT_EQ(plane.z, 1.0f);
  EXPECT_EQ(plane.w, 0.0f);
  EXPECT_EQ(Utils::planeDistance(plane, {5, 5, 2, 0}), 2.0f);
  const KtVector4 both[2] = {plane, Utils::makePlane({0, 0, -1, 0}, {0, 1, -1, 0}, {1, 0, -1, 0})};
  EXPECT_TRUE(Utils::planesContain(both, 2, {0, 0, 0, 0}));
  EXPECT_FALSE(Utils::planesContain(both, 2, {0, 0, 1e-6f, 0}));
  EXPECT_TRUE(Utils::planesContain(both, 2, {0, 0, 1e-6f, 0}, 0));
  // Collinear points give a zero plane that separates nothing.
  const KtVector4 none = Utils::makePlane({0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0});
  EXPECT_EQ(Utils::planeDistance(none, {3, 3, 3, 0}), 0.0f);
}

TEST(GameUtils, InterpolateTransformTurnsAndMovesHalfWay) {
  KtMatrix4 a, b, out;
  a.col[3] = {0, 0, 0, 1};
  // b: turned 90 degrees about y, moved to (10, 2, 0).
  b.col[0] = {0, 0, -1, 0};
  b.col[1] = {0, 1, 0, 0};
  b.col[2] = {1, 0, 0, 0};
  b.col[3] = {10, 2, 0, 1};
  Utils::interpolateTransform(out, a, b, 0.5f);
  EXPECT_NEAR(out.col[3].x, 5.0f, 1e-6f);
  EXPECT_NEAR(out.col[3].y, 1.0f, 1e-6f);
  EXPECT_NEAR(out.col[2].x, std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(out.col[2].z, std::sqrt(0.5f), 1e-5f);
  Utils::interpolateTransform(out, a, b, 1.0f);
  EXPECT_NEAR(out.col[0].z, -1.0f, 1e-5f);
  Utils::interpolateTransform(a, a, b, 0.0f);  // out may alias an input
  EXPECT_NEAR(a.col[0].x, 1.0f, 1e-5f);
}

TEST(GameUtils, OrientedBoxesOverlapOrNot) {
  auto box = [](KtVector4 centre, float turn, float hx, float hy, float hz) {
    Utils::OrientedBox b;
    b.centre = centre;
    b.axes[0] = {std::cos(turn), 0, -std::sin(turn), 0};
    b.axes[1] = {0, 2, 0, 0};  // axes need not be unit
    b.axes[2] = {std::sin(turn), 0, std::cos(turn), 0};
    b.halfExtents[0] = hx, b.halfExtents[1] = hy, b.halfExtents[2] = hz;
    return b;
  };
  struct Case {
    Utils::OrientedBox other;
    int expected;
  } cases[] = {
      {box({1.5f, 0, 0, 0}, 0.0f, 1, 1, 1), 1},
      {box({2.1f, 0, 0, 0}, 0.0f, 1, 1, 1), 0},
      {box({2.3f, 0, 0, 0}, 0.785398f, 1, 1, 1), 1},  // a turned corner reaches in
      {box({2.5f, 0, 0, 0}, 0.785398f, 1, 1, 1), 0},
      {box({0, 0, 0, 0}, 0.3f, 0.1f, 0.1f, 0.1f), 1},  // inside
  };
  const Utils::OrientedBox unit = box({0, 0, 0, 0}, 0.0f, 1, 1, 1);
  for (const Case& c : cases) EXPECT_EQ(Utils::testBoxOverlap(unit, c.other), c.expected) << c.other.centre.x;
}

struct RecordingText : KtDebugTextTarget {
  struct Line {
    std::string text;
    float x, y;
    uint32_t colour;
  };
  std::vector<Line> lines;
  void drawText(const char* text, float x, float y, const KtDebugTextStyle& style) override {
    lines.push_back({text, x, y, style.colour});
  }
};

TEST(GameUtils, DebugTextGoesToTheTargetWithItsColour) {
  RecordingText target;
  KtDebugText::instance().setTarget(&target);
  Utils::drawDebugText("hello", 0.25f, 0.5f, 0xff00ffffu);
  KtDebugText::instance().setTarget(nullptr);
  Utils::drawDebugText("logged only", 0.0f, 0.0f, 0);
  ASSERT_EQ(target.lines.size(), 1u);
  EXPECT_EQ(target.lines[0].text, "hello");
  EXPECT_EQ(target.lines[0].colour, 0xff00ffffu);
  EXPECT_EQ(target.lines[0].y, 0.5f);
}

TEST(GameUtils, PathsGiveFramesAlongTheirKnots) {
  Utils::Path path(&KtMemorySystem::getDefault());
  KtMatrix4 frame;
  EXPECT_EQ(path.getTransformAt(0.5f, frame), 0);
  for (float z : {0.0f, 10.0f, 20.0f, 30.0f}) ASSERT_EQ(path.addKnot({0, 0, z, 1}, {0, 1, 0, 0}), 0);
  EXPECT_EQ(path.getTransformAt(0.5f, frame), 0);  // not measured yet
  ASSERT_EQ(path.buildSegments(), 0);
  EXPECT_EQ(path.getLength(), 30.0f);
  // Knots and the middle of a straight path lie where their share of its length says; the
  // curve between them stays close.
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 2.0f}) {
    ASSERT_EQ(path.getTransformAt(t, frame), 1);
    EXPECT_NEAR(frame.col[3].z, 30.0f * std::fmin(t, 1.0f), t == 0.25f ? 0.5f : 1e-4f) << t;
    EXPECT_NEAR(frame.col[2].z, 1.0f, 1e-5f) << t;
    EXPECT_NEAR(frame.col[0].x, 1.0f, 1e-5f) << t;  // lateral = up x forward
  }
  path.releaseSegments();
  EXPECT_EQ(path.getLength(), 0.0f);
}

} // namespace
