// The island solver beyond its early answers: soft-body hooks inline and as jobs, the
// position pass, the sub-stepped solve, and the tables it keeps within.
#include "physics/solver/kt_physics_island_solver.h"

#include "physics/collision/kt_physics_collision_system.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/kt_test_shapes.h"
#include "physics/kt_test_world.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"
#include "support/kt_capture_log.h"
#include "support/kt_test_step.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <mutex>
#include <set>
#include <vector>

namespace {
using kt_test::kDt;

// What the hooks answer and what they saw; jobs call them from several threads.
struct HookLog {
  // Returned by contactHook for each contact. FLT_MAX stands for no limit.
  float limit = FLT_MAX;
  // Written by batchHook for each contact in the batch, and added to the contact's adjustment by
  // the solver.
  float value = 0.0f;
  std::mutex lock;
  // Sets, because a hook may run more than once for a body: their size is the number of distinct
  // bodies that reached the hook.
  std::set<KtPhysicsSimBody*> contactBodies;
  std::set<KtPhysicsSimBody*> batchBodies;
  int contactCalls = 0;
};

// The lock covers the set and the counter, since jobs for different bodies may be in here at the
// same time with the same log.
float contactHook(KtPhysicsSimBody* body, KtPhysicsContactConstraint*, float, void* user) {
  auto* log = static_cast<HookLog*>(user);
  std::lock_guard<std::mutex> guard(log->lock);
  log->contactBodies.insert(body);
  ++log->contactCalls;
  return log->limit;
}

// The solver passes an array with room for count values, one per contact of the body, and the hook
// fills all of them.
int32_t batchHook(KtPhysicsSimBody* body, KtPhysicsContactConstraint* const*, uint32_t count, float, int32_t,
                  float* values, void* user) {
  auto* log = static_cast<HookLog*>(user);
  std::lock_guard<std::mutex> guard(log->lock);
  log->batchBodies.insert(body);
  for (uint32_t i = 0; i < count; ++i) values[i] = log->value;
  return 1;
}

// Walks the islands left by the last step, so it must be called after runStep. The flag is tested
// before the cast because an island's list can hold constraints of other kinds, for which the cast
// would be wrong.
std::vector<KtPhysicsContactConstraint*> islandContacts(KtPhysicsSimulation& sim) {
  std::vector<KtPhysicsContactConstraint*> out;
  for (KtPhysicsIsland* i = sim.islands; i != nullptr; i = i->nextIsland)
    for (KtPhysicsConstraintRecord* c = i->firstConstraint; c != nullptr; c = c->islandNext)
      if ((c->flags & kPhysicsConstraintContact) != 0) out.push_back(static_cast<KtPhysicsContactConstraint*>(c));
  return out;
}

// Word numbers start at 3, the first slot of solverSettings: word 12 lands in slot 9 and word 13
// in slot 10. A number below 3 would index before the array.
void setWord(KtPhysicsWorldDesc& desc, int word, int32_t value) { desc.solverSettings[word - 3].i = value; }
void setFloatWord(KtPhysicsWorldDesc& desc, int word, float value) { desc.solverSettings[word - 3].f = value; }
} // namespace

// Run inline (no worker set) and as jobs on two workers.
class SoftBodyHooks : public KtTestWorld, public ::testing::WithParamInterface<bool> {
protected:
  // The worker set goes into desc in the constructor, which gtest runs before SetUp. With the
  // parameter false no set is given and the hooks run inline.
  SoftBodyHooks() {
    if (GetParam()) {
      workers = std::make_unique<KtTestWorkers>(2);
      desc.softBodyWorkerSet = workers->set();
    }
  }
  // The hooks are put straight on the body's record, and all bodies share the fixture's log, so
  // the log must outlive each step that may call them.
  KtPhysicsRigidBody* softSphere(float x, float y) {
    KtPhysicsRigidBody* b = ktMakeSphere(*world, 0.5f, ktPose(x, y, 0));
    b->getRecord()->softContactHook = contactHook;
    b->getRecord()->softBatchHook = batchHook;
    b->getRecord()->softBodyUser = &log;
    return b;
  }
  void destroyAll(std::vector<KtPhysicsRigidBody*>& bodies, KtPhysicsFixedObject* floor = nullptr) {
    for (KtPhysicsRigidBody* b : bodies) world->destroyObject(b);
    if (floor != nullptr) world->destroyObject(floor);
  }
  std::unique_ptr<KtTestWorkers> workers;
  HookLog log;
};

TEST_P(SoftBodyHooks, ContactLimitFallsToTheHooksAnswerAndFltMaxLeavesIt) {
  KtPhysicsFixedObject* floor = ktMakeFixedBox(*world, {5, 0.5f, 5, 0}, ktPose(0, 0, 0));
  std::vector<KtPhysicsRigidBody*> bodies = {softSphere(0, 0.95f)};
  log.limit = 5.0f;
  log.value = 0.25f;
  (void)simulation().runStep(kDt);
  std::vector<KtPhysicsContactConstraint*> contacts = islandContacts(simulation());
  ASSERT_FALSE(contacts.empty());
  for (KtPhysicsContactConstraint* c : contacts) {
    EXPECT_EQ(c->softLimit, 5.0f);
    EXPECT_FLOAT_EQ(c->adjustment, 0.25f) << "the floor is not soft: the value adds once";
  }
  EXPECT_EQ(simulation().getSolver(0)->getSoftBodyPass().getSoftBodyCount(), 1u);
  // The second step checks that the earlier limit of 5 does not stay on the contacts once the hook
  // stops limiting.
  log.limit = FLT_MAX;
  (void)simulation().runStep(kDt);
  for (KtPhysicsContactConstraint* c : islandContacts(simulation())) EXPECT_EQ(c->softLimit, FLT_MAX);
  destroyAll(bodies, floor);
}

// The spheres are 0.9 apart with radii adding to 1, which gives one contact shared by two soft
// bodies. Each adds its value to it: 0.1 + 0.1 = 0.2, while -0.5 - 0.5 = -1 is held at 0.
TEST_P(SoftBodyHooks, TwoSoftBodiesAddBothValuesToTheirContactOnceNeverBelowZero) {
  const struct {
    float value;
    float adjustment;
  } cases[] = {{0.1f, 0.2f}, {-0.5f, 0.0f}};
  for (const auto& k : cases) {
    std::vector<KtPhysicsRigidBody*> bodies = {softSphere(0, 10), softSphere(0.9f, 10)};
    log.value = k.value;
    (void)simulation().runStep(kDt);
    std::vector<KtPhysicsContactConstraint*> contacts = islandContacts(simulation());
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_FLOAT_EQ(contacts[0]->adjustment, k.adjustment) << k.value;
    EXPECT_EQ(log.batchBodies.size(), 2u);
    destroyAll(bodies);
    // Emptied so the next case counts its own two bodies and not those already destroyed.
    log.batchBodies.clear();
  }
}

// Neighbours 0.9 apart overlap, so 33 spheres form one chain and one island. The body beyond the
// table is passed over by both hooks and the step still completes.
TEST_P(SoftBodyHooks, MoreThan32SoftBodiesStayWithinTheTableAndAreLogged) {
  KtCaptureLog capture;
  std::vector<KtPhysicsRigidBody*> bodies;
  for (int i = 0; i < 33; ++i) bodies.push_back(softSphere(0.9f * static_cast<float>(i), 10));
  (void)simulation().runStep(kDt);
  // If the chain split into smaller islands, none would exceed the table and the checks below
  // would prove nothing.
  ASSERT_EQ(simulation().islands->bodyCount, 33u);
  EXPECT_EQ(log.contactBodies.size(), kPhysicsMaxSoftBodies);
  EXPECT_EQ(log.batchBodies.size(), kPhysicsMaxSoftBodies);
  EXPECT_TRUE(capture.contains("more than 32 soft bodies")) << capture.text();
  destroyAll(bodies);
}

INSTANTIATE_TEST_SUITE_P(InlineAndJobs, SoftBodyHooks, ::testing::Bool());

// The wait list is filled when the solver is built, with one entry per possible soft body, before
// there is a body to work on. Without a worker set it stays empty.
TEST_F(KtTestWorld, SoftBodyJobsSitInTheSolversWaitList) {
  KtTestWorkers workers(1);
  KtPhysicsSolverSettings settings;
  settings.softBodySet = workers.set();
  {
    KtPhysicsIslandSolver solver(settings, &simulation());
    ASSERT_TRUE(solver.isReady());
    EXPECT_EQ(solver.getSoftBodyPass().getWaitCount(), kPhysicsMaxSoftBodies);
  }
  KtPhysicsIslandSolver inlineSolver(KtPhysicsSolverSettings{}, &simulation());
  EXPECT_EQ(inlineSolver.getSoftBodyPass().getWaitCount(), 0u);
}

// The count passed in is cut to two, and the kept entries are the first ones in their order:
// position 1 is still the point with x = 2.
TEST_F(KtTestWorld, MoreThanTwoObserversAreLoggedAndTheFirstTwoKept) {
  KtCaptureLog capture;
  KtPhysicsIslandSolver solver(KtPhysicsSolverSettings{}, &simulation());
  const float scales[3] = {1, 2, 3};
  const KtVector4 points[3] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
  solver.setObservers(3, scales, points);
  EXPECT_EQ(solver.getObserverCount(), 2u);
  EXPECT_EQ(solver.getObserverPositions()[1].x, 2.0f);
  EXPECT_TRUE(capture.contains("3 observers")) << capture.text();
}

// A sphere sunk 0.1 into the floor at rest: one step moves it only through the position
// pass, by the target capped at 0.05.
struct PositionCase {
  // Names the instance in the test's name, so it must be unique and made of characters gtest
  // accepts there.
  const char* name;
  int32_t iterations;
  float factor;
  // Expected change in height after one step, not the final height.
  float rise;
};

class PositionPass : public KtTestWorld, public ::testing::WithParamInterface<PositionCase> {
protected:
  // Set in the constructor for the same reason as in SoftBodyHooks: desc must be complete before
  // SetUp.
  PositionPass() {
    setWord(desc, 13, GetParam().iterations);
    setFloatWord(desc, 12, GetParam().factor);
  }
};

// The floor's top is at 0.5 and the sphere's bottom at 0.9 - 0.5 = 0.4. With the pass running, the
// 0.1 overlap is cut to a push of 0.05 and the sphere ends near 0.95. Zero iterations or a zero
// factor each switch the push off, leaving it at 0.9.
TEST_P(PositionPass, PushesTheBodyOutByTheCappedTarget) {
  KtPhysicsFixedObject* floor = ktMakeFixedBox(*world, {5, 0.5f, 5, 0}, ktPose(0, 0, 0));
  KtPhysicsRigidBody* b = ktMakeSphere(*world, 0.5f, ktPose(0, 0.9f, 0));
  (void)simulation().runStep(kDt);
  KtVector4 p;
  b->getPosition(p);
  EXPECT_NEAR(p.y - 0.9f, GetParam().rise, 2e-3f);
  EXPECT_NEAR(p.x, 0.0f, 1e-5f);
  world->destroyObject(b);
  world->destroyObject(floor);
}

INSTANTIATE_TEST_SUITE_P(Cases, PositionPass,
                         ::testing::Values(PositionCase{"runs", 5, 1.0f, 0.05f}, PositionCase{"noIterations", 0, 1.0f, 0.0f},
                                           PositionCase{"noFactor", 5, 0.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The ordinary step is there to put the body in an island. Velocity and pose are then reset so the
// direct call starts from known values, whatever that step did.
TEST_F(KtTestWorld, SubSteppedSolveIntegratesInsideTheSolve) {
  KtPhysicsRigidBody* b = ktMakeSphere(*world, 0.5f, ktPose(0, 10, 0));
  (void)simulation().runStep(kDt);
  b->setLinearVelocity({0, 0, 0, 0});
  b->setTransform(ktPose(0, 10, 0), 0);
  KtPhysicsIslandSolver* solver = simulation().getSolver(0);
  ASSERT_NE(simulation().islands, nullptr);
  // Four steps of 0.025 s under g = -10: velocity -1, the position lags one sub-step.
  EXPECT_EQ(solver->solveIslandSubStepped(simulation().islands, 0.1f, 4, {0, -10, 0, 0}), 0u);
  KtVector4 v;
  KtVector4 p;
  b->getLinearVelocity(v);
  b->getPosition(p);
  EXPECT_NEAR(v.y, -1.0f, 1e-5f);
  // Each sub-step moves the body with the velocity it had before gravity was added: 0, 0.25, 0.5
  // and 0.75. Their sum times 0.025 is a fall of 0.0375, to 9.9625.
  EXPECT_NEAR(p.y, 10.0f - 0.025f * (0.25f + 0.5f + 0.75f), 1e-4f);
  KtPhysicsSolverSettings settings;
  // A solver with room for no bodies cannot take the one-body island and answers 1, where the
  // solve above answered 0.
  settings.maxBodies = 0;
  KtPhysicsIslandSolver small(settings, &simulation());
  EXPECT_EQ(small.solveIslandSubStepped(simulation().islands, 0.1f, 4, {0, -10, 0, 0}), 1u);
  world->destroyObject(b);
}
