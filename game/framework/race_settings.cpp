// The race settings store: the launch's settings, the rules of the race they make, and the grid.
#include "framework/race_settings.h"

#include "base/core/kt_log.h"
#include "framework/database/database.h"
#include "framework/database/event_database_entries.h"
#include "framework/database/race_mode_table.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/race_mode_state.h"

#include <cstdio>
#include <cstring>

// Holds the settings a race is launched with and derives from them the rules it runs by. forLaunch
// or setUpFirstEvent fills a RaceSettings, setSingleEvent stores it as event 0, and prepareRace
// adjusts the current event in place before copying it into rules. loadTeamValues has to run
// before prepareRace for the team factors it reads to count. publishToFramework copies the track,
// mirror, team and mode values out to the framework, so later changes stay unseen there until it
// runs again.
const char* const RaceSettings::kModifierNames[kModifiers] = {"Mirror Mode", "Project Orion", "Punch Drunk", "Monsoon",
                                                              "Trust your feelings", "The Professor", "Rush Hour"};

const char* const RaceSettings::kKnownModeNames[kKnownModes] = {"Race",        "Elimination", "Refuel",    "Pole Position", "Gates",
                                                                "Double Time", "Time Trial",  "Challenge", "Boss",
                                                                "Catch The Trophy", "Classic Elimination", "Total Racing", "Points Race"};

namespace {
// The store constructed last; get() answers null before the first one and after that one is gone.
RaceSettingsStore* g_store = nullptr;

// The cached slots of the race-mode table (its nine names in order).
enum Slot : uint32_t { kRace, kElimination, kRefuel, kPole, kGates, kDoubleTime, kTimeTrial, kChallenge, kBoss, kCatchTheTrophy, kClassicElimination };

// In the power-up kinds' order (PowerupKind, which the weapons above us own).
const char* const kPowerupNames[RaceRules::kPowerupKinds] = {
    "RicochetProjectile", "HomingProjectile", "EnergyProjectile", "SafetyCar", "BubbleTrap", "Overdrive", "WetWeather",
    "TripleRicochetProjectile", "TripleHomingProjectile", "TripleOverdrive", "TripleBubbleTrap", "Balloon", "Bounce",
    "Tailwind", "Static", "Teleport", "RainCloud", "BottleRocket", "Repair"};
// WetWeather's place in kPowerupNames; it must move with the list.
constexpr uint32_t kWetWeather = 6;

// A table without the mode gives row 0, so its no-row value is never cast into an unsigned index.
uint32_t raceModeIndex() {
  const int32_t index = RaceModeTable::getCachedIndex(kRace);
  return index == RaceModeTable::kNone ? 0u : static_cast<uint32_t>(index);
}

// The fallback serves a missing entry and an entry without a value, and is handed on to the number
// reader as well.
float readNumber(const char* name, float fallback) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, fallback) : fallback;
}

// An invalid collection or a missing field counts as false, so callers need no check of their own.
bool fieldIsTrue(const GameValueCollection& instance, const char* field) {
  const GameValueEntry* entry = instance.isValid() ? instance.findField(field) : nullptr;
  return entry != nullptr && GameValueBool::read(entry->value);
}

} // namespace

// The row is looked up once, here: settings made while the mode table lacks it keep 0 even if the
// table is filled later.
RaceSettings::RaceSettings() : raceMode(raceModeIndex()) {}

void RaceSettings::setUpFirstEvent() {
  const char* track = "mea_x";
  const Database* database = Database::instance();
  if (database == nullptr || database->findTrack(track) == nullptr) {
    // a data set without the first event's track races it on the current one
    KtLog::outputArgs("GAME", "FirstEventTutorial: no track \"%s\", the first event keeps \"%s\"\n", track, trackName);
    track = trackName;
  }
  // track may point at this object's own trackName, and the assignment below replaces the whole
  // object, so the name is first copied out.
  char name[sizeof(trackName)];
  std::snprintf(name, sizeof(name), "%s", track);
  const int32_t raceMode = RaceModeTable::findIndex("Race");
  *this = RaceSettings::forLaunch(name, raceMode == RaceModeTable::kNone ? 0u : static_cast<uint32_t>(raceMode), 2);
  // These come after the assignment, which would otherwise overwrite them with forLaunch's values.
  gridOrder = 0;
  valid = 1;
  career = 1;
}

// Matches the whole name and its case: "Race" is known, "race" and null are not.
bool RaceSettings::isKnownMode(const char* name) {
  for (const char* known : kKnownModeNames)
    if (name != nullptr && std::strcmp(name, known) == 0) return true;
  return false;
}

RaceSettings RaceSettings::forLaunch(const char* track, uint32_t raceMode, uint32_t laps) {
  RaceSettings event;
  event.valid = 1;
  std::snprintf(event.trackName, sizeof(event.trackName), "%s", track);
  event.raceMode = raceMode;
  // Zero laps means "not given" and becomes 3; prepareRace may still clear the count for modes
  // without laps.
  event.laps = laps != 0 ? laps : 3;
  const auto is = [raceMode](uint32_t slot) { return RaceModeTable::getCachedIndex(slot) == static_cast<int32_t>(raceMode); };
  // Stands for every mode not tested below. The four tested ones take their limit from the game
  // values, and a missing value leaves them at 0, not at 10000.
  event.scoreLimit = 10000;
  if (is(kPole)) event.scoreLimit = static_cast<uint32_t>(readNumber("pole_position_rules.default_points_limit.default_points_to_win", 0.0f));
  if (is(kGates)) event.scoreLimit = static_cast<uint32_t>(readNumber("gates.default_points_limit.default_points_to_win", 0.0f));
  if (is(RaceModeTable::kCatchTheTrophySlot))
    event.scoreLimit = static_cast<uint32_t>(readNumber("catch_the_trophy.default_points_limit.default_points_to_win", 0.0f));
  if (is(RaceModeTable::kTotalRacingSlot))
    event.scoreLimit = static_cast<uint32_t>(readNumber("total_racing.default_points_limit.default_points_to_win", 0.0f));
  return event;
}

// Everything is enabled until enablePowerups decides otherwise. memset writes bytes, so the
// elements read as 1 only while they are one byte wide.
RaceRules::RaceRules() : raceMode(raceModeIndex()) { std::memset(enabledPowerups, 1, sizeof(enabledPowerups)); }

RaceSettingsStore::RaceSettingsStore() {
  g_store = this;
  reset();
}

RaceSettingsStore::~RaceSettingsStore() {
  // A newer store may have taken the pointer over; destroying the older one must not clear it.
  if (g_store == this) g_store = nullptr;
}

RaceSettingsStore* RaceSettingsStore::get() { return g_store; }

// Puts back only the fields listed: enabledPowerups, scoreModeFlag, teamKind and randomState keep
// what they held. Nothing is published, so the framework's copy stays as it was.
void RaceSettingsStore::reset() {
  currentIndex = 0;
  eventCount = 1;
  for (RaceSettings& event : events) event = RaceSettings();
  const RaceRules fresh;
  rules.raceMode = fresh.raceMode, rules.laps = 0, rules.scoreLimit = 0, rules.modeValue = 2, rules.gridOrder = 0;
  rules.kartMode = 0;
  std::memset(rules.modifiers, 0, sizeof(rules.modifiers));
  rules.trackName[0] = '\0';
}

void RaceSettingsStore::setSingleEvent(const RaceSettings& settings) {
  currentIndex = 0;
  eventCount = 1;
  events[0].copyFrom(settings);
  publishToFramework();
}

const TrackDatabaseEntry* RaceSettings::getTrackEntry() const {
  const Database* database = Database::instance();
  return database != nullptr ? database->findTrack(trackName) : nullptr;
}

void RaceSettings::setTrackByIndex(uint32_t row) {
  const Database* database = Database::instance();
  const DatabaseTypeTable* table = database != nullptr ? database->findTable(&TrackDatabaseEntry::s_typeInfo) : nullptr;
  // Rows count from 0, so with 20 tracks row 19 is the last and row 20 is refused with the old
  // track kept.
  if (table == nullptr || row >= table->entries.count()) {
    KtLog::warning("GAME", "RaceSettings: no track at row %u; the track stays \"%s\"\n", row, trackName);
    return;
  }
  std::snprintf(trackName, sizeof(trackName), "%s", table->entries[row]->getName());
}

// Follows the current event's track to its country, so it has to run after the track is set. A
// break anywhere in that chain empties the badge, which keeps an earlier track's badge from
// staying on.
void RaceSettingsStore::setLocationBadge() {
  const TrackDatabaseEntry* track = getCurrent().getTrackEntry();
  const CountryDatabaseEntry* country = track != nullptr && track->base != nullptr ? track->base->country : nullptr;
  const char* name = country != nullptr ? country->getName() : nullptr;
  if (name == nullptr) {
    locationBadge[0] = '\0';
    return;
  }
  std::snprintf(locationBadge, sizeof(locationBadge), "LocationBadges.%s", name);
}

void RaceSettingsStore::publishToFramework() const {
  const RaceSettings& current = getCurrent();
  CurrentRaceSettings::Settings& view = CurrentRaceSettings::getCurrent();
  // An event nobody launched names no real track ("default"): the framework keeps the one it has.
  if (current.valid != 0) std::snprintf(view.trackName, sizeof(view.trackName), "%s", current.trackName);
  setCurrentRaceMirrored(current.modifiers[RaceSettings::kMirrorMode] != 0);
  // The team kind belongs to the store, not to the event, so replacing the event leaves it
  // unchanged.
  setCurrentRaceTeamMode(static_cast<int32_t>(teamKind));
  setCurrentRaceModeIndex(static_cast<int32_t>(current.raceMode));
}

bool RaceSettingsStore::isMode(uint32_t cachedSlot) const {
  const int32_t index = RaceModeTable::getCachedIndex(cachedSlot);
  // Tests for a missing row before the cast, so a mode the table lacks is never the current one.
  return index != RaceModeTable::kNone && static_cast<uint32_t>(index) == getCurrent().raceMode;
}

// Slot 0 belongs to team kind 1: kind 3 is four teams and uses slot 2. A missing value gives 1.0,
// which leaves the score limit unchanged.
void RaceSettingsStore::loadTeamValues() {
  const char* const kNames[4] = {"teams.score_modifiers.two_teams", "teams.score_modifiers.three_teams",
                                 "teams.score_modifiers.four_teams", "teams.score_modifiers.six_teams"};
  for (uint32_t i = 0; i < 4; ++i) teamScoreModifiers[i] = readNumber(kNames[i], 1.0f);
}

void RaceSettingsStore::prepareRace() {
  RaceSettings& current = getCurrent();
  // The scaled limit is written back to the event, so each call scales it once more: with a factor
  // of 1.5, 10000 becomes 15000, and a second call on the same event gives 22500.
  if (teamKind >= 1 && teamKind <= 4)
    current.scoreLimit = static_cast<uint32_t>(static_cast<float>(current.scoreLimit) * teamScoreModifiers[teamKind - 1]);
  // Runs after the team scaling, so a mode without a score limit ends at 0 whatever the factor. A
  // Race of 3 laps and 10000 points keeps 3 laps and limit 0; Gates keeps its limit and loses its
  // laps. A mode in none of the branches, such as Total Racing, keeps both.
  if (isMode(kRace) || isMode(kRefuel) || isMode(kChallenge) || isMode(kBoss)) {
    current.scoreLimit = 0;
  } else if (isMode(kElimination) || isMode(kPole) || isMode(kGates) || isMode(kCatchTheTrophy) || isMode(kClassicElimination)) {
    // classic elimination's rounds are its race, not laps: a lap count would time its karts' results
    current.laps = 0;
  } else if (isMode(kTimeTrial)) {
    current.laps = current.scoreLimit = 0;
  }
  // Copied only now, so the rules carry the adjusted laps and limit.
  rules.raceMode = current.raceMode, rules.laps = current.laps, rules.scoreLimit = current.scoreLimit;
  rules.modeValue = current.modeValue, rules.gridOrder = current.gridOrder, rules.kartMode = current.kartMode;
  rules.scoreModeFlag = 0;
  std::memcpy(rules.modifiers, current.modifiers, sizeof(rules.modifiers));
  std::snprintf(rules.trackName, sizeof(rules.trackName), "%s", current.trackName);
  thirdFlag = 0;
  // Time trial and challenge skip this, so enabledPowerups keeps its earlier contents and
  // scoreModeFlag stays 0. Of the others, Gates for one gets the flag, Race does not.
  if (!isMode(kTimeTrial) && !isMode(kChallenge)) {
    enablePowerups();
    if (!(isMode(kElimination) || isMode(kRefuel) || isMode(kRace) || isMode(kBoss))) rules.scoreModeFlag = 1;
  }
  publishToFramework();
}

// A power-up is on only when both the race mode's set and the kart class's table are found and
// both say true; if either is missing, all are off. The mode set names its fields plainly, the
// class table under "enabled_powerups.".
void RaceSettingsStore::enablePowerups() {
  const GameValueDatabase* database = GameValueDatabase::instance();
  const RaceSettings& current = getCurrent();
  uint8_t modeFound = 0, classFound = 0;
  GameValueCollection modes(database, "powerup_weighting.race_mode_specific", "EnabledPowerups");
  GameValueCollection classes(database, "powerup_weighting.weighting.powerup_pickup", "PowerupWeightingTable");
  const GameValueCollection modeSet = modes.findInstanceByName(RaceModeTable::getName(static_cast<int32_t>(current.raceMode)), &modeFound);
  const GameValueCollection classSet = classes.findInstanceByName(current.kartClass, &classFound);
  // The longest field, "enabled_powerups.TripleRicochetProjectile", takes 41 characters and the
  // terminating zero.
  char field[64];
  for (uint32_t kind = 0; kind < RaceRules::kPowerupKinds; ++kind) {
    std::snprintf(field, sizeof(field), "enabled_powerups.%s", kPowerupNames[kind]);
    const bool on = modeFound != 0 && classFound != 0 && fieldIsTrue(modeSet, kPowerupNames[kind]) && fieldIsTrue(classSet, field);
    rules.enabledPowerups[kind] = on ? 1 : 0;
  }
  // Must follow the loop, which would otherwise set the entry again.
  if (current.modifiers[RaceSettings::kMonsoon] != 0) rules.enabledPowerups[kWetWeather] = 0;
}

// max is never returned, and it must not be below min. Equal bounds return early, which avoids a
// modulo by 0 and leaves the state unadvanced. From state 0 the next state is 1013904223, so the
// range 0 to 10 gives 3.
int32_t RaceSettingsStore::randomInt(int32_t min, int32_t max) {
  if (max == min) return min;
  randomState = randomState * 1664525u + 1013904223u;
  return min + static_cast<int32_t>(randomState % static_cast<uint32_t>(max - min));
}

// Advances the same state as randomInt, so the order of calls to both decides the sequence; equal
// bounds still use up a step.
float RaceSettingsStore::randomFloat(float min, float max) {
  randomState = randomState * 1664525u + 1013904223u;
  // The upper 24 bits fit a float exactly, and dividing by 2^24 keeps the fraction below 1: state
  // 1013904223 gives 3960563 / 16777216, about 0.236.
  return min + (max - min) * static_cast<float>(randomState >> 8) * (1.0f / 16777216.0f);
}
