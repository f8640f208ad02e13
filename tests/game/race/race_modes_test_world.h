// The race modes' test fixture over the karts' one: the modes' game values (pole position,
// elimination, total racing, gates), a running race on the race manager the karts read, a
// power-up manager, and the first n grid karts placed at given race positions.
#pragma once

#include "kart_test_world.h"

#include "framework/gamevalues/game_value.h"

#include "weapons/powerups/powerup_manager.h"

#include <initializer_list>
#include <memory>
#include <string>

class RaceModes : public KartTestWorld {
public:
  void SetUp() override {
    // pole position: 10 points at 1.5 for the leader every 2 s, lap factor 2, 3 s before the first
    setValue("pole_position_rules.pole_position_rule.score_increase", "10.0");
    setValue("pole_position_rules.pole_position_rule.race_start_delay", "3.0");
    setTyped("pole_position_rules.pole_position_rule.multiplier_multiplier_per_lap", GameValueCode::kIntList, "2,2,2,2,2,2,2,2,2");
    setValue("pole_position_rules.pole_position_rule.multiplier_multiplier_remaining_laps", "5");  // from lap 10 on
    setValue("pole_position_rules.pole_position_rule.homing_projectile_points", "7");
    setValue("pole_position_rules.pole_position_rule.safetycar_points", "4");
    setMask("pole_position_rules.pole_position_rule._PolePositionProperties_instancebitmask0_", 0x1);
    setTyped("pole_position_rules.pole_position_rule.PolePositionProperties_0.score_increase_rate_array", GameValueCode::kFloatList,
             "2,2,2");  // shorter than the positions: the fourth reads 0
    setTyped("pole_position_rules.pole_position_rule.PolePositionProperties_0.score_multiplier", GameValueCode::kFloatList, "1.5,1,0.5");
    // elimination: rounds of 10 s after a 2 s warning, from lap 1 on at once
    const std::string e = "elimination_rules.elimination.EliminationProperties_0.";
    setMask("elimination_rules.elimination._EliminationProperties_instancebitmask0_", 0x1);
    setTyped((e + "round_elimination_time").c_str(), GameValueCode::kFloatList, "10,10,10");
    setValue((e + "warning_time").c_str(), "2.0");
    setValue((e + "starting_lap").c_str(), "1");
    setValue((e + "powerup_respawn_time").c_str(), "1.5");
    setValue((e + "time_after_starting_lap").c_str(), "0.0");
    setValue((e + "results_delay").c_str(), "1.0");
    // total racing: position factors, and badge 0 worth 10, badge 1 worth 1, badge 2 without points
    setTyped("total_racing.total_racing.points_multiplier", GameValueCode::kFloatList, "1,0.5,0.05");
    setMask("unlocks.unlockables._Badge_instancebitmask0_", 0x7);
    setValue("unlocks.unlockables.Badge_0.TotalRacingPoints", "10");
    setValue("unlocks.unlockables.Badge_1.TotalRacingPoints", "1");
    // gates: 10 points a gate, a 5 s chain, stars worth 20 raising the multiplier by 1
    setValue("gates.pointAllocation", "10");
    setValue("gates.multiplier_time.class_50", "5.0");
    setValue("gates.multiplier_time.class_150", "5.0");
    setValue("gates.star.pointsForStar", "20");
    setValue("gates.star.multiplyer_increase_for_star", "1");
    setValue("gates.star.minStarsPerGroup", "1");
    setValue("gates.star.maxStarsPerGroup", "1");
    setValue("gates.star.minSpawnFrequency", "1");
    setValue("gates.star.maxSpawnFrequency", "1");
    setValue("gates.star.leadKartOffset", "100.0");
    KartTestWorld::SetUp();
    race.raceFlowState = 4;
    race.raceTime = 0.0f;
    powerups = std::make_unique<PowerupManager>(&pool);
  }
  void TearDown() override {
    powerups.reset();
    for (int i = 0; i < kGridKarts; ++i) EntrantIterator::remove(&entrants[i]);
    KartTestWorld::TearDown();
  }
  // The first n grid karts with their entrants, kart i at race position order[i].
  void enter(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_NE(spawn(i, &entrants[i]), nullptr);
      EntrantIterator::add(&entrants[i]);
    }
    count = n;
  }
  void place(std::initializer_list<int> positions) {
    int i = 0;
    for (int p : positions) {
      karts[i]->getRacePosition().position = p;
      karts[i]->getRacePosition().raceDistance = 1000.0f - 10.0f * static_cast<float>(p);
      entrants[i].score.position = p;
      ++i;
    }
  }
  // dt steps of system, the race clock moving on.
  template <class S> void run(S& system, float seconds, float dt = 0.1f) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
      race.raceTime += dt;
      ASSERT_EQ(system.update(dt), 0);
    }
  }
  void post(const char* name) {
    MessageRecord record;
    bus->post(&record, name, sizeof(record));
  }
  std::unique_ptr<PowerupManager> powerups;
  int count = 0;
};

