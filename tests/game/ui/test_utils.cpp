// Game utilities: vector text, planes, frames, transform blending, box overlap and debug text.
#include "base/core/memory/kt_memory_system.h"
#include "base/debug/kt_debug_text.h"
#include "ui/utils/utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A component that is missing or doesn't parse keeps its old value without stopping the ones after
// it: "x,2" leaves x at 0 and still sets y to 2. A fourth number is ignored, as the 9 in
// "2.5,-3,4,9" shows.
TEST(GameUtils, ParseVectorReplacesOnlyTheGivenComponents) {
  struct Case {
    const char* text;
    KtVector4 expected;
  } cases[] = {{"1", {1, 1, 0, 7}}, {"0,0", {0, 0, 0, 7}}, {"2.5,-3,4,9", {2.5f, -3, 4, 7}},
               {"", {0, 1, 0, 7}}, {nullptr, {0, 1, 0, 7}}, {"x,2", {0, 2, 0, 7}}, {"1.5,2", {1.5f, 2, 0, 7}}};
  for (const Case& c : cases) {
    // y and w start off zero so that a kept value can be told from one reset to 0.
    KtVector4 v = {0, 1, 0, 7};
    Utils::parseVector(c.text, v);
    EXPECT_EQ(v.x, c.expected.x) << (c.text ? c.text : "null");
    EXPECT_EQ(v.y, c.expected.y) << (c.text ? c.text : "null");
    EXPECT_EQ(v.z, c.expected.z) << (c.text ? c.text : "null");
    EXPECT_EQ(v.w, 7.0f) << "w keeps its value";
  }
}

TEST(GameUtils, PlanesAndTheirTolerance) {
  // The normal is the cross product of the edges from the first point: (1,0,0) x (0,1,0) =
  // (0,0,1). Swapping two points would turn it round and with it the inside.
  const KtVector4 plane = Utils::makePlane({0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0});
  EXPECT_EQ(plane.z, 1.0f);
  EXPECT_EQ(plane.w, 0.0f);
  EXPECT_EQ(Utils::planeDistance(plane, {5, 5, 2, 0}), 2.0f);
  EXPECT_EQ(Utils::planeDistance(plane, {5, 5, 0, 0}), 0.0f);
  KtVector4 floor = {0, 0, -2, 0};  // unnormalised normal, through z = -1
  // The normal is normalised in place to (0,0,-1), and w becomes its dot product with the point,
  // (-1)(-1) = 1. Distance is therefore the dot product minus w, and a point is inside where that
  // is not above the tolerance.
  Utils::planeFromNormalAndPoint(floor, {3, 4, -1, 0});
  EXPECT_EQ(floor.z, -1.0f);
  EXPECT_EQ(floor.w, 1.0f);
  const KtVector4 both[2] = {plane, floor};
  EXPECT_TRUE(Utils::isInsidePlanes({0, 0, 0, 0}, both, 2));
  // 1e-7 lies just below the single-precision epsilon of about 1.19e-7; the 1e-6 of the next check
  // lies above it.
  EXPECT_TRUE(Utils::isInsidePlanes({0, 0, 1.0e-7f, 0}, both, 2)) << "within single-precision epsilon";
  EXPECT_FALSE(Utils::isInsidePlanes({0, 0, 1.0e-6f, 0}, both, 2));
  EXPECT_TRUE(Utils::isInsidePlanesExcept({0, 0, 1.0e-6f, 0}, both, 2, 0));
  // Leaving out plane 0 still tests the floor: z = -1.5 gives 1.5 - 1 = 0.5, which is outside.
  EXPECT_FALSE(Utils::isInsidePlanesExcept({0, 0, -1.5f, 0}, both, 2, 0));
  // With no planes nothing excludes the point, and the null array is not read.
  EXPECT_TRUE(Utils::isInsidePlanes({9, 9, 9, 0}, nullptr, 0));
  // Collinear points give a zero plane that separates nothing.
  const KtVector4 none = Utils::makePlane({0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0});
  EXPECT_EQ(Utils::planeDistance(none, {3, 3, 3, 0}), 0.0f);
}

// Compares the three axes and then the translation, which sits in col[3]. The rows of the expected
// value are the matrix's col entries, w included.
void expectFrame(const KtMatrix4& m, const KtVector4 (&rows)[4], const char* what) {
  for (int r = 0; r < 4; ++r) {
    EXPECT_NEAR(m.col[r].x, rows[r].x, 1e-5f) << what << " row " << r;
    EXPECT_NEAR(m.col[r].y, rows[r].y, 1e-5f) << what << " row " << r;
    EXPECT_NEAR(m.col[r].z, rows[r].z, 1e-5f) << what << " row " << r;
    EXPECT_NEAR(m.col[r].w, rows[r].w, 1e-5f) << what << " row " << r;
  }
}

TEST(GameUtils, InterpolateTransformTurnsAndMovesByT) {
  KtMatrix4 a;
  a.col[3] = {0, 0, 0, 1};
  KtMatrix4 b;  // turned 90 degrees about y, moved to (10, 2, 0)
  b.col[0] = {0, 0, -1, 0};
  b.col[1] = {0, 1, 0, 0};
  b.col[2] = {1, 0, 0, 0};
  b.col[3] = {10, 2, 0, 1};
  // The sine and cosine of 45 degrees. Halfway through the quarter turn the x axis is (h, 0, -h)
  // and the translation is half of (10, 2, 0).
  const float h = std::sqrt(0.5f);
  struct Case {
    float t;
    KtVector4 rows[4];
  } cases[] = {{0.0f, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
               {0.5f, {{h, 0, -h, 0}, {0, 1, 0, 0}, {h, 0, h, 0}, {5, 1, 0, 1}}},
               {1.0f, {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {10, 2, 0, 1}}}};
  for (const Case& c : cases) {
    KtMatrix4 out;
    Utils::interpolateTransform(out, a, b, c.t);
    expectFrame(out, c.rows, "blend");
    KtMatrix4 alias = a;  // out may be a
    // The translation and axes of a must be read before out is written, or the aliased call would
    // blend with its own partial result.
    Utils::interpolateTransform(alias, alias, b, c.t);
    expectFrame(alias, c.rows, "aliased");
  }
}

// Frame of the unit quaternion (x, y, z, w) with its axes scaled by k, and the double-precision
// slerp (shorter arc) the blend must agree with to float rounding.
struct DoubleQuat {
  double x, y, z, w;
};

// Each entry of cols is the image of one axis under the quaternion. A quarter turn about y has y =
// w = 0.7071, which makes the first (0, 0, -1), the same x axis as frame b in the test above.
KtMatrix4 frameOf(const DoubleQuat& q, double k) {
  KtMatrix4 m;
  const double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z,
               wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  const double cols[3][3] = {{1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)},
                             {2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)},
                             {2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)}};
  for (int c = 0; c < 3; ++c)
    m.col[c] = {static_cast<float>(cols[c][0] * k), static_cast<float>(cols[c][1] * k),
                static_cast<float>(cols[c][2] * k), 0.0f};
  m.col[3] = {0, 0, 0, 1};
  return m;
}

DoubleQuat slerpOf(const DoubleQuat& a, DoubleQuat b, double t) {
  double d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation, so flipping b when the dot product is negative picks the
  // shorter arc. Turns of 0.2 and 3.9 about y give cos(1.85), about -0.28, and the blend goes 2.58
  // radians the other way round instead of 3.7.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Rounding can lift the dot product of equal quaternions just above 1, where acos gives NaN.
  const double theta = std::acos(std::fmin(d, 1.0));
  // The usual division by sin(theta) is left out: it scales both weights alike, and the
  // normalising below removes it. Near theta 0 both sines vanish, so the weights become linear.
  const double w0 = theta > 1e-9 ? std::sin((1 - t) * theta) : 1 - t, w1 = theta > 1e-9 ? std::sin(t * theta) : t;
  DoubleQuat q = {w0 * a.x + w1 * b.x, w0 * a.y + w1 * b.y, w0 * a.z + w1 * b.z, w0 * a.w + w1 * b.w};
  const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// The axis need not have unit length, as its length is divided out, but it must not be zero. The
// quaternion holds the half angle: half a turn about y is (0, 1, 0, 0).
DoubleQuat turn(double ax, double ay, double az, double angle) {
  const double n = std::sqrt(ax * ax + ay * ay + az * az), s = std::sin(angle / 2) / n;
  return {ax * s, ay * s, az * s, std::cos(angle / 2)};
}

TEST(GameUtils, InterpolateTransformAgreesWithADoublePrecisionSlerp) {
  // Turns close to pi matter because w gets small there: 3.0 radians about x gives w = cos(1.5),
  // about 0.07, and x close to 1. A conversion from matrix to quaternion that divides by w would
  // lose its accuracy.
  struct Case {
    const char* what;
    DoubleQuat a, b;
    double scaleA, scaleB;
  } cases[] = {{"far apart", turn(1, 2, 3, 0.7), turn(-2, 1, 0.5, 2.1), 1, 1},
               {"over half a turn apart: the shorter arc", turn(0, 1, 0, 0.2), turn(0, 1, 0, 3.9), 1, 1},
               {"every largest term", turn(1, 0, 0, 3.0), turn(0, 0, 1, 2.9), 1, 1},
               {"y largest", turn(0, 1, 0.1, 3.1), turn(0.2, 1, 0, 2.5), 1, 1},
               {"nearly equal", turn(1, 1, 0, 1.0), turn(1, 1, 0, 1.002), 1, 1},
               {"scaled axes", turn(3, -1, 2, 1.3), turn(0.5, 2, -1, 0.4), 3.0, 0.5}};
  // Values below 0 and above 1 are included because the blend extrapolates along the arc and does
  // not clamp t.
  const float ts[] = {-0.25f, 0.0f, 0.2f, 0.5f, 0.9f, 1.0f, 1.3f};
  for (const Case& c : cases) {
    for (float t : ts) {
      KtMatrix4 out;
      Utils::interpolateTransform(out, frameOf(c.a, c.scaleA), frameOf(c.b, c.scaleB), t);
      // The reference has scale 1 whatever the inputs have: axes scaled by 3 and 0.5 must still
      // blend to unit axes.
      const KtMatrix4 expected = frameOf(slerpOf(c.a, c.b, t), 1.0);
      for (int col = 0; col < 3; ++col) {
        EXPECT_NEAR(out.col[col].x, expected.col[col].x, 2e-6f) << c.what << " t " << t << " col " << col;
        EXPECT_NEAR(out.col[col].y, expected.col[col].y, 2e-6f) << c.what << " t " << t << " col " << col;
        EXPECT_NEAR(out.col[col].z, expected.col[col].z, 2e-6f) << c.what << " t " << t << " col " << col;
      }
    }
  }
}

TEST(GameUtils, FramesFromAnAxisAndOrthonormalising) {
  KtMatrix4 m;
  // The unusual w of 9 shows that the two basis functions leave the whole translation alone, while
  // orthonormalise() below sets w to 1.
  m.col[3] = {4, 5, 6, 9};
  Utils::basisFromXAxis(m, {1, 0, 0, 0});
  expectFrame(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 9}}, "x axis, default up");
  Utils::basisFromZAxis(m, {1, 0, 0, 0});
  expectFrame(m, {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {4, 5, 6, 9}}, "z axis, default up");
  const KtVector4 up = {0, 0, 1, 0};
  // The default up, y, is parallel to this axis and would give a zero cross product, so another up
  // is passed. The z axis is then (0,1,0) x (0,0,1) = (1,0,0).
  Utils::basisFromXAxis(m, {0, 1, 0, 0}, &up);
  expectFrame(m, {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {4, 5, 6, 9}}, "x axis, given up");
  // A sheared, scaled frame comes back orthonormal, its translation kept with w 1.
  KtMatrix4 sheared;
  sheared.col[0] = {2, 0, 0, 5};
  sheared.col[1] = {1, 3, 0, 5};
  sheared.col[2] = {0, 0, 0.5f, 5};
  sheared.col[3] = {7, 8, 9, 0};
  Utils::orthonormalise(sheared);
  // The crosses keep the y axis's direction and turn x square to it.
  const float r = 1.0f / std::sqrt(10.0f);
  // z is x cross y, (2,0,0) x (1,3,0) = (0,0,6), normalised to (0,0,1). x is then y cross z,
  // (3,-1,0), which r scales to unit length. The stray w of 5 on the axes becomes 0.
  expectFrame(sheared, {{3 * r, -r, 0, 0}, {r, 3 * r, 0, 0}, {0, 0, 1, 0}, {7, 8, 9, 1}}, "orthonormalised");
}

TEST(GameUtils, OrientedBoxesOverlapUnlessAnAxisSeparatesThem) {
  auto box = [](KtVector4 centre, KtVector4 axis, float angle) {
    // rotation by angle about the unit axis (Rodrigues), centre as translation
    KtMatrix4 m;
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    m.col[0] = {t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0};
    m.col[1] = {t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0};
    m.col[2] = {t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0};
    m.col[3] = {centre.x, centre.y, centre.z, 1};
    return m;
  };
  // Half extents: a unit box reaches 1 from its centre, so two aligned ones separate beyond 2.
  // Hence 2.1 is apart and 1.9 overlaps.
  const float unit[3] = {1, 1, 1};
  const float slab[3] = {3, 0.25f, 3};
  const KtVector4 y = {0, 1, 0, 0}, x = {1, 0, 0, 0};
  struct Case {
    const char* what;
    KtMatrix4 b;
    const float* half;
    bool expected;
  } cases[] = {
      {"identical boxes", box({0, 0, 0, 0}, y, 0), unit, true},
      {"apart along A's x", box({2.1f, 0, 0, 0}, y, 0), unit, false},
      {"apart along A's y", box({0, -2.1f, 0, 0}, y, 0), unit, false},
      {"apart along A's z", box({0, 0, 2.1f, 0}, y, 0), unit, false},
      {"touching along A's x", box({1.9f, 0, 0, 0}, y, 0), unit, true},
      // B turned 45 degrees, 2.6 away along one of its own axes: A reaches 1.41 that way, B 1.
      {"apart along B's x", box({1.838f, 0, -1.838f, 0}, y, 0.785398f), unit, false},
      {"apart along B's y", box({0, 1.838f, 1.838f, 0}, x, 0.785398f), unit, false},
      {"apart along B's z", box({0, -1.838f, 1.838f, 0}, x, 0.785398f), unit, false},
      {"a turned corner reaches in", box({2.3f, 0, 0, 0}, y, 0.785398f), unit, true},
      {"inside", box({0.2f, 0.1f, 0, 0}, y, 0.3f), slab, true},
  };
  const KtMatrix4 a = box({0, 0, 0, 0}, y, 0);
  for (const Case& c : cases) EXPECT_EQ(Utils::testBoxOverlap(a, unit, c.b, c.half), c.expected) << c.what;
  // Cubes turned 45 degrees about z and about x, offset along (1, 1, 1): at 1.7 no face axis
  // separates them, only an edge cross product does; at 1.5 they meet.
  const KtMatrix4 edgeA = box({0, 0, 0, 0}, {0, 0, 1, 0}, 0.785398f);
  // The deciding axis is (1,1,1)/sqrt(3), the cross product of an edge of each cube. Both cubes
  // reach 1.39 along it, 2.79 together. An offset of 1.7 per component is 2.94 along that axis and
  // separates them; 1.5 is only 2.60.
  EXPECT_FALSE(Utils::testBoxOverlap(edgeA, unit, box({1.7f, 1.7f, 1.7f, 0}, x, 0.785398f), unit));
  EXPECT_TRUE(Utils::testBoxOverlap(edgeA, unit, box({1.5f, 1.5f, 1.5f, 0}, x, 0.785398f), unit));
}

struct RecordingText : KtDebugTextTarget {
  struct Line {
    std::string text;
    float x, y;
    uint32_t colour;
  };
  std::vector<Line> lines;
  void drawText(const char* text, float x, float y, const KtDebugTextStyle& style) override {
    // The text is copied into a std::string, so a recorded line doesn't depend on the caller's
    // buffer.
    lines.push_back({text, x, y, style.colour});
  }
};

TEST(GameUtils, DebugTextGoesToTheTargetWithItsColour) {
  RecordingText target;
  KtDebugText::instance().setTarget(&target);
  Utils::debugDrawText("hello", 0.25f, 0.5f, 0xff00ffffu);
  // The target is a local while the debug text instance is shared, so it has to be detached before
  // the test ends or a later draw would use a dead object.
  KtDebugText::instance().setTarget(nullptr);
  Utils::debugDrawText("logged only", 0.0f, 0.0f, 0);
  // One line proves that the call without a target was not recorded. The assertion also stops the
  // test before lines[0] is read from an empty vector.
  ASSERT_EQ(target.lines.size(), 1u);
  EXPECT_EQ(target.lines[0].text, "hello");
  EXPECT_EQ(target.lines[0].colour, 0xff00ffffu);
  EXPECT_EQ(target.lines[0].y, 0.5f);
}

} // namespace
