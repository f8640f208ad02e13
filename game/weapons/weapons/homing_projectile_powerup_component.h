// The homing projectile (the red bubble): it follows the track while it searches a widening
// cone ahead for the best opponent, locks on, steers at that kart and matches its speed. A
// grazing wall turns it along the wall, a steeper one bursts it; an owner with the pass-through
// perk sends it through two karts that are not leading before the third ends it.
#pragma once

#include "weapons/steering/projectile_steering.h"
#include "weapons/weapons/projectile_weapon_component.h"

#include <cstdint>

// The bubble's game values, read once when the weapons system loads its tuning (a missing one
// is 0 or false).
struct HomingTuning {
  float startCooldown = 0.0f;
  float offsetY = 0.0f;
  float offsetZFront = 0.0f;
  float offsetZRear = 0.0f;
  float speedStarting = 0.0f;
  bool speedAddKartSpeed = false;
  float maxSpeed = 0.0f;
  float minSpeed = 0.0f;  // never above maxSpeed (clamped at load, logged)
  float targettingSpeedMult = 0.0f;
  ProjectileFlightValues flight;
  BubbleEffectValues effects;  // the "redbubble" group
  static HomingTuning& get();
};

class HomingProjectilePowerupComponent : public ProjectileWeaponComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kRearPerk = 14;  // writable perk flags of the owner's entrant
  static constexpr uint32_t kPassThroughPerk = 21;
  static constexpr uint32_t kMaxPassed = 2;
  static constexpr float kLaunchTime = 0.4f;
  static constexpr float kMaxLead = 800.0f;          // the owner's largest lead over a target
  static constexpr float kMaxDistanceSquared = 1600.0f;
  static constexpr float kNarrowCone = 0.9238795f;   // cos 22.5 degrees
  static constexpr float kWideCone = 0.0707372f;     // cos 1.5 radians
  static constexpr float kSearchRate = 4.0f;         // the cone is full after 0.25 s
  static constexpr float kThrustWeight = 500.0f, kSideWeight = 700.0f, kBaseSpeed = 45.0f;
  static constexpr double kBurstWall = 0.1736482176681379;  // cos 80 degrees
  // Sound cues: the launch pair on its sound object, the lock-on for the target's entrant, the
  // hit on the hit kart, the end on its sound object.
  enum Cue : int32_t { kCueLaunch = 43, kCueFlight = 44, kCueHit = 45, kCueEnd = 46, kCueLockOn = 47 };

  explicit HomingProjectilePowerupComponent(RaceSystemWeapons* system = nullptr, KtPhysicsWorld* world = nullptr);
  ~HomingProjectilePowerupComponent() override;
  static void loadGameValues();

  void launchWeapon() override;
  void updateState(float dt) override;
  void resetState() override;
  void clearState() override;
  // The gravity boxes' modifier on the fall-speed floor (1 when the bubble leaves one).
  void setParameter(float value) override { gravityModifier = value; }
  int32_t hitKart(Kart& kart) override;
  void applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) override;

  // The speed rule, the three behaviours and the lock-on machine.
  void updateHoming(float dt);
  // The lowest-scoring candidate in the cone, or null.
  Kart* selectTarget();
  // The nearest kart ahead on the track, else the first after the line; null when none.
  Kart* findTrackKartAhead();
  bool passed(const Kart* kart) const { return kart != nullptr && (hitKarts[0] == kart || hitKarts[1] == kart); }
  // The owner's lead over the kart in race distance.
  float ownerLead(const Kart& kart) const;

  float maxSpeed = 0.0f;
  uint32_t hitCount = 0;
  Kart* hitKarts[kMaxPassed] = {};
  ThrustSteering thrustSteering;
  SplineSteering splineSteering;
  TargetSteering targetSteering;
  float searchWeight = 0.0f;
  int32_t lockState = 0;
  float lockTime = 0.0f;
  Kart* homingTarget = nullptr;
  float gravityModifier = 1.0f;
  float launchTimer = 0.0f;
  uint32_t bursts = 0;

protected:
  void touchTerrain(const KtPhysicsContact& contact, const KtVector4& n, const SurfaceMaterialProperties* surface) override;
  void touchWeapon(WeaponPowerupComponent& other) override;
  const ProjectileFlightValues& flightValues() const override { return HomingTuning::get().flight; }
  uint32_t physicsTag() const override;
  const BubbleEffectValues& effectValues() const override { return HomingTuning::get().effects; }

private:
  void steer(float dt);
  // Whether a kart may be followed at all: not passed, no hit reaction, not too far behind,
  // not ghosted.
  bool followable(const Kart& kart) const;
  // The loss tests; lockTime and searchWeight move on while the target stays followable.
  bool keepsLock(float dt);
  bool candidate(const Kart& kart, float bound, float& score) const;
  bool visible(const Kart& kart) const;
};
