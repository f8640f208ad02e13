// Tests stand in for the perks that raise an entrant's counted flags: set from a bit mask (bit n
// is flag n) or one flag at a time, as applied flag properties would leave the counters.
#pragma once

#include "progression/entrants/entrant.h"

#include <cstdint>

inline void setWritablePerkFlags(Entrant& entrant, uint64_t mask) {
  for (uint32_t n = 0; n < PerkPropertiesWritableFlags::kCount; ++n) entrant.perkMachine.flags.writable.counters[n] = (mask >> n & 1u) != 0 ? 1 : 0;
}

inline void setWritablePerkFlag(Entrant& entrant, uint32_t n, bool on) {
  if (n < PerkPropertiesWritableFlags::kCount) entrant.perkMachine.flags.writable.counters[n] = on ? 1 : 0;
}
