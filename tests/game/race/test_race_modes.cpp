// The race modes' systems over the karts' fixture: pole position's timed and event points,
// the time trial's boosts, total racing's badge points, and the race manager's lap clocks, with
// a race-mode score or without.
#include "race_modes_test_world.h"

#include "framework/network/network_messaging.h"
#include "kart/kart_hits.h"
#include "race/modes/points_gate.h"
#include "race/modes/race_mode_messages.h"
#include "race/modes/race_system_elimination.h"
#include "race/modes/race_system_elimination_classic.h"
#include "race/modes/race_system_points_gate.h"
#include "race/modes/race_system_pole_position.h"
#include "race/flow/race_manager.h"
#include "race/modes/race_system_timetrial.h"
#include "ui/utils/utils_text.h"
#include "weapons/powerups/powerup_manager.h"

#include <memory>
#include <string>
#include <vector>

namespace {
// Pole position.

TEST_F(RaceModes, PoleAwardsTimedPointsByPositionAfterTheStartDelay) {
  enter(4);
  place({0, 1, 2, 3});
  for (int i = 0; i < 4; ++i) entrants[i].score.lap = 1;
  entrants[2].score.lap = 0;  // still behind the line: scored as its first lap
  RaceSystemPolePosition pole;
  pole.activate();
  pole.onRaceActivate();
  post("RACE_FLOW_START");
  run(pole, 3.0f);
  EXPECT_EQ(entrants[0].score.points, 0) << "nothing during the start delay";
  run(pole, 2.1f);
  // first frame after 2 s: (int)(2 x 10 x 1.5) = 30, 20 and 10; the fourth position reads no rate
  // and no multiplier (a short list) and earns 0 on every frame
  EXPECT_EQ(entrants[0].score.points, 30);
  EXPECT_EQ(entrants[1].score.points, 20);
  EXPECT_EQ(entrants[2].score.points, 10);
  EXPECT_EQ(entrants[3].score.points, 0);
  run(pole, 2.0f);
  EXPECT_EQ(entrants[0].score.points, 60) << "every 2 s again";
  race.raceFlowState = 5;
  run(pole, 4.0f);
  EXPECT_EQ(entrants[0].score.points, 60) << "only while the race runs";
  pole.onRaceDeactivate();
}

TEST_F(RaceModes, PoleEventPointsGoToHitsOnTheLeaderAndToHelpersBehindIt) {
  enter(4);
  place({0, 1, 2, 3});
  RaceSystemPolePosition pole;
  pole.enabled = 1;
  pole.activate();
  pole.onRaceActivate();
  const struct Case {
    const char* what;
    Kart* attacker;
    Kart* victim;
    uint32_t kind;
    int points;  // to kart 1
  } kCases[] = {
      {"a homing hit on the leader", karts[1], karts[0], 1, 7},
      {"its triple counts as homing", karts[1], karts[0], 8, 7},
      {"a hit on a kart that is not leading", karts[1], karts[2], 1, 0},
      {"a kart hitting itself", karts[1], karts[1], 1, 0},
      {"no attacker", nullptr, karts[0], 1, 0},
      {"a kind without points", karts[1], karts[0], 16, 0},
  };
  for (const Case& c : kCases) {
    entrants[1].score.points = 0;
    ActualWeaponHitMessage hit{{}, c.kind, c.attacker, c.victim, 0, {}};
    bus->post(&hit.header, "ACTUALWEAPONHIT", sizeof(hit));
    EXPECT_EQ(entrants[1].score.points, c.points) << c.what;
  }
  for (int user : {0, 1}) {
    entrants[user].score.points = 0;
    KartHits::postPowerupUsed(3, karts[user]);  // the safety car
    EXPECT_EQ(entrants[user].score.points, user == 0 ? 0 : 4) << "the leader's safety car earns nothing";
  }
  pole.onRaceDeactivate();
}

// Time trial and total racing.

TEST_F(RaceModes, TimeTrialBoostsAtTheStartAndFromLapTwoUnlessPickupsAreOff) {
  enter(2);
  entrants[1].playModifierData.setFlag(PlayModifierData::kNoPickups, true);
  RaceSystemTimetrial trial;
  trial.onRaceActivate();
  post("RACE_FLOW_START");
  EXPECT_EQ(karts[0]->getPowerupModule().heldKind, 5) << "overdrive at the start";
  EXPECT_FALSE(karts[1]->getPowerupModule().holdsAnything()) << "no pick-ups, no boost";
  struct Lap {
    MessageRecord header;
    Kart* kart;
    int32_t lap;
  };
  for (int lap : {1, 2}) {
    karts[0]->getPowerupModule().clearHeldPowerup();
    Lap message{{}, karts[0], lap};
    bus->post(&message.header, "RACE_EVENT_LAP_COUNT_CHANGED", sizeof(message));
    EXPECT_EQ(karts[0]->getPowerupModule().holdsAnything(), lap == 2) << "lap " << lap;
  }
  trial.onRaceDeactivate();
}

TEST_F(RaceModes, TotalRacingScalesBadgePointsByPositionAndPostsOnlyRealAwards) {
  enter(3);
  place({0, 1, 2});
  RaceSystemTotalRacing total;
  ASSERT_EQ(total.initialise(), 0);
  total.activate();
  KartEventCount increases(*bus, "SCOREINCREASE");
  const struct Case {
    const char* what;
    int entrant;
    int other;  // -1 none
    uint32_t badge;
    int award;
    int posts;
  } kCases[] = {
      {"the leader: 10 x 1", 0, -1, 0, 10, 1},
      {"second: 10 x 0.5", 1, -1, 0, 5, 1},
      {"third: 1 x 0.05 truncates to 0 and posts nothing", 2, -1, 1, 0, 0},
      {"a badge without points", 0, -1, 2, 0, 0},
      {"a badge earned on a teammate", 0, 1, 0, 0, 0},
  };
  entrants[0].team = entrants[1].team = 3;
  for (const Case& c : kCases) {
    const int before = increases.count;
    const int points = entrants[c.entrant].score.points;
    EXPECT_EQ(total.awardBadge(&entrants[c.entrant], c.other >= 0 ? &entrants[c.other] : nullptr, c.badge), c.award) << c.what;
    EXPECT_EQ(entrants[c.entrant].score.points - points, c.award) << c.what;
    EXPECT_EQ(increases.count - before, c.posts) << c.what;
  }
  ASSERT_EQ(total.shutdown(), 0);
}

// Lap times.

// Both lap clocks, a race-mode score's and an entrant's own record, time a lap from one crossing
// of the line to the next: the run from the grid to the line is no lap, and a lap driven after
// the finish is not the race's.
TEST_F(RaceModes, EveryLapClockTimesLapsFromTheFirstCrossingUntilTheFinish) {
  enter(2);
  EntrantScore score(&entrants[0]);
  entrants[0].raceScore = &score;
  ASSERT_EQ(entrants[1].raceScore, nullptr);
  RaceManager manager;
  manager.raceFlowState = 4;
  // 2 s to the line (the first lap from the green would take 32 s), laps of 30 and 31 s, the
  // finish (its message a frame later), then a 10 s lap
  const struct Stretch {
    int32_t lap;
    float seconds;
  } kStretches[] = {{0, 2.0f}, {1, 30.0f}, {2, 31.0f}, {3, 10.0f}, {4, 0.5f}};
  constexpr float kDt = 0.25f;
  for (const Stretch& s : kStretches) {
    for (Kart* kart : {karts[0], karts[1]}) kart->getProgress().lap = s.lap;
    for (float t = 0.0f; t < s.seconds - 1e-3f; t += kDt) {
      manager.raceTime += kDt;
      ASSERT_EQ(manager.update(kDt), 0);
      if (s.lap == 3) entrants[0].score.finished = entrants[1].score.finished = 1;
    }
  }
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(entrants[i].score.bestLap, 30.0f, 1e-3f) << (i == 0 ? "scored" : "unscored");
  entrants[0].raceScore = nullptr;
}
} // namespace
