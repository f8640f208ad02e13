// The kart's presence in the physics world: one body with a kart-to-world and a kart-to-kart
// box, four wheel rays a frame that give the ground plane, the clearance and the airborne
// word, the karts it touches and the contact listeners. The handling reads and writes the
// body's velocities through it; the engine only integrates and resolves contacts.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_quaternion.h"
#include "base/math/kt_vector4.h"
#include "framework/message_system.h"
#include "physics/kt_physics_ray_query.h"

#include <cstdint>

class Kart;
class KtGameComponentHierarchy;
class KtPhysicsGeometry;
class KtPhysicsRigidBody;
class KtPhysicsWorld;
class KartSkidMarksSystem;
class ParentTransformBroadcaster;
struct KartClassParameters;
struct KtPhysicsContact;
struct KtPhysicsMaterial;
struct SurfaceMaterialProperties;

// One wheel's ray result, or its accepted ground contact.
struct KartWheelContact {
  KtPhysicsRayResult ray;
  KtVector4 point;        // world contact point
  KtVector4 normal;       // world contact normal
  KtVector4 localNormal;  // the normal in the kart's frame
  uint8_t valid = 0;
  uint8_t fresh = 0;
  uint16_t surfaceWord = 0;
  float distanceSquared = 0.0f;  // from the ray start to the hit
  const SurfaceMaterialProperties* surface = nullptr;
  float age = 0.0f;
  int32_t skidStrip = -1;
  // The moving platform the ray struck, found while its geometry surely existed: a ray kept from
  // an earlier frame may name geometry that has gone since (a detail zone unloaded).
  ParentTransformBroadcaster* platform = nullptr;

  // Not a contact any more; fresh marks that this frame's cast said so.
  void invalidate() {
    valid = 0;
    fresh = 1;
    surface = nullptr;
    age = 0.0f;
    platform = nullptr;
  }
};

// The "COLLISIONWITHTERRAIN" message: a kart touched the world, with the contact's intensity
// (ten times its speed ratio, at most 10).
struct KartTerrainCollisionMessage {
  MessageRecord header;
  float intensity = 0.0f;
  Kart* kart = nullptr;
};

// A contact listener: (contact position, kart, user, other geometry, position, normal pointing
// into the kart, the other side's material (null: none), isNew, the contact's solved impulse).
using KartContactListener = void (*)(const KtVector4& position, Kart* kart, void* user, KtPhysicsGeometry* other,
                                     const KtVector4& contactPosition, const KtVector4& normal,
                                     const KtPhysicsMaterial* otherMaterial, int32_t isNew, float impulse);

class KartPhysics {
public:
  static constexpr int32_t kListenerSlots = 11;
  static constexpr uint32_t kMaxTouching = 12;
  static constexpr uint32_t kWorldGroup = 1;
  static constexpr uint32_t kKartGroup = 6;
  static constexpr uint32_t kRayGroup = 3;
  static constexpr float kNoGround = 9999.0f;

  KartPhysics();

  // Stores the links and creates the body (a rebuild after a bad transform calls it again).
  [[nodiscard]] KtErrorCode initialise(Kart* owner, KtPhysicsWorld* physicsWorld, KartClassParameters* params);
  [[nodiscard]] KtErrorCode create();
  // The body (with both boxes) goes back to the world.
  void shutdown();
  // Places the body at transform and puts it into the simulation.
  void activate(const KtMatrix4& transform);
  void deactivate();
  // Back on the ground's defaults: in the air, velocities and forces cleared.
  void reset();
  // Once a frame: wheel probes, ground plane, grounded test, touching karts. forwardSpeed is the
  // handling's local forward speed (walls need a minimum); probeAll forces four probes.
  void update(float dt, float forwardSpeed, bool probeAll);

  // Body wrappers; without a body the getters give identity or zero and setters do nothing.
  KtMatrix4 getTransform() const;
  void setTransform(const KtMatrix4& transform);
  KtVector4 getLinearVelocity() const;
  KtVector4 getAngularVelocity() const;
  void setLinearVelocity(const KtVector4& v);
  void setAngularVelocity(const KtVector4& v);
  void setGravityScale(float scale);
  float getGravityScale() const { return gravityScale; }
  float getMass() const;
  // The body's position before the last step, and its inertia frame (identity without a body).
  KtVector4 getPreviousPosition() const;
  KtMatrix4 getInertiaFrame() const;
  void applyImpulse(const KtVector4& impulse);
  // Both boxes to group (ghosting passes 7), and back to 1 and 6.
  void setCollisionGroup(uint32_t group);
  void restoreCollisionGroups();
  // The boxes' pairs and contact caches go (a kart placed anew keeps nothing of where it was).
  void forgetContacts();
  // The first free slot, or -1 with nothing stored when all are taken.
  int32_t addContactListener(KartContactListener listener, void* user);
  // The geometries touching the kart-to-kart box; 22 without the box.
  [[nodiscard]] KtErrorCode getTouchingGeometries(KtPhysicsGeometry** out, uint32_t capacity, uint32_t& count) const;
  // The half extents and local transform of the boxes from the tuning alone.
  static void getCollisionBox(const KartClassParameters& params, KtVector4& halfExtents, KtMatrix4& local);
  // The wheel hubs in the kart frame (fl, fr, br, bl); a hub at the origin is never probed.
  void setWheelPosition(int32_t wheel, const KtVector4& local) { wheelPositions[wheel] = local; }
  const KtVector4& getWheelPosition(int32_t wheel) const { return wheelPositions[wheel]; }
  // The surface under a ray hit; null for none or an unknown material.
  static const SurfaceMaterialProperties* surfaceOf(const KtPhysicsRayResult& hit);
  // Whether every element of m is a finite number.
  static bool isFinite(const KtMatrix4& m);
  // The frame counter that spreads computer karts' probes over two frames.
  static void advanceFrame() { ++s_frame; }
  // Back to frame 0, so a scenario's probe pattern does not hang on what ran before it.
  static void resetFrame() { s_frame = 0; }

  KtVector4 halfExtents;
  KtVector4 rotation;
  KtVector4 offset;
  float shellRadius = 0.0f;
  Kart* kart = nullptr;
  KartClassParameters* parameters = nullptr;
  KtGameComponentHierarchy* touchingObjects[kMaxTouching] = {};
  uint32_t touchingCount = 0;
  KtPhysicsGeometry* worldBox = nullptr;
  KtPhysicsGeometry* kartBox = nullptr;
  KtPhysicsRigidBody* body = nullptr;
  KtPhysicsWorld* world = nullptr;
  KartWheelContact probes[4];
  KartWheelContact ground[4];
  float groundClearance = kNoGround;
  KtVector4 groundCentre{0.0f, 0.0f, 0.0f, 1.0f};
  KtQuaternion groundOrientation;
  KtVector4 groundNormal{0.0f, 1.0f, 0.0f, 0.0f};
  KtVector4 heldGroundNormal{0.0f, 1.0f, 0.0f, 0.0f};
  KtVector4 groundPoint;
  int32_t inAir = 1;
  int32_t wasInAir = 0;
  KtVector4 lastPosition;
  KtVector4 positionDelta;
  float collisionSoundTimer = 0.0f;
  KartContactListener contactListeners[kListenerSlots] = {};
  void* contactListenerData[kListenerSlots] = {};
  bool superStickyUnder = false;  // a valid ground contact stands on a super-sticky surface
  bool touchingKart = false;
  KartSkidMarksSystem* skidMarks = nullptr;  // the race's skid marks; null lays none

  // Ground plane from the valid ground records (of four the farthest is dropped); false
  // without any.
  bool updateGroundPlane(const KtMatrix4& transform, float dt);
  // Whether the plane holds the kart: walls only above the minimum speed or when super-sticky,
  // and never a centre far below the body; sets the clearance.
  bool resolveGrounded(const KtMatrix4& transform, bool hasPlane, float forwardSpeed);

  // Rear wheels 2 and 3 lay strips while a grounded player kart accelerates on a fresh surface
  // contact; any failed condition ends a wheel's strip.
  void updateSkidMarks(const KtMatrix4& transform, int32_t skidType);

private:
  void probeWheel(int32_t wheel, const KtMatrix4& transform, float dt);
  void updateTouching();
  static void onContact(const KtPhysicsContact& contact, float stepLength, int32_t isNew, uintptr_t user);

  KtVector4 wheelPositions[4];
  float gravityScale = 0.0f;
  static uint32_t s_frame;
};
