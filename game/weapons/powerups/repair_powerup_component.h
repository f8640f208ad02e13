// The repair object: a pooled world object that the Repair power-up and the pit lane spawn at a
// kart. While it runs the kart takes no damage and is slowed; when its active phase ends the kart
// is repaired; then the object goes back to its pool. Its particle effect rides with the kart.
#pragma once

#include "kart/kart_damage.h"
#include "weapons/spawning/race_object_control.h"
#include "weapons/spawning/world_object_spawn_system.h"

#include <cstdint>

class Kart;
class KtParticleEffectComponent;
class RaceSystemDamage;

class RepairPowerupComponent : public IManagedObject, public KartRepairSource {
  KT_DECLARE_TYPE()

public:
  enum Phase : int32_t { kSpawning = 0, kActive = 1, kEnding = 2, kIdle = 3 };
  // The repair's game values (absent ones read 0), loaded when the damage race system activates.
  struct Values {
    float activeTime = 0.0f, speedModifier = 0.0f, spawnTime = 0.0f, killTime = 0.0f, particleY = 0.0f, particleZ = 0.0f;
  };
  static Values& values();
  static void loadValues();

  explicit RepairPowerupComponent(RaceSystemDamage* system = nullptr) : owner(system) {}
  // Attaches the repair's particle effect object ("D_Car_Pit_02", not started).
  [[nodiscard]] KtErrorCode activate() override;
  // The effect object goes.
  [[nodiscard]] KtErrorCode deactivate() override;
  // Every spawn: the spawning phase from its start.
  void applySpawnContext(const WOSSSpawnContext& context) override;
  // Back on the free list: a repair cut short in its spawning or active phase leaves the kart
  // unrepaired and able to take damage again; then idle.
  void reset() override;
  void update(float dt) override;

  void setKart(Kart* repaired) { kart = repaired; }
  // value 1 from the Repair power-up, 0 from the pit lane: the kart stops taking damage, its
  // repair starts (kind 2 or 1), the audio hears it, the effect starts; the phase timer from 0.
  void start(int32_t value);
  // The game time the active phase ends; -1 outside it.
  float getActiveEndTime() const { return phase == kActive ? activeEndTime : -1.0f; }
  float getActiveTime() const { return values().activeTime; }
  // The running repair a kart's damage records.
  static RepairPowerupComponent* fromSource(KartRepairSource* source) { return static_cast<RepairPowerupComponent*>(source); }

  RaceSystemDamage* owner;
  Kart* kart = nullptr;
  KtWorldObjectHandle effect = nullptr;
  float phaseTimer = 0.0f;
  int32_t phase = kIdle;
  float phaseLength = 0.0f;
  float activeEndTime = -1.0f;
  int32_t startValue = 0;

private:
  // The kart's per-frame slow-down, the object and its effect moved to the kart.
  void followKart();
  void enterPhase(int32_t next, float length);
  // The kart's record of this repair cleared, when it is still this one's.
  void releaseKart(bool finishRepair);
  KtParticleEffectComponent* particles() const;
  RaceObjectControl* control() const;
  void idle();
};
