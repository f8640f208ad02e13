// The physics test fixture.
#include "physics/kt_test_world.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/thread/kt_thread.h"
#include "physics/kt_physics_pool.h"
#include "physics/solver/kt_physics_simulation.h"

#include <cstring>

KtMatrix4 ktTranslation(float x, float y, float z) {
  KtMatrix4 m;
  m.col[3] = {x, y, z, 1.0f};
  return m;
}

// The description points at the fixture's own heap, which counts live blocks, so that TearDown can
// tell whether the world gave everything back.
KtTestWorld::KtTestWorld() : heap(KtMemorySystem::getDefault()) {
  desc.heap = &heap;
  desc.objectHeap = &heap;
}

void KtTestWorld::SetUp() {
  world = std::make_unique<KtPhysicsWorld>(desc);
  ASSERT_EQ(world->init(desc), KtErr::kOk);
}

// Tests must destroy what they create before they end. The pools are looked at only if the world
// has a simulation, so a world that failed to initialise is not asked for them.
void KtTestWorld::TearDown() {
  if (world != nullptr && world->getSimulation() != nullptr) {
    EXPECT_EQ(geometriesInUse(), 0u) << "geometries left behind";
    EXPECT_EQ(world->getBodyPool()->getUsed(), 0u);
    EXPECT_EQ(world->getConstraintPool()->getUsed(), 0u);
    // The default fixed object belongs to the world and not to the test, so one used entry is
    // expected when it exists.
    EXPECT_EQ(world->getFixedObjectPool()->getUsed(), world->getDefaultFixedObject() != nullptr ? 1u : 0u)
        << "fixed objects left behind";
  }
  // The world's own memory comes from the counted heap too, so it has to be gone before the blocks
  // are counted.
  world.reset();
  EXPECT_EQ(heap.liveBlocks(), 0u) << "the world kept heap blocks";
}

// adjust runs after the defaults are filled in and may override any of them, the radius included;
// null leaves them alone.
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

// Geometries live in two pools by size, so a leak shows only in the sum of both.
uint32_t KtTestWorld::geometriesInUse() const {
  return world->getSmallGeometryPool()->getUsed() + world->getLargeGeometryPool()->getUsed();
}

KtTestWorkers::KtTestWorkers(int count)
    : m_set(std::make_unique<KtWorkerSet>(&KtMemorySystem::getDefault(), 16384)) {
  add(count);
}

KtTestWorkers::~KtTestWorkers() {
  m_tasks.clear();  // each task stops and is waited for before its thread is joined
  m_threads.clear();
}

// With started false the worker joins the set but gets no thread, so there may be fewer threads
// than tasks.
void KtTestWorkers::add(int count, bool started) {
  for (int i = 0; i < count; ++i) {
    auto task = std::make_unique<KtWorkerThreadTask>("physics", &KtMemorySystem::getDefault(), 3, 0);
    m_set->addWorker(task.get());
    if (started) {
      // Held by pointer so that the thread keeps its address when the vector grows.
      auto thread = std::make_unique<KtThread>("physics", 0);
      EXPECT_EQ(task->startOn(*thread), KtErr::kOk);
      // Bounded, but generous: on a machine loaded 40 deep a thread can take seconds to run.
      EXPECT_EQ(task->waitStarted(30000), KtErr::kOk);
      m_threads.push_back(std::move(thread));
    }
    m_tasks.push_back(std::move(task));
  }
}

KtPhysicsRigidBody* ktMakeBox(KtPhysicsWorld& world, const KtVector4& h, const KtMatrix4& pose) {
  KtPhysicsGeometryDesc g;
  g.typeParams.vec[0] = h;
  g.massOrDensity = 1.0f;
  g.isDensity = 1;
  g.rayQueryable = 1;
  KtPhysicsRigidBodyDesc d;
  d.geometries[0] = world.createBoxGeometry(g, nullptr);
  d.geometryCount = 1;
  d.transform = pose;
  d.hasTransform = 1;
  d.startSimulated = 1;
  return world.createRigidBody(d);
}

// The 1 is a density, so the mass follows the volume: doubling the radius makes the body eight
// times as heavy.
KtPhysicsRigidBody* ktMakeSphere(KtPhysicsWorld& world, float radius, const KtMatrix4& pose) {
  KtPhysicsGeometryDesc g;
  g.typeParams.f[0] = radius;
  g.massOrDensity = 1.0f;
  g.isDensity = 1;
  g.rayQueryable = 1;
  KtPhysicsRigidBodyDesc d;
  d.geometries[0] = world.createSphereGeometry(g);
  d.geometryCount = 1;
  d.transform = pose;
  d.hasTransform = 1;
  d.startSimulated = 1;
  return world.createRigidBody(d);
}

// The block is passed as an address and a size in bytes. The mesh is placed with the description's
// default transform.
KtPhysicsFixedObject* ktMakeFixedMesh(KtPhysicsWorld& world, const std::vector<uint8_t>& block) {
  KtPhysicsGeometryDesc m;
  m.typeParams.p[0] = block.data();
  m.typeParams.u[2] = static_cast<uint32_t>(block.size());
  m.rayQueryable = 1;
  KtPhysicsFixedObjectDesc f;
  f.geometries[0] = world.createMeshGeometry(m);
  f.geometryCount = 1;
  f.hasTransform = 1;
  return world.createFixedObject(f);
}

// One set serves collision and both simulation stages. The description holds a bare pointer, so
// the caller keeps the set alive.
KtPhysicsWorldDesc ktWorkerWorldDesc(KtWorkerSet* workers) {
  KtPhysicsWorldDesc desc;
  desc.heap = &KtMemorySystem::getDefault();
  desc.objectHeap = &KtMemorySystem::getDefault();
  desc.collisionWorkerSet = workers;
  desc.simulationWorkerSets[0] = workers;
  desc.simulationWorkerSets[1] = workers;
  return desc;
}

// Mixes the exact bits, so 0.0 and -0.0 give different hashes, and the order of the values matters
// as well.
void ktMixFloat(uint64_t& hash, float value) {
  uint32_t bits;
  memcpy(&bits, &value, 4);
  hash = (hash ^ bits) * 1099511628211ull;
}

// Unlike ktMakeBox it sets no mass and no start state, since a fixed object does not move.
KtPhysicsFixedObject* ktMakeFixedBox(KtPhysicsWorld& world, const KtVector4& h, const KtMatrix4& pose) {
  KtPhysicsGeometryDesc g;
  g.typeParams.vec[0] = h;
  g.rayQueryable = 1;
  KtPhysicsFixedObjectDesc d;
  d.geometries[0] = world.createBoxGeometry(g, nullptr);
  d.geometryCount = 1;
  d.transform = pose;
  d.hasTransform = 1;
  return world.createFixedObject(d);
}
