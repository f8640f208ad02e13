// A weapon's physics presence: a rigid body out of the simulation, moved by transform, or put in
// it for a fall the step moves. What a sensor shape touches comes from the world's broadphase pairs through its
// gather, filtered by the collision groups, so a weapon meets the karts' boxes and the other
// weapons' shapes the way the physics step sees them; a solid shape's contacts come from the
// step itself, to its callback and its material's rule, and push nothing.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class Kart;
class KtPhysicsGeometry;
class KtPhysicsRigidBody;
class KtPhysicsWorld;
class WeaponPowerupComponent;

struct WeaponBodyShape {
  enum Kind : uint8_t { kSphere, kCylinder, kCube };
  Kind kind = kSphere;
  float radius = 0.0f;      // a cube's half side
  float halfLength = 0.0f;  // cylinders, along the weapon's up axis
  KtVector4 offset;         // in the weapon's frame
  uint32_t group = 4;
  uint32_t tag = 0;  // a material tag (KtPhysics::makeTag), 0 for none
  // 1: a solid shape whose contacts the physics step reports (never solves): the terrain spheres,
  // contact cylinders and tagged spheres; 0: a sensor only gathers see
  uint8_t solid = 0;
  uint8_t reports = 0;  // 1: its contacts reach the weapon's onContact (a solid shape only)

  bool operator==(const WeaponBodyShape& o) const {
    return kind == o.kind && radius == o.radius && halfLength == o.halfLength && offset.x == o.offset.x &&
           offset.y == o.offset.y && offset.z == o.offset.z && group == o.group && tag == o.tag && solid == o.solid &&
           reports == o.reports;
  }
};

// What a gathered geometry belongs to: a kart or another weapon, exactly one of them set.
struct WeaponBodyContact {
  Kart* kart = nullptr;
  WeaponPowerupComponent* weapon = nullptr;
};

class WeaponBody {
public:
  static constexpr uint32_t kMaxShapes = 3;
  // Meets the karts' boxes (groups 1 and 6) and other group-4 shapes; none of the rays' groups
  // meets it, so no wheel, camera or weapon probe ever stands on a weapon.
  static constexpr uint32_t kWeaponGroup = 4;
  // Meets the track and the movers: the terrain spheres and contact cylinders.
  static constexpr uint32_t kTerrainGroup = 5;
  // Meets only itself: the tagged spheres, whose materials' rules decide the weapons' clashes.
  static constexpr uint32_t kTagGroup = 13;

  WeaponBody() = default;
  ~WeaponBody() { destroy(); }
  WeaponBody(const WeaponBody&) = delete;
  WeaponBody& operator=(const WeaponBody&) = delete;

  // The body at transform with the shapes, its geometries' user word owner (the weapon's world
  // object, through which the others find the weapon); the reporting shapes' contacts go to
  // weapon's onContact. The same shapes keep the body; other shapes build it again. Nothing
  // without a world; 12 (logged) when the world has no room, leaving no body.
  [[nodiscard]] KtErrorCode build(KtPhysicsWorld* world, const WeaponBodyShape* shapes, uint32_t count, uintptr_t owner,
                                  const KtMatrix4& at, WeaponPowerupComponent* weapon = nullptr);
  void destroy();
  // Teleports the body and refreshes its broadphase entries, so the next gather sees it there.
  void moveTo(const KtMatrix4& m);
  // Into the simulation with velocity: the step moves it, and its solid shapes' contacts are
  // solved as any body's (a falling weapon stops on the road). Out of it again: still, and its
  // contacts only reported.
  void setSimulated(bool simulated, const KtVector4& velocity = KtVector4{});
  bool isSimulated() const;
  // Where the last step left a simulated body, and its velocity; the velocity given to the next.
  void readBack(KtVector4& position, KtVector4& velocity) const;
  void setVelocity(const KtVector4& velocity);
  bool exists() const { return m_body != nullptr; }
  // A shape that is not queryable meets nothing: neither gathers nor the step's contacts see it.
  void setQueryable(uint32_t shape, bool queryable);
  KtPhysicsGeometry* geometry(uint32_t shape) const { return shape < m_count ? m_geometries[shape] : nullptr; }
  KtPhysicsRigidBody* getRigidBody() const { return m_body; }

  // The karts and weapons overlapping the shape now, in the broadphase's order; a kart once
  // however many of its boxes touch. Geometries of neither are passed over. The count written.
  uint32_t gather(uint32_t shape, WeaponBodyContact* out, uint32_t capacity) const;
  // The kart or weapon a geometry's user word names.
  static WeaponBodyContact ownerOf(const KtPhysicsGeometry* geometry);

private:
  KtPhysicsWorld* m_world = nullptr;
  KtPhysicsRigidBody* m_body = nullptr;
  KtPhysicsGeometry* m_geometries[kMaxShapes] = {};
  WeaponBodyShape m_shapes[kMaxShapes];
  uint32_t m_count = 0;
  uintptr_t m_owner = 0;
  WeaponPowerupComponent* m_weapon = nullptr;
};
