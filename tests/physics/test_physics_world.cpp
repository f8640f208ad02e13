// Building and tearing down the physics world: its settings, slots, pools and simulation,
// and allocation failures at every step of the build.
#include "base/core/memory/kt_memory_system.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/kt_physics_fixed_object_record.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_test_world.h"
#include "physics/solver/kt_physics_simulation.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

namespace {

TEST(PhysicsWorldDescTest, DefaultsAreWhatTheModuleHandsOver) {
  const KtPhysicsWorldDesc d;
  EXPECT_EQ(d.maxBodiesInIsland, 256);
  EXPECT_EQ(d.maxConstraintsInIsland, 1000);
  // With 1000 constraints this is 6000, the number the built simulation must show in its own
  // settings below.
  EXPECT_EQ(d.solverCount3, 6 * d.maxConstraintsInIsland);
  EXPECT_FLOAT_EQ(d.solverSettings[0].f, 0.00001f);
  EXPECT_FLOAT_EQ(d.solverSettings[1].f, 0.2f);
  EXPECT_FLOAT_EQ(d.solverSettings[2].f, 0.001f);
  // A settings slot holds either a float or an integer, so each one has to be read through the
  // member that matches its kind: slot 3 as i, slot 4 as f.
  EXPECT_EQ(d.solverSettings[3].i, 15);
  EXPECT_FLOAT_EQ(d.solverSettings[4].f, 1.3f);
  EXPECT_EQ(d.solverSettings[5].i, 0);
  EXPECT_FLOAT_EQ(d.solverSettings[7].f, 0.05f);
  EXPECT_FLOAT_EQ(d.solverSettings[8].f, 0.02f);
  EXPECT_EQ(d.solverSettings[10].i, 5);
  EXPECT_EQ(d.maxContactPoints, 1000);
  EXPECT_EQ(d.maxBroadPhaseCollisions, 10000);
  EXPECT_EQ(d.maxContacts, 10000);
  EXPECT_EQ(d.maxNewContacts, 1000);
  EXPECT_EQ(d.contextSettings[1], 200);
  EXPECT_EQ(d.numTriangleCollisionCaches, 100);
  EXPECT_FLOAT_EQ(d.gridMinX, -5000.0f);
  EXPECT_FLOAT_EQ(d.gridCellSizeZ, 100.0f);
  EXPECT_EQ(d.simulationSettings[0].i, 50);
  EXPECT_EQ(d.simulationSettings[5].i, 10);
  EXPECT_FLOAT_EQ(d.gravity.y, -9.81f);
  EXPECT_FLOAT_EQ(d.maxStepRate, 500.0f);
  EXPECT_FLOAT_EQ(d.minStepRate, 15.0f);
  EXPECT_EQ(d.maxSubSteps, 1);
  EXPECT_EQ(d.simulationCounts[0], 1000);
  EXPECT_EQ(d.maxFixedObjects, 1000);
  EXPECT_EQ(d.maxRigidBodies, 1000);
  EXPECT_EQ(d.maxLargeGeoms, 2000);
  EXPECT_EQ(d.maxSmallGeoms, 1000);
  EXPECT_EQ(d.smallGeomBlockSize, 100000);
  EXPECT_EQ(d.maxConstraints, 1000);
}

using PhysicsWorldTest = KtTestWorld;

TEST_F(PhysicsWorldTest, BuildsItsPoolsAndSimulationFromTheSettings) {
  EXPECT_FLOAT_EQ(world->getMaxStepRate(), 500.0f);
  EXPECT_FLOAT_EQ(world->getMinStepRate(), 15.0f);
  EXPECT_EQ(world->getMaxSubSteps(), 1);
  EXPECT_EQ(world->getUserSlots(), nullptr);
  EXPECT_EQ(world->getFixedObjectPool()->getCapacity(), 1000u);
  EXPECT_EQ(world->getBodyPool()->getCapacity(), 1000u);
  EXPECT_EQ(world->getLargeGeometryPool()->getCapacity(), 2000u);
  EXPECT_EQ(world->getConstraintPool()->getCapacity(), 1000u);
  EXPECT_EQ(world->getSmallGeometryPool()->getPoolCount(), 1u);
  // One sub-pool for 1000 geometries gives 1000 / 1 + 1 = 1001, the same rule that leaves room for
  // one geometry when the setting is 0.
  EXPECT_EQ(world->getSmallGeometryPool()->getPoolCapacity(), 1001u);
  EXPECT_EQ(world->getSmallGeometryPool()->getLivePools(), 0u) << "made at the first small geometry";
  // With a stride that is a multiple of 16, each object in the storage keeps the alignment of the
  // first.
  EXPECT_EQ(world->getFixedObjectPool()->getStride() % 16, 0u);

  KtPhysicsSimulation& sim = simulation();
  EXPECT_EQ(sim.world, world.get());
  EXPECT_NE(sim.getCollisionSystem(), nullptr);
  EXPECT_EQ(sim.allocator, &heap);
  // Slot 0 takes maxBodiesInIsland and slot 2 takes solverCount3 from the description.
  EXPECT_EQ(sim.solverSettings[0], 256u);
  EXPECT_EQ(sim.solverSettings[2], 6000u);
  KtVector4 g;
  world->getGravity(g);
  EXPECT_FLOAT_EQ(g.y, -9.81f);
  EXPECT_FLOAT_EQ(g.x, 0.0f);

  // The default fixed object: no geometries, the identity, listed on the simulation.
  KtPhysicsFixedObject* fixed = world->getDefaultFixedObject();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->getFirstGeometry(), nullptr);
  EXPECT_EQ(fixed->tag, 0u);
  EXPECT_EQ(fixed->getRecord()->hasTransform, 1);
  EXPECT_EQ(sim.fixedObjects, fixed->getRecord());
  // The default fixed object takes a slot of the ordinary pool, so a world with a limit of 1000
  // has 999 left for its users.
  EXPECT_EQ(world->getFixedObjectPool()->getUsed(), 1u);

  KtPhysicsSphereGeometry* s = sphere(1.0f);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(world->getSmallGeometryPool()->getLivePools(), 1u);
  world->destroyObject(s);
}

class PhysicsWorldSlotsTest : public KtTestWorld {
protected:
  // Google Test runs the fixture's constructor before SetUp, so the description is already changed
  // when the world is built from it. Changing it in the test body would be too late.
  PhysicsWorldSlotsTest() { desc.userSlotCount = 3; }
};

TEST_F(PhysicsWorldSlotsTest, SlotsAreZeroFilled) {
  ASSERT_NE(world->getUserSlots(), nullptr);
  EXPECT_EQ(world->getUserSlotCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(world->getUserSlots()[i], 0u);
}

class PhysicsWorldNegativeSlotsTest : public KtTestWorld {
protected:
  PhysicsWorldNegativeSlotsTest() { desc.userSlotCount = -1; }
};

// The reported count is 0 and not the -1 that was asked for, so a loop up to getUserSlotCount
// never touches the null array.
TEST_F(PhysicsWorldNegativeSlotsTest, ANegativeCountGivesNoSlots) {
  EXPECT_EQ(world->getUserSlots(), nullptr);
  EXPECT_EQ(world->getUserSlotCount(), 0);
}

class PhysicsWorldEmptyPoolsTest : public KtTestWorld {
protected:
  PhysicsWorldEmptyPoolsTest() {
    desc.maxSmallGeoms = 0;
    desc.maxLargeGeoms = 0;
    desc.maxRigidBodies = -4;
  }
};

TEST_F(PhysicsWorldEmptyPoolsTest, EmptyPoolsRefuseWithCode12) {
  EXPECT_EQ(world->getBodyPool()->getCapacity(), 0u) << "negative counts are empty pools";
  EXPECT_EQ(world->getSmallGeometryPool()->getTotalCapacity(), 1u) << "count 1, capacity 0/1 + 1";
  // A setting of 0 still leaves room for one small geometry, so the first sphere succeeds and only
  // the second is refused.
  KtPhysicsSphereGeometry* first = sphere(1.0f);
  ASSERT_NE(first, nullptr);
  // Creation reports failure only as a null pointer, so the scope is opened just before the
  // refused call to pick up its code.
  KtErrorScope scope;
  EXPECT_EQ(sphere(1.0f), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  world->destroyObject(first);
}

// The helper runs the build again and again with a different allocation failing each time, and
// returns how many allocations there were.
TEST(PhysicsWorldBuildTest, EveryAllocationFailureAnswers12WithNothingHalfBuilt) {
  const int64_t allocations = ktRunWithEachAllocationFailing(
      KtMemorySystem::getDefault(),
      [](KtIAllocPool& pool) {
        KtPhysicsWorldDesc d;
        // Both heaps are the same failing pool, so object storage and ordinary blocks are counted
        // and failed alike.
        d.heap = &pool;
        d.objectHeap = &pool;
        d.userSlotCount = 2;
        KtPhysicsWorld world(d);
        // The code is computed first and the local world is destroyed on the way out, so the
        // helper sees the pool after both init and the destructor have run.
        return world.init(d);
      },
      [] { return ::testing::AssertionSuccess(); });
  // Slots, simulation, collision system, five pool objects and four storages (the
  // small-geometry pool makes its sub-pools later), the sub-pool array.
  EXPECT_GE(allocations, 12);
}

// Here the failure strikes after some allocations have succeeded, so there is something to undo.
TEST(PhysicsWorldBuildTest, AFailedBuildLeavesAWorldThatCanBeDestroyed) {
  KtFailingPool heap(KtMemorySystem::getDefault(), 3);
  {
    KtPhysicsWorldDesc d;
    d.heap = &heap;
    d.objectHeap = &heap;
    KtPhysicsWorld world(d);
    EXPECT_EQ(world.init(d), KtErr::kNoMemory);
    EXPECT_EQ(world.getSimulation(), nullptr);
    EXPECT_EQ(world.getFixedObjectPool(), nullptr);
    // Checked while the world is still alive: a failed init frees its blocks itself and does not
    // leave them to the destructor. The same check after the block shows that destruction adds no
    // trouble.
    EXPECT_EQ(heap.liveBlocks(), 0u);
  }
  EXPECT_EQ(heap.liveBlocks(), 0u);
}

// A bad setting answers kInvalid, kept apart from kNoMemory, and the log names the value.
TEST(PhysicsWorldBuildTest, ASmallGeometryBlockSizeOfZeroIsRefused) {
  KtCaptureLog log;
  KtPhysicsWorldDesc d;
  d.heap = &KtMemorySystem::getDefault();
  d.objectHeap = d.heap;
  d.smallGeomBlockSize = 0;
  KtPhysicsWorld world(d);
  EXPECT_EQ(world.init(d), KtErr::kInvalid);
  EXPECT_TRUE(log.contains("small-geometry block size 0"));
}

// Neither the fixed object nor its spheres are destroyed by hand, so releasing them falls to the
// world.
TEST_F(PhysicsWorldTest, TeardownEndsTheFixedObjectsAndGeometriesStillAlive) {
  KtPhysicsSphereGeometry* a = sphere(1.0f);
  KtPhysicsSphereGeometry* b = sphere(0.5f);
  KtPhysicsFixedObjectDesc fd;
  fd.hasTransform = 1;
  fd.geometries[0] = a;
  fd.geometries[1] = b;
  fd.geometryCount = 2;
  ASSERT_NE(world->createFixedObject(fd), nullptr);
  // The default fixed object has no geometry, so the two spheres are the only ones counted, both
  // in the pools and in the collision system.
  EXPECT_EQ(geometriesInUse(), 2u);
  EXPECT_EQ(simulation().getCollisionSystem()->getGeometryCount(), 2u);
  world.reset();  // TearDown then checks that the heap got every block back
}

} // namespace
