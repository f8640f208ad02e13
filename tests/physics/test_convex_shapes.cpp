// Box, capsule, sphere and single-triangle geometries through their virtual operations and
// their entries in the per-type tables.
#include "physics/collision/kt_contact_feature.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_collision_box.h"
#include "physics/shapes/kt_collision_capsule.h"
#include "physics/shapes/kt_collision_sphere.h"
#include "physics/shapes/kt_collision_triangle.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

namespace {

using KtPhysicsMath::direction;
using KtPhysicsMath::point;
namespace Flag = KtCollisionGeometryFlags;

// Only the shell radius differs from the descriptor's defaults, so an expected value that includes
// the shell can be traced to this one number.
KtCollisionGeometryDesc shellDesc(float r) {
  KtCollisionGeometryDesc d;
  d.shellRadius = r;
  return d;
}

// Builds a rigid pose whose angles fill two lanes, the second at half the first, so the result is
// not a turn about a single coordinate axis. The position goes into column 3 after the rotation is
// built, so nothing the rotation writes can replace it.
KtMatrix4 rotatedAbout(float angle, float x, float y, float z) {
  KtMatrix4 m;
  const KtVector4 angles = {0, angle, angle * 0.5f, 0};
  KtMatrix4::makeRotationFromEuler(m, angles);
  m.col[3] = point(x, y, z);
  return m;
}

// Three independent normal components give directions with no preferred axis, and the fixed seed
// makes repeated calls return the same list. The vectors are not unit length: callers either
// divide by length3 or scale their tolerance by it.
std::vector<KtVector4> sampleDirections(int n, uint32_t seed) {
  std::mt19937 engine(seed);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::vector<KtVector4> out;
  for (int i = 0; i < n; ++i) out.push_back(direction(normal(engine), normal(engine), normal(engine)));
  return out;
}

TEST(BoxGeometryTest, MassInertiaAndTheSmallBit) {
  const KtCollisionGeometryDesc d = shellDesc(0.02f);
  const KtCollisionBox unit(&d, {0.5f, 0.5f, 0.5f, 0});
  // The shell counts as mass. Each side is 2 * (0.5 + 0.02) = 1.04, and 1.04 cubed is 1.124864.
  EXPECT_NEAR(unit.computeMass(1.0f), 1.124864f, 1e-6f);
  KtMatrix4 inertia;
  EXPECT_EQ(unit.computeInertia(12.0f, inertia), 0);
  // A solid box has m / 12 * (b^2 + c^2) on each axis. Mass 12 cancels the divisor and leaves
  // 1.04^2 + 1.04^2, again with the shell included.
  EXPECT_NEAR(inertia.col[0].x, 1.04f * 1.04f * 2.0f, 1e-5f);
  EXPECT_EQ(inertia.col[3].w, 1.0f);
  EXPECT_EQ(inertia.col[0].y, 0.0f);
  // Two half extents below 0.1 set the bit even though the third is 1. The next case has only one
  // thin side and stays clear.
  EXPECT_TRUE(KtCollisionBox(&d, {0.05f, 0.05f, 1, 0}).hasFlag(Flag::small));
  EXPECT_FALSE(KtCollisionBox(&d, {0.05f, 1, 1, 0}).hasFlag(Flag::small));
  EXPECT_FALSE(KtCollisionBox(&d, {0.1f, 0.1f, 1, 0}).hasFlag(Flag::small)) << "0.1 is not below 0.1";
  EXPECT_FLOAT_EQ(KtCollisionBox(&d, {3, 0.5f, 2, 0}).getSmallestExtent(), 0.5f);
}

TEST(BoxGeometryTest, BoundsVerticesAndDebugMeshes) {
  const KtCollisionGeometryDesc d = shellDesc(0.1f);
  const KtCollisionBox box(&d, {1, 2, 3, 0});
  KtCollisionBounds local;
  // A null transform asks for bounds in the shape's own space. They are the half extents grown by
  // the shell: 3 + 0.1 on z and -(2 + 0.1) on y.
  KtCollisionBox::computeBoundsOf(&box, nullptr, local);
  EXPECT_FLOAT_EQ(local.max.z, 3.1f);
  EXPECT_FLOAT_EQ(local.min.y, -2.1f);
  KtMatrix4 turned;  // a quarter turn about z: local x becomes world y
  turned.col[0] = direction(0, 1, 0);
  turned.col[1] = direction(-1, 0, 0);
  turned.col[3] = point(10, 0, 0);
  KtCollisionBounds world;
  KtCollisionBox::computeBoundsOf(&box, &turned, world);
  // Local y, with half extent 2, now lies along world x, so the limit is 10 + 2 + 0.1. World y
  // takes the local x extent, 1 + 0.1.
  EXPECT_FLOAT_EQ(world.max.x, 12.1f);
  EXPECT_FLOAT_EQ(world.max.y, 1.1f);
  KtVector4 corners[8];
  // The corners are those of the core, without the shell: y is 2 * 2 = 4, where an inflated box
  // would give 4.2. The scale also goes into w.
  EXPECT_EQ(box.writeVertices(corners, 2.0f), 8);
  for (const KtVector4& c : corners) {
    EXPECT_FLOAT_EQ(std::fabs(c.y), 4.0f);
    EXPECT_FLOAT_EQ(c.w, 2.0f);
  }
  // Both buffers are sized for the larger mesh and reused for the plain one. The 44 triangles
  // equal 12 for the faces, 24 for the twelve edges and 8 for the corners, and the 24 vertices are
  // three per corner.
  KtVector4 vertices[24];
  uint32_t indices[44 * 3];
  int32_t vertexCount = 0;
  int32_t triangleCount = 0;
  box.buildDebugMesh(vertices, indices, &vertexCount, &triangleCount, 1.0f, true);
  EXPECT_EQ(vertexCount, 24);
  EXPECT_EQ(triangleCount, 44);
  // This has to run before the next call, which writes the plain mesh into the same index buffer.
  for (uint32_t i : indices) EXPECT_LT(i, 24u);
  box.buildDebugMesh(vertices, indices, &vertexCount, &triangleCount, 1.0f, false);
  EXPECT_EQ(vertexCount, 8);
  EXPECT_EQ(triangleCount, 12);
  EXPECT_FLOAT_EQ(std::fabs(vertices[0].x), 1.1f) << "the inflated box";
}

TEST(BoxGeometryTest, LineClipAnswersNoIntervalOutsideAParallelSlab) {
  const KtCollisionGeometryDesc d = shellDesc(0);
  const KtCollisionBox box(&d, {1, 1, 1, 0});
  // The value -7 cannot come from the first query, so finding it afterwards proves that a miss
  // leaves the output alone.
  float t[2] = {-7, -7};
  // The direction has no x component and the start lies at x = 5, outside the slab from -1 to 1.
  // No t can bring the line inside, so the answer is zero values rather than a division by zero.
  EXPECT_EQ(box.clipLine(point(5, 0, 0), direction(0, 0, 1), t, 2), 0);
  EXPECT_EQ(t[0], -7.0f) << "nothing written";
  // Starting at z = -4, the line enters at z = -1 after 3 units and leaves at z = 1 after 5.
  EXPECT_EQ(box.clipLine(point(0.5f, 0, -4), direction(0, 0, 1), t, 2), 2);
  EXPECT_FLOAT_EQ(t[0], 3.0f);
  EXPECT_FLOAT_EQ(t[1], 5.0f);
  // The parameter counts multiples of the direction as given, not length. From (-4, -4) along (1,
  // 1) the corner edge is reached at t = 3, although the distance covered is about 4.24.
  EXPECT_EQ(box.clipLine(point(-4, -4, 0), direction(1, 1, 0), t, 2), 2);
  EXPECT_FLOAT_EQ(t[0], 3.0f);
}

TEST(BoxGeometryTest, RaysHitTheEnteredFaceOrPushOutFromInside) {
  const KtCollisionGeometryDesc d = shellDesc(0.02f);
  KtCollisionBox box(&d, {1, 1, 1, 0});
  box.worldTransform = ktTranslation(0, 10, 0);
  KtVector4 normal;
  float fraction = -1;
  float depth = -1;
  // The pointer starts out non-null, with an address that is never dereferenced, so the null seen
  // later must have been written by the cast.
  const KtPhysicsMaterial* material = reinterpret_cast<const KtPhysicsMaterial*>(&box);
  // The ray ends are world points. The top face is at y = 10 + 1 = 11, so the hit comes after 9 of
  // 20 units, 0.45. The shell of 0.02 is not part of the ray target, as it would give 0.449.
  EXPECT_EQ(KtCollisionBox::castRay(&box, point(0, 20, 0), point(0, 0, 0), normal, fraction, depth, &material), 1);
  EXPECT_FLOAT_EQ(fraction, 0.45f);
  EXPECT_FLOAT_EQ(normal.y, 1.0f);
  EXPECT_EQ(depth, 0.0f);
  EXPECT_EQ(material, nullptr) << "the box's material";
  EXPECT_EQ(KtCollisionBox::castRay(&box, point(-5, 10, 0), point(5, 10, 0), normal, fraction, depth, nullptr), 1);
  EXPECT_FLOAT_EQ(normal.x, -1.0f);
  // A start inside the box is a hit at fraction 0. The normal belongs to the nearest face, here +x
  // at distance 1 - 0.9 = 0.1, and that distance is the depth.
  EXPECT_EQ(KtCollisionBox::castRay(&box, point(0.9f, 10, 0), point(5, 10, 0), normal, fraction, depth, nullptr), 1);
  EXPECT_EQ(fraction, 0.0f);
  EXPECT_FLOAT_EQ(normal.x, 1.0f);
  EXPECT_NEAR(depth, 0.1f, 1e-6f);
  EXPECT_EQ(KtCollisionBox::castRay(&box, point(-5, 12, 0), point(5, 12, 0), normal, fraction, depth, nullptr), 0);
}

// Checks the box supports against a plain search over its eight corners, then fixes the answers
// for zero directions, empty lists and the projection helpers, which random directions would not
// reach.
TEST(BoxGeometryTest, SupportsAgreeWithTheCornersAndKeepTheirEdgeCases) {
  const KtCollisionGeometryDesc d = shellDesc(0.05f);
  KtCollisionBox box(&d, {1, 2, 0.5f, 0});
  box.worldTransform = rotatedAbout(0.7f, 1, 2, 3);
  const KtMatrix4& m = box.worldTransform;
  const KtPhysicsConvexSupportGroup& group = kPhysicsConvexSupport[kPhysicsGeometryBox];
  KtVector4 corners[8];
  (void)box.writeVertices(corners, 1.0f);
  for (const KtVector4& dir : sampleDirections(200, 3)) {
    KtVector4 s;
    group.worldSupport(&box, dir, m, s);
    // The search compares projections, not points, so two corners that are equally far along a
    // direction cannot cause a false failure.
    float best = -FLT_MAX;
    for (const KtVector4& c : corners) best = std::fmax(best, KtPhysicsMath::dot3(KtPhysicsMath::transform(m, c), dir));
    EXPECT_NEAR(KtPhysicsMath::dot3(s, dir), best, 1e-4f);
    KtVector4 margin;
    kPhysicsMarginSupport[kPhysicsGeometryBox](&box, margin, dir, m);
    // The margin support moves the core point by the shell radius along the normalised direction,
    // so its projection grows by 0.05 times the length of dir.
    EXPECT_NEAR(KtPhysicsMath::dot3(margin, dir), best + 0.05f * KtPhysicsMath::length3(dir), 1e-4f);
  }
  KtVector4 s;
  // A zero direction must still give a real corner, since a solver may start from one.
  group.localSupport(&box, direction(0, 0, 0), s);
  EXPECT_EQ(s.x, 1.0f) << "a zero component takes the + side";
  EXPECT_EQ(s.w, 1.0f);
  KtVector4 margin;
  kPhysicsMarginSupport[kPhysicsGeometryBox](&box, margin, direction(0, 0, 0), m);
  KtVector4 core;
  group.worldSupport(&box, direction(0, 0, 0), m, core);
  EXPECT_NEAR(margin.x - core.x, 0.05f, 1e-6f) << "a zero direction moves along +x";
  float projections[2];
  const KtVector4 dirs[2] = {direction(1, 0, 0), direction(0, -1, 1)};
  group.minProjections(&box, dirs, 2, projections);
  // The minimum over a box centred on its origin is minus the sum of |component| * half extent: -1
  // for the first direction, -(2 + 0.5) for the second.
  EXPECT_FLOAT_EQ(projections[0], -1.0f);
  EXPECT_FLOAT_EQ(projections[1], -2.5f);
  float minimum = 0;
  // With a count of zero there is no best index, so the result is -1 and the minimum is FLT_MAX.
  // The earlier value 0 in minimum shows that it really is written.
  EXPECT_EQ(group.separations(&box, projections, dirs, 0, minimum, m), -1);
  EXPECT_EQ(minimum, FLT_MAX);
  float values[2] = {0, 0};
  const KtMatrix4 at = ktTranslation(0, 0, 0);
  // Each value is replaced by the shape's greatest projection on that direction minus the old
  // value. With zeros going in, the results are the projections themselves, 1 and 2 + 0.5. The
  // return value is the index of the smallest one.
  EXPECT_EQ(group.separations(&box, values, dirs, 2, minimum, at), 0);
  EXPECT_FLOAT_EQ(values[0], 1.0f);
  EXPECT_FLOAT_EQ(values[1], 2.5f);
  EXPECT_FLOAT_EQ(minimum, 1.0f);
}

TEST(BoxGeometryTest, TheSupportFeatureIsTheFaceMostAlongTheDirection) {
  const KtCollisionGeometryDesc d = shellDesc(0.02f);
  KtCollisionBox box(&d, {1, 2, 3, 0});
  KtContactFeature f;
  EXPECT_EQ(kPhysicsSupportFeature[kPhysicsGeometryBox](&box, direction(0, -1, 0), f, nullptr), 1);
  EXPECT_EQ(f.count, 4);
  EXPECT_EQ(f.kind, kContactFeaturePoints);
  EXPECT_EQ(f.faceFlag, 1);
  // The direction picks the face at y = -2, yet the normal stays the positive axis. Code that
  // needs a normal facing the direction has to check the sign itself.
  EXPECT_FLOAT_EQ(f.normal.y, 1.0f) << "the axis row, not negated";
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(f.points[i].y, -2.0f);
  // The points lie on the core face, and the shell is passed on separately as their radius.
  EXPECT_FLOAT_EQ(f.pointRadius, 0.02f);
  EXPECT_EQ(kPhysicsSupportFeature[kPhysicsGeometryBox](&box, direction(1, 0, 0), f, nullptr), 1);
  // The corner order is part of the check: it walks round the face, so neighbours in the array
  // share an edge. A different order with the same four points fails.
  const float expected[4][3] = {{1, 2, 3}, {1, 2, -3}, {1, -2, -3}, {1, -2, 3}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(f.points[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(f.points[i].y, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(f.points[i].z, expected[i][2]) << i;
  }
  // The direction ties between the x and y faces, so only the flag is checked, not which face was
  // chosen. A face is still returned; the flag tells whether the direction lies close to its
  // normal.
  EXPECT_EQ(kPhysicsSupportFeature[kPhysicsGeometryBox](&box, direction(1, 1, 0), f, nullptr), 1);
  EXPECT_EQ(f.faceFlag, 0) << "45 degrees off the face";
}

TEST(CapsuleGeometryTest, VolumeInertiaAndTheSmallBit) {
  const KtCollisionGeometryDesc d = shellDesc(0);
  const KtCollisionCapsule unit(&d, 1, 1);
  // The second argument is half the length of the core segment. The cylinder has volume pi * 1 * 2
  // and the two caps make one sphere of 4/3 * pi, together 10.471976.
  EXPECT_NEAR(unit.volume, 10.471976f, 1e-5f);
  EXPECT_NEAR(unit.computeMass(1.0f), 10.471976f, 1e-5f);
  // The volume shares are (4/3) / (10/3) = 0.4 for the sphere and 0.6 for the cylinder. They split
  // a mass between the two parts in the inertia below.
  EXPECT_NEAR(unit.sphereFraction, 0.4f, 1e-6f);
  EXPECT_NEAR(unit.cylinderFraction, 0.6f, 1e-6f);
  KtMatrix4 inertia;
  EXPECT_EQ(unit.computeInertia(10.0f, inertia), 0);
  // About the long axis, mass 10 splits into 4 for the sphere at 2/5 r^2 and 6 for the cylinder at
  // 1/2 r^2, giving 4.6.
  EXPECT_NEAR(inertia.col[1].y, 0.4f * 4.0f + 0.5f * 6.0f, 1e-5f);
  // Across the axis the caps sit away from the centre, which adds the 0.75 and 1.0 terms to their
  // own 0.4. The sum is 3.5 + 8.6 = 12.1.
  EXPECT_NEAR(inertia.col[0].x, 6.0f * (0.25f + 4.0f / 12.0f) + 4.0f * (0.4f + 0.75f + 1.0f), 1e-4f);
  EXPECT_EQ(inertia.col[0].x, inertia.col[2].z);
  // Both limits matter: a radius of 0.1 clears the bit, and so does a half length of 2.0 with a
  // thin radius.
  EXPECT_TRUE(KtCollisionCapsule(&d, 0.05f, 1.9f).hasFlag(Flag::small));
  EXPECT_FALSE(KtCollisionCapsule(&d, 0.1f, 1.9f).hasFlag(Flag::small));
  EXPECT_FALSE(KtCollisionCapsule(&d, 0.05f, 2.0f).hasFlag(Flag::small));
}

TEST(CapsuleGeometryTest, BoundsVerticesAndDebugMesh) {
  const KtCollisionGeometryDesc d = shellDesc(0.02f);
  const KtCollisionCapsule capsule(&d, 1, 2);
  KtCollisionBounds b;
  KtCollisionCapsule::computeBoundsOf(&capsule, nullptr, b);
  EXPECT_FLOAT_EQ(b.max.x, 1.02f);
  // Along y the half length, the radius and the shell add up: 2 + 1 + 0.02.
  EXPECT_FLOAT_EQ(b.max.y, 3.02f);
  EXPECT_FLOAT_EQ(b.max.w, 1.0f);
  EXPECT_FLOAT_EQ(b.min.y, -3.02f);
  EXPECT_FLOAT_EQ(b.min.w, -1.0f);
  KtVector4 v[14];
  // The vertices form two rings of seven, here with the shell included. The second ring is the
  // upper one, at half length 2 plus 0.02, and everything is then doubled by the scale. The round
  // caps are not modelled.
  EXPECT_EQ(capsule.writeVertices(v, 2.0f), 14);
  EXPECT_FLOAT_EQ(v[0].w, 2.0f);
  EXPECT_FLOAT_EQ(v[7].y, 2.0f * 2.02f);
  EXPECT_FLOAT_EQ(v[0].z, 2.0f * 1.02f) << "theta 0 lies on +z";
  uint32_t indices[72];
  int32_t vertexCount = 0;
  int32_t triangleCount = 0;
  capsule.buildDebugMesh(v, indices, &vertexCount, &triangleCount, 1.0f, false);
  EXPECT_EQ(vertexCount, 14);
  EXPECT_EQ(triangleCount, 24);
  // Each ring is closed by a fan of 5 triangles. The first fan fills indices 0 to 14, so the
  // second starts at 15 with vertex 7.
  EXPECT_EQ(indices[15], 7u);
  // The 14 side triangles take the last 42 indices. The final pair sits at 66 to 71 and must wrap
  // from vertex 6 back to 0, and from 13 back to 7, or the side would stay open.
  const uint32_t lastSide[6] = {6, 0, 13, 0, 7, 13};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[66 + i], lastSide[i]) << i;
}

TEST(CapsuleGeometryTest, RaysReportTheSurfaceNormalAndTheDepthFromInside) {
  const KtCollisionGeometryDesc d = shellDesc(0.02f);
  KtCollisionCapsule capsule(&d, 1, 2);
  KtVector4 n;
  float fraction = -1;
  float depth = -1;
  EXPECT_EQ(KtCollisionCapsule::castRay(&capsule, point(-5, 1, 0), point(5, 1, 0), n, fraction, depth, nullptr), 1);
  // The side is met at x = -1, after 4 of 10 units. As with the box, the shell is left out.
  EXPECT_FLOAT_EQ(fraction, 0.4f);
  EXPECT_FLOAT_EQ(n.x, -1.0f);
  EXPECT_EQ(depth, 0.0f);
  EXPECT_EQ(KtCollisionCapsule::castRay(&capsule, point(0.25f, 0, 0), point(5, 0, 0), n, fraction, depth, nullptr), 1);
  EXPECT_EQ(fraction, 0.0f);
  EXPECT_FLOAT_EQ(depth, 0.75f) << "radius minus the distance from the core";
  // On the core axis there is no outward direction to derive, so the normal falls back to +x even
  // though the ray runs along z. The depth is the full radius.
  EXPECT_EQ(KtCollisionCapsule::castRay(&capsule, point(0, 1, 0), point(0, 1, 5), n, fraction, depth, nullptr), 1);
  EXPECT_EQ(n.x, 1.0f) << "a start on the core axis";
  EXPECT_EQ(depth, 1.0f);
  EXPECT_EQ(KtCollisionCapsule::castRay(&capsule, point(-5, 4, 0), point(5, 4, 0), n, fraction, depth, nullptr), 0);
  // A level ray over the core still meets the rounded top: x^2 + 0.6^2 = 1.
  EXPECT_EQ(KtCollisionCapsule::castRay(&capsule, point(-5, 2.6f, 0), point(5, 2.6f, 0), n, fraction, depth, nullptr), 1);
  // The cap is centred at y = 2, so at y = 2.6 the surface is at x = -0.8, reached after 4.2 of 10
  // units. The normal runs from the cap centre to the hit point.
  EXPECT_NEAR(fraction, 0.42f, 1e-6f);
  EXPECT_NEAR(n.x, -0.8f, 1e-5f);
  EXPECT_NEAR(n.y, 0.6f, 1e-5f);
  float t[2];
  // The line runs through both caps, from y = -3 to y = 3, which is 7 and 13 units from the start.
  EXPECT_EQ(capsule.clipLine(point(0, -10, 0), direction(0, 1, 0), t, 2), 2);
  EXPECT_FLOAT_EQ(t[0], 7.0f);
  EXPECT_FLOAT_EQ(t[1], 13.0f);
}

TEST(CapsuleGeometryTest, SupportsAgreeWithSampledSurfacePoints) {
  const KtCollisionGeometryDesc d = shellDesc(0.03f);
  KtCollisionCapsule capsule(&d, 0.5f, 1.5f);
  capsule.worldTransform = rotatedAbout(1.1f, -2, 0, 4);
  const KtMatrix4& m = capsule.worldTransform;
  const KtPhysicsConvexSupportGroup& group = kPhysicsConvexSupport[kPhysicsGeometryCapsule];
  const std::vector<KtVector4> surface = sampleDirections(4000, 9);
  for (const KtVector4& dir : sampleDirections(100, 4)) {
    KtVector4 s;
    group.worldSupport(&capsule, dir, m, s);
    float best = -FLT_MAX;
    for (const KtVector4& u : surface) {
      // The samples are brought to the core radius 0.5 and placed round both ends of the segment.
      // The cylinder side needs none: a support maximum is always reached on one of the end
      // spheres.
      const KtVector4 unit = KtPhysicsMath::scale(u, 0.5f / KtPhysicsMath::length3(u));
      for (float y : {-1.5f, 1.5f}) {
        const KtVector4 p = KtPhysicsMath::transform(m, point(unit.x, unit.y + y, unit.z));
        best = std::fmax(best, KtPhysicsMath::dot3(p, dir));
      }
    }
    const float got = KtPhysicsMath::dot3(s, dir);
    // The support may not fall short of any sampled point. It may exceed the best sample slightly,
    // because 4000 points leave gaps, and that allowance grows with the length of dir.
    EXPECT_GE(got, best - 1e-4f);
    EXPECT_LE(got, best + 0.02f * KtPhysicsMath::length3(dir)) << "no farther than the sampled surface";
  }
  KtVector4 margin;
  // For a zero direction the upper end wins, and the push goes along world +x by radius plus
  // shell, 0.5 + 0.03, although the capsule itself is rotated.
  kPhysicsMarginSupport[kPhysicsGeometryCapsule](&capsule, margin, direction(0, 0, 0), m);
  const KtVector4 top = KtPhysicsMath::add(m.col[3], KtPhysicsMath::scale(m.col[1], 1.5f));
  EXPECT_FLOAT_EQ(margin.x, top.x + 0.53f) << "the top end plus (R, 0, 0)";
  EXPECT_FLOAT_EQ(margin.y, top.y);
  float minimum = 0;
  // With a count of zero neither array may be read, which is why null is passed for both.
  EXPECT_EQ(group.separations(&capsule, nullptr, nullptr, 0, minimum, m), -1);
  EXPECT_EQ(minimum, FLT_MAX);
  float projections[1];
  const KtVector4 up = direction(0, 1, 0);
  group.minProjections(&capsule, &up, 1, projections);
  EXPECT_FLOAT_EQ(projections[0], -2.0f);
}

TEST(CapsuleGeometryTest, TheSupportFeatureIsTheEndsOrTheSide) {
  const KtCollisionGeometryDesc d = shellDesc(0.02f);
  KtCollisionCapsule capsule(&d, 1, 2);
  KtContactFeature f;
  EXPECT_EQ(kPhysicsSupportFeature[kPhysicsGeometryCapsule](&capsule, direction(0, 1, 0), f, nullptr), 1);
  EXPECT_EQ(f.kind, kContactFeaturePoints);
  EXPECT_EQ(f.count, 2);
  EXPECT_FLOAT_EQ(f.points[0].y, 2.0f) << "top first";
  // The points are the ends of the core segment, so the radius that goes with them has to hold
  // both the capsule radius and the shell, 1 + 0.02.
  EXPECT_FLOAT_EQ(f.pointRadius, 1.02f);
  // Two degrees off the perpendicular is still close enough to the side to give a line feature
  // instead of the two end points.
  const float angle = 88.0f * 3.14159265f / 180.0f;
  EXPECT_EQ(kPhysicsSupportFeature[kPhysicsGeometryCapsule](&capsule, direction(std::sin(angle), std::cos(angle), 0), f,
                                                             nullptr),
            1);
  EXPECT_EQ(f.kind, kContactFeatureLine);
  EXPECT_EQ(f.faceFlag, 1);
  // The line starts at the lower end and runs the whole core segment, 2 * 2. Its normal is the
  // direction with the axial part removed and then renormalised, which is why y becomes 0.
  EXPECT_FLOAT_EQ(f.lineLength, 4.0f);
  EXPECT_FLOAT_EQ(f.points[0].y, -2.0f);
  EXPECT_NEAR(f.normal.x, 1.0f, 1e-6f);
  EXPECT_NEAR(f.normal.y, 0.0f, 1e-6f);
}

TEST(SphereGeometryTest, MassInertiaAndTheSmallBit) {
  const KtCollisionGeometryDesc d = shellDesc(0);
  const KtCollisionSphere unit(&d, 1);
  EXPECT_NEAR(unit.computeMass(1.0f), 4.1887903f, 1e-6f);
  KtMatrix4 inertia;
  (void)unit.computeInertia(4.1887903f, inertia);
  // A solid sphere has 2/5 * m * r^2 about each axis, and the mass used here is its volume.
  EXPECT_FLOAT_EQ(inertia.col[0].x, 0.4f * 4.1887903f);
  EXPECT_FLOAT_EQ(inertia.col[2].z, inertia.col[0].x);
  EXPECT_TRUE(KtCollisionSphere(&d, 0.19f).hasFlag(Flag::small));
  EXPECT_FALSE(KtCollisionSphere(&d, 0.2f).hasFlag(Flag::small));
}

TEST(SphereGeometryTest, SegmentsRaysAndSupports) {
  const KtCollisionGeometryDesc d = shellDesc(0.1f);
  KtCollisionSphere sphere(&d, 1);
  float t[2];
  EXPECT_EQ(sphere.clipLine(point(-2, 3, 0), direction(4, 0, 0), t, 2), 0) << "misses";
  EXPECT_EQ(sphere.clipLine(point(-2, 0, 0), direction(4, 0, 0), t, 2), 2) << "through the centre";
  // The results are fractions of the direction vector, which is 4 long: x = -1 is a quarter of the
  // way. Counting the shell of 0.1 would give 0.225.
  EXPECT_FLOAT_EQ(t[0], 0.25f);
  EXPECT_FLOAT_EQ(t[1], 0.75f);
  sphere.worldTransform = ktTranslation(0, 5, 0);
  KtVector4 n;
  float fraction;
  float depth;
  EXPECT_EQ(KtCollisionSphere::castRay(&sphere, point(0, 10, 0), point(0, 0, 0), n, fraction, depth, nullptr), 1);
  // The top is at y = 6, reached after 4 of 10 units. The later start, 0.25 above the centre, is
  // inside and gives depth 1 - 0.25.
  EXPECT_FLOAT_EQ(fraction, 0.4f);
  EXPECT_FLOAT_EQ(n.y, 1.0f);
  EXPECT_EQ(KtCollisionSphere::castRay(&sphere, point(0, 5.25f, 0), point(0, 10, 0), n, fraction, depth, nullptr), 1);
  EXPECT_EQ(fraction, 0.0f);
  EXPECT_FLOAT_EQ(depth, 0.75f);
  KtCollisionBounds b;
  KtCollisionSphere::computeBoundsOf(&sphere, &sphere.worldTransform, b);
  // Bounds do include the shell, unlike rays: 5 - 1 - 0.1.
  EXPECT_FLOAT_EQ(b.min.y, 3.9f);
  EXPECT_EQ(b.max.w, 1.0f);
  const KtPhysicsConvexSupportGroup& group = kPhysicsConvexSupport[kPhysicsGeometrySphere];
  KtVector4 s;
  group.localSupport(&sphere, direction(0, 0, 0), s);
  EXPECT_FLOAT_EQ(s.x, 1.0f) << "zero direction: +x";
  // The direction is three units long, yet the point stays on the surface at 5 - 1, so the support
  // has to normalise it.
  group.worldSupport(&sphere, direction(0, -3, 0), sphere.worldTransform, s);
  EXPECT_FLOAT_EQ(s.y, 4.0f);
  kPhysicsMarginSupport[kPhysicsGeometrySphere](&sphere, s, direction(0, 0, 2), sphere.worldTransform);
  EXPECT_FLOAT_EQ(s.z, 1.1f);
  float values[2] = {0, 10};
  const KtVector4 dirs[2] = {direction(0, 1, 0), direction(0, 1, 0)};
  float minimum;
  // The greatest projection on +y is 5 + 1 = 6. Subtracting the old values 0 and 10 gives 6 and
  // -4, so index 1 has the minimum.
  EXPECT_EQ(group.separations(&sphere, values, dirs, 2, minimum, sphere.worldTransform), 1);
  EXPECT_FLOAT_EQ(minimum, -4.0f);
  EXPECT_FLOAT_EQ(values[0], 6.0f);
  // This call works in the shape's own space, so the pose at y = 5 plays no part and the answer is
  // -1. It also overwrites the separations stored in values.
  group.minProjections(&sphere, dirs, 2, values);
  EXPECT_FLOAT_EQ(values[1], -1.0f);
  KtContactFeature f;
  // A sphere has no face or edge to offer, so it answers 0 where the other shapes answer 1.
  EXPECT_EQ(kPhysicsSupportFeature[kPhysicsGeometrySphere](&sphere, direction(0, 1, 0), f, nullptr), 0);
  for (const KtVector4& dir : sampleDirections(100, 8)) {
    group.worldSupport(&sphere, dir, sphere.worldTransform, s);
    float best = -FLT_MAX;
    // The seed is the same on every pass, so each direction is compared with the same 2000 surface
    // points.
    for (const KtVector4& u : sampleDirections(2000, 12)) {
      const KtVector4 p = KtPhysicsMath::add(sphere.worldTransform.col[3], KtPhysicsMath::scale(u, 1.0f / KtPhysicsMath::length3(u)));
      best = std::fmax(best, KtPhysicsMath::dot3(p, dir));
    }
    const float got = KtPhysicsMath::dot3(s, dir);
    EXPECT_GE(got, best - 1e-4f);
    EXPECT_LE(got, best + 0.01f * KtPhysicsMath::length3(dir));
  }
}

// This triangle is filled in by hand, with no descriptor and no simulation, and the test calls its
// own static support group instead of looking it up in the per-type table.
TEST(CollisionTriangleTest, AScratchTriangleWithItsOwnSupports) {
  KtCollisionTriangle tri;
  tri.shellRadius = 0.0f;
  EXPECT_EQ(tri.type, kPhysicsGeometryTriangle);
  EXPECT_EQ(tri.simulation, nullptr);
  tri.vertices[0] = point(0, 0, 0);
  tri.vertices[1] = point(1, 0, 0);
  tri.vertices[2] = point(0, 0, 1);
  KtVector4 s;
  KtCollisionTriangle::kSupport.localSupport(&tri, direction(0, 1, 0), s);
  EXPECT_EQ(s.x, 0.0f) << "a three-way tie keeps the first vertex";
  // The projections are 0, 1 and 1. The expected winner shows that a later vertex must be strictly
  // farther to replace an earlier one.
  KtCollisionTriangle::kSupport.localSupport(&tri, direction(1, 0, 1), s);
  EXPECT_EQ(s.x, 1.0f) << "a tie of the last two keeps the second";
  KtCollisionTriangle::kSupport.worldSupport(&tri, direction(0, 0, 1), ktTranslation(0, 2, 0), s);
  EXPECT_EQ(s.z, 1.0f);
  EXPECT_EQ(s.y, 2.0f);
  float p[1];
  const KtVector4 x = direction(1, 0, 0);
  KtCollisionTriangle::kSupport.minProjections(&tri, &x, 1, p);
  EXPECT_EQ(p[0], 0.0f);
  float t = 0;
  // The point (0.2, 0.2) is inside the triangle because its coordinates add up to less than 1. The
  // segment falls 2 units from y = 1 and meets the plane halfway.
  EXPECT_EQ(tri.testSegment(point(0.2f, 1, 0.2f), direction(0, -2, 0), t), 1);
  EXPECT_FLOAT_EQ(t, 0.5f);
  KtContactFeature f;
  EXPECT_EQ(KtCollisionTriangle::getSupportFeature(&tri, direction(0, -1, 0), f, nullptr), 1);
  EXPECT_EQ(f.count, 3);
  EXPECT_FLOAT_EQ(f.normal.y, -1.0f) << "turned towards the direction";
  EXPECT_EQ(f.faceFlag, 1);
}

using ShapeCreationTest = KtTestWorld;

TEST_F(ShapeCreationTest, BoxesAndCapsulesComeFromTheSmallPool) {
  KtPhysicsGeometryDesc d;
  d.typeParams.vec[0] = {0.5f, 0.5f, 0.5f, 0};
  d.tag = 7;
  KtPhysicsBoxGeometry* box = world->createBoxGeometry(d, nullptr);
  // ASSERT stops the test here, since the lines below dereference the pointer.
  ASSERT_NE(box, nullptr);
  box->userData = 99;
  d.typeParams.vec[0] = {0.05f, 0.05f, 2, 0};
  d.shellRadius = 0.1f;
  // Passing an existing geometry reuses it: the same address comes back, the caller's userData
  // survives, and the new extents and shell take effect.
  EXPECT_EQ(world->createBoxGeometry(d, box), box) << "set up again in place";
  EXPECT_EQ(box->userData, 99u);
  // The half extents of 0.05 decide this without the shell; adding the 0.1 shell would put them
  // above the limit.
  EXPECT_TRUE(box->isSmall());
  EXPECT_FLOAT_EQ(box->box->shellRadius, 0.1f);
  // One slot is in use after two create calls, so the second took nothing from the pool. The count
  // is read before the capsule is created.
  EXPECT_EQ(world->getSmallGeometryPool()->getUsed(), 1u);
  KtPhysicsGeometryDesc c;
  c.typeParams.f[0] = 0.5f;
  c.typeParams.f[1] = 1.0f;
  KtPhysicsCapsuleGeometry* capsule = world->createCapsuleGeometry(c);
  ASSERT_NE(capsule, nullptr);
  EXPECT_EQ(capsule->getType(), kPhysicsGeometryCapsule);
  // A negative half length must give null and an error code. The scope is opened first so that it
  // can record the failure.
  c.typeParams.f[1] = -1.0f;
  KtErrorScope scope;
  EXPECT_EQ(world->createCapsuleGeometry(c), nullptr);
  EXPECT_EQ(scope.code, KtErr::kInvalid);
  // NaN fails every ordered comparison, so a plain check for a negative extent would let it
  // through.
  d.typeParams.vec[0].y = NAN;
  EXPECT_EQ(world->createBoxGeometry(d, nullptr), nullptr);
  // Only the two successful creations need destroying, because the refused calls returned null.
  world->destroyObject(box);
  world->destroyObject(capsule);
}

} // namespace
