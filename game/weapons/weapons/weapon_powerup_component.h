// The base of every weapon a used power-up puts into the world: a pooled component with the
// launch record, the age clock, registration with the weapons race system, the network identity
// that says which peer simulates it, platform tracking, ribbons and the clash report. The
// classes fill in the per-weapon state machine (slots from isEffective on).
#pragma once

#include "camera_audio/world_animation/parent_transform_broadcaster.h"
#include "kart/kart_holder.h"
#include "kart/weapon_launch_record.h"
#include "weapons/spawning/world_object_spawn_system.h"

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class Kart;
class KtModelComponent;
class KtPhysicsWorld;
struct ParticleEffectHandle;
class DistanceEffectComponent;
struct GameValueEntry;
class RibbonComponent;
struct AudioSoundObject;
class RaceSystemWeapons;
class SplineAnimationComponent;
struct KtPhysicsContact;

enum WeaponType : int32_t {
  kWeaponRicochetProjectile = 0,
  kWeaponHomingProjectile = 1,
  kWeaponEnergyProjectile = 2,
  kWeaponOilSlick = 3,
  kWeaponBalloon = 4,
  kWeaponSafetyCar = 5,
  kWeaponShockwave = 6,
  kWeaponRainCloud = 7,
  kWeaponBottleRocket = 8,
  kWeaponNone = 9,
};

// What a peer sends of a moving weapon (messages 19-21), as the classes read it.
struct WeaponNetState {
  KtMatrix4 transform;
  KtVector4 velocity;  // w 0
  float time = 0.0f;   // the sender's race time
  bool fixed = false;  // the weapon came to rest
};

// One effect of a weapon from the game values "weapon.VFX.<weapon>.<effect>.effectName" and
// ".offsetX/Y/Z" (a missing one reads as empty or 0).
struct WeaponEffectValues {
  char name[32] = {};
  float offset[3] = {};  // along the right, up and forward axes of the frame it follows
  void load(const char* weapon, const char* effect);
  // The frame moved by the offset along its own axes.
  KtMatrix4 placed(const KtMatrix4& frame) const;
  // Names each handle after its effect on the karts' effect pool; a slot an earlier flight kept
  // goes back first.
  static void bindHandles(ParticleEffectHandle* handles, const WeaponEffectValues* values, uint32_t count);
};

// The four influences of a projectile's state arbitration, from "weapon_projectile_arbitration".
struct WeaponArbitrationInfluences {
  const GameValueEntry* stickyFirst = nullptr;
  const GameValueEntry* stickySecond = nullptr;
  const GameValueEntry* nonStickyFirst = nullptr;
  const GameValueEntry* nonStickySecond = nullptr;
};

class WeaponPowerupComponent : public IManagedObject, public IParentTransformListener, public KartHolder {
  KT_DECLARE_TYPE()

public:
  explicit WeaponPowerupComponent(RaceSystemWeapons* system = nullptr, KtPhysicsWorld* world = nullptr);
  ~WeaponPowerupComponent() override;

  void* getInterface(const KtObjectTypeInfo* interfaceType) override;
  // Age 0, register with the weapons system, place at the object's transform, start the
  // network sync and the effects.
  KtErrorCode activate() override;
  // Ribbons destroyed, unregistered, network sync stopped.
  KtErrorCode deactivate() override;
  // The launch record from the context, age 0, the owner's identity; then launch.
  void applySpawnContext(const WOSSSpawnContext& context) override;
  // Back in the free list: the class's farewell, the debug camera's slots on it cleared, start state.
  void reset() override;
  // Age, the platform probe, the class's state; the platform delta is spent afterwards.
  void update(float dt) override;
  void parentTransformChanged(const KtMatrix4& previous, const KtMatrix4& next) override;
  void parentGone(const ParentTransformBroadcaster* platform) override {
    if (platform == parentPlatform) parentPlatform = nullptr;
  }

  // The per-weapon slots.
  virtual bool isEffective() const { return true; }
  virtual void setTransform(const KtMatrix4& transform) { (void)transform; }
  virtual void applyNetworkState(const WeaponNetState& state) { (void)state; }
  // Message 22 reached this weapon: the hit is confirmed on this device.
  virtual void applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) {
    (void)kart, (void)record, (void)position, (void)victimState;
  }
  void applyHit(Kart& kart) { (void)hitKart(kart); }
  virtual void setParameter(float value) { (void)value; }
  virtual KtVector4 getPosition() const { return activeTransform().col[3]; }
  virtual void startNetworkSync() {}
  virtual void resetState() {}
  // Starts the weapon once its launch record is in place.
  virtual void launchWeapon() {}
  virtual void clearState() {}
  virtual void updateState(float dt) { (void)dt; }
  virtual void onContact(const KtPhysicsContact& contact, uint32_t frameStamp, bool isNew) {
    (void)contact, (void)frameStamp, (void)isNew;
  }
  // 1 when the hit lands (or is left to the weapon's own device).
  int32_t hitKart(Kart& kart) override {
    (void)kart;
    return 0;
  }
  virtual void stopNetworkSync() {}
  virtual void initEffects() {}
  // The model's bloom (the top tier only). Set once the spawn pool has linked the object, through
  // which the model is found: at activation the link is not there yet.
  virtual void applyBloom() {}
  void onTakenFromPool() override { applyBloom(); }
  virtual void onDeactivating() {}
  // A word some objects send their weapon; no class acts on it.
  virtual void onAuxiliaryEvent(int32_t value) { (void)value; }
  // Age 0, start state, placed at the object's transform (for the in-use lists, which never hold
  // a weapon).
  void prepareForReuse();

  // 1 when this peer simulates the weapon: offline, or when the local peer launched it.
  bool isOwnerLocal() const;
  // Back to the pool (the peers are told); logged, and a weapon outside a pool is only marked.
  void despawn();
  // Switches platform tracking; the platform is found again by the next probe.
  void setParentTracking(bool on);
  // A ribbon trail object of the effect, kept for deactivation; null when none was made (and
  // then not kept).
  KtWorldObjectHandle spawnRibbonEffect(const char* effectName);
  // The model part's "m_bloomModifier" set to (value, 0, 0, 0) on every level of detail, on the
  // top performance tier only; false (nothing set) below it, without the part or the parameter.
  static bool setBloomModifier(KtModelComponent* model, const char* part, float value, int32_t tier);
  // The same on the weapon's own model at the device's tier.
  bool setBloomModifier(const char* part, float value);
  static constexpr int32_t kBloomTier = 3;
  // The ribbon component of an object spawnRibbonEffect made; null for none.
  static RibbonComponent* findRibbonComponent(KtWorldObjectHandle object);
  // A handle on the karts' shared effect pool named after effectName; a slot it kept goes back first.
  static void initEffectHandle(ParticleEffectHandle& handle, const char* effectName);
  // Frees the handle's pooled instance.
  static void releaseEffectHandle(ParticleEffectHandle& handle);
  // Plays the effect, or stops it without keeping its instance.
  static void setEffectPlaying(ParticleEffectHandle& handle, bool play);
  // The influences of instanceName in "weapon_projectile_arbitration.<suffix>" (no suffix: the
  // collection itself); a missing instance leaves entries without values.
  static void loadArbitrationInfluences(WeaponArbitrationInfluences& out, const char* instanceName, const char* suffix);
  // A weapon's sound cue on its sound object: the cue in the first and third event slots, none
  // in the others, category 8, levels 1 and 2, at the object's position unless told otherwise.
  // Without an audio player or a sound object the weapon is silent.
  static void postCue(AudioSoundObject* object, int32_t cue, bool positioned = true);
  // Message 23 for two weapons that ended each other; none against a safety car or without
  // the reference kart. The second party is the younger weapon, or the reporter at equal age
  // or against a bottle rocket.
  void reportWeaponClash(const WeaponPowerupComponent& other);
  // A geometry contact: only while the weapon is out of its pool.
  static void onGeometryContact(WeaponPowerupComponent* weapon, const KtPhysicsContact& contact, uint32_t frameStamp, bool isNew);
  // Out of the pool and not released.
  bool isLive() const { return instance != nullptr && instance->released == 0; }
  // Where the object stands: the pool's control, else the last transform set.
  KtMatrix4 activeTransform() const;
  // Where the weapon's platform probe casts; tests replace it.
  using PlatformProbe = ParentTransformBroadcaster* (*)(void* context, const KtVector4& from, const KtVector4& to);
  void setPlatformProbe(PlatformProbe probe, void* context) {
    m_platformProbe = probe;
    m_platformProbeContext = context;
  }

  // The contact rules of the projectile classes.
  void onHeldKartEvent(uint32_t eventId) override;
  // A reset kart is let go where it stands; the weapon despawns.
  void onHeldKartReset(Kart& kart) override {
    (void)kart;
    despawn();
  }
  static void resolveWeaponHit(WeaponPowerupComponent* a, WeaponPowerupComponent* b);

  RaceSystemWeapons* system;
  KtPhysicsWorld* physicsWorld;
  int32_t weaponType = kWeaponNone;
  WeaponLaunchRecord launch;
  float age = 0.0f;
  float ownerProtection = 0.0f;
  uint32_t ownerPeerId = 0;
  uint32_t ownerSequence = 0;
  DistanceEffectComponent* distanceEffect = nullptr;  // the object's, found at activation (may be null)
  uint8_t followParent = 0;
  uint8_t parentMoved = 0;
  ParentTransformBroadcaster* parentPlatform = nullptr;
  KtMatrix4 parentDelta;  // identity but for the platform's movement since the last update
  KtMatrix4 lastTransform;  // set by setTransform's callers when no pool control reads it
  static constexpr uint32_t kMaxRibbons = 4;
  KtWorldObjectHandle ribbonInstances[kMaxRibbons] = {};
  uint32_t ribbonCount = 0;

  // Read by the contact rules.
  Kart* ownerKart = nullptr;
  int32_t hitPriority = 0;
  uint8_t active = 1;      // 0: no active state yet
  uint8_t removing = 0;    // its world object is being removed
  uint8_t finalState = 0;  // set once it has been hit
  float ricochetTimeLeft = 0.0f;

private:
  void probePlatform();
  DistanceEffectComponent* findDistanceEffect() const;
  PlatformProbe m_platformProbe = nullptr;
  void* m_platformProbeContext = nullptr;
};

// What the projectile classes were asked by the contact rules, in order: the last 32 impacts,
// removals and held-kart events (their classes act on them as they land).
struct WeaponActionLog {
  struct Action {
    char kind;  // 'H' impact of a on b, 'R' removal of a, 'E' an event of the kart a holds
    const WeaponPowerupComponent* a;
    const WeaponPowerupComponent* b;
    uint32_t eventId = 0;  // 'E' only
  };
  static constexpr uint32_t kKept = 32;
  static WeaponActionLog& get();
  void clear() { count = 0; }
  void add(char kind, const WeaponPowerupComponent* a, const WeaponPowerupComponent* b, uint32_t eventId = 0) {
    actions[count++ % kKept] = {kind, a, b, eventId};
  }

  Action actions[kKept] = {};
  uint32_t count = 0;
};
