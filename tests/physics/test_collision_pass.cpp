// The collision pass and its workspaces: the pair gate, sensors, full storage, the swept
// veto, triangle-set stamps, and the same contacts in the same order with 0, 1 and 3 workers.
#include "physics/collision/kt_collision_workspace.h"

#include "base/core/memory/kt_memory_system.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/kt_test_shapes.h"
#include "physics/kt_test_world.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
using kt_test::kHalfBox;

// Stages 2 to 4 of a step without integration.
void runPass(KtPhysicsCollisionSystem& c) {
  // The order matters: the broadphase fills the collected pair list that collectContacts works
  // through, and the final wait lets worker jobs end before a test reads contact counts.
  c.updateBroadphase();
  c.collectContacts();
  KtPhysicsIsland* islands[8];
  (void)c.wakeAndCollect(islands, 8);  // the scenes here keep every body awake
  c.waitForJobs();
}

// Walks the intrusive collected list through collectedNext. An empty list gives 0, so a test that
// expects 0 must check separately that a pair was collected.
uint32_t contactsOf(const KtPhysicsCollisionSystem& c) {
  uint32_t n = 0;
  for (const KtPhysicsBroadphasePair* p = c.getCollectedPairs(); p != nullptr; p = p->collectedNext)
    n += p->contactCount;
  return n;
}
} // namespace

class CollisionPass : public KtTestWorld {
protected:
  KtPhysicsCollisionSystem& collision() { return *simulation().getCollisionSystem(); }
};

// Builds the pair by hand and calls the workspace directly, so a zero comes from the pair gate and
// not from a broadphase that found nothing.
TEST_F(CollisionPass, GeometriesOfOneBodyAndStaticPairsMakeNoContacts) {
  KtTestBox a(ktPose(0, 0, 0), 0.02f, kHalfBox);
  KtTestBox b(ktPose(0.5f, 0, 0), 0.02f, kHalfBox);
  a->setFlag(KtCollisionGeometryFlags::rayQueryable, true);
  b->setFlag(KtCollisionGeometryFlags::rayQueryable, true);
  KtPhysicsBroadphasePair pair;
  pair.first = a.get();
  pair.second = b.get();
  KtCollisionWorkspace* w = collision().getWorkspace(0);
  EXPECT_EQ(w->generatePairContacts(&pair, collision()), 0) << "two static geometries";
  KtPhysicsRigidBody* body = ktMakeBox(*world, kHalfBox, ktPose(0, 0, 0));
  // Both shapes borrow the record of one body, which turns the refused static pair into a refused
  // pair within a single body.
  a->body = body->getRecord();
  b->body = body->getRecord();
  EXPECT_EQ(KtCollisionWorkspace::isPairExcluded(a.get(), b.get()), 1);
  EXPECT_EQ(w->generatePairContacts(&pair, collision()), 0) << "one body";
  // The shapes outlive the body, as they are destroyed at the end of the scope. Clearing the
  // pointers first keeps them from holding a record that destroyObject has released.
  a->body = nullptr;
  b->body = nullptr;
  world->destroyObject(body);
}

TEST_F(CollisionPass, SensorsMakeNoContactsButAreGathered) {
  KtPhysicsRigidBody* box = ktMakeBox(*world, kHalfBox, ktPose(0, 0, 0));
  KtPhysicsGeometryDesc g;
  g.typeParams.f[0] = 0.5f;
  g.sensor = 1;
  g.rayQueryable = 1;
  KtPhysicsFixedObjectDesc d;
  d.geometries[0] = world->createSphereGeometry(g);
  d.geometryCount = 1;
  // With 0.5 as its radius the sphere reaches back to x = 0.1, well inside the box at the origin,
  // so the two surely overlap.
  d.transform = ktPose(0.6f, 0, 0);
  d.hasTransform = 1;
  KtPhysicsFixedObject* trigger = world->createFixedObject(d);
  runPass(collision());
  // The pair has to be in the list; otherwise the zero contacts below would prove nothing about
  // sensors.
  ASSERT_NE(collision().getCollectedPairs(), nullptr);
  EXPECT_EQ(contactsOf(collision()), 0u);
  KtCollisionWorkspace* w = collision().getWorkspace(0);
  // The query starts from the box and must list the sensor alone, without the box itself.
  w->gatherOverlaps(box->getFirstGeometry()->getRecord(), collision(), true, false, false, false);
  ASSERT_EQ(w->overlapCount, 1u);
  EXPECT_EQ(w->overlapList[0], d.geometries[0]->getRecord());
  world->destroyObject(trigger);
  world->destroyObject(box);
}

class SmallContactStore : public CollisionPass {
protected:
  // Set in the constructor because gtest runs it before SetUp. Four is exactly what one box
  // resting flat on the floor uses.
  SmallContactStore() { desc.maxContacts = 4; }
};

// The boxes stand 4 apart on one floor, giving two separate pairs that compete for four slots. The
// first pair takes 4 and the second gets 0, but it stays in the collected list.
TEST_F(SmallContactStore, FullStoreGivesLaterPairsZeroCount) {
  KtPhysicsFixedObject* floor = ktMakeFixedBox(*world, {4, 0.5f, 4, 0}, ktPose(0, 0, 0));
  KtPhysicsRigidBody* a = ktMakeBox(*world, kHalfBox, ktPose(-2, 0.99f, 0));
  KtPhysicsRigidBody* b = ktMakeBox(*world, kHalfBox, ktPose(2, 0.99f, 0));
  runPass(collision());
  std::vector<uint16_t> counts;
  for (const KtPhysicsBroadphasePair* p = collision().getCollectedPairs(); p != nullptr; p = p->collectedNext)
    counts.push_back(p->contactCount);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0], 4u);
  EXPECT_EQ(counts[1], 0u);
  world->destroyObject(a);
  world->destroyObject(b);
  world->destroyObject(floor);
}

namespace {
// Vetoes on the user word 7 and on no other value, so the test can switch the veto off through the
// material without replacing the callback.
int32_t vetoAll(const KtPhysicsBroadphasePair*, uintptr_t user) { return user == 7 ? 1 : 0; }
} // namespace

TEST_F(CollisionPass, MaterialVetoDropsSweptContactsOnly) {
  KtPhysicsFixedObject* floor = ktMakeFixedBox(*world, {4, 0.5f, 4, 0}, ktPose(0, 0, 0));
  KtPhysicsRigidBody* box = ktMakeBox(*world, kHalfBox, ktPose(0, 0.99f, 0));
  // The body now stands at y = 0.99, so the pass sees a move of 1.51 within one step, which calls
  // for the swept test.
  box->getRecord()->previousReferenceFrame = ktPose(0, 2.5f, 0);  // a fast fall into the floor
  KtPhysicsMaterial material;
  material.sweptVeto = vetoAll;
  material.userWordB = 7;
  KtCollisionGeometry* g = box->getFirstGeometry()->getRecord();
  // The replacement material lives on this stack frame, so the old pointer must be back in place
  // before the box is destroyed.
  const KtPhysicsMaterial* saved = g->material;
  g->material = &material;
  // The stages are called one by one here, because the swept result has to be read after the
  // broadphase and before contacts are collected.
  collision().updateBroadphase();
  const KtPhysicsBroadphasePair* pair = collision().getCollectedPairs();
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->sweptContacts, nullptr) << "vetoed";
  collision().collectContacts();
  EXPECT_EQ(contactsOf(collision()), 4u) << "contacts are still made";
  material.userWordB = 0;
  // Written again so that the second broadphase starts from the same 1.51 fall, whatever the first
  // run left in the frame.
  box->getRecord()->previousReferenceFrame = ktPose(0, 2.5f, 0);
  collision().updateBroadphase();
  pair = collision().getCollectedPairs();
  ASSERT_NE(pair, nullptr);
  EXPECT_GT(pair->sweptCount, 0) << "without the veto the swept pass records a contact";
  collision().collectContacts();
  g->material = saved;
  world->destroyObject(box);
  world->destroyObject(floor);
}

TEST_F(CollisionPass, TriangleSetStampRestartsAfter60001Takes) {
  KtCollisionWorkspace* w = collision().getWorkspace(0);
  KtTriangleSet* set = nullptr;
  for (int i = 0; i < 60001; ++i) {
    // Resetting the use count makes the workspace hand out the same set again, so its stamp grows
    // by one per take and reaches 60001.
    w->triangleSetsUsed = 0;
    set = w->takeTriangleSet();
  }
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->stamp, 60001);
  // Plants an old mark. If the restart at 1 left it there, the stamp would equal 9 again eight
  // takes later and entry 5 would wrongly match.
  set->stamps[5] = 9;
  w->triangleSetsUsed = 0;
  set = w->takeTriangleSet();
  EXPECT_EQ(set->stamp, 1);
  EXPECT_EQ(set->stamps[5], 0);
}

namespace {
// Holds ids and not pointers, since each run builds its own world. Nine 4-byte members leave no
// padding, which the memcmp of whole records below depends on.
struct ContactRecord {
  uint32_t idA;
  uint32_t idB;
  float values[7];
};

// A pile of overlapping boxes on a floor, one collision pass, every contact in pair order.
std::vector<ContactRecord> pileContacts(KtWorkerSet* workers) {
  KtPhysicsWorldDesc desc;
  desc.heap = &KtMemorySystem::getDefault();
  desc.objectHeap = &KtMemorySystem::getDefault();
  desc.collisionWorkerSet = workers;
  KtPhysicsWorld world(desc);
  EXPECT_EQ(world.init(desc), KtErr::kOk);
  KtPhysicsFixedObject* floor = ktMakeFixedBox(world, {10, 0.5f, 10, 0}, ktPose(0, 0, 0));
  std::vector<KtPhysicsRigidBody*> bodies;
  // Three layers of 5 by 4 boxes. For i = 27: x = 2 * 0.95 - 2 = -0.1, z = 1 * 0.95 - 1.5 = -0.55,
  // y = 0.97 + 0.96 = 1.93, with no turn as 27 % 3 is 0.
  for (int i = 0; i < 60; ++i) {
    const float x = static_cast<float>(i % 5) * 0.95f - 2.0f;
    const float z = static_cast<float>((i / 5) % 4) * 0.95f - 1.5f;
    const float y = 0.97f + static_cast<float>(i / 20) * 0.96f;
    bodies.push_back(ktMakeBox(world, kHalfBox, ktPose(x, y, z, 0, 1, 0, 0.05f * static_cast<float>(i % 3))));
  }
  KtPhysicsCollisionSystem& c = *world.getSimulation()->getCollisionSystem();
  runPass(c);
  std::vector<ContactRecord> out;
  for (const KtPhysicsBroadphasePair* p = c.getCollectedPairs(); p != nullptr; p = p->collectedNext)
    for (uint16_t i = 0; i < p->contactCount; ++i) {
      const KtPhysicsContactConstraint& k = p->contacts[i];
      // Values are copied out while the geometries still exist, because the contacts point to them
      // and the bodies are destroyed before the return.
      out.push_back({k.geometryA->id, k.geometryB->id,
                     {k.point.x, k.point.y, k.point.z, k.normal.x, k.normal.y, k.normal.z, k.depth}});
    }
  for (KtPhysicsRigidBody* b : bodies) world.destroyObject(b);
  world.destroyObject(floor);
  return out;
}
} // namespace

TEST(CollisionPassWorkers, SameContactsInTheSameOrderWithZeroOneAndThreeWorkers) {
  const std::vector<ContactRecord> inline0 = pileContacts(nullptr);
  // A lower bound on the baseline, so that two empty or nearly empty results cannot pass as equal.
  ASSERT_GT(inline0.size(), 100u);
  for (int n : {1, 3}) {
    // The worker set outlives the world that uses it: that world is local to pileContacts and is
    // gone before this iteration ends.
    KtTestWorkers workers(n);
    const std::vector<ContactRecord> threaded = pileContacts(workers.set());
    // The sizes must match before the memcmp, which reads inline0.size() records from both arrays.
    // The comparison is bitwise, so even a last-digit difference in a float fails.
    ASSERT_EQ(threaded.size(), inline0.size()) << n << " workers";
    EXPECT_EQ(memcmp(threaded.data(), inline0.data(), inline0.size() * sizeof(ContactRecord)), 0) << n << " workers";
  }
}
