// The physics test fixture.
#include "physics/kt_test_world.h"

#include "base/core/memory/kt_memory_system.h"
#include "physics/kt_physics_pool.h"
#include "physics/solver/kt_physics_simulation.h"

KtMatrix4 ktTranslation(float x, float y, float z) {
  KtMatrix4 m;
  m.col[3] = {x, y, z, 1.0f};
  return m;
}

KtTestWorld::KtTestWorld() : heap(KtMemorySystem::getDefault()) {
  desc.heap = &heap;
  desc.objectHeap = &heap;
}

void KtTestWorld::SetUp() {
  world = std::make_unique<KtPhysicsWorld>(desc);
  ASSERT_EQ(world->init(desc), KtErr::kOk);
}

void KtTestWorld::TearDown() {
  if (world != nullptr && world->getSimulation() != nullptr) {
    EXPECT_EQ(geometriesInUse(), 0u) << "geometries left behind";
    EXPECT_EQ(world->getBodyPool()->getUsed(), 0u);
    EXPECT_EQ(world->getConstraintPool()->getUsed(), 0u);
    EXPECT_EQ(world->getFixedObjectPool()->getUsed(), world->getDefaultFixedObject() != nullptr ? 1u : 0u)
        << "fixed objects left behind";
  }
  world.reset();
  EXPECT_EQ(heap.liveBlocks(), 0u) << "the world kept heap blocks";
}

KtPhysicsSphereGeometry* KtTestWorld::sphere(float radius, void (*adjust)(KtPhysicsGeometryDesc&)) {
  KtPhysicsGeometryDesc d;
  d.typeParams.f[0] = radius;
  d.rayQueryable = 1;
  if (adjust != nullptr) adjust(d);
  return world->createSphereGeometry(d);
}

KtPhysicsSphereGeometry* KtTestWorld::sphereAt(float radius, const KtMatrix4& local) {
  KtPhysicsGeometryDesc d;
  d.typeParams.f[0] = radius;
  d.localTransform = local;
  d.hasLocalTransform = 1;
  return world->createSphereGeometry(d);
}

uint32_t KtTestWorld::geometriesInUse() const {
  return world->getSmallGeometryPool()->getUsed() + world->getLargeGeometryPool()->getUsed();
}
