// The results table's orderings and the championship points.
#include "race/flow/race_results_table.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_score_system.h"

#include <cstring>
#include <limits>

namespace {
// Two strict tests become one three-way answer. When neither holds the rows are equal, and the
// caller goes on to its next comparator.
int32_t order(bool before, bool after) { return before ? RaceResultsTable::kBefore : (after ? RaceResultsTable::kAfter : RaceResultsTable::kEqual); }

template <typename T> int32_t smallerFirst(T a, T b) { return order(a < b, b < a); }
template <typename T> int32_t largerFirst(T a, T b) { return order(a > b, b > a); }

// A row without an entrant gets 12, so it loses the last tie-break to any lower grid position.
int32_t gridOf(const RaceResult& r) { return r.entrant != nullptr ? r.entrant->score.gridPosition : 12; }
} // namespace

// kBefore means that a ranks ahead of b. An id without a case compares as equal, so such a
// comparator decides nothing and the next one is asked.
int32_t RaceResultsTable::compare(uint32_t comparator, const RaceResult& a, const RaceResult& b) {
  switch (comparator) {
  case kFinishTime: return smallerFirst(a.finishTime, b.finishTime);
  case kPoints: return largerFirst(a.points, b.points);
  case kDistance: return largerFirst(a.distance, b.distance);
  case kBestLap: return smallerFirst(a.bestLap, b.bestLap);
  case kGridPosition: return smallerFirst(gridOf(a), gridOf(b));
  // Rows with a result word come first, whatever their times. Two such rows go by the shorter
  // finish time, two without it by the greater distance.
  case kResultWord: {
    const bool wa = a.resultWord != 0, wb = b.resultWord != 0;
    if (wa != wb) return wa ? kBefore : kAfter;
    return wa ? smallerFirst(a.finishTime, b.finishTime) : largerFirst(a.distance, b.distance);
  }
  // The larger rank wins, the opposite way round from the grid position.
  case kExtraRank: return largerFirst(a.extraRank, b.extraRank);
  case kFlagA: return order(a.flagA != 0 && b.flagA == 0, a.flagA == 0 && b.flagA != 0);
  default: return kEqual;
  }
}

// Each comparator is asked only when those before it tied, and the grid position settles what is
// left. On a full tie the answer is false, so a new row goes behind the equal one already placed.
bool RaceResultsTable::goesBefore(const RaceResult& n, const RaceResult& e, uint32_t first, uint32_t second, uint32_t third) const {
  const int32_t a = compare(first, n, e);
  if (a != kEqual) return a == kBefore;
  const int32_t b = compare(second, n, e);
  if (b != kEqual) return b == kBefore;
  if (third != kNull) {
    const int32_t c = compare(third, n, e);
    if (c != kEqual) return c == kBefore;
  }
  return gridOf(n) < gridOf(e);
}

// The order has three tiers: finished, estimated, then left; the comparators only decide inside a
// tier. By finish time, with 60 s, 62 s and an estimated 61 s in place, a new driven 63 s passes
// the first two, stops at the estimate and lands at index 2.
KtErrorCode RaceResultsTable::insertFinal(RaceResult* n) {
  if (m_finalCount >= kMaxResults) return KT_FAIL(KtErr::kNoMemory, "RaceResultsTable: the final order is full");
  uint32_t at = 0;
  for (; at < m_finalCount; ++at) {
    const RaceResult& e = *m_final[at];
    // Tested before the estimates, because addLeft does not mark its rows as estimated and they
    // could otherwise pass for finished ones.
    if (n->left != e.left) {  // a kart that left comes after every other
      if (n->left == 0) break;
      continue;
    }
    if (n->estimated == 0 && e.estimated != 0) break;  // finished results always come first
    if (n->estimated != 0 && e.estimated == 0) continue;
    if (goesBefore(*n, e, m_primary, m_secondary, m_tertiary)) break;
  }
  // Shifted from the back, so that no pointer is overwritten before it has been moved.
  for (uint32_t j = m_finalCount; j > at; --j) m_final[j] = m_final[j - 1];
  m_final[at] = n;
  ++m_finalCount;
  return 0;
}

// Finished and left entrants draw from the same rows. A row stays where it is until clear(), which
// is why the orders can hold plain pointers to it; sorting moves the pointers only.
RaceResult* RaceResultsTable::takeResult(Entrant* entrant) {
  if (m_resultCount >= kMaxResults) {
    (void)KT_FAIL(KtErr::kNoMemory, "RaceResultsTable: a thirteenth result is refused");
    return nullptr;
  }
  RaceResult& r = m_results[m_resultCount++];
  r = RaceResult{};
  r.entrant = entrant;
  return &r;
}

RaceResult* RaceResultsTable::addResult(Entrant* entrant, const RaceResultRecord& record) {
  RaceResult* taken = takeResult(entrant);
  if (taken == nullptr) return nullptr;
  RaceResult& r = *taken;
  r.position = record.position;
  r.points = record.points;
  r.bestLap = record.bestLap;
  r.finishTime = record.finishTime;
  r.distance = record.distance;
  r.flagA = record.flagA;
  r.estimated = record.estimated;
  r.resultWord = record.resultWord;
  // The message's record does not carry these three values, so they are read from this device's
  // own entrant and kart at the moment the result arrives. They must be set before insertFinal,
  // which may rank by them.
  r.extraRank = entrant != nullptr ? static_cast<uint32_t>(entrant->score.extraRank) : 12;
  r.extraTime = entrant != nullptr ? entrant->score.extraTime : 1e38f;
  r.eliminated = entrant != nullptr && entrant->kart != nullptr && entrant->kart->getProgress().eliminated != 0 ? 1 : 0;
  (void)insertFinal(&r);
  return &r;
}

RaceResult* RaceResultsTable::addLeft(Entrant* entrant) {
  RaceResult* taken = takeResult(entrant);
  if (taken == nullptr) return nullptr;
  RaceResult& r = *taken;
  r.left = 1;
  r.bestLap = 1e38f;  // each device timed its laps from the others' states: none agrees exactly
  // Kept out of getFinishTimeRange, which skips left rows; as the largest time it would make the
  // estimates of unfinished karts infinite.
  r.finishTime = std::numeric_limits<float>::infinity();
  r.distance = entrant != nullptr ? entrant->score.distance : 0.0f;
  r.extraRank = 12;
  r.extraTime = 1e38f;
  (void)insertFinal(&r);
  return &r;
}

// Left rows count as results too, so an entrant that departed is not given a second row by a late
// finish.
bool RaceResultsTable::hasResult(const Entrant* entrant) const {
  for (uint32_t i = 0; i < m_resultCount; ++i)
    if (m_results[i].entrant == entrant) return true;
  return false;
}

void RaceResultsTable::clear() {
  for (RaceResult& r : m_results) r = RaceResult{};
  for (RaceResult& r : m_liveRecords) r = RaceResult{};
  // The order arrays keep their old pointers. Only the counts say which entries are valid, so
  // readers must stay below them.
  m_resultCount = m_finalCount = m_championshipCount = m_liveCount = 0;
}

void RaceResultsTable::getFinishTimeRange(float& largest, float& smallest) const {
  // Without a row to read, largest stays 0, which finaliseStandings takes as no finisher to scale
  // from. Estimated rows do count.
  largest = 0.0f;
  smallest = 1e38f;
  for (uint32_t i = 0; i < m_finalCount; ++i) {
    if (m_final[i]->left != 0) continue;  // no time of its own
    if (m_final[i]->finishTime > largest) largest = m_final[i]->finishTime;
    if (m_final[i]->finishTime < smallest) smallest = m_final[i]->finishTime;
  }
}

// Rebuilt from nothing on each call, so pointers from liveOrder are good only until the next one.
// Only points and distance are filled in; a live comparator on any other field would see defaults.
void RaceResultsTable::updateLive() {
  m_liveCount = 0;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr && m_liveCount < kMaxResults; it.next()) {
    Entrant* entrant = it.get();
    if (entrant->kart == nullptr || entrant->score.finished != 0 || entrant->score.left != 0) continue;
    RaceResult& r = m_liveRecords[m_liveCount];
    r = RaceResult{};
    r.entrant = entrant;
    r.points = static_cast<uint32_t>(entrant->score.points);
    r.distance = entrant->kart->getProgress().raceDistance;
    // The new row is outside the count until it is placed, so it is never compared with itself.
    // Passing the live comparator twice with no third sends a tie straight to the grid position.
    uint32_t at = 0;
    while (at < m_liveCount && !goesBefore(r, *liveOrder[at], m_live, m_live, kNull)) ++at;
    for (uint32_t j = m_liveCount; j > at; --j) liveOrder[j] = liveOrder[j - 1];
    liveOrder[at] = &r;
    ++m_liveCount;
  }
}

// The tertiary comparator is not asked here, unlike in the final order: after the secondary, the
// grid position decides.
bool RaceResultsTable::goesBeforeInChampionship(const RaceResult& n, const RaceResult& e) const {
  if (n.totalPoints != e.totalPoints) return n.totalPoints > e.totalPoints;
  const bool np = n.entrant != nullptr && n.entrant->player != nullptr;
  const bool ep = e.entrant != nullptr && e.entrant->player != nullptr;
  if (np != ep) return np;  // a player ahead of a computer driver on equal totals
  const int32_t a = compare(m_primary, n, e);
  if (a != kEqual) return a == kBefore && n.estimated == 0;
  const int32_t b = compare(m_secondary, n, e);
  if (b != kEqual) return b == kBefore;
  return gridOf(n) < gridOf(e);
}

KtErrorCode RaceResultsTable::insertChampionship(RaceResult* n) {
  if (m_championshipCount >= kMaxResults) return KT_FAIL(KtErr::kNoMemory, "RaceResultsTable: the championship order is full");
  uint32_t at = 0;
  while (at < m_championshipCount && !goesBeforeInChampionship(*n, *championshipOrder[at])) ++at;
  for (uint32_t j = m_championshipCount; j > at; --j) championshipOrder[j] = championshipOrder[j - 1];
  championshipOrder[at] = n;
  ++m_championshipCount;
  return 0;
}

void RaceResultsTable::awardChampionshipPoints(bool timeTrial, bool rankedByPoints, RaceScoreSystem* scores) {
  if (timeTrial) return;
  if (rankedByPoints) {
    // Points may have changed since each result was recorded, so the final order is rebuilt from
    // the entrants' current scores. This has to come before the awards, which go by index in that
    // order.
    m_finalCount = 0;
    for (uint32_t i = 0; i < m_resultCount; ++i) {
      RaceResult& r = m_results[i];
      if (r.entrant != nullptr) r.points = static_cast<uint32_t>(r.entrant->score.points);
      (void)insertFinal(&r);
    }
  }
  const GameValueEntry* entry = GameValueDatabase::findValue("championships.PointsForWin");
  const KtVector<int32_t>* list = GameValueIntList::getList(entry != nullptr ? entry->value : nullptr);
  const uint32_t listed = list != nullptr ? list->count() : 0;
  // Emptied here and refilled in the loop, so the championship order holds the same rows as the
  // final order, even when no points list is found and every award is 0.
  m_championshipCount = 0;
  for (uint32_t i = 0; i < m_finalCount; ++i) {
    RaceResult& r = *m_final[i];
    // places past the end of a shorter list win nothing (a read past it would be garbage)
    const int32_t points = i < listed ? (*list)[i] : 0;
    // With a list of 10, 8 and 6, the first three places win those points and the fourth wins 0. A
    // negative entry also counts as 0, since the field is unsigned.
    r.awardedPoints = points > 0 ? static_cast<uint32_t>(points) : 0;
    // Added before insertChampionship, which ranks by this total first. Because it accumulates, a
    // second call for the same results would award them again.
    r.totalPoints += r.awardedPoints;
    if (scores != nullptr) scores->addScore(r.entrant, r.awardedPoints);
    (void)insertChampionship(&r);
  }
}
