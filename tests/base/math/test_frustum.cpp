// Bounding spheres and frustum construction and box tests.
#include "base/math/kt_bounding_box.h"
#include "base/math/kt_bounding_sphere.h"
#include "base/math/kt_frustum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
void expectVec(const KtVector4& v, float x, float y, float z, float w, float eps = 1e-5f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
  EXPECT_NEAR(v.w, w, eps);
}
void expectVec3(const KtVector3& v, float x, float y, float z, float eps = 1e-5f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

// 90 degree vertical field of view, aspect 1, near 1, far 100, depth range -1 to 1.
KtMatrix4 perspective() {
  // Column 2 puts -z into w. At z = -1 the depth is (101 - 200) / 99 / 1 = -1, and at z = -100 it
  // is (10100 - 200) / 99 / 100 = 1.
  KtMatrix4 p;
  p.col[0] = {1, 0, 0, 0};
  p.col[1] = {0, 1, 0, 0};
  p.col[2] = {0, 0, -101.0f / 99.0f, -1};
  p.col[3] = {0, 0, -200.0f / 99.0f, 0};
  return p;
}

KtBoundingBox box(float x0, float y0, float z0, float x1, float y1, float z1) {
  return {{x0, y0, z0, 0}, {x1, y1, z1, 0}};
}
} // namespace

TEST(BoundingSphere, DefaultIsZeroAndSetFromBox) {
  KtBoundingSphere s;
  expectVec(s.sphere, 0, 0, 0, 0, 0);
  s.setFromBox(box(1, 2, 3, 5, 8, 11));
  // The centre is the middle of the box and the radius half its diagonal: half sizes 2, 3, 4 give
  // sqrt(4 + 9 + 16). Swapped corners must give the same sphere.
  expectVec(s.sphere, 3, 5, 7, std::sqrt(29.0f));
  KtBoundingSphere swapped;
  swapped.setFromBox(box(5, 8, 11, 1, 2, 3));
  expectVec(swapped.sphere, 3, 5, 7, std::sqrt(29.0f));
  KtBoundingSphere point;
  point.setFromBox(box(4, 4, 4, 4, 4, 4));
  expectVec(point.sphere, 4, 4, 4, 0, 0);
}

TEST(BoundingSphere, TransformGrowsByLargestColumnScale) {
  KtBoundingSphere s;
  s.set({1, 2, 3, 0}, 4);
  // A 30 degree turn about z with column scales 2, 3 and 0.5. The largest one sets the radius, 4 *
  // 3 = 12, so the sphere still covers the stretched shape.
  float c = std::cos(3.14159265f / 6), sn = std::sin(3.14159265f / 6);
  KtMatrix4 m;
  m.col[0] = {c * 2, sn * 2, 0, 0};
  m.col[1] = {-sn * 3, c * 3, 0, 0};
  m.col[2] = {0, 0, 0.5f, 0};
  m.col[3] = {10, 20, 30, 1};
  s.transform(m);
  EXPECT_NEAR(s.radius(), 12.0f, 1e-5f);
  EXPECT_NEAR(s.sphere.x, 10 + 2 * c - 6 * sn, 1e-5f);
  EXPECT_NEAR(s.sphere.z, 31.5f, 1e-5f);

  // With all three axes zero, only the translation is left and the radius drops to 0.
  KtMatrix4 flat;
  flat.col[0] = flat.col[1] = flat.col[2] = {0, 0, 0, 0};
  flat.col[3] = {10, 20, 30, 1};
  KtBoundingSphere t;
  t.set({1, 2, 3, 0}, 4);
  t.transform(flat);
  expectVec(t.sphere, 10, 20, 30, 0, 0);
}

TEST(Frustum, IdentityGivesUnitBoxPlanes) {
  KtFrustum f;
  f.setFromInverse(KtMatrix4{}, 0);
  expectVec3(f.farCorners[0], 1, 1, 1);
  expectVec3(f.farCorners[3], -1, -1, 1);
  expectVec3(f.nearCorners[1], -1, 1, 0);
  expectVec3(f.nearCorners[2], 1, -1, 0);
  // These normals point outward: a point inside gives a negative value, such as z - 1 for the far
  // plane.
  expectVec(f.planes[KtFrustum::kNear], 0, 0, -1, 0);
  expectVec(f.planes[KtFrustum::kFar], 0, 0, 1, -1);
  expectVec(f.planes[KtFrustum::kLeft], -1, 0, 0, -1);
  expectVec(f.planes[KtFrustum::kRight], 1, 0, 0, -1);
  expectVec(f.planes[KtFrustum::kBottom], 0, -1, 0, -1);
  expectVec(f.planes[KtFrustum::kTop], 0, 1, 0, -1);
  // Each of these vectors holds one component of four planes. sidePlanes[0] is the x of left,
  // right, top and bottom, and sidePlanes[1] their y. depthPlanes repeats near and far, with z at
  // index 2 and w at index 3.
  expectVec(f.sidePlanes[0], -1, 1, 0, 0);
  expectVec(f.sidePlanes[1], 0, 0, 1, -1);
  expectVec(f.depthPlanes[2], -1, 1, -1, 1);
  expectVec(f.depthPlanes[3], 0, -1, 0, -1);

  KtFrustum flipped;
  flipped.setFromInverse(KtMatrix4{}, 1);
  for (int i = 0; i < 6; ++i)
    expectVec(flipped.planes[i], -f.planes[i].x, -f.planes[i].y, -f.planes[i].z, -f.planes[i].w);
}

TEST(Frustum, PerspectiveCornersAndPlanes) {
  KtFrustum f(perspective());
  const float sx[4] = {1, -1, 1, -1}, sy[4] = {1, 1, -1, -1};
  for (int i = 0; i < 4; ++i) {
    expectVec3(f.farCorners[i], 100 * sx[i], 100 * sy[i], -100, 2e-3f);
    // Near corners are taken at depth 0, not -1, which lies at z = -200 / 101 = -1.9802 instead of
    // -1.
    expectVec3(f.nearCorners[i], 1.9802f * sx[i], 1.9802f * sy[i], -1.9802f, 1e-3f);
  }
  // Here the normal points inward: (0, 0, -10) gives about +7.07, the opposite sign to the
  // identity case.
  expectVec(f.planes[KtFrustum::kLeft], 0.70710678f, 0, -0.70710678f, 0, 1e-4f);
}

TEST(Frustum, BoxVisibilityAgainstPerspective) {
  KtFrustum f(perspective());
  struct Case {
    const char* name;
    KtBoundingBox b;
    int visible;
  };
  // At depth 10 the view is 10 wide to each side, so x from -12 to -8 crosses the left plane and
  // -30 to -20 misses it. The enclosing box has no corner inside the frustum and must still count
  // as visible.
  const Case cases[] = {
      {"inside", box(-1, -1, -11, 1, 1, -9), 1},
      {"crossing left plane", box(-12, -1, -11, -8, 1, -9), 1},
      {"enclosing", box(-500, -500, -500, 500, 500, 500), 1},
      {"crossing camera", box(-1, -1, -5, 1, 1, 1), 1},
      {"left of frustum", box(-30, -1, -11, -20, 1, -9), 0},
      {"behind camera", box(-1, -1, 5, 1, 1, 10), 0},
      {"beyond far", box(-1, -1, -200, 1, 1, -150), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.isBoxVisible(c.b), c.visible);
    EXPECT_EQ(f.classifyBox(c.b) != 0, c.visible != 0);
  }
  EXPECT_EQ(f.classifyBox(box(-1, -1, -11, 1, 1, -9)), 1);      // wholly inside
  EXPECT_EQ(f.classifyBox(box(-12, -1, -11, -8, 1, -9)), 2);    // crossing
}
