// The race settings: what the current event is (track, race mode, laps, score limit, kart class,
// grid order, modifiers), the rules record the running race reads, and the store that turns the
// one into the other as the world loads and assigns the starting grid as the race initialises.
#pragma once

#include <cstdint>

struct RaceSettings {
  static constexpr uint32_t kModifiers = 7;
  enum Modifier : uint32_t { kMirrorMode = 0, kProjectOrion, kPunchDrunk, kMonsoon, kTrustYourFeelings, kTheProfessor, kRushHour };
  static const char* const kModifierNames[kModifiers];

  // The nine race modes the code knows by name, in the race-mode table's cached order.
  static constexpr uint32_t kKnownModes = 13;
  static const char* const kKnownModeNames[kKnownModes];
  static bool isKnownMode(const char* name);

  RaceSettings();
  // An event as the UI's launch fills it: the track, the race mode's index, laps (3 when 0) and
  // the mode's default score limit ("Pole Position" and "Gates" from their game values, else 10000).
  static RaceSettings forLaunch(const char* track, uint32_t raceMode, uint32_t laps);
  void copyFrom(const RaceSettings& other) { *this = other; }
  // The database's entry of trackName; null when the track (or the database) is not there.
  const class TrackDatabaseEntry* getTrackEntry() const;
  // trackName becomes the name of the track table's row; an unknown row leaves it unchanged.
  void setTrackByIndex(uint32_t row);
  // The first event: "mea_x" (the current track when the table lacks it), "Race", 2 laps, grid
  // order 0, valid, a career event.
  void setUpFirstEvent();

  uint32_t valid = 0;
  char trackName[64] = "default";
  uint32_t raceMode = 0;  // the race-mode table's index of "Race"
  uint32_t laps = 0;
  uint32_t scoreLimit = 0;
  uint32_t modeValue = 2;
  uint32_t gridOrder = 0;
  uint32_t kartMode = 0;
  char kartClass[16] = "Standard";
  uint64_t eventStamp = 0;
  uint8_t modifiers[kModifiers] = {};
  uint8_t career = 0;  // a career event (cup event, tutorial or network event)
  uint64_t seed = 0;   // the race's random seed
};

struct RaceRules {
  static constexpr uint32_t kPowerupKinds = 19;
  uint32_t raceMode = 0;
  uint32_t laps = 0;
  uint32_t scoreLimit = 0;
  uint32_t spare = 0;
  uint32_t modeValue = 2;
  uint32_t gridOrder = 0;
  uint32_t kartMode = 0;
  uint8_t scoreModeFlag = 0;
  uint8_t enabledPowerups[kPowerupKinds];
  uint8_t modifiers[RaceSettings::kModifiers] = {};
  char trackName[64] = {};
  RaceRules();
};

class RaceSettingsStore {
public:
  static constexpr uint32_t kMaxEvents = 24;
  // The grid orders.
  enum GridOrder : uint32_t { kByPerks = 0, kReverseOfLast = 1, kSameAsLast = 2, kShuffled = 3, kPlayersThenOthers = 4 };

  RaceSettingsStore();
  ~RaceSettingsStore();
  RaceSettingsStore(const RaceSettingsStore&) = delete;
  RaceSettingsStore& operator=(const RaceSettingsStore&) = delete;
  // The process's store, null when none exists.
  static RaceSettingsStore* get();

  RaceSettings& getCurrent() { return events[currentIndex < kMaxEvents ? currentIndex : 0]; }
  const RaceSettings& getCurrent() const { return events[currentIndex < kMaxEvents ? currentIndex : 0]; }
  // The launch: one event, these settings; what the framework reads of them follows.
  void setSingleEvent(const RaceSettings& settings);
  // "LocationBadges.<country>" of the current track's base (empty without one).
  void setLocationBadge();
  void clearPending() { pendingReapply = 0; }
  void reset();
  // The team score modifiers (at the race manager's activate).
  void loadTeamValues();
  // "WORLD_LOAD_BEGIN": scales the score limit for teams, drops what the mode does not race for,
  // copies the settings into the rules and works out the enabled power-ups.
  void prepareRace();
  // Each entrant's grid position by order (0-4); reset forgets the last results. Once per race.
  void assignGrid(uint32_t order, bool resetResults);
  // The first entrant with play-modifier flag 20 starts first; those ahead move back one.
  void applyPoleModifier();
  // "RACE_FLOW_FINISHED": finalOrder (entrant slots, winner first) seeds the next race's grid.
  void finishResults(const int32_t* finalOrder, uint32_t count);
  // Whether the current race mode is the mode of the race-mode table's cached slot (0-8).
  bool isMode(uint32_t cachedSlot) const;
  // The random draw of the grid (min + r mod (max - min)); a test may seed it.
  int32_t randomInt(int32_t min, int32_t max);
  float randomFloat(float min, float max);

  uint32_t teamKind = 0;  // 0 no teams, 1 two, 2 three, 3 four, 4 six
  uint32_t currentIndex = 0;
  uint32_t eventCount = 1;
  RaceSettings events[kMaxEvents];
  RaceRules rules;
  uint8_t resultsFinal = 0;
  uint8_t gridSet = 0;
  uint8_t thirdFlag = 1;
  float teamScoreModifiers[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // two, three, four and six teams
  uint32_t randomState = 0x2545F491u;
  uint32_t optionWord = 0;  // cleared by every launch
  uint8_t pendingReapply = 0;
  char locationBadge[64] = {};

private:
  void publishToFramework() const;
  void enablePowerups();
};
