// Joints: set-up from the world's create call, the evaluation's row counts at their
// boundaries, rows, impulses and breaking, the position pass, islands, callbacks, and joined
// bodies in the solver.
#include "physics/constraints/kt_physics_joint.h"

#include "physics/constraints/kt_physics_solver_row.h"
#include "physics/kt_physics_constraint.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_test_shapes.h"
#include "physics/kt_test_world.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"
#include "support/kt_capture_log.h"
#include "support/kt_test_step.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
namespace LS = KtPhysicsJointLimitState;
using kt_test::kDt;

uint32_t islandCount(const KtPhysicsSimulation& sim) {
  uint32_t n = 0;
  for (const KtPhysicsIsland* i = sim.islands; i != nullptr; i = i->nextIsland) ++n;
  return n;
}

bool finite(const KtVector4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// The rows a joint writes, through the one-body or two-body cursor.
std::vector<KtPhysicsSolverRow> rowsOf(KtPhysicsJoint* j) {
  // The count has to come first: the buffer below is sized from the rowCount it leaves in the
  // joint, and the rows are then written without any growth of the vector.
  KtPhysicsJoint::countRows(j);
  // The spare row keeps data() on a real element when the joint counts no rows. It is popped
  // before the return, so size() equals rowCount and a caller can test for 0 rows.
  std::vector<KtPhysicsSolverRow> rows(static_cast<size_t>(j->rowCount) + 1);
  KtPhysicsRowContext ctx;
  ctx.impulseScale = 1.0f;
  // Both cursors start on the same buffer, so the rows begin at index 0 whichever of the two the
  // joint advances.
  ctx.nextTwoBodyRow = rows.data();
  ctx.nextOneBodyRow = rows.data();
  KtPhysicsJoint::buildRows(j, ctx);
  // Ties the two passes together: a joint that writes more or fewer rows than it counted fails in
  // every test that calls this helper. EXPECT does not leave the function, so the caller still
  // gets its rows.
  EXPECT_EQ(ctx.rowsWritten, j->rowCount);
  rows.pop_back();
  return rows;
}
} // namespace

// Fixture for the joint tests. It builds descriptions for the two kinds of joint used here, one
// with frames and limits and one that keeps a distance, and takes the objects down again in an
// order that never touches a destroyed one.
class Joints : public KtTestWorld {
protected:
  KtPhysicsRigidBody* sphere(float x, float y, float z = 0.0f) { return ktMakeSphere(*world, 0.25f, ktPose(x, y, z)); }
  // A general joint of body a to other at the world point p, all linear limits as given.
  KtPhysicsConstraintDesc general(KtPhysicsRigidBody* a, KtPhysicsObject* other, const KtVector4& p, float lower,
                                  float upper) {
    // Only the translation columns of the frames are set; their rotations stay as the
    // description's defaults, so parent and child start aligned. Limits of 0 and 0 lock the three
    // linear coordinates and give three rows, while -FLT_MAX and FLT_MAX leave them open and give
    // none.
    KtPhysicsConstraintDesc d;
    d.bodyA = a;
    d.other = other;
    d.linearFrame.col[3] = {p.x, p.y, p.z, 1};
    d.childFrame.col[3] = {p.x, p.y, p.z, 1};
    d.parentFrame.col[3] = {p.x, p.y, p.z, 1};
    d.linearLower = {lower, lower, lower, 0};
    d.linearUpper = {upper, upper, upper, 0};
    return d;
  }
  KtPhysicsConstraintDesc rope(KtPhysicsRigidBody* a, KtPhysicsRigidBody* b) {
    KtPhysicsConstraintDesc d;
    d.bodyA = a;
    d.other = b;
    d.distanceMode = 1;
    d.framesOnA = 0;  // a rope sets it whatever the description says
    return d;
  }
  // Constraints first, then the objects they hang on.
  void destroyAll(std::vector<KtPhysicsObject*> objects) {
    // Other objects wait here until the first loop has destroyed the constraints. Destroying a
    // body also destroys its joints, so with a body taken first a constraint later in the list
    // would be a dangling pointer by the time dynamic_cast reads it.
    std::vector<KtPhysicsObject*> rest;
    for (KtPhysicsObject* o : objects) {
      if (auto* c = dynamic_cast<KtPhysicsConstraint*>(o))
        world->destroyObject(c);
      else
        rest.push_back(o);
    }
    // An object that is neither a rigid body nor a fixed object falls through both casts and is
    // not destroyed.
    for (KtPhysicsObject* o : rest) {
      if (auto* b = dynamic_cast<KtPhysicsRigidBody*>(o))
        world->destroyObject(b);
      else if (auto* f = dynamic_cast<KtPhysicsFixedObject*>(o))
        world->destroyObject(f);
    }
  }
};

TEST_F(Joints, RopeTakesItsLengthFromTheAnchorsAndAlwaysHasItsFramesOnA) {
  KtPhysicsRigidBody* a = sphere(0, 10);
  KtPhysicsRigidBody* b = sphere(2, 10);
  KtPhysicsConstraint* c = world->createConstraint(rope(a, b));
  ASSERT_NE(c, nullptr);
  KtPhysicsJoint* j = c->getRecord();
  // The description gives no length. The centres are at x = 0 and x = 2 and the anchors are left
  // at their defaults, so the distance between them is 2.
  EXPECT_FLOAT_EQ(j->restLength(), 2.0f);
  EXPECT_NE(j->jointFlags & KtPhysicsJointFlags::framesOnA, 0);
  KtPhysicsConstraintReport report;
  // A value that no default would give: finding 7 afterwards shows that getReport left the field
  // alone instead of writing a zero.
  report.linearImpulseA = 7.0f;
  j->getReport(report);
  EXPECT_EQ(report.handleA, nullptr) << "a rope writes no report";
  EXPECT_EQ(report.linearImpulseA, 7.0f);
  destroyAll({c, a, b});
}

TEST_F(Joints, FrictionDriveSwitchesTheSpringsOffForGood) {
  KtPhysicsRigidBody* a = sphere(0, 10);
  KtPhysicsRigidBody* b = sphere(1, 10);
  KtPhysicsConstraintDesc d = general(a, b, {0.5f, 10, 0, 1}, 0, 0);
  // The springs and the tangent damper get nonzero values so that the zeros checked below can only
  // come from the friction drive.
  d.zAxisRotationSpringK = d.zAxisRotationSpringS = d.zAxisTwistSpringK = d.zAxisTwistSpringS = 3.0f;
  d.zAxisTangentSpringS = 1.0f;
  d.frictionStrength = 0.5f;
  KtPhysicsConstraint* c = world->createConstraint(d);
  ASSERT_NE(c, nullptr);
  KtPhysicsJoint* j = c->getRecord();
  // Taking the friction strength back to 0 must not bring the springs back: their constants were
  // overwritten when the joint was made, not just masked while the drive is on.
  c->setFrictionStrength(0.0f);
  EXPECT_EQ(j->swingLimit.springK, 0.0f);
  EXPECT_EQ(j->swingLimit.springS, 0.0f);
  EXPECT_EQ(j->twistLimit.springK, 0.0f);
  EXPECT_EQ(j->tangentDamping, 0.0f);
  destroyAll({c, a, b});
}

TEST_F(Joints, SetFixedFrameMovesOnlyAFixedSide) {
  KtPhysicsRigidBody* a = sphere(0, 10);
  KtPhysicsRigidBody* b = sphere(1, 10);
  KtPhysicsFixedObject* f = ktMakeFixedBox(*world, {0.1f, 0.1f, 0.1f, 0}, ktPose(5, 0, 0));
  KtPhysicsConstraint* pair = world->createConstraint(general(a, b, {0.5f, 10, 0, 1}, 0, 0));
  KtPhysicsConstraintDesc d = general(a, f, {0.5f, 10, 0, 1}, 0, 0);
  d.otherIsFixed = 1;
  KtPhysicsConstraint* fixed = world->createConstraint(d);
  ASSERT_NE(pair, nullptr);
  ASSERT_NE(fixed, nullptr);
  // Both values are copied before the call, because getRecord() gives access to the live joint and
  // a reference would change along with it.
  const KtMatrix4 parent = pair->getRecord()->parentFrame;
  const KtVector4 anchor = pair->getRecord()->anchorLocal;
  pair->setFixedFrame(ktPose(0, 3, 0));
  // Compared byte by byte: on a joint of two bodies the call must leave the frame exactly as it
  // was, without even a rounding difference from computing it again.
  EXPECT_EQ(memcmp(&parent, &pair->getRecord()->parentFrame, sizeof(KtMatrix4)), 0);
  EXPECT_EQ(memcmp(&anchor, &pair->getRecord()->anchorLocal, sizeof(KtVector4)), 0);
  fixed->setFixedFrame(ktPose(0, 3, 0));
  // The joint's point is at y = 10 and the new frame lifts the fixed side by 3, so the anchor
  // lands at 13.
  EXPECT_FLOAT_EQ(fixed->getRecord()->anchorLocal.y, 13.0f);
  destroyAll({pair, fixed, a, b, f});
}

TEST_F(Joints, RotationTypeGivesTheSwingMode) {
  KtPhysicsRigidBody* a = sphere(0, 10);
  // Types 2 and 3 both end in mode 2; types 1 and 0 keep their own number.
  const struct {
    int32_t type;
    int32_t mode;
  } cases[] = {{3, 2}, {1, 1}, {0, 0}, {2, 2}};
  for (const auto& k : cases) {
    KtPhysicsConstraintDesc d = general(a, nullptr, {0, 10, 0, 1}, -FLT_MAX, FLT_MAX);
    d.zAxisRotationType = k.type;
    KtPhysicsConstraint* c = world->createConstraint(d);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getRecord()->swingMode, k.mode) << k.type;
    if (k.mode == 0) {
      // The linear limits are open in these cases, so a joint without swing rows has no rows at
      // all.
      EXPECT_EQ(rowsOf(c->getRecord()).size(), 0u) << "no swing rows";
    }
    world->destroyObject(c);
  }
  world->destroyObject(a);
}

TEST_F(Joints, FramesOnTheSecondSideNeedASecondBody) {
  KtCaptureLog capture;
  KtPhysicsRigidBody* a = sphere(0, 10);
  KtPhysicsConstraintDesc d = general(a, nullptr, {0, 10, 0, 1}, 0, 0);
  // With no second object there is nothing for frames on the second side to belong to, so creation
  // must fail and not fall back to the first body.
  d.framesOnA = 0;
  KtErrorScope scope;
  EXPECT_EQ(world->createConstraint(d), nullptr);
  EXPECT_EQ(scope.code, KtErr::kInvalid);
  // The refused joint must not keep a block of the constraint pool, or repeated failures would use
  // up its capacity.
  EXPECT_EQ(world->getConstraintPool()->getUsed(), 0u);
  world->destroyObject(a);
}

TEST_F(Joints, JointJoinsItsBodiesIslandsOnce) {
  KtPhysicsRigidBody* a = sphere(0, 10);
  // The spheres have radius 0.25 and centres 3 apart, so they do not touch and only the rope can
  // put them in one island.
  KtPhysicsRigidBody* b = sphere(3, 10);
  KtPhysicsConstraint* c = world->createConstraint(rope(a, b));
  (void)simulation().runStep(kDt);
  ASSERT_EQ(islandCount(simulation()), 1u);
  EXPECT_EQ(simulation().islands->bodyCount, 2u);
  // Both bodies refer to the joint, yet it must be counted once when the island is gathered.
  EXPECT_EQ(simulation().islands->constraintCount, 1u);
  // The step after the teardown runs the simulation once the joint and both bodies are gone.
  destroyAll({c, a, b});
  (void)simulation().runStep(kDt);
}

TEST_F(Joints, DestroyingABodyTakesItsJointsWithIt) {
  KtPhysicsRigidBody* a = sphere(0, 10);
  // The two ropes below run in opposite directions, so b is the second side of one and the first
  // side of the other; destroying it has to find joints from either end.
  KtPhysicsRigidBody* b = sphere(3, 10);
  (void)world->createConstraint(rope(a, b));
  (void)world->createConstraint(rope(b, a));
  world->destroyObject(b);
  EXPECT_EQ(world->getConstraintPool()->getUsed(), 0u);
  // The surviving body must have been unlinked too, or it would keep referring to joints whose
  // blocks are already back in the pool.
  EXPECT_FALSE(a->getRecord()->hasJoints());
  world->destroyObject(a);
}

// A limit's state and row count at the boundaries the evaluation fixes.
TEST(JointLimit, StatesAndRowsAtTheBoundaries) {
  // The expected error is the distance past the violated limit, with its sign: 0.12 against an
  // upper limit of 0.1 gives 0.02, and -0.3 against a lower limit of -0.1 gives -0.2. Inside the
  // range it is 0. Equal limits lock the coordinate, so it has a row even at x = 0.
  const struct {
    const char* name;
    float lower, upper, upperSpring, k, s, x;
    uint8_t state;
    int32_t rows;
    float limitError;
  } cases[] = {
      {"inside a range", -0.1f, 0.1f, 0.1f, 0, 0, 0.05f, 0, 0, 0.0f},
      {"beyond a range's upper end", -0.1f, 0.1f, 0.1f, 0, 0, 0.12f, 0x15, 1, 0.02f},
      {"below a range's lower end", -0.1f, 0.1f, 0.1f, 0, 0, -0.3f, 0x44, 1, -0.2f},
      {"locked at or above", 0, 0, 0, 0, 0, 0.0f, 5, 1, 0.0f},
      {"locked below", 0, 0, 0, 0, 0, -0.01f, 4, 1, -0.01f},
      {"damper at a limit adds nothing", -0.1f, 0.1f, 0.0f, 0, 2, 0.2f, 0x15, 1, 0.1f},
      {"spring at a limit adds a row", -0.1f, 0.1f, 0.0f, 1, 2, 0.2f, 0x15 | LS::springUpper | LS::springRow, 2, 0.1f},
      {"NaN needs no limit row", -0.1f, 0.1f, 0.1f, 0, 0, NAN, 0, 0, 0.0f},
  };
  KtPhysicsJointDesc desc;
  KtPhysicsSimBody body;
  desc.bodyA = &body;
  // The joint only supplies the row counters that update() works on, so a bare body and no world
  // are enough.
  desc.distanceMode = 1;
  KtPhysicsJoint joint(desc);
  for (const auto& k : cases) {
    KtPhysicsJointLimit l;
    l.lower = k.lower;
    l.upper = k.upper;
    l.upperSpringStart = k.upperSpring;
    // The spring range mirrors the upper value: 0.1 gives -0.1 to 0.1, the limits themselves, and
    // 0 makes the springs start at the middle. That is why the last two spring cases, at x = 0.2,
    // are past the spring's start as well as the limit.
    l.lowerSpringStart = -k.upperSpring;
    l.springK = k.k;
    l.springS = k.s;
    // One joint serves all cases, so both counters are cleared to make them show the rows of this
    // case alone.
    joint.rowCount = 0;
    joint.normalRowCount = 0;
    KtPhysicsJointLimit::update(&joint, l, k.x);
    EXPECT_EQ(l.state, k.state) << k.name;
    EXPECT_EQ(joint.rowCount, k.rows) << k.name;
    EXPECT_EQ(joint.normalRowCount, k.rows) << k.name;
    EXPECT_NEAR(l.limitError, k.limitError, 1e-6f) << k.name;
  }
}

TEST_F(Joints, RopeHasFourRowsFromNineTenthsOfItsLength) {
  KtPhysicsRigidBody* a = sphere(0, 10);
  KtPhysicsRigidBody* b = sphere(2, 10);
  KtPhysicsConstraint* c = world->createConstraint(rope(a, b));
  KtPhysicsJoint* j = c->getRecord();
  const struct {
    float x;
    int32_t rows;
  } cases[] = {{0.9f * 2.0f, 4}, {0.89f * 2.0f, 3}, {2.3f, 4}};
  for (const auto& k : cases) {
    // Body a stays at x = 0, so the x given here is the distance between the anchors. With a rest
    // length of 2 the fourth row appears at 1.8 and is absent at 1.78.
    b->setTransform(ktPose(k.x, 10, 0), 0);
    KtPhysicsJoint::countRows(j);
    EXPECT_EQ(j->rowCount, k.rows) << k.x;
  }
  // Stretched to 2.3 m: the rope row pulls at 0.3 x ERP per step and only pulls.
  std::vector<KtPhysicsSolverRow> rows = rowsOf(j);
  ASSERT_EQ(rows.size(), 4u);
  // The last case of the loop left b at 2.3, which is 0.3 past the rest length. rowsOf sets only
  // the impulse scale, so the other factors are the context's defaults: 0.3 x 0.2 x 60 = 3.6.
  EXPECT_NEAR(rows[0].rhs, 0.3f * 0.2f * 60.0f, 1e-3f);
  EXPECT_EQ(rows[0].lo, 0.0f);
  destroyAll({c, a, b});
}

TEST_F(Joints, CoincidingRopeAnchorsAndAHingeOnItsAxisStayFinite) {
  KtPhysicsRigidBody* a = sphere(0, 10);
  KtPhysicsRigidBody* b = sphere(0, 10, 5);
  KtPhysicsConstraintDesc r = rope(a, b);
  // Body b is at z = 5 and the offset is -5, which puts both anchors on one point. The rope then
  // has no direction to normalise, and a plain division by its length would fill the rows with
  // NaN.
  r.linearUpper = {0, 0, -5, 1};  // anchor B at A's centre
  KtPhysicsConstraint* ropeJoint = world->createConstraint(r);
  KtPhysicsConstraintDesc h = general(a, b, {0, 10, 0, 1}, 0, 0);
  h.zAxisRotationType = 1;
  h.childFrame.col[0] = {0, 0, 1, 0};  // the child's z axis along the parent's x axis
  h.childFrame.col[2] = {1, 0, 0, 0};
  KtPhysicsConstraint* hinge = world->createConstraint(h);
  for (KtPhysicsConstraint* c : {ropeJoint, hinge}) {
    std::vector<KtPhysicsSolverRow> rows = rowsOf(c->getRecord());
    // Without this check an empty list would pass, since the loop below would then test nothing.
    ASSERT_FALSE(rows.empty());
    for (const KtPhysicsSolverRow& row : rows) {
      EXPECT_TRUE(finite(row.linearA) && finite(row.angularA) && finite(row.linearB) && finite(row.angularB));
      EXPECT_TRUE(std::isfinite(row.rhs));
    }
  }
  EXPECT_TRUE(std::isfinite(hinge->getRecord()->planeAngle));
  destroyAll({ropeJoint, hinge, a, b});
}

TEST_F(Joints, ConeRowsAtTheirBoundaries) {
  KtPhysicsRigidBody* a = sphere(0, 10);
  // The frames are aligned and the linear limits open, so the counts come from the swing and the
  // friction drive alone: nothing inside a cone of 0.5, two rows when the cone closes to 0, three
  // for friction.
  const struct {
    const char* name;
    float angle;
    float friction;
    int32_t rows;
    bool locked;
  } cases[] = {
      {"aligned, open cone", 0.5f, 0, 0, false},
      {"zero cone angle locks the swing", 0.0f, 0, 2, true},
      {"friction drive adds three", 0.5f, 0.5f, 3, false},
  };
  for (const auto& k : cases) {
    KtPhysicsConstraintDesc d = general(a, nullptr, {0, 10, 0, 1}, -FLT_MAX, FLT_MAX);
    d.zAxisRotationType = 2;
    d.zAxisRotationLimitAngle = k.angle;
    d.frictionStrength = k.friction;
    KtPhysicsConstraint* c = world->createConstraint(d);
    KtPhysicsJoint* j = c->getRecord();
    KtPhysicsJoint::countRows(j);
    EXPECT_EQ(j->rowCount, k.rows) << k.name;
    EXPECT_EQ((j->jointFlags & KtPhysicsJointFlags::swingLocked) != 0, k.locked) << k.name;
    // With both axes aligned there is no swing and so no direction to take an axis from; the joint
    // must fall back to a fixed unit axis and not normalise a zero vector.
    EXPECT_FLOAT_EQ(j->swingAxis.x, 1.0f) << k.name << ": the parent's x axis";
    world->destroyObject(c);
  }
  KtPhysicsConstraintDesc d = general(a, nullptr, {0, 10, 0, 1}, -FLT_MAX, FLT_MAX);
  d.zAxisRotationType = 1;
  d.zAxisRotationLimitAngle = 0.5f;
  d.frictionStrength = 0.5f;
  KtPhysicsConstraint* hinge = world->createConstraint(d);
  KtPhysicsJoint::countRows(hinge->getRecord());
  // The total is the same as for the cone with friction, but it is made up differently: a hinge
  // replaces one of the friction rows with the row that keeps it in its plane.
  EXPECT_EQ(hinge->getRecord()->rowCount, 3) << "two friction rows and the plane row";
  world->destroyObject(hinge);
  world->destroyObject(a);
}

TEST_F(Joints, GatheringBreaksAtOnePercentOverTheThresholdAndRebasesAt95Percent) {
  KtPhysicsRigidBody* a = sphere(0, 10);
  // The frame half a metre from the centre gives the friction drive an arm.
  KtPhysicsConstraintDesc d = general(a, nullptr, {0, 10.5f, 0, 1}, 0, 0);
  KtPhysicsConstraint* c = world->createConstraint(d);
  KtPhysicsJoint* j = c->getRecord();
  KtPhysicsRowContext ctx;
  // Scale and inverse step are both 1, so the impulse put in a row can be compared directly with
  // the threshold.
  ctx.impulseScale = 1.0f;
  ctx.inverseStep = 1.0f;
  // An impulse equal to the threshold already breaks the joint, which fits a margin of one
  // percent: 10.0 counts as 10.1 against 10, while 9.8 counts as 9.898 and holds. A threshold of
  // FLT_MAX holds even at 1e30.
  const struct {
    float threshold;
    float impulse;
    bool broken;
  } cases[] = {{10.0f, 10.0f, true}, {10.0f, 9.8f, false}, {FLT_MAX, 1e30f, false}};
  for (const auto& k : cases) {
    // The same joint is used for each case, so the break of the first one has to be undone.
    j->broken = 0;
    j->breakLinearImpulse = k.threshold;
    std::vector<KtPhysicsSolverRow> rows = rowsOf(j);
    ASSERT_EQ(rows.size(), 3u) << "all linear limits 0: three rows";
    rows[0].impulse = k.impulse;
    // Marker values: they must still be there after gathering, as this joint has no second body to
    // report for.
    j->impulseLinearB = {7, 7, 7, 0};
    KtPhysicsJoint::gatherImpulses(j, rows.data(), ctx);
    EXPECT_EQ(j->broken != 0, k.broken) << k.threshold << " " << k.impulse;
    EXPECT_EQ(j->impulseLinearB.x, 7.0f) << "a one-body joint leaves the B side alone";
  }
  j->breakLinearImpulse = FLT_MAX;
  j->frictionStrength = 1.0f;
  for (const float share : {0.95f, 0.94f}) {
    // The flag stays set once raised. Left over from the pass at 0.95, it would make the pass at
    // 0.94 fail.
    j->jointFlags &= static_cast<uint8_t>(~KtPhysicsJointFlags::rebase);
    std::vector<KtPhysicsSolverRow> rows = rowsOf(j);
    // The limit is read after rowsOf has evaluated the joint with the new friction strength, so
    // the share is of the limit that gathering will use.
    rows[0].impulse = j->frictionLimit * share;
    KtPhysicsJoint::gatherImpulses(j, rows.data(), ctx);
    EXPECT_EQ((j->jointFlags & KtPhysicsJointFlags::rebase) != 0, share >= 0.95f) << share;
  }
  destroyAll({c, a});
}

TEST_F(Joints, BrokenJointAddsNothingToThePositionPass) {
  KtPhysicsRigidBody* a = sphere(0, 10);
  KtPhysicsConstraint* c = world->createConstraint(general(a, nullptr, {0, 10, 0, 1}, 0, 0));
  a->setTransform(ktPose(0, 10.5f, 0), 0);  // 0.5 m off along y: one linear row needs correcting
  KtPhysicsJoint* j = c->getRecord();
  for (const uint8_t broken : {0, 1}) {
    j->broken = broken;
    std::vector<KtPhysicsSolverRow> rows = rowsOf(j);
    // Weights of 1 make the result easy to read: three rows add up to 3 if they are kept and to 0
    // if they are cleared. The intact joint keeps all three, though only y is off.
    for (KtPhysicsSolverRow& r : rows) r.weightedLinearA = {1, 1, 1, 0};
    KtPhysicsRowContext ctx;
    ctx.defaultErp = 1.0f;
    // The error of 0.5 is well above this slop of 0.02, while the errors along x and z are 0 and
    // stay below it.
    ctx.jointSlop = 0.02f;
    KtPhysicsJoint::prepareCorrection(j, rows.data(), ctx);
    EXPECT_EQ(ctx.correctionNeeded, broken == 0 ? 1 : 0);
    float weights = 0.0f;
    for (const KtPhysicsSolverRow& r : rows) weights += r.weightedLinearA.x;
    EXPECT_EQ(weights, broken == 0 ? 3.0f : 0.0f);
  }
  destroyAll({c, a});
}

namespace {
// What the callbacks have heard. They are plain functions, so the address of this struct travels
// through their integer user argument and is cast back inside.
struct Heard {
  int reports = 0;
  int breaks = 0;
  float length = 0.0f;
};
void onReport(const KtPhysicsConstraintReport&, float length, uintptr_t user) {
  auto* h = reinterpret_cast<Heard*>(user);
  ++h->reports;
  h->length = length;
}
void onBreak(const KtPhysicsConstraintReport&, float, uintptr_t user) { ++reinterpret_cast<Heard*>(user)->breaks; }
} // namespace

TEST_F(Joints, HangingBodyHoldsItsPlaceAndBreaksUnderLoad) {
  // A 1 kg-ish sphere hung from the world by a joint of locked coordinates: it stays put;
  // with a break threshold below its weight over a step the joint breaks and it falls.
  for (const float threshold : {FLT_MAX, 0.01f}) {
    KtPhysicsRigidBody* a = sphere(0, 10);
    KtPhysicsConstraintDesc d = general(a, nullptr, {0, 10.5f, 0, 1}, 0, 0);
    d.breakLinearImpulse = threshold;
    KtPhysicsConstraint* c = world->createConstraint(d);
    // It lives on the stack of one pass, and the joint is destroyed before the pass ends, so no
    // callback can run with a stale address.
    Heard heard;
    c->setReportCallback(onReport, reinterpret_cast<uintptr_t>(&heard));
    c->setBreakCallback(onBreak, reinterpret_cast<uintptr_t>(&heard));
    for (int s = 0; s < 60; ++s) {
      world->step(kDt);
      world->finishStep();
    }
    KtVector4 p;
    a->getPosition(p);
    // Sixty steps give sixty reports in both passes, so the report goes on even when the joint
    // breaks.
    EXPECT_EQ(heard.reports, 60);
    EXPECT_GT(heard.length, 0.0f);
    if (threshold == FLT_MAX) {
      EXPECT_NEAR(p.y, 10.0f, 0.01f);
      EXPECT_EQ(heard.breaks, 0);
    } else {
      EXPECT_GT(heard.breaks, 0);
    }
    EXPECT_TRUE(finite(p));
    destroyAll({c, a});
  }
}

