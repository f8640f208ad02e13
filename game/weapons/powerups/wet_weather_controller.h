// The wet-weather power-up: rain for a while, every opponent of the user off its team slowed
// while on a route open to the weather, teammates protected, the user sped by its own factor.
#pragma once

#include "kart/weapon_launch_record.h"

#include <cstdint>

class EnvironmentSystem;
class Kart;
class PowerupManager;
struct EntrantPowerupStatus;

class WetWeatherController {
public:
  static constexpr uint32_t kMaxKarts = WeaponLaunchRecord::kMaxOpponents;

  explicit WetWeatherController(PowerupManager* manager = nullptr);
  virtual ~WetWeatherController();
  WetWeatherController(const WetWeatherController&) = delete;
  WetWeatherController& operator=(const WetWeatherController&) = delete;

  // A start while it rains ends the old weather first.
  void start(const WeaponLaunchRecord& record);
  void update(float dt);
  // Ends a running wet weather (restart, race end).
  void reset();
  // "ResultsClosed": the same as reset.
  virtual void onResultsClosed();

  EnvironmentSystem* environment = nullptr;  // the race's, whose weather it switches
  uint8_t active = 0;
  float life = 0.0f;
  float slowdown = 0.0f;
  float attackerSpeedMult = 0.0f;
  EntrantPowerupStatus* marked[kMaxKarts + 1] = {};
  Kart* slowed[kMaxKarts] = {};
  uint32_t slowedCount = 0;
  Kart* teammates[kMaxKarts] = {};
  uint32_t teammateCount = 0;
  Kart* user = nullptr;

private:
  void end();
  void endEnvironment(bool clearValues);
  PowerupManager* m_manager;
};
