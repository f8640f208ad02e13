// The bottle rocket: it carries the kart that used it along the track's spline at a fixed speed,
// boosts the karts in its exhaust, hits (once a ride) every kart that touches the riding kart,
// and drops its kart back onto its own physics with the rocket's velocity at the end. The cork
// is its pooled companion that nothing ever links to a rocket: it only parks itself.
#pragma once

#include "framework/network/net_rate_limit_manager.h"
#include "network/net_physics_smoothing.h"
#include "track/effects/particle_effect_pool.h"
#include "track/track_spline_follower.h"
#include "weapons/weapons/weapon_body.h"
#include "weapons/weapons/weapon_powerup_component.h"

#include <cstdint>

class MoverManagerSystem;

// The rocket's game values, read once when the weapons system activates (a missing one is 0).
struct BottleRocketTuning {
  float topSpeed = 0.0f;
  float duration = 0.0f;
  float boostStreamRadius = 0.0f;
  float boostStreamMaxAngle = 0.0f;  // the full cone, degrees
  float otherKartBoostFactor = 0.0f;
  // Fizz, Spawn, Disappear, Collision, Reappear, Ribbon, Ribbon2 (the order of
  // BottleRocketPowerupComponent::Effect).
  WeaponEffectValues effects[7];
  static BottleRocketTuning& get();
  static void load();
};

class BottleRocketPowerupComponent : public WeaponPowerupComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxHitKarts = 12;
  static constexpr const char* kRideTimePerk = "weapon.multiplier_bottle_rocket_time";
  static constexpr uint32_t kRidePerkFlag = 36;  // the readable perk flag of a kart the rocket carries
  static constexpr float kMaxStep = 0.15f;
  static constexpr float kHalfExtent = 1.8f;  // of the rocket's box, which movers and the other weapons feel
  // The particle effects (Reappear is held and never played), then the two ribbon trails.
  enum Effect : uint32_t { kFizz, kSpawn, kDisappear, kCollision, kReappear, kEffects, kRibbon = kEffects, kRibbon2 };
  static constexpr int32_t kCueRideEnd = 75;  // on the kart that rode
  static constexpr int32_t kRideSoundCategory = 0;  // the rider's routing while it rides
  static constexpr uint32_t kRideEndLayer = 30, kRideEndRequest = 13;  // the kart's animation at the end of the ride

  explicit BottleRocketPowerupComponent(RaceSystemWeapons* system = nullptr, KtPhysicsWorld* world = nullptr);
  ~BottleRocketPowerupComponent() override;

  // The five effect handles named anew and the two ribbon trails made.
  void initEffects() override;
  void onDeactivating() override {
    ribbons[0] = ribbons[1] = nullptr;  // the base destroys them
    body.destroy();
  }
  // The fizz at the rocket and both ribbons started: the ride is seen.
  void startVisuals();
  void applyNetworkState(const WeaponNetState& state) override;
  void applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) override;
  KtVector4 getPosition() const override { return pose.position; }
  void startNetworkSync() override { (void)smoothing.initialise(); }
  void stopNetworkSync() override {
    smoothing.shutdown();
    (void)sendTicket.unregister();
  }
  void resetState() override;
  void launchWeapon() override;
  void clearState() override;
  void updateState(float dt) override;
  int32_t hitKart(Kart& kart) override;
  // The rider was reset: the ride ends where the kart now stands, then the rocket despawns.
  void onHeldKartReset(Kart& kart) override;
  // The movers the rocket ghosts as it passes; none when unset.
  void setMovers(MoverManagerSystem* movers) { m_movers = movers; }
  KtMatrix4 poseTransform() const;

  TrackSplineFollower splineFollower;
  TrackSplineSample pose;
  uint8_t endAllowed = 0;
  Kart* owner = nullptr;
  float rideTimeLeft = 0.0f;
  float speed = 0.0f;
  Kart* hitKarts[kMaxHitKarts] = {};
  uint32_t hitKartCount = 0;
  uint32_t streamFrames = 0;  // frames in which a kart rode the exhaust
  NetPhysicsSmoothing smoothing;
  // The send-rate limiter's "bottle" kind paces the ride's motion sends.
  static constexpr int32_t kTicketKind = 6;
  NetRateLimitTicket sendTicket{kTicketKind};
  ParticleEffectHandle effects[kEffects];
  uint32_t effectPlays[kEffects] = {};  // what the rocket showed, with or without a pool to play on
  KtWorldObjectHandle ribbons[2] = {};
  uint8_t visuals = 0;  // the fizz and the ribbons follow the rocket
  WeaponBody body;      // the box the balloons, trap bubbles and projectiles meet; the karts it hits meet it in their own collisions

private:
  void playEffect(uint32_t effect, const KtMatrix4& frame);
  void stopVisuals();
  void applyRemoteSmoothing();
  void updateBoostStream();
  void present();
  void ghostMovers();
  // full: the ride's end for the rider too; place: the kart leaves at the rocket's pose.
  void releaseKart(bool full, bool place = true);
  void carry(Kart& kart) const;
  void sendState();
  MoverManagerSystem* m_movers = nullptr;
};

// Linked to no rocket and never set flying: every frame it only parks itself.
class CorkPowerupComponent : public WeaponPowerupComponent {
  KT_DECLARE_TYPE()

public:
  explicit CorkPowerupComponent(RaceSystemWeapons* system = nullptr, KtPhysicsWorld* world = nullptr);
  void setTransform(const KtMatrix4& transform) override;
  void applyNetworkState(const WeaponNetState& state) override;
  void applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) override;
  KtVector4 getPosition() const override { return transform.col[3]; }
  void startNetworkSync() override { (void)smoothing.initialise(); }
  void stopNetworkSync() override { smoothing.shutdown(); }
  void resetState() override;
  void launchWeapon() override;
  void clearState() override { resetState(); }
  void updateState(float dt) override;
  void onDeactivating() override { body.destroy(); }

  static constexpr float kSmallRadius = 0.4f;    // the small sphere the gathers see
  static constexpr float kContactRadius = 0.45f; // the contact sphere, meeting the track

  int32_t state = 2;  // 0 launched, 1 flying (never), 2 parked
  KtMatrix4 transform;
  BottleRocketPowerupComponent* bottle = nullptr;
  uint8_t released = 1;
  uint8_t finalSent = 0;
  NetPhysicsSmoothing smoothing;
  // The small sphere and the contact sphere; never linked to a rocket, it stays parked.
  WeaponBody body;
};

// Posts "WEAPONHIT" for a confirmed hit: the record's kind and owner, zero count and distance,
// the time of use and the victim's state bits.
void postWeaponHit(const WeaponLaunchRecord& record, Kart& victim, uint32_t victimState, uint32_t altFire = 0);
