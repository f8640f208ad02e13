// The unlock monitors: the event stream of a 12-kart race (recorded once into memory, then
// replayed) posted through the game's bus into all 72 monitors, with the unlock system's rotation
// each frame; and the finish burst. Beside the same records emitted through libsigc++ signals to
// slots that call the same monitors, with the same rotation.
#include "base/core/memory/kt_memory_system.h"
#include "framework/message_system.h"
#include "framework/players_system.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "progression/unlocks/unlock_monitor_catalogue.h"
#include "progression/unlocks/unlock_monitor_records.h"
#include "progression/unlocks/unlock_system.h"
#include "race/flow/race_manager.h"

#include <benchmark/benchmark.h>
#include <sigc++/sigc++.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace unlock_records;

namespace {
constexpr int kKarts = 12;
constexpr int kFrames = 600;  // ten seconds of race, replayed in a loop

// The event pointer comes from string literals and needs no owner. It serves both as the name
// given to the bus and as the key of the signal map.
struct Recorded {
  const char* event;
  std::vector<uint8_t> bytes;  // the record, its header's size filled
};

// Twelve racers (two local players with counters), their karts, the 72 monitors on entries of
// the rotation, and the race's records frame by frame.
class RaceStream {
public:
  // The order matters: racers and karts are linked and registered first, then the monitors are
  // made, then each entrant is prepared and each entry activated. The recording comes last because
  // its records store the addresses of the karts and entrants built here.
  RaceStream() {
    lead = players.createLeadPlayer();
    second = players.createPlayer(Player::kLocal, Player::kNoNetworkId);
    race.settings.getCurrent().valid = 1;
    for (int i = 0; i < kKarts; ++i) {
      Entrant& e = entrants[i];
      e.slotIndex = i;
      e.id = static_cast<uint32_t>(i);
      // Only racers 0 and 1 have a player; the other ten carry null.
      e.player = i == 0 ? lead : i == 1 ? second : nullptr;
      karts[i] = std::make_unique<Kart>(nullptr);
      karts[i]->setEntrant(&e, false, false);
      e.kart = karts[i].get();
      EntrantIterator::add(&e);
    }
    // The counter slots are shared outside this object, so they are reset here and again in the
    // destructor. Otherwise one benchmark's counts would carry over into the next.
    UnlockCounterSlots::resetAll();
    const UnlockMonitorCatalogueRow* catalogue = unlockMonitorCatalogue();
    const char* const params[3] = {">0", "1000", "1"};
    for (uint32_t i = 0; i < kUnlockMonitorCount; ++i) {
      auto entry = std::make_unique<UnlockEntry>(&unlocks, false, 1000000, 0, false, UnlockEntrySource::PositiveAction, 0, i, 0,
                                                 false, UnlockLogic::Count);
      (void)entry->attachMonitor(catalogue[i].make, params, 5.0f, 0.0f);
      unlocks.positiveActions.push_back(std::move(entry));
    }
    for (Entrant& e : entrants) unlocks.prepareEntrant(&e);
    for (auto& entry : unlocks.positiveActions) entry->activateForRace();
    // Rounds up so that kRing batches cover all the monitors. With a ring of 10, for instance, (72
    // + 9) / 10 = 8, and ten batches have room for 80.
    unlocks.batchSize = (kUnlockMonitorCount + UnlockSystem::kRing - 1) / UnlockSystem::kRing;
    unlocks.evaluatePositiveActions = 1;
    record();
  }
  // Entries and their monitors go first, while the entrants and karts still exist. Each entrant
  // then leaves the shared iterator and drops its kart pointer before the karts are destroyed, so
  // nothing registered is left pointing at freed memory.
  ~RaceStream() {
    unlocks.positiveActions.clear();
    for (Entrant& e : entrants) {
      unlocks.releaseEntrant(&e);
      EntrantIterator::remove(&e);
      e.kart = nullptr;
    }
    for (auto& kart : karts) kart.reset();
    UnlockCounterSlots::resetAll();
  }

  // The reference's signals: one per event, a slot per monitor channel that hears it.
  void connectSignals() {
    for (auto& entry : unlocks.positiveActions)
      for (auto& monitor : entry->monitors)
        for (uint32_t c = 0; c < 2; ++c)
          if (monitor->channels[c].hash != 0) {
            // The slot captures a raw pointer, so no signal may be emitted once positiveActions
            // has been cleared or changed. A channel with hash 0 gets no slot.
            UnlockEventMonitor* m = monitor.get();
            signals[monitor->channels[c].name].connect([m, c](MessageRecord* r) { m->onEvent(c, r); });
          }
    // Resolves every record's signal ahead of time so that emitFrame does no map lookups. An event
    // that no monitor hears gets an empty signal here, which can still be emitted. The stored
    // pointers stay valid because a std::map does not move its elements on insertion.
    for (auto& frame : frames)
      for (Recorded& r : frame) signalOf.push_back(&signals[r.event]);
  }

  // Posts the frame's records first, then advances the clock by a sixtieth of a second and runs
  // the rotation, so the update sees what those events changed. The race time keeps growing when
  // the recording loops.
  void postFrame(int f) {
    for (Recorded& r : frames[f]) bus.post(reinterpret_cast<MessageRecord*>(r.bytes.data()), r.event, static_cast<uint32_t>(r.bytes.size()));
    race.raceTime += 1.0f / 60.0f;
    (void)unlocks.update(1.0f / 60.0f);
  }
  // Needs connectSignals() to have run, since signalOf is empty before it. The clock and the
  // update match postFrame, which leaves delivery as the only difference between the two.
  void emitFrame(int f) {
    size_t at = frameStart[f];
    for (Recorded& r : frames[f]) signalOf[at++]->emit(reinterpret_cast<MessageRecord*>(r.bytes.data()));
    race.raceTime += 1.0f / 60.0f;
    (void)unlocks.update(1.0f / 60.0f);
  }

  MessageSystem bus{&KtMemorySystem::getDefault()};
  PlayersSystem players;
  RaceManager race;
  UnlockSystem unlocks;
  Player* lead = nullptr;
  Player* second = nullptr;
  Entrant entrants[kKarts];
  std::unique_ptr<Kart> karts[kKarts];
  std::vector<std::vector<Recorded>> frames;
  // Index of each frame's first record in the flat signalOf list. Frame 0 holds 28 records and
  // frame 1 holds 12, so the first entries are 0, 28 and 40.
  std::vector<size_t> frameStart;
  std::map<std::string, sigc::signal<void, MessageRecord*>> signals;
  std::vector<sigc::signal<void, MessageRecord*>*> signalOf;
  std::vector<Recorded> finish;

private:
  // Fills the header and copies the record into raw bytes that are later read back as a
  // MessageRecord. R must therefore be trivially copyable and begin with its header.
  template <class R>
  static void add(std::vector<Recorded>& out, const char* event, R record) {
    record.header.size = sizeof(record);
    record.header.hash = MessageSystem::hashName(event);
    Recorded r{event, std::vector<uint8_t>(sizeof(record))};
    std::memcpy(r.bytes.data(), &record, sizeof(record));
    out.push_back(std::move(r));
  }
  // The records of a race whose karts drive, boost, pass, collide and fire at a steady rate.
  void record() {
    int stamp = 0;
    size_t count = 0;
    for (int f = 0; f < kFrames; ++f) {
      std::vector<Recorded> frame;
      Kart* a = karts[f % kKarts].get();
      // Pairs the frame's kart with another one: frame 0 takes karts 0 and 3, frame 1 karts 1 and
      // 10, frame 2 karts 2 and 5.
      Kart* b = karts[(f * 7 + 3) % kKarts].get();
      if (a == b) b = karts[(f + 1) % kKarts].get();
      for (auto& kart : karts) add(frame, "DISTANCEDRIVEN", KartValue{{}, kart.get(), 0.4f});
      // The periods are different primes, so the events spread over the frames rather than
      // arriving together. Only frame 0 has them all, 28 records; a frame that no period divides
      // has just the 12 distance records.
      if (f % 3 == 0) add(frame, "BOOSTAPPLIED", BoostApplied{{}, 0x40000000u, a, 1});
      if (f % 7 == 0) {
        add(frame, "TRACKPOSITIONCHANGED", PositionChanged{{}, a, f % kKarts, (f + 1) % kKarts});
        add(frame, "OVERTAKEOPPONENT", KartPair{{}, a, b});
      }
      // The stamp rises with each hit, from 1 at frame 0 to 55 at frame 594, so no two hits in the
      // recording share one. Replays repeat the same values.
      if (f % 11 == 0) add(frame, "ACTUALWEAPONHIT", WeaponHit{{}, f % 18, a, b, 1, 0, 0.5f, static_cast<float>(++stamp)});
      if (f % 13 == 0) {
        add(frame, "KARTTOKARTCOLLISION", KartPair{{}, a, b});
        add(frame, "WHEELKARTCOLLISION", KartPair{{}, b, a});
      }
      if (f % 17 == 0) {
        add(frame, "POWERUPUSED", PowerupUsed{{}, f % 18, a});
        add(frame, "PICKUP", Pickup{{}, 4, 0, a, b, this});
        add(frame, "KARTDAMAGESDEALT", DamagesDealt{{}, b, a, 3.0f});
      }
      if (f % 29 == 0) {
        // The mask has one bit per kart index: at frame 29 kart 5 is the subject, giving 1 << 5 =
        // 32.
        add(frame, "SLIPSTREAMING", Slipstreaming{{}, 1u << (f % kKarts), 1u, 1, 1, a});
        add(frame, "FUELCHANGE", KartValue{{}, a, 0.5f});
        add(frame, "KARTJUMP", KartValue{{}, a, 1.0f});
        add(frame, "HONKHORN", KartOnly{{}, a});
        add(frame, "SCOREINCREASE", ScoreIncrease{{}, &entrants[f % kKarts], 10, nullptr});
        add(frame, "GATECOLLISION", GateCollision{{}, a, 0, 2, 1, 1.0f});
        add(frame, "RACE_EVENT_LAP_COUNT_CHANGED", KartOnly{{}, a});
      }
      frameStart.push_back(count);
      count += frame.size();
      frames.push_back(std::move(frame));
    }
    // The burst is 14 records: one for each of the 12 racers, then the race's own finish and the
    // computed results, both with no kart set.
    for (int i = 0; i < kKarts; ++i) add(finish, "RACE_EVENT_DRIVER_FINISHED", DriverFinished{{}, nullptr, &entrants[i]});
    add(finish, "RACE_FLOW_FINISHED", KartOnly{});
    add(finish, "RESULTCOMPUTED", KartOnly{});
  }
};

void kovaFrame(benchmark::State& state) {
  RaceStream stream;
  int f = 0;
  for (auto _ : state) {
    stream.postFrame(f);
    // Wraps from frame 599 to 0. Only the records start over; the monitors, counters and race time
    // carry on from the previous pass.
    f = (f + 1) % kFrames;
  }
}

void refFrame(benchmark::State& state) {
  RaceStream stream;
  stream.connectSignals();
  int f = 0;
  for (auto _ : state) {
    stream.emitFrame(f);
    f = (f + 1) % kFrames;
  }
}

// The finish: every racer's finish, the race's and the results', then a whole rotation.
void kovaFinish(benchmark::State& state) {
  RaceStream stream;
  for (auto _ : state) {
    for (Recorded& r : stream.finish)
      stream.bus.post(reinterpret_cast<MessageRecord*>(r.bytes.data()), r.event, static_cast<uint32_t>(r.bytes.size()));
    // Updates with a time step of 0, so the rotation goes all the way round without any time
    // passing. The batch size set in the constructor makes kRing updates enough for every entry.
    for (uint32_t i = 0; i < UnlockSystem::kRing; ++i) (void)stream.unlocks.update(0.0f);
  }
}

void refFinish(benchmark::State& state) {
  RaceStream stream;
  stream.connectSignals();
  std::vector<sigc::signal<void, MessageRecord*>*> signals;
  // Looked up once, outside the timed loop, and kept in the order of the finish records so that
  // index i matches in both lists. connectSignals() resolves only the frame records, not these.
  for (Recorded& r : stream.finish) signals.push_back(&stream.signals[r.event]);
  for (auto _ : state) {
    for (size_t i = 0; i < stream.finish.size(); ++i) signals[i]->emit(reinterpret_cast<MessageRecord*>(stream.finish[i].bytes.data()));
    for (uint32_t i = 0; i < UnlockSystem::kRing; ++i) (void)stream.unlocks.update(0.0f);
  }
}
} // namespace

BENCHMARK(kovaFrame)->Name("Kova/unlock_monitors_frame");
BENCHMARK(refFrame)->Name("Ref/unlock_monitors_frame");
BENCHMARK(kovaFinish)->Name("Kova/unlock_monitors_finish");
BENCHMARK(refFinish)->Name("Ref/unlock_monitors_finish");
