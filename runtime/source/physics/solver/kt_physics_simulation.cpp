// The simulation as far as the world needs it: lists, gravity, materials, collision system.
#include "physics/solver/kt_physics_simulation.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/jobs/kt_worker_job.h"
#include "base/sync/kt_signal.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/solver/kt_physics_island_solver.h"
#include "physics/kt_physics_fixed_object_record.h"
#include "physics/solver/kt_physics_sim_body.h"

#include <new>

// Allocates nothing itself; create does that afterwards, where a failure can be answered with
// null.
KtPhysicsSimulation::KtPhysicsSimulation(const KtPhysicsSimulationDesc& desc)
    : gravity(desc.gravity), allocator(desc.allocator), solveSet(desc.solveSet), integrateSet(desc.integrateSet),
      softBodySet(desc.softBodySet),
      materialTable(this) {
  for (int i = 0; i < 15; ++i) solverSettings[i] = desc.solverSettings[i];
  islandCapacity = desc.islandCapacity;
}

// Bodies and fixed objects go while the collision system still exists. Both loops depend on the
// call taking its entry off the list head. Members may be null here, since create also ends
// half-built simulations this way.
KtPhysicsSimulation::~KtPhysicsSimulation() {
  // Whatever the world did not end itself goes with the simulation.
  while (allBodies != nullptr) KtPhysicsSimBody::destroy(allBodies);  // leaves the list
  while (fixedObjects != nullptr) fixedObjects->~KtPhysicsFixedObjectRecord();
  if (collision != nullptr) {
    collision->~KtPhysicsCollisionSystem();
    (void)allocator->deallocate(collision);  // taken from this allocator at creation
  }
  releaseWorkers();
  if (islandArray != nullptr) (void)allocator->deallocate(islandArray);  // taken from this allocator
}

KtPhysicsSimulation* KtPhysicsSimulation::create(const KtPhysicsSimulationDesc& desc) {
  KtIAllocPool* heap = desc.allocator;
  if (heap == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "physics simulation without an allocator");  // null answers it
    return nullptr;
  }
  void* memory = heap->allocateAligned(sizeof(KtPhysicsSimulation), 16);
  if (memory == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "no room for the physics simulation");  // null answers it
    return nullptr;
  }
  KtPhysicsSimulation* simulation = new (memory) KtPhysicsSimulation(desc);
  if (desc.islandCapacity > 0)
    simulation->islandArray =
        static_cast<KtPhysicsIsland**>(heap->allocateAligned(desc.islandCapacity * sizeof(void*), 16));
  simulation->rebuildWorkers();
  // rebuildWorkers returns no result, so its outcome is read from the members. Fewer solvers than
  // workers is accepted as long as there is one and all that exist are ready.
  bool built = (desc.islandCapacity == 0 || simulation->islandArray != nullptr) &&
               simulation->integrateLists != nullptr && simulation->solverCount > 0;
  for (uint32_t i = 0; built && i < simulation->solverCount; ++i) built = simulation->solvers[i]->isReady();
  if (!built) {
    destroy(simulation);
    (void)KT_FAIL(KtErr::kNoMemory, "no room for the simulation's solvers");  // null answers it
    return nullptr;
  }
  void* collisionMemory = heap->allocateAligned(sizeof(KtPhysicsCollisionSystem), 16);
  if (collisionMemory == nullptr) {
    destroy(simulation);
    (void)KT_FAIL(KtErr::kNoMemory, "no room for the collision system");  // null answers it
    return nullptr;
  }
  KtPhysicsCollisionSettings settings = desc.collision;
  settings.workerSet = desc.collisionSet;
  // Stored in the member before init runs, so that destroy also ends a collision system whose init
  // failed.
  simulation->collision = new (collisionMemory) KtPhysicsCollisionSystem(simulation, settings);
  if (simulation->collision->init() != KtErr::kOk) {
    destroy(simulation);
    return nullptr;  // reported by init
  }
  return simulation;
}

void KtPhysicsSimulation::destroy(KtPhysicsSimulation* simulation) {
  if (simulation == nullptr) return;
  // The allocator is a member, so it has to be read before the destructor ends the object that
  // holds it.
  KtIAllocPool* heap = simulation->allocator;
  simulation->~KtPhysicsSimulation();
  (void)heap->deallocate(simulation);  // the heap reports its own faults
}

// The loop ends because unmark moves the head on to the next body; a body on this list without the
// marked flag would stop it from advancing.
void KtPhysicsSimulation::clearMarks() {
  while (markedBodies != nullptr) KtPhysicsSimBody::unmark(markedBodies);
}
