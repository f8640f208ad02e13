// The drivers as a field: the level each drives at, the power-up timing and the pack manager's
// orderings, runaway and straggler rules.
#include "ai_test_race.h"
#include "ai_test_values.h"

namespace {
float drawLow(float min, float) { return min; }
float drawHigh(float, float max) { return max; }
float drawZero(float, float) { return 0.0f; }

constexpr float kStep = 1.0f / 60.0f;
} // namespace

// The level in effect: the assigned one, a volume's "ddsOverride", 0 after a Balloon hit, 100 in time trial.
TEST_F(AiTestRace, TheLevelInEffectFollowsHintsHitsAndTheRaceMode) {
  startRace();
  AIDriver& d = driver(2);
  d.assignedLevel = 40.0f;
  run(0.05f);
  EXPECT_EQ(d.level, 40.0f);
  view.karts[2].hints = {{AIHintSet::kDdsOverride, 30.0f}};  // the kart drives into the volume
  run(0.05f);
  EXPECT_EQ(d.level, 30.0f);
  view.karts[2].hints.clear();  // and out of it
  run(0.05f);
  EXPECT_EQ(d.level, 40.0f);

  manager.onKartHit(2, AIDriver::kBalloon);
  run(9.1f);
  EXPECT_EQ(d.level, 0.0f);
  run(0.2f);
  EXPECT_EQ(d.level, 40.0f);

  view.race.timeTrial = true;
  for (int32_t i = 1; i < 8; ++i) driver(i).assignedLevel = static_cast<float>(i * 10);
  run(0.05f);
  for (int32_t i = 1; i < 8; ++i) EXPECT_EQ(driver(i).level, 100.0f) << i;
}

TEST_F(AiTestRace, ADeactivatedDriverLeavesTheInputsAtTheirResetValues) {
  startRace();
  AIDriverInputs& in = driver(3).getInputs();
  in.accelerate = 1.0f, in.steer = 0.5f, in.aimForward = 0, in.aimBackward = 1;
  manager.setDriverActive(3, false);
  run(kStep);
  EXPECT_EQ(in.accelerate, 0.0f);
  EXPECT_EQ(in.brake, 0.0f);
  EXPECT_EQ(in.steer, 0.0f);
  EXPECT_EQ(in.aimForward, 1);
  EXPECT_EQ(in.aimBackward, 0);
  EXPECT_EQ(view.refreshed.back(), 3);  // the kart re-applied its class parameters
}

// Starting 0, threshold 50, steps 5 to 15 every 5 s: ready after 50 s at the smallest steps, 20 s at the largest.
TEST_F(AiTestRace, APealRecordBecomesReadyAfterTwentyToFiftySeconds) {
  AiTestValues values;
  values.setFloat("ai.peal.interval", 5.0f);
  values.setInstances("ai.peal", "Peal", {"HomingProjectile"});
  values.setFloat("ai.peal.Peal_0.threshold", 50.0f);
  values.setFloat("ai.peal.Peal_0.starting", 0.0f);
  values.setFloat("ai.peal.Peal_0.min", 5.0f);
  values.setFloat("ai.peal.Peal_0.max", 15.0f);
  manager.getRaceContext()->activate(values.publish());
  const struct {
    AIPeal::Draw draw;
    float readyAfter;
  } kCases[] = {{&drawLow, 50.0f}, {&drawHigh, 20.0f}};
  for (const auto& c : kCases) {
    startRace();
    AIPeal& peal = manager.getRaceContext()->getPeal();
    peal.setDraw(c.draw);
    view.karts[4].state.heldPowerup = 1;  // HomingProjectile
    manager.onPowerupCollected(4);
    ASSERT_NE(peal.findRecord(4), nullptr);
    for (float t = 0.0f; t < c.readyAfter - 0.5f; t += 0.5f) peal.update(0.5f);
    EXPECT_FALSE(peal.isReady(4)) << c.readyAfter;
    peal.update(0.5f);
    EXPECT_TRUE(peal.isReady(4)) << c.readyAfter;
    post("RACE_FLOW_UNINITIALISE");
  }
}

TEST_F(AiTestRace, APealRecordMadeReadyReportsReadyLongAfterFiveSecondsAndKeepsAThirdOnContinuation) {
  startRace();
  AIPeal& peal = manager.getRaceContext()->getPeal();  // never loaded: threshold 50, interval 5
  peal.setDraw(&drawZero);
  view.karts[6].state.heldPowerup = 5;  // Overdrive
  manager.onPowerupCollected(6);
  PealRecord* record = peal.findRecord(6);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->category, 2);
  record->makeReady();
  for (int i = 0; i < 300; ++i) peal.update(kStep);
  EXPECT_TRUE(peal.hasBeenReadyLong(6));
  EXPECT_FALSE(peal.hasBeenReadyLong(5));
  record->value = 90.0f;  // above the threshold: cut to 50 / 3
  view.karts[6].state.continuation = true;
  manager.onPowerupCleared(6);
  ASSERT_EQ(peal.findRecord(6), record);
  EXPECT_FLOAT_EQ(record->value, 50.0f / 3.0f);
  EXPECT_FALSE(peal.isReady(6));
  view.karts[6].state.continuation = false;
  manager.onPowerupCleared(6);
  EXPECT_EQ(peal.findRecord(6), nullptr);
}

// With every distance equal the orderings list the higher kart index first.
TEST_F(AiTestRace, AtTheStartByDistanceListsElevenDownToZero) {
  view.makeField(12);
  startRace();
  run(kStep);
  const int32_t* order = manager.getRaceContext()->getPackManager().getByDistance();
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(order[i], 11 - i);
  for (int32_t i = 0; i < 12; ++i) view.karts[i].state.raceDistance = static_cast<float>((i * 7) % 12);
  run(kStep);
  for (int32_t i = 1; i < 12; ++i)
    EXPECT_GE(view.karts[order[i - 1]].state.raceDistance, view.karts[order[i]].state.raceDistance);
}

class AiPackTest : public AiTestRace {
public:
  void SetUp() override {
    AiTestRace::SetUp();
    values.setFloat("ai.pack_manager.forward_band", 50.0f);
    values.setFloat("ai.pack_manager.rear_band", 50.0f);
    values.setFloat("ai.pack_manager.powerup_hit_limit", 2.0f);
    values.setFloat("ai.pack_manager.powerup_hit_timer", 10.0f);
    values.setFloat("ai.pack_manager.pit_timer", 4.0f);
    for (const char* band : {"ai.pack_manager.band_modifier_0", "ai.pack_manager.band_modifier_25", "ai.pack_manager.band_modifier_75"})
      values.setFloat(band, 1.0f);
    manager.getRaceContext()->activate(values.publish());
    view.makeField(4);
    view.race.laps = 3, view.race.lapLength = 1000.0f;
    startRace();
    for (int32_t i = 1; i < 4; ++i) driver(i).setPacedEntrant(100);  // paced against kart 0's player
    manager.getRaceContext()->getPeal().setDraw(&drawZero);
    manager.getRaceContext()->getPackManager().setDraw(&drawZero);
  }
  void place(std::initializer_list<float> distances) {
    int32_t i = 0;
    for (float d : distances) view.karts[i++].state.raceDistance = d;
  }
  void hold(int32_t kart, int32_t kind) {
    view.karts[kart].state.heldPowerup = kind;
    manager.onPowerupCollected(kart);
  }
  int32_t targetOf(int32_t kart) const { return manager.getRaceContext()->getPeal().getTarget(kart); }
  AiTestValues values;
};

TEST_F(AiPackTest, ARunawayWithNoTrapAheadAndNoWeaponBehindIsLeftAlone) {
  place({1100.0f, 1200.0f, 1120.0f, 1110.0f});  // kart 1 is 100 ahead of its human
  hold(2, 5);                                   // an Overdrive behind it: no forward weapon
  manager.getRaceContext()->getPackManager().update(kStep);
  EXPECT_EQ(targetOf(2), -1);
  hold(3, 1);  // a HomingProjectile behind it: fired at the runaway
  manager.getRaceContext()->getPackManager().update(kStep);
  EXPECT_EQ(targetOf(3), 1);
  EXPECT_EQ(manager.getRaceContext()->getPackManager().getEntry(3).assignCooldown, AIPackManager::kAssignCooldown);
}

TEST_F(AiPackTest, AHumanHitTheLimitWithinTheTimerIsNotTargetedUntilTheCountersReset) {
  place({1300.0f, 1100.0f, 1000.0f, 1200.0f});  // kart 3 is 100 behind the human, directly behind it
  run(kStep);  // the hit timer starts over (counters at 0)
  manager.onKartHit(0, 1);
  manager.onKartHit(0, 1);
  hold(3, 0);
  run(kStep);
  EXPECT_EQ(targetOf(3), -1);
  run(10.0f);  // the hit timer runs out
  EXPECT_EQ(targetOf(3), 0);
}

TEST_F(AiPackTest, PastThreeQuartersOfTheRaceNobodyIsSentAtAHuman) {
  place({3900.0f, 3700.0f, 3650.0f, 3800.0f});  // race fraction (3900 - 1000) / 3000 > 0.75
  hold(3, 0);
  run(kStep);
  EXPECT_EQ(targetOf(3), -1);
  place({2000.0f, 1700.0f, 1650.0f, 1900.0f});
  run(kStep);
  EXPECT_EQ(targetOf(3), 0);
}

TEST_F(AiPackTest, AKartInThePitsIsNoHelpTarget) {
  place({1300.0f, 1100.0f, 1000.0f, 1200.0f});
  view.karts[0].state.inPits = true;
  hold(3, 0);
  run(kStep);
  EXPECT_EQ(targetOf(3), -1);
  view.karts[0].state.inPits = false;
  run(3.9f);  // the pit timer still runs
  EXPECT_EQ(targetOf(3), -1);
  run(0.2f);
  EXPECT_EQ(targetOf(3), 0);
}

// A straggler holding an item for itself uses it; an untuned (empty) band pushes nobody.
TEST_F(AiPackTest, AStragglerUsesItsOwnBoostAndAnEmptyBandLeavesItsPaceAlone) {
  place({1300.0f, 1100.0f, 1000.0f, 1250.0f});
  hold(2, 13);  // Tailwind
  run(kStep);
  EXPECT_EQ(manager.getRaceContext()->getPackManager().getEntry(2).assignCooldown, AIPackManager::kAssignCooldown);
  EXPECT_EQ(targetOf(2), -1);
  EXPECT_EQ(driver(2).packBandFactor, 0.0f);  // no spread tuning: an empty band pushes nobody
}

// The spread step: 0 inside the in-band, growing to 1 behind and -1 ahead at the out-band's edges.
TEST_F(AiPackTest, TheSpreadStepGivesBandFactorsFromTheHumansDistance) {
  const struct {
    const char* key;
    float value;
  } kSpreads[] = {{"inband_min", -10.0f}, {"inband_max", 10.0f}, {"outband_min", -60.0f}, {"outband_max", 60.0f},
                  {"target_min", 0.0f},   {"target_max", 0.0f}};
  char key[96];
  for (const auto& spread : kSpreads) {
    std::snprintf(key, sizeof(key), "ai.spread.%s", spread.key);
    values.setCurve(key, "1,1,1,1");
    for (const char* end : {"_curve_min", "_curve_max"}) {
      std::snprintf(key, sizeof(key), "ai.spread.%s%s", spread.key, end);
      values.setFloat(key, spread.value);
    }
  }
  const GameValueDatabase* database = values.publish();
  manager.getRaceContext()->activate(database);
  world.loadTuning(database);
  place({1300.0f, 1340.0f, 1000.0f, 1305.0f});
  run(kStep);
  EXPECT_FLOAT_EQ(driver(1).packBandFactor, -0.6f);  // 40 ahead: (40 - 10) / (60 - 10)
  EXPECT_FLOAT_EQ(driver(2).packBandFactor, 1.0f);   // 300 behind: past the out-band
  EXPECT_FLOAT_EQ(driver(3).packBandFactor, 0.0f);   // 5 ahead: inside the in-band
  world.loadTuning(nullptr);
}
