// The stepping core of a physics world: its lists of objects, gravity, material table,
// collision system and the counter that numbers geometries.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/collision/kt_physics_material_table.h"

#include <cstdint>

class KtIAllocPool;
class KtWaitable;
class KtWorkerSet;
class KtPhysicsIslandSolver;
class KtPhysicsConstraintRecord;
class KtPhysicsSolveJob;
class KtPhysicsIntegratorJob;
class KtPhysicsCollisionSystem;
class KtPhysicsFixedObjectRecord;
class KtPhysicsJointBase;
class KtCollisionGeometry;
class KtPhysicsSimBody;
class KtPhysicsWorld;
struct KtPhysicsAttachment;
struct KtPhysicsIsland;

// Bodies one integrator job moves, chained through their integrate link.
struct KtPhysicsIntegrateList {
  KtPhysicsSimBody* first = nullptr;
  KtPhysicsSimulation* simulation = nullptr;
};

// Per-worker objects beyond this are not made: a phase waits for at most 32 jobs.
inline constexpr uint32_t kPhysicsMaxSimulationJobs = 32;
inline constexpr uint32_t kPhysicsMaxWakeIslands = 256;

// What the world hands the simulation; the solver and simulation words are carried for the
// island solver and stepping, which read them.
struct KtPhysicsSimulationDesc {
  uint32_t solverSettings[15] = {};
  uint32_t simulationSettings[8] = {};
  KtVector4 gravity;
  uint32_t islandCapacity = 1000;
  uint32_t pairBufferSize = 10000;
  KtWorkerSet* solveSet = nullptr;
  KtWorkerSet* integrateSet = nullptr;
  KtWorkerSet* collisionSet = nullptr;
  KtWorkerSet* softBodySet = nullptr;  // the island solvers' soft-body jobs; null inline
  KtIAllocPool* allocator = nullptr;
  KtPhysicsCollisionSettings collision;  // its worker set is collisionSet
};

class KtPhysicsSimulation {
public:
  explicit KtPhysicsSimulation(const KtPhysicsSimulationDesc& desc);
  ~KtPhysicsSimulation();
  KtPhysicsSimulation(const KtPhysicsSimulation&) = delete;
  KtPhysicsSimulation& operator=(const KtPhysicsSimulation&) = delete;

  // Builds the simulation and its collision system in allocator; null with 12 reported
  // when either cannot be allocated (nothing is left behind).
  static KtPhysicsSimulation* create(const KtPhysicsSimulationDesc& desc);
  // Destroys every object still listed and gives the memory back to its allocator.
  static void destroy(KtPhysicsSimulation* simulation);

  // The next geometry id; the counter moves on.
  uint32_t nextGeometryId() { return geometryIdCounter++; }
  KtPhysicsMaterialTable& getMaterialTable() { return materialTable; }
  KtPhysicsCollisionSystem* getCollisionSystem() const { return collision; }
  // Takes every body out of the marked list.
  void clearMarks();

  // One whole step; nothing when a step is in progress (its phase is returned).
  uint32_t runStep(float dt);
  // Begins a step at phase 1 (integration dispatched); during a step returns its phase.
  uint32_t beginStep(float dt);
  // The next phase; nothing when idle.
  void advancePhase();
  // Phase 6, after the solve jobs: flagged bodies synced, resting islands taken out or parked.
  void finishSolve();
  // Every remaining phase.
  void finishStep();
  // Walks the current simulation list; draws nothing.
  void visitSimulatedBodies(const KtMatrix4* matrix) const;
  // Rebuilds the integrate lists, solvers and jobs when a worker count changed.
  void rebuildWorkers();
  void releaseWorkers();
  // One union step of island building into list target.
  void uniteConstraint(KtPhysicsConstraintRecord* constraint, uint32_t target);
  void buildIslands();
  uint32_t getSolverCount() const { return solverCount; }
  KtPhysicsIslandSolver* getSolver(uint32_t i) const { return i < solverCount ? solvers[i] : nullptr; }
  uint32_t getIntegrateListCount() const { return integrateListCount; }
  const KtPhysicsIntegrateList* getIntegrateList(uint32_t i) const {
    return i < integrateListCount ? &integrateLists[i] : nullptr;
  }
  // Islands solved on solver 0 this step because the island array was full.
  uint32_t getOverflowIslands() const { return overflowIslands; }

  KtPhysicsCollisionSystem* collision = nullptr;
  KtPhysicsJointBase* constraints = nullptr;  // every joint of the world
  KtPhysicsSimBody* allBodies = nullptr;
  KtPhysicsSimBody* nominee = nullptr;  // re-orthonormalised this step; walks allBodies
  // Every turning body is re-orthonormalised each step: a body's rotation then depends on its own
  // history only, not on where the nominee's walk stands or which bodies it passes.
  uint8_t orthonormaliseAll = 0;
  KtPhysicsSimBody* markCursorBody = nullptr;
  KtCollisionGeometry* markCursorGeometry = nullptr;
  KtPhysicsFixedObjectRecord* fixedObjects = nullptr;  // pushed at the head
  KtPhysicsSimBody* markedBodies = nullptr;
  KtPhysicsSimBody* simulationHeads[2] = {nullptr, nullptr};
  KtPhysicsSimBody* simulationTails[2] = {nullptr, nullptr};
  KtPhysicsSimBody* parkedBodies = nullptr;
  KtPhysicsIsland* islands = nullptr;
  uint32_t currentList = 0;
  uint32_t otherList = 1;
  KtVector4 gravity;
  KtIAllocPool* allocator = nullptr;
  KtPhysicsWorld* world = nullptr;  // set by the world right after creation
  KtWorkerSet* solveSet = nullptr;
  KtWorkerSet* integrateSet = nullptr;
  KtWorkerSet* softBodySet = nullptr;
  uint32_t solverSettings[15] = {};
  uint32_t phase = 0;  // 0 idle, 1-6 while a step is in progress
  float dt = 0.0f;
  KtPhysicsIslandSolver** solvers = nullptr;
  uint32_t solverCount = 0;
  KtPhysicsIntegrateList* integrateLists = nullptr;
  uint32_t integrateListCount = 0;
  KtPhysicsSolveJob* solveJobs = nullptr;
  uint32_t solveJobCount = 0;
  KtWaitable* solveWaitTable[kPhysicsMaxSimulationJobs] = {};
  uint32_t solveWaitCount = 0;
  KtPhysicsIntegratorJob* integrateJobs = nullptr;
  uint32_t integrateJobCount = 0;
  KtWaitable* integrateWaitTable[kPhysicsMaxSimulationJobs] = {};
  uint32_t integrateWaitCount = 0;
  uint32_t seenSolveWorkers = 0;
  uint32_t seenIntegrateWorkers = 0;
  uint8_t multiSolve = 0;
  uint8_t multiIntegrate = 0;
  uint8_t workersBuilt = 0;
  // Below this many simulated bodies a step's integrate and solve jobs run on the stepping
  // thread: a hand-off costs more than the work it moves (bench_physics_pile, 0 and 2 workers).
  static constexpr uint32_t kInlineBodies = 128;
  uint8_t inlineJobs = 0;  // this step's jobs run on the stepping thread
  KtPhysicsIsland** islandArray = nullptr;
  uint32_t islandCount = 0;
  uint32_t islandCapacity = 1000;
  uint32_t overflowIslands = 0;
  KtPhysicsIsland* wakeIslands[kPhysicsMaxWakeIslands] = {};
  uint32_t wakeIslandCount = 0;
  uint32_t observerCount = 0;
  KtVector4 observerPositions[32];
  float observerScales[32] = {};
  uint32_t contactsProcessed = 0;
  uint32_t bodiesProcessed = 0;
  uint32_t largestIsland = 0;
  uint32_t jointInitialValue = 99999;
  KtPhysicsMaterialTable materialTable;
  uint8_t sweptContacts = 1;
  uint32_t geometryIdCounter = 0;
  // The geometry of the last query, cleared when that geometry goes away.
  const void* lastQueryGeometry[2] = {nullptr, nullptr};
  KtPhysicsAttachment* attachments = nullptr;
};
