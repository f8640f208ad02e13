// The static power-up's effect as the manager holds it: it runs for the "powerups.ecm.duration"
// (at least a second) and ends at 0 or on reset.
#pragma once

#include <cstdint>

class Kart;
class PowerupManager;
struct WeaponLaunchRecord;

class StaticEffectController {
public:
  explicit StaticEffectController(PowerupManager* manager = nullptr) : m_manager(manager) {}
  void activate(const WeaponLaunchRecord& record);
  void update(float dt);
  void reset();

  uint8_t active = 0;
  float remaining = 0.0f;
  Kart* source = nullptr;

private:
  PowerupManager* m_manager;
};
