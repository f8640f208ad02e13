// The ECM power-up's running effect: it jams the opponents of the kart that used it for a time,
// with the karts' visuals, the HUD's ECM flags and the jamming sounds, and ends at 0 or on reset.
#pragma once

#include <cstdint>

class Kart;
class PowerupManager;
struct WeaponLaunchRecord;

class EcmEffect {
public:
  static constexpr uint32_t kMaxAffected = 12;
  explicit EcmEffect(PowerupManager* manager = nullptr) : m_manager(manager) {}
  // A running effect stops first. Lasts "powerups.ecm.duration" times the source entrant's perk
  // multiplier, at least a second and at most a thousand durations.
  void start(const WeaponLaunchRecord& record);
  void stop();
  void update(float dt);
  // The manager's reset: the effect stops.
  void reset() { stop(); }

  uint8_t active = 0;
  float remaining = 0.0f;
  Kart* source = nullptr;
  Kart* affected[kMaxAffected] = {};
  uint32_t affectedCount = 0;

private:
  PowerupManager* m_manager;
};
