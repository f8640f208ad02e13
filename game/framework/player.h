// The player and profile fields the framework reads until the progression subsystem brings
// the real ones: the lead player's female-driver flag.
#pragma once

#include <cstdint>

struct PlayerProfile {
  uint8_t femaleDriver = 0;  // set when the player's driver is female
};

class Player {
public:
  PlayerProfile* profile = nullptr;  // may be null
};
