// The scratch state one collision job owns while it turns pairs into contacts: its convex
// solver, contact and swept-contact storage, the overlap list of a gathering, and triangle
// sets; jobs never share one.
#pragma once

#include "physics/collision/kt_convex_solver.h"
#include "physics/collision/kt_narrow_phase.h"
#include "physics/shapes/kt_collision_mesh.h"
#include "physics/shapes/kt_collision_triangle.h"

#include <cstdint>

class KtPhysicsCollisionSystem;
class KtPhysicsContactConstraint;
class KtPhysicsSimulation;
struct KtPhysicsBroadphasePair;
struct KtNarrowPhaseEntry;

inline constexpr uint32_t kTriangleSetStampCount = 4096;
inline constexpr uint16_t kTriangleSetStampLimit = 60001;

// Triangles of a triangle source gathered near one geometry.
struct KtTriangleSet {
  KtVector4 boundsMin;
  KtVector4 boundsMax;
  const void** hits = nullptr;
  const void** candidates = nullptr;
  uint32_t capacity = 0;
  uint32_t hitCount = 0;
  uint32_t candidateCount = 0;
  KtCollisionTriangle scratchTriangle;
  const KtCollisionGeometry* owner = nullptr;
  uint16_t stamps[kTriangleSetStampCount] = {};
  uint16_t stamp = 0;
};

struct KtCollisionWorkspaceDesc {
  uint32_t sweptCapacity = 1000;
  uint32_t contactsPerPair = 40;
  uint32_t contactCapacity = 10000;
  uint32_t overlapCapacity = 200;
  uint32_t triangleSetCapacity = 500;
  uint32_t triangleSetCount = 10;
  KtPhysicsSimulation* simulation = nullptr;
};

class alignas(16) KtCollisionWorkspace {
public:
  // A workspace for the convex routines alone (no storage); tests and queries use it.
  KtCollisionWorkspace() = default;
  ~KtCollisionWorkspace();
  KtCollisionWorkspace(const KtCollisionWorkspace&) = delete;
  KtCollisionWorkspace& operator=(const KtCollisionWorkspace&) = delete;

  // Built in the simulation's allocator; null with 12 reported when a block is refused.
  static KtCollisionWorkspace* create(const KtCollisionWorkspaceDesc& desc);
  static void destroy(KtCollisionWorkspace* workspace);

  void reset();
  void resetContactStorage();
  // Constructs the contacts up to end (bounded by the capacity) that were never built.
  void buildContacts(uint32_t end);
  void resetSweptStorage();
  // 1 when a pair filter, the shared body or an unbroken joint keeps the two apart.
  static int32_t isPairExcluded(const KtCollisionGeometry* a, const KtCollisionGeometry* b);
  // 1 when contacts were written for the pair.
  int32_t generatePairContacts(KtPhysicsBroadphasePair* pair, const KtPhysicsCollisionSystem& system);
  void generateListContacts(const KtPhysicsCollisionSystem& system);
  void generateSweptContacts(const KtPhysicsCollisionSystem& system);
  // The partners of geometry that pass the filters, in pair-list order, into overlapList.
  void gatherOverlaps(const KtCollisionGeometry* geometry, const KtPhysicsCollisionSystem& system, bool precise,
                      bool skipTriangleSources, bool needSimulatedBody, bool needFixedOwner);
  struct OverlapQuery {
    bool precise, skipTriangleSources, needSimulatedBody, needFixedOwner;
  };
  // One partner of gatherOverlaps: listed when it passes the filters and, when precise, the
  // narrow-phase overlap test of the pair.
  void gatherOverlap(const KtCollisionGeometry* geometry, KtCollisionGeometry* partner, KtPhysicsBroadphasePair* pair,
                     const KtPhysicsCollisionSystem& system, const OverlapQuery& query);
  KtTriangleSet* takeTriangleSet();
  KtTriangleSet* findTriangleSet(const KtCollisionGeometry* owner);

  KtConvexSolver solver;
  uint32_t contactsPerPair = 40;
  KtPhysicsBroadphasePair* pairList = nullptr;  // in the order the pairs were dealt
  KtPhysicsBroadphasePair* pairTail = nullptr;
  KtPhysicsContactConstraint* contacts = nullptr;
  uint32_t contactsUsed = 0;
  uint32_t contactCapacity = 0;
  uint32_t contactsBuilt = 0;  // [0, contactsBuilt) constructed; the rest untouched storage
  KtSweptContact* sweptContacts = nullptr;
  KtSweptContact* sweptCursor = nullptr;
  uint32_t sweptUsed = 0;
  uint32_t sweptWritten = 0;  // [0, sweptWritten) handed back by a routine once; the rest never read
  uint32_t sweptCapacity = 0;
  uint32_t overlapCapacity = 0;
  uint32_t overlapCount = 0;
  uint32_t triangleSetsUsed = 0;
  uint32_t triangleSetsBuilt = 0;  // sets are taken in order: [0, built) constructed, the rest untouched
  uint32_t triangleSetCount = 0;
  uint32_t triangleSetCapacity = 0;  // hits and candidates each set holds
  KtTriangleSet* triangleSets = nullptr;
  const void** triangleLists = nullptr;  // every set's hits and candidates, one block
  KtCollisionGeometry** overlapList = nullptr;
  KtPhysicsContactConstraint* contactCursor = nullptr;
  KtPhysicsSimulation* simulation = nullptr;
  KtMeshTriangleCandidates meshCandidates;
  KtCollisionTriangle scratchTriangle;  // the cooked meshes' candidates go through it

private:
  void buildTriangleSet(uint32_t index);
  bool passesGate(const KtPhysicsBroadphasePair* pair, const KtNarrowPhaseEntry& entry, bool swept) const;
  void correctSweptRecord(KtSweptContact& record, const KtCollisionGeometry* first,
                          const KtCollisionGeometry* second) const;
};
