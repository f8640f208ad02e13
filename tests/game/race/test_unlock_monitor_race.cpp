// The unlock monitors in a race: the player drives a lap among seven computer drivers, firing what
// it picks up, and the entries of the monitors (overtakes both ways, a lap, a boost, the finish) count
// what the race's own records say happened to the player; the computer drivers get no counters.
#include "race_test_world.h"

#include "progression/unlocks/unlock_entry.h"
#include "progression/unlocks/unlock_monitor.h"
#include "progression/unlocks/unlock_system.h"

#include <memory>
#include <vector>

namespace {
class UnlockMonitorRace : public RaceTestWorld {
protected:
  void TearDown() override {
    entries.clear();
    unlocks.reset();
    UnlockCounterSlots::resetAll();
    RaceTestWorld::TearDown();
  }
  // The entry's count for the player's racer.
  uint32_t count(size_t i) const {
    const UnlockEntry& entry = *entries[i];
    return raceEntrants[0].unlockCounters->read(entry.counterSlot.row, entry.counterSlot.column);
  }

  std::unique_ptr<UnlockSystem> unlocks;
  std::vector<std::unique_ptr<UnlockEntry>> entries;
  // name, the three parameters
  struct Goal {
    const char* monitor;
    const char* params[3];
  };
};

TEST_F(UnlockMonitorRace, APlayersLapAmongComputerDriversEndsWithTheCountsItsMonitorsPromise) {
  useDrivingTuning();
  buildCircuitRoute();
  spawnRace(20261213u);
  UnlockCounterSlots::resetAll();
  unlocks = std::make_unique<UnlockSystem>();
  const Goal goals[] = {
      {"Overtake", {"0", "1000", "1000"}},         // overtaken, and still behind a second later
      {"Slowing Terrain", {">-1", ">0", "1"}},     // every lap after the start
      {"Chain Boost", {">0", "0", "0"}},           // every boost that starts
      {"Race_State", {"2", "0", "0"}},             // the race finished
      {"Overtake", {"1", "1000", "1000"}},         // overtaking, and still ahead a second later
  };
  for (uint32_t i = 0; i < 5; ++i) {
    entries.push_back(std::make_unique<UnlockEntry>(unlocks.get(), false, 1000, 0, false, UnlockEntrySource::PositiveAction, 0,
                                                    i, 0, false, UnlockLogic::Count));
    ASSERT_NE(entries.back()->attachMonitor(unlocks->findMonitor(goals[i].monitor), goals[i].params, -1.0f, 0.0f), nullptr);
  }
  for (Entrant& entrant : raceEntrants) unlocks->prepareEntrant(&entrant);
  ASSERT_NE(raceEntrants[0].unlockCounters, nullptr);
  for (int i = 1; i < kRaceKarts; ++i) EXPECT_EQ(raceEntrants[i].unlockCounters, nullptr) << "computer racer " << i;
  for (auto& entry : entries) entry->activateForRace();

  flow.requestRestartAsHost();
  flow.requestState(eRaceStarting);
  ASSERT_TRUE(runUntil(eRaceRunning, 60 * 10));
  const auto evaluate = [&] {
    for (auto& entry : entries) {
      (void)entry->evaluate(&raceEntrants[0]);
      entry->update(kStep);
    }
  };
  const int32_t startLap = raceKarts[0]->getRacePosition().lap;
  for (int frame = 0; frame < 60 * 150 && raceKarts[0]->getRacePosition().lap < startLap + 2; ++frame) {
    // held back at first, so the faster computer drivers pass; then flat out to pass some back
    pedals(raceKarts[0], frame < 60 * 90 ? 0.9f : 1.0f, 0.0f, steerToLane(*raceKarts[0], 0.0f));
    if (frame % 60 == 0) raceKarts[0]->onUse();  // fires what it holds
    step();
    evaluate();
  }
  EXPECT_GE(raceKarts[0]->getRacePosition().lap, startLap + 1) << "the player drove a lap";
  flow.requestState(eRaceFinished);
  ASSERT_TRUE(runUntil(eRaceFinished, 60));
  evaluate();

  EXPECT_GE(count(0), 1u) << "overtaken by a faster computer driver";
  EXPECT_GE(count(1), 1u) << "a lap";
  EXPECT_GE(count(2), 1u) << "a boost";
  EXPECT_EQ(count(3), 1u) << "the finish, once";
  EXPECT_GE(count(4), 1u) << "a computer driver passed back";
}
} // namespace
