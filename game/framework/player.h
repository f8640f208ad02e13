// The player and profile fields the game reads until the progression subsystem brings the real
// ones: the lead player's female-driver flag and achievement progress, the control scheme, the
// level and where it plays.
#pragma once

#include <cstdint>

// One achievement's state in the profile: unlocked, or how far along (percent).
struct PlayerAchievementProgress {
  bool unlocked = false;
  float percent = 0.0f;
};

// The profile sections a launch touches, until the progression subsystem brings them.
struct ProfileDriver {
  int32_t currentDriver = 0;  // the selected DriverInfo row
  int32_t energy = -1;        // -1: infinite
  // Takes one unit when there is one.
  void consumeEnergy() {
    if (energy > 0) --energy;
  }
};
struct ProfileUnlocks {
  enum Category : int32_t { kTracks = 3, kRaceModes = 4 };
  static constexpr uint32_t kMaxItems = 32;
  // Adds the item when absent (a full list keeps what it has).
  void ensureItem(int32_t category, uint32_t item) {
    if (isItemUnlocked(category, item)) return;
    if (count < kMaxItems) items[count] = item, categories[count++] = category;
  }
  bool isItemUnlocked(int32_t category, uint32_t item) const {
    for (uint32_t i = 0; i < count; ++i)
      if (categories[i] == category && items[i] == item) return true;
    return false;
  }
  uint32_t items[kMaxItems] = {};
  int32_t categories[kMaxItems] = {};
  uint32_t count = 0;
};
struct ProfileExperience {
  uint32_t careerEventsBegun = 0;
  void beginCareerEvent() { ++careerEventsBegun; }
};
struct ProfileAnalytics {
  uint8_t raceLaunched = 0;  // set at each launch
};
struct ProfileGameOptions {
  uint8_t gates = 0;  // purchase gates in career races
};

struct PlayerProfile {
  static constexpr uint32_t kMaxAchievements = 16;
  uint8_t femaleDriver = 0;  // set when the player's driver is female
  uint32_t achievementCount = 0;  // entries of achievements in use, by achievement index
  PlayerAchievementProgress achievements[kMaxAchievements];
  uint8_t audioOn = 1;  // sound effects, saved as "AudioOn"
  uint8_t musicOn = 1;  // saved as "MusicOn"
  ProfileDriver driver;
  ProfileUnlocks unlocks;
  ProfileExperience experience;
  ProfileAnalytics analytics;
  ProfileGameOptions gameOptions;
};

class Player {
public:
  // 1 tilt, 2 touch wheel, 3 on-screen buttons, 4 game pad, 5 game pad with analogue stick.
  int32_t getControlScheme() const { return controlScheme; }

  PlayerProfile* profile = nullptr;  // may be null
  int32_t controlScheme = 1;
  uint8_t controller = 0;  // set: the kart input reads the control scheme's own devices
  int32_t level = 0;   // the player's driver level; the kart class blend is level / 30
  uint8_t remote = 0;  // the player races on another device
  uint32_t networkId = 0;  // the session peer it plays on (0 offline)
  static constexpr uint32_t kSessionCounters = 10;
  int32_t sessionCounters[kSessionCounters] = {};  // the analytics session counters
  // The three play-assist slots (-1 empty).
  int32_t playAssists[3] = {-1, -1, -1};
  bool hasPlayAssist(int32_t id) const { return playAssists[0] == id || playAssists[1] == id || playAssists[2] == id; }
};
