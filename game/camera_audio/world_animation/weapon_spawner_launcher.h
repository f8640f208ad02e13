// What a weapon spawner asks of the weapons: to fire one with no owner kart. The weapons' race
// system installs its launcher while it exists, so the scenery never includes the weapons.
#pragma once

#include <cstdint>

class WeaponSpawnerLauncher {
public:
  virtual ~WeaponSpawnerLauncher() = default;
  // Fires weapon type (of the spawner's table) detached at the identity as the use kind; quiet
  // logs the weapon's spawn and end only with the frame traces.
  virtual void launchDetached(uint32_t weaponType, int32_t kind, bool quiet) = 0;

  // The launcher in use from now on; null: none, the spawners fire nothing.
  static void install(WeaponSpawnerLauncher* launcher);
  // Forgets the launcher when it is the installed one (a launcher going away).
  static void uninstall(const WeaponSpawnerLauncher* launcher);
  static WeaponSpawnerLauncher* installed();
};
