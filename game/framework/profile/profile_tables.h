// What the profile sections read of the game's data: the driver table, the licence thresholds,
// the resource caps and the start-up values of the game values. The players system fills it
// once from the databases; tests fill it by hand. Every field has a safe empty default.
#pragma once

#include <cstdint>

struct ProfileTables {
  static constexpr uint32_t kMaxDrivers = 65;
  static constexpr uint32_t kMaxLicences = 16;
  static constexpr uint32_t kMaxLevels = 30;
  static constexpr uint32_t kMaxKnownPerks = 256;
  static constexpr uint32_t kNameSize = 32;

  // "driver_info" rows: display name ("" unset) and energy capacity.
  uint32_t driverCount = 0;
  char driverNames[kMaxDrivers][kNameSize] = {};
  int32_t energyCapacity[kMaxDrivers] = {};
  int32_t defaultDriverRow = 0;  // the row of the driver named Default
  // Track rows by name, for the best positions kept per track.
  static constexpr uint32_t kMaxTracks = 64;
  uint32_t trackCount = 0;
  char trackNames[kMaxTracks][kNameSize] = {};
  // The tracks the daily challenge draws from, in row order: valid, with an unlock condition,
  // not mirrored and on a known base; at most the first kDailyCandidates.
  static constexpr uint32_t kDailyCandidates = 20;
  uint32_t dailyCandidateCount = 0;
  uint32_t dailyCandidates[kDailyCandidates] = {};
  // "unlocks.experience.licenses": each licence's "required_experience".
  uint32_t licenceCount = 0;
  uint32_t licenceRequired[kMaxLicences] = {};
  uint32_t driverLevelEntries = 0;  // "unlocks.experience.driverlevels.required_experience"
  // "unlocks.resources" caps by resource index.
  uint32_t caps[6] = {};
  uint32_t initialStars = 0;           // "unlocks.resources.initialStars"
  uint32_t startingSpecialEvents = 0;  // "unlocks.eventgeneration.starting_maxnoofspecialevents"
  uint32_t defaultDifficulty = 0;      // "entrant.default_difficulty"
  uint32_t defaultControlScheme = 0;   // "tutorials.defaultControls.defaultControlScheme", mapped
  int32_t defaultNtoControlScheme = -1;  // the same of "defaultNtoControlScheme"; -1 keeps the first
  uint8_t flippedByDefault = 0;        // "tutorials.defaultControls.flippedByDefault"
  uint8_t tutorialsSkipped = 0;        // the UI flow manager's flag
  uint8_t otherDriverUnlocked = 0;     // the tutorial flags' answer: energy recharges only then
  uint8_t vip = 0;                     // the profile's VIP state picks the VIP recharge period
  uint32_t rechargePeriod = 0;         // "unlocks.eventgeneration.special_event_timer", seconds
  uint32_t rechargePeriodVip = 0;      // "..._vip"
  uint32_t gemsForCustomOutfit = 0;    // "tutorials.gemsToAwardForCustomOutfit"
  // Player-level thresholds (normal and fantasy), level 0 first.
  uint32_t levelXp[kMaxLevels] = {};
  uint32_t fantasyLevelXp[kMaxLevels] = {};
  // The perk database's ids; older saves keep only these (all of them while none are known).
  uint32_t knownPerkCount = 0;
  uint32_t knownPerks[kMaxKnownPerks] = {};
  char defaultPlayerName[17] = "Player";  // "lng_default_player_name"
  // The unlock record's item tables by category: row names, null for a row that is not valid
  // (the caller keeps the names). The save files each item under its row's name.
  static constexpr uint32_t kUnlockCategories = 11;
  struct UnlockNames {
    uint32_t count = 0;
    const char* const* names = nullptr;
  };
  UnlockNames unlockNames[kUnlockCategories];
  // Per driver row: its type and the djb2 hashes of its "DriverLivery" and "KartLivery" texts
  // (older saves unlock drivers from the liveries held).
  int32_t driverType[kMaxDrivers] = {};
  uint32_t driverLiveryHash[kMaxDrivers] = {};
  uint32_t driverKartLiveryHash[kMaxDrivers] = {};
  uint8_t demoMode = 0;  // the user preference "demo_mode_enabled"
  // The cup tables, classic ("events.Cups") and fantasy ("events.FantasyCups"): per cup its
  // event count, which events are the boss ("Boss" race mode) and the stars the boss asks.
  static constexpr uint32_t kMaxCups = 32;
  struct CupInfo {
    uint32_t eventCount = 0;
    uint32_t bossEvents = 0;  // bit e: event e is a boss event
    uint32_t requiredStars = 0;
  };
  struct CupTable {
    uint32_t count = 0;  // the table's cups; only the first kMaxCups are described
    CupInfo cups[kMaxCups];
  };
  CupTable cupTables[2];
  // "events.FantasyCups.cupBlock": absent, or the value (-1: no block).
  uint8_t hasFantasyCupBlock = 0;
  int32_t fantasyCupBlock = -1;
  // Calendar seconds now and the local offset from UTC (tests fix both).
  int64_t (*now)() = nullptr;  // null: the system clock
  int32_t localOffset = 0;

  int64_t currentTime() const;
  // Seconds since the local midnight that starts the day of t.
  int64_t localMidnight(int64_t t) const;
  bool isPerkKnown(uint32_t id) const;
  // The empty table every section falls back to without one.
  static const ProfileTables& empty();
};
