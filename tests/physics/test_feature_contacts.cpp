// Contact manifolds: face on face, a capsule lying on a box, the sphere's single fallback,
// disc pairs, a full output and merging into earlier records; and the box pair routines.
#include "physics/collision/kt_feature_contacts.h"

#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_narrow_phase.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/kt_test_shapes.h"
#include "physics/shapes/kt_collision_plane.h"
#include "physics/shapes/kt_collision_triangle.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace KtPhysicsMath;

namespace {
// Room for eight records, so the capacity a test passes on must stay within what is left from the
// record it starts at.
struct Contacts {
  KtPhysicsContactConstraint records[8];
};

// A level disc: one point for the centre, the normal straight up, and an axis along x that lies in
// the disc's plane.
KtContactFeature disc(const KtVector4& centre, float radius, uint8_t faceFlag) {
  KtContactFeature f;
  f.kind = kContactFeatureDisc;
  f.points[0] = centre;
  f.normal = direction(0, 1, 0);
  f.lineAxis = direction(1, 0, 0);
  f.lineRadius = radius;
  f.count = 1;
  f.faceFlag = faceFlag;
  return f;
}
} // namespace

TEST(FeatureContacts, BoxFaceOnBoxFaceGivesFourCorners) {
  KtCollisionWorkspace workspace;
  KtTestBox floor(ktPose(0, 0, 0), 0.02f, KtVector4{2, 0.5f, 2, 0});
  KtTestBox box(ktPose(0.3f, 0.99f, -0.2f), 0.02f, KtVector4{0.5f, 0.5f, 0.5f, 0});
  Contacts c;
  // A zero vector means that the pair has no separating axis from an earlier step yet.
  KtVector4 cache{};
  const int32_t n = KtPhysics::boxBoxContacts(floor.get(), box.get(), c.records, 8, &cache, nullptr, nullptr, nullptr,
                                              nullptr, &workspace);
  ASSERT_EQ(n, 4);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(std::fabs(c.records[i].point.x - 0.3f), 0.5f, 1e-4f);
    EXPECT_NEAR(std::fabs(c.records[i].point.z + 0.2f), 0.5f, 1e-4f);
    // The floor's top is at 0.5 and the box's underside at 0.99 - 0.5 = 0.49. That overlap of 0.01
    // plus two shells of 0.02 gives 0.05. The corners lie 0.5 to either side of the box's centre
    // in x and z.
    EXPECT_NEAR(c.records[i].depth, 0.05f, 1e-4f);
    EXPECT_NEAR(std::fabs(c.records[i].normal.y), 1.0f, 1e-5f);
  }
}

TEST(FeatureContacts, CapsuleLyingOnABoxGivesLineContacts) {
  KtCollisionWorkspace workspace;
  KtTestBox floor(ktPose(0, 0, 0), 0.02f, KtVector4{2, 0.5f, 2, 0});
  // Axis along x, radius 0.25 plus shells, sunk 0.02 into the floor's shell.
  KtTestCapsule capsule(ktPose(0, 0.77f, 0, 0, 0, 1, 1.5707964f), 0.02f, 0.25f, 0.6f);
  Contacts c;
  KtVector4 cache{};
  const int32_t n = KtPhysics::convexContacts(capsule.get(), floor.get(), c.records, 8, &cache, nullptr, nullptr,
                                              nullptr, nullptr, &workspace);
  ASSERT_GE(n, 2) << "the line, not the single fallback";
  float minX = FLT_MAX;
  float maxX = -FLT_MAX;
  for (int i = 0; i < n; ++i) {
    minX = std::fmin(minX, c.records[i].point.x);
    maxX = std::fmax(maxX, c.records[i].point.x);
  }
  // The line reaches 0.6 to each side of the centre, 1.2 in all, so a spread above 1 needs
  // contacts near both ends.
  EXPECT_GT(maxX - minX, 1.0f) << "points spread along the capsule's line";
}

TEST(FeatureContacts, SphereGivesExactlyTheFallbackContact) {
  KtCollisionWorkspace workspace;
  KtTestBox floor(ktPose(0, 0, 0), 0.02f, KtVector4{2, 0.5f, 2, 0});
  KtTestSphere sphere(ktPose(0.1f, 0.9f, 0), 0.02f, 0.4f);
  Contacts c;
  KtVector4 cache{};
  const int32_t n = KtPhysics::convexContacts(sphere.get(), floor.get(), c.records, 8, &cache, nullptr, nullptr,
                                              nullptr, nullptr, &workspace);
  ASSERT_EQ(n, 1);
  // The sphere's lowest point is at 0.9 - 0.4 = 0.5, level with the floor's top, so the depth is
  // just the two shells of 0.02.
  EXPECT_NEAR(c.records[0].depth, 0.04f, 2e-3f);
  EXPECT_NEAR(c.records[0].point.x, 0.1f, 2e-3f);
}

TEST(FeatureContacts, CoincidentDiscsTurnTheSmallerIntoATriangle) {
  KtTestSphere x(ktPose(0, 0, 0), 0.0f, 1.0f);
  KtTestSphere y(ktPose(0, 0, 0), 0.0f, 1.0f);
  KtContactFeature big = disc(point(0, 0, 0), 1.0f, 1);
  // Even its farthest point is only 0.1 + 0.5 = 0.6 from the big disc's centre in the plane, so
  // all three corners of the triangle fall inside the big disc.
  KtContactFeature small = disc(point(0.1f, 0.05f, 0), 0.5f, 1);  // sunk 0.05 into the big one
  Contacts c;
  const int32_t n = KtPhysics::featureDiscDisc(x.get(), y.get(), big, small, direction(0, 1, 0), c.records, 8,
                                               nullptr, 1);
  ASSERT_EQ(n, 3);
  for (int i = 0; i < n; ++i) {
    const float dx = c.records[i].point.x - 0.1f;
    const float dz = c.records[i].point.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 0.5f, 1e-4f) << "corners of the smaller disc's triangle";
  }
}

TEST(FeatureContacts, CapacityOneReturnsOne) {
  KtCollisionWorkspace workspace;
  KtTestBox floor(ktPose(0, 0, 0), 0.02f, KtVector4{2, 0.5f, 2, 0});
  KtTestBox box(ktPose(0, 0.99f, 0), 0.02f, KtVector4{0.5f, 0.5f, 0.5f, 0});
  Contacts c;
  KtVector4 cache{};
  // The same stacking gives four contacts when there is room, so the limit has to stop the output
  // after the first record.
  EXPECT_EQ(KtPhysics::boxBoxContacts(floor.get(), box.get(), c.records, 1, &cache, nullptr, nullptr, nullptr,
                                      nullptr, &workspace),
            1);
}

TEST(FeatureContacts, FallbackMergedIntoAnEarlierRecordLeavesTheCount) {
  KtTestSphere a(ktPose(0, 1, 0), 0.02f, 0.5f);
  KtTestSphere b(ktPose(0, 0, 0), 0.02f, 0.5f);
  Contacts c;
  const KtVector4 p = point(0, 0.5f, 0);
  const KtVector4 n = direction(0, 1, 0);
  KtPhysicsContactConstraint::init(&c.records[0], a.get(), b.get(), p, n, 0.01f, 0, 1);
  // Output starts at record 1 while record 0 is passed as the start of the earlier ones. The new
  // contact has the same point and normal, so it goes into record 0 and nothing is written: the
  // depth there rises from 0.01 to 0.03.
  const int32_t written = KtPhysics::generateFeatureContacts(a.get(), b.get(), kPhysicsSupportFeature[3],
                                                             kPhysicsSupportFeature[3], p, n, 0.03f, &c.records[1], 4,
                                                             &c.records[0], nullptr, nullptr, 1);
  EXPECT_EQ(written, 0);
  EXPECT_FLOAT_EQ(c.records[0].depth, 0.03f) << "the merge keeps the deeper point";
}

TEST(BoxPairContacts, GapOfBothShellsGivesDepthZeroContacts) {
  KtCollisionWorkspace workspace;
  KtTestBox a(ktPose(0, 0, 0), 0.125f, KtVector4{0.5f, 0.5f, 0.5f, 0});
  // The faces are 1.25 - 1 = 0.25 apart, exactly the two shells of 0.125. These values have exact
  // binary forms, which lets the depth be compared with 0 without a tolerance.
  KtTestBox b(ktPose(1.25f, 0, 0), 0.125f, KtVector4{0.5f, 0.5f, 0.5f, 0});
  Contacts c;
  KtVector4 cache{};
  const int32_t n = KtPhysics::boxBoxContacts(a.get(), b.get(), c.records, 8, &cache, nullptr, nullptr, nullptr,
                                              nullptr, &workspace);
  ASSERT_GT(n, 0);
  for (int i = 0; i < n; ++i) EXPECT_EQ(c.records[i].depth, 0.0f);
  EXPECT_TRUE(std::isfinite(cache.x) && std::isfinite(cache.y) && std::isfinite(cache.z))
      << "parallel edges give zero cross products, which are skipped";
}

TEST(BoxPairContacts, NewPairStartsWithSecondBoxXAxisAndCacheIsRefreshedOnZero) {
  KtCollisionWorkspace workspace;
  KtTestBox a(ktPose(0, 0, 0), 0.02f, KtVector4{0.5f, 0.5f, 0.5f, 0});
  KtTestBox b(ktPose(3, 0.2f, 0, 0, 1, 0, 0.1f), 0.02f, KtVector4{0.5f, 0.5f, 0.5f, 0});
  Contacts c;
  KtVector4 cache{};
  EXPECT_EQ(KtPhysics::boxBoxContacts(a.get(), b.get(), c.records, 8, &cache, nullptr, nullptr, nullptr, nullptr,
                                      &workspace),
            0);
  // The zero cache is filled with the second box's x axis, and as that axis already separates
  // boxes 3 apart, it stays there.
  EXPECT_NEAR(cache.x, b.matrix.col[0].x, 1e-6f);
  EXPECT_NEAR(cache.z, b.matrix.col[0].z, 1e-6f);
  // Along y the boxes are only 0.2 apart and overlap, so this cached axis doesn't separate them
  // and another one has to be found.
  cache = direction(0, 1, 0);
  EXPECT_EQ(KtPhysics::boxBoxContacts(a.get(), b.get(), c.records, 8, &cache, nullptr, nullptr, nullptr, nullptr,
                                      &workspace),
            0);
  EXPECT_GT(std::fabs(cache.x), 0.9f) << "refreshed even though nothing touched";
}

TEST(BoxPairContacts, ShapeInsidePlaneShellAtPreviousPoseIsAtFractionZero) {
  KtCollisionWorkspace workspace;
  KtCollisionPlane plane(direction(0, 1, 0));
  plane.shellRadius = 0.05f;
  KtMatrix4 planePose;
  // The plane is bound to planePose by address, so the matrix must stay alive as long as the plane
  // is used.
  KtCollisionGeometry::bindOwnerTransform(&plane, &planePose);
  KtTestSphere sphere(ktPose(0, 0.52f, 0), 0.0f, 0.5f);
  const KtMatrix4 previous = ktPose(0, 0.52f, 0);
  const KtMatrix4 current = ktPose(0, 0.3f, 0);
  KtSweptContact out;
  KtVector4 cache{};
  // The sphere starts 0.02 above the plane, already within the shell of 0.05, so the contact is at
  // the start of the motion and its point is the sphere's lowest one.
  ASSERT_EQ(KtPhysics::planeSweptContact(sphere.get(), &plane, &previous, &current, &planePose, &planePose, &out, 1,
                                         &cache, &workspace),
            1);
  EXPECT_EQ(out.fraction, 0.0f);
  EXPECT_NEAR(out.point.y, 0.02f, 1e-5f);
  const KtMatrix4 high = ktPose(0, 2.5f, 0);
  ASSERT_EQ(KtPhysics::planeSweptContact(sphere.get(), &plane, &high, &current, &planePose, &planePose, &out, 1,
                                         &cache, &workspace),
            1);
  // The sphere falls 2.2 in all, from a gap of 2.0, and touches the shell when the gap is 0.05:
  // 1.95 / 2.2 is about 0.886. The poses passed in decide this, not the one the sphere was built
  // with.
  EXPECT_NEAR(out.fraction, (2.0f - 0.05f) / 2.2f, 1e-5f);
}

TEST(BoxPairContacts, SoftMaterialGivesNoSweptContact) {
  KtCollisionWorkspace workspace;
  KtPhysicsMaterial soft;
  soft.minSoftK = 100.0f;
  KtTestSphere a(ktPose(0, 0, 0), 0.02f, 0.5f);
  // The spheres overlap, with centres 0.9 apart and radii of 0.5, so it is the material that holds
  // the contact back. One soft shape of the two is enough.
  KtTestSphere b(ktPose(0.9f, 0, 0), 0.02f, 0.5f);
  b->material = &soft;
  KtSweptContact out;
  // A value outside the range 0 to 1 of a real fraction, so any write would show.
  out.fraction = 7.0f;
  KtVector4 cache{};
  EXPECT_EQ(KtPhysics::convexSweptContact(a.get(), b.get(), &a.matrix, &a.matrix, &b.matrix, &b.matrix, &out, 1,
                                          &cache, &workspace),
            0);
  EXPECT_EQ(out.fraction, 7.0f) << "the output is not touched";
}

TEST(BoxPairContacts, AllEdgeFlagsKeepTheFaceNormal) {
  KtCollisionTriangle triangle;
  triangle.vertices[0] = point(0, 0, 0);
  triangle.vertices[1] = point(0, 0, 1);
  triangle.vertices[2] = point(1, 0, 0);
  const KtVector4 face = direction(0, 1, 0);
  KtVector4 normal = direction(0.7071f, 0.7071f, 0);
  uint8_t steep = 0;
  // The contact lies on the edge from vertex 2 to vertex 0 and its normal leans 45 degrees. With
  // all three edge bits set it is replaced by the face normal, and `steep` stays 0.
  KtPhysics::adjustTriangleEdgeNormal(7, face, normal, nullptr, point(0.5f, 0, 0), &triangle, point(0.5f, 1, 0),
                                      steep);
  EXPECT_EQ(normal.y, 1.0f);
  EXPECT_EQ(steep, 0);
  normal = direction(0, 0.5f, -0.866f);
  // This normal leans 60 degrees from the face. `steep` is still 0 from the call above, so the 1
  // must come from this one.
  KtPhysics::adjustTriangleEdgeNormal(4, face, normal, nullptr, point(0.5f, 0, 0), &triangle, point(0.5f, 1, -1),
                                      steep);
  EXPECT_EQ(steep, 1) << "a flagged edge keeps the steep normal and marks it";
}
