// The race's single authority on power-ups: which kind a kart holds (giving, with the perks'
// triple rule, and rolling from the weighting table), what using one does (one handler per
// kind, run on the peer that simulates the user), the per-kind cooldowns, the screen effects,
// and the static and wet-weather effects it owns.
#pragma once

#include "kart/weapon_launch_record.h"
#include "progression/powerups/powerup_actions.h"
#include "progression/powerups/powerup_kind.h"
#include "weapons/powerups/powerup_weighting_table.h"
#include "weapons/powerups/ecm_effect.h"
#include "weapons/powerups/weapon_spawner.h"
#include "weapons/powerups/wet_weather_controller.h"

#include <cstdint>

class Entrant;
class Kart;
class KtIAllocPool;
class PowerupManager;
class WeaponPowerupComponent;
struct GameValueEntry;

// One kind's use.
class PowerupUseHandler {
public:
  explicit PowerupUseHandler(PowerupManager& manager) : m_manager(manager) {}
  virtual ~PowerupUseHandler() = default;
  PowerupUseHandler(const PowerupUseHandler&) = delete;
  PowerupUseHandler& operator=(const PowerupUseHandler&) = delete;
  virtual int32_t kind() const = 0;
  // Performs the use; 1.
  virtual int32_t activate(const WeaponLaunchRecord& record) = 0;

  // The weapon or component the last use started (the kinds that keep one), else null.
  void* kept = nullptr;

protected:
  PowerupManager& m_manager;
};

// Installs itself as the power-up actions the lower areas ask for.
class PowerupManager final : public PowerupActions {
public:
  static constexpr uint32_t kHandlers = 15;

  // heap null: the default heap. The manager becomes the process's.
  explicit PowerupManager(KtIAllocPool* heap = nullptr, void* aiWorld = nullptr);
  ~PowerupManager() override;
  PowerupManager(const PowerupManager&) = delete;
  PowerupManager& operator=(const PowerupManager&) = delete;
  // The process's manager, null when none exists.
  static PowerupManager* get();
  static const char* getKindName(int32_t kind) { return PowerupKinds::getName(kind); }

  // Binds the game values of the roll and the cooldowns.
  void loadTweakables();
  PowerupWeightingTable& getWeightingTable() { return weightingTable; }
  // The race set-up: the race's table for its entrants, logged.
  void loadWeightingTable();
  // The pick-up's roll: 1 when the kart's holder took a kind.
  int32_t rollPowerup(Kart& kart, int32_t excluded) override;
  // 1 given or queued, 0 refused (a busy holder without queueing, a kart without entrant: code 2).
  int32_t givePowerup(Kart& kart, int32_t kind, int32_t instant, int32_t queueIfBusy) override;
  // Delivers a use: at once offline, else as message 17 to the peer that simulates the owner.
  void dispatchHit(const WeaponLaunchRecord& record) override;
  // The record of kart's use (WeaponLaunchRecord::build) with target taken out of the opponents.
  void fireAs(Kart& kart, int32_t kind, Kart* target, float time) override;
  // The record of kart's balloon use to the spawner's balloon clusters.
  void dropBalloons(Kart& kart) override;
  // Runs the handler of the record's kind; nothing for a kind without one.
  void activateUse(const WeaponLaunchRecord& record);
  void startCooldown(int32_t kind);
  void update(float dt);
  // Ends the running effects; the cooldowns stay.
  void reset();
  void playScreenEffect(const Entrant* entrant, int32_t kind) override;
  void refreshSafetyCar() override;
  // A kind for a purchase gate among the four it may sell, by their purchase weights; 19 none.
  int32_t rollPurchasablePowerup(int32_t allowBottleRocket, int32_t allowWetWeather, int32_t allowTailwind, int32_t allowTeleport);

  KtIAllocPool* heap;
  void* aiWorld;
  PowerupUseHandler* handlers[PowerupKinds::kCount] = {};
  PowerupWeightingTable weightingTable;
  float cooldownTimer[PowerupKinds::kCount] = {};
  const GameValueEntry* bossPositionDistance = nullptr;
  const GameValueEntry* cooldowns[PowerupKinds::kCount] = {};
  EcmEffect staticEffect;  // the ECM (Static) power-up's effect
  WetWeatherController wetWeather;
  WeaponPowerupComponent* activeSafetyCar = nullptr;
  static constexpr uint32_t kRecentUses = 8;
  uint32_t useCount = 0;  // uses dispatched; the last kRecentUses kept (use i at i % kRecentUses)
  WeaponLaunchRecord recentUses[kRecentUses];
  uint32_t screenEffects = 0;  // shown or not, for the log and the tests
  int32_t lastScreenKind = kPowerupNone;
};

// Makes the handler of slot 0 to 14 in the manager's order on heap; null when the heap refuses.
PowerupUseHandler* makePowerupUseHandler(uint32_t slot, PowerupManager& manager, KtIAllocPool* heap);
