// The installed power-up actions.
#include "progression/powerups/powerup_actions.h"

namespace {
// Keeps one unowned pointer for the whole program, replaced by install and read through installed;
// null means no actions.
PowerupActions* g_actions = nullptr;
} // namespace

void PowerupActions::install(PowerupActions* actions) { g_actions = actions; }

void PowerupActions::uninstall(const PowerupActions* actions) {
  // An older manager going away after a newer one was installed leaves the newer one in place.
  if (g_actions == actions) g_actions = nullptr;
}

PowerupActions* PowerupActions::installed() { return g_actions; }
