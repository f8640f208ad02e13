// Contact constraints: force limits, merging, row counts by body pair, contacts without
// response, and the rows of a box resting on a floor box against a hand computation.
#include "physics/constraints/kt_physics_contact_constraint.h"

#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_narrow_phase.h"
#include "physics/constraints/kt_physics_solver_row.h"
#include "physics/kt_test_shapes.h"
#include "physics/kt_test_world.h"
#include "physics/solver/kt_physics_sim_body.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {
KtVector4 up() { return {0, 1, 0, 0}; }
} // namespace

// With both role flags set, a vertical normal allows no force, while a horizontal one is capped by
// the other shape's slopeContactLimit of 10. A pair without the flags keeps FLT_MAX, which means
// no cap.
TEST(ContactConstraint, ForceLimitFollowsWallAndSlopeRules) {
  struct Case {
    KtVector4 normal;
    float limit;
  };
  const Case cases[] = {{{0, 1, 0, 0}, 0.0f}, {{1, 0, 0, 0}, 10.0f}};
  for (const Case& c : cases) {
    // New shapes for each case, so flags and limits set here do not reach the next case or the
    // plain pair below.
    KtTestSphere wall(ktPose(0, 0, 0), 0.02f, 0.5f);
    KtTestSphere other(ktPose(0, 1, 0), 0.02f, 0.5f);
    wall->setFlag(KtCollisionGeometryFlags::exemptRoleA, true);
    other->setFlag(KtCollisionGeometryFlags::exemptRoleB, true);
    other->slopeContactLimit = 10.0f;
    KtPhysicsContactConstraint contact;
    KtPhysicsContactConstraint::init(&contact, wall.get(), other.get(), KtVector4{0, 0.5f, 0, 1}, c.normal, 0.01f, 0,
                                     1);
    EXPECT_FLOAT_EQ(contact.force, c.limit);
  }
  KtTestSphere a(ktPose(0, 0, 0), 0.02f, 0.5f);
  KtTestSphere b(ktPose(0, 1, 0), 0.02f, 0.5f);
  KtPhysicsContactConstraint plain;
  KtPhysicsContactConstraint::init(&plain, a.get(), b.get(), KtVector4{0, 0.5f, 0, 1}, up(), 0.01f, 0, 1);
  EXPECT_EQ(plain.force, FLT_MAX);
}

TEST(ContactConstraint, MergesWithinOneCentimetre) {
  KtTestSphere a(ktPose(0, 0, 0), 0.02f, 0.5f);
  KtTestSphere b(ktPose(0, 1, 0), 0.02f, 0.5f);
  KtPhysicsContactConstraint contact;
  KtPhysicsContactConstraint::init(&contact, a.get(), b.get(), KtVector4{1, 1, 1, 1}, up(), 0.01f, 0, 1);
  // The offset is 0.009 on each axis, a distance of about 0.0156, and it still merges: the
  // centimetre is measured per axis, not along the line between the points.
  EXPECT_EQ(KtPhysicsContactConstraint::tryMerge(&contact, KtVector4{1.009f, 1.009f, 1.009f, 1}, up(), 0.02f), 1);
  EXPECT_FLOAT_EQ(contact.depth, 0.02f);
  // The refusal also shows that the first merge left the stored point at 1. Had it moved to 1.009,
  // this point would be only 0.002 away and would merge.
  EXPECT_EQ(KtPhysicsContactConstraint::tryMerge(&contact, KtVector4{1.011f, 1.011f, 1.011f, 1}, up(), 0.02f), 0);
}

// Contacts of one body pair must be neighbours in the list, since a run ends where the next pair
// differs. Contact 0 is followed by the same pair and has its normal row alone; contacts 1 and 2
// end their runs and add three friction rows.
TEST(ContactConstraint, FrictionRowsCloseEachRunOfOneBodyPair) {
  KtPhysicsContactConstraint list[3];
  const int32_t pairs[3][2] = {{0, 1}, {0, 1}, {0, 2}};
  for (int i = 0; i < 3; ++i) {
    list[i].solverIndexA = pairs[i][0];
    list[i].solverIndexB = pairs[i][1];
  }
  for (int i = 0; i < 3; ++i) {
    // Past the end -1 stands in for the next index. It equals no index in the list, so the last
    // contact closes its run.
    const int32_t nextA = i + 1 < 3 ? list[i + 1].solverIndexA : -1;
    const int32_t nextB = i + 1 < 3 ? list[i + 1].solverIndexB : -1;
    KtPhysicsContactConstraint::countRows(&list[i], nextA, nextB);
  }
  EXPECT_EQ(list[0].rowCount, 1);
  EXPECT_EQ(list[1].rowCount, 4);
  EXPECT_EQ(list[2].rowCount, 4);
  EXPECT_EQ(list[2].normalRowCount, 1);
}

TEST(ContactConstraint, SoftContactRowsChangeNoVelocity) {
  KtTestSphere a(ktPose(0, 0, 0), 0.02f, 0.5f);
  KtTestSphere b(ktPose(0, 1, 0), 0.02f, 0.5f);
  KtPhysicsContactConstraint contact;
  // The last argument is 0 here and 1 in the tests above; updateResponse then leaves the contact
  // marked noResponse.
  KtPhysicsContactConstraint::init(&contact, a.get(), b.get(), KtVector4{0, 0.5f, 0, 1}, up(), 0.01f, 0, 0);
  KtPhysicsContactConstraint::updateResponse(&contact);
  EXPECT_EQ(contact.noResponse, 1);
  KtPhysicsSolverRow row;
  // Set to non-zero values first, so the zeros checked below must come from finishRows and not
  // from a fresh row.
  row.weightedLinearA = up();
  row.weightedAngularB = up();
  KtPhysicsRowContext context;
  KtPhysicsContactConstraint::finishRows(&contact, &row, context);
  EXPECT_EQ(row.weightedLinearA.y, 0.0f);
  EXPECT_EQ(row.weightedAngularB.y, 0.0f);
}

class RestingBoxRows : public KtTestWorld {};

TEST_F(RestingBoxRows, RowsEqualAHandComputation) {
  KtPhysicsGeometryDesc floorDesc;
  floorDesc.typeParams.vec[0] = {2, 0.5f, 2, 0};
  KtPhysicsFixedObjectDesc fixed;
  fixed.geometries[0] = world->createBoxGeometry(floorDesc, nullptr);
  fixed.geometryCount = 1;
  fixed.hasTransform = 1;
  KtPhysicsFixedObject* floor = world->createFixedObject(fixed);
  ASSERT_NE(floor, nullptr);
  KtPhysicsGeometryDesc boxDesc;
  boxDesc.typeParams.vec[0] = {0.5f, 0.5f, 0.5f, 0};
  boxDesc.massOrDensity = 1.0f;
  KtPhysicsRigidBodyDesc bodyDesc;
  bodyDesc.geometries[0] = world->createBoxGeometry(boxDesc, nullptr);
  bodyDesc.geometryCount = 1;
  // The underside is at 0.49 and its shell surface at 0.47. The floor's top of 0.5 has its shell
  // surface at 0.52, hence a depth of 0.05.
  bodyDesc.transform = ktPose(0.3f, 0.99f, -0.2f);
  bodyDesc.hasTransform = 1;
  KtPhysicsRigidBody* box = world->createRigidBody(bodyDesc);
  ASSERT_NE(box, nullptr);

  KtCollisionWorkspace workspace;
  KtPhysicsContactConstraint contacts[8];
  KtVector4 cache{};
  // The floor goes in first, yet the rows below describe the box as side A: the moving body takes
  // that side, and the fixed one shows up as index -1.
  const int32_t n = KtPhysics::boxBoxContacts(fixed.geometries[0]->getRecord(), bodyDesc.geometries[0]->getRecord(),
                                              contacts, 8, &cache, nullptr, nullptr, nullptr, nullptr, &workspace);
  ASSERT_EQ(n, 4);
  // The index must be set before updateSolverIndices, which carries it from the body's record into
  // the contacts.
  box->getRecord()->solverIndex = 0;
  for (int i = 0; i < n; ++i) contacts[i].updateSolverIndices();
  // All four contacts form one run on body 0, so the last one alone adds friction. That gives the
  // four normal and three friction rows the arrays below are sized for.
  for (int i = 0; i < n; ++i)
    KtPhysicsContactConstraint::countRowsOneBody(&contacts[i], i + 1 < n ? contacts[i + 1].solverIndexA : -1);
  KtPhysicsSolverRow rows[4];
  KtPhysicsSolverRow friction[3];
  KtPhysicsRowContext context;
  // The context carries the write positions from one contact to the next, so contacts are built in
  // list order and rows[i] belongs to contacts[i].
  context.nextOneBodyRow = rows;
  context.nextOneBodyFriction = friction;
  for (int i = 0; i < n; ++i) KtPhysicsContactConstraint::buildRowsOneBody(&contacts[i], context);

  // Normal +y; corners at x 0.3 +- 0.5, z -0.2 +- 0.5, y 0.47 (the box's shell surface);
  // depth 0.05, bias (0.05 - 0.001) x 0.2 x 60.
  for (int i = 0; i < n; ++i) {
    const KtPhysicsSolverRow& r = rows[i];
    const float rx = contacts[i].point.x - 0.3f;
    const float rz = contacts[i].point.z + 0.2f;
    EXPECT_NEAR(std::fabs(rx), 0.5f, 1e-4f);
    EXPECT_NEAR(contacts[i].point.y, 0.47f, 1e-4f);
    EXPECT_FLOAT_EQ(r.linearA.y, 1.0f);
    // The angular part is r x n. With n = +y, (rx, ry, rz) x (0, 1, 0) = (-rz, 0, rx), so the
    // height of the contact drops out.
    EXPECT_NEAR(r.angularA.x, -rz, 1e-5f);
    EXPECT_NEAR(r.angularA.z, rx, 1e-5f);
    EXPECT_EQ(r.angularA.y, 0.0f);
    EXPECT_NEAR(r.rhs, 0.049f * 0.2f * 60.0f, 1e-4f);
    // A lower limit of 0 lets the contact push but not pull.
    EXPECT_EQ(r.lo, 0.0f);
    EXPECT_EQ(r.hi, FLT_MAX);
    EXPECT_EQ(r.indexB, -1);
  }
  // Twist about +y, then tangents (0, 0, -1) and (-1, 0, 0) through the middle (0.3, 0.47, -0.2).
  EXPECT_FLOAT_EQ(friction[0].angularA.y, 1.0f);
  // The twist row is purely angular and resists spinning about the normal, which the two tangent
  // rows through the middle point cannot do.
  EXPECT_EQ(friction[0].linearA.y, 0.0f);
  EXPECT_FLOAT_EQ(friction[1].linearA.z, -1.0f);
  EXPECT_FLOAT_EQ(friction[2].linearA.x, -1.0f);
  EXPECT_NEAR(friction[1].angularA.x, 0.52f, 1e-4f);  // (0, -0.52, 0) x (0, 0, -1)
  EXPECT_NEAR(friction[2].angularA.z, -0.52f, 1e-4f);  // (0, -0.52, 0) x (-1, 0, 0)
  for (const KtPhysicsSolverRow& f : friction) {
    EXPECT_FLOAT_EQ(f.hi, 0.4f);
    EXPECT_FLOAT_EQ(f.lo, -0.4f);
    // A friction row names the first normal row and a count, so the normal rows of a run must lie
    // next to each other in the array.
    EXPECT_EQ(f.boundRow, &rows[0]) << "bounded by the run's four normal impulses";
    EXPECT_EQ(f.boundCount, 4);
  }
  world->destroyObject(box);
  world->destroyObject(floor);
}
