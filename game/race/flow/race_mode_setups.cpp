// The race-mode set-ups as one table: for each race mode the start, the race systems in order,
// the end conditions and the results' comparators.
#include "race/flow/race_manager.h"

#include "base/core/kt_log.h"
#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"

namespace {
constexpr uint32_t kEnd = 0xFF;  // ends a list of the table
constexpr uint8_t kNone = 0xFF;
constexpr uint32_t kKeep = 0xFF;  // the comparator stays as it was

struct Setup {
  uint32_t slot;  // the race-mode table's cached slot
  uint8_t rolling;
  uint8_t systems[8];         // after the start sequence
  uint8_t raceEnds[3];
  uint8_t networkedOutOfTime;  // in a session, before the race ends after the first
  uint8_t playerEnd;
  uint32_t comparators[4];    // primary, secondary, tertiary, live
  uint8_t rankByScore;
  uint8_t fewestKarts = 1;  // a smaller field could not race the mode's rule
  uint8_t lapsToo = 0;      // its laps end an entrant's race as well as its score does
};

using M = RaceManager;
using T = RaceResultsTable;
// "Refuel" and "Gates" put their own system before the race modifier; the others after it.
const Setup kSetups[] = {
    {0, 0, {M::kSlipstream, M::kDamage, M::kPickup, M::kPowerup, M::kWeapons, M::kRaceModifier, kEnd}, {M::kAllPlayersFinished, kEnd}, 1,
     M::kLapsComplete, {T::kFinishTime, T::kFlagA, T::kDistance, T::kDistance}, 0},
    {1, 0, {M::kSlipstream, M::kDamage, M::kPickup, M::kPowerup, M::kWeapons, M::kRaceModifier, M::kElimination, kEnd},
     {M::kAllPlayersFinished, M::kLastManStanding, kEnd}, 1, kNone, {T::kExtraRank, T::kFlagA, T::kGridPosition, T::kDistance}, 0, 2},
    {2, 0, {M::kSlipstream, M::kDamage, M::kPickup, M::kPowerup, M::kWeapons, M::kFuel, M::kRaceModifier, kEnd}, {M::kAllPlayersFinished, kEnd}, 1,
     M::kLapsComplete, {T::kFinishTime, T::kFlagA, T::kDistance, T::kDistance}, 0},
    {3, 0, {M::kSlipstream, M::kDamage, M::kPickup, M::kPowerup, M::kWeapons, M::kRaceModifier, M::kPolePosition, kEnd},
     {M::kOnePlayerFinished, kEnd}, 0, M::kScoreLimit, {T::kPoints, T::kFlagA, T::kFinishTime, T::kPoints}, 1},
    {4, 0, {M::kSlipstream, M::kDamage, M::kPickup, M::kPowerup, M::kWeapons, M::kPointsGate, M::kRaceModifier, kEnd},
     {M::kOnePlayerFinished, kEnd}, 0, M::kScoreLimit, {T::kPoints, T::kFlagA, T::kGridPosition, T::kPoints}, 0},
    {6, 1, {M::kPickup, M::kPowerup, M::kWeapons, M::kTimetrial, kEnd}, {M::kForceFinish, kEnd}, 0, kNone,
     {T::kBestLap, T::kGridPosition, kKeep, T::kDistance}, 0},
    {7, 0, {M::kSlipstream, M::kDamage, M::kPickup, M::kPowerup, M::kWeapons, M::kRaceModifier, kEnd}, {M::kAllPlayersFinished, kEnd}, 1,
     M::kLapsComplete, {T::kFinishTime, T::kFlagA, T::kDistance, T::kDistance}, 0},
    {8, 0, {M::kSlipstream, M::kDamage, M::kPickup, M::kPowerup, M::kWeapons, M::kRaceModifier, kEnd}, {M::kAllPlayersFinished, kEnd}, 1,
     M::kLapsComplete, {T::kFinishTime, T::kFlagA, T::kDistance, T::kDistance}, 0},
    // catch the trophy: a lone kart only loses its trophies to the walls, nobody to catch them
    {9, 0, {M::kSlipstream, M::kDamage, M::kPickup, M::kPowerup, M::kWeapons, M::kRaceModifier, M::kCatchTheTrophy, kEnd},
     {M::kOnePlayerFinished, kEnd}, 0, M::kScoreLimit, {T::kPoints, T::kFlagA, T::kFinishTime, T::kPoints}, 1, 2},
    // classic elimination: equal points by the last round's order of going out (its extra rank)
    {10, 0, {M::kSlipstream, M::kDamage, M::kPickup, M::kPowerup, M::kWeapons, M::kRaceModifier, M::kEliminationClassic, kEnd},
     {M::kOnePlayerFinished, kEnd}, 0, kNone, {T::kPoints, T::kFlagA, T::kExtraRank, T::kPoints}, 0, 2},
    // total racing: nothing in the race awards the badges its points come from, so its laps end it too
    {11, 0, {M::kSlipstream, M::kDamage, M::kPickup, M::kPowerup, M::kWeapons, M::kRaceModifier, M::kTotalRacing, kEnd},
     {M::kOnePlayerFinished, kEnd}, 0, M::kScoreLimit, {T::kPoints, T::kFlagA, T::kFinishTime, T::kPoints}, 1, 1, 1},
    {12, 0, {M::kSlipstream, M::kDamage, M::kPickup, M::kPowerup, M::kWeapons, M::kRaceModifier, kEnd}, {M::kAllPlayersFinished, kEnd}, 1,
     M::kLapsComplete, {T::kPoints, T::kFlagA, T::kFinishTime, T::kPoints}, 1},
};

const Setup* setupOf(int32_t modeIndex) {
  for (const Setup& setup : kSetups)
    if (RaceModeTable::getCachedIndex(setup.slot) == modeIndex && modeIndex != RaceModeTable::kNone) return &setup;
  return nullptr;
}

// "network.kicking.auto_finish_time": 60 s when absent, 0 when it exists without a value.
float autoFinishTime() {
  const GameValueEntry* entry = GameValueDatabase::findValue("network.kicking.auto_finish_time");
  if (entry == nullptr || entry == GameValueDatabase::missingEntry()) return 60.0f;
  return GameValueFloat::readNumber(entry->value, 0.0f);
}
} // namespace

uint32_t RaceManager::fewestKarts(uint32_t slot) {
  for (const Setup& setup : kSetups)
    if (setup.slot == slot) return setup.fewestKarts;
  return 1;
}

void RaceManager::runSetup() {
  const int32_t mode = static_cast<int32_t>(settings.getCurrent().raceMode);
  if (mode < 0 || mode >= RaceModeTable::kNone) return;  // no race mode, no set-up
  const Setup* setup = setupOf(mode);
  if (setup == nullptr) {
    // Without a set-up nothing would start or end the race: it would wait on its grid for ever.
    KtLog::warning("GAME", "RaceManagerSystem: race mode \"%s\" has no set-up; it runs \"Race\"'s\n", RaceModeTable::getName(mode));
    setup = &kSetups[0];
  }
  if (KtErrorCode code = setStartSequence(systems[setup->rolling != 0 ? kRollingStart : kGridStart], setup->rolling))
    (void)code;  // reported; the race goes on without it
  for (uint8_t id : setup->systems) {
    if (id == kEnd) break;
    (void)addRaceSystem(systems[id]);
  }
  const bool networked = isNetworked();
  for (uint32_t i = 0; i < 3 && setup->raceEnds[i] != kEnd; ++i) {
    (void)addRaceEndCondition(setup->raceEnds[i]);
    if (i == 0 && networked && setup->networkedOutOfTime != 0) {
      outOfTime.autoFinishTime = autoFinishTime();
      (void)addRaceEndCondition(kOutOfTime);
    }
  }
  if (setup->slot == 7 && !networked && challengeTarget > 0.0f) {
    timeLimit.timeLimit = challengeTarget;
    (void)addRaceEndCondition(kTimeLimit);
  }
  if (setup->playerEnd != kNone) (void)addPlayerEndCondition(setup->playerEnd);
  if (setup->lapsToo != 0) (void)addPlayerEndCondition(kLapsComplete);
  results.selectPrimary(setup->comparators[0]);
  results.selectSecondary(setup->comparators[1]);
  if (setup->comparators[2] != kKeep) results.selectTertiary(setup->comparators[2]);
  results.selectLive(setup->comparators[3]);
  rankByScore = setup->rankByScore;
  if (setup->slot == 6) settings.getCurrent().modeValue = 1;
}
