// The purple bubble: it runs along the track like the other bubbles and does its damage by
// pulsing, each pulse a shockwave at its place. The owner sets it off with the use button while it
// is out (a triple-pulse owner three times); a kart hit and a wall pulse it too. While it is out
// the owner's power-up status is locked and the owner kart learns when an opponent is in range.
#pragma once

#include "framework/message_system.h"
#include "framework/network/net_rate_limit_manager.h"
#include "network/net_kinematic_smoothing.h"
#include "weapons/projectiles/projectile_flight.h"
#include "weapons/steering/projectile_steering.h"
#include "weapons/weapons/bubble_presentation.h"
#include "weapons/weapons/weapon_body.h"
#include "weapons/weapons/weapon_powerup_component.h"

#include <cstdint>

class KtGameObjectDefinitions;
class KtIAllocPool;

// The energy bubble's own game values (a missing one is 0).
struct EnergyProjectileTuning {
  float maxLow = 0.0f;            // pulse range: opponents nearer than twice this
  float trackingLifetime = 0.0f;  // passive clean-up time of a tracking bubble
  BubbleEffectValues effects;     // the "purplebubble" group
  static EnergyProjectileTuning& get();
};

class EnergyProjectilePowerupComponent : public WeaponPowerupComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxKartsInRange = 11;
  static constexpr uint32_t kTrackingPerkFlag = 18;
  static constexpr uint32_t kTriplePulseFlag = 1u << 13;  // of the owner kart's state-flag word
  static constexpr float kSendInterval = 0.1f;

  explicit EnergyProjectilePowerupComponent(RaceSystemWeapons* system = nullptr, KtPhysicsWorld* world = nullptr);
  ~EnergyProjectilePowerupComponent() override;

  void setTransform(const KtMatrix4& transform) override;
  void applyNetworkState(const WeaponNetState& state) override;
  void applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) override;
  KtVector4 getPosition() const override { return {flight.position.x, flight.position.y, flight.position.z, 0.0f}; }
  void startNetworkSync() override { (void)smoothing.initialise(); }
  void stopNetworkSync() override {
    smoothing.shutdown();
    (void)sendTicket.unregister();
  }
  // The four effect handles named anew and the two ribbon trails made.
  void initEffects() override { presentation.bind(*this, EnergyProjectileTuning::get().effects); }
  void onDeactivating() override {
    presentation.unbind();  // the base destroys the ribbons
    body.destroy();
  }
  void resetState() override { retire(); }
  void launchWeapon() override;
  void clearState() override { retire(); }
  void updateState(float dt) override;
  int32_t hitKart(Kart& kart) override;

  // A terrain contact of the bubble's terrain sphere (n out of the surface, its depth).
  void onTerrainContact(const KtVector4& normal, float depth, bool driveable);
  // The step's contacts of the terrain sphere, as terrain contacts; other shapes' change nothing.
  void onContact(const KtPhysicsContact& contact, uint32_t frameStamp, bool isNew) override;
  // A shockwave at the bubble; the last (or only) one ends it.
  void pulse(bool withVelocity);
  // "USEWHILESTUCK": the owner's use button while the status is locked.
  void onDetonate(MessageRecord* record);
  // Which opponents are within pulse range, and the owner kart's byte that says so.
  void updateRange();
  // The karts and weapons the kart sphere's body overlaps, by the bubble's rules.
  void checkContacts();

  static void loadGameValues();
  static KtErrorCode registerFactory(KtGameObjectDefinitions& definitions, RaceSystemWeapons* system, KtPhysicsWorld* world, KtIAllocPool* heap);
  static void unregisterFactory(KtGameObjectDefinitions& definitions);

  ProjectileFlight flight;
  ThrustSteering thrustSteering;
  SplineSteering splineSteering;
  NetKinematicSmoothing smoothing{kNetSmoothTyre};
  // The send-rate limiter's "tyre" kind paces the motion sends, as the other projectiles'.
  static constexpr int32_t kTicketKind = 1;
  NetRateLimitTicket sendTicket{kTicketKind};
  uint8_t tracking = 0;
  MessageDelegate detonateDelegate;
  Kart* kartsInRange[kMaxKartsInRange] = {};
  uint32_t kartsInRangeCount = 0;
  WeaponPowerupComponent* shockwaves[2] = {};
  uint32_t pulseCount = 0;
  BubblePresentation presentation;  // no sound object: the purple bubble is silent
  // The kart sphere, the terrain sphere and the sphere tagged "ENER".
  WeaponBody body;

private:
  bool triplePulse() const;
  void steer(float dt);
  void retire();
  void subscribe(bool on);
  void applyFrame();
  void sendState(float dt);
  bool weaponRule(WeaponPowerupComponent& other);
  bool m_subscribed = false;
};
