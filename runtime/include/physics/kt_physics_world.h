// The one object through which the game reaches the physics engine: built from a settings
// record, it owns the pools of every physics object and the simulation.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "base/sync/kt_mutex.h"

#include <cstdint>

class KtCollisionGeometry;
class KtIAllocPool;
class KtWorkerSet;
class KtPhysicsFixedObject;
class KtPhysicsGeometry;
class KtPhysicsMultiPool;
class KtPhysicsPool;
class KtPhysicsSimulation;
class KtPhysicsBoxGeometry;
class KtPhysicsCapsuleGeometry;
class KtPhysicsIndexedTrianglesGeometry;
class KtPhysicsMeshGeometry;
class KtPhysicsCylinderGeometry;
class KtPhysicsConeGeometry;
class KtPhysicsConvexHullGeometry;
class KtPhysicsTerrainGeometry;
class KtPhysicsSphereGeometry;
class KtPhysicsRigidBody;
class KtPhysicsConstraint;
class KtPhysicsJointBase;
struct KtPhysicsConstraintDesc;
class KtTrackCollisionGrid;
struct KtPhysicsRigidBodyDesc;
struct KtPhysicsGeometryDesc;
struct KtPhysicsMaterial;

// A settings word the simulation reads as an integer or a float.
union KtPhysicsWord {
  int32_t i;
  float f;
};

// The world's settings. The defaults are what the physics module hands over once the
// configuration is applied.
struct KtPhysicsWorldDesc {
  KtPhysicsWorldDesc();

  int32_t maxBodiesInIsland = 256;        // "PhysicsWorld.maxBodiesInIsland"
  int32_t maxConstraintsInIsland = 1000;  // "PhysicsWorld.maxConstraintsInIsland"
  int32_t solverCount3 = 6000;            // six times maxConstraintsInIsland
  KtPhysicsWord solverSettings[12];
  int32_t maxContactPoints = 1000;
  int32_t maxBroadPhaseCollisions = 10000;  // "PhysicsWorld.maxBroadPhaseCollisions"
  int32_t maxContacts = 10000;              // "PhysicsWorld.maxContacts"
  int32_t maxNewContacts = 1000;
  int32_t contextSettings[4] = {40, 200, 500, 10};
  int32_t numTriangleCollisionCaches = 100;  // "PhysicsWorld.numTriangleCollisionCaches"
  KtWorkerSet* collisionWorkerSet = nullptr;
  float gridMinX = -5000.0f;
  float gridMinZ = -5000.0f;
  float gridMaxX = 5000.0f;
  float gridMaxZ = 5000.0f;
  float gridCellSizeX = 100.0f;
  float gridCellSizeZ = 100.0f;
  KtPhysicsWord simulationSettings[8];
  KtVector4 gravity = {0.0f, -9.81f, 0.0f, 0.0f};  // y from "PhysicsWorld.gravity"
  float maxStepRate = 500.0f;                      // steps per second
  float minStepRate = 15.0f;
  int32_t userSlotCount = 0;
  int32_t maxSubSteps = 1;
  int32_t simulationCounts[2] = {1000, 10000};
  int32_t maxFixedObjects = 1000;  // "PhysicsWorld.maxFixedObjects"
  int32_t maxRigidBodies = 1000;   // "PhysicsWorld.maxRigidBodies"
  int32_t maxLargeGeoms = 2000;    // "PhysicsWorld.maxLargeGeoms"
  int32_t maxSmallGeoms = 1000;    // "PhysicsWorld.maxSmallGeoms"
  int32_t smallGeomBlockSize = 100000;
  int32_t maxConstraints = 1000;  // "PhysicsWorld.maxConstraints"
  KtIAllocPool* heap = nullptr;        // the simulation and the slot array
  KtIAllocPool* objectHeap = nullptr;  // the pools
  KtWorkerSet* simulationWorkerSets[2] = {nullptr, nullptr};
  KtWorkerSet* softBodyWorkerSet = nullptr;  // soft-body hooks as jobs; null runs them inline
};

struct KtPhysicsFixedObjectDesc {
  KtPhysicsGeometry* geometries[32] = {};
  KtMatrix4 transform;
  int32_t geometryCount = 0;  // 0 to 32
  int32_t hasTransform = 0;
  uint32_t tag = 0;
};

class KtPhysicsWorld {
public:
  // Stores the allocators; init builds the rest.
  explicit KtPhysicsWorld(const KtPhysicsWorldDesc& desc);
  // Tears down in order: default fixed object, slots, objects, simulation, pools.
  ~KtPhysicsWorld();
  KtPhysicsWorld(const KtPhysicsWorld&) = delete;
  KtPhysicsWorld& operator=(const KtPhysicsWorld&) = delete;

  // Slots, step limits, simulation, pools and the default fixed object. 12 (reported) when
  // any allocation fails, with everything built so far taken down again.
  [[nodiscard]] KtErrorCode init(const KtPhysicsWorldDesc& desc);

  // Null with 12 when the pool is empty; null with 22 (reported) for a description the
  // sphere cannot take (group beyond the filter, negative or non-finite radius).
  KtPhysicsSphereGeometry* createSphereGeometry(const KtPhysicsGeometryDesc& desc);
  // Half extents in typeParams.vec[0]. With an existing box, that record is set up again in
  // place from the description and the same handle returned.
  KtPhysicsBoxGeometry* createBoxGeometry(const KtPhysicsGeometryDesc& desc, KtPhysicsBoxGeometry* existing);
  // Radius and half length in typeParams.f[0] and f[1].
  KtPhysicsCapsuleGeometry* createCapsuleGeometry(const KtPhysicsGeometryDesc& desc);
  // Radius and half height in typeParams.f[0] and f[1].
  KtPhysicsCylinderGeometry* createCylinderGeometry(const KtPhysicsGeometryDesc& desc);
  // Radius and height in typeParams.f[0] and f[1]; null with 22 (reported) for a height not
  // above 0, whose half-angle tangent would be infinite.
  KtPhysicsConeGeometry* createConeGeometry(const KtPhysicsGeometryDesc& desc);
  // A hull over the block p[0] of u[2] bytes (KtConvexHullData), kept alive by the caller;
  // null with 22 (reported) for a block that does not check out.
  KtPhysicsConvexHullGeometry* createConvexHullGeometry(const KtPhysicsGeometryDesc& desc);
  // The same maker under the name the car's hull pieces use.
  KtPhysicsConvexHullGeometry* createConvexGeometry(const KtPhysicsGeometryDesc& desc) {
    return createConvexHullGeometry(desc);
  }
  // Caller data: vertices p[0], indices p[1], counts u[4] and u[5], the edge limit f[6] and
  // the mode byte u[7]. Null with 22 (reported) for data the list cannot take.
  KtPhysicsIndexedTrianglesGeometry* createIndexedTrianglesGeometry(const KtPhysicsGeometryDesc& desc);
  // A cooked mesh read in place: the block p[0] of u[2] bytes, kept alive by the caller.
  // Null with 22 (reported) for a block that does not check out, 12 when the pool is empty.
  KtPhysicsMeshGeometry* createMeshGeometry(const KtPhysicsGeometryDesc& desc);
  // A cooked terrain read in place: the block p[0] of u[2] bytes and the creation word u[3].
  KtPhysicsTerrainGeometry* createTerrainGeometry(const KtPhysicsGeometryDesc& desc);
  // The same maker under the name the track collision's build uses.
  KtPhysicsTerrainGeometry* createTerrainMeshGeometry(const KtPhysicsGeometryDesc& desc) {
    return createTerrainGeometry(desc);
  }
  // Null without a code for more than 32 geometries; null with 22 (reported) for a geometry
  // that cannot join; null with 12 when the pool is empty.
  KtPhysicsFixedObject* createFixedObject(const KtPhysicsFixedObjectDesc& desc);
  // Null without a code for more than 10 geometries; null with 22 (reported) for a geometry
  // that is null, listed twice or already owned, or a negative count; null with 12 when the
  // pool is empty. Nothing is taken from the pool unless the body is made.
  KtPhysicsRigidBody* createRigidBody(const KtPhysicsRigidBodyDesc& desc);
  // A joint between bodyA and the description's other object; null without a block, and
  // null with 22 for a description it cannot be built from.
  KtPhysicsConstraint* createConstraint(const KtPhysicsConstraintDesc& desc);
  void destroyObject(KtPhysicsConstraint* handle);
  // Ends the handle under the world mutex and gives its block back to its pool.
  void destroyObject(KtPhysicsGeometry* handle);
  void destroyObject(KtPhysicsFixedObject* handle);
  // The body's geometries go with it.
  void destroyObject(KtPhysicsRigidBody* handle);
  // Tells every body of the current simulation list that has a listener.
  void notifyBodyListeners();
  // On: every turning body is re-orthonormalised each step instead of one body a step in turn,
  // so a run's results do not depend on how many steps ran before or on the other bodies.
  void setOrthonormaliseEveryStep(bool on);
  // Empties the simulation's marked-body list.
  void clearMarkedBodies();
  // Ends a geometry handle without the world mutex: owners call it while tearing down.
  static void endGeometry(KtPhysicsGeometry* handle);

  KtPhysicsSimulation* getSimulation() const { return m_simulation; }
  void getGravity(KtVector4& out) const;
  // Nothing to draw in this build.
  void drawDebug(const KtMatrix4* matrix) const { (void)matrix; }

  // A frame's time as clamped sub-steps: all but the last run at once (each followed by the
  // dispatch), the last is begun and left at its first stage. Nothing while a step is in
  // progress, for dt not above 0.000001 or not a number.
  void step(float dt);
  // The next stage of the step in progress.
  void advanceStep();
  // The remaining stages, then the dispatch; nothing without a step in progress.
  void finishStep();
  bool isStepInProgress() const;
  // New contacts (isNew 1) then every contact of the collected pairs (isNew 0), then the
  // constraint reports.
  void dispatch();
  void dispatchContact(const class KtPhysicsContactConstraint& contact, int32_t isNew, float stepLength);
  void dispatchConstraintReports();
  // A contact made by the game, solved with the next step and reported as new.
  void addContact(KtPhysicsGeometry* a, KtPhysicsGeometry* b, const KtVector4& point, const KtVector4& normal,
                  float separation, uint8_t tag, uint8_t hardMode);
  // Gathers the geometries overlapping geometry into slot; flags: bit 0 confirm with the
  // narrow-phase overlap test, 1 skip static triangle sources, 2 only simulated bodies,
  // 3 only fixed objects.
  void gatherContacts(KtPhysicsGeometry* geometry, uint32_t slot, uint32_t flags);
  uint32_t getGatheredContactCount(uint32_t slot) const;
  KtPhysicsGeometry* getGatheredContact(uint32_t slot, uint32_t index) const;

  // Collision filter; groups are masked to 8 bits and refused (22, logged) at 64 or above.
  [[nodiscard]] KtErrorCode setGroupsCollide(uint32_t a, uint32_t b, uint32_t flag);
  [[nodiscard]] KtErrorCode setGroupRow(uint32_t g, uint32_t bits);
  uint32_t groupsCollide(uint32_t a, uint32_t b) const;
  // Nearest hit of the world's geometries for the group byte (bits 0-5 the group, bit 6 only
  // geometries without a body); null with fraction 1 on a miss.
  KtPhysicsGeometry* castRay(const KtVector4& start, const KtVector4& end, uint32_t group, float& outFraction,
                             KtVector4& outNormal, uint32_t& outSurfaceId);

  [[nodiscard]] KtErrorCode initMaterialTable(uint32_t count, uint32_t extraSize, uint32_t alignment);
  uint32_t getMaterialEntrySize(uint32_t alignment) const;
  KtPhysicsMaterial* getMaterial(uint32_t index) const;

  uintptr_t* getUserSlots() const { return m_userSlots; }
  int32_t getUserSlotCount() const { return m_userSlotCount; }
  float getMaxStepRate() const { return m_maxStepRate; }
  float getMinStepRate() const { return m_minStepRate; }
  int32_t getMaxSubSteps() const { return m_maxSubSteps; }
  KtPhysicsPool* getFixedObjectPool() const { return m_fixedObjectPool; }
  KtPhysicsPool* getBodyPool() const { return m_bodyPool; }
  KtPhysicsPool* getLargeGeometryPool() const { return m_largeGeometryPool; }
  KtPhysicsMultiPool* getSmallGeometryPool() const { return m_smallGeometryPool; }
  KtPhysicsPool* getConstraintPool() const { return m_constraintPool; }
  KtPhysicsFixedObject* getDefaultFixedObject() const { return m_defaultFixedObject; }
  KtMutex& getMutex() { return m_mutex; }
  // The static track collision of the static casts; null until the physics module sets it.
  void setTrackGrid(KtTrackCollisionGrid* grid) { m_trackGrid = grid; }
  KtTrackCollisionGrid* getTrackGrid() const { return m_trackGrid; }

  // Block sizes of the pools: record and handle, each padded to 16 bytes.
  static uint32_t getFixedObjectBlockSize();
  static uint32_t getBodyBlockSize();
  static uint32_t getConstraintBlockSize();
  static uint32_t getSmallGeometryBlockSize();
  static uint32_t getLargeGeometryBlockSize();

private:
  [[nodiscard]] KtErrorCode buildPools(const KtPhysicsWorldDesc& desc);
  void destroyFixedObjectLocked(KtPhysicsFixedObject* handle);
  void destroyBodyLocked(KtPhysicsRigidBody* handle);
  void destroyConstraintLocked(KtPhysicsConstraint* handle);
  // The joints of a list that the world made go with the object they hang on.
  void destroyJointsLocked(KtPhysicsJointBase* list, bool asA);
  void teardown();
  void releaseGeometryBlock(KtCollisionGeometry* record, bool small);
  void* acquireGeometryBlock(bool small);
  // A block for a geometry of the description's group; null with 22 (group beyond the
  // filter or shape sizes that are not finite and non-negative) or 12 (pool empty).
  void* takeGeometryBlock(const KtPhysicsGeometryDesc& desc, bool small, const float* sizes, int sizeCount);

  uintptr_t* m_userSlots = nullptr;
  KtPhysicsSimulation* m_simulation = nullptr;
  float m_maxStepRate = 0.0f;
  float m_minStepRate = 0.0f;
  int32_t m_maxSubSteps = 0;
  int32_t m_userSlotCount = 0;
  KtIAllocPool* m_heap;
  KtIAllocPool* m_objectHeap;
  KtPhysicsPool* m_fixedObjectPool = nullptr;
  KtPhysicsPool* m_bodyPool = nullptr;
  KtPhysicsPool* m_largeGeometryPool = nullptr;
  KtPhysicsMultiPool* m_smallGeometryPool = nullptr;
  KtPhysicsPool* m_constraintPool = nullptr;
  KtPhysicsFixedObject* m_defaultFixedObject = nullptr;
  KtMutex m_mutex;
  KtTrackCollisionGrid* m_trackGrid = nullptr;
};
