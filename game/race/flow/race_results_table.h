// The race's results: one result per driver as its driver-finished message arrives, kept in the
// order the race mode chooses by up to three comparators, a live ranking of the drivers still
// racing, and the championship points awarded by finishing place when the race is over.
#pragma once

#include "base/core/kt_error.h"
#include "progression/event/race_result.h"

#include <cstdint>

class Entrant;
class RaceScoreSystem;

class RaceResultsTable {
public:
  static constexpr uint32_t kMaxResults = 12;
  // The comparators by number; kNull selects none.
  enum Comparator : uint32_t {
    kFinishTime = 0,
    kPoints = 1,
    kDistance = 2,
    kBestLap = 3,
    kGridPosition = 4,
    kResultWord = 5,
    kExtraRank = 6,
    kFlagA = 7,
    kNull = 8,
  };
  // A comparator's answer for (a, b).
  enum Order : int32_t { kBefore = 0, kAfter = 1, kEqual = 2 };
  static int32_t compare(uint32_t comparator, const RaceResult& a, const RaceResult& b);

  void selectPrimary(uint32_t comparator) { m_primary = comparator; }
  void selectSecondary(uint32_t comparator) { m_secondary = comparator; }
  void selectTertiary(uint32_t comparator) { m_tertiary = comparator; }
  void selectLive(uint32_t comparator) { m_live = comparator; }
  uint32_t primary() const { return m_primary; }
  uint32_t secondary() const { return m_secondary; }
  uint32_t tertiary() const { return m_tertiary; }
  uint32_t live() const { return m_live; }

  // The entrant's result, inserted in order; null (code 12) once twelve are in.
  RaceResult* addResult(Entrant* entrant, const RaceResultRecord& record);
  // The result of an entrant whose peer left mid-race: no finish time, not estimated, placed
  // after every other result (those that come later go before it); null once twelve are in.
  RaceResult* addLeft(Entrant* entrant);
  // Whether the entrant has a result already.
  bool hasResult(const Entrant* entrant) const;
  void clear();
  // Over the final order: 0 and 1e38 when empty.
  void getFinishTimeRange(float& largest, float& smallest) const;
  // Every entrant with a kart and an unfinished record, by the live comparator.
  void updateLive();
  // Points by place from the "championships.PointsForWin" list (places past its end get 0),
  // each award told to scores (may be null), and the championship order merged. Nothing in the
  // time trial; the points-ranked lap race re-sorts by the entrants' points first.
  void awardChampionshipPoints(bool timeTrial, bool rankedByPoints, RaceScoreSystem* scores);

  uint32_t count() const { return m_finalCount; }
  const RaceResult* finalAt(uint32_t i) const { return i < m_finalCount ? m_final[i] : nullptr; }
  uint32_t championshipCount() const { return m_championshipCount; }
  const RaceResult* championshipAt(uint32_t i) const { return i < m_championshipCount ? championshipOrder[i] : nullptr; }
  uint32_t liveCount() const { return m_liveCount; }
  Entrant* liveAt(uint32_t i) const { return i < m_liveCount ? liveOrder[i]->entrant : nullptr; }

private:
  // The next free result, cleared and given its entrant; null (code 12) once twelve are in.
  RaceResult* takeResult(Entrant* entrant);
  // Whether n goes before e in the order of the three selected comparators (primary, secondary,
  // tertiary), the grid breaking a tie of every one asked.
  bool goesBefore(const RaceResult& n, const RaceResult& e, uint32_t first, uint32_t second, uint32_t third) const;
  bool goesBeforeInChampionship(const RaceResult& n, const RaceResult& e) const;
  [[nodiscard]] KtErrorCode insertFinal(RaceResult* result);
  [[nodiscard]] KtErrorCode insertChampionship(RaceResult* result);

  uint32_t m_primary = kNull, m_secondary = kNull, m_tertiary = kNull, m_live = kDistance;
  RaceResult m_results[kMaxResults];
  uint32_t m_resultCount = 0;
  RaceResult* m_final[kMaxResults] = {};
  uint32_t m_finalCount = 0;
  RaceResult* championshipOrder[kMaxResults] = {};
  uint32_t m_championshipCount = 0;
  RaceResult m_liveRecords[kMaxResults];
  RaceResult* liveOrder[kMaxResults] = {};
  uint32_t m_liveCount = 0;
};
