// What the bubble projectiles share: their run-time state, a kinematic flight over the track
// (side probes keep them on the ground, gravity takes them off it, a ray along the move finds
// the surfaces they run into and reports them as terrain contacts), the karts and weapons their
// kart sphere's body overlaps, the state sends and a remote copy's smoothing.
#pragma once

#include "framework/network/net_rate_limit_manager.h"
#include "network/net_kinematic_smoothing.h"
#include "weapons/weapons/bubble_presentation.h"
#include "weapons/weapons/weapon_body.h"
#include "weapons/weapons/weapon_powerup_component.h"

#include "base/math/kt_quaternion.h"

#include <cstdint>

class KtPhysicsGeometry;
struct SurfaceMaterialProperties;

// The ground probes under a projectile: 0 ahead, 1 and 2 the sides.
struct BubbleGroundProbes {
  struct Entry {
    KtVector4 point;
    KtVector4 normal;
    uint8_t hit = 0;
    float fraction = 1.0f;
  };
  Entry entries[3];
  bool sidesHit() const { return entries[1].hit != 0 && entries[2].hit != 0; }
};

// The flight's sizes, read by each class from its own game values.
struct ProjectileFlightValues {
  float terrainRadius = 0.0f;
  float kartRadius = 0.0f;
  float rearDistance = 0.0f;  // sideways spread of the side probes
  float rearDepth = 0.0f;     // their depth; the hover's depth factor
  float stickyHeight = 0.0f;  // hover height
  float stickyPower = 0.0f;
  float gravityPower = 0.0f;
};

// What one cast met.
struct BubbleRayHit {
  KtVector4 position;
  KtVector4 normal;
  float fraction = 1.0f;
  KtPhysicsGeometry* geometry = nullptr;
  const SurfaceMaterialProperties* surface = nullptr;  // null: no material, met as a wall
};

class ProjectileWeaponComponent : public WeaponPowerupComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr float kFallFloor = -100.0f;
  static constexpr float kPushOut = 1.1f;
  // Casts from to to against the static collision; true on a hit. Tests script their own.
  using RayCast = bool (*)(void* context, const KtVector4& from, const KtVector4& to, BubbleRayHit& out);

  explicit ProjectileWeaponComponent(RaceSystemWeapons* system = nullptr, KtPhysicsWorld* world = nullptr);

  void setTransform(const KtMatrix4& transform) override;
  KtVector4 getPosition() const override { return {position.x, position.y, position.z, 0.0f}; }
  void applyNetworkState(const WeaponNetState& state) override;
  void startNetworkSync() override { (void)smoothing.initialise(); }
  void stopNetworkSync() override {
    smoothing.shutdown();
    (void)sendTicket.unregister();
  }
  // The class's effect handles named anew and its two ribbon trails made.
  void initEffects() override { presentation.bind(*this, effectValues()); }
  void applyBloom() override { (void)setBloomModifier(effectValues().bloomPart, effectValues().bloom); }
  void onDeactivating() override {
    presentation.unbind();  // the base destroys the ribbons
    body.destroy();
    terrainSphere = nullptr;
  }
  // A terrain contact of the terrain sphere: the side it is on gives the normal and the
  // surface; a contact it is not part of, or one it moves away from, changes nothing.
  void onContact(const KtPhysicsContact& contact, uint32_t frameStamp, bool isNew) override;
  void setRayCast(RayCast cast, void* context) {
    m_cast = cast;
    m_castContext = context;
  }
  bool castRay(const KtVector4& from, const KtVector4& to, BubbleRayHit& out) const;

  // The rotation of orientation with the origin at position.
  KtMatrix4 frame() const;
  // position and orientation from m (its axes unit and orthogonal).
  void placeAt(const KtMatrix4& m);
  // The kart sphere's karts (the first one hit ends the visit) and weapons, every update, as the
  // sphere's overlaps at the bubble's current place.
  void checkContacts();
  // The kart sphere, the terrain sphere and the tagged sphere built, or kept when they stand.
  void buildBody();
  static constexpr uint32_t kKartSphere = 0, kTerrainSphere = 1, kTagSphere = 2;
  static float kartSpeed(const Kart& kart);
  static KtMatrix4 kartFrame(const Kart& kart);
  static KtQuaternion quaternionOf(const KtMatrix4& m);
  // A speed pair; a minimum above the maximum is logged and taken as the maximum.
  static void readSpeedLimits(const char* minKey, const char* maxKey, float& minimum, float& maximum);
  // A bool entry (a number other than 0 counts as true); false when missing.
  static bool readFlag(const char* key);
  // Not ghosted, no hit reaction, and not the owner while it is protected.
  bool canHit(const Kart& kart) const;

  KtPhysicsGeometry* terrainSphere = nullptr;  // the body's terrain sphere, whose contacts reach onContact
  BubbleGroundProbes groundProbes;
  uint8_t onGround = 0;
  float groundStateTime = 0.0f;
  float verticalSpeed = 0.0f;
  KtVector4 velocity;
  float speed = 0.0f;
  KtVector4 position{0.0f, 0.0f, 0.0f, 1.0f};
  KtQuaternion orientation;
  KtVector4 previousPosition{0.0f, 0.0f, 0.0f, 1.0f};
  KtQuaternion previousOrientation;
  uint8_t firedBackwards = 0;
  NetKinematicSmoothing smoothing{kNetSmoothTyre};
  // The send-rate limiter's "tyre" kind paces the motion sends; a parked projectile gives it back.
  static constexpr int32_t kTicketKind = 1;
  NetRateLimitTicket sendTicket{kTicketKind};
  BubblePresentation presentation;
  // The kart sphere (what it overlaps are the karts and weapons it touches), the terrain sphere
  // (its contacts with the track are the terrain contacts) and the tagged sphere (the class's
  // material, whose rule meets the other weapons' tagged spheres).
  WeaponBody body;

protected:
  // The class's share of a terrain contact, with the normal facing the projectile.
  virtual void touchTerrain(const KtPhysicsContact& contact, const KtVector4& n, const SurfaceMaterialProperties* surface) = 0;
  // A weapon the kart sphere touches (live, owned here, not this one).
  virtual void touchWeapon(WeaponPowerupComponent& other) = 0;
  virtual const ProjectileFlightValues& flightValues() const = 0;
  // The tag of the class's material ("HOME", "RICO").
  virtual uint32_t physicsTag() const = 0;
  virtual const BubbleEffectValues& effectValues() const = 0;
  // The trail and ribbons follow the bubble; the sound moves with it while it is out.
  void updatePresentation();
  // Side probes, ground state, and gravity down to floor while off the ground.
  void flightStep(float dt, float floor);
  // The move of one step with the hover correction; the ray along it reports the terrain met.
  void move(float dt);
  // The launch frame: the owner's body moved by offset along its own axes, turned half a turn
  // when fired backwards.
  KtMatrix4 launchFrame(const KtVector4& offset) const;
  // The owner's speed, added to speed when asked and above 0.
  void addOwnerSpeed(bool add);
  // Body at rest on the remote copy: smoothing toward the received states.
  void remoteStep(float dt);
  void sendState(float dt);
  // "WEAPONHIT" for a hit applied on kart: the use's kind, the owner, the contact count and
  // distance, the carried tag and the victim's state.
  void postWeaponHit(Kart& kart, uint32_t backwards, uint32_t count, float distance, uint32_t victimState) const;
  void park();
  void applyTransform();
  // The ground frame: up n, forward the travel direction made perpendicular to it; nothing
  // without a direction.
  void alignToGround(const KtVector4& n, const KtVector4& forward);

private:
  void probeSides(const KtMatrix4& axes);
  RayCast m_cast = nullptr;
  void* m_castContext = nullptr;
};
