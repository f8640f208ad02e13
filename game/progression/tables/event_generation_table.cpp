// Special event generation.
#include "progression/tables/event_generation_table.h"

#include "base/core/kt_log.h"
#include "base/time/kt_random.h"
#include "base/time/kt_time.h"
#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/profile/profile_tables.h"
#include "framework/save/save_system.h"
#include "progression/tables/game_value_reads.h"
#include "ui/common/ui_common.h"

#include <algorithm>
#include <vector>

using namespace game_value_reads;

namespace {
// Keeps the player's special events topped up: a timer stamp in the profile decides how many are
// due, and class and track choice fills them. refreshSpecialEvents turns elapsed time into a
// number of events and calls generateEvent for each. That method reads the track table and the
// player's results, then draws a class and a track at random. The stamp is shared by the timer
// methods, and 0 in it means the clock is stopped. load must supply the generator and timer
// handles before events can be made.
EventGenerationTable* g_eventTable = nullptr;

GameValueCollection tracks() { return GameValueCollection(GameValueDatabase::instance(), "tracks.Tracks", "Track"); }

// 1st, 2nd, 3rd and 4th places score 3, 2, 1 and 1.
uint32_t scoreOf(uint32_t result) { return result == 1 ? 3 : result == 2 ? 2 : result == 3 || result == 4 ? 1 : 0; }
} // namespace

// The first table constructed becomes the current one and later ones leave it alone, so the
// destructor clears the pointer only for the table that holds it.
EventGenerationTable::EventGenerationTable() {
  if (g_eventTable == nullptr) g_eventTable = this, setCurrent(this);
}

EventGenerationTable::~EventGenerationTable() {
  if (g_eventTable == this) g_eventTable = nullptr, setCurrent(nullptr);
}

EventGenerationTable* EventGenerationTable::get() { return g_eventTable; }

void EventGenerationTable::load(KtRandom* generator) {
  random = generator;
  specialEventTimer = handle("unlocks.eventgeneration.special_event_timer");
  specialEventTimerVip = handle("unlocks.eventgeneration.special_event_timer_vip");
}

// Every timer calculation reads the time here, so a clock function set on the table moves them all
// together.
int32_t EventGenerationTable::now() const {
  if (clock != nullptr) return clock();
  const UiCommon* ui = UiCommon::instance();
  return ui != nullptr ? ui->getCurrentTime() : KtTime::getSeconds();
}

int32_t EventGenerationTable::getTimer(const Player& player) const {
  const bool vip = player.profile != nullptr && player.profile->unlocks.isVip != 0;
  return intOf(vip ? specialEventTimerVip : specialEventTimer);
}

// Returns 0 both for a stopped clock and for a period that has run out. With a timer of 600, a
// stamp of 1000 and the time at 1250, 350 seconds are left. The call can write to the profile,
// because stamp is a reference into it.
int32_t EventGenerationTable::getTimeLeft(Player& player) {
  if (player.profile == nullptr) return 0;
  int32_t& stamp = player.profile->unlocks.generateEventTimer;
  const int32_t timer = getTimer(player);
  if (stamp == 0) return 0;
  const int64_t d = static_cast<int64_t>(now()) - stamp;
  if (d < 0) {
    stamp = now();  // the clock went back: the period starts again
    return timer;
  }
  return d > timer ? 0 : static_cast<int32_t>(timer - d);
}

// Puts the stamp one second further back than a full period, so getTimeLeft gives 0 and the next
// refresh finds the period over.
void EventGenerationTable::expireTimer(Player& player) {
  if (player.profile != nullptr) player.profile->unlocks.generateEventTimer = now() - getTimer(player) - 1;
}

int32_t EventGenerationTable::trackCount() const {
  return GameValueDatabase::instance() != nullptr ? std::max(tracks().getCount(), 0) : 0;
}

// A track without an UnlockCondition is one that must be bought and goes to class 7. Otherwise the
// first condition names the licence, and an empty condition list means licence 0.
EventGenerationTable::TrackInfo EventGenerationTable::trackInfo(int32_t track) const {
  TrackInfo info;
  GameValueCollection row = tracks().getInstance(track);
  info.valid = rowBool(row, "valid");
  if (!row.hasChildCollection("UnlockCondition")) {
    info.bought = true;
    info.licenceClass = kBoughtClass;
    return info;
  }
  GameValueCollection condition = GameValueCollection::initChild(row, "UnlockCondition");
  info.licenceClass = condition.getCount() > 0 ? rowInt(condition.getInstance(0), "license") : 0;
  return info;
}

// Needs a profile, as do countAvailable and trackScore; their callers check for it or must have
// one. The comparison is signed and 64 bits wide, so a negative class from the data stays below
// every licence.
bool EventGenerationTable::isOpen(const Player& player, const TrackInfo& info, int32_t track, uint32_t licence) const {
  if (info.bought) return player.profile->unlocks.isItemUnlocked(kUnlockTracks, track);
  return static_cast<int64_t>(licence) >= info.licenceClass;
}

uint32_t EventGenerationTable::countAvailable(const Player& player) const {
  const uint32_t licence = player.profile->experience.getResource(kLicense);
  uint32_t available = 0;
  for (int32_t t = 0; t < trackCount(); ++t) {
    const TrackInfo info = trackInfo(t);
    if (info.valid && isOpen(player, info, t, licence) && !player.profile->unlocks.isTrackGenerated(t)) ++available;
  }
  return available;
}

int32_t EventGenerationTable::stopTimerIfNoFreeTrack(Player& player) {
  // A stamp of 0 makes the next refresh skip the waiting period and consider all free slots at
  // once. The return value is 0 whether or not the clock was stopped.
  if (player.profile != nullptr && player.profile->unlocks.generateEventTimer != 0 && countAvailable(player) == 0)
    player.profile->unlocks.generateEventTimer = 0;
  return 0;
}

uint32_t EventGenerationTable::trackScore(const Player& player, int32_t track, uint32_t& modes) const {
  uint32_t score = 0;
  modes = 0;
  for (int32_t m = 0; m < RaceModeTable::getCount(); ++m) {
    if (!RaceModeTable::isValid(m)) continue;
    ++modes;
    score += scoreOf(player.profile->stats.getBestPosition(static_cast<uint32_t>(track), static_cast<uint32_t>(m)));
  }
  return score;
}

float EventGenerationTable::getTrackCompletion(const Player& player, int32_t track) const {
  uint32_t modes = 0;
  const uint32_t score = trackScore(player, track, modes);
  return modes != 0 ? static_cast<float>(score) / static_cast<float>(3 * modes) : 0.0f;
}

float EventGenerationTable::getAverageCompletion(const Player& player, int32_t group) const {
  float sum = 0.0f;
  uint32_t n = 0;
  for (int32_t t = 0; t < trackCount(); ++t) {
    const TrackInfo info = trackInfo(t);
    // Bought tracks are left out here, so class 7 has no average of its own and generateEvent
    // works out its state separately.
    if (!info.valid || info.bought || !inGroup(info, group)) continue;
    sum += getTrackCompletion(player, t);
    ++n;
  }
  return n != 0 ? sum / static_cast<float>(n) : 0.0f;
}

void EventGenerationTable::getStarTotals(const Player& player, int32_t group, uint32_t& earned, uint32_t& possible) const {
  earned = possible = 0;
  if (player.profile == nullptr) return;
  const uint32_t cap = player.profile->experience.tables().caps[kLicense];
  // With a licence cap of 6 the bought tracks form group 7; licensed tracks go by inGroup whatever
  // the cap.
  const int32_t boughtGroup = cap == 0 ? 1 : static_cast<int32_t>(cap) + 1;
  for (int32_t t = 0; t < trackCount(); ++t) {
    const TrackInfo info = trackInfo(t);
    if (!info.valid || (info.bought ? group != boughtGroup : !inGroup(info, group))) continue;
    uint32_t modes = 0;
    // the score is the completion times three stars a mode, counted whole
    earned += trackScore(player, t, modes);
    possible += 3 * modes;
  }
}

// A class without tracks averages 0 and therefore counts as not done.
bool EventGenerationTable::classDone(const Player& player, int32_t c) const { return getAverageCompletion(player, c) == 1.0f; }

uint32_t EventGenerationTable::refreshSpecialEvents(Player& player, int32_t* outClass, int32_t* outTrack,
                                                     int32_t* outRaceMode, bool force) {
  if (player.profile == nullptr) return 0;
  int32_t& stamp = player.profile->unlocks.generateEventTimer;
  const int32_t timer = getTimer(player);
  const int32_t current = now();
  const int64_t d = static_cast<int64_t>(current) - stamp;
  // force lifts only this wait. With a running clock the elapsed periods still limit how many
  // events are made.
  if (stamp != 0 && !force && static_cast<uint64_t>(d) < static_cast<uint64_t>(static_cast<int64_t>(timer))) return 0;
  // The timer divides the elapsed time below, so a zero must not get past this point.
  if (stamp != 0 && timer <= 0) {
    // no period to count elapsed time in
    KtLog::warning("GAME", "EventGenerationTable: special-event timer of %d with a running clock, nothing generated\n", timer);
    return 0;
  }
  const int64_t allowance = player.profile->experience.getResource(kSpecialEvents);
  const int64_t held = player.profile->unlocks.countGeneratedEvents();
  int64_t free = held > allowance ? allowance : allowance - held;
  int32_t newStamp = 0;
  if (stamp != 0) {
    // Each whole period earns one event. With a timer of 600, 1500 seconds elapsed and three free
    // slots, two events are due and the new stamp lies 300 seconds back, so the started period is
    // not lost. When the periods cover all free slots, newStamp stays 0 and the clock stops.
    const uint64_t periods = static_cast<uint64_t>(d) / static_cast<uint64_t>(timer);
    const int64_t n = std::min<int64_t>(free, static_cast<int64_t>(std::min<uint64_t>(periods, 0x7FFFFFFF)));
    if (n != free) {
      newStamp = static_cast<int32_t>(current - static_cast<int64_t>(static_cast<uint64_t>(d) % static_cast<uint64_t>(timer)));
      free = n;
    }
  }
  // Counted before any event is made, since each new event takes its track out of the free ones.
  // If the slots would use up the last free track, the clock stops too, as there is nothing left
  // to wait for.
  const uint32_t available = countAvailable(player);
  const uint32_t k = static_cast<uint32_t>(std::max<int64_t>(free, 0));
  stamp = k < available ? newStamp : 0;
  const uint32_t made = std::min(k, available);
  for (uint32_t i = 0; i < made; ++i) (void)generateEvent(player, outClass, outTrack, outRaceMode);
  if (SaveSystem* saves = SaveSystem::get()) saves->save();
  return made;
}

namespace {
// Tallies per class, indexed 0 to 7: tracks that already carry an event, and free tracks split by
// whether they are completed.
struct ClassCounts {
  bool done[EventGenerationTable::kClasses] = {};
  uint32_t inUse[EventGenerationTable::kClasses] = {};
  uint32_t freeDone[EventGenerationTable::kClasses] = {};
  uint32_t freeOpen[EventGenerationTable::kClasses] = {};
};

// The class chosen among the candidates with the fewest events in use (bound first).
std::vector<int32_t> fewestInUse(const ClassCounts& counts, const bool candidate[], uint32_t bound) {
  // With a bound of 3 and classes holding 2, 1 and 1 events, the first enters the list, the second
  // replaces it and the third joins as a tie. A class above the bound is dropped, so the list can
  // come back empty.
  std::vector<int32_t> list;
  uint32_t b = bound;
  for (int32_t c = 0; c < static_cast<int32_t>(EventGenerationTable::kClasses); ++c) {
    if (!candidate[c]) continue;
    if (counts.inUse[c] < b) {
      list.assign(1, c);
      b = counts.inUse[c];
    } else if (counts.inUse[c] == b) {
      list.push_back(c);
    }
  }
  return list;
}
} // namespace

// Draws twice, first a class and then a track in it. The outputs are written only on success, so a
// caller keeps its earlier values when 0 comes back.
int32_t EventGenerationTable::generateEvent(Player& player, int32_t* outClass, int32_t* outTrack, int32_t* outRaceMode) {
  if (player.profile == nullptr || random == nullptr) return 0;
  ProfileUnlocks& unlocks = player.profile->unlocks;
  // licence 0 chooses as licence 1
  const uint32_t licence = std::max<uint32_t>(player.profile->experience.getResource(kLicense), 1);
  const uint32_t allowance = player.profile->experience.getResource(kSpecialEvents);
  ClassCounts counts;
  for (int32_t c = 0; c < 7; ++c) counts.done[c] = classDone(player, c);
  // Class 7 starts as done and loses that state at the first unlocked bought track that is not
  // complete. A player without bought tracks is therefore not held back by it.
  counts.done[kBoughtClass] = true;
  for (int32_t t = 0; t < trackCount(); ++t) {
    const TrackInfo info = trackInfo(t);
    if (!info.valid) continue;
    if (info.bought && !unlocks.isItemUnlocked(kUnlockTracks, t)) continue;
    if (!info.bought && static_cast<int64_t>(licence) < info.licenceClass) continue;
    // The class comes from data and indexes arrays of eight, so it is clamped first.
    const int32_t c = std::clamp(info.licenceClass, 0, kBoughtClass);
    const bool complete = getTrackCompletion(player, t) == 1.0f;
    if (info.bought && !complete) counts.done[kBoughtClass] = false;
    if (unlocks.isTrackGenerated(t)) ++counts.inUse[c];
    else if (complete) ++counts.freeDone[c];
    else ++counts.freeOpen[c];
  }
  bool candidate[kClasses] = {};
  bool any = false;
  const bool allDone = std::all_of(std::begin(counts.done), std::end(counts.done), [](bool d) { return d; });
  for (uint32_t c = 0; c < kClasses; ++c) {
    // While some class is unfinished, only unfinished classes with a free incomplete track
    // qualify. Once all are done, their free completed tracks count instead.
    const uint32_t freeOfState = allDone && counts.done[c] ? counts.freeDone[c] : counts.freeOpen[c];
    candidate[c] = (allDone || !counts.done[c]) && counts.inUse[c] <= allowance && freeOfState > 0;
    any = any || candidate[c];
  }
  uint32_t bound = allowance;
  // Nothing qualified, so any class with a free track will do, and the limit on events per class
  // becomes 10 instead of the allowance.
  if (!any) {
    for (uint32_t c = 0; c < kClasses; ++c) candidate[c] = counts.freeDone[c] + counts.freeOpen[c] > 0;
    bound = 10;
  }
  const std::vector<int32_t> classes = fewestInUse(counts, candidate, bound);
  if (classes.empty()) {
    KtLog::warning("GAME", "EventGenerationTable: no class has a free track, no event generated\n");
    return 0;
  }
  const int32_t chosen = classes[static_cast<size_t>(random->rangeInt(0, static_cast<int32_t>(classes.size())))];
  struct Candidate {
    int32_t track;
    bool neverPlaced, incomplete;
  };
  std::vector<Candidate> found;
  const int32_t race = RaceModeTable::findIndex("Race");
  // Collection stops at ten tracks in table order, so later tracks of a large class do not take
  // part in the draw.
  for (int32_t t = 0; t < trackCount() && found.size() < kMaxTrackCandidates; ++t) {
    const TrackInfo info = trackInfo(t);
    if (!info.valid || unlocks.isTrackGenerated(t)) continue;
    const bool inClass = chosen == kBoughtClass ? info.bought && unlocks.isItemUnlocked(kUnlockTracks, t)
                                                : !info.bought && (info.licenceClass == chosen || (chosen == 1 && info.licenceClass == 0));
    if (!inClass) continue;
    // Without a "Race" mode in the table, all tracks count as never placed and are drawn on equal
    // terms.
    const bool never = race < 0 || player.profile->stats.getBestPosition(static_cast<uint32_t>(t), static_cast<uint32_t>(race)) == 0;
    found.push_back({t, never, !never && getTrackCompletion(player, t) < 1.0f});
  }
  std::vector<int32_t> remaining;
  const bool anyNever = std::any_of(found.begin(), found.end(), [](const Candidate& c) { return c.neverPlaced; });
  const bool anyIncomplete = std::any_of(found.begin(), found.end(), [](const Candidate& c) { return c.incomplete; });
  // Only the best group present is kept: never placed tracks, else incomplete ones, else all. One
  // never placed track among nine others is thus certain to be drawn.
  for (const Candidate& c : found)
    if (anyNever ? c.neverPlaced : !anyIncomplete || c.incomplete) remaining.push_back(c.track);
  if (remaining.empty()) return 0;
  const int32_t track = remaining[static_cast<size_t>(random->rangeInt(0, static_cast<int32_t>(remaining.size())))];
  unlocks.insertGeneratedEvent(track, race);
  if (outClass != nullptr) *outClass = chosen;
  if (outTrack != nullptr) *outTrack = track;
  if (outRaceMode != nullptr) *outRaceMode = race;
  return 1;
}
