// The weapons' ray into the physics world.
#include "kart/weapon_ray_cast.h"

#include "kart/kart_physics.h"
#include "physics/kt_physics_ray_query.h"
#include "track/surface_material_properties.h"

// Casts one weapon ray and turns the physics result into a WeaponRayHit, whose two questions look
// only at the surface found. A missing surface answers no to both.
bool WeaponRayHit::driveable() const { return surface != nullptr && surface->driveable != 0; }

bool WeaponRayHit::boost() const { return surface != nullptr && (surface->speedPad != 0 || surface->superBoost != 0); }

bool weaponCastRay(KtPhysicsWorld* world, const KtVector4& from, const KtVector4& to, uint32_t groups, WeaponRayHit& out) {
  if (world == nullptr) return false;
  KtPhysicsRayQuery query;
  query.setWorld(world);
  KtPhysicsRayResult result;
  const int32_t hit = groups == kStaticWorldOnly ? query.castRayStatic(from, to, result) : query.castRay(from, to, result, groups);
  if (hit == 0) return false;
  // out is written only after a hit, so on false it still holds what the caller had in it.
  out.position = result.hitPosition;
  out.normal = result.hitNormal;
  out.fraction = result.fraction;
  out.geometry = result.hitGeometry;
  out.surface = KartPhysics::surfaceOf(result);
  return true;
}
