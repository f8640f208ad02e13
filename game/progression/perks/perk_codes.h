// The perk data file's 32-bit codes: the name hash, and the four tables that map a code to the
// index the game uses (perk events, counted flags, value slots, vanity options).
#pragma once

#include <cstdint>

// h := 999983, then h := c + h x (c x 4999 + 32) for every byte c (signed), modulo 2^32; 0 for
// null. The kart's status-icon effects and the HUD hash their names with it too.
uint32_t perkNameHash(const char* text);

namespace PerkCodes {
constexpr uint32_t kEvents = 177;
constexpr uint32_t kWritableFlags = 32;
constexpr uint32_t kValueSlots = 97;
constexpr uint32_t kVanityOptions = 40;
// The code at an index of each table; 0 past the table.
uint32_t eventCode(uint32_t id);
uint32_t flagCode(uint32_t index);
uint32_t slotCode(uint32_t index);
uint32_t vanityCode(uint32_t option);
// The index of a code in each table; the table's size when the code is not in it.
uint32_t eventIndex(uint32_t code);
uint32_t flagIndex(uint32_t code);
uint32_t slotIndex(uint32_t code);
uint32_t vanityIndex(uint32_t code);
// A value slot's game value ("perks_property_base...."), null past the 97 slots.
const char* slotName(uint32_t index);
// A vanity option's name ("Default", "Stars"...), null past the 40 options.
const char* vanityName(uint32_t option);
} // namespace PerkCodes

struct PerkEvents {
  // The perk event id of a code; 177 (never raised) when the code is not in the table.
  static int32_t idFromCode(uint32_t code);
};
