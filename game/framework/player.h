// The players of this device's game and their profiles: a player owns a profile made of
// sections, each saved as one block. Local players keep their profile on the device; remote
// players of a network session keep the base sections only and are never saved.
#pragma once

#include "profile/profile_driver.h"
#include "profile/profile_experience.h"
#include "profile/profile_section.h"
#include "profile/profile_stats.h"
#include "profile/profile_tutorials.h"
#include "profile/profile_unlocks.h"

#include <cstdint>

class DeviceInputContext;
class KtInputPlayer;
class SaveTreeReader;
class SaveTreeWriter;
struct ProfileTables;
struct RaceEntrantSlot;

// What a race's result is recorded against, gathered by the caller from the race and flow state.
struct RaceResultContext {
  enum Mode : int32_t { kOtherMode = 0, kChallengeMode = 1, kBossMode = 2 };
  uint8_t networkSession = 0;
  int32_t raceMode = kOtherMode;  // the race modes named "Challenge" and "Boss" are told apart
  uint8_t inCup = 0;              // the event is part of a cup
  int32_t cup = 0, event = 0;     // the flow manager's cup and event
  uint32_t dailyTarget = 0;       // the daily challenge target of the track
  uint32_t dailyResult = 0;       // the race manager's result value
  uint32_t harderBoundary = 0, easierBoundary = 0;  // the loading-hint streak positions
  int32_t bossDriver = -1;        // driver-info row of the cup's boss, -1 not found
  uint8_t firstPromptDue = 0;     // tutorial prompt 0 is due
};

// One achievement's state in the profile: unlocked, or how far along (percent).
struct PlayerAchievementProgress {
  bool unlocked = false;
  float percent = 0.0f;
};

// The section that holds 240 words and no block.
class ProfileReserved : public ProfileSection {
public:
  explicit ProfileReserved(const ProfileTables* tables = nullptr);
  int32_t words[240];
};

// A player's sections, in creation order. Remote players use the first five only.
struct PlayerProfile {
  static constexpr uint32_t kMaxAchievements = 16;
  explicit PlayerProfile(const ProfileTables* tables = nullptr)
      : unlocks(tables), experience(tables), difficulty(tables), reserved(tables), gameOptions(tables), stats(tables),
        driver(tables), tutorials(tables), analytics(tables) {}
  // Every section's defaults, then the second pass, in creation order.
  void resetSections();

  ProfileUnlocks unlocks;
  ProfileExperience experience;
  ProfileDifficulty difficulty;
  ProfileReserved reserved;
  ProfileGameOptions gameOptions;
  ProfileStats stats;
  ProfileDriver driver;
  ProfileTutorials tutorials;
  ProfileAnalytics analytics;
  // The achievement progress the unlock system reports, until the achievements land.
  uint32_t achievementCount = 0;
  PlayerAchievementProgress achievements[kMaxAchievements];
};

// The player's vanity record as far as the trios need it, until the vanity catalogues land: the
// trio indices the player may show of each kind (1 boost, 2 skid marks, 3 horn).
struct PlayerVanity {
  enum TrioKind : uint32_t { kBoostTrio = 1, kSkidMarkTrio = 2, kHornTrio = 3 };
  static constexpr uint32_t kMaxCandidates = 8;
  // The candidate at hash modulo the kind's candidate count; 0 without candidates (or kind).
  uint32_t pickTrio(uint32_t kind, uint32_t hash) const {
    if (kind < kBoostTrio || kind > kHornTrio || candidateCount[kind - 1] == 0) return 0;
    return candidates[kind - 1][hash % candidateCount[kind - 1]];
  }
  // false when the kind is unknown or its list is full.
  bool addCandidate(uint32_t kind, uint32_t trio) {
    if (kind < kBoostTrio || kind > kHornTrio || candidateCount[kind - 1] == kMaxCandidates) return false;
    candidates[kind - 1][candidateCount[kind - 1]++] = trio;
    return true;
  }
  uint32_t candidates[3][kMaxCandidates] = {};
  uint32_t candidateCount[3] = {};
};

class Player {
public:
  static constexpr uint32_t kNoNetworkId = 0x10000;
  static constexpr uint32_t kNotListed = 15;
  enum Kind : int32_t { kLocal = 0, kRemote = 1 };
  virtual ~Player() = default;
  // 0 touch static, 1 tilt, 2 touch, 3 digital, 4 game pad, 5 game pad with analogue stick. A
  // local player with options: the pad's scheme while one is in use, the second display's while
  // one is connected, else the options'. A player without a profile answers controlScheme.
  int32_t getControlScheme() const;
  // The display name: the session's (when preferred and a session names it), else the saved
  // name, else the localised default; for a remote player its entrant's, else "Remote Player".
  virtual void getName(char* buffer, uint32_t size, bool preferSessionName) const;
  // Writes / reads the eight blocks in their order: "Stats", "Driver", "Tutorials", "Analytics",
  // "Experience", "GameOptions", "Difficulty", "UnlockSave".
  void save(SaveTreeWriter& writer) const;
  // Writes a finished (completed 1), restarted or quit race into the profile: statistics, the
  // completed-race count, and for a completed race outside a session the daily challenge or the
  // cup stars, boss and cup progress; leaves the flow manager's last-event record.
  void recordRaceResult(bool completed, uint32_t raceSeconds, int32_t position, const RaceResultContext& context);
  void load(SaveTreeReader& reader);
  // The assist is in one of the profile's three slots; false without a profile or for a remote player.
  bool hasPlayAssist(int32_t id) const;
  bool isLocal() const { return remote == 0; }

  PlayerProfile* profile = nullptr;  // may be null
  int32_t kind = kLocal;
  uint32_t allIndex = kNotListed;   // place in the players system's allPlayers
  uint32_t localIndex = kNotListed; // place in localPlayers (remoteIndex for a remote player)
  int32_t userIndex = -1, userSlot = -1;  // the platform user a local player is signed in as
  const DeviceInputContext* input = nullptr;  // the device's pads and displays, for the schemes
  KtInputPlayer* inputPlayer = nullptr;       // the engine's input context of a local player
  const char* sessionName = nullptr;  // the network session's name for this player, if any
  const char* entrantName = nullptr;  // a remote player's entrant's name, if any
  class Entrant* entrant = nullptr;   // the entrant it drives in this race, if any
  int32_t controlScheme = 1;  // without a profile
  uint8_t controller = 0;  // set: the kart input reads the control scheme's own devices
  int32_t level = 0;   // the player's driver level; the kart class blend is level / 30
  uint8_t remote = 0;  // the player races on another device
  uint32_t networkId = 0;  // the session peer it plays on
  uint8_t lastRaceWithoutProgress = 0;
  static constexpr uint32_t kSessionCounters = 10;
  // The session counters the race result keeps: the runs of improving and not improving races.
  static constexpr uint32_t kImprovementRun = 0, kNonImprovementRun = 1;
  int32_t sessionCounters[kSessionCounters] = {};  // the analytics session counters
  // Every coin change of the analytics' currency report, by its reason, since the player was made.
  static constexpr uint32_t kCoinReasons = 30;
  int32_t coinReasonCounters[kCoinReasons] = {};
  // The coins and experience the profile held as the race (or the event) began.
  int32_t raceStartCoins = 0, raceStartExperience = 0;
  PlayerVanity vanity;
  // The trios the player shows in this race (indices of the trio table), picked as it loads.
  uint32_t boostTrio = 0, hornTrio = 0, skidMarkTrio = 0;
};
