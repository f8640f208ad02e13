// The unlock monitors of driving actions (boosts, drifts, jumps, the horn, slipstreams, distance,
// terrain, fuel, resets, teleports) and of the track's objects (gates, shortcut chains, pick-ups,
// stars).
#include "framework/kart_view.h"
#include "progression/entrants/entrant.h"
#include "progression/unlocks/unlock_monitor_catalogue.h"
#include "progression/unlocks/unlock_monitor_records.h"
#include "progression/unlocks/unlock_track_queries.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace unlock_monitors;

namespace {
// The one-kart records: the racer of the kart, when it has counters.
template <class R = unlock_records::KartOnly>
Entrant* countingRacer(const MessageRecord* record, const R** out = nullptr) {
  // The record pointer goes out before the racer is checked, so it may be null when recordAs
  // yields nothing. A non-null result does imply a non-null record, which is why callers test only
  // the returned racer before they read the record's fields.
  const R* r = recordAs<R>(record);
  if (out != nullptr) *out = r;
  Entrant* racer = r != nullptr ? racerOf(r->kart) : nullptr;
  return hasCounters(racer) ? racer : nullptr;
}

// A boost of the selected type starting.
class BoostMonitor : public UnlockCatalogueMonitor {
public:
  BoostMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "BOOSTAPPLIED") {}
  void reserveCounterSlots() override {
    // Indexed by p(0), 0 to 4; a value outside that range falls back to the same mask as 0. The
    // chosen mask is kept in m_mask so that onEvent need not look at the parameter again.
    static constexpr uint32_t kMasks[] = {0xFFFFFFFFu, 0x40000000u, 0x04000000u, 0x02000000u, 0x14000004u};
    m_mask = p(0) >= 0 && p(0) <= 4 ? kMasks[p(0)] : 0xFFFFFFFFu;
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const unlock_records::BoostApplied* boost;
    Entrant* racer = countingRacer(record, &boost);
    // Every bit of the mask has to be present, not just one of them. With p(0) at 4 the mask
    // 0x14000004 has three bits, so a boost of type 0x10000004 yields 0x10000004 and is not
    // counted. Records with applied at 0 are passed over.
    if (racer != nullptr && boost->applied != 0 && (boost->boostType & m_mask) == m_mask) add(racer, -1);
  }

private:
  uint32_t m_mask = 0xFFFFFFFFu;
};

// Boosts started while the last one still runs.
class ChainBoostMonitor : public UnlockCatalogueMonitor {
public:
  ChainBoostMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "BOOSTAPPLIED") {
    (void)reserveOwn(1, m_chain);
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const unlock_records::BoostApplied* boost;
    Entrant* racer = countingRacer(record, &boost);
    if (racer == nullptr || boost->applied == 0) return;
    // A boost that starts while another is active extends the stored chain; otherwise it begins a
    // new one at 1, not 0, since the boost itself is the first link. Three overlapping boosts give
    // 1, 2, 3, and the next one after a pause gives 1 again.
    const int32_t chain = KartView::get()->activeBoostOf(*boost->kart, nullptr, nullptr) != 0 ? getInt(racer, m_chain) + 1 : 1;
    // Stored before the test, so a chain too short to count yet still grows with the next boost.
    setInt(racer, m_chain, 0, chain);
    if (testParam(0, chain)) add(racer, -1);
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    // The chain word belongs to this class, so the base reset is followed by its own clearing, and
    // only in mode 1. In other modes a running chain carries on.
    if (mode == 1) clearWords(racer, m_chain, 1);
  }

private:
  CounterSlotRef m_chain;
};

class DriftBoostChargedMonitor : public UnlockCatalogueMonitor {
public:
  DriftBoostChargedMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "DRIFTBOOSTCHARGED") {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const unlock_records::DriftBoostCharged* charged;
    Entrant* racer = countingRacer(record, &charged);
    // Both tests must pass on the same record: a level and a value reached on two separate charges
    // do not add up.
    if (racer != nullptr && testParam(0, charged->level) && testParam(1, charged->value)) add(racer, -1);
  }
};

// Time spent slipstreaming (or being slipstreamed) per other racer.
class SlipstreamMonitor : public UnlockCatalogueMonitor {
public:
  // m_times holds one float for each racer slot and m_bits one word whose bit n says whether the
  // condition now holds towards slot n. Events write only the bits and update() turns them into
  // time, so no record is needed while a slipstream simply continues. One word for all slots
  // requires kSlots to stay at 32 or less.
  SlipstreamMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "SLIPSTREAMING") {
    latchOnReset = 1;
    (void)reserveOwn(kSlots, m_times);
    (void)reserveOwn(1, m_bits);
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* slip = recordAs<unlock_records::Slipstreaming>(record);
    Entrant* racer = slip != nullptr ? racerOf(slip->kart) : nullptr;
    if (racer == nullptr) return;
    // p(0) is a set of flags. Bit 1 chooses whose word the record updates: set, the racer's own;
    // clear, those of the other racers it refers to. Bits 2 to 16 choose which parts of the record
    // must hold, and bit 32 inverts the outcome.
    const int32_t options = p(0);
    const bool single = p(2) >= 1;
    // An option that is not set counts as fulfilled, so the parts are joined by "and" over the
    // chosen ones alone. Option 2 asks for maskA; 34, which is 32 + 2, is true exactly when maskA
    // does not match. With anyBit the masks only need to be non-zero and m is ignored.
    const auto condition = [&](uint32_t m, bool anyBit) {
      const bool a = anyBit ? slip->maskA != 0 : (slip->maskA & m) != 0;
      const bool b = anyBit ? slip->maskB != 0 : (slip->maskB & m) != 0;
      const bool on = ((options & 2) == 0 || a) && ((options & 4) == 0 || b) && ((options & 8) == 0 || slip->flagA != 0) &&
                      ((options & 16) == 0 || slip->flagB != 0);
      return on != ((options & 32) != 0);
    };
    if ((options & 1) != 0) {
      if (!hasCounters(racer)) return;
      uint32_t bits = static_cast<uint32_t>(getInt(racer, m_bits));
      if (single) {
        // Single mode (p(2) at 1 or more) does not tell the other racers apart: bit 0 alone stands
        // for all of them, and update() then reads just that bit.
        bits = (bits & ~1u) | (condition(0, true) ? 1u : 0u);
      } else {
        // Each slot's bit is rewritten from this record, set or cleared, so a slipstream that has
        // ended drops out without a record of its own.
        for (uint32_t n = 0; n < kSlots; ++n) bits = (bits & ~(1u << n)) | (condition(1u << n, false) ? 1u << n : 0u);
      }
      setInt(racer, m_bits, 0, static_cast<int32_t>(bits));
      return;
    }
    // The same record seen from the other side: bit s, the slot of the record's racer, is changed
    // in the word of each other racer q, judged by q's bit in the masks. With option 2 and a
    // record from slot 2 whose maskA has bit 5, the racer in slot 5 gets bit 2 set, while those
    // whose bit is absent get it cleared.
    const int32_t s = slotOf(racer);
    if (single || s < 0) return;
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
      Entrant* q = it.get();
      const int32_t qs = slotOf(q);
      if (own(q) == nullptr || qs < 0) continue;
      const uint32_t bits = static_cast<uint32_t>(getInt(q, m_bits));
      const uint32_t bit = 1u << s;
      setInt(q, m_bits, 0, static_cast<int32_t>(condition(1u << qs, false) ? bits | bit : bits & ~bit));
    }
  }
  void update(float dt) override {
    UnlockEventMonitor::update(dt);
    // Limited by kSlots because m_times has no room beyond it, even when more racers take part.
    const uint32_t slots = p(2) >= 1 ? 1 : std::min(racerCount(), kSlots);
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
      Entrant* racer = it.get();
      if (own(racer) == nullptr) continue;
      const uint32_t bits = static_cast<uint32_t>(getInt(racer, m_bits));
      for (uint32_t n = 0; n < slots; ++n) {
        const Entrant* other = p(2) >= 1 ? nullptr : racerAt(static_cast<int32_t>(n));
        // The key is the other racer's id, so time behind one racer is credited apart from time
        // behind another. Single mode has no such partner and uses -1.
        const int32_t key = p(2) >= 1 ? -1 : idOf(other);
        if (p(2) < 1 && other == nullptr) continue;
        if ((bits >> n & 1u) != 0) {
          // Seconds are summed and compared as milliseconds: 1.5 s is tested as 1500. The timer is
          // not cleared on success, so add() is called with the same key on every later update
          // that still passes.
          const float time = getFloat(racer, m_times, n) + dt;
          setFloat(racer, m_times, n, time);
          if (testParamFloat(1, time * 1000.0f)) add(racer, key);
        } else {
          // The time has to be held without a break. Once the bit is off, the timer restarts from
          // zero and the credit for that key is withdrawn: 2 s, a gap and 1 s count as 1 s, not 3
          // s.
          setFloat(racer, m_times, n, 0.0f);
          withdraw(racer, key);
        }
      }
    }
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    if (mode != 1) return;
    // Times and bits are cleared together; a bit left standing would start timing again at the
    // next update without a new record.
    clearWords(racer, m_times, kSlots);
    clearWords(racer, m_bits, 1);
  }

private:
  CounterSlotRef m_times, m_bits;
};

// One occurrence per record of the racer's kart ("Honk Horn", "Jump").
class KartActionMonitor : public UnlockCatalogueMonitor {
public:
  using UnlockCatalogueMonitor::UnlockCatalogueMonitor;
  void onEvent(uint32_t, MessageRecord* record) override {
    // The record's content beyond the kart is not looked at, so derived classes differ only in the
    // channel name they pass on.
    if (Entrant* racer = countingRacer(record)) add(racer, -1);
  }
};
class HonkHornMonitor : public KartActionMonitor {
public:
  HonkHornMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : KartActionMonitor(e, s, row, "HONKHORN") {}
};
class JumpMonitor : public KartActionMonitor {
public:
  JumpMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : KartActionMonitor(e, s, row, "KARTJUMP") {}
};

// A kart reset, credited to everyone.
class ResetMonitor : public UnlockCatalogueMonitor {
public:
  ResetMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "KARTRESETTRIGGERED") {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* reset = recordAs<unlock_records::KartOnly>(record);
    const Entrant* racer = reset != nullptr ? racerOf(reset->kart) : nullptr;
    if (racer == nullptr) return;
    // Each entrant gets the id of the racer who was reset as key, and that racer is not left out.
    // If racer 7 is reset in a race of four, all four get key 7.
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) add(it.get(), idOf(racer));
  }
};

class TeleportMonitor : public UnlockCatalogueMonitor {
public:
  TeleportMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "ENDTELEPORT") {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const unlock_records::KartValue* end;
    // The test's result is handed on instead of being used as a filter, so a teleport that fails
    // the test also reaches setKey(), as false.
    if (Entrant* racer = countingRacer(record, &end)) setKey(racer, -1, testParamFloat(0, end->value));
  }
};

// Distance driven, in whole units, under fuel and slipstream conditions.
class DistanceDrivenMonitor : public UnlockCatalogueMonitor {
public:
  DistanceDrivenMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "DISTANCEDRIVEN") {
    (void)reserveOwn(1, m_total);
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const unlock_records::KartValue* driven;
    Entrant* racer = countingRacer(record, &driven);
    if (racer == nullptr) return;
    // The record carries a stretch of distance, not a total; the sum is kept per racer so that
    // short stretches are not lost to rounding.
    float total = getFloat(racer, m_total) + driven->value;
    const int32_t whole = wholePart(total);
    if (testParam(0, whole)) {
      // Only the whole part is used up. With 0.6 stored and 0.7 driven the total is 1.3: if the
      // test accepts 1, then 0.3 remains for next time. If it does not, the full 1.3 is kept and
      // keeps growing.
      total -= static_cast<float>(whole);
      const Kart* kart = driven->kart;
      // Zero in p(1) turns the fuel condition off. The level is scaled by 100 before the test, so
      // 0.25 is compared as 25. Both conditions are sampled at the moment the distance is counted,
      // not over the whole stretch.
      const bool fuelFails = p(1) != 0 && !testParamFloat(1, 100.0f * KartView::get()->fuelOf(*kart));
      const bool flagFails = p(2) == 1 && !KartView::get()->isSlipstreaming(*kart);
      // When a condition fails the distance is still used up and kNoKey is passed in place of the
      // amount, so it cannot be credited later once the condition holds again.
      add(racer, fuelFails || flagFails ? UnlockMonitor::kNoKey : whole);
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

// The fuel level crossing a bound.
class FuelMonitor : public UnlockCatalogueMonitor {
public:
  FuelMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "FUELCHANGE") {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const unlock_records::KartValue* change;
    Entrant* racer = countingRacer(record, &change);
    if (racer == nullptr) return;
    const bool passes = testParamFloat(0, change->value * 100.0f);
    // Below 1, p(1) means the credit is earned by passing the test. It is lost again on a failing
    // change only if p(2) is 0 or less; a positive p(2) keeps it once earned. From 1 up the logic
    // is reversed: the credit is there from the reset and passing the test takes it away.
    if (p(1) < 1) {
      if (passes) add(racer, -1);
      else if (p(2) <= 0) withdraw(racer, -1);
    } else if (passes) {
      withdraw(racer, -1);
    }
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    // Grants the credit that onEvent() may later withdraw, after the base reset and in every mode.
    // Without it the reversed case would have nothing to lose.
    if (p(1) > 0) add(racer, -1);
  }
};

// Laps driven with (or without) rough ground.
class SlowingTerrainMonitor : public UnlockCatalogueMonitor {
public:
  SlowingTerrainMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row)
      : UnlockCatalogueMonitor(e, s, row, "KARTONROUGHGROUND", "RACE_EVENT_LAP_COUNT_CHANGED") {
    (void)reserveOwn(1, m_rough);
    (void)reserveOwn(1, m_laps);
  }
  void onEvent(uint32_t channel, MessageRecord* record) override {
    Entrant* racer = countingRacer(record);
    if (racer == nullptr) return;
    // Channels follow the order of the names given to the constructor: 0 is the rough ground
    // record, the other one the lap change.
    if (channel == 0) {
      setInt(racer, m_rough, 0, getInt(racer, m_rough) + 1);
      return;
    }
    if (racer->score.finished != 0) return;
    // A reset leaves -1 here, so the start of the race brings it to 0 and the first completed lap
    // to 1. With p(2) at 3 the test comes on the fourth lap change. Afterwards the count restarts
    // at 0, since no start record precedes the next three laps.
    const int32_t laps = getInt(racer, m_laps) + 1;
    setInt(racer, m_laps, 0, laps);
    if (laps != p(2)) return;
    setKey(racer, -1, testParam(1, laps) && testParam(0, getInt(racer, m_rough)));
    setInt(racer, m_laps, 0, 0);
    // The rough ground count starts afresh for the next group of laps only if nothing qualifies
    // for this racer; otherwise it carries on into that group.
    if (countQualifying(racer) == 0) setInt(racer, m_rough, 0, 0);
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    if (mode != 1) return;
    setInt(racer, m_rough, 0, 0);
    setInt(racer, m_laps, 0, -1);  // the race's first lap change is its start
  }

private:
  CounterSlotRef m_rough, m_laps;
};

// Points gates driven through.
class GateMonitor : public UnlockCatalogueMonitor {
public:
  GateMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "GATECOLLISION") {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const unlock_records::GateCollision* gate;
    Entrant* racer = countingRacer(record, &gate);
    if (racer == nullptr || !testParam(0, gate->value)) return;
    // Below 11, p(2) selects by the gate's flag: 0 wants it set, other values want it clear. From
    // 11 up it is a test on the track instead, and the flag plays no part.
    if (p(2) < 11) {
      if ((gate->flag != 0) != (p(2) == 0)) return;
    } else if (!testParam(2, trackIndex())) {
      return;
    }
    // A p(1) of -1 switches timing off. Otherwise the time is tested in milliseconds, 0.8 s as
    // 800, and must also be above zero, so a gate without a positive time is refused even if the
    // test itself would accept it.
    if (p(1) != -1 && (!testParamFloat(1, gate->time * 1000.0f) || !(gate->time > 0.0f))) return;
    add(racer, -1);
  }
};

// Time held under a condition, counted in steps of P2 seconds ("Gate Time"; "Position Time"
// shares it).
class HeldTimeMonitor : public UnlockCatalogueMonitor {
public:
  // A derived class supplies the channels, and its onEvent() sets the condition through
  // setCondition(). The base only measures how long it holds, one bit and one float per racer. The
  // second channel may be null.
  HeldTimeMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row, const char* first, const char* second)
      : UnlockCatalogueMonitor(e, s, row, first, second) {
    (void)reserveOwn(1, m_bit);
    (void)reserveOwn(1, m_held);
  }
  // No root ageing: the key list of these monitors never expires by time.
  void update(float dt) override {
    for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
      Entrant* racer = it.get();
      if (own(racer) == nullptr) continue;
      float held = getFloat(racer, m_held);
      if ((getInt(racer, m_bit) & 1) != 0) {
        held += dt;
        // The P2 of the class comment is p(1). The step is subtracted, not reset to zero, to keep
        // the surplus: with 5 s steps, 4.9 plus an update of 0.2 makes 5.1, and if that passes,
        // 0.1 is carried over. At most one step is credited per update, and what is left of a long
        // one waits for the next.
        if (testParamFloat(1, held)) {
          add(racer, -1);
          held -= static_cast<float>(p(1));
        }
      } else if (held > 0.0f) {
        // The condition ended before a step was full. The started time is dropped and kNoKey is
        // passed once: held is zero from here on, so later updates do not come back to this
        // branch.
        add(racer, UnlockMonitor::kNoKey);
        held = 0.0f;
      }
      setFloat(racer, m_held, 0, held);
    }
  }

protected:
  // Only switches the bit; time starts to count at the next update().
  void setCondition(Entrant* racer, bool on) { setInt(racer, m_bit, 0, on ? 1 : 0); }
  CounterSlotRef m_bit, m_held;
};

class GateTimeMonitor : public HeldTimeMonitor {
public:
  GateTimeMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : HeldTimeMonitor(e, s, row, "GATECOLLISION", "GATEMULTIPLIERLOST") {}
  void onEvent(uint32_t channel, MessageRecord* record) override {
    if (channel == 0) {
      const unlock_records::GateCollision* gate;
      // A gate whose value fails the test turns the condition off as well, so the latest gate
      // decides and not the best one so far.
      if (Entrant* racer = countingRacer(record, &gate)) setCondition(racer, testParam(0, gate->value));
    } else if (Entrant* racer = countingRacer(record)) {
      setCondition(racer, false);
    }
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    if (mode != 1) return;
    // Bit and time go together. With the bit alone cleared, the next update would find started
    // time and pass kNoKey for a stretch that the reset had already ended.
    clearWords(racer, m_bit, 1);
    clearWords(racer, m_held, 1);
  }
};

// Time held in a place (0 the leader), while the race runs.
class PositionTimeMonitor : public HeldTimeMonitor {
public:
  PositionTimeMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : HeldTimeMonitor(e, s, row, "TRACKPOSITIONCHANGED", nullptr) {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const unlock_records::PositionChanged* changed;
    // The place is known only from change records. After a mode 1 reset the condition is therefore
    // off until the racer's first such record, whatever place is held by then.
    if (Entrant* racer = countingRacer(record, &changed)) setCondition(racer, testParam(0, changed->newPosition));
  }
  void update(float dt) override {
    // In other states the held time is frozen, neither growing nor dropped, and goes on from the
    // same value when the state returns to 4.
    if (flowState() == 4) HeldTimeMonitor::update(dt);  // the race runs
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    if (mode != 1) return;
    clearWords(racer, m_bit, 1);
    clearWords(racer, m_held, 1);
  }
};

// A gate bought by the racer ("Gate Purchased", "ShortcutGate").
class PurchaseMonitor : public UnlockCatalogueMonitor {
public:
  using UnlockCatalogueMonitor::UnlockCatalogueMonitor;
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* bought = recordAs<unlock_records::RacerOnly>(record);
    // This record names the racer directly, so the kart lookup used by the other monitors is not
    // needed.
    if (bought != nullptr) add(bought->racer, -1);
  }
};
class GatePurchasedMonitor : public PurchaseMonitor {
public:
  GatePurchasedMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : PurchaseMonitor(e, s, row, "GATEPURCHASED") {}
};
class ShortcutGateMonitor : public PurchaseMonitor {
public:
  ShortcutGateMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : PurchaseMonitor(e, s, row, "SHORTCUTGATEPURCHASED") {}
};

// Shortcut chains taken: every one, or all the track's distinct ones.
class SwitchrouteMonitor : public UnlockCatalogueMonitor {
public:
  SwitchrouteMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "KARTSHORTCUTCHAIN") {
    (void)reserveOwn(1, m_taken);
    (void)reserveOwn(1, m_number);
  }
  // Rewrites the parameter in place, exchanging 1 and 2 and turning unknown values into -1. It
  // must run just once per load of the parameters: a second pass would turn 2 back into 1.
  void reserveCounterSlots() override { paramValues[0] = p(0) == 0 ? 0 : p(0) == 1 ? 2 : p(0) == 2 ? 1 : -1; }
  void onEvent(uint32_t, MessageRecord* record) override {
    const unlock_records::KartInt* chain;
    Entrant* racer = countingRacer(record, &chain);
    if (racer == nullptr) return;
    if (p(1) < 1) {
      add(racer, -1);
      return;
    }
    const uint32_t taken = static_cast<uint32_t>(getInt(racer, m_taken));
    // m_taken has one bit per chain and m_number counts the bits set, so a repeated chain adds
    // nothing: chains 0, 2, 2 give bits 101 and a number of 2. The range check keeps the shift
    // within the 32 bits of the word.
    if (chain->value >= 0 && chain->value <= 31 && (taken >> chain->value & 1u) == 0) {
      setInt(racer, m_taken, 0, static_cast<int32_t>(taken | 1u << chain->value));
      setInt(racer, m_number, 0, getInt(racer, m_number) + 1);
    }
    // The key is the track, so completing one track's chains is told apart from completing
    // another's. It is set on each record, including a repeated chain.
    setKey(racer, trackIndex(), getInt(racer, m_number) >= chainCount);
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    if (mode == 1) {
      clearWords(racer, m_taken, 1);
      clearWords(racer, m_number, 1);
    }
    // The chains belong to the track, not to a racer, so they are counted only when the racer in
    // slot 0 is reset, in whichever mode, and the result serves all racers.
    if (p(1) >= 1 && racer != nullptr && racer->slotIndex == 0) countChains();
  }
  int32_t chainCount = 0;

private:
  void countChains() {
    // Cleared first so that the count of an earlier track does not remain when there is no track
    // or p(0) is negative.
    chainCount = 0;
    const UnlockTrackQueries* track = UnlockTrackQueries::get();
    if (track == nullptr || p(0) < 0) return;
    chainCount = static_cast<int32_t>(track->countRequirementChains(static_cast<uint32_t>(p(0))));
  }
  CounterSlotRef m_taken, m_number;
};

// A hat's shortcut used, by its owner or another.
class TailgateMonitor : public UnlockCatalogueMonitor {
public:
  TailgateMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "HATSHORTCUT") {}
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* hat = recordAs<unlock_records::HatShortcut>(record);
    Entrant* user = hat != nullptr ? racerOf(hat->user) : nullptr;
    if (user == nullptr) return;
    const int32_t owner = idOf(racerOf(hat->owner));
    // p(0) decides what counts and under which key: 0, another's hat, keyed by its owner; 1, the
    // user's own hat, keyed by track; other values, both, keyed by the user. The hat's user and
    // owner are compared, not the racer being credited.
    const auto credit = [&](Entrant* racer) {
      if (p(0) == 0) {
        if (hat->user != hat->owner) add(racer, owner);
      } else if (p(0) == 1) {
        if (hat->user == hat->owner) add(racer, trackIndex());
      } else {
        add(racer, idOf(user));
      }
    };
    // With p(1) at 0 only the user is credited. From 1 up each racer of the user's group is, the
    // user included; a user without a group then brings no credit at all.
    if (p(1) == 0) {
      credit(user);
    } else if (user->group != nullptr && p(1) >= 1 && hasCounters(user)) {
      for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
        if (it.get()->group == user->group) credit(it.get());
    }
  }
};

// Pick-ups of a kind received.
class PickupReceiveMonitor : public UnlockCatalogueMonitor {
public:
  PickupReceiveMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "PICKUP") {
    (void)reserveOwn(1, m_count);
  }
  // Replaces the catalogue's choice with the kind used in the records, where -1 means all kinds.
  // As the parameter itself is overwritten, a second run would map it again: 2 becomes 3, and 3
  // would become 4.
  void reserveCounterSlots() override {
    static constexpr int32_t kKinds[] = {-1, 1, 3, 4, 0, 5};
    paramValues[0] = p(0) >= 0 && p(0) <= 5 ? kKinds[p(0)] : 0;
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* pickup = recordAs<unlock_records::Pickup>(record);
    Entrant* racer = pickup != nullptr ? racerOf(pickup->receiver) : nullptr;
    if (!hasCounters(racer)) return;
    const int32_t k = p(0);
    // Kind 2 is treated as kind 1, so a monitor for 1 accepts both. A monitor for kind 3 also
    // needs the record's flag, though one for all kinds takes it without.
    if (!(k == -1 || k == (pickup->kind == 2 ? 1 : pickup->kind)) || (k == 3 && pickup->flag == 0)) return;
    const int32_t count = getInt(racer, m_count) + 1;
    setInt(racer, m_count, 0, count);
    // Comes after the count is stored, so pick-ups on a track that does not match still raise it;
    // they just do not set a key. Values of p(2) up to 10 leave the track out of account.
    if (p(2) > 10 && !testParam(2, trackIndex())) return;
    setKey(racer, count, testParam(1, count));
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    if (mode == 1) clearWords(racer, m_count, 1);
  }

private:
  CounterSlotRef m_count;
};

// Pick-ups handed on between racers of a group (or across groups).
class ShareMonitor : public UnlockCatalogueMonitor {
public:
  ShareMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "PICKUP") {
    (void)reserveOwn(2, m_last);
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* pickup = recordAs<unlock_records::Pickup>(record);
    if (pickup == nullptr || pickup->kind != 4 || pickup->giver == nullptr) return;
    Entrant* r = racerOf(pickup->receiver);
    Entrant* g = racerOf(pickup->giver);
    if (r == nullptr || g == nullptr || r == g) return;
    const bool sameGroup = r->group == g->group;
    // Within a group both sides are credited, each with the other's id as key. Across groups only
    // the giver is, and without the check for a repeated object that share() makes.
    if (p(0) < 1 && sameGroup) {
      share(r, g, pickup->pickup);
      share(g, r, pickup->pickup);
    } else if (p(0) >= 1 && !sameGroup) {
      add(g, idOf(r));
    }
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    if (mode == 1) clearWords(racer, m_last, 2);
  }

private:
  // The pick-up object is compared by identity: its address in two words.
  void share(Entrant* racer, const Entrant* with, const void* object) {
    if (own(racer) == nullptr) return;
    uint32_t words[2];
    const uintptr_t address = reinterpret_cast<uintptr_t>(object);
    std::memcpy(words, &address, std::min(sizeof(words), sizeof(address)));
    // Only the latest object is remembered, so the same one reported twice in a row counts once.
    // Objects A, A, B, A count three times, since B has replaced A by then.
    if (static_cast<uint32_t>(getInt(racer, m_last, 0)) == words[0] && static_cast<uint32_t>(getInt(racer, m_last, 1)) == words[1])
      return;
    setInt(racer, m_last, 0, static_cast<int32_t>(words[0]));
    setInt(racer, m_last, 1, static_cast<int32_t>(words[1]));
    add(racer, idOf(with));
  }
  CounterSlotRef m_last;
};

// Stars picked up in the race.
class StarsPickedUpMonitor : public UnlockCatalogueMonitor {
public:
  StarsPickedUpMonitor(UnlockEntry* e, UnlockSystem* s, uint32_t row) : UnlockCatalogueMonitor(e, s, row, "RESOURCEPICKEDUP") {
    (void)reserveOwn(1, m_total);
  }
  void onEvent(uint32_t, MessageRecord* record) override {
    const auto* picked = recordAs<unlock_records::ResourcePickedUp>(record);
    Entrant* racer = picked != nullptr ? picked->racer : nullptr;
    if (!hasCounters(racer) || picked->resource != 3) return;
    // The running total is stored before the test, so stars that do not reach the bound yet are
    // kept: 2 and then 3 are tested as 2 and then 5.
    const int32_t total = getInt(racer, m_total) + picked->amount;
    setInt(racer, m_total, 0, total);
    if (!testParam(0, total)) return;
    // the new total replaces the last one counted
    if (EntrantUnlockCounters* c = own(racer); c != nullptr && countQualifying(racer) != 0) removeAt(*c, 0);
    // The total itself is the key, which is why the entry for the former total is taken out first:
    // after 2 and 5 both pass, 5 takes the place of 2 instead of standing beside it.
    add(racer, total);
  }
  void resetCounters(Entrant* racer, int32_t mode, const int32_t* key) override {
    UnlockEventMonitor::resetCounters(racer, mode, key);
    // Cleared in every mode, not just in mode 1, so no reset lets a total carry over.
    clearWords(racer, m_total, 1);
  }

private:
  CounterSlotRef m_total;
};
} // namespace

// The classes sit in an unnamed namespace and cannot be named from another source file, so these
// lines have to stay here, below the definitions. KartActionMonitor, HeldTimeMonitor and
// PurchaseMonitor have no line because they serve only as bases.
UNLOCK_MONITOR_MAKER(BoostMonitor)
UNLOCK_MONITOR_MAKER(ChainBoostMonitor)
UNLOCK_MONITOR_MAKER(DriftBoostChargedMonitor)
UNLOCK_MONITOR_MAKER(SlipstreamMonitor)
UNLOCK_MONITOR_MAKER(HonkHornMonitor)
UNLOCK_MONITOR_MAKER(JumpMonitor)
UNLOCK_MONITOR_MAKER(ResetMonitor)
UNLOCK_MONITOR_MAKER(TeleportMonitor)
UNLOCK_MONITOR_MAKER(DistanceDrivenMonitor)
UNLOCK_MONITOR_MAKER(FuelMonitor)
UNLOCK_MONITOR_MAKER(SlowingTerrainMonitor)
UNLOCK_MONITOR_MAKER(GateMonitor)
UNLOCK_MONITOR_MAKER(GateTimeMonitor)
UNLOCK_MONITOR_MAKER(PositionTimeMonitor)
UNLOCK_MONITOR_MAKER(GatePurchasedMonitor)
UNLOCK_MONITOR_MAKER(ShortcutGateMonitor)
UNLOCK_MONITOR_MAKER(SwitchrouteMonitor)
UNLOCK_MONITOR_MAKER(TailgateMonitor)
UNLOCK_MONITOR_MAKER(PickupReceiveMonitor)
UNLOCK_MONITOR_MAKER(ShareMonitor)
UNLOCK_MONITOR_MAKER(StarsPickedUpMonitor)
