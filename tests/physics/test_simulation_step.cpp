// The simulation step: islands and their scheduling, the island solver's early answers, the
// phases of the pipeline with and without workers, a stack that comes to rest, and the
// golden hash of a pile with 0 and 3 workers.
#include "physics/solver/kt_physics_simulation.h"

#include "base/core/memory/kt_memory_system.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/kt_test_shapes.h"
#include "physics/kt_test_world.h"
#include "physics/solver/kt_physics_island_solver.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "support/kt_test_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
using kt_test::kDt;
using kt_test::kHalfBox;

// Counts what hangs on the list at sim.islands and nothing else, so the island of a resting body,
// which is kept off that list, is not counted.
uint32_t islandCount(const KtPhysicsSimulation& sim) {
  uint32_t n = 0;
  for (const KtPhysicsIsland* i = sim.islands; i != nullptr; i = i->nextIsland) ++n;
  return n;
}

// Words are numbered from 3 here: word 6 lands in solverSettings[3], and a word below 3 would
// index before the array. The value is stored through the integer view, so a float setting would
// get the wrong bits.
void setWord(KtPhysicsWorldDesc& desc, int word, int32_t value) { desc.solverSettings[word - 3].i = value; }
} // namespace

// The tests read the island list and the velocities after runStep has returned, so both must stay
// readable between steps. Derived fixtures change desc in their constructors, which gtest runs
// before SetUp.
class SimulationStep : public KtTestWorld {
protected:
  KtPhysicsSimulation& sim() { return simulation(); }
  // Spheres of radius 0.5 along x, each overlapping the next by 0.1.
  std::vector<KtPhysicsRigidBody*> chain(int n, float x0, float z = 0.0f) {
    // Centres are 0.9 apart and two radii add up to 1.0, so neighbours touch, while the next but
    // one, at 1.8, does not. A row of n spheres therefore gives n - 1 contacts; another z keeps a
    // second row apart.
    std::vector<KtPhysicsRigidBody*> out;
    for (int i = 0; i < n; ++i) out.push_back(ktMakeSphere(*world, 0.5f, ktPose(x0 + 0.9f * i, 10, z)));
    return out;
  }
  void destroy(std::vector<KtPhysicsRigidBody*>& bodies) {
    for (KtPhysicsRigidBody* b : bodies) world->destroyObject(b);
    bodies.clear();
  }
};

// With no contact to oppose it, a body at rest gains exactly one step of gravity: 9.81 / 60, about
// 0.1635 downwards.
TEST_F(SimulationStep, LoneBodyIsAOneBodyIslandAndGetsItsForces) {
  KtPhysicsRigidBody* b = ktMakeSphere(*world, 0.5f, ktPose(0, 10, 0));
  (void)sim().runStep(kDt);  // a whole step: answers 0
  ASSERT_EQ(islandCount(sim()), 1u);
  EXPECT_EQ(sim().islands->bodyCount, 1u);
  EXPECT_EQ(sim().islands->constraintCount, 0u);
  KtVector4 v;
  b->getLinearVelocity(v);
  EXPECT_NEAR(v.y, -9.81f * kDt, 1e-5f) << "no rows, the forces still act";
  world->destroyObject(b);
}

// The outer spheres are 1.8 apart and don't touch each other; they share an island only through
// the middle one, which has a contact with each. That makes three bodies and two constraints.
TEST_F(SimulationStep, TouchingChainFormsOneIsland) {
  std::vector<KtPhysicsRigidBody*> bodies = chain(3, 0.0f);
  (void)sim().runStep(kDt);
  ASSERT_EQ(islandCount(sim()), 1u);
  EXPECT_EQ(sim().islands->bodyCount, 3u);
  EXPECT_EQ(sim().islands->constraintCount, 2u);
  destroy(bodies);
}

TEST_F(SimulationStep, WokenBodysIslandEntersTheIslandList) {
  std::vector<KtPhysicsRigidBody*> bodies = chain(3, 0.0f);
  bodies[1]->setSimulated(0);  // the middle one rests: its island is outside the list
  (void)sim().runStep(kDt);
  ASSERT_EQ(islandCount(sim()), 1u) << "merging the woken island kept the list";
  EXPECT_EQ(sim().islands->bodyCount, 3u);
  EXPECT_TRUE(bodies[1]->isSimulated());
  destroy(bodies);
}

// Phase 0 means idle, and advancePhase does nothing there. beginStep moves to phase 1; called
// again during a step, it starts nothing and answers the current phase, as runStep does.
// finishStep runs what is left and returns to 0.
TEST_F(SimulationStep, PhasesAdvanceOneByOneAndBeginStepReportsAStepInProgress) {
  EXPECT_EQ(sim().phase, 0u);
  sim().advancePhase();
  EXPECT_EQ(sim().phase, 0u) << "idle: nothing to advance";
  EXPECT_EQ(sim().beginStep(kDt), 1u);
  sim().advancePhase();
  sim().advancePhase();
  EXPECT_EQ(sim().phase, 3u);
  EXPECT_EQ(sim().beginStep(kDt), 3u);
  EXPECT_EQ(sim().runStep(kDt), 3u);
  sim().finishStep();
  EXPECT_EQ(sim().phase, 0u) << "an empty step still runs every phase";
}

TEST_F(SimulationStep, WithoutWorkersEverythingRunsInlineAndNothingIsRebuilt) {
  EXPECT_EQ(sim().getSolverCount(), 1u);
  EXPECT_EQ(sim().getIntegrateListCount(), 1u);
  KtPhysicsIslandSolver* solver = sim().getSolver(0);
  KtPhysicsRigidBody* b = ktMakeSphere(*world, 0.5f, ktPose(0, 10, 0));
  for (int i = 0; i < 3; ++i) (void)sim().runStep(kDt);
  // The same pointer after three steps shows that the solver was kept, not destroyed and made
  // again at each step.
  EXPECT_EQ(sim().getSolver(0), solver);
  EXPECT_EQ(sim().multiSolve, 0);
  world->destroyObject(b);
}

// The first step only serves to build a real island of three bodies. A second solver with the same
// settings but room for two must then answer 1 and leave the velocities alone.
TEST_F(SimulationStep, IslandOverTheCapacityAnswersSleepUntouched) {
  std::vector<KtPhysicsRigidBody*> bodies = chain(3, 0.0f);
  (void)sim().runStep(kDt);
  KtPhysicsSolverSettings settings = KtPhysicsSolverSettings::fromWords(sim().solverSettings);
  settings.maxBodies = 2;
  KtPhysicsIslandSolver small(settings, &sim());
  // Set after the step, so its gravity is overwritten; a y of exactly 2 then proves that the small
  // solver applied no force.
  for (KtPhysicsRigidBody* b : bodies) b->setLinearVelocity({1, 2, 3, 0});
  EXPECT_EQ(small.solveIsland(sim().islands, kDt), 1u);
  KtVector4 v;
  bodies[0]->getLinearVelocity(v);
  EXPECT_EQ(v.y, 2.0f);
  destroy(bodies);
}

TEST_F(SimulationStep, IslandThatMaySleepAnswersBeforeAnyForce) {
  KtPhysicsRigidBodyDesc d;
  KtPhysicsGeometryDesc g;
  g.typeParams.f[0] = 0.5f;
  g.massOrDensity = 1.0f;
  d.geometries[0] = world->createSphereGeometry(g);
  d.geometryCount = 1;
  d.startSimulated = 1;
  // With no waiting time and sleep speeds of 1, a body at rest qualifies in its very first step.
  // The velocity must then stay exactly 0, which shows that the sleep check comes before gravity
  // is applied.
  d.timeToSleep = 0.0f;
  d.linearSleepSpeed = 1.0f;
  d.angularSleepSpeed = 1.0f;
  d.hasTransform = 1;
  d.transform = ktPose(0, 10, 0);
  KtPhysicsRigidBody* b = world->createRigidBody(d);
  (void)sim().runStep(kDt);
  EXPECT_FALSE(b->isSimulated()) << "the island went to sleep";
  KtVector4 v;
  b->getLinearVelocity(v);
  EXPECT_EQ(v.y, 0.0f) << "gravity never reached the velocity";
  world->destroyObject(b);
}

class NoIterations : public SimulationStep {
protected:
  NoIterations() { setWord(desc, 6, 0); }
};

// Sphere 0 moves towards the sphere it overlaps, so a working solver would change its x velocity
// and gravity its y. With zero iterations neither reaches the body, hence the exact comparisons.
TEST_F(NoIterations, VelocityIterationsZeroChangeNoBody) {
  std::vector<KtPhysicsRigidBody*> bodies = chain(2, 0.0f);
  bodies[0]->setLinearVelocity({1, 0, 0, 0});
  (void)sim().runStep(kDt);
  KtVector4 v;
  bodies[0]->getLinearVelocity(v);
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, 0.0f);
  destroy(bodies);
}

class TwoSolvers : public SimulationStep {
protected:
  // Worker set 0 decides the number of island solvers, one for each worker; set 1, used by
  // ThreeIntegrators, decides the number of integrate lists.
  TwoSolvers() : workers(2) { desc.simulationWorkerSets[0] = workers.set(); }
  KtTestWorkers workers;
};

TEST_F(TwoSolvers, LongestIslandsFirstOntoTheLeastLoadedSolver) {
  // Chains of 5, 4, 3 and 2 spheres cost 9, 7, 5 and 3: solver 0 takes 9 and 3, solver 1 7 and 5.
  std::vector<KtPhysicsRigidBody*> bodies;
  // The cost of an island is its bodies plus its constraints, so 5 spheres cost 5 + 4 = 9. The
  // sizes are out of order so that the result depends on sorting: 9 goes to solver 0, 7 to solver
  // 1, 5 to solver 1 (7 against 9), and 3 to solver 0 (9 against 12).
  const int sizes[] = {3, 5, 2, 4};
  for (int k = 0; k < 4; ++k) {
    std::vector<KtPhysicsRigidBody*> c = chain(sizes[k], 0.0f, 5.0f * k);
    bodies.insert(bodies.end(), c.begin(), c.end());
  }
  // The step is driven by hand and held at phase 6, where the islands have been dealt out and the
  // solvers' loads and lists can be read. finishStep must follow before the bodies are destroyed.
  ASSERT_EQ(sim().beginStep(kDt), 1u);
  while (sim().phase != 6) sim().advancePhase();
  ASSERT_EQ(sim().getSolverCount(), 2u);
  EXPECT_EQ(sim().getSolver(0)->load, 12u);
  EXPECT_EQ(sim().getSolver(1)->load, 12u);
  EXPECT_EQ(sim().getSolver(0)->islands->cost, 3u) << "pushed at the head: the last given";
  EXPECT_EQ(sim().getSolver(1)->islands->cost, 5u);
  sim().finishStep();
  destroy(bodies);
}

TEST_F(TwoSolvers, CostsTenSevenFiveFourLoadFourteenAndTwelve) {
  // Chains of 5 and 2 spheres whose first sphere also rests on a fixed box cost 10 and 4,
  // chains of 4 and 3 cost 7 and 5: 10 and 4 go to solver 0, 7 and 5 to solver 1.
  std::vector<KtPhysicsRigidBody*> bodies;
  std::vector<KtPhysicsFixedObject*> props;
  const struct {
    int spheres;
    bool onProp;
  } chains[] = {{2, true}, {3, false}, {5, true}, {4, false}};
  for (int k = 0; k < 4; ++k) {
    const float z = 5.0f * static_cast<float>(k);
    std::vector<KtPhysicsRigidBody*> c = chain(chains[k].spheres, 0.0f, z);
    bodies.insert(bodies.end(), c.begin(), c.end());
    // The box top is at 9.55 and the sphere's lowest point at 9.5, so they overlap by 0.05; the
    // next sphere, 0.9 along x, is out of reach. The contact adds one constraint, but the fixed
    // box doesn't count as a body: 5 + 4 + 1 = 10 and 2 + 1 + 1 = 4.
    if (chains[k].onProp) props.push_back(ktMakeFixedBox(*world, {0.2f, 0.2f, 0.2f, 0}, ktPose(0, 9.35f, z)));
  }
  ASSERT_EQ(sim().beginStep(kDt), 1u);
  while (sim().phase != 6) sim().advancePhase();
  std::vector<uint32_t> costs;
  for (const KtPhysicsIsland* i = sim().islands; i != nullptr; i = i->nextIsland) costs.push_back(i->cost);
  std::sort(costs.begin(), costs.end());
  EXPECT_EQ(costs, (std::vector<uint32_t>{4, 5, 7, 10}));
  // After 10, 7 and 5 the loads are 10 and 12, so the last island, cost 4, goes to solver 0 and
  // makes 14.
  EXPECT_EQ(sim().getSolver(0)->load, 14u);
  EXPECT_EQ(sim().getSolver(1)->load, 12u);
  sim().finishStep();
  destroy(bodies);
  for (KtPhysicsFixedObject* p : props) world->destroyObject(p);
}

// The spheres are 5 apart, so the contact added by hand is the only thing that can join them.
// Disabled, it leaves two islands; enabled, it gives one.
TEST_F(SimulationStep, DisabledNewContactJoinsNoIsland) {
  std::vector<KtPhysicsRigidBody*> bodies = {ktMakeSphere(*world, 0.5f, ktPose(0, 10, 0)),
                                             ktMakeSphere(*world, 0.5f, ktPose(5, 10, 0))};
  KtPhysicsGeometry* a = bodies[0]->getFirstGeometry();
  KtPhysicsGeometry* b = bodies[1]->getFirstGeometry();
  const struct {
    bool disabled;
    uint32_t islands;
  } cases[] = {{true, 2u}, {false, 1u}};
  for (const auto& k : cases) {
    world->addContact(a, b, {2.5f, 10, 0, 1}, {1, 0, 0, 0}, 0.01f, 0, 1);
    ASSERT_EQ(sim().getCollisionSystem()->getNewContactCount(), 1u);
    if (k.disabled) sim().getCollisionSystem()->getNewContacts()[0].flags |= kPhysicsConstraintDisabled;
    ASSERT_EQ(sim().beginStep(kDt), 1u);
    while (sim().phase != 6) sim().advancePhase();
    EXPECT_EQ(islandCount(sim()), k.islands) << k.disabled;
    sim().finishStep();
    // The next round expects exactly one new contact, so this round's must be gone first.
    sim().getCollisionSystem()->clearNewContacts();
  }
  destroy(bodies);
}

TEST_F(TwoSolvers, IslandsBeyondTheArrayAreSolvedOnSolverZeroAndCounted) {
  // Three separate spheres make three islands. One fits the array and two overflow, yet all three
  // bodies must still pick up gravity.
  sim().islandCapacity = 1;
  std::vector<KtPhysicsRigidBody*> bodies;
  for (int i = 0; i < 3; ++i) bodies.push_back(ktMakeSphere(*world, 0.5f, ktPose(5.0f * i, 10, 0)));
  (void)sim().runStep(kDt);
  EXPECT_EQ(sim().getOverflowIslands(), 2u);
  for (KtPhysicsRigidBody* b : bodies) {
    KtVector4 v;
    b->getLinearVelocity(v);
    EXPECT_LT(v.y, 0.0f) << "solved all the same";
  }
  destroy(bodies);
}

class ThreeIntegrators : public SimulationStep {
protected:
  ThreeIntegrators() : workers(3) { desc.simulationWorkerSets[1] = workers.set(); }
  KtTestWorkers workers;
};

TEST_F(ThreeIntegrators, BodiesAreDealtRoundRobinOverTheLists) {
  std::vector<KtPhysicsRigidBody*> bodies;
  for (int i = 0; i < 7; ++i) bodies.push_back(ktMakeSphere(*world, 0.2f, ktPose(3.0f * i, 10, 0)));
  // The simulation list holds the newest first: G, F, ..., A from head to tail.
  std::vector<KtPhysicsSimBody*> order;
  for (KtPhysicsSimBody* b = sim().simulationHeads[sim().currentList]; b != nullptr; b = b->nextInList)
    order.push_back(b);
  ASSERT_EQ(order.size(), 7u);
  ASSERT_EQ(sim().beginStep(kDt), 1u);
  ASSERT_EQ(sim().getIntegrateListCount(), 3u);
  // Entries are indices into order, and -1 ends a row. Bodies are dealt in turn, 0 to list 0, 1 to
  // list 1, 2 to list 2, 3 to list 0 again, and each list reads last dealt first: list 0 is 6, 3,
  // 0.
  const int expected[3][3] = {{6, 3, 0}, {4, 1, -1}, {5, 2, -1}};
  for (int l = 0; l < 3; ++l) {
    const KtPhysicsSimBody* b = sim().getIntegrateList(l)->first;
    for (int k = 0; k < 3 && expected[l][k] >= 0; ++k, b = b->nextToIntegrate) EXPECT_EQ(b, order[expected[l][k]]);
    // The walk must end exactly here; a body left over would mean that a list holds more than its
    // share.
    EXPECT_EQ(b, nullptr);
  }
  sim().finishStep();
  workers.add(1);
  (void)sim().runStep(kDt);
  EXPECT_EQ(sim().getIntegrateListCount(), 4u) << "rebuilt at the next step";
  // This makes 44 workers in the set, but the number of lists stops at 32.
  workers.add(40, false);
  sim().rebuildWorkers();  // what the next step begins with; idle workers would never run it
  EXPECT_EQ(sim().getIntegrateListCount(), 32u) << "a phase waits for at most 32 jobs";
  EXPECT_EQ(sim().integrateWaitCount, 32u);
  destroy(bodies);
}

// Without contacts that persist from step to step the solver starts cold every step: a tall
// stack needs more iterations than the default to stand still.
class StackWorld : public SimulationStep {
protected:
  StackWorld() { setWord(desc, 6, 40); }
};

TEST_F(StackWorld, StackOfTenBoxesComesToRestAndSleeps) {
  KtPhysicsFixedObject* floor = ktMakeFixedBox(*world, {5, 0.5f, 5, 0}, ktPose(0, 0, 0));
  std::vector<KtPhysicsRigidBody*> boxes;
  for (int i = 0; i < 10; ++i) {
    KtPhysicsRigidBody* b = ktMakeBox(*world, kHalfBox, ktPose(0, 1.02f + 1.04f * i, 0));
    b->getRecord()->timeToSleep = 0.5f;
    // The thresholds are entered as squares, 0.1 becoming 0.01, and go straight into the body's
    // record after it is made.
    for (float& t : b->getRecord()->sleepThresholds) t = 0.1f * 0.1f;
    boxes.push_back(b);
  }
  int steps = 0;
  // 600 steps are ten simulated seconds. The loop ends once the top box sleeps, so a stack that
  // never settles fails on the step count instead of hanging.
  while (steps < 600 && boxes.back()->isSimulated()) {
    (void)sim().runStep(kDt);
    ++steps;
  }
  EXPECT_LT(steps, 600) << "the stack fell asleep";
  KtVector4 top;
  boxes.back()->getPosition(top);
  EXPECT_NEAR(top.x, 0.0f, 0.05f);
  // The top box starts at 10.38 and may end between 10.18 and 10.58; a toppled stack would leave
  // it far lower.
  EXPECT_NEAR(top.y, 1.02f + 1.04f * 9, 0.2f) << "still stacked";
  for (KtPhysicsRigidBody* b : boxes) world->destroyObject(b);
  world->destroyObject(floor);
}


namespace {

// boxes dropped into a pile on a floor, steps of 1/60 s; the hash of every body's final
// pose and velocities, bit for bit.
uint64_t pileHash(KtWorkerSet* workers, int boxes, int steps) {
  KtPhysicsWorldDesc desc;
  desc.heap = &KtMemorySystem::getDefault();
  desc.objectHeap = &KtMemorySystem::getDefault();
  desc.maxRigidBodies = boxes + 8;
  desc.maxSmallGeoms = boxes + 8;
  desc.maxBodiesInIsland = 2048;
  desc.maxConstraintsInIsland = 20000;
  desc.solverCount3 = 60000;
  desc.maxBroadPhaseCollisions = 30000;
  desc.maxContacts = 90000;
  // One worker set serves collision, solving and integration alike; null makes all three run on
  // the calling thread.
  desc.collisionWorkerSet = workers;
  desc.simulationWorkerSets[0] = workers;
  desc.simulationWorkerSets[1] = workers;
  KtPhysicsWorld world(desc);
  EXPECT_EQ(world.init(desc), KtErr::kOk);
  KtPhysicsFixedObject* floor = ktMakeFixedBox(world, {20, 0.5f, 20, 0}, ktPose(0, 0, 0));
  std::vector<KtPhysicsRigidBody*> bodies;
  for (int i = 0; i < boxes; ++i) {
    // The layout uses no random numbers, so both runs start from the same bits. Box 123 gets x =
    // 3.3 - 5 + 0.04 = -1.66, z = -2.8, y = 2.4 in the second layer, and a turn of 0.3 about y.
    // The small offsets and turns keep the columns from lining up exactly.
    const float x = static_cast<float>(i % 10) * 1.1f - 5.0f + 0.01f * static_cast<float>(i % 7);
    const float z = static_cast<float>((i / 10) % 10) * 1.1f - 5.0f;
    const float y = 1.2f + 1.2f * static_cast<float>(i / 100);
    bodies.push_back(ktMakeBox(world, kHalfBox, ktPose(x, y, z, 0, 1, 0, 0.1f * static_cast<float>(i % 5))));
  }
  KtPhysicsSimulation& sim = *world.getSimulation();
  for (int s = 0; s < steps; ++s) (void)sim.runStep(kDt);
  uint64_t h = 1469598103934665603ull;
  // Bodies are hashed in the order they were made, and by their raw bytes, so even a difference in
  // the last bit or in the sign of a zero changes the result.
  for (KtPhysicsRigidBody* b : bodies) {
    const KtPhysicsSimBody* r = b->getRecord();
    h = kt_test::fnv(h, &r->comFrame, sizeof(KtMatrix4));
    h = kt_test::fnv(h, &r->linearVelocity, sizeof(KtVector4));
    h = kt_test::fnv(h, &r->angularVelocity, sizeof(KtVector4));
  }
  for (KtPhysicsRigidBody* b : bodies) world.destroyObject(b);
  world.destroyObject(floor);
  return h;
}
} // namespace

// 300 boxes keep the sanitizer build within the test time limit; the release benchmark
// steps the full 1,000.
TEST(SimulationDeterminism, PileHashIsTheSameWithZeroAndThreeWorkers) {
  const uint64_t inline0 = pileHash(nullptr, 300, 600);
  KtTestWorkers workers(3);
  const uint64_t threaded = pileHash(workers.set(), 300, 600);
  EXPECT_EQ(threaded, inline0);
  // The check above compares the two runs with each other; this one pins the result itself. A
  // change in arithmetic or in the order of contacts fails here even when both runs agree, and the
  // message prints the new value.
  EXPECT_EQ(inline0, 2166512865357605774ull) << inline0;
}
