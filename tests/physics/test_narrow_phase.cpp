// The narrow-phase table and its convex routines: cells and swap orders, sphere overlap at
// exactly touching distance, the millimetre depth floor, normal orientation, and planes.
#include "physics/collision/kt_narrow_phase.h"

#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/kt_test_shapes.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_collision_plane.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

#include <gtest/gtest.h>

using namespace KtPhysicsMath;

// Checks the narrow phase on two levels. The fixture reads the collision system's table, in which
// two shape codes select a contact, an overlap and a swept routine and say whether the shapes must
// trade places first. The other tests call routines directly on shapes at chosen distances, so the
// expected depths can be worked out by hand. The contact routines fill an array supplied by the
// caller and return how many contacts they wrote.
class NarrowPhaseTable : public KtTestWorld {
protected:
  const KtPhysicsCollisionSystem& collision() { return *simulation().getCollisionSystem(); }
};

TEST_F(NarrowPhaseTable, CellsAndSwapOrders) {
  const KtPhysicsCollisionSystem& c = collision();
  EXPECT_EQ(c.getEntry(0, 0).contactRoutine, &KtPhysics::boxBoxContacts);
  EXPECT_EQ(c.getEntry(0, 0).overlapRoutine, &KtPhysics::boxBoxOverlap);
  EXPECT_EQ(c.getEntry(3, 0).overlapRoutine, &KtPhysics::sphereBoxOverlap);
  EXPECT_EQ(c.getEntry(3, 0).swapped, 0) << "a sphere goes first against a box";
  // The routine wants its sphere first. Cell (0, 3) has the box first, so it asks for a swap, and
  // a caller that ignored the mark would pass the shapes in the wrong places.
  EXPECT_EQ(c.getEntry(0, 3).swapped, 1);
  EXPECT_EQ(c.getEntry(4, 0).swapped, 0) << "the capsule, the higher code, goes first";
  EXPECT_EQ(c.getEntry(0, 4).swapped, 1);
  EXPECT_EQ(c.getEntry(4, 4).contactRoutine, &KtPhysics::convexContacts);
  EXPECT_EQ(c.getEntry(3, 1).contactRoutine, &KtPhysics::convexPlaneContacts);
  EXPECT_EQ(c.getEntry(1, 3).swapped, 1);
  EXPECT_EQ(c.getEntry(3, 1).overlapRoutine, nullptr) << "a plane is never gathered";
  const int32_t empty[][2] = {{8, 0}, {0, 8}, {12, 12}, {1, 1}, {2, 10}, {11, 12}};
  for (const auto& e : empty) {
    // getEntry still returns a cell for these pairs, so the routine pointers have to be tested
    // before a call. The pair (1, 1) is a plane against a plane.
    const KtNarrowPhaseEntry& cell = c.getEntry(e[0], e[1]);
    EXPECT_EQ(cell.contactRoutine, nullptr) << e[0] << "," << e[1];
    EXPECT_EQ(cell.overlapRoutine, nullptr);
    EXPECT_EQ(cell.sweptRoutine, nullptr);
  }
}

TEST(NarrowPhase, SpheresExactlyTheirRadiiApartOverlap) {
  KtTestSphere a(ktPose(0, 0, 0), 0.25f, 0.5f);
  // The radii add up to 0.5 + 0.75 = 1.25, exactly the distance, so touching counts as overlap. If
  // the two shells of 0.25 counted, the spheres would still overlap at 1.2501.
  KtTestSphere b(ktPose(1.25f, 0, 0), 0.25f, 0.75f);
  EXPECT_EQ(KtPhysics::sphereSphereOverlap(a.get(), b.get(), nullptr, nullptr), 1);
  b.place(ktPose(1.2501f, 0, 0));
  EXPECT_EQ(KtPhysics::sphereSphereOverlap(a.get(), b.get(), nullptr, nullptr), 0) << "shells play no part";
  KtTestBox box(ktPose(2, 0, 0), 0.0f, KtVector4{0.5f, 0.5f, 0.5f, 0});
  // The near face of the box is at 2 - 0.5 = 1.5 and the sphere ends at 0.5. Moved to x = 1 the
  // sphere just reaches 1.5, and that counts again.
  EXPECT_EQ(KtPhysics::sphereBoxOverlap(a.get(), box.get(), nullptr, nullptr), 0);
  a.place(ktPose(1.0f, 0, 0));
  EXPECT_EQ(KtPhysics::sphereBoxOverlap(a.get(), box.get(), nullptr, nullptr), 1);
}

TEST(NarrowPhase, DepthOfAMillimetreOrLessMakesNoContact) {
  KtCollisionWorkspace workspace;
  KtTestSphere a(ktPose(0, 0, 0), 0.02f, 0.5f);
  KtTestSphere b(ktPose(1.0395f, 0, 0), 0.02f, 0.5f);  // 0.0005 into the shells
  KtPhysicsContactConstraint out[4];
  KtVector4 cache{};
  // Here the shells do count: the reach is 2 * (0.5 + 0.02) = 1.04, which leaves a depth of 0.0005
  // at 1.0395 and of 0.01 at 1.03.
  EXPECT_EQ(KtPhysics::convexContacts(a.get(), b.get(), out, 4, &cache, nullptr, nullptr, nullptr, nullptr, &workspace), 0);
  b.place(ktPose(1.03f, 0, 0));
  EXPECT_EQ(KtPhysics::convexContacts(a.get(), b.get(), out, 4, &cache, nullptr, nullptr, nullptr, nullptr, &workspace), 1);
  EXPECT_NEAR(out[0].depth, 0.01f, 1e-4f);
}

TEST(NarrowPhase, OrientContactNormalFlipsOnceAndNeverOnAZeroVector) {
  KtVector4 normal = direction(-1, 0, 0);  // from the second towards the first: wrong
  KtVector4 wa = point(0.5f, 0, 0);
  KtVector4 wb = point(1.5f, 0, 0);
  EXPECT_EQ(KtPhysics::orientContactNormal(point(0, 0, 0), point(2, 0, 0), normal, wa, wb), 1);
  EXPECT_EQ(normal.x, 1.0f);
  // A flip also exchanges the two witness points, so that they stay in step with the negated
  // normal. The next call finds the order right and returns 0.
  EXPECT_EQ(wa.x, 1.5f);
  EXPECT_EQ(wb.x, 0.5f);
  EXPECT_EQ(KtPhysics::orientContactNormal(point(0, 0, 0), point(2, 0, 0), normal, wa, wb), 0);
  KtVector4 n = direction(1, 0, 0);
  KtVector4 za = point(0, 0, 0);
  KtVector4 zb = point(2, 0, 0);
  // Each witness point lies on the centre passed for its own side, so the offset from centre to
  // point is zero on both sides.
  EXPECT_EQ(KtPhysics::orientContactNormal(point(0, 0, 0), point(2, 0, 0), n, za, zb), 0)
      << "both vectors of zero length: nothing to decide by";
}

TEST(NarrowPhase, ConvexShapesOnAPlaneRecord) {
  KtCollisionWorkspace workspace;
  KtCollisionPlane plane(direction(0, 1, 0));
  plane.shellRadius = 0.02f;
  KtMatrix4 at;
  KtCollisionGeometry::bindOwnerTransform(&plane, &at);
  KtTestBox box(ktPose(0, 0.5f, 0), 0.02f, KtVector4{0.5f, 0.5f, 0.5f, 0});
  KtPhysicsSimBody owner;  // the plane's face then clips the box's
  box->body = &owner;
  KtPhysicsContactConstraint out[8];
  KtVector4 cache{};
  ASSERT_EQ(KtPhysics::convexPlaneContacts(box.get(), &plane, out, 8, &cache, nullptr, nullptr, nullptr, nullptr,
                                           &workspace),
            4);
  // The box reaches down to 0.5 - 0.5 = 0, right on the plane, so the depth is just the two
  // shells, 0.02 + 0.02. The four contacts match the corners of its lower face.
  EXPECT_NEAR(out[0].depth, 0.04f, 1e-5f);
  plane.shellRadius = 0.25f;
  KtTestSphere sphere(ktPose(0, 1.0f, 0), 0.25f, 0.5f);  // deepest point exactly at the plane's shell
  ASSERT_EQ(KtPhysics::convexPlaneContacts(sphere.get(), &plane, out, 8, &cache, nullptr, nullptr, nullptr, nullptr,
                                           &workspace),
            1);
  // The sphere with its shell reaches down to 1 - 0.5 - 0.25 = 0.25, the height of the plane's
  // shell. A depth of zero still gives one contact here, unlike the sphere pair above.
  EXPECT_NEAR(out[0].depth, 0.0f, 1e-6f);
  // The owner is declared after the box and is destroyed before it, so the pointer is cleared
  // while both still exist.
  box->body = nullptr;
}
