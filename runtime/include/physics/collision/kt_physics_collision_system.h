// The collision side of a simulation: the collision filter rows and the broadphase entry
// points that geometries and their owners call.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"

#include <cstdint>

class KtCollisionGeometry;
class KtPhysicsFixedObjectRecord;
class KtPhysicsSimulation;
class KtPhysicsSimBody;
struct KtCollisionEndpoint;
struct KtPhysicsTriangleCache;

inline constexpr uint32_t kPhysicsGroupCount = 64;

// Group numbers arrive masked to 8 bits; one still at 64 or above is refused with 22 before
// it can be used as a shift or an index.
class KtPhysicsCollisionSystem {
public:
  explicit KtPhysicsCollisionSystem(KtPhysicsSimulation* simulation);
  ~KtPhysicsCollisionSystem();
  KtPhysicsCollisionSystem(const KtPhysicsCollisionSystem&) = delete;
  KtPhysicsCollisionSystem& operator=(const KtPhysicsCollisionSystem&) = delete;

  // Enters the geometry with its bounds at its current transform.
  void insertGeometry(KtCollisionGeometry* geometry);
  void removeGeometry(KtCollisionGeometry* geometry);
  // Refreshes the stored bounds of every geometry of the fixed object.
  void updateFixedObject(KtPhysicsFixedObjectRecord* fixedObject);
  // Refreshes the stored bounds of every geometry of the body.
  void updateBody(KtPhysicsSimBody* body);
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

  KtPhysicsSimulation* simulation;
  uint64_t groupRows[kPhysicsGroupCount];

private:
  KtMutex m_mutex;
  KtCollisionEndpoint* m_head = nullptr;  // chain of the entered geometries' x-lower endpoints
  uint32_t m_geometryCount = 0;
};
