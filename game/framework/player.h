// The player and profile fields the framework reads until the progression subsystem brings
// the real ones: the lead player's female-driver flag and achievement progress.
#pragma once

#include <cstdint>

// One achievement's state in the profile: unlocked, or how far along (percent).
struct PlayerAchievementProgress {
  bool unlocked = false;
  float percent = 0.0f;
};

struct PlayerProfile {
  static constexpr uint32_t kMaxAchievements = 16;
  uint8_t femaleDriver = 0;  // set when the player's driver is female
  uint32_t achievementCount = 0;  // entries of achievements in use, by achievement index
  PlayerAchievementProgress achievements[kMaxAchievements];
};

class Player {
public:
  PlayerProfile* profile = nullptr;  // may be null
};
