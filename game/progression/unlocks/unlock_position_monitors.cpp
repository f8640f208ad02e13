// The unlock monitors of race positions (overtakes, laps, places held), of race results (finishing
// order and gaps, points, eliminations, time-trial laps) and of the race as a whole.
#include "base/core/kt_log.h"
#include "framework/database/database.h"
#include "framework/database/event_database_entries.h"
#include "framework/game_services.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/kart_view.h"
#include "progression/entrants/entrant.h"
#include "progression/unlocks/unlock_monitor_catalogue.h"
#include "progression/unlocks/unlock_monitor_records.h"
#include "progression/unlocks/unlock_system.h"
#include "progression/unlocks/unlock_track_queries.h"
#include "framework/race_settings.h"

#include <algorithm>
#include <cmath>

using namespace unlock_monitors;

namespace {
// Race messages reach these monitors in onEvent, where recordAs yields the typed record or null,
// the racer is found from its kart or the standings, and testParam or a direct comparison judges
// the values. A pass becomes a count through add or a yes/no state through setKey; withdraw takes
// a count back. Parameters are indexed from 0, so p(1) is the P2 of the comments. Monitors that
// remember something between messages reserve words per racer in their constructor and clear them
// in resetCounters when mode is 1. OvertakeMonitor also works in update, since its count depends
// on time passing.
Entrant* countingRacerOfKart(const Kart* kart) {
  Entrant* racer = racerOf(kart);
  return hasCounters(racer) ? racer : nullptr;
}

// The length of the velocity vector, so never negative but possibly zero; a caller that divides by
// it has to rule out zero first.
float speedOf(const Kart& kart) {
  const KtVector4& v = KartView::get()->velocityOf(kart);
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Holding a place: every place change passes or not.
class KartPositionMonitor : public UnlockCatalogueMonitor {
public:
  KartPositionMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "TRACKPOSITIONCHANGED") {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* changed = recordAs<unlock_records::PositionChanged>(record);
    Entrant* racer = changed != nullptr ? countingRacerOfKart(changed->kart) : nullptr;
    if (racer == nullptr) return;
    // The record counts places from 0 and the parameter from 1: a newPosition of 0 is tested as
    // place 1.
    const bool passes = testParam(0, changed->newPosition + 1);
    // With p(1) below 1 the key follows the current place, so leaving a passing place writes false
    // again. Otherwise the count was given in advance by resetCounters, and reaching a passing
    // place takes it back.
    if (p(1) < 1) setKey(racer, -1, passes);
    else if (passes) withdraw(racer, -1);
  }
  // The base reset runs first, so that what is written here is the state the racer starts from.
  // The starting place has to be judged here, because a racer who keeps it gets no place change
  // that would do so.
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    if (p(1) > 0) add(racer, -1);
    else setKey(racer, -1, testParam(0, racePosition(racer) + 1));
  }
};

// An overtake that holds for P2 milliseconds.
class OvertakeMonitor : public UnlockCatalogueMonitor {
public:
  OvertakeMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "OVERTAKEOPPONENT") {
    latchOnReset = 1;
    (void)reserveOwn(kSlots, m_hold);
    (void)reserveOwn(1, m_bits);
  }
  // Starts a hold for the racer who gains by the pass and ends the one the other racer may have
  // had running against them; update turns a hold that lasts into a count.
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* pair = recordAs<unlock_records::KartPair>(record);
    if (pair == nullptr || pair->first == nullptr || pair->second == nullptr) return;
    Entrant* o = racerOf(pair->first);
    Entrant* u = racerOf(pair->second);
    // With p(0) at 1 or more h is the overtaker; below 1 the roles swap and the racer who was
    // passed collects the count.
    Entrant* h = p(0) >= 1 ? o : u;
    Entrant* w = p(0) >= 1 ? u : o;
    const int32_t hs = slotOf(h), ws = slotOf(w);
    // The slots index the timers and serve as shift amounts below, so a racer without one cannot
    // be tracked.
    if (hs < 0 || ws < 0) return;
    // The distance limit p(2) is checked only at the moment of the pass. Drifting apart later does
    // not stop the hold, and a pass from too far away still ends the other racer's hold below.
    if (hasCounters(h) && distance(*pair->first, *pair->second) < static_cast<float>(p(2))) {
      if (p(0) == 2) {
        // With a ratio of 0.8, an overtaker at 40 passing a kart at 30 gives 0.75 and is dropped,
        // while one at 36 gives 0.9 and stays. Without a system the ratio is 0 and drops nothing.
        // Dropping returns at once, so the other racer's hold and count stay as they are too.
        const float overtaker = speedOf(*pair->first);
        const float ratio = system != nullptr ? system->slipstreamSpeedRatio : 0.0f;
        // a pass in the slipstream's pull, or on a boost, is not the driver's own
        if (overtaker != 0.0f && speedOf(*pair->second) / overtaker < ratio) return;
        if (KartView::get()->boostTypeOf(*pair->first) != 0) return;
      }
      // Bit ws marks the hold against that rival as running, and its timer restarts from zero even
      // if the bit was already set.
      setInt(h, m_bits, 0, getInt(h, m_bits) | 1 << ws);
      setFloat(h, m_hold, ws, 0.0f);
    }
    // The pass undoes what w had gained over h: the running hold stops before it can count, and a
    // count under h's slot is withdrawn.
    if (hasCounters(w)) {
      setInt(w, m_bits, 0, getInt(w, m_bits) & ~(1 << hs));
      setFloat(w, m_hold, hs, 0.0f);
      withdraw(w, hs);
    }
  }
  // Advances the running holds by dt and counts those that have lasted long enough. Racers without
  // words of their own have no timers and are passed over.
  void update(float dt) override {
    UnlockEventMonitor::update(dt);
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
      Entrant* racer = it.get();
      if (own(racer) == nullptr) continue;
      int32_t bits = getInt(racer, m_bits);
      for (uint32_t n = 0; n < kSlots; ++n) {
        if ((bits >> n & 1) == 0) continue;
        const float hold = getFloat(racer, m_hold, n) + dt;
        setFloat(racer, m_hold, n, hold);
        // p(1) is in milliseconds and the timer in seconds: 2000 becomes 2.0, and a hold of
        // exactly 2.0 waits for the next update.
        if (!(hold > static_cast<float>(p(1)) / 1000.0f)) continue;
        // The count is keyed by the rival, and a slot that no longer has a racer is closed without
        // one. Clearing the bit afterwards makes one pass count once.
        if (const Entrant* other = racerAt(static_cast<int32_t>(n))) add(racer, idOf(other));
        bits &= ~(1 << n);
        setFloat(racer, m_hold, n, 0.0f);
      }
      setInt(racer, m_bits, 0, bits);
    }
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    // Only mode 1 ends the running holds; after other resets they go on and can still count.
    if (mode != 1) return;
    clearWords(racer, m_hold, kSlots);
    clearWords(racer, m_bits, 1);
  }

private:
  static float distance(const Kart& a, const Kart& b) {
    // Column 3 of the world transform is the kart's position.
    const KtVector4& pa = KartView::get()->worldTransformOf(a).col[3];
    const KtVector4& pb = KartView::get()->worldTransformOf(b).col[3];
    const float dx = pa.x - pb.x, dy = pa.y - pb.y, dz = pa.z - pb.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  // m_hold has the seconds held against the rival in each slot, and m_bits one bit for each slot
  // whose timer runs. The bits share a single 32-bit word, which limits kSlots to 32.
  CounterSlotRef m_hold, m_bits;
};

// A racer lapped.
class OpponentLappedMonitor : public UnlockCatalogueMonitor {
public:
  OpponentLappedMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "OPPONENTLAPPED") {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* pair = recordAs<unlock_records::KartPair>(record);
    // A kart still on lap 0 cannot count as lapped. The null test has to come first, since lapOf
    // is given the kart by reference.
    if (pair == nullptr || pair->second == nullptr || KartView::get()->lapOf(*pair->second) == 0) return;
    Entrant* lapper = racerOf(pair->first);
    Entrant* lapped = racerOf(pair->second);
    if (lapper == nullptr || lapped == nullptr) return;
    // Below 1 the monitor counts being lapped, keyed by the lapper; otherwise it counts lapping,
    // keyed by the racer lapped.
    if (p(0) < 1) add(lapped, idOf(lapper));
    else add(lapper, idOf(lapped));
  }
};

// Eliminations of racers close behind.
class EliminationMonitor : public UnlockCatalogueMonitor {
public:
  EliminationMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "KARTELIMINATED") {
    (void)reserveOwn(1, m_count);
    (void)reserveOwn(1, m_bound);
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* eliminated = recordAs<unlock_records::KartInt>(record);
    const Entrant* out = eliminated != nullptr ? racerOf(eliminated->kart) : nullptr;
    if (out == nullptr) return;
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
      Entrant* r = it.get();
      if (own(r) == nullptr) continue;
      // The bound only ever rises until a mode 1 reset, so a later elimination with a smaller
      // value cannot lower it.
      const int32_t bound = std::max(getInt(r, m_bound), eliminated->value - p(0));
      setInt(r, m_bound, 0, bound);
      if (!testParam(0, eliminated->value - racePosition(r))) continue;
      const int32_t count = getInt(r, m_count) + 1;
      setInt(r, m_count, 0, count);
      // With p(1) at 1 or more, the first passing eliminations up to the bound are only tallied.
      // For p(0) = 2 and a first value of 5 the bound is 3, so the fourth one is the first to
      // reach add. With p(1) below 1 each passing one does.
      if (!(p(1) >= 1 && count <= bound)) add(r, idOf(out));
    }
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    // Tally and bound are compared with each other, so they are cleared together.
    if (mode != 1) return;
    clearWords(racer, m_count, 1);
    clearWords(racer, m_bound, 1);
  }

private:
  CounterSlotRef m_count, m_bound;
};

// A finishing place, keyed by the race mode or the track's base.
class FinishMonitor : public UnlockCatalogueMonitor {
public:
  FinishMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "RACE_FLOW_FINISHED") {}
  void onEvent(uint32_t, MessageRecord*) override {
    if (trackIndex() < 0) return;
    const int32_t key = p(2) == 1 ? raceMode() : baseIndex();
    // A place of -1 means that any place will do: every entrant gets the key and the standings are
    // not read.
    if (p(1) == -1) {
      for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) add(it.get(), key);
      return;
    }
    // Standings start at index 0, so index 0 is tested as place 1. A racer whose place fails is
    // still handed to add, with kNoKey instead of the key.
    for (uint32_t i = 0; i < standingsCount(); ++i)
      add(standingsRacer(i), testParam(1, static_cast<int32_t>(i) + 1) ? key : UnlockMonitor::kNoKey);
  }

private:
  // The row index of the current track's base in its table, or -1 as soon as one link from
  // settings to track to base is missing.
  static int32_t baseIndex() {
    const Database* database = Database::instance();
    const RaceSettingsStore* store = RaceSettingsStore::get();
    if (database == nullptr || store == nullptr) return -1;
    const TrackDatabaseEntry* track = database->findTrack(store->getCurrent().trackName);
    if (track == nullptr || track->base == nullptr) return -1;
    return database->findRowIndex(&BaseDatabaseEntry::s_typeInfo, track->base->getName());
  }
};

// What a racer's kart shows as it finishes, or as the race ends.
class FinishInfoMonitor : public UnlockCatalogueMonitor {
public:
  FinishInfoMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row)
      : UnlockCatalogueMonitor(e, s, row, "RACE_FLOW_FINISHED", "RACE_EVENT_DRIVER_FINISHED") {}
  void onEvent(uint32_t channel, MessageRecord* record) override {
    // Channel 0 is the end of the race and looks at all entrants without reading the record; the
    // other channel is one driver finishing and concerns that racer alone. p(0) picks the fact to
    // look at, and each fact belongs to one of the two channels.
    if (channel == 0) {
      for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
        Entrant* racer = it.get();
        // Here the kart's class index is the key, -1 for a racer without a kart.
        if (p(0) == 0) add(racer, racer->kart != nullptr ? KartView::get()->classIndexOf(*racer->kart) : -1);
        else if (p(0) == 5 && racer->player != nullptr) setKey(racer, -1, testParam(1, 0));
      }
      return;
    }
    const auto* finished = recordAs<unlock_records::DriverFinished>(record);
    Entrant* racer = finished != nullptr ? finished->racer : nullptr;
    if (!hasCounters(racer) || racer->kart == nullptr) return;
    const Kart& kart = *racer->kart;
    const KartView* view = KartView::get();
    if (p(0) == 1) setKey(racer, -1, view->isDematerialised(kart));
    else if (p(0) == 2) setKey(racer, -1, view->isPositionAdvanceActive(kart));
    else if (p(0) == 4 && racer->score.position == 0 && view->fuelOf(kart) == 0.0f) add(racer, -1);
  }
};

// Finishing places in networked or split-screen races.
class FinishMultiMonitor : public UnlockCatalogueMonitor {
public:
  FinishMultiMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "RACE_FLOW_FINISHED") {}
  void onEvent(uint32_t, MessageRecord*) override {
    // A negative p(0) accepts both kinds of race; 1 wants an active network session and 0 wants
    // none. p(1) works the same way below for two or more local players.
    if (p(0) >= 0 && NetworkMessaging::get().isSessionActive() != (p(0) == 1)) return;
    if (p(1) >= 0 && (localPlayerCount() >= 2) != (p(1) == 1)) return;
    const int32_t track = trackIndex();
    for (uint32_t i = 0; i < standingsCount(); ++i)
      if (testParam(2, static_cast<int32_t>(i) + 1)) add(standingsRacer(i), track);
  }
};

// A close finish against the racer ahead or behind.
class ContendedMonitor : public UnlockCatalogueMonitor {
public:
  ContendedMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "RACE_FLOW_FINISHED") {}
  void onEvent(uint32_t, MessageRecord*) override {
    const uint32_t n = standingsCount();
    for (uint32_t i = 0; i < n; ++i) {
      Entrant* racer = standingsRacer(i);
      if (!hasCounters(racer)) continue;
      // A nonzero p(0) compares with the racer behind, otherwise with the one ahead. The index
      // tests leave out the last racer in the first case and the winner in the second, who have no
      // such neighbour.
      if (p(0) != 0 && i + 1 < n) {
        // Times are in seconds and the parameter in milliseconds: finishes at 61.25 and 61.5 are
        // tested as 250. The later time comes first in the subtraction, so the gap is not negative
        // while the standings are in time order.
        if (testParamFloat(1, 1000.0f * (standingsTime(i + 1) - standingsTime(i)))) add(racer, idOf(standingsRacer(i + 1)));
      } else if (p(0) == 0 && i > 0) {
        if (testParamFloat(1, 1000.0f * (standingsTime(i) - standingsTime(i - 1)))) add(racer, idOf(standingsRacer(i - 1)));
      }
    }
  }
};

// Points scored, near another racer or on a track.
class PointsMonitor : public UnlockCatalogueMonitor {
public:
  PointsMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "SCOREINCREASE") {
    (void)reserveOwn(1, m_number);
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* score = recordAs<unlock_records::ScoreIncrease>(record);
    if (score == nullptr || score->racer == nullptr) return;
    Entrant *p0 = score->racer, *q = score->other;
    // With p(2) = 1 the count goes to the other racer, who must have counters and not be the
    // scorer; otherwise the scorer is the one who needs them.
    if (p(2) == 1 ? (!hasCounters(q) || q == p0) : !hasCounters(p0)) return;
    if (q != nullptr) {
      if (p0->kart == nullptr || q->kart == nullptr) return;
      // The gap along the lap is taken the short way round. On a lap of 1000, a scorer at 980 and
      // another racer at 50 give -930, which is below -500 and becomes 70. Without track queries
      // the length is 0 and the gap stays as it is. A score that names no other racer skips this
      // test.
      float d = KartView::get()->lapDistanceOf(*q->kart) - KartView::get()->lapDistanceOf(*p0->kart);
      const float length = trackLength();
      if (d > length / 2.0f) d -= length;
      else if (d < -length / 2.0f) d += length;
      if (!testParamFloat(0, std::fabs(d))) return;
    }
    if (!testParam(1, score->points)) return;
    if (p(2) < 11) {
      if (p(2) != 0) add(q, -1);
      else add(p0, -1);
      return;
    }
    // From 11 up, p(2) is a test on the track instead of a choice of racer. The key is then a
    // running number, so successive scores get the keys 0, 1, 2 and so on after a mode 1 reset.
    if (!testParam(2, trackIndex())) return;
    const int32_t number = getInt(p0, m_number);
    add(p0, number);
    setInt(p0, m_number, 0, number + 1);
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    if (mode == 1) clearWords(racer, m_number, 1);
  }

private:
  static float trackLength() {
    const UnlockTrackQueries* track = UnlockTrackQueries::get();
    return track != nullptr ? track->firstListLength() : 0.0f;
  }
  CounterSlotRef m_number;
};

// The points of about the last P2 seconds, in ten buckets.
class CumulatedPointsMonitor : public UnlockCatalogueMonitor {
public:
  static constexpr uint32_t kBuckets = 10;
  CumulatedPointsMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "SCOREINCREASE") {
    (void)reserveOwn(1, m_last);
    (void)reserveOwn(1, m_index);
    (void)reserveOwn(1, m_total);
    (void)reserveOwn(kBuckets, m_buckets);
  }
  void reserveCounterSlots() override {
    // the buckets' step would not move time on: refused rather than looping for ever
    if (p(1) <= 0) {
      KtLog::warning("GAME", "Cumulated Points: a window of %d s is refused\n", p(1));
      refuse();
    }
  }
  void subscribe() override {
    // Set before subscribing, so that the first score already finds a usable length. A window of
    // 20 s gives buckets of 2 s.
    bucketLength = static_cast<float>(p(1)) / static_cast<float>(kBuckets);
    UnlockCatalogueMonitor::subscribe();
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* score = recordAs<unlock_records::ScoreIncrease>(record);
    Entrant* racer = score != nullptr ? score->racer : nullptr;
    if (own(racer) == nullptr || !(bucketLength > 0.0f)) return;
    const float now = raceTime();
    // last is the end of the current bucket's span, not the time of the last score, so it usually
    // lies ahead of now and e is then negative.
    float last = getFloat(racer, m_last);
    int32_t index = std::clamp(getInt(racer, m_index), 0, static_cast<int32_t>(kBuckets) - 1);
    int32_t total = getInt(racer, m_total);
    float e = now - last;
    if (e > bucketLength * kBuckets) {
      // every bucket has run out: clear them at once rather than step through a long gap
      const float steps = std::ceil(e / bucketLength);
      // Same result as stepping. With 2 s buckets, last at 0 and now at 25, steps is ceil(12.5) =
      // 13: last becomes 26 and index moves on by 13 % 10 = 3.
      last += steps * bucketLength;
      index = (index + static_cast<int32_t>(std::fmod(steps, static_cast<float>(kBuckets)))) % kBuckets;
      clearWords(racer, m_buckets, kBuckets);
      total = 0;
    } else {
      // Each step enters the oldest bucket, takes its points off the total and empties it for
      // reuse. With 2 s buckets, last at 0 and now at 3, two steps leave last at 4; a score at 3.5
      // then takes no step and lands in the same bucket.
      while (e > 0.0f) {
        last += bucketLength;
        index = (index + 1) % kBuckets;
        total -= getInt(racer, m_buckets, index);
        setInt(racer, m_buckets, index, 0);
        e -= bucketLength;
      }
    }
    total += score->points;
    setInt(racer, m_buckets, index, getInt(racer, m_buckets, index) + score->points);
    setFloat(racer, m_last, 0, last);
    setInt(racer, m_index, 0, index);
    setInt(racer, m_total, 0, total);
    // Tested at each score, so further scores while the total still passes count again.
    if (testParam(0, total)) add(racer, -1);
  }
  // The total must equal the sum of the buckets, so they are cleared in one go; a total left
  // behind would never be worked off.
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    if (mode != 1) return;
    clearWords(racer, m_last, 1);
    clearWords(racer, m_index, 1);
    clearWords(racer, m_total, 1);
    clearWords(racer, m_buckets, kBuckets);
  }
  // Seconds covered by one bucket; zero until subscribe, and onEvent ignores scores while it is.
  float bucketLength = 0.0f;

private:
  CounterSlotRef m_last, m_index, m_total, m_buckets;
};

// A time-trial lap.
class TimetrialMonitor : public UnlockCatalogueMonitor {
public:
  TimetrialMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "TIMETRIALLAP") {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* lap = recordAs<unlock_records::TimetrialLap>(record);
    Entrant* racer = lap != nullptr ? lap->racer : nullptr;
    // a ghost's lap is not the racer's own
    if (!hasCounters(racer) || (racer->kart != nullptr && KartView::get()->isNetGhost(*racer->kart))) return;
    // A parameter of -1 ignores the flag; otherwise zero or nonzero must agree with it. p(2)
    // treats flagB alike.
    if (p(0) != -1 && (lap->flagA != 0) != (p(0) != 0)) return;
    if (p(2) != -1 && (lap->flagB != 0) != (p(2) != 0)) return;
    // A value of -1 is tested as 4, so a parameter that accepts 4 accepts it as well.
    if (!testParam(1, lap->value == -1 ? 4 : lap->value)) return;
    add(racer, trackIndex());
  }
};

// A championship result of the lead player.
class ChampionshipFinishMonitor : public UnlockCatalogueMonitor {
public:
  ChampionshipFinishMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "CHAMPIONSHIPFINISH") {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* finish = recordAs<unlock_records::ChampionshipFinish>(record);
    Entrant* racer = finish != nullptr ? finish->racer : nullptr;
    if (!hasCounters(racer) || racer != leadRacer() || !testParam(0, finish->value)) return;
    // A p(2) above 0 asks for at least two local players.
    if (p(2) > 0 && localPlayerCount() < 2) return;
    add(racer, finish->key);
  }
};

// Heard, never counted.
class TeamRankingMonitor : public UnlockCatalogueMonitor {
public:
  TeamRankingMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "RACE_FLOW_FINISHED") {}
};

// The race flow reaching a state.
class RaceStateMonitor : public UnlockCatalogueMonitor {
public:
  RaceStateMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row)
      : UnlockCatalogueMonitor(e, s, row, "RACE_FLOW_FINISHED", "RACE_FLOW_BEGIN") {}
  // Rewrites the parameter in place into the state that onEvent compares: 1 becomes 2, 2 becomes
  // 5, the rest become -1, which matches any state. It must run once per monitor, as a second run
  // would turn the 2 into 5 and the 5 into -1.
  void reserveCounterSlots() override { paramValues[0] = p(0) == 1 ? 2 : p(0) == 2 ? 5 : -1; }
  void onEvent(uint32_t, MessageRecord*) override {
    // The state is read when the message arrives, and a state that does not match writes false for
    // every entrant.
    const int32_t state = flowState();
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
      setKey(it.get(), -1, p(0) == -1 || p(0) == state);
  }
};

// A custom event of the player's own choosing started.
class CustomEventMonitor : public UnlockCatalogueMonitor {
public:
  CustomEventMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "RACE_FLOW_START") {}
  void onEvent(uint32_t, MessageRecord*) override {
    const bool custom = UiFlow::instance().customEvent != 0;
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) setKey(it.get(), -1, custom);
  }
};

// A race finished at a difficulty (a new one, with P2 = 1).
class DifficultyMonitor : public UnlockCatalogueMonitor {
public:
  DifficultyMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "RACE_FLOW_FINISHED") {}
  void onEvent(uint32_t, MessageRecord*) override {
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
      Entrant* racer = it.get();
      // isLocalRacer has to come before the player is followed to its profile.
      if (!hasCounters(racer) || !isLocalRacer(racer) || racer->player->profile == nullptr) continue;
      const PlayerProfile& profile = *racer->player->profile;
      const int32_t d = static_cast<int32_t>(profile.difficulty.globalDifficulty);
      // For a new difficulty the chosen one must differ from that of the last event, which relies
      // on the statistics not yet having been updated for this race.
      if (p(1) == 1 && static_cast<uint32_t>(d) == profile.stats.lastEventDifficulty) continue;
      if (p(0) == -1 || p(0) == d) add(racer, -1);
    }
  }
};
} // namespace

// The monitor classes are in the unnamed namespace and can be named only in this file, so their
// makers have to stand here, outside it.
UNLOCK_MONITOR_MAKER(KartPositionMonitor)
UNLOCK_MONITOR_MAKER(OvertakeMonitor)
UNLOCK_MONITOR_MAKER(OpponentLappedMonitor)
UNLOCK_MONITOR_MAKER(EliminationMonitor)
UNLOCK_MONITOR_MAKER(FinishMonitor)
UNLOCK_MONITOR_MAKER(FinishInfoMonitor)
UNLOCK_MONITOR_MAKER(FinishMultiMonitor)
UNLOCK_MONITOR_MAKER(ContendedMonitor)
UNLOCK_MONITOR_MAKER(PointsMonitor)
UNLOCK_MONITOR_MAKER(CumulatedPointsMonitor)
UNLOCK_MONITOR_MAKER(TimetrialMonitor)
UNLOCK_MONITOR_MAKER(ChampionshipFinishMonitor)
UNLOCK_MONITOR_MAKER(TeamRankingMonitor)
UNLOCK_MONITOR_MAKER(RaceStateMonitor)
UNLOCK_MONITOR_MAKER(CustomEventMonitor)
UNLOCK_MONITOR_MAKER(DifficultyMonitor)
