// Cones and cylinders: supports against a brute-force maximum, margins, the small flag, rays
// that start inside, the refused flat cone, extents, and both shapes resting on a floor.
#include "physics/collision/kt_physics_math.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_collision_cone.h"
#include "physics/shapes/kt_collision_cylinder.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {
using namespace KtPhysicsMath;

KtCollisionGeometryDesc shell(float m) {
  KtCollisionGeometryDesc d;
  d.shellRadius = m;
  return d;
}

// The cone's origin lies a quarter of its height above the base: height 2 puts the apex at 1.5 and
// the base at -0.5. The cylinder takes a half height, so its caps are at 1 and -1.
TEST(ConeCylinder, SupportsFollowTheTableOfCases) {
  const KtCollisionGeometryDesc d = shell(0.02f);
  const KtCollisionCone cone(&d, 1.0f, 2.0f);
  const KtCollisionCylinder cylinder(&d, 0.5f, 1.0f);
  // The support functions are static and belong to one shape class, so isCone has to agree with
  // the real type behind the shape pointer.
  struct Case {
    const KtCollisionGeometry* shape;
    bool isCone;
    KtVector4 direction;
    KtVector4 expected;
  };
  // The table also fixes ties. A zero direction gives the centre of the cone's base but of the
  // cylinder's top cap, and a sideways direction on the cylinder picks the top rim. None of the
  // points includes the 0.02 shell.
  const Case cases[] = {
      {&cone, true, direction(0, 1, 0), point(0, 1.5f, 0)},
      {&cone, true, direction(0, -1, 0), point(0, -0.5f, 0)},
      {&cone, true, direction(1, 0, 0), point(1, -0.5f, 0)},
      {&cone, true, direction(0, 0, 0), point(0, -0.5f, 0)},
      {&cylinder, false, direction(0, 0, 0), point(0, 1, 0)},
      {&cylinder, false, direction(0, -1, 0), point(0, -1, 0)},
      {&cylinder, false, direction(1, 0, 0), point(0.5f, 1, 0)},
      {&cylinder, false, direction(0, -1, -1), point(0, -1, -0.5f)},
  };
  for (const Case& c : cases) {
    KtVector4 out;
    if (c.isCone)
      KtCollisionCone::getLocalSupport(c.shape, c.direction, out);
    else
      KtCollisionCylinder::getLocalSupport(c.shape, c.direction, out);
    EXPECT_NEAR(out.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(out.y, c.expected.y, 1e-6f);
    EXPECT_NEAR(out.z, c.expected.z, 1e-6f);
    EXPECT_EQ(out.w, 1.0f);
  }
  // A zero direction moves the margin support by the shell along world x.
  const KtMatrix4 at = ktTranslation(1, 2, 3);
  KtVector4 out;
  KtCollisionCylinder::getMarginSupport(&cylinder, out, direction(0, 0, 0), at);
  // x is 1 from the translation plus the 0.02 shell; y is 2 plus the half height 1, as a zero
  // direction picks the top cap.
  EXPECT_NEAR(out.x, 1.02f, 1e-6f);
  EXPECT_NEAR(out.y, 3.0f, 1e-6f);
}

TEST(ConeCylinder, SupportsEqualABruteForceMaximum) {
  const KtCollisionGeometryDesc d = shell(0.0f);
  const KtCollisionCone cone(&d, 0.7f, 1.3f);
  const KtCollisionCylinder cylinder(&d, 0.6f, 0.9f);
  // Points of each surface: rims and the apex are where maxima can lie.
  std::vector<KtVector4> conePoints{point(0, cone.apexHeight, 0)};
  std::vector<KtVector4> cylinderPoints;
  // Steps of 1/3600 turn miss the true rim maximum by at most about 4e-7 of the radius, far below
  // the tolerance of 1e-3.
  for (int i = 0; i < 3600; ++i) {
    const float a = static_cast<float>(i) * 6.2831853f / 3600.0f;
    conePoints.push_back(point(0.7f * std::cos(a), cone.baseHeight, 0.7f * std::sin(a)));
    cylinderPoints.push_back(point(0.6f * std::cos(a), 0.9f, 0.6f * std::sin(a)));
    cylinderPoints.push_back(point(0.6f * std::cos(a), -0.9f, 0.6f * std::sin(a)));
  }
  std::mt19937 rng(7);
  std::normal_distribution<float> n;
  for (int i = 0; i < 500; ++i) {
    const KtVector4 dir = direction(n(rng), n(rng), n(rng));
    KtVector4 s;
    KtCollisionCone::getLocalSupport(&cone, dir, s);
    float best = -1e30f;
    // Projections are compared and not points, because several points may share the maximum.
    for (const KtVector4& p : conePoints) best = std::fmax(best, dot3(p, dir));
    // The directions are not normalized, so the tolerance grows with their length just as the
    // projections do.
    EXPECT_NEAR(dot3(s, dir), best, 1e-3f * length3(dir)) << "cone " << i;
    KtCollisionCylinder::getLocalSupport(&cylinder, dir, s);
    best = -1e30f;
    for (const KtVector4& p : cylinderPoints) best = std::fmax(best, dot3(p, dir));
    EXPECT_NEAR(dot3(s, dir), best, 1e-3f * length3(dir)) << "cylinder " << i;
  }
}

// For the cone both the radius and the base distance count, and 0.1 itself still passes: height
// 0.4 gives 0.1, height 0.5 gives 0.125. For the cylinder a radius of 0.1 is already too large,
// while a half height of 30 does not matter.
TEST(ConeCylinder, TheSmallFlagSitsExactlyAtItsThresholds) {
  const KtCollisionGeometryDesc d = shell(0.02f);
  EXPECT_TRUE(KtCollisionCone(&d, 0.1f, 0.4f).hasFlag(KtCollisionGeometryFlags::small));
  EXPECT_FALSE(KtCollisionCone(&d, 0.1f, 0.5f).hasFlag(KtCollisionGeometryFlags::small));
  EXPECT_FALSE(KtCollisionCone(&d, 0.2f, 0.4f).hasFlag(KtCollisionGeometryFlags::small));
  EXPECT_TRUE(KtCollisionCylinder(&d, 0.05f, 30.0f).hasFlag(KtCollisionGeometryFlags::small));
  EXPECT_FALSE(KtCollisionCylinder(&d, 0.1f, 0.01f).hasFlag(KtCollisionGeometryFlags::small));
  // The unit cone's smallest extent is its base's distance below the origin.
  EXPECT_FLOAT_EQ(KtCollisionCone(&d, 1.0f, 1.0f).getSmallestExtent(), 0.25f);
  // Sized for the cylinder, which writes 14 vertices; the cone writes 8 into the same array.
  KtVector4 v[14];
  EXPECT_EQ(KtCollisionCylinder(&d, 1.0f, 1.0f).writeVertices(v, 2.0f), 14);
  EXPECT_EQ(v[13].w, 2.0f);
  EXPECT_EQ(KtCollisionCone(&d, 1.0f, 1.0f).writeVertices(v, 2.0f), 8);
  // The last cone vertex is the apex: 0.75 of height 1 plus the 0.02 shell is 0.77, scaled by 2 to
  // 1.54.
  EXPECT_NEAR(v[7].y, 2.0f * 0.77f, 1e-5f);
}

class ConeCylinderWorld : public KtTestWorld {};

// The start is 0.1 below the top cap and 0.8 from the side, so the cap is the nearest surface. The
// normal is +y although the ray runs along +z: the way out follows the nearest surface, not the
// ray.
TEST_F(ConeCylinderWorld, ARayFromInsideNearTheTopCapLeavesThroughIt) {
  KtPhysicsGeometryDesc g;
  g.typeParams.f[0] = 1.0f;
  g.typeParams.f[1] = 1.0f;
  g.rayQueryable = 1;
  KtPhysicsCylinderGeometry* c = world->createCylinderGeometry(g);
  ASSERT_NE(c, nullptr);
  KtVector4 normal;
  float fraction = 1.0f;
  float depth = -1.0f;
  ASSERT_EQ(KtCollisionCylinder::castRay(c->cylinder, point(0.2f, 0.9f, 0), point(0.2f, 0.9f, 5), normal, fraction,
                                         depth, nullptr),
            1);
  // A fraction of zero or less tells the caller that the ray began inside; depth then holds the
  // distance to the surface.
  EXPECT_LE(fraction, 0.0f);
  EXPECT_NEAR(normal.y, 1.0f, 1e-6f);
  EXPECT_NEAR(depth, 0.1f, 1e-5f);
  // From outside through the side.
  ASSERT_EQ(KtCollisionCylinder::castRay(c->cylinder, point(-3, 0, 0), point(3, 0, 0), normal, fraction, depth, nullptr),
            1);
  // The ray covers 6 units from x = -3 and meets the side at x = -1, after 2 of them.
  EXPECT_NEAR(fraction, 2.0f / 6.0f, 1e-5f);
  EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
  world->destroyObject(c);
}

TEST_F(ConeCylinderWorld, AFlatConeIsRefused) {
  for (float h : {0.0f, -1.0f}) {
    KtPhysicsGeometryDesc g;
    g.typeParams.f[0] = 1.0f;
    g.typeParams.f[1] = h;
    // Log and error scope are made anew for each height, so the error of the zero height cannot
    // satisfy the checks for the negative one.
    KtCaptureLog log;
    KtErrorScope scope;
    EXPECT_EQ(world->createConeGeometry(g), nullptr);
    EXPECT_EQ(scope.code, KtErr::kInvalid);
    EXPECT_TRUE(log.contains("cone of height")) << log.text();
  }
  // A refusal must give back whatever geometry slot it took, so the count is back at zero after
  // both attempts.
  EXPECT_EQ(geometriesInUse(), 0u);
}

TEST_F(ConeCylinderWorld, BothComeToRestOnAFloorBox) {
  KtPhysicsFixedObject* floor = ktMakeFixedBox(*world, {10, 0.5f, 10, 0}, ktTranslation(0, 0, 0));
  KtPhysicsGeometryDesc g;
  g.massOrDensity = 1.0f;
  g.isDensity = 1;
  g.rayQueryable = 1;
  g.typeParams.f[0] = 0.3f;
  g.typeParams.f[1] = 0.4f;
  KtPhysicsRigidBodyDesc d;
  d.geometries[0] = world->createCylinderGeometry(g);
  d.geometryCount = 1;
  d.transform = ktTranslation(-1, 1.5f, 0);
  d.hasTransform = 1;
  d.startSimulated = 1;
  KtPhysicsRigidBody* cylinder = world->createRigidBody(d);
  // The descriptors are reused: density, flags and start state carry over, and only the
  // dimensions, geometry and position change for the cone.
  g.typeParams.f[0] = 0.4f;
  g.typeParams.f[1] = 0.8f;
  d.geometries[0] = world->createConeGeometry(g);
  d.transform = ktTranslation(1, 1.5f, 0);
  KtPhysicsRigidBody* cone = world->createRigidBody(d);
  ASSERT_NE(cylinder, nullptr);
  ASSERT_NE(cone, nullptr);
  // 240 steps of 1/60 make 4 simulated seconds, for the drop and for settling.
  for (int s = 0; s < 240; ++s) {
    world->step(1.0f / 60.0f);
    world->finishStep();
  }
  // Floor top 0.5, plus the distance from origin to underside, plus 0.04 for two shells. The
  // cylinder has half height 0.4, giving 0.94; the cone's base lies 0.8 / 4 = 0.2 below its
  // origin, giving 0.74.
  const float rest[2] = {0.5f + 0.4f + 0.04f, 0.5f + 0.2f + 0.04f};
  KtPhysicsRigidBody* bodies[2] = {cylinder, cone};
  for (int i = 0; i < 2; ++i) {
    KtVector4 p;
    bodies[i]->getPosition(p);
    EXPECT_NEAR(p.y, rest[i], 0.05f) << (i == 0 ? "cylinder" : "cone");
    KtVector4 v;
    bodies[i]->getLinearVelocity(v);
    // The height check alone could catch a body that is just passing through, so the speed has to
    // be near zero as well.
    EXPECT_LT(length3(v), 0.1f) << (i == 0 ? "cylinder" : "cone");
  }
  world->destroyObject(cylinder);
  world->destroyObject(cone);
  world->destroyObject(floor);
}
} // namespace
