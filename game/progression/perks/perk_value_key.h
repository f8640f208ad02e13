// A perk value's name resolved once, when a race or a kart is set up, so that a read in a
// per-step path compares no names (Entrant::resolvePerkValue makes one).
#pragma once

#include <cstdint>

struct GameValueEntry;

struct PerkValueKey {
  const char* name = nullptr;            // kept: a key of another database looks its value up again
  uint32_t slot = 97;                    // the value slot of the name; 97 when the name has none
  const GameValueEntry* base = nullptr;  // its "perks_property_base." game value in that database
  uint32_t serial = 0;                   // the database's serial; 0 when there was none
  float neutral = 1.0f;                  // 0 for chances, 1 for multipliers
};
