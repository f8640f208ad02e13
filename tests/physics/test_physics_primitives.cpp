// The geometric query primitives against a double-precision brute force, and the boundary
// cases of the slab tests, triangle hits and the line and segment clips.
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {

using KtPhysicsMath::point;
using KtPhysicsMath::direction;

// Double-precision vector for the reference results, kept apart from the library's own float
// arithmetic so that an error there is not repeated in the expected value.
struct D3 {
  double x, y, z;
};
D3 d3(const KtVector4& v) { return {v.x, v.y, v.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

double segmentDistance2(D3 p, D3 a, D3 b) {
  const D3 d = b - a;
  // Projects p on the line and clamps to the segment, so points beyond an end measure to that end.
  // The end points must differ: a segment without length would divide 0 by 0.
  double t = dot(p - a, d) / dot(d, d);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  const D3 c = a + d * t;
  return dot(p - c, p - c);
}

// Closest distance to a triangle: the interior projection when it lies inside, else the edges.
double triangleDistance2(D3 p, const D3* t) {
  // The normal keeps its full length, so each use below divides by that length where a distance is
  // wanted.
  const D3 n = cross(t[1] - t[0], t[2] - t[0]);
  const double s = dot(p - t[0], n) / std::sqrt(dot(n, n));
  const D3 q = p - n * (s / std::sqrt(dot(n, n)));
  bool inside = true;
  // For each edge the projected point must lie on the side the normal points to. The normal comes
  // from the same corner order, so the test holds for either winding.
  for (int i = 0; i < 3; ++i) inside = inside && dot(cross(t[(i + 1) % 3] - t[i], q - t[i]), n) >= 0;
  // Outside the triangle the huge start value leaves the decision to the edges.
  double best = inside ? s * s : 1e300;
  for (int i = 0; i < 3; ++i) best = std::min(best, segmentDistance2(p, t[i], t[(i + 1) % 3]));
  return best;
}

// Repeatable random input: each test seeds its own engine, so its cases do not depend on which
// other tests ran. The engine's sequence is fixed by the standard, but the distribution's mapping
// to floats may differ between standard libraries.
class Random {
public:
  explicit Random(uint32_t seed) : m_engine(seed) {}
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_engine); }
  // The order in which the three arguments are evaluated is unspecified, so compilers may give the
  // draws to different coordinates. Don't rely on a particular case index holding a particular
  // point.
  KtVector4 pointIn(float range) { return point(uniform(-range, range), uniform(-range, range), uniform(-range, range)); }

private:
  std::mt19937 m_engine;
};

TEST(PhysicsPrimitivesTest, ClosestPointOnSegmentMatchesDoubleBruteForce) {
  Random random(7);
  for (int i = 0; i < 2000; ++i) {
    const KtVector4 a = random.pointIn(5);
    const KtVector4 b = random.pointIn(5);
    // The point's range is wider than the segment's, so both the clamped ends and the interior
    // come up.
    const KtVector4 p = random.pointIn(8);
    KtVector4 c;
    const float d2 = KtPhysics::closestPointOnSegment(p, c, a, b);
    const double expected = segmentDistance2(d3(p), d3(a), d3(b));
    // The tolerance grows with the squared distance: 1e-4 near 0, but about 1e-2 when the expected
    // value is 100.
    EXPECT_NEAR(d2, expected, 1e-4 * (1 + expected)) << i;
    // The returned point must agree with the returned distance; a right distance with a wrong
    // point would pass the check above.
    EXPECT_NEAR(dot(d3(p) - d3(c), d3(p) - d3(c)), d2, 1e-4 * (1 + expected));
  }
}

TEST(PhysicsPrimitivesTest, ClosestPointOnTriangleMatchesDoubleBruteForce) {
  Random random(11);
  for (int i = 0; i < 2000; ++i) {
    const KtVector4 tri[3] = {random.pointIn(4), random.pointIn(4), random.pointIn(4)};
    const D3 dt[3] = {d3(tri[0]), d3(tri[1]), d3(tri[2])};
    const D3 n = cross(dt[1] - dt[0], dt[2] - dt[0]);
    if (dot(n, n) < 1e-2) continue;  // nearly degenerate: float and double disagree on the plane
    const KtVector4 p = random.pointIn(6);
    KtVector4 c;
    const float d2 = KtPhysics::closestPointOnTriangle(p, c, tri);
    const double expected = triangleDistance2(d3(p), dt);
    EXPECT_NEAR(d2, expected, 2e-3 * (1 + expected)) << i;
  }
}

TEST(PhysicsPrimitivesTest, ClosestPointCases) {
  KtVector4 c;
  const KtVector4 a = point(1, 2, 3);
  // Both ends are the same point at z = 3 and the query is at z = 5, so the squared distance is 2
  // x 2 = 4. The results are squared throughout.
  EXPECT_FLOAT_EQ(KtPhysics::closestPointOnSegment(point(1, 2, 5), c, a, a), 4.0f) << "degenerate segment";
  EXPECT_EQ(c.z, 3.0f);
  const KtVector4 tri[3] = {point(0, 0, 0), point(2, 0, 0), point(0, 0, 2)};
  EXPECT_FLOAT_EQ(KtPhysics::closestPointOnTriangle(point(0.5f, 3, 0.5f), c, tri), 9.0f) << "above the interior";
  EXPECT_FLOAT_EQ(c.x, 0.5f);
  EXPECT_FLOAT_EQ(c.y, 0.0f);
  // The nearest corner is (2, 0, 0), which is 2 away in x and 1 in z: 4 + 1 = 5.
  EXPECT_FLOAT_EQ(KtPhysics::closestPointOnTriangle(point(4, 0, -1), c, tri), 5.0f) << "beyond a vertex";
  EXPECT_FLOAT_EQ(c.x, 2.0f);
  // Three corners on one line give a zero normal, so the answer has to come from the edges: (1, 0,
  // 0) is 1 away.
  const KtVector4 flat[3] = {point(0, 0, 0), point(1, 0, 0), point(2, 0, 0)};
  EXPECT_FLOAT_EQ(KtPhysics::closestPointOnTriangle(point(1, 1, 0), c, flat), 1.0f) << "degenerate triangle";
}

// The ray walks' bounds answer as the library does: NaN only from two NaNs, zeros equal in value.
TEST(PhysicsPrimitivesTest, MinAndMaxAnswerAsTheLibrary) {
  const float nan = std::nanf(""), inf = INFINITY;
  // The list mixes both zeros, a subnormal, both infinities and NaN, and the loops run through all
  // ordered pairs, so NaN is met as the first argument, the second and both.
  const float values[] = {0.0f, -0.0f, 1.5f, -2.25f, 1e-38f, -1e-45f, inf, -inf, nan, 3.4e38f};
  // NaN never equals itself, so it needs its own test. Plain == treats 0 and -0 as equal, which is
  // the freedom the functions are allowed.
  const auto same = [](float got, float want) { return std::isnan(want) ? std::isnan(got) : got == want; };
  for (float a : values)
    for (float b : values) {
      EXPECT_TRUE(same(KtPhysicsMath::minOf(a, b), std::fmin(a, b))) << a << " " << b;
      EXPECT_TRUE(same(KtPhysicsMath::maxOf(a, b), std::fmax(a, b))) << a << " " << b;
    }
}

TEST(PhysicsPrimitivesTest, BoundsThatShareAFaceOverlap) {
  // Boxes a and b meet in the plane x = 1 and count as overlapping; c starts 0.01 further on and
  // does not. The pair a and c is asked in both orders because the answer must not depend on it.
  const KtCollisionBounds a = {point(0, 0, 0), point(1, 1, 1)};
  const KtCollisionBounds b = {point(1, 0, 0), point(2, 1, 1)};
  const KtCollisionBounds c = {point(1.01f, 0, 0), point(2, 1, 1)};
  EXPECT_EQ(KtPhysics::boundsOverlap(a, b), 1);
  EXPECT_EQ(KtPhysics::boundsOverlap(a, c), 0);
  EXPECT_EQ(KtPhysics::boundsOverlap(c, a), 0);
}

TEST(PhysicsPrimitivesTest, SegmentAgainstBoxSlabs) {
  const KtCollisionBounds box = {point(-1, -1, -1), point(1, 1, 1)};
  // The second argument is the whole way from start to end, not a unit vector. From x = -3, a
  // length of 2 ends on the face at -1, while 1.99 ends at -1.01 and misses.
  EXPECT_EQ(KtPhysics::segmentOverlapsBox(point(-3, 0, 0), direction(6, 0, 0), box), 1);
  EXPECT_EQ(KtPhysics::segmentOverlapsBox(point(-3, 0, 0), direction(2, 0, 0), box), 1) << "ends on the surface";
  EXPECT_EQ(KtPhysics::segmentOverlapsBox(point(-3, 0, 0), direction(1.99f, 0, 0), box), 0);
  // In the plane y = 2, outside the box: den = 0 on the y slabs rejects, and that plane
  // (k = 3, the +y face) is where the next test starts.
  EXPECT_EQ(KtPhysics::segmentOverlapsBox(point(-3, 2, 0), direction(6, 0, 0), box), 0);
  EXPECT_EQ(KtPhysics::getBoxSlabCache(), 3);
  // All three components are 0, so no slab can be divided by its direction and the answer rests on
  // the start point alone.
  EXPECT_EQ(KtPhysics::segmentOverlapsBox(point(0, 0, 0), direction(0, 0, 0), box), 1) << "a point inside";
  // Starts at z = 5 and ends at 1.5, short of the face at z = 1. The plane remembered as the one
  // that rejected it is number 5, the +z face.
  EXPECT_EQ(KtPhysics::segmentOverlapsBox(point(0, 0, 5), direction(0, 0, -3.5f), box), 0);
  EXPECT_EQ(KtPhysics::getBoxSlabCache(), 5);
}

TEST(PhysicsPrimitivesTest, SlabCachesBelongToTheirThread) {
  const KtCollisionBounds box = {point(-1, -1, -1), point(1, 1, 1)};
  EXPECT_EQ(KtPhysics::segmentOverlapsBox(point(0, 3, 0), direction(0, 0, 0.5f), box), 0);
  const int32_t mine = KtPhysics::getBoxSlabCache();
  // Starts at a value the cache does not give in this test, so the check below also shows that the
  // thread's function ran to its end.
  int32_t theirs = -1;
  std::thread other([&] {
    (void)KtPhysics::segmentOverlapsBox(point(-3, 0, 0), direction(1, 0, 0), box);
    theirs = KtPhysics::getBoxSlabCache();
  });
  // The join comes before theirs is read; without it the two threads would race on that variable.
  other.join();
  EXPECT_EQ(mine, 3);
  // The other thread's segment stops at x = -2, before the face at x = -1, and so records plane 0.
  // This thread's own rejection was on plane 3.
  EXPECT_EQ(theirs, 0);
  EXPECT_EQ(KtPhysics::getBoxSlabCache(), mine) << "untouched by the other thread";
}

TEST(PhysicsPrimitivesTest, SegmentAgainstRectangle) {
  const float centre[2] = {0, 0};
  const float half[2] = {1, 1};
  const float start[2] = {-3, 0.5f};
  const float delta[2] = {6, 0};
  EXPECT_EQ(KtPhysics::segmentOverlapsRect(&start[0], &start[1], &delta[0], &delta[1], &centre[0], &centre[1], &half[0],
                                           &half[1]),
            1);
  // At height 2 with no movement along the second axis the segment stays outside the rectangle's
  // slab of -1 to 1, so that slab rejects it and is remembered as number 3.
  const float above[2] = {-3, 2};
  EXPECT_EQ(KtPhysics::segmentOverlapsRect(&above[0], &above[1], &delta[0], &delta[1], &centre[0], &centre[1], &half[0],
                                           &half[1]),
            0);
  EXPECT_EQ(KtPhysics::getRectSlabCache(), 3);
}

// Boxes and triangles apart or overlapping by a clear margin on every one of the thirteen
// axes agree with a double separating-axis test, corners inside the box included.
TEST(PhysicsPrimitivesTest, TriangleAgainstBoxMatchesDoubleAxes) {
  Random random(13);
  int overlapping = 0;
  int tested = 0;
  for (int i = 0; i < 4000; ++i) {
    const KtVector4 centre = random.pointIn(1);
    const KtVector4 half = direction(random.uniform(0.1f, 1.5f), random.uniform(0.1f, 1.5f), random.uniform(0.1f, 1.5f));
    const KtVector4 t[3] = {random.pointIn(2.5f), random.pointIn(2.5f), random.pointIn(2.5f)};
    D3 v[3];
    // Moving the triangle into the box's frame makes the box symmetric about the origin, so its
    // projection on an axis is just -r to r.
    for (int k = 0; k < 3; ++k) v[k] = d3(t[k]) - d3(centre);
    const D3 e[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    // Three face normals of the box and the triangle's normal; the nine products of a box axis and
    // a triangle edge added below bring the total to thirteen.
    std::vector<D3> axes = {D3{1, 0, 0}, D3{0, 1, 0}, D3{0, 0, 1}, cross(e[0], e[1])};
    for (const D3& f : e)
      for (const D3& b : {D3{1, 0, 0}, D3{0, 1, 0}, D3{0, 0, 1}}) axes.push_back(cross(b, f));
    bool apart = false;
    bool close = false;
    for (const D3& a : axes) {
      const double length = std::sqrt(dot(a, a));
      // An edge parallel to a box axis gives a zero product, which separates nothing and would
      // make the division below fail.
      if (length < 1e-6) continue;
      double lo = 1e300;
      double hi = -1e300;
      for (const D3& p : v) {
        lo = std::min(lo, dot(p, a));
        hi = std::max(hi, dot(p, a));
      }
      const double r = half.x * std::fabs(a.x) + half.y * std::fabs(a.y) + half.z * std::fabs(a.z);
      // Positive when the triangle lies wholly above r or below -r. With r = 1 and a triangle
      // reaching from 1.5 to 2 it is max(0.5, -3) = 0.5. Dividing by the axis length turns it into
      // a distance, so one margin fits all axes.
      const double gap = std::max(lo - r, -r - hi) / length;
      apart = apart || gap > 0;
      // One near-touching axis is enough to skip the case, because float rounding could tip it
      // either way.
      close = close || std::fabs(gap) < 1e-3;
    }
    if (close) continue;
    ++tested;
    overlapping += apart ? 0 : 1;
    EXPECT_EQ(KtPhysics::triangleOverlapsBox(&centre, &half, &t[0], &t[1], &t[2]), apart ? 0 : 1) << i;
  }
  // Both outcomes must be common in the sample; otherwise a function that gives one constant
  // answer could pass nearly unnoticed.
  EXPECT_GT(overlapping, 500);
  EXPECT_GT(tested - overlapping, 500);
}

TEST(PhysicsPrimitivesTest, RayTriangleHitsMatchDoubleBruteForce) {
  Random random(5);
  int hits = 0;
  for (int i = 0; i < 3000; ++i) {
    const KtVector4 t0 = random.pointIn(3);
    const KtVector4 t1 = random.pointIn(3);
    const KtVector4 t2 = random.pointIn(3);
    const KtVector4 o = random.pointIn(5);
    // The ray is aimed at a point near the middle of the triangles' range, so hits are frequent
    // enough to test.
    const KtVector4 dir = KtPhysicsMath::sub(random.pointIn(2), o);
    const D3 e1 = d3(t1) - d3(t0);
    const D3 e2 = d3(t2) - d3(t0);
    const D3 n = cross(e1, e2);
    const double denom = dot(n, d3(dir));
    // Leaves out rays almost parallel to the plane and very thin triangles, where a small rounding
    // error moves the hit point a long way.
    if (std::fabs(denom) < 1e-2 || dot(n, n) < 1e-2) continue;
    const double tRef = dot(n, d3(t0) - d3(o)) / denom;
    const D3 q = d3(o) + d3(dir) * tRef;
    // Barycentric coordinates of q; skip rays within a hair of an edge.
    const double area = dot(n, n);
    const double u = dot(cross(q - d3(t0), e2), n) / area;
    const double v = dot(cross(e1, q - d3(t0)), n) / area;
    if (std::fabs(u) < 1e-3 || std::fabs(v) < 1e-3 || std::fabs(1 - u - v) < 1e-3) continue;
    const bool inside = u > 0 && v > 0 && u + v < 1;
    float t;
    float fu;
    float fv;
    uint8_t back;
    const int32_t hit = KtPhysics::intersectRayTriangle(o, dir, t0, t1, t2, t, fu, fv, back);
    ASSERT_EQ(hit, inside ? 1 : 0) << i;
    // The outputs are compared for hits only; nothing is expected of them after a miss.
    if (!inside) continue;
    ++hits;
    EXPECT_NEAR(t, tRef, 1e-3 * (1 + std::fabs(tRef))) << i;
    // The flag is 1 when the ray runs the same way as the normal e1 x e2, so swapping two corners
    // of a triangle would flip it.
    EXPECT_EQ(back, denom > 0 ? 1 : 0) << i;
    float st;
    const bool segment = KtPhysics::intersectSegmentTriangle(o, dir, t0, t1, t2, st, fu, fv);
    // The ray test accepts any t, negative ones included; the segment test must also demand that t
    // lies from 0 to 1.
    EXPECT_EQ(segment, tRef >= 0 && tRef <= 1) << i;
    float bt;
    EXPECT_EQ(KtPhysics::intersectSegmentTriangleByValue(o, dir, t0, t1, t2, bt), segment) << i;
  }
  EXPECT_GT(hits, 100);
}

TEST(PhysicsPrimitivesTest, TriangleHitCases) {
  const KtVector4 t0 = point(0, 0, 0);
  const KtVector4 t1 = point(1, 0, 0);
  const KtVector4 t2 = point(0, 1, 0);
  float t;
  float u;
  float v;
  uint8_t back;
  EXPECT_EQ(KtPhysics::intersectRayTriangle(point(1e-7f, 1e-7f, 1), direction(0, 0, -1), t0, t1, t2, t, u, v, back), 1)
      << "through a vertex";
  // The origin is below the triangle and the direction leads away from it, so the plane is met at
  // t = -1. A caller that wants only what lies ahead must check t itself or use the segment test.
  EXPECT_EQ(KtPhysics::intersectRayTriangle(point(0.2f, 0.2f, -1), direction(0, 0, -1), t0, t1, t2, t, u, v, back), 1);
  EXPECT_FLOAT_EQ(t, -1.0f) << "behind the origin is reported";
  EXPECT_FALSE(KtPhysics::intersectSegmentTriangle(point(0.2f, 0.2f, -1), direction(0, 0, -1), t0, t1, t2, t, u, v));
  EXPECT_EQ(KtPhysics::intersectRayTriangle(point(0, 0, 1), direction(1, 0, 0), t0, t1, t2, t, u, v, back), 0)
      << "parallel";
  // From z = 1 a direction of -1 reaches the plane at exactly t = 1, and that end belongs to the
  // segment.
  EXPECT_TRUE(KtPhysics::intersectSegmentTriangle(point(0.2f, 0.2f, 1), direction(0, 0, -1), t0, t1, t2, t, u, v))
      << "ends on the triangle";
  EXPECT_FLOAT_EQ(t, 1.0f);
}

TEST(PhysicsPrimitivesTest, RaySphereCases) {
  float a;
  float b;
  // A zero direction gives no hit even with the origin at the sphere's centre, as there is no line
  // whose crossings could be found.
  EXPECT_EQ(KtPhysics::intersectRaySphere(point(0, 0, 0), direction(0, 0, 0), point(0, 0, 0), 1, a, b, 0), 0);
  // The values are fractions of the direction: from x = -3 with length 6, the surface at -1 is met
  // at 2/6 and the one at 1 at 4/6.
  EXPECT_EQ(KtPhysics::intersectRaySphere(point(-3, 0, 0), direction(6, 0, 0), point(0, 0, 0), 1, a, b, 1), 1);
  EXPECT_FLOAT_EQ(a, 2.0f / 6.0f);
  EXPECT_FLOAT_EQ(b, 4.0f / 6.0f);
  EXPECT_EQ(KtPhysics::intersectRaySphere(point(0.5f, 0, 0), direction(3, 0, 0), point(0, 0, 0), 1, a, b, 1), 1);
  EXPECT_EQ(a, 0.0f) << "inside, clamped";
  EXPECT_EQ(KtPhysics::intersectRaySphere(point(3, 0, 0), direction(1, 0, 0), point(0, 0, 0), 1, a, b, 1), 0)
      << "behind";
  EXPECT_EQ(KtPhysics::intersectRaySphere(point(-5, 0, 0), direction(1, 0, 0), point(0, 0, 0), 1, a, b, 1), 0)
      << "beyond the end";
  // The same ray was refused just above. With the last argument 0 the range from 0 to 1 is not
  // enforced, and the sphere is met beyond the direction's end.
  EXPECT_EQ(KtPhysics::intersectRaySphere(point(-5, 0, 0), direction(1, 0, 0), point(0, 0, 0), 1, a, b, 0), 1);
}

const KtPhysicsAxes kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

// One line clip and its expected answer. The t values count in lengths of the direction, and a
// miss is expected to leave 0 for both and no feature.
struct ClipCase {
  const char* name;
  KtVector4 origin;
  KtVector4 direction;
  int32_t result;
  float tEnter, tExit;
  int32_t enterFeature, exitFeature;
};

void expectClip(const ClipCase& c, int32_t result, const KtPhysicsClip& clip) {
  EXPECT_EQ(result, c.result) << c.name;
  EXPECT_NEAR(clip.tEnter, c.tEnter, 1e-5f) << c.name;
  EXPECT_NEAR(clip.tExit, c.tExit, 1e-5f) << c.name;
  EXPECT_EQ(clip.enterFeature, c.enterFeature) << c.name;
  EXPECT_EQ(clip.exitFeature, c.exitFeature) << c.name;
}

TEST(PhysicsPrimitivesTest, CapsuleLineClips) {
  // Capsule of half length 1 and radius 0.5 about the origin.
  const ClipCase cases[] = {
      {"along the axis", point(0, -5, 0), direction(0, 1, 0), 1, 3.5f, 6.5f, -2, 2},
      {"across at height 0", point(-5, 0, 0), direction(1, 0, 0), 1, 4.5f, 5.5f, 1, 1},
      // across the axis over the core a line still meets the rounded ends: x^2 + 0.3^2 = 0.5^2
      {"across the top cap", point(-5, 1.3f, 0), direction(1, 0, 0), 1, 4.6f, 5.4f, 2, 2},
      {"across the bottom cap", point(0, -1.3f, 5), direction(0, 0, -1), 1, 4.6f, 5.4f, -2, -2},
      {"across above the caps", point(-5, 1.6f, 0), direction(1, 0, 0), 0, 0, 0, kPhysicsClipNone, kPhysicsClipNone},
      {"beside it", point(-5, 0, 2), direction(1, 0, 0), 0, 0, 0, kPhysicsClipNone, kPhysicsClipNone},
  };
  // Along the axis the capsule reaches 1 + 0.5 = 1.5 from its centre, so a line from -5 enters at
  // 3.5 and leaves at 6.5. At height 1.3 the cap is cut 0.3 above its centre, where it is 0.4 wide
  // to each side: 4.6 and 5.4.
  for (const ClipCase& c : cases) {
    KtPhysicsClip clip;
    // The clip is bound by reference, so expectClip sees what the call in the same argument list
    // wrote, in whatever order the arguments are evaluated.
    expectClip(c, KtPhysics::clipLineCapsule(c.origin, c.direction, point(0, 0, 0), kIdentity, 1, 0.5f, clip), clip);
  }
}

TEST(PhysicsPrimitivesTest, CapsuleAndCylinderSegmentClips) {
  KtPhysicsClip clip;
  // Starts at the centre with length 4 and leaves at the top of the cap at y = 1.5, hence 1.5 / 4.
  EXPECT_EQ(KtPhysics::clipSegmentCapsule(point(0, 0, 0), direction(0, 4, 0), point(0, 0, 0), kIdentity, 1, 0.5f, clip), 1);
  EXPECT_EQ(clip.tEnter, 0.0f) << "starts inside";
  EXPECT_NEAR(clip.tExit, 1.5f / 4.0f, 1e-6f);
  EXPECT_EQ(clip.exitFeature, kPhysicsClipTop);
  EXPECT_EQ(KtPhysics::clipSegmentCapsule(point(-5, 0, 0), direction(2, 0, 0), point(0, 0, 0), kIdentity, 1, 0.5f, clip), 0)
      << "stops short";
  EXPECT_EQ(KtPhysics::clipSegmentCylinder(point(0, -3, 0), direction(0, 6, 0), point(0, 0, 0), kIdentity, 1, 0.5f, clip), 1);
  // The cylinder's ends are flat, so it is entered at y = -1, which is 2 of the 6 units from -3. A
  // capsule of the same sizes would be met half a unit earlier.
  EXPECT_NEAR(clip.tEnter, 2.0f / 6.0f, 1e-6f);
  EXPECT_EQ(clip.enterFeature, kPhysicsClipBottom);
  EXPECT_EQ(clip.exitFeature, kPhysicsClipTop);
  EXPECT_EQ(KtPhysics::clipSegmentCylinder(point(-3, 0.5f, 0), direction(6, 0, 0), point(0, 0, 0), kIdentity, 1, 0.5f, clip), 1);
  EXPECT_EQ(clip.enterFeature, kPhysicsClipLateral);
  EXPECT_EQ(KtPhysics::clipSegmentCylinder(point(0, 3, 0), direction(0, 1, 0), point(0, 0, 0), kIdentity, 1, 0.5f, clip), 0)
      << "both caps behind";
}

TEST(PhysicsPrimitivesTest, ConeClips) {
  // Apex at y = 1, base disc of radius 1 at y = -1.
  const float cosHalf = 2.0f / std::sqrt(5.0f);
  // Lines parallel to the axis meet the side where the cone is as wide as they are far from it.
  const ClipCase cases[] = {
      {"up the axis", point(0, -5, 0), direction(0, 1, 0), 1, 4.0f, 6.0f, -2, 1},
      {"down the axis", point(0, 5, 0), direction(0, -1, 0), 1, 4.0f, 6.0f, 1, -2},
      {"up beside the axis", point(0.5f, -5, 0), direction(0, 1, 0), 1, 4.0f, 5.0f, -2, 1},
      {"up beside the base", point(0, -5, 1.5f), direction(0, 1, 0), 0, 0, 0, kPhysicsClipNone, kPhysicsClipNone},
      {"across at height 0", point(-5, 0, 0), direction(1, 0, 0), 1, 4.5f, 5.5f, 1, 1},
  };
  // One clip is reused for all the cases, so the zeros expected for the miss have to be written by
  // the call itself; values left from the hit before it would fail.
  KtPhysicsClip clip;
  for (const ClipCase& c : cases)
    expectClip(c, KtPhysics::clipLineCone(c.origin, c.direction, point(0, 0, 0), kIdentity, 1, 1, -1, cosHalf, clip), clip);
  EXPECT_EQ(KtPhysics::clipSegmentCone(point(0, -5, 0), direction(0, 8, 0), point(0, 0, 0), kIdentity, 1, 1, -1, cosHalf, clip), 1);
  // From y = -5 with length 8 the base at -1 is reached after 4 units, 4 / 8, and the apex at 1
  // after 6, 6 / 8.
  EXPECT_FLOAT_EQ(clip.tEnter, 0.5f);
  EXPECT_FLOAT_EQ(clip.tExit, 0.75f) << "out at the apex";
  // The line would enter at t = 1.2: the segment stops short.
  EXPECT_EQ(KtPhysics::clipSegmentCone(point(-5, 0, 0), direction(4.5f / 1.2f, 0, 0), point(0, 0, 0), kIdentity, 1, 1, -1,
                                       cosHalf, clip),
            0);
  EXPECT_EQ(KtPhysics::clipSegmentCone(point(0, 0, 0), direction(3, 0, 0), point(0, 0, 0), kIdentity, 1, 1, -1, cosHalf, clip), 1);
  EXPECT_EQ(clip.tEnter, 0.0f) << "starts inside";
}

TEST(PhysicsPrimitivesTest, BoxSegmentClips) {
  const KtVector4 half = {1, 1, 1, 0};
  KtPhysicsClip clip;
  EXPECT_EQ(KtPhysics::clipSegmentBox(point(0, 0, 0), direction(0, 4, 0), point(0, 0, 0), kIdentity, half, clip), 1);
  EXPECT_EQ(clip.tEnter, 0.0f);
  // A start inside crosses no face on the way in, so there is no entry feature although tEnter is
  // 0. Read the feature, not t, to learn whether a face was entered.
  EXPECT_EQ(clip.enterFeature, kPhysicsClipNone) << "starts inside";
  EXPECT_FLOAT_EQ(clip.tExit, 0.25f);
  EXPECT_EQ(clip.exitFeature, 2) << "leaves through +y";
  EXPECT_EQ(KtPhysics::clipSegmentBox(point(-3, 0, 0), direction(6, 0, 0), point(0, 0, 0), kIdentity, half, clip), 1);
  // The number names the axis, counted from 1, and the sign names the side: -1 is the face at -x,
  // 1 the face at +x.
  EXPECT_EQ(clip.enterFeature, -1);
  EXPECT_EQ(clip.exitFeature, 1);
  EXPECT_FLOAT_EQ(clip.tEnter, 2.0f / 6.0f);
  KtPhysicsClip untouched;
  // The box clip does not write its outputs on a miss, unlike the line clip of the cone above. A
  // caller must look at the result before using them.
  untouched.tEnter = 7;
  EXPECT_EQ(KtPhysics::clipSegmentBox(point(-3, 2, 0), direction(6, 0, 0), point(0, 0, 0), kIdentity, half, untouched), 0)
      << "parallel to a face, outside its slab";
  EXPECT_EQ(untouched.tEnter, 7.0f) << "outputs unwritten on a miss";
}

TEST(PhysicsPrimitivesTest, TriangleAgainstBox) {
  const KtVector4 centre = point(0, 0, 0);
  const KtVector4 half = {1, 1, 1, 0};
  struct Case {
    const char* name;
    KtVector4 t0, t1, t2;
    bool overlap;
  };
  // The tilted cases lie in planes where x + y + z is constant, and the box's corner reaches 3: at
  // 3.2 the triangle is clear, at 3.0 it touches and counts as overlap. In the edge case the
  // nearest edge has x + y = 2.5 against the box's 2, although the ranges on x, y and z all
  // overlap.
  const Case cases[] = {
      {"through the middle", point(-2, 0, -2), point(2, 0, -2), point(0, 0, 2), true},
      {"above", point(-2, 1.5f, -2), point(2, 1.5f, -2), point(0, 1.5f, 2), false},
      {"touching the top face", point(-2, 1, -2), point(2, 1, -2), point(0, 1, 2), true},
      {"past a corner, tilted", point(1.6f, 1.6f, 0), point(0, 1.6f, 1.6f), point(1.6f, 0, 1.6f), false},
      {"touching a corner, tilted", point(1.5f, 1.5f, 0), point(0, 1.5f, 1.5f), point(1.5f, 0, 1.5f), true},
      {"cutting a corner", point(1.2f, 0.9f, 0), point(0, 1.2f, 0.9f), point(0.9f, 0, 1.2f), true},
      {"edge axis separates", point(2, 0.5f, 0), point(0, 2.5f, 0), point(2.5f, 2.5f, 0), false},
      {"one corner inside, the others far", point(0.5f, 0.5f, 0.5f), point(40, -30, 7), point(-25, 60, -80), true},
      {"one corner on a face, the others out", point(1, 0.2f, 0.3f), point(5, 3, 4), point(4, 5, 3), true},
      {"a corner not a number, another inside", point(0.5f, 0, 0), point(NAN, 0, 0), point(0, 0.5f, 0), true},
  };
  for (const Case& c : cases) {
    // The pointer and the by-value versions must agree on each case, the one with the NaN corner
    // included, where the corner inside the box settles the answer.
    EXPECT_EQ(KtPhysics::triangleOverlapsBox(&centre, &half, &c.t0, &c.t1, &c.t2), c.overlap ? 1 : 0) << c.name;
    EXPECT_EQ(KtPhysics::triangleOverlapsBoxByValue(centre, half, c.t0, c.t1, c.t2), c.overlap) << c.name;
  }
  // The heights run from -5 to 5, far outside the box, to show that only x and z count here.
  const KtVector4 a = point(-2, 5, -2);
  const KtVector4 b = point(2, -5, -2);
  const KtVector4 c = point(0, 0, 2);
  EXPECT_TRUE(KtPhysics::triangleOverlapsRectXZ(&centre, &half, &a, &b, &c));
  const KtVector4 far = point(3, 0, 3);
  const KtVector4 far2 = point(5, 0, 3);
  const KtVector4 far3 = point(3, 0, 5);
  EXPECT_FALSE(KtPhysics::triangleOverlapsRectXZ(&centre, &half, &far, &far2, &far3));
  // The edge between the first two corners has x + z = 2.5, beyond the rectangle's corner at 2,
  // while the ranges on x and z both overlap. Testing the two box axes alone would report a hit.
  const KtVector4 diag0 = point(2.5f, 0, 0);
  const KtVector4 diag1 = point(0, 0, 2.5f);
  const KtVector4 diag2 = point(3, 0, 3);
  EXPECT_FALSE(KtPhysics::triangleOverlapsRectXZ(&centre, &half, &diag0, &diag1, &diag2)) << "an edge axis separates";
}

TEST(PhysicsPrimitivesTest, RemoveFromOrderedListKeepsTheOrder) {
  // Only the addresses matter: the list compares pointers and the integers are never read through
  // it.
  int a = 0, b = 0, c = 0;
  void* entries[3] = {&a, &b, &c};
  KtPhysics::KtOrderedList list = {3, entries};
  KtPhysics::removeFromOrderedList(&list, &b);
  EXPECT_EQ(list.count, 2u);
  // The last entry moves down to close the gap. Filling it by a swap with the end would give the
  // same result here, but the order is what the remaining users of a longer list rely on.
  EXPECT_EQ(entries[0], &a);
  EXPECT_EQ(entries[1], &c);
  KtPhysics::removeFromOrderedList(&list, &b);
  EXPECT_EQ(list.count, 2u) << "absent: nothing";
}

} // namespace
