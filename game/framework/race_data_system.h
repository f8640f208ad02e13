// The race data system: one fixed table of hashed names, the race options' (damage and grid
// order) and every power-up kind's, through which menus, HUD and AI find a power-up's entry.
#pragma once

#include "game_subsystem.h"

#include <cstdint>

class PowerupDatabaseEntry;

class RaceDataSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr int32_t kPowerupKinds = 19;  // kind 19 is none
  static constexpr uint32_t kNames = 28;
  struct HashedName {
    const char* text;
    uint32_t hash;  // djb2 of text
  };
  RaceDataSystem() { enabled = 1; }
  // The name table: 0-3 damage options, 4-7 grid orders, 8 "None", 9-27 power-up kinds 0-18.
  static const HashedName* names();
  // Kind 0-18's name; "None" for any other kind (none included) rather than past the table.
  static const char* getPowerupName(int32_t kind);
  // The catalogue entry of that name, null when absent (or for a kind outside 0-18).
  static const PowerupDatabaseEntry* getPowerupEntry(int32_t kind);
};
