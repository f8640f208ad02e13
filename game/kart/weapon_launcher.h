// The weapons' spawning as the karts' power-up effects ask for it (the bottle rocket's launch). The
// power-up manager installs the weapons' spawner as it when it starts, before any kart can use a
// power-up, so the karts never include the weapons.
#pragma once

#include <cstdint>

class WeaponPowerupComponent;
struct WeaponLaunchRecord;

class WeaponLauncher {
public:
  virtual ~WeaponLauncher() = default;
  // The weapon spawned for the record; null when there was none to spawn from.
  virtual WeaponPowerupComponent* spawnWeapon(int32_t type, const WeaponLaunchRecord& record) = 0;

  // The launcher in use from now on; null: none, nothing is spawned.
  static void install(WeaponLauncher* launcher);
  static WeaponLauncher* installed();
};
