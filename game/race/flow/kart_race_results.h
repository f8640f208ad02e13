// The race's results as a JSON document: one record per place (entrant, driver, finish time,
// whether it was estimated, best lap, the race mode's score, whether it was eliminated, the
// championship points and totals), written when the race ends.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>
#include <cstdio>

class Entrant;
class RaceResultsTable;
struct RaceAwardSummary;

// The lead player's race award: the summary and the level, gems and goal tally beside it.
struct KartRaceAward {
  const RaceAwardSummary* summary = nullptr;
  uint32_t levelBefore = 0, levelAfter = 0, gems = 0, goalsThisRace = 0, goalsTotal = 0;
};

struct KartRaceResultsHeader {
  const char* track = "";
  const char* mode = "";
  uint32_t laps = 0;
  uint32_t seed = 0;
  const char* difficulty = "";
  const KartRaceAward* award = nullptr;  // null: none is written
};

class KartRaceResults {
public:
  // The driver's name of a result's entrant slot ("" when the data name none).
  using DriverName = const char* (*)(int32_t slot);
  // A best lap never driven (the results table's own mark is above it).
  static constexpr float kNoLap = 1e30f;
  // Writes the final results in place order, a best lap never driven as null. 0, or the write's
  // code (logged).
  [[nodiscard]] static KtErrorCode write(FILE* out, const KartRaceResultsHeader& header, const RaceResultsTable& results,
                                         DriverName driver);
  // The best lap an entrant's results show: its result's once it has one (what a peer's result
  // carried, none for a peer that left), else its record's so far; kNoLap or above for none.
  static float bestLapOf(const RaceResultsTable& results, const Entrant& entrant);
  // The score its results show: its result's (capped at the mode's score limit) once it has one,
  // else its record's points so far.
  static int32_t scoreOf(const RaceResultsTable& results, const Entrant& entrant);
  // Beside the target the results are written under its name with this suffix, then renamed over it.
  static constexpr const char* kNewSuffix = ".new";
  // The same into the file at path: written beside it and renamed over it once whole, so the old
  // file stays as it was when the write fails (a device or pipe at path is written in place).
  [[nodiscard]] static KtErrorCode writeFile(const char* path, const KartRaceResultsHeader& header,
                                             const RaceResultsTable& results, DriverName driver);
};
