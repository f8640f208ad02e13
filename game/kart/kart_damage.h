// How badly a kart is damaged: collisions, hits and perks add damage, repairs remove it, and at
// the capacity the kart is wrecked until repaired. Read as a ratio and as a speed penalty.
#pragma once

#include "kart/kart_module.h"

#include <cstdint>

struct GameValueEntry;

// The repair pick-up or pit that is repairing a kart: the game time its repair ends (not
// positive while it reports none).
struct KartRepairSource {
  float endTime = 0.0f;
};

// The damage's share of a kart's speed limits (1 each: no limit).
struct KartDamageLimits {
  float speed = 1.0f;
  float acceleration = 1.0f;
  float turning = 1.0f;
};

class KartDamage : public KartResettingModule {
public:
  static constexpr int32_t kWrecked = 0;
  static constexpr int32_t kDriveable = 2;
  static constexpr int32_t kNoKind = 6;

  // The shared tuning of every kart's damage, looked up again at each kart initialise.
  static void loadValues();
  void initialise(Kart& owner) override;

  // Only while the damage race system is active.
  void setEnabled(bool on);
  // The entry of all damage; kinds 0-2 share the collision cool-down, kind 5 the perk one.
  void applyDamage(float amount, int32_t kind, const void* source);
  // A touch of a wall: a lucky perk roll saves the kart, else above the wall speed threshold
  // the wall's damage as a collision.
  void onWallContact();
  // A bump from another kart: when either kart's speed is above the minimum, the kart-to-kart
  // damage times multiplier (the other kart's Tailwind) as a collision.
  void onKartContact(float speed, float otherSpeed, float multiplier);
  // The amount without cool-downs.
  void dealDamage(float amount, const void* source);
  // A perk's repair; whether the amount changed.
  bool repair(float amount);
  void startRepair(int32_t kind);
  void finishRepair(bool completed);
  // Back to the start of a race or a respawn: cool-downs and repair state cleared.
  void restore(bool withStartDamage, bool clearDamage);
  // A remote device's report of the state.
  void setState(int32_t newState);

  int32_t getState() const { return state; }
  // amount / capacity; 0 without a positive capacity.
  float getDamageRatio() const;
  // The curve at the ratio while driveable, the ratio itself when wrecked.
  float getSpeedPenalty() const;
  // A wrecked kart drives with the major damage's modifiers; a damaged one driven by a person
  // with those of its speed penalty (the AI drives on undamaged); a repair lifts every limit.
  KartDamageLimits getLimits(bool aiDriven) const;
  // What the HUD shows: falls over the repair's time while a repair runs.
  float getDisplayedDamageRatio() const;
  bool isRepairing() const { return repairing; }
  // Repairing in the pit lane (the AI leaves such a kart alone).
  bool isInPits() const { return repairing && repairKind == 1; }

  int32_t state = kDriveable;
  float amount = 0.0f;
  float capacity = 100.0f;
  bool enabled = false;
  bool canTakeDamage = true;
  bool repairing = false;
  float lastCollisionDamageTime = 0.0f;
  float lastPerkDamageTime = 0.0f;
  int32_t lastDamageKind = kNoKind;
  KartRepairSource* repairSource = nullptr;  // the running repair object, null without one
  int32_t repairKind = 0;  // 1 pit, 2 pick-up
  // A pit repair was refused for want of stars and the log said so: the kart's further asks and
  // refusals in the pit lane are --log-frames lines until it affords one.
  bool pitRefusalLogged = false;

private:
  void setAmount(float value);
  void onStateChanged();
  void perkEvent(int32_t id) const;
  bool simulatedHere() const;
};
