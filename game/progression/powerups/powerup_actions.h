// What the areas under the weapons ask of the power-ups: giving and rolling a kart's power-up,
// delivering a use, a kart's balloon cluster, a screen effect and the safety car's lifetime. The power-up manager installs
// itself as these while it exists, so those areas never include the weapons.
#pragma once

#include <cstdint>

class Entrant;
class Kart;
struct WeaponLaunchRecord;

class PowerupActions {
public:
  virtual ~PowerupActions() = default;
  // The pick-up's roll: 1 when the kart's holder took a kind.
  virtual int32_t rollPowerup(Kart& kart, int32_t excluded) = 0;
  // 1 given or queued, 0 refused (a busy holder without queueing, a kart without entrant: code 2).
  virtual int32_t givePowerup(Kart& kart, int32_t kind, int32_t instant, int32_t queueIfBusy) = 0;
  // Delivers a use: at once offline, else as message 17 to the peer that simulates the owner.
  virtual void dispatchHit(const WeaponLaunchRecord& record) = 0;
  // Delivers kart's use of kind at time, aimed at target when there is one (null: no target).
  virtual void fireAs(Kart& kart, int32_t kind, Kart* target, float time) = 0;
  // A balloon cluster dropped by kart.
  virtual void dropBalloons(Kart& kart) = 0;
  virtual void playScreenEffect(const Entrant* entrant, int32_t kind) = 0;
  // The safety car out stays for another full lifetime; nothing when none is out.
  virtual void refreshSafetyCar() = 0;

  // The actions in use from now on; null: none (no power-up manager), nothing is asked.
  static void install(PowerupActions* actions);
  // Forgets the actions when they are the installed ones (a manager going away).
  static void uninstall(const PowerupActions* actions);
  static PowerupActions* installed();
};
