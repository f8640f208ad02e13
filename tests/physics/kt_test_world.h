// Test fixture of the physics area: a world over a counting heap, helpers that make
// geometries, and the check that every pool is back where it started after a scenario.
#pragma once

#include "base/math/kt_matrix4.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class KtThread;
class KtWorkerSet;
class KtWorkerThreadTask;

class KtPhysicsSimulation;

// A matrix that moves points by (x, y, z).
KtMatrix4 ktTranslation(float x, float y, float z);

// A worker set served by n started worker threads (the physics workers of a test world);
// more can be added later, started or idle.
namespace kt_test {
// Half extents of the unit box the scenarios drop and stack.
inline const KtVector4 kHalfBox = {0.5f, 0.5f, 0.5f, 0.0f};
} // namespace kt_test

class KtTestWorkers {
public:
  explicit KtTestWorkers(int count);
  ~KtTestWorkers();
  void add(int count, bool started = true);
  KtWorkerSet* set() { return m_set.get(); }

private:
  std::unique_ptr<KtWorkerSet> m_set;
  std::vector<std::unique_ptr<KtThread>> m_threads;
  std::vector<std::unique_ptr<KtWorkerThreadTask>> m_tasks;
};

// A world on the default heap whose passes run on workers (null: on the stepping thread).
KtPhysicsWorldDesc ktWorkerWorldDesc(KtWorkerSet* workers);
// One step of a scene's golden hash over a float's bits.
void ktMixFloat(uint64_t& hash, float value);

// A dynamic box body of half extents h at the pose, simulated, with density 1.
KtPhysicsRigidBody* ktMakeBox(KtPhysicsWorld& world, const KtVector4& halfExtents, const KtMatrix4& pose);
KtPhysicsRigidBody* ktMakeSphere(KtPhysicsWorld& world, float radius, const KtMatrix4& pose);
// A fixed box (the floor of a scene).
KtPhysicsFixedObject* ktMakeFixedBox(KtPhysicsWorld& world, const KtVector4& halfExtents, const KtMatrix4& pose);
// A fixed, ray-queryable cooked mesh read in place from block (which must outlive it).
KtPhysicsFixedObject* ktMakeFixedMesh(KtPhysicsWorld& world, const std::vector<uint8_t>& block);

class KtTestWorld : public ::testing::Test {
protected:
  KtTestWorld();
  // Builds the world from desc (tests adjust it first in their constructor).
  void SetUp() override;
  // Scenarios end with nothing of theirs left in any pool; the world then gives every
  // block back to the heap.
  void TearDown() override;

  // A sphere of the given radius; the description can be tuned through adjust.
  KtPhysicsSphereGeometry* sphere(float radius, void (*adjust)(KtPhysicsGeometryDesc&) = nullptr);
  // A sphere placed at a local offset from its owner.
  KtPhysicsSphereGeometry* sphereAt(float radius, const KtMatrix4& local);
  KtPhysicsSimulation& simulation() { return *world->getSimulation(); }
  // Small- and large-geometry blocks in use.
  uint32_t geometriesInUse() const;

  KtFailingPool heap;
  KtPhysicsWorldDesc desc;
  std::unique_ptr<KtPhysicsWorld> world;
};
