// The unlock tests' fixture: four entrants (entrant 0 the lead player's, 1 a second local
// player's, 2 and 3 computer drivers), the race-mode table over game values the test writes, the
// race manager's settings, the players, the achievements over the platform stand-in, and the
// unlock system. It posts the race-flow records ("RACE_FLOW_*", "RACE_EVENT_DRIVER_FINISHED",
// "ENTRANTADDED") and the kart records ("KARTDAMAGESDEALT", "KARTWHEELSONROUGHGROUNDCHANGED")
// through the real bus, as a race would, without running one. A test monitor, "Test Hit",
// records the hits posted as "UNLOCK_TEST_HIT" for an entrant with a key.
#pragma once

#include "framework/achievements_system.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/players_system.h"
#include "platform/host/kt_achievement_service.h"
#include "progression/entrants/entrant.h"
#include "progression/unlocks/unlock_entry.h"
#include "progression/unlocks/unlock_monitor.h"
#include "progression/unlocks/unlock_system.h"
#include "race/flow/race_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Counts "UNLOCK_TEST_HIT" {entrant, key} for the entrant; every update is noted with its time.
class UnlockTestHitMonitor : public UnlockEventMonitor {
public:
  struct Update {
    const UnlockEntry* entry;
    float dt;
  };
  using UnlockEventMonitor::UnlockEventMonitor;
  ~UnlockTestHitMonitor() override { deactivate(); }
  static UnlockEventMonitor* make(UnlockSystem* system, UnlockEntry* entry, uint32_t row) {
    return new UnlockTestHitMonitor(entry, system, row);
  }
  void subscribe() override { (void)subscribeChannel(0, "UNLOCK_TEST_HIT"); }
  void unsubscribe() override { unsubscribeChannel(0, "UNLOCK_TEST_HIT"); }
  void onEvent(uint32_t channel, MessageRecord* record) override;
  void update(float dt) override {
    UnlockEventMonitor::update(dt);
    s_updates.push_back({entry, dt});
  }
  static std::vector<Update> s_updates;
};

class UnlockRaceRecords : public ::testing::Test {
public:
  static constexpr int kEntrants = 4;
  // The modes of the table, in index order: "Race" 0, "Time Trial" 1, "Challenge" 2, "Refuel" 3.
  static constexpr uint32_t kRace = 0, kTimeTrial = 1, kChallenge = 2, kRefuel = 3;

protected:
  void SetUp() override;
  void TearDown() override;

  // A value of the main layer (written by ready): ints, floats and texts by their look,
  // "true"/"false" as bools.
  void value(const std::string& name, const std::string& text);
  // Int and float lists, comma-separated.
  void intList(const std::string& name, const std::string& text);
  void floatList(const std::string& name, const std::string& text);
  // The instance mask of a collection of count rows.
  void rows(const std::string& path, const std::string& type, uint32_t count);
  // The values are complete: the race-mode table and the collections may read them.
  void ready();
  // The unlock system's initialise and activate, then frames until its loader is done.
  void startUnlocks();
  void frames(int count, float dt = 1.0f / 60.0f);
  void setMode(uint32_t mode);

  void post(const char* event);
  void postHit(int entrant, int32_t key);
  void postDriverFinished(int entrant);
  void postDamage(int entrant, float amount);
  void postWheels(int entrant, int32_t count);
  void postEntrant(const char* event, int entrant);
  // The hit of entrant with key, then one full rotation, so every entry has looked at it.
  void hitAndRotate(int entrant, int32_t key);

  std::filesystem::path root;
  std::string savedDocuments;
  std::unique_ptr<KtAchievementService> service;
  std::unique_ptr<MessageSystem> bus;
  std::unique_ptr<GameValueDatabase> values;
  std::unique_ptr<PlayersSystem> players;
  std::unique_ptr<RaceManager> race;
  std::unique_ptr<AchievementsSystem> achievementsSystem;
  std::unique_ptr<UnlockSystem> unlocks;
  Player* lead = nullptr;
  Player* second = nullptr;
  Entrant entrants[kEntrants];
  char karts[kEntrants] = {};  // stand-ins: the records name a kart by its address

private:
  std::map<uint32_t, std::pair<uint8_t, std::string>> m_pending;  // by name hash, until ready
};
