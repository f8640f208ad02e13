// The stepping core of a physics world: its lists of objects, gravity, material table,
// collision system and the counter that numbers geometries.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/collision/kt_physics_material_table.h"

#include <cstdint>

class KtIAllocPool;
class KtWorkerSet;
class KtPhysicsCollisionSystem;
class KtPhysicsFixedObjectRecord;
class KtPhysicsJointBase;
class KtCollisionGeometry;
class KtPhysicsSimBody;
class KtPhysicsWorld;
struct KtPhysicsAttachment;
struct KtPhysicsIsland;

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

  KtPhysicsCollisionSystem* collision = nullptr;
  KtPhysicsJointBase* constraints = nullptr;  // every joint of the world
  KtPhysicsSimBody* allBodies = nullptr;
  KtPhysicsSimBody* nominee = nullptr;  // re-orthonormalised this step; walks allBodies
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
  uint32_t solverSettings[15] = {};
  uint32_t phase = 0;  // 0 idle, 1-6 while a step is in progress
  float dt = 0.0f;
  uint32_t jointInitialValue = 99999;
  KtPhysicsMaterialTable materialTable;
  uint8_t sweptContacts = 1;
  uint32_t geometryIdCounter = 0;
  // The geometry of the last query, cleared when that geometry goes away.
  const void* lastQueryGeometry[2] = {nullptr, nullptr};
  KtPhysicsAttachment* attachments = nullptr;
};
