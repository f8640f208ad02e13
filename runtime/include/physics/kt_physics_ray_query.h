// Segment casts for the game: the static track collision, the world's geometries, or both,
// answered with the nearest hit.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

class KtPhysicsGeometry;
class KtPhysicsWorld;

struct KtPhysicsRayResult {
  KtVector4 hitPosition;  // start + (end - start) x fraction, or the end point on a miss
  KtVector4 spare[2];
  KtVector4 hitNormal;  // meaningful only on a hit
  float fraction = 1.0f;
  uint32_t words[2] = {0, 0};
  uint32_t surfaceId = 0;
  KtPhysicsGeometry* hitGeometry = nullptr;
};

// Group byte of the world casts: bits 0-5 the group the ray acts as, bit 6 only geometries
// that belong to no body.
inline constexpr uint32_t kPhysicsRayStaticOnly = 1u << 6;

class KtPhysicsRayQuery {
public:
  void setWorld(KtPhysicsWorld* w) { world = w; }
  // The static track collision only; it misses until the track collision exists.
  int32_t castRayStatic(const KtVector4& start, const KtVector4& end, KtPhysicsRayResult& out) const;
  int32_t castRayObjects(const KtVector4& start, const KtVector4& end, KtPhysicsRayResult& out, uint32_t group) const;
  // Both; the world hit wins when the static cast missed or is farther (ties keep static).
  int32_t castRay(const KtVector4& start, const KtVector4& end, KtPhysicsRayResult& out, uint32_t group) const;
  // KtPhysics::castRayAll under the name the wheel rays' callers use.
  static KtPhysicsGeometry* castRayNearest(const KtVector4& start, const KtVector4& end, KtVector4& outNormal,
                                           float& outFraction, uint32_t& outSurfaceId, KtPhysicsWorld* world,
                                           uint32_t group);

  KtPhysicsWorld* world = nullptr;
};

namespace KtPhysics {
// castRay over world's static and object geometries with the result in outputs: the hit
// geometry, or null (fraction 1) when nothing is hit.
KtPhysicsGeometry* castRayAll(const KtVector4& start, const KtVector4& end, KtVector4& outNormal, float& outFraction,
                              uint32_t& outSurfaceId, KtPhysicsWorld* world, uint32_t group);
} // namespace KtPhysics
