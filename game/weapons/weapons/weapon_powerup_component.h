// The weapon components the contact rules meet, until the weapons land: the base with the
// fields the rules read, the three projectile types, and a log of the impacts and removals the
// rules ask for (what they do belongs to the weapons).
#pragma once

#include "world/kt_game_component.h"

#include <cstdint>

class Kart;
class SplineAnimationComponent;

class WeaponPowerupComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  // 1 when not in a network session or when the weapon's owner plays on this device.
  bool isOwnerLocal() const { return ownerLocal != 0; }
  // The weapon takes itself away (and releases a kart it holds); logged.
  void despawn();
  // An animation event of the kart this weapon holds; logged.
  void onHeldKartEvent(uint32_t eventId);
  // The impact between two weapons, a first; nothing when b is already in its final state.
  static void resolveWeaponHit(WeaponPowerupComponent* a, WeaponPowerupComponent* b);

  Kart* ownerKart = nullptr;
  int32_t hitPriority = 0;
  uint8_t active = 1;        // 0: no active state yet
  uint8_t removing = 0;      // its world object is being removed
  uint8_t finalState = 0;    // set once it has been hit
  uint8_t ownerLocal = 1;
  float ricochetTimeLeft = 0.0f;  // ricochet projectiles: seconds left on the ricochet timer
  // The gravity factor a gravity trigger box gives the weapon (1 outside every box).
  void setGravityFactor(float factor) { gravityFactor = factor; }
  float gravityFactor = 1.0f;
};

class EnergyProjectileComponent : public WeaponPowerupComponent {
  KT_DECLARE_TYPE()
};
class HomingProjectileComponent : public WeaponPowerupComponent {
  KT_DECLARE_TYPE()
};
class RicochetProjectileComponent : public WeaponPowerupComponent {
  KT_DECLARE_TYPE()
};
// The safety car: a spline-jump trigger hands it the path and duration as it does a kart.
class SafetyCarPowerupComponent : public WeaponPowerupComponent {
  KT_DECLARE_TYPE()

public:
  void startSplineJump(SplineAnimationComponent* spline, float duration) {
    splineJumpSpline = spline;
    splineJumpDuration = duration;
  }
  SplineAnimationComponent* splineJumpSpline = nullptr;
  float splineJumpDuration = 0.0f;
};

// What the weapons were asked to do, in order: the last 32 impacts and removals.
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
