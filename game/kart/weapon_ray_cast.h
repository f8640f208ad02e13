// One ray of a weapon into the physics world and what it met, with the surface read as the karts
// read it. Every weapon's own probe (which tests replace) answers through it.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

class KtPhysicsGeometry;
class KtPhysicsWorld;
struct SurfaceMaterialProperties;

struct WeaponRayHit {
  KtVector4 position;
  KtVector4 normal;
  float fraction = 1.0f;
  KtPhysicsGeometry* geometry = nullptr;
  const SurfaceMaterialProperties* surface = nullptr;  // null: no material

  // A surface without material is not driveable.
  bool driveable() const;
  // A speed pad or a super boost.
  bool boost() const;
};

// The mask of the groups the ray meets, or kStaticWorldOnly for the static world alone. False when
// nothing is met or there is no world.
constexpr uint32_t kStaticWorldOnly = 0xffffffffu;
bool weaponCastRay(KtPhysicsWorld* world, const KtVector4& from, const KtVector4& to, uint32_t groups, WeaponRayHit& out);
