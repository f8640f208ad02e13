// Islands: growing, merging, waking, sleeping and parking them, trimming an oversize island
// by distance, joint links, and the spring-to-solver conversion.
#include "physics/kt_test_world.h"
#include "physics/solver/kt_physics_island.h"
#include "physics/solver/kt_physics_joint_base.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Body = KtPhysicsSimBody;
using Island = KtPhysicsIsland;
namespace State = KtPhysicsBodyStateFlags;

// Checks islands, which chain bodies through nextInIsland and constraints through islandNext and
// are stored inside the body that starts them. The fixture creates bodies and joints on demand and
// keeps them for TearDown, which ends the joints first because a joint unlinks itself from its
// bodies when it ends. The tests build an island, change it through static functions and walk the
// chain again. Trimming marks bodies as left out, and prepareSolve then numbers the rest. The last
// test turns spring values into solver coefficients and needs no world.
class IslandTest : public KtTestWorld {
protected:
  void TearDown() override {
    joints.clear();
    for (KtPhysicsRigidBody* h : handles) world->destroyObject(h);
    KtTestWorld::TearDown();
  }

  // Returns the record for direct inspection, while the handle is kept for TearDown. The x
  // position doubles as the distance from the origin in the trimming tests.
  Body* body(float x = 0.0f, int32_t simulated = 0) {
    KtPhysicsRigidBodyDesc d;
    d.transform = ktTranslation(x, 0.0f, 0.0f);
    d.hasTransform = 1;
    d.startSimulated = simulated;
    handles.push_back(world->createRigidBody(d));
    return handles.back()->getRecord();
  }

  // The second body may be null. Joints are held by pointer because the bodies' lists refer to
  // their addresses, which must not move when the vector grows.
  KtPhysicsJointBase* join(Body* a, Body* b) {
    KtPhysicsJointCreation c;
    c.simulation = &simulation();
    c.bodyA = a;
    c.second = b;
    joints.push_back(std::make_unique<KtPhysicsJointBase>(c));
    return joints.back().get();
  }

  static std::vector<Body*> chain(const Island* island) {
    std::vector<Body*> out;
    for (Body* b = island->firstBody; b != nullptr; b = b->nextInIsland) out.push_back(b);
    return out;
  }

  std::vector<KtPhysicsRigidBody*> handles;
  std::vector<std::unique_ptr<KtPhysicsJointBase>> joints;
};

TEST_F(IslandTest, StartAddAndMerge) {
  Body* a = body();
  Body* b = body();
  Body* c = body();
  Body* d = body();
  Island::initInList(&a->island, a, &simulation());
  Island::initInList(&c->island, c, &simulation());
  // The island started last is at the head of the simulation's list.
  EXPECT_EQ(simulation().islands, &c->island);
  Island::addBody(&a->island, b);
  Island::addBody(&c->island, d);
  EXPECT_EQ(chain(&a->island), (std::vector<Body*>{a, b}));
  EXPECT_EQ(Island::find(b), &a->island);
  KtPhysicsConstraintRecord first, second;
  Island::addConstraint(&a->island, &first);
  Island::addConstraint(&c->island, &second);
  // The bodies and constraints of the second island go behind those of the first, giving 2 + 2
  // bodies and 1 + 1 constraints. The emptied island leaves the simulation's list, and find must
  // lead its former bodies to the new one.
  Island::merge(&a->island, &c->island, &simulation());
  EXPECT_EQ(simulation().islands, &a->island);
  EXPECT_EQ(a->island.nextIsland, nullptr);
  EXPECT_EQ(chain(&a->island), (std::vector<Body*>{a, b, c, d}));
  EXPECT_EQ(a->island.bodyCount, 4u);
  EXPECT_EQ(a->island.constraintCount, 2u);
  EXPECT_EQ(a->island.firstConstraint, &first);
  EXPECT_EQ(first.islandNext, &second);
  EXPECT_EQ(a->island.lastConstraint, &second);
  EXPECT_EQ(c->island.bodyCount, 0u);
  EXPECT_EQ(Island::find(c), &a->island);
  EXPECT_EQ(Island::find(d), &a->island);
}

TEST_F(IslandTest, WakeSleepAndFreeze) {
  Body* a = body();
  Body* b = body();
  // No set-up call is needed: the island of a new body already contains that body, so the chain is
  // a, then b.
  Island::addBody(&a->island, b);
  a->linearVelocity = {1.0f, 0.0f, 0.0f, 0.0f};
  b->sleepTimer = 3.0f;
  // Waking starts from rest, so the old velocity and the sleep timer must both be gone afterwards.
  Island::wake(&a->island, 0);
  EXPECT_EQ(a->listIndex, 0);
  EXPECT_EQ(b->listIndex, 0);
  EXPECT_EQ(a->linearVelocity.x, 0.0f);
  EXPECT_EQ(b->sleepTimer, 0.0f);
  EXPECT_EQ(chain(&a->island), (std::vector<Body*>{a, b})) << "moving into a list keeps the chain";
  b->force = {1.0f, 0.0f, 0.0f, 0.0f};
  b->angularVelocity = {0.0f, 1.0f, 0.0f, 0.0f};
  // An index of -1 means that the body is in no list. Forces and velocities are cleared too, so
  // nothing old acts when it returns.
  Island::removeFromSimulation(&a->island);
  EXPECT_EQ(a->listIndex, -1);
  EXPECT_EQ(b->listIndex, -1);
  EXPECT_EQ(b->force.x, 0.0f);
  EXPECT_EQ(b->angularVelocity.y, 0.0f);
  EXPECT_EQ(simulation().simulationHeads[0], nullptr);
  // Starts the island over from a, so the parking steps below deal with a as its head.
  Island::init(&a->island, a);
  Island::wake(&a->island, 1);
  Island::park(&a->island);
  EXPECT_TRUE(a->isParked());
  EXPECT_EQ(simulation().parkedBodies, a);
  Island::moveToList(&a->island, 0);
  EXPECT_FALSE(a->isParked());
  EXPECT_EQ(simulation().simulationHeads[0], a);
}

TEST_F(IslandTest, LimitSizeLeavesOutTheTwentyFarthestInOneRound) {
  Body* first = body(0.0f);
  for (int i = 1; i < 30; ++i) Island::addBody(&first->island, body(static_cast<float>(i)));
  ASSERT_EQ(first->island.bodyCount, 30u);
  for (Body* b : chain(&first->island)) b->linearVelocity = {1.0f, 0.0f, 0.0f, 0.0f};
  std::vector<KtPhysicsIslandSortEntry> sortArea(kPhysicsIslandSortCapacity);
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  // Thirty bodies are only five over the limit of 25, yet a round leaves out twenty. The ten
  // nearest, at x = 0 to 9, remain active.
  Island::limitSize(&first->island, 25, 1000, 1, origin, sortArea.data());
  EXPECT_EQ(first->island.overLimit, 1);
  for (Body* b : chain(&first->island)) {
    const bool far = b->comFrame.col[3].x >= 10.0f;
    EXPECT_EQ(b->hasState(State::leftOut), far) << "body at " << b->comFrame.col[3].x;
    // Leaving a body out also stops it; the ones that stay keep their velocity.
    EXPECT_EQ(b->linearVelocity.x, far ? 0.0f : 1.0f);
  }
  // The -7 is a marker that shows which bodies prepareSolve skips. The others must get 0 to 9
  // without gaps, even though the skipped ones are still in the chain.
  for (Body* b : chain(&first->island)) b->solverIndex = -7;
  Island::prepareSolve(&first->island);
  int next = 0;
  for (Body* b : chain(&first->island)) {
    if (b->hasState(State::leftOut))
      EXPECT_EQ(b->solverIndex, -7) << "left out: no index";
    else
      EXPECT_EQ(b->solverIndex, next++);
  }
  EXPECT_EQ(next, 10);
  // The left-out bodies still belong to the island, so it counts 30 again. A count equal to the
  // limit is not over it.
  Island::limitSize(&first->island, 30, 1000, 1, origin, sortArea.data());
  EXPECT_EQ(first->island.overLimit, 0) << "within the limits: untouched";
}

TEST_F(IslandTest, BodiesWithJointsAreLeftOutLast) {
  Body* first = body(0.0f);
  std::vector<Body*> all = {first};
  for (int i = 1; i < 30; ++i) {
    all.push_back(body(static_cast<float>(i)));
    Island::addBody(&first->island, all.back());
  }
  // The two farthest bodies are joined; the twenty left out are the next farthest.
  KtPhysicsJointBase* joint = join(all[29], all[28]);
  Island::addConstraint(&first->island, joint);
  KtPhysicsConstraintRecord contactNear;
  contactNear.bodyA = all[0];
  contactNear.bodyB = all[1];
  contactNear.flags = kPhysicsConstraintContact;
  Island::addConstraint(&first->island, &contactNear);
  KtPhysicsConstraintRecord contactFar;
  contactFar.bodyA = all[27];
  // A contact does not protect its body as a joint does: body 27 is left out and this contact is
  // disabled. The contact between bodies 0 and 1 stays on because both remain.
  contactFar.flags = kPhysicsConstraintContact;
  Island::addConstraint(&first->island, &contactFar);
  std::vector<KtPhysicsIslandSortEntry> sortArea(kPhysicsIslandSortCapacity);
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  Island::limitSize(&first->island, 25, 1000, 1, origin, sortArea.data());
  EXPECT_FALSE(all[29]->hasState(State::leftOut));
  EXPECT_FALSE(all[28]->hasState(State::leftOut));
  for (int i = 8; i < 28; ++i) EXPECT_TRUE(all[i]->hasState(State::leftOut)) << i;
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(all[i]->hasState(State::leftOut)) << i;
  EXPECT_EQ(joint->flags & kPhysicsConstraintDisabled, 0);
  EXPECT_NE(contactFar.flags & kPhysicsConstraintDisabled, 0);
  EXPECT_EQ(contactNear.flags & kPhysicsConstraintDisabled, 0);
  // Leaving out twenty of thirty cannot meet a limit of 1, so the bodies without joints run out
  // and the joined ones follow. Their joint is then disabled.
  Island::limitSize(&first->island, 1, 1000, 1, origin, sortArea.data());
  EXPECT_TRUE(all[29]->hasState(State::leftOut)) << "with no free bodies left, joined ones go too";
  EXPECT_NE(joint->flags & kPhysicsConstraintDisabled, 0);
}

TEST_F(IslandTest, JointWakesTheSleepingSideAndUnlinks) {
  Body* asleep = body(0.0f, 0);
  Body* awake = body(1.0f, 1);
  KtPhysicsJointBase* joint = join(asleep, awake);
  EXPECT_EQ(asleep->listIndex, 0);
  EXPECT_EQ(asleep->jointsAsA, joint);
  // A body keeps separate lists for the joints in which it is side A and side B, so each side is
  // checked in its own list.
  EXPECT_EQ(awake->jointsAsB, joint);
  EXPECT_EQ(simulation().constraints, joint);
  EXPECT_EQ(joint->simulationWord, 99999u);
  KtPhysicsJointBase* second = join(asleep, nullptr);
  EXPECT_EQ(asleep->jointsAsA, second);
  // A new joint goes to the front of the list. The first one is now behind it, and removing it
  // below tests unlinking from the end.
  EXPECT_EQ(second->nextInA, joint);
  // The body is put to sleep again by hand, so that only the end of the joint can be what wakes
  // it.
  Body::moveToList(asleep, -1);
  joints.erase(joints.begin());  // ends the first joint: its sleeping body A wakes
  EXPECT_EQ(asleep->listIndex, 0);
  EXPECT_EQ(asleep->jointsAsA, second);
  EXPECT_EQ(second->nextInA, nullptr);
  EXPECT_EQ(awake->jointsAsB, nullptr);
  EXPECT_EQ(simulation().constraints, second);
  joints.clear();
  EXPECT_EQ(simulation().constraints, nullptr);
  EXPECT_FALSE(asleep->hasJoints());
}

TEST_F(IslandTest, PendingShiftCarriesDirectNeighbours) {
  Body* a = body(0.0f, 1);
  Body* b = body(5.0f, 1);
  Body* c = body(9.0f, 1);
  join(a, b);
  join(b, c);
  a->pendingShift = {0.0f, 2.0f, 0.0f, 0.0f};
  a->hasPendingShift = 1;
  Body::applyPendingShift(a);
  EXPECT_EQ(a->referenceFrame.col[3].y, 2.0f);
  EXPECT_EQ(b->referenceFrame.col[3].y, 2.0f);
  // The shift reaches b through its joint with a but is not passed on from b to c. The flag is
  // cleared so that the same shift is not applied twice.
  EXPECT_EQ(c->referenceFrame.col[3].y, 0.0f) << "only direct neighbours";
  EXPECT_EQ(a->hasPendingShift, 0);
}

struct SoftCase {
  float k, s;
  float erp, cfm;
};

TEST(PhysicsSolverTest, SoftCoefficients) {
  const SoftCase cases[] = {
      {100.0f, 10.0f, 0.142857f, 0.0857143f},
      {0.0f, 0.0f, 0.2f, 0.01f},
      {3.4028235e38f, 10.0f, 0.2f, 0.01f},
  };
  for (const SoftCase& c : cases) {
    float erp = 0.0f, cfm = 0.0f;
    // With a step of 1/60, k = 100 and s = 10, the step times k is 1.6667 and adding s gives
    // 11.6667. Then erp = 1.6667 / 11.6667 = 0.142857 and cfm = 1 / 11.6667 = 0.0857143. With both
    // inputs zero that divisor would be zero, so the passed defaults 0.2 and 0.01 come back, as
    // they do for the largest float as k.
    KtPhysicsSolver::softCoefficients(erp, cfm, c.k, c.s, 0.2f, 0.01f, 60.0f);
    EXPECT_NEAR(erp, c.erp, 1e-5f) << c.k << " " << c.s;
    EXPECT_NEAR(cfm, c.cfm, 1e-5f) << c.k << " " << c.s;
  }
}

} // namespace
