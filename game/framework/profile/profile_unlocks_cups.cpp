// The cup record of the unlock record: stars packed three bits an event, the current cup, the
// next event of a cup and the snapshot the results screens compare against.
#include "profile_unlocks.h"

#include "profile_tables.h"
#include "race_event_state.h"

namespace {
// Keeps the stars, boss wins and current cup of the classic and fantasy cups. The mode in
// RaceEventState picks both the cup table and the record, so the same call answers for other cups
// once the mode changes. Race results write star bits into the record, and the totals and the next
// event are worked out from those bits on each call. A snapshot taken at launch lets getEventStars
// go on giving the earlier stars after the result is written, until clearCupSnapshots.
const ProfileTables::CupTable& cupTable(const ProfileTables& tables) {
  return tables.cupTables[RaceEventState::current().fantasy() ? 1 : 0];
}

// The cup's description, null for a cup the table does not describe.
const ProfileTables::CupInfo* cupInfo(const ProfileTables& tables, int32_t cup) {
  const ProfileTables::CupTable& table = cupTable(tables);
  // The table's count may exceed the kMaxCups entries it is read from, so both limits are tested.
  if (cup < 0 || static_cast<uint32_t>(cup) >= table.count || cup >= static_cast<int32_t>(ProfileTables::kMaxCups)) return nullptr;
  return &table.cups[cup];
}

// The range test comes first because shifting a 32-bit mask by a negative amount or by 32 and more
// is undefined.
bool isBoss(const ProfileTables::CupInfo& info, int32_t event) { return event >= 0 && event < 32 && (info.bossEvents >> event & 1u) != 0; }

// The cup's star word; 0 for a cup outside the record's 32 words (and for -1).
uint32_t starWord(const CupProgress& record, int32_t cup) {
  return cup >= 0 && cup < static_cast<int32_t>(CupProgress::kCups) ? record.h[cup] : 0;
}
} // namespace

CupProgress& ProfileUnlocks::currentRecord() { return RaceEventState::current().fantasy() ? fantasyCups : cups; }
const CupProgress& ProfileUnlocks::currentRecord() const { return RaceEventState::current().fantasy() ? fantasyCups : cups; }

// Outside the fantasy cups, or with cupsOpen set, this is the whole table. Otherwise -1 means no
// fantasy cup is available, and a fantasyCupBlock other than -1 replaces the table's count.
int32_t ProfileUnlocks::boundedCupCount() const {
  int32_t n = static_cast<int32_t>(cupTable(tables()).count);
  const RaceEventState& flow = RaceEventState::current();
  if (flow.fantasy() && flow.cupsOpen == 0) {
    if (tables().hasFantasyCupBlock == 0) return -1;
    if (tables().fantasyCupBlock != -1) n = tables().fantasyCupBlock;
  }
  return n;
}

int32_t ProfileUnlocks::getCurrentCup() const {
  const int32_t n = boundedCupCount();
  if (n < 0) return -1;
  const uint32_t p = currentRecord().progress;
  if (n == 0) return 0;
  // The stored progress is not limited when set, so it is held to the last cup here: with 5 cups,
  // progress 7 gives cup 4.
  return p < static_cast<uint32_t>(n) ? static_cast<int32_t>(p) : n - 1;
}

uint32_t ProfileUnlocks::getRecordedEventStars(int32_t cup, int32_t event) const {
  const ProfileTables::CupInfo* info = cupInfo(tables(), cup);
  // A boss event has no stars; its win is kept in bit 31 of the word.
  if (info != nullptr && isBoss(*info, event)) return 0;
  return CupProgress::starsIn(starWord(currentRecord(), cup), event);
}

uint32_t ProfileUnlocks::getEventStars(int32_t cup, int32_t event) const {
  const CupProgress& record = currentRecord();
  const RaceEventState& flow = RaceEventState::current();
  // Only the event being played is answered from the snapshot. If it had 1 star at launch and the
  // result records 3, this still gives 1 while getRecordedEventStars gives 3.
  if (record.pending != 0 && flow.selectedCup == cup && flow.selectedEvent == event) return record.pendingStars;
  return getRecordedEventStars(cup, event);
}

void ProfileUnlocks::setEventStars(int32_t cup, int32_t event, uint32_t stars, bool exact) {
  // Ten events of three bits fill bits 0 to 29. Event 10 would start at bit 30 and run into the
  // boss bit.
  if (cup < 0 || cup >= static_cast<int32_t>(CupProgress::kCups) || event < 0 || event > 9) return;
  uint32_t& word = currentRecord().h[cup];
  // Stars are a run of set bits: 2 stars for event 2 set bits 6 and 7. Without exact, bit 8 is
  // left as it was, so a worse result does not lower a better one; with exact it is cleared.
  for (uint32_t s = 0; s < 3; ++s) {
    const uint32_t bit = 1u << (3 * event + static_cast<int32_t>(s));
    if (stars > s) word |= bit;
    else if (exact) word &= ~bit;
  }
  dirty = 1;
}

uint32_t ProfileUnlocks::getCupStars(int32_t cup) const {
  const ProfileTables::CupInfo* info = cupInfo(tables(), cup);
  if (info == nullptr) return 0;
  uint32_t total = 0;
  for (uint32_t e = 0; e < info->eventCount && e < 10; ++e)
    if (!isBoss(*info, static_cast<int32_t>(e))) total += CupProgress::starsIn(starWord(currentRecord(), cup), static_cast<int32_t>(e));
  return total;
}

uint32_t ProfileUnlocks::getTotalCupStars() const {
  uint32_t total = 0;
  const uint32_t n = cupTable(tables()).count;
  for (uint32_t c = 0; c < n && c < ProfileTables::kMaxCups; ++c) total += getCupStars(static_cast<int32_t>(c));
  return total;
}

// Goes through the events in order and stops at the first ordinary one without stars. With events
// 0 to 2 ordinary and 3 the boss, stars on 0 and 1 give 2. With stars on all three, the result is
// 3 if the boss is open and unbeaten, otherwise 2, the last ordinary event.
int32_t ProfileUnlocks::getNextEventInCup(int32_t cup) const {
  // The boss opens on the stars of all cups together, not on those of this cup.
  const uint32_t total = getTotalCupStars();
  if (cup == -1) cup = getCurrentCup();
  const ProfileTables::CupInfo* info = cupInfo(tables(), cup);
  if (info == nullptr) return 0;
  const uint32_t word = starWord(currentRecord(), cup);
  int32_t next = 0;
  for (uint32_t i = 0; i < info->eventCount && i < 10; ++i) {
    const int32_t e = static_cast<int32_t>(i);
    if (isBoss(*info, e)) {
      // The loop goes on after a boss, so an ordinary event listed later still takes its place.
      if ((word & CupProgress::kBossBeaten) == 0 && total >= info->requiredStars) next = e;
      continue;
    }
    next = e;
    if (CupProgress::starsIn(word, e) == 0) break;
  }
  return next;
}

int32_t ProfileUnlocks::getNextEventGlobalIndex() const {
  const int32_t current = getCurrentCup();
  // without a current cup (fantasy cups with no block) nothing has been played
  if (current < 0) return 0;
  int32_t before = 0;
  for (int32_t c = 0; c < current; ++c)
    if (const ProfileTables::CupInfo* info = cupInfo(tables(), c)) before += static_cast<int32_t>(info->eventCount);
  // Boss events count as well: after cups of 4 and 5 events, event 1 of the third cup is 4 + 5 + 1
  // = 10.
  return before + getNextEventInCup(current);
}

bool ProfileUnlocks::isCupBossBeaten(int32_t cup) const { return (starWord(currentRecord(), cup) & CupProgress::kBossBeaten) != 0; }

void ProfileUnlocks::setCupBossBeaten(int32_t cup, bool flag) {
  if (cup < 0 || cup >= static_cast<int32_t>(CupProgress::kCups)) return;
  uint32_t& word = currentRecord().h[cup];
  word = flag ? word | CupProgress::kBossBeaten : word & ~CupProgress::kBossBeaten;
  dirty = 1;
}

bool ProfileUnlocks::isLastCupBossBeaten() const {
  // Takes the full table, not boundedCupCount, so a fantasy block does not change which cup is
  // last.
  const int32_t n = static_cast<int32_t>(cupTable(tables()).count);
  return n > 0 && isCupBossBeaten(n - 1);
}

void ProfileUnlocks::snapshotCupEvent() {
  const RaceEventState& flow = RaceEventState::current();
  // For a challenge or with no event selected, an earlier snapshot is left as it is.
  if (flow.challengeMode != 0 || flow.eventSelected == 0) return;
  CupProgress& record = currentRecord();
  record.pending = 1;
  record.pendingProgress = record.progress;
  // Reads the recorded stars because pending is already set: getEventStars would return the old
  // pendingStars. This has to run before the result is written, or the earlier stars are lost.
  record.pendingStars = getRecordedEventStars(flow.selectedCup, flow.selectedEvent);
}

// Clears both records, since the mode may have changed since the snapshot was taken.
void ProfileUnlocks::clearCupSnapshots() { cups.pending = 0, fantasyCups.pending = 0; }

RaceEventState& RaceEventState::current() {
  // Created on the first call and shared by all callers, so a change made through the reference is
  // seen everywhere.
  static RaceEventState state;
  return state;
}
