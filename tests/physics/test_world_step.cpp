// The world step: clamped sub-steps with the last one staged, the dispatch of contacts to the
// geometries' callbacks, gathering overlaps, and a scene of mixed shapes whose report
// sequence has one golden hash with 0 and 3 workers.
#include "physics/kt_physics_world.h"

#include "base/core/memory/kt_memory_system.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/kt_test_shapes.h"
#include "physics/kt_test_world.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace {
// One row per callback call, with the values copied out of the contact so that tests can check
// them afterwards. The geometry pointers are good only while the geometries exist.
struct Report {
  const KtPhysicsGeometry* a;
  const KtPhysicsGeometry* b;
  int32_t isNew;
  uintptr_t user;
  float limit;
  float separation;
};
// Shared by the tests of this file, since the callback is a free function with no test object to
// write to. Rows stay in call order, which the hash further down depends on.
std::vector<Report> gReports;

void record(const KtPhysicsContact& c, float, int32_t isNew, uintptr_t user) {
  gReports.push_back({c.geometryA, c.geometryB, isNew, user, c.contactLimit, c.separation});
}
} // namespace

class WorldStep : public KtTestWorld {
protected:
  void SetUp() override {
    KtTestWorld::SetUp();
    // The list outlives a single test, so rows left by an earlier one must go.
    gReports.clear();
  }
};

TEST_F(WorldStep, FrameTimesBecomeClampedSubSteps) {
  struct Case {
    float dt;
    int32_t maxSubSteps;
    float staged;  // 0: nothing begun
    size_t completeDispatches;
  };
  // A frame of 0.001 is raised to 0.002, and 0.05 passes unchanged. A frame of 0.1 is cut to 1/15
  // when one sub-step is allowed; with four allowed it becomes two of 0.05, the first run and
  // dispatched inside step, the second left staged. A tiny or NaN time begins nothing.
  const Case cases[] = {
      {0.001f, 1, 0.002f, 0},         {0.05f, 1, 0.05f, 0},
      {0.1f, 1, 1.0f / 15.0f, 0},     {0.1f, 4, 0.05f, 1},
      {0.000001f, 1, 0.0f, 0},        {std::numeric_limits<float>::quiet_NaN(), 1, 0.0f, 0},
  };
  for (const Case& c : cases) {
    KtPhysicsWorldDesc d;
    d.heap = &KtMemorySystem::getDefault();
    d.objectHeap = &KtMemorySystem::getDefault();
    d.maxSubSteps = c.maxSubSteps;
    KtPhysicsWorld w(d);
    ASSERT_EQ(w.init(d), KtErr::kOk);
    // The floor's top is at 0.5 and the ball's lowest point is 1.0 - 0.5 = 0.5, so they just
    // touch.
    KtPhysicsFixedObject* floor = ktMakeFixedBox(w, {4, 0.5f, 4, 0}, ktPose(0, 0, 0));
    KtPhysicsRigidBody* ball = ktMakeSphere(w, 0.5f, ktPose(0, 1.0f, 0));
    ball->getFirstGeometry()->setContactCallback(record, 1);
    gReports.clear();
    (void)w.getSimulation()->runStep(0.01f);  // the ball touches the floor from now on
    // Delivers the contact of the step run by hand, and the rows are then dropped. What step adds
    // afterwards is one row per complete dispatch, so the size of the list counts them.
    w.dispatch();
    gReports.clear();
    w.step(c.dt);
    EXPECT_EQ(gReports.size(), c.completeDispatches) << "dt " << c.dt;
    if (c.staged == 0.0f) {
      EXPECT_FALSE(w.isStepInProgress()) << "dt " << c.dt;
    } else {
      // Phase 1 is a sub-step that has been begun but not advanced.
      EXPECT_EQ(w.getSimulation()->phase, 1u) << "dt " << c.dt;
      EXPECT_NEAR(w.getSimulation()->dt, c.staged, 1e-7f) << "dt " << c.dt;
    }
    // Ends the staged sub-step before its objects are destroyed. Where nothing was begun, this
    // does nothing.
    w.finishStep();
    w.destroyObject(ball);
    w.destroyObject(floor);
  }
}

TEST_F(WorldStep, FinishWithoutAStepDispatchesNothingAndStepWaitsForTheStagedOne) {
  KtPhysicsFixedObject* floor = ktMakeFixedBox(*world, {4, 0.5f, 4, 0}, ktPose(0, 0, 0));
  KtPhysicsRigidBody* ball = ktMakeSphere(*world, 0.5f, ktPose(0, 1.0f, 0));
  ball->getFirstGeometry()->setContactCallback(record, 1);
  world->finishStep();
  EXPECT_TRUE(gReports.empty());
  world->step(1.0f / 60.0f);
  world->advanceStep();
  world->advanceStep();
  // Taken part way through the step, so that a second step call which moved the work on would
  // show.
  const uint32_t phase = simulation().phase;
  world->step(1.0f / 60.0f);  // refused, and no dispatch while the jobs may write contacts
  EXPECT_EQ(simulation().phase, phase);
  EXPECT_TRUE(gReports.empty());
  world->finishStep();
  EXPECT_FALSE(gReports.empty());
  // Contacts found by the step itself carry 0; those handed in through addContact carry 1.
  EXPECT_EQ(gReports[0].isNew, 0);
  world->destroyObject(ball);
  world->destroyObject(floor);
}

TEST_F(WorldStep, ReportsReachEachCallbackOnceAndNewContactsComeFirst) {
  KtPhysicsRigidBody* a = ktMakeSphere(*world, 0.5f, ktPose(0, 0, 0));
  // The radii add up to 1.0 and the centres are 0.9 apart, so the spheres overlap by 0.1 and the
  // step finds a contact of its own.
  KtPhysicsRigidBody* b = ktMakeSphere(*world, 0.5f, ktPose(0.9f, 0, 0));
  KtPhysicsGeometry* ga = a->getFirstGeometry();
  KtPhysicsGeometry* gb = b->getFirstGeometry();
  ga->setContactCallback(record, 5);
  // Callback and user word equal those of the other geometry, so a contact between the two is
  // reported once and not once per side.
  gb->setContactCallback(record, 5);
  // The point is midway between the centres. FLT_MAX is the separation, a value the report must
  // carry through untouched.
  world->addContact(ga, gb, {0.45f, 0, 0, 1}, {-1, 0, 0, 0}, FLT_MAX, 0, 1);
  world->step(1.0f / 60.0f);
  world->finishStep();
  ASSERT_EQ(gReports.size(), 2u) << "one each: the game's contact and the found one";
  EXPECT_EQ(gReports[0].isNew, 1);
  EXPECT_EQ(gReports[0].separation, FLT_MAX) << "passed unchanged";
  EXPECT_EQ(gReports[1].isNew, 0);
  gReports.clear();
  // The added contact is not repeated in this step: both rows come from the found one, once with
  // word 5 and once with word 6. Their order is left open, so the sum is compared.
  gb->setContactCallback(record, 6);
  world->step(1.0f / 60.0f);
  world->finishStep();
  ASSERT_EQ(gReports.size(), 2u) << "different user words: twice";
  EXPECT_EQ(gReports[0].user + gReports[1].user, 11u) << "one call with each word";
  EXPECT_NE(gReports[0].user, gReports[1].user);
  gReports.clear();
  // With no callback on either side, the contact has nobody to go to.
  ga->setContactCallback(static_cast<KtPhysicsContactCallback>(nullptr), 0);
  gb->setContactCallback(static_cast<KtPhysicsContactCallback>(nullptr), 0);
  world->step(1.0f / 60.0f);
  world->finishStep();
  EXPECT_TRUE(gReports.empty());
  world->destroyObject(a);
  world->destroyObject(b);
}

TEST_F(WorldStep, DisabledContactReportsLimitZero) {
  KtPhysicsRigidBody* a = ktMakeSphere(*world, 0.5f, ktPose(0, 0, 0));
  KtPhysicsRigidBody* b = ktMakeSphere(*world, 0.5f, ktPose(0.9f, 0, 0));
  a->getFirstGeometry()->setContactCallback(record, 1);
  KtPhysicsContactConstraint c;
  KtPhysicsContactConstraint::init(&c, a->getFirstGeometry()->getRecord(), b->getFirstGeometry()->getRecord(),
                                   {0.45f, 0, 0, 1}, {-1, 0, 0, 0}, 0.1f, 0, 1);
  c.flags |= kPhysicsConstraintDisabled;
  // The contact is built by hand and dispatched directly, without a step. Being disabled does not
  // suppress the report; it shows as a limit of 0.
  world->dispatchContact(c, 0, 0.01f);
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_EQ(gReports[0].limit, 0.0f);
  world->destroyObject(a);
  world->destroyObject(b);
}

class Gathering : public KtTestWorld {
protected:
  // Set in the constructor because SetUp, which runs later, creates the world. The test needs room
  // for the probe and 250 boxes.
  Gathering() {
    desc.maxSmallGeoms = 400;
    desc.maxRigidBodies = 400;
  }
};

TEST_F(Gathering, SlotHoldsTheFirst200InPairListOrderAndFiltersByFlags) {
  // The boxes run from x = 0 to 2.49 at height 2.8, all within the bounds of the sphere of radius
  // 3, but not all within the sphere. The nearest edge of a box is at height 2.7, where the sphere
  // reaches x = 1.31, so boxes from about x = 1.41 on are clear of it.
  KtPhysicsRigidBody* probe = ktMakeSphere(*world, 3.0f, ktPose(0, 0, 0));
  std::vector<KtPhysicsFixedObject*> fixed;
  for (int i = 0; i < 250; ++i)
    fixed.push_back(ktMakeFixedBox(*world, {0.1f, 0.1f, 0.1f, 0}, ktPose(0.01f * i, 2.8f, 0)));
  KtPhysicsGeometry* g = probe->getFirstGeometry();
  world->gatherContacts(g, 0, 0);
  ASSERT_EQ(world->getGatheredContactCount(0), 200u);
  // The head of the probe's pair list must be entry 0 of the slot, which ties the gathered order
  // to the list order.
  const KtPhysicsBroadphasePair* first = g->getRecord()->firstPairs;
  EXPECT_EQ(world->getGatheredContact(0, 0)->getRecord(), first->second);
  EXPECT_EQ(world->getGatheredContact(0, 200), nullptr) << "index equal to the count";
  EXPECT_EQ(world->getGatheredContactCount(7), 0u) << "no such slot";
  EXPECT_EQ(world->getGatheredContact(7, 0), nullptr);
  // Gathering into a slot replaces what it held: the 200 fixed boxes are gone and none of them
  // passes this filter.
  world->gatherContacts(g, 0, 4);
  EXPECT_EQ(world->getGatheredContactCount(0), 0u) << "bit 2: only simulated bodies";
  world->gatherContacts(g, 0, 8);
  EXPECT_EQ(world->getGatheredContactCount(0), 200u) << "bit 3: fixed objects";
  world->gatherContacts(g, 0, 1);
  const uint32_t precise = world->getGatheredContactCount(0);
  // By the geometry above at most 141 boxes touch the sphere.
  EXPECT_LT(precise, 200u) << "bit 0: the overlap test drops boxes beyond the sphere";
  EXPECT_GT(precise, 0u);
  for (KtPhysicsFixedObject* f : fixed) world->destroyObject(f);
  world->destroyObject(probe);
}

namespace {
// Runs the scene in a world of its own and hashes the reports of 300 steps. The geometry pointers
// stay out of the hash, since addresses differ between runs; the user word, which is the body's
// index, identifies the reporter instead.
uint64_t reportHash(KtWorkerSet* workers) {
  KtPhysicsWorldDesc desc = ktWorkerWorldDesc(workers);
  KtPhysicsWorld world(desc);
  EXPECT_EQ(world.init(desc), KtErr::kOk);
  KtPhysicsFixedObject* floor = ktMakeFixedBox(world, {10, 0.5f, 10, 0}, ktPose(0, 0, 0));
  std::vector<KtPhysicsRigidBody*> bodies;
  for (int i = 0; i < 30; ++i) {
    // Six columns by five layers, with z and the turn varying by index. Body 8, for example, is at
    // x = 2 * 1.3 - 3 = -0.4, y = 1.5 + 1.2 = 2.7, z = 0, turned by 0.6.
    const KtMatrix4 pose = ktPose(static_cast<float>(i % 6) * 1.3f - 3.0f, 1.5f + 1.2f * static_cast<float>(i / 6),
                                  static_cast<float>(i % 4) * 0.4f, 0, 0, 1, 0.3f * static_cast<float>(i % 3));
    KtPhysicsRigidBody* b = nullptr;
    if (i % 3 == 0) b = ktMakeBox(world, {0.4f, 0.4f, 0.4f, 0}, pose);
    if (i % 3 == 1) b = ktMakeSphere(world, 0.4f, pose);
    if (i % 3 == 2) {
      KtPhysicsGeometryDesc g;
      g.typeParams.f[0] = 0.3f;
      g.typeParams.f[1] = 0.4f;
      g.massOrDensity = 1.0f;
      g.isDensity = 1;
      g.rayQueryable = 1;
      KtPhysicsRigidBodyDesc d;
      d.geometries[0] = world.createCapsuleGeometry(g);
      d.geometryCount = 1;
      d.transform = pose;
      d.hasTransform = 1;
      d.startSimulated = 1;
      b = world.createRigidBody(d);
    }
    b->getFirstGeometry()->setContactCallback(record, static_cast<uintptr_t>(i));
    bodies.push_back(b);
  }
  gReports.clear();
  uint64_t h = 1469598103934665603ull;
  // Xor followed by a multiplication depends on the order of the values, so the same reports in
  // another sequence give another hash.
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (int s = 0; s < 300; ++s) {
    world.step(1.0f / 60.0f);
    for (int k = 0; k < 5; ++k) world.advanceStep();
    world.finishStep();
    for (const Report& r : gReports) {
      mix(r.user);
      mix(static_cast<uint64_t>(r.isNew));
      // The separation counts in thousandths: 0.0126 becomes 13. A negative value wraps to a large
      // unsigned one, which is well defined and the same in each run.
      mix(static_cast<uint64_t>(std::lround(r.separation * 1000.0f)));
    }
    gReports.clear();
  }
  KtVector4 p;
  bodies.back()->getPosition(p);
  // Body 29 starts at 1.5 + 1.2 * 4 = 6.3, so a height below 1.5 means it has come down to the
  // floor, whose top is at 0.5.
  EXPECT_LT(p.y, 1.5f) << "the last body came down";
  KtVector4 v;
  bodies.back()->getLinearVelocity(v);
  EXPECT_LT(std::fabs(v.y), 0.5f) << "and rests";
  for (KtPhysicsRigidBody* b : bodies) world.destroyObject(b);
  world.destroyObject(floor);
  return h;
}
} // namespace

TEST(WorldStepDeterminism, ReportSequenceHashIsTheSameWithZeroAndThreeWorkers) {
  const uint64_t inline0 = reportHash(nullptr);
  // The workers must outlive the world that uses them, which is local to reportHash.
  KtTestWorkers workers(3);
  EXPECT_EQ(reportHash(workers.set()), inline0);
  // The fixed value catches a change that alters both runs alike, which comparing them with each
  // other would miss. On failure the new hash is printed.
  EXPECT_EQ(inline0, 763224097536938038ull) << inline0;
}
