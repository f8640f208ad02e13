// The installed weapon launcher.
#include "kart/weapon_launcher.h"

namespace {
// Keeps one launcher pointer for the whole program, null until install sets it.
WeaponLauncher* g_launcher = nullptr;
} // namespace

void WeaponLauncher::install(WeaponLauncher* launcher) { g_launcher = launcher; }

WeaponLauncher* WeaponLauncher::installed() { return g_launcher; }
