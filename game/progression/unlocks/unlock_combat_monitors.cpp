// The unlock monitors of weapon hits, power-up use, collisions, damage and rivals.
#include "base/core/kt_log.h"
#include "base/math/kt_vector4.h"
#include "framework/kart_view.h"
#include "progression/entrants/entrant.h"
#include "progression/powerups/powerup_kind.h"
#include "progression/unlocks/unlock_monitor_catalogue.h"
#include "progression/unlocks/unlock_monitor_records.h"
#include "progression/unlocks/unlock_pickup_queries.h"

#include <algorithm>
#include <cmath>

using namespace unlock_monitors;
using unlock_records::WeaponHit;

namespace {
// The attacker's and victim's racers of a hit with an attacker; false for a record to ignore.
bool hitRacers(const MessageRecord* record, const WeaponHit*& hit, Entrant*& a, Entrant*& v) {
  // Turns race messages about hits, collisions, damage and rivalries into progress on unlock
  // entries. A monitor names its channels in the constructor, and onEvent finds the racers, tests
  // them against the entry's parameters and reports through add, setKey or withdraw. Counts and
  // times kept per racer live in counter words taken with reserveOwn, so one monitor object serves
  // all racers. Monitors with time windows count them down in update, after the base update, and a
  // reset of mode 1 clears the words. hitRacers is the common first step for weapon hits.
  hit = recordAs<WeaponHit>(record);
  if (hit == nullptr || hit->attacker == nullptr) return false;
  a = racerOf(hit->attacker);
  v = racerOf(hit->victim);
  // Callers put this test first in their condition, since a, v and hit may be used only when it
  // answers true.
  return a != nullptr && v != nullptr;
}

// Counts a racer's collisions with an opponent (or anyone) within a window.
class KartcollisionMonitor : public UnlockCatalogueMonitor {
public:
  // P1 is the number of contacts wanted, P2 the window in milliseconds, and a P3 below 1 counts
  // each opponent separately. When contacts with anyone are counted, only word 0 of each run is
  // used.
  KartcollisionMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "KARTTOKARTCOLLISION") {
    latchOnReset = 1;
    (void)reserveOwn(kSlots, m_windows);
    (void)reserveOwn(kSlots, m_counts);
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* pair = recordAs<unlock_records::KartPair>(record);
    if (pair == nullptr) return;
    Entrant* racer = racerOf(pair->first);
    Entrant* other = racerOf(pair->second);
    // Only the first kart of the pair is credited, and the second must belong to a racer too.
    if (!hasCounters(racer) || other == nullptr) return;
    const bool perOpponent = p(2) < 1;
    const int32_t a = perOpponent ? slotOf(other) : 0;
    if (a < 0) return;
    const float window = static_cast<float>(p(1)) / 1000.0f;
    // a second contact within 0.2 s of the last one with the same opponent is the same bump
    if (perOpponent && getFloat(racer, m_windows, a) >= window - 0.2f) return;
    // With a window of 3 s, a contact while 2.8 s or more remain is ignored as the same bump; one
    // with 2.7 s left counts.
    const int32_t count = getInt(racer, m_counts, a) + 1;
    setInt(racer, m_counts, a, count);
    // Each counted contact opens the window afresh, so the contacts need only follow one another
    // closely enough, not all fit in one window.
    setFloat(racer, m_windows, a, window);
    if (count >= p(0)) add(racer, perOpponent ? idOf(other) : -1);
  }
  void update(float dt) override {
    UnlockEventMonitor::update(dt);
    const uint32_t slots = p(2) < 1 ? kSlots : 1;
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
      Entrant* racer = it.get();
      if (own(racer) == nullptr) continue;
      for (uint32_t i = 0; i < slots; ++i) {
        float window = getFloat(racer, m_windows, i);
        // A window at 0 is closed and was already dealt with, so expiry is handled once.
        if (!(window > 0.0f)) continue;
        window -= dt;
        setFloat(racer, m_windows, i, window > 0.0f ? window : 0.0f);
        if (window > 0.0f) continue;
        // An expired window ends the series: the count restarts, and the key that onEvent would
        // have added is withdrawn, -1 for anyone or the opponent's id.
        setInt(racer, m_counts, i, 0);
        if (slots == 1) withdraw(racer, -1);
        else if (const Entrant* other = racerAt(static_cast<int32_t>(i))) withdraw(racer, idOf(other));
      }
    }
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    // Other modes leave the running windows and counts alone.
    if (mode != 1) return;
    clearWords(racer, m_windows, kSlots);
    clearWords(racer, m_counts, kSlots);
  }

private:
  CounterSlotRef m_windows, m_counts;
};

// An alternative-mode shot of a projectile landing.
class AltfireHitMonitor : public UnlockCatalogueMonitor {
public:
  AltfireHitMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "ACTUALWEAPONHIT") {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const WeaponHit* hit;
    Entrant *a, *v;
    // Hits with a detail count above 2 are not considered.
    if (!hitRacers(record, hit, a, v) || hit->detailCount > 2) return;
    const int32_t k = hit->kind;
    if (k != kRicochetProjectile && k != kHomingProjectile && k != kTripleRicochetProjectile && k != kTripleHomingProjectile)
      return;
    // Only the low byte of altFire is the flag: 0x100 counts as a normal shot. P2 chooses which
    // sort is wanted, nonzero for alternative shots and 0 for normal ones.
    if (((hit->altFire & 0xFFu) != 0) != (p(1) != 0)) return;
    // A P1 below 1 credits the racer who was hit, keyed by the attacker; otherwise the attacker is
    // credited, keyed by the victim.
    if (p(0) < 1) add(v, idOf(a));
    else add(a, idOf(v));
  }
};

// The last P3 hits of a racer within a window.
class ChainHitMonitor : public UnlockCatalogueMonitor {
public:
  static constexpr int32_t kMostHits = 32;
  ChainHitMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "ACTUALWEAPONHIT") {}
  // The runs depend on P3, so they are taken here and not in the constructor. The flag keeps a
  // second call from taking them again.
  void reserveCounterSlots() override {
    if (m_reserved) return;
    m_reserved = true;
    // the ring is P3 long: a ring of no hits cannot be read, a huge one is not data
    if (p(2) < 1 || p(2) > kMostHits) {
      KtLog::warning("GAME", "Chain Hit: a chain of %d hits is refused (1 to %d)\n", p(2), kMostHits);
      refuse();
      return;
    }
    const uint32_t n = static_cast<uint32_t>(p(2));
    CounterSlotRef unread;
    // Three runs in fixed order: n words that nothing here reads, n hit times and the ring
    // position. A failed run stops the ones after it.
    if (reserveOwn(n, unread) && reserveOwn(n, m_times)) (void)reserveOwn(1, m_ring);
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const WeaponHit* hit;
    Entrant *a, *v;
    if (!hitRacers(record, hit, a, v) || !hasCounters(a) || !kindPasses(p(0), hit->kind)) return;
    const float t = raceTime();
    const int32_t n = p(2);
    // Keeps the stored position inside the ring whatever the word holds.
    const int32_t at = std::clamp(getInt(a, m_ring), 0, n - 1);
    setFloat(a, m_times, static_cast<uint32_t>(at), t);
    const int32_t next = (at + 1) % n;
    // The entry after the newest is the oldest, and the next hit overwrites it. With n = 3 and
    // hits at 10, 11 and 12 s, the third lands in entry 2, the oldest is entry 0 and the span
    // tested is 2 s.
    const float oldest = getFloat(a, m_times, static_cast<uint32_t>(next));
    setInt(a, m_ring, 0, next);
    // A time of 0 marks an entry not yet filled, so a chain needs n hits since the reset.
    if (oldest != 0.0f && testParamFloat(1, t - oldest)) add(a, -1);
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    // P3 serves as a length below, so a monitor that was refused its place must not get there.
    if (mode != 1 || !isPlaced()) return;
    clearWords(racer, m_times, static_cast<uint32_t>(p(2)));
    clearWords(racer, m_ring, 1);
  }

private:
  CounterSlotRef m_times, m_ring;
  bool m_reserved = false;
};

// Balloon hits, credited to everyone.
class HazardMonitor : public UnlockCatalogueMonitor {
public:
  HazardMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "ACTUALWEAPONHIT") {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const WeaponHit* hit;
    Entrant *a, *v;
    if (!hitRacers(record, hit, a, v) || hit->kind != kBalloon) return;
    // Every racer is credited, the attacker and the victim included, with the victim as key.
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) add(it.get(), idOf(v));
  }
};

// Several hits on (or from) the same racer within a window.
class MultihitMonitor : public UnlockCatalogueMonitor {
public:
  // A P1 below 1 counts hits taken from each attacker, 2 pools the hits on all victims, and other
  // values count hits on each victim. P2 tests the count, and P3 is the window in milliseconds.
  MultihitMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "ACTUALWEAPONHIT") {
    latchOnReset = 1;
    (void)reserveOwn(kSlots, m_counts);
    (void)reserveOwn(kSlots, m_windows);
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const WeaponHit* hit;
    Entrant *a, *v;
    if (!hitRacers(record, hit, a, v) || a == v) return;
    const int32_t k = hit->kind;
    // Hits of these kinds neither count nor renew a window.
    if (k == kBubbleTrap || k == kTripleBubbleTrap || k == kBalloon || k == kTeleport || k == kRainCloud) return;
    Entrant* credited = p(0) < 1 ? v : a;
    // The pooled count uses word 0 for all victims.
    const int32_t index = p(0) < 1 ? slotOf(a) : p(0) == 2 ? 0 : slotOf(v);
    if (index < 0 || !hasCounters(credited)) return;
    const int32_t count = getInt(credited, m_counts, index) + 1;
    setInt(credited, m_counts, index, count);
    // Each hit renews the window, so the series lasts as long as the gaps stay shorter than P3.
    setFloat(credited, m_windows, index, static_cast<float>(p(2)) / 1000.0f);
    if (testParam(1, count)) add(credited, index);
  }
  void update(float dt) override {
    UnlockEventMonitor::update(dt);
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
      Entrant* racer = it.get();
      if (own(racer) == nullptr) continue;
      for (uint32_t i = 0; i < kSlots; ++i) {
        const float window = getFloat(racer, m_windows, i);
        if (!(window > 0.0f)) continue;
        // May leave a value just below 0, which the test above also takes as closed.
        setFloat(racer, m_windows, i, window - dt);
        if (window - dt > 0.0f) continue;
        setInt(racer, m_counts, i, 0);
        if (const Entrant* other = racerAt(static_cast<int32_t>(i))) withdraw(racer, idOf(other));
      }
    }
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    if (mode != 1) return;
    clearWords(racer, m_counts, kSlots);
    clearWords(racer, m_windows, kSlots);
  }

private:
  CounterSlotRef m_counts, m_windows;
};

// Hits on racers held up behind a safety car. The victim's flag is its race record's safety-car
// mark; with no safety car of the weapons in the race nothing is counted.
class SafetyCarMonitor : public UnlockCatalogueMonitor {
public:
  SafetyCarMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "ACTUALWEAPONHIT") {
    (void)reserveOwn(1, m_marked);
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const WeaponHit* hit;
    Entrant *a, *v;
    if (!hitRacers(record, hit, a, v)) return;
    const bool flagged = v->linkedRecord != nullptr && v->linkedRecord->safetyCar != 0;
    // One flag serves the whole race. The first hit on a marked victim sets it, and the first hit
    // on an unmarked one clears it again.
    if (m_raceFlag == 0) {
      if (!flagged) return;
      m_raceFlag = 1;
    } else if (!flagged) {
      m_raceFlag = 0;
      // When the flag drops, the low 12 bits of every racer's word are cleared and the higher bits
      // kept.
      if (hasCounters(a))
        for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
          setInt(it.get(), m_marked, 0, getInt(it.get(), m_marked) & ~0xFFF);
      return;
    }
    // the weapons keep no safety-car distances to compare: no car qualifies
  }

private:
  CounterSlotRef m_marked;
  uint8_t m_raceFlag = 0;
};

// Hits under a condition: an alternative shot without detail, or on an airborne kart.
class WeaponHitConditionalMonitor : public UnlockCatalogueMonitor {
public:
  WeaponHitConditionalMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row)
      : UnlockCatalogueMonitor(e, s, row, "ACTUALWEAPONHIT") {}
  void reserveCounterSlots() override {
    // P2 is translated as a power-up kind only for the two conditions that read it as one.
    if (p(0) == 1 || p(0) == 2) paramValues[1] = powerupKindParam(p(1));
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const WeaponHit* hit;
    Entrant *a, *v;
    if (!hitRacers(record, hit, a, v) || !hasCounters(a) || a == v) return;
    // Triple kinds are reduced to their single kind first, so a hit from a triple matches a
    // parameter naming the single.
    const int32_t single = PowerupKinds::toSingle(hit->kind);
    if (p(0) == 2) {
      // P1 of 2 wants an alternative shot with no detail; P1 of 1, below, wants a victim in the
      // air. Other values count nothing.
      if (testParam(1, single) && hit->detailCount == 0 && (hit->altFire & 0xFFu) != 0) add(a, idOf(v));
    } else if (p(0) == 1) {
      if (KartView::get()->isInAir(*hit->victim) && testParam(1, single)) add(a, idOf(v));
    }
  }
};

// Counts hits, per victim once, or on oneself; the second byte of P2 caps the count.
class WeaponHitCountMonitor : public UnlockCatalogueMonitor {
public:
  // P1 is the kind, P2 holds the count and its cap, and P3 chooses what is counted: 2 hits on
  // oneself, 1 every hit on others, anything else each victim once.
  WeaponHitCountMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "ACTUALWEAPONHIT") {
    (void)reserveOwn(1, m_count);
    (void)reserveOwn(kSlots, m_lastHit);
  }
  void reserveCounterSlots() override {
    paramValues[0] = powerupKindParam(p(0));
    // P2 packs two numbers: 0x0503 means a cap of 5 and a count parameter of 3. The cap must be
    // taken out first, because the next line keeps only the low byte.
    m_cap = static_cast<uint32_t>(p(1)) >> 8 & 0xFFu;
    paramValues[1] = static_cast<int32_t>(static_cast<uint32_t>(p(1)) & 0xFFu);
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const WeaponHit* hit;
    Entrant *a, *v;
    if (!hitRacers(record, hit, a, v) || !hasCounters(a)) return;
    const int32_t k = p(0);
    // Kind -1 accepts everything, and -2 everything except these two kinds.
    const bool kindOk = k == -1 || (k == -2 ? hit->kind != kTailwind && hit->kind != kBottleRocket : kindPasses(k, hit->kind));
    const bool self = a == v;
    // Hits on oneself pass only with P3 at 2, and hits on others only with the other values.
    if (!kindOk || self != (p(2) == 2)) return;
    const float t = raceTime();
    const int32_t s = slotOf(v);
    if (p(2) == 2) {
      if (testParam(1, bump(a))) add(a, -1);
    } else if (p(2) == 1) {
      const int32_t count = bump(a);
      // Once the count reaches the cap the key is set to false: with a cap of 5, a passing count
      // of 4 sets it true and one of 5 sets it false. A cap of 0 means no limit.
      if (testParam(1, count)) setKey(a, idOf(v), m_cap == 0 || static_cast<uint32_t>(count) < m_cap);
    } else if ((s < 0 || getFloat(a, m_lastHit, s) == 0.0f) && t > 0.2f) {
      // each victim counts once until the next reset, and never in the race's first 0.2 s
      const int32_t count = bump(a);
      if (testParam(1, count)) setKey(a, -1, m_cap == 0 || static_cast<uint32_t>(count) < m_cap);
    }
    // Stamped even when the hit was not counted. A victim hit at 0.1 s is therefore marked and
    // does not count later either, until a reset clears the stamp.
    if (s >= 0) setFloat(a, m_lastHit, s, t);
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    if (mode != 1) return;
    clearWords(racer, m_count, 1);
    clearWords(racer, m_lastHit, kSlots);
  }

private:
  int32_t bump(Entrant* a) {
    const int32_t count = getInt(a, m_count) + 1;
    setInt(a, m_count, 0, count);
    return count;
  }
  CounterSlotRef m_count, m_lastHit;
  uint32_t m_cap = 0;
};

// The same count, cleared after every update of its entry.
class WeaponHitCountResetMonitor : public WeaponHitCountMonitor {
public:
  using WeaponHitCountMonitor::WeaponHitCountMonitor;
  // The base update comes first, so it runs while the counts still stand. After that only hits
  // arriving before the next update add up: a count of 2 needs both hits between two updates.
  void update(float dt) override {
    UnlockEventMonitor::update(dt);
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
      if (own(it.get()) != nullptr) resetCounters(it.get(), 1, nullptr);
  }
};

// Hits whose detail count and length pass.
class WeaponHitExtraMonitor : public UnlockCatalogueMonitor {
public:
  WeaponHitExtraMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "ACTUALWEAPONHIT") {}
  void reserveCounterSlots() override { paramValues[0] = powerupKindParam(p(0)); }
  void onEvent(uint32_t, MessageRecord* record) override {
    const WeaponHit* hit;
    Entrant *a, *v;
    if (!hitRacers(record, hit, a, v) || !hasCounters(a) || !kindPasses(p(0), hit->kind) || a == v) return;
    // The length is multiplied by 1000 before the test, so P3 is given in thousandths of its unit.
    if (testParam(1, hit->detailCount) && testParamFloat(2, hit->detailLength * 1000.0f)) add(a, idOf(v));
  }
};

// How many opponents a racer has hit within a window each.
class WeaponHitOpponentMonitor : public UnlockCatalogueMonitor {
public:
  // P1 tests the number of opponents and P2 is the window in milliseconds. P3 is a set of bits: 1
  // accepts all kinds instead of the four projectiles, 2 ties the windows together, 4 demands
  // kBounce and 8 kEnergyProjectile.
  WeaponHitOpponentMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row)
      : UnlockCatalogueMonitor(e, s, row, "ACTUALWEAPONHIT") {
    latchOnReset = 1;
    (void)reserveOwn(kSlots, m_windows);
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const WeaponHit* hit;
    Entrant *a, *v;
    if (!hitRacers(record, hit, a, v) || a == v || !hasCounters(a)) return;
    const int32_t k = hit->kind, bits = p(2);
    if ((bits & 1) == 0 && k != kRicochetProjectile && k != kHomingProjectile && k != kTripleRicochetProjectile &&
        k != kTripleHomingProjectile)
      return;
    // Neither kind is among the four projectiles, so bits 4 and 8 work only together with bit 1,
    // and setting both lets nothing through.
    if (((bits & 4) != 0 && k != kBounce) || ((bits & 8) != 0 && k != kEnergyProjectile)) return;
    const int32_t s = slotOf(v);
    if (s < 0) return;
    const float window = static_cast<float>(p(1)) / 1000.0f;
    setFloat(a, m_windows, s, window);
    // With bit 2 a new hit restarts all windows still open, so earlier opponents stay in the count
    // as long as hits keep coming.
    if ((bits & 2) != 0)
      for (uint32_t i = 0; i < kSlots; ++i)
        if (getFloat(a, m_windows, i) > 0.0f) setFloat(a, m_windows, i, window);
  }
  void update(float dt) override {
    UnlockEventMonitor::update(dt);
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
      Entrant* racer = it.get();
      if (own(racer) == nullptr) continue;
      int32_t n = 0, j = -1;
      for (uint32_t i = 0; i < kSlots; ++i) {
        const float window = getFloat(racer, m_windows, i);
        if (!(window > 0.0f)) continue;
        // Counted before the time is taken off, so a window still counts in the update in which it
        // runs out.
        ++n;
        j = static_cast<int32_t>(i);
        setFloat(racer, m_windows, i, window - dt);
      }
      const bool passes = testParam(0, n);
      // Runs on every update and passes false as well, so the key falls when windows close. A
      // single open window is reported under that opponent's id; several, none, or tied windows go
      // under -1.
      if ((p(2) & 2) != 0 || n != 1) {
        setKey(racer, -1, passes);
      } else if (const Entrant* other = racerAt(j)) {
        setKey(racer, idOf(other), passes);
      }
    }
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    if (mode != 1 || own(racer) == nullptr) return;
    clearWords(racer, m_windows, kSlots);
    // With P1 at 12 the windows of the racer's group members start open, as if each had just been
    // hit.
    if (p(0) != 12) return;
    if (racer->group == nullptr) {
      // Changes the parameter for the whole monitor, so later resets of any racer stop at the test
      // above.
      paramValues[0] = 11;  // for good
      return;
    }
    for (uint32_t i = 0; i < racer->group->count && i < EntrantGroup::kMax; ++i)
      if (const int32_t s = slotOf(racer->group->members[i]); s >= 0)
        setFloat(racer, m_windows, s, static_cast<float>(p(1)) / 1000.0f);
  }

private:
  CounterSlotRef m_windows;
};

// Several hits of one shot on the same victim.
class WeaponSameMonitor : public UnlockCatalogueMonitor {
public:
  // Each slot holds a victim, a shot's stamp and how often that shot hit that victim. The three
  // runs share one index and must change together.
  WeaponSameMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "ACTUALWEAPONHIT") {
    (void)reserveOwn(kSlots, m_counts);
    (void)reserveOwn(kSlots, m_stamps);
    (void)reserveOwn(kSlots, m_victims);
  }
  void reserveCounterSlots() override { paramValues[0] = powerupKindParam(p(0)); }
  void onEvent(uint32_t, MessageRecord* record) override {
    const WeaponHit* hit;
    Entrant *a, *v;
    if (!hitRacers(record, hit, a, v) || !hasCounters(a) || a == v || !kindPasses(p(0), hit->kind)) return;
    const float stamp = hit->shotStamp;
    int32_t c = -1;
    // The exact float comparison works because hits are matched by an identical stamp, not by a
    // nearby time.
    for (uint32_t i = 0; i < kSlots && c < 0; ++i)
      if (getFloat(a, m_stamps, i) == stamp && getInt(a, m_victims, i) == idOf(v)) c = static_cast<int32_t>(i);
    if (c >= 0) {
      setInt(a, m_counts, c, getInt(a, m_counts, c) + 1);
    } else {
      // A new pair of shot and victim replaces an entry with an older stamp, searched from the
      // last slot down. After a reset, a shot stamped 5.0 on one victim takes the last slot, and
      // the same shot on a second victim takes the one before it, since equal stamps are not
      // replaced.
      for (int32_t i = kSlots; i-- > 0 && c < 0;)
        if (const float held = getFloat(a, m_stamps, i); held != stamp && held < stamp) c = i;
      // A shot no newer than anything held finds no slot and is dropped.
      if (c < 0) return;
      setInt(a, m_counts, c, 1);
      setInt(a, m_victims, c, idOf(v));
      setFloat(a, m_stamps, c, stamp);
    }
    if (testParam(1, getInt(a, m_counts, c))) add(a, getInt(a, m_victims, c));
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    if (mode != 1 || own(racer) == nullptr) return;
    clearWords(racer, m_counts, kSlots);
    clearWords(racer, m_stamps, kSlots);
    // Set to -1 because a cleared word would read as the id 0.
    for (uint32_t i = 0; i < kSlots; ++i) setInt(racer, m_victims, i, -1);
  }

private:
  CounterSlotRef m_counts, m_stamps, m_victims;
};

// Power-ups used, of a kind.
class PowerupUseMonitor : public UnlockCatalogueMonitor {
public:
  PowerupUseMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "POWERUPUSED") {}
  void reserveCounterSlots() override { paramValues[0] = powerupKindParam(p(0)); }
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* used = recordAs<unlock_records::PowerupUsed>(record);
    Entrant* racer = used != nullptr ? racerOf(used->kart) : nullptr;
    // The racer test must come first: it turns away a missing record before used is read.
    if (!hasCounters(racer) || !kindPasses(p(0), used->kind)) return;
    // A P2 below 1 puts all uses under one key; otherwise each kind has its own.
    add(racer, p(1) < 1 ? -1 : used->kind);
  }
};

// Power-ups that had their effect: used (the kinds that do not hit) or landed.
class PowerupAffectMonitor : public UnlockCatalogueMonitor {
public:
  // The order of the names gives the channel numbers tested in onEvent: 0 for a use, 1 for a
  // landed hit.
  PowerupAffectMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row)
      : UnlockCatalogueMonitor(e, s, row, "POWERUPUSED", "ACTUALWEAPONHIT") {}
  void reserveCounterSlots() override { paramValues[0] = powerupKindParam(p(0)); }
  void onEvent(uint32_t channel, MessageRecord* record) override {
    Entrant* credited = nullptr;
    int32_t kind = 0;
    if (channel == 0) {
      const auto* used = recordAs<unlock_records::PowerupUsed>(record);
      if (used == nullptr) return;
      kind = used->kind;
      // the kinds that hit are counted as they land
      static constexpr int32_t kLanding[] = {0, 1, 2, 4, 7, 8, 10, 11, 12, 13};
      // A listed kind is skipped when used, or one shot would count on use and again on landing.
      if (std::find(std::begin(kLanding), std::end(kLanding), kind) != std::end(kLanding)) return;
      credited = racerOf(used->kart);
    } else {
      const WeaponHit* hit;
      Entrant* v;
      if (!hitRacers(record, hit, credited, v)) return;
      kind = hit->kind;
    }
    if (!hasCounters(credited) || !kindPasses(p(0), kind)) return;
    // Reported under the kind itself and under its triple form.
    add(credited, kind);
    add(credited, PowerupKinds::toTriple(kind));
  }
};

// Damage dealt to others, in whole points.
class DamageMonitor : public UnlockCatalogueMonitor {
public:
  DamageMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "KARTDAMAGESDEALT") {
    (void)reserveOwn(1, m_total);
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* dealt = recordAs<unlock_records::DamagesDealt>(record);
    // Damage without a dealer, or dealt to oneself, does not count.
    if (dealt == nullptr || dealt->dealer == nullptr || dealt->dealer == dealt->victim) return;
    Entrant* racer = racerOf(dealt->dealer);
    if (!hasCounters(racer)) return;
    float total = getFloat(racer, m_total) + dealt->damage;
    // Fractions carry over: a total of 4.6 plus 0.9 makes 5.5, so 5 is tested. If it passes, 5
    // goes to add and 0.5 stays; if not, the whole 5.5 is kept and grows with the next damage.
    const int32_t whole = wholePart(total);
    if (testParam(0, whole)) {
      total -= static_cast<float>(whole);
      add(racer, whole);
    }
    setFloat(racer, m_total, 0, total);
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    if (mode == 1) clearWords(racer, m_total, 1);
  }

private:
  CounterSlotRef m_total;
};

// A kart's damage state, credited to everyone.
class DamagestateMonitor : public UnlockCatalogueMonitor {
public:
  DamagestateMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "DAMAGESTATECHANGED") {}
  void reserveCounterSlots() override {
    // Only the states 0 and 2 are accepted as parameters; any other becomes 0.
    if (p(0) != 0 && p(0) != 2) paramValues[0] = 0;
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* changed = recordAs<unlock_records::KartInt>(record);
    const Entrant* racer = changed != nullptr ? racerOf(changed->kart) : nullptr;
    if (racer == nullptr || !testParam(0, changed->value)) return;
    // The key is the racer whose kart changed, and that racer is credited along with the rest.
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) add(it.get(), idOf(racer));
  }
};

// An attack fended off.
class DefendMonitor : public UnlockCatalogueMonitor {
public:
  DefendMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "ATTACKDEFENDED") {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* defended = recordAs<unlock_records::AttackDefended>(record);
    // kartA must be present in both modes, even when the racer of kartB is the one credited.
    if (defended == nullptr || defended->kartA == nullptr) return;
    Entrant* ra = racerOf(defended->kartA);
    Entrant* rb = racerOf(defended->kartB);
    // A P1 below 1 credits kartA's racer, keyed by kartB's; otherwise the roles are swapped.
    Entrant* credited = p(0) < 1 ? ra : rb;
    const Entrant* other = p(0) < 1 ? rb : ra;
    if (!hasCounters(credited) || other == nullptr || !testParamFloat(1, defended->value)) return;
    add(credited, idOf(other));
  }
};

// A wheel-to-kart contact, counted half a second after it happened.
class HeadacheMonitor : public UnlockCatalogueMonitor {
public:
  HeadacheMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "WHEELKARTCOLLISION") {
    (void)reserveOwn(kSlots, m_delays);
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* pair = recordAs<unlock_records::KartPair>(record);
    // A negative P1 switches the monitor off.
    if (pair == nullptr || p(0) < 0) return;
    Entrant* ra = racerOf(pair->first);
    Entrant* rb = racerOf(pair->second);
    Entrant* holder = p(0) >= 1 ? ra : rb;
    const int32_t s = slotOf(p(0) >= 1 ? rb : ra);
    // Another contact with the same racer during the wait starts the half second again, so a burst
    // of contacts counts once.
    if (hasCounters(holder) && s >= 0) setFloat(holder, m_delays, s, 0.5f);
  }
  void update(float dt) override {
    UnlockEventMonitor::update(dt);
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
      Entrant* racer = it.get();
      if (own(racer) == nullptr) continue;
      for (uint32_t i = 0; i < kSlots; ++i) {
        const float delay = getFloat(racer, m_delays, i);
        if (!(delay > 0.0f)) continue;
        setFloat(racer, m_delays, i, delay - dt);
        // The contact is credited in the update in which the delay reaches 0; after that the word
        // is no longer positive and is passed over.
        if (delay - dt > 0.0f) continue;
        if (const Entrant* other = racerAt(static_cast<int32_t>(i))) add(racer, idOf(other));
      }
    }
  }

private:
  CounterSlotRef m_delays;
};

// Which racers' last hit came from whom.
class LastHitMonitor : public UnlockCatalogueMonitor {
public:
  LastHitMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row)
      : UnlockCatalogueMonitor(e, s, row, "ACTUALWEAPONHIT", "KARTTOKARTCOLLISION") {}
  void onEvent(uint32_t channel, MessageRecord* record) override {
    Entrant *hitter = nullptr, *hitRacer = nullptr;
    if (channel == 0) {
      const WeaponHit* hit;
      if (!hitRacers(record, hit, hitter, hitRacer)) return;
    } else {
      const auto* pair = recordAs<unlock_records::KartPair>(record);
      if (pair == nullptr) return;
      hitter = racerOf(pair->first);
      hitRacer = racerOf(pair->second);
    }
    // Collision pairs have not passed through hitRacers, so their racers are checked here.
    if (hitter == nullptr || hitRacer == nullptr || p(0) < 0) return;
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
      Entrant* s = it.get();
      // With P1 at 0 the racer who was hit adds the hitter's id.
      if (p(0) == 0) {
        if (s == hitRacer) add(s, idOf(hitter));
      } else if (s != hitRacer) {
        // At most one racer keeps the key of a given victim: if A hits C and then B does, A's key
        // for C becomes false and B's true. The victim's own keys are left alone.
        setKey(s, idOf(hitRacer), s == hitter);
      }
    }
  }
};

// A trap fixed near the race's pick-ups.
class TrapMonitor : public UnlockCatalogueMonitor {
public:
  TrapMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "TRAPBUBBLEFIXED") {}
  void reserveCounterSlots() override {
    // Squared once here so that onEvent can compare squared distances without a root. The product
    // is made in 64 bits: 50000 squared is 2500000000, past the int32 limit, and is held at that
    // limit.
    const int64_t squared = static_cast<int64_t>(p(0)) * p(0);
    paramValues[0] = static_cast<int32_t>(std::min<int64_t>(squared, INT32_MAX));
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* fixed = recordAs<unlock_records::TrapBubbleFixed>(record);
    if (fixed == nullptr || fixed->kart == nullptr) return;
    Entrant* racer = racerOf(fixed->kart);
    const UnlockPickupQueries* pickups = UnlockPickupQueries::get();
    if (!hasCounters(racer) || pickups == nullptr) return;
    for (uint32_t i = 0; i < pickups->pickupCount(); ++i) {
      const KtVector4* position = pickups->pickupPosition(i);
      if (position == nullptr) continue;
      const KtVector4& at = *position;
      const float dx = fixed->x - at.x, dy = fixed->y - at.y, dz = fixed->z - at.z;
      // Adds once for each pick-up that passes, so a trap near two of them counts twice.
      if (testParamFloat(0, dx * dx + dy * dy + dz * dz)) add(racer, -1);
    }
  }
};

// Rivalries started and ended.
class NemesisMonitor : public UnlockCatalogueMonitor {
public:
  NemesisMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "TRIGGERNEMESIS") {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* nemesis = recordAs<unlock_records::TriggerNemesis>(record);
    if (nemesis == nullptr || nemesis->first == nullptr || nemesis->second == nullptr) return;
    Entrant *first = nemesis->first, *second = nemesis->second;
    // With P2 at 1 or more only records with flagA set and flagB clear count, and the second racer
    // gets the first as key.
    if (p(1) >= 1) {
      if (nemesis->flagB == 0 && nemesis->flagA != 0) add(second, idOf(first));
      return;
    }
    if (nemesis->flagB == 0) return;
    // One record moves both sides: with P1 below 1 the first racer gains the second's id and the
    // second loses the first's; otherwise the sides are swapped.
    Entrant* adds = p(0) < 1 ? first : second;
    Entrant* withdraws = p(0) < 1 ? second : first;
    add(adds, idOf(adds == first ? second : first));
    withdraw(withdraws, idOf(withdraws == first ? second : first));
  }
};

} // namespace

// The classes above sit in an unnamed namespace, so other files cannot name them. Each has its
// maker line here, outside that namespace, and a new monitor needs one too.
UNLOCK_MONITOR_MAKER(KartcollisionMonitor)
UNLOCK_MONITOR_MAKER(AltfireHitMonitor)
UNLOCK_MONITOR_MAKER(ChainHitMonitor)
UNLOCK_MONITOR_MAKER(HazardMonitor)
UNLOCK_MONITOR_MAKER(MultihitMonitor)
UNLOCK_MONITOR_MAKER(SafetyCarMonitor)
UNLOCK_MONITOR_MAKER(WeaponHitConditionalMonitor)
UNLOCK_MONITOR_MAKER(WeaponHitCountMonitor)
UNLOCK_MONITOR_MAKER(WeaponHitCountResetMonitor)
UNLOCK_MONITOR_MAKER(WeaponHitExtraMonitor)
UNLOCK_MONITOR_MAKER(WeaponHitOpponentMonitor)
UNLOCK_MONITOR_MAKER(WeaponSameMonitor)
UNLOCK_MONITOR_MAKER(PowerupUseMonitor)
UNLOCK_MONITOR_MAKER(PowerupAffectMonitor)
UNLOCK_MONITOR_MAKER(DamageMonitor)
UNLOCK_MONITOR_MAKER(DamagestateMonitor)
UNLOCK_MONITOR_MAKER(DefendMonitor)
UNLOCK_MONITOR_MAKER(HeadacheMonitor)
UNLOCK_MONITOR_MAKER(LastHitMonitor)
UNLOCK_MONITOR_MAKER(TrapMonitor)
UNLOCK_MONITOR_MAKER(NemesisMonitor)
