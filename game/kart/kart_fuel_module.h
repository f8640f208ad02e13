// The kart's fuel tank in fuel races: burnt while driven, refilled at pick-ups, taken by fuel
// drops, and turned into speed and turning multipliers by the kart parameter table's curves.
#pragma once

#include "kart/kart_module.h"
#include "progression/perks/perk_value_key.h"

#include <cstdint>

struct VFXEntry;

class KartFuelModule : public KartResettingModule {
public:
  static constexpr int32_t kRefillEffect = 10;

  // Full at the starting fuel; nothing unless enabled.
  // Resolves the burn-rate perk, then resets.
  void initialise(Kart& owner) override;
  void reset() override;
  void update(float dt) override;
  void addFuel(float amount);
  void dropFuel();
  // A damaged kart in a fuel race loses what a fuel drop takes.
  void onDamaged() { dropFuel(); }
  // A kart out of fuel, where the race's message arrives: "KARTOUTOFFUEL" and its sounds.
  void onOutOfFuel();
  void updateModifiers();

  bool enabled = false;
  float fuel = 0.0f;
  float speedMultiplier = 0.0f;
  float turnSpeedMultiplier = 0.0f;
  float wheelTurnMultiplier = 0.0f;
  VFXEntry* pickupEffect = nullptr;  // the race effect spawner's entry, null without one
  float pickupEffectTime = 0.0f;
  uint32_t refillEffects = 0;  // refills shown
  uint32_t dryMessages = 0;    // dry-tank messages posted
  PerkValueKey burnPerk;

private:
  // "FUELCHANGE" when the level crosses a tenth in the direction of the change.
  void crossTenth(float from, float to, bool rising);
  void soundEvent(int32_t id);
  // The effect spawner's owner tag: the kart's address.
  uintptr_t tag() const { return reinterpret_cast<uintptr_t>(kart); }
};
