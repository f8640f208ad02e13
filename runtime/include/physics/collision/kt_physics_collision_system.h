// The collision side of a simulation: the collision filter rows, the sweep-and-prune
// broadphase with its pair pool and x/z grid, the narrow-phase table, the collision
// workspaces and jobs of the collision pass, and segment casts through the grid.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"
#include "base/sync/kt_mutex.h"
#include "physics/collision/kt_narrow_phase.h"

#include <cstdint>

class KtCollisionGeometry;
class KtCollisionWorkspace;
class KtPhysicsCollisionJob;
class KtPhysicsContactConstraint;
class KtPhysicsFixedObjectRecord;
class KtPhysicsSimulation;
class KtPhysicsSimBody;
class KtWaitable;
class KtWorkerSet;
struct KtCollisionEndpoint;
struct KtPhysicsIsland;
struct KtPhysicsTriangleCache;

inline constexpr uint32_t kPhysicsGroupCount = 64;
// The most collision jobs a pass waits for: one wait covers at most 64 signals.
inline constexpr uint32_t kPhysicsMaxCollisionJobs = 64;
// Endpoints at or beyond this value are parked and never make pairs.
inline constexpr float kPhysicsParkedEndpoint = 9900.0f;

// One cell of the narrow-phase table.
struct KtNarrowPhaseEntry {
  KtPhysicsContactRoutine contactRoutine = nullptr;
  KtPhysicsOverlapRoutine overlapRoutine = nullptr;
  KtPhysicsSweptRoutine sweptRoutine = nullptr;
  uint8_t swapped = 0;  // call with the pair's two geometries exchanged
};

// Two geometries whose bounds overlap; first has the lower geometry id.
struct KtPhysicsBroadphasePair {
  KtSweptContact* sweptContacts = nullptr;
  KtPhysicsBroadphasePair* listNext = nullptr;
  KtPhysicsBroadphasePair* listPrev = nullptr;
  uint32_t processWord = 0;
  KtVector4 cache;  // the narrow phase's warm start, zeroed when the pair is made
  KtPhysicsContactConstraint* contacts = nullptr;
  uint16_t contactCount = 0;
  int8_t sweptCount = 0;  // -1 marks a pair taken by this step's swept pass
  KtCollisionGeometry* first = nullptr;
  KtCollisionGeometry* second = nullptr;
  KtPhysicsBroadphasePair* firstNext = nullptr;
  KtPhysicsBroadphasePair* firstPrev = nullptr;
  KtPhysicsBroadphasePair* secondNext = nullptr;
  KtPhysicsBroadphasePair* secondPrev = nullptr;
  KtPhysicsBroadphasePair* collectedNext = nullptr;
  KtPhysicsBroadphasePair* workspaceNext = nullptr;
  uint32_t words[2] = {0, 0};
};

// The collision part of the world's settings.
struct KtPhysicsCollisionSettings {
  uint32_t maxBroadPhaseCollisions = 10000;
  uint32_t maxContactPoints = 1000;  // swept contacts, divided over the workspaces
  uint32_t contextSettings[4] = {40, 200, 500, 10};
  uint32_t maxContacts = 10000;  // contact constraints, divided over the workspaces
  uint32_t maxNewContacts = 1000;
  uint32_t numTriangleCollisionCaches = 100;
  float gridMinX = -5000.0f;
  float gridMinZ = -5000.0f;
  float gridMaxX = 5000.0f;
  float gridMaxZ = 5000.0f;
  float cellSizeX = 100.0f;
  float cellSizeZ = 100.0f;
  KtWorkerSet* workerSet = nullptr;  // "physics"; null runs the pass on the stepping thread
};

// Group numbers arrive masked to 8 bits; one still at 64 or above is refused with 22 before
// it can be used as a shift or an index.
class KtPhysicsCollisionSystem {
public:
  KtPhysicsCollisionSystem(KtPhysicsSimulation* simulation, const KtPhysicsCollisionSettings& settings);
  ~KtPhysicsCollisionSystem();
  KtPhysicsCollisionSystem(const KtPhysicsCollisionSystem&) = delete;
  KtPhysicsCollisionSystem& operator=(const KtPhysicsCollisionSystem&) = delete;

  // Pools, grids, contacts and the first workspaces and jobs; 12 (reported) when any
  // allocation fails, with what was made freed by the destructor.
  [[nodiscard]] KtErrorCode init();

  // Enters the geometry with its bounds at its current transform.
  void insertGeometry(KtCollisionGeometry* geometry);
  void removeGeometry(KtCollisionGeometry* geometry);
  // Refreshes the bounds and grid cells of every geometry of the fixed object.
  void updateFixedObject(KtPhysicsFixedObjectRecord* fixedObject);
  // Refreshes the bounds of every geometry of the body, widened by the step's motion when
  // swept is set.
  void updateBody(KtPhysicsSimBody* body, int32_t swept = 0);
  // Unlinks the cache from its geometry's list.
  void releaseTriangleCache(KtCollisionGeometry* geometry, KtPhysicsTriangleCache* cache);

  // Flag 1 sets bit b of row a and bit a of row b; any other value clears both.
  [[nodiscard]] KtErrorCode setGroupsCollide(uint32_t a, uint32_t b, uint32_t flag);
  // Row g = bits zero-extended (groups 32-63 cleared); other rows untouched.
  [[nodiscard]] KtErrorCode setGroupRow(uint32_t g, uint32_t bits);
  // 1 when bit b of row a is set; 0 (and 22 reported) for a group outside the filter.
  uint32_t groupsCollide(uint32_t a, uint32_t b) const;
  uint64_t getGroupRow(uint32_t g) const { return g < kPhysicsGroupCount ? groupRows[g] : 0; }
  // collisionMask OR (groupRowMask AND row[group]).
  uint64_t effectiveMask(const KtCollisionGeometry& geometry) const;
  // The broadphase's pair rule: P unmasked and P's group in Q's mask, the same the other way
  // round, or shared explicit masks.
  bool allowsPair(const KtCollisionGeometry& p, const KtCollisionGeometry& q) const;
  // Whether a ray cast for group sees the geometry.
  bool rayFilterAccepts(const KtCollisionGeometry& geometry, uint32_t group) const;

  // Whether the geometry is entered in the broadphase.
  bool contains(const KtCollisionGeometry* geometry) const;
  uint32_t getGeometryCount() const { return m_geometryCount; }
  KtMutex& getMutex() { return m_mutex; }

  // The pair of the two geometries, or null.
  KtPhysicsBroadphasePair* findPair(const KtCollisionGeometry* a, const KtCollisionGeometry* b) const;
  uint32_t getActivePairCount() const { return m_activePairCount; }
  // Overlaps refused because the pair pool was empty, this step and in all.
  uint32_t getRefusedPairs() const { return m_refusedTotal; }
  // 1 + column + row x columns of the point (clamped into the grid).
  int32_t cellOf(float x, float z) const;
  int32_t getColumns() const { return m_columns; }
  // The first geometry, in chain order, of g's grid (cell, then rings around it) whose
  // effective mask holds all of g's: insertion takes its place. Null for cells 0 and -1 or
  // when there is none.
  KtCollisionGeometry* findNeighbour(const KtCollisionGeometry* g, int32_t cell) const;
  int32_t getRows() const { return m_rows; }

  // Nearest hit of the segment among the grid's geometries for the group byte (bits 0-5 the
  // group, bit 6 only geometries without a body); null and fraction 1 on a miss.
  KtCollisionGeometry* castRay(const KtVector4& start, const KtVector4& end, uint32_t groupByte, float& outFraction,
                               KtVector4& outNormal, uint32_t& outSurfaceId);

  // A contact made by the game, solved with the step and reported as new.
  void addContact(KtCollisionGeometry* a, KtCollisionGeometry* b, const KtVector4& point, const KtVector4& normal,
                  float separation, uint8_t tag, uint8_t hardMode);
  uint32_t getNewContactCount() const { return m_newContactCount; }
  KtPhysicsContactConstraint* getNewContacts() const { return m_newContacts; }
  void clearNewContacts();

  // Stage operations of the step.
  // Below this many pairs in a step the contact jobs run on the stepping thread (see runWorkspaces).
  static constexpr uint32_t kInlinePairs = 256;
  void clearPairCounter() { m_pairCounter = 0; }
  uint32_t getPairCounter() const { return m_pairCounter; }
  void updateBroadphase();
  void collectContacts();
  // Islands of sleeping bodies touched this step go to outIslands (at most capacity).
  uint32_t wakeAndCollect(KtPhysicsIsland** outIslands, uint32_t capacity);
  void waitForJobs();
  // The materials' contact rules (KtPhysicsMaterialLibrary) over every contact of the
  // collected pairs, in the pair walk's order on the stepping thread, so the answers stay the same
  // with any number of workers: a rule that sets bit 0 of words[0] leaves its contact out of the solve.
  void applyMaterialRules();

  // The pairs collected this step, in the order of the pair walk.
  KtPhysicsBroadphasePair* getCollectedPairs() const { return m_collectedPairs; }
  uint32_t getWorkspaceCount() const { return m_workspaceCount; }
  KtCollisionWorkspace* getWorkspace(uint32_t i) const { return i < m_workspaceCount ? m_workspaces[i] : nullptr; }
  bool isThreaded() const { return m_threaded != 0; }
  const KtNarrowPhaseEntry& getEntry(int32_t typeA, int32_t typeB) const;

  KtNarrowPhaseEntry narrowPhase[13][13];
  KtPhysicsSimulation* simulation;
  uint64_t groupRows[kPhysicsGroupCount];

private:
  friend class KtPhysicsCollisionJob;

  void fillNarrowPhase();
  [[nodiscard]] KtErrorCode buildJobs(uint32_t workers);
  void destroyJobs();
  void addPair(KtCollisionGeometry* a, KtCollisionGeometry* b);
  void removePair(KtCollisionGeometry* a, KtCollisionGeometry* b);
  void unlinkPair(KtPhysicsBroadphasePair* pair);
  void linkEndpoint(KtCollisionEndpoint* e, int axis);
  // g takes w's place in the sorted lists and its pairs, then moves to its own bounds.
  void insertBeside(KtCollisionGeometry* g, KtCollisionGeometry* w, int32_t cell);
  void unlinkEndpoint(KtCollisionEndpoint* e, int axis);
  void moveEndpoint(KtCollisionEndpoint* e, int axis, float value);
  void moveToBounds(KtCollisionGeometry* g, const KtVector4& min, const KtVector4& max);
  int32_t gridCellFor(const KtCollisionGeometry* g, bool fromBody) const;
  void placeInGrid(KtCollisionGeometry* g, int32_t cell);
  void castCell(KtCollisionGeometry* head, struct KtRayWalk& walk);
  void dealPair(KtPhysicsBroadphasePair* pair, uint32_t& next);
  void runWorkspaces(bool swept);
  void waitAll();
  void applySweptCorrections();
  void collectBodyPairs(KtPhysicsSimBody* body, uint32_t& next);
  // The pairs of a body out of the simulation that reports its contacts.
  void collectReportingPairs(KtPhysicsSimBody* body, uint32_t& next);
  void resetWorkspaces(bool swept);
  // Cell heads are cleared a block at a time, when a geometry first enters the block: a world
  // keeps to a small part of its grid, and both arrays cleared whole committed 160 KB.
  static constexpr uint32_t kCellBlock = 512;  // a 4 KB page of heads
  KtCollisionGeometry* cellHead(const KtCollisionGeometry* const* cells, int32_t cell) const;
  void readyCell(KtCollisionGeometry** cells, int32_t cell);

  KtPhysicsCollisionSettings m_settings;
  KtCollisionEndpoint* m_sweepHeads[3] = {nullptr, nullptr, nullptr};
  KtPhysicsBroadphasePair* m_pairs = nullptr;
  uint32_t m_builtPairs = 0;  // records made so far, from the array's start
  KtPhysicsBroadphasePair* m_activePairs = nullptr;
  KtPhysicsBroadphasePair* m_freePairs = nullptr;
  uint32_t m_activePairCount = 0;
  uint32_t m_refusedStep = 0;
  uint32_t m_refusedTotal = 0;
  KtPhysicsContactConstraint* m_newContacts = nullptr;
  uint32_t m_builtContacts = 0;  // constructed so far, from the array's start
  uint32_t m_newContactCount = 0;
  KtCollisionWorkspace** m_workspaces = nullptr;
  uint32_t m_workspaceCount = 0;
  KtPhysicsCollisionJob* m_jobs = nullptr;
  uint32_t m_jobCount = 0;
  KtWaitable* m_jobSignals[kPhysicsMaxCollisionJobs] = {};
  uint32_t m_jobSignalCount = 0;
  KtPhysicsBroadphasePair* m_collectedPairs = nullptr;
  KtPhysicsBroadphasePair* m_collectedTail = nullptr;
  KtPhysicsBroadphasePair* m_firstCollected = nullptr;
  uint8_t m_threaded = 0;
  uint8_t m_jobsRunning = 0;
  uint8_t m_wokeIslands = 0;
  int32_t m_columns = 1;
  int32_t m_rows = 1;
  KtCollisionGeometry** m_staticCells = nullptr;
  KtCollisionGeometry** m_dynamicCells = nullptr;
  uint32_t* m_clearedBlocks = nullptr;  // a bit per block of cells: the static array's, then the dynamic
  uint32_t m_cellBlocks = 0;            // blocks per array
  uint32_t m_lastWorkerCount = 0;
  uint32_t m_pairCounter = 0;
  KtMutex m_mutex;
  uint32_t m_geometryCount = 0;
  KtPhysicsTriangleCache* m_freeCaches = nullptr;
  void* m_cacheBlock = nullptr;
};
