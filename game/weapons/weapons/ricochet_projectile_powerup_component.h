// The ricochet projectile (the blue bubble): fired straight ahead, alone or in a volley, it runs
// along the track and bounces off walls, with a random turn when it meets one nearly head-on,
// until it hits a kart or another weapon ends it. It counts the walls and karts it met and the
// distance between them for the hit event.
#pragma once

#include "weapons/steering/projectile_steering.h"
#include "weapons/weapons/projectile_weapon_component.h"

#include "base/time/kt_random.h"

#include <cstdint>

// The bubble's game values, read once when the weapons system loads its tuning (a missing one
// is 0 or false).
struct RicochetTuning {
  float startCooldown = 0.0f;
  float offsetY = 0.0f;
  float offsetZFront = 0.0f;
  float offsetZRear = 0.0f;
  float speedReduction = 0.0f;
  float minSpeed = 0.0f;  // never above maxSpeed (clamped at load, logged)
  float maxSpeed = 0.0f;
  bool speedAddKartSpeed = false;
  ProjectileFlightValues flight;
  float twoSpreadAngle = 0.0f;  // degrees
  float threeSpreadAngle = 0.0f;
  float leftOffset[3] = {};  // x, y, z; a short list reads its missing values as 0 (logged)
  float rightOffset[3] = {};
  float middleOffset[3] = {};
  float bubbleImmuneTime = 0.0f;
  BubbleEffectValues effects;  // the "bluebubble" group, with its ricochet effect
  static RicochetTuning& get();
};

class RicochetProjectilePowerupComponent : public ProjectileWeaponComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kBackwardsPerk = 13;  // writable perk flags of the owner's entrant
  static constexpr uint32_t kWallEndPerk = 12;
  static constexpr uint32_t kSeed = 0x12345678;
  static constexpr double kPassingWall = 0.1736482176681379;  // cos 80 degrees
  static constexpr float kHeadOn = -0.5f;  // v . r below it: met less than 30 degrees from head-on
  // Sound cues: the launch pair and the end on its sound object, a steep wall's ricochet, the hit
  // on the hit kart.
  enum Cue : int32_t { kCueLaunch = 38, kCueFlight = 39, kCueHit = 40, kCueEnd = 41, kCueRicochet = 42 };

  explicit RicochetProjectilePowerupComponent(RaceSystemWeapons* system = nullptr, KtPhysicsWorld* world = nullptr);
  ~RicochetProjectilePowerupComponent() override;
  // Every key once; a minimum speed above the maximum and a short offset list are logged.
  static void loadGameValues();

  void launchWeapon() override;
  void updateState(float dt) override;
  void resetState() override;
  void clearState() override;
  // Counts the contact; on the owner's device the hit goes out and the bubble ends.
  int32_t hitKart(Kart& kart) override;
  // "WEAPONHIT" with the count and the distance.
  void applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) override;
  void bounceOffWall(const KtPhysicsContact& contact, const KtVector4& n);
  void settleOnGround(const KtVector4& n);

  float volleyImmunity = 0.0f;
  KtRandom random{kSeed};  // never reseeded: a pooled bubble continues its sequence
  uint8_t tagSphereQueryable = 1;
  ThrustSteering thrustSteering;
  // The ricochet record.
  KtVector4 lastBouncePosition;
  KtVector4 wallNormal;
  KtVector4 outgoingDirection;
  KtVector4 incomingDirection;
  int32_t ricochetCount = 0;
  KtVector4 launchPosition;
  float travelDistance = 0.0f;
  uint32_t sendRequests = 0;  // state sends asked for by contacts
  uint32_t ricochetSounds = 0;

protected:
  void touchTerrain(const KtPhysicsContact& contact, const KtVector4& n, const SurfaceMaterialProperties* surface) override;
  void touchWeapon(WeaponPowerupComponent& other) override;
  const ProjectileFlightValues& flightValues() const override { return RicochetTuning::get().flight; }
  uint32_t physicsTag() const override;
  const BubbleEffectValues& effectValues() const override { return RicochetTuning::get().effects; }

private:
  void launchSingle();
  void launchVolleyBubble();
  void steer(float dt);
  // The straight distance from the last reference point to p is added; the count grows.
  void countContact(const KtVector4& p);
  bool ownerPerk(uint32_t flag) const;
};
