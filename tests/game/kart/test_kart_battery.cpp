// The racing-line battery: charging from a slipstream through the smoothing delays, the levels
// and their one-time charged events, release by a drop request or the tutorial, draining, the
// bubble that empties it, and the battery model's shader parameters and visibility.
#include "kart_battery_fixture.h"

#include "track/effects/attachment_helper.h"
#include "framework/gamevalues/game_value.h"

#include <string>
#include <vector>

namespace {
TEST_F(KartBatteryTest, ADropAtLevelZeroKeepsTheChargeAtLevelTwoItBoostsAndEmpties) {
  struct Case {
    float chargeSeconds;  // after the 0.2 s enter delay, 10 a second
    int32_t level;
    uint32_t boost;  // the request made, 0 none
  };
  const Case cases[] = {{0.5f, 0, 0}, {2.2f, 2, 0x14000002u}, {1.2f, 1, 0x14000001u}, {3.2f, 3, 0x14000004u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    battery().reset();
    KartTestAccess::lastBoostRequest(*kart) = 0;
    run(0.2f + c.chargeSeconds, true);
    ASSERT_EQ(battery().battery.level, c.level);
    const float before = battery().charge;
    run(kBatteryDt, true, true);
    EXPECT_EQ(KartTestAccess::lastBoostRequest(*kart), c.boost);
    if (c.boost == 0) {
      EXPECT_GE(battery().charge, before);
    } else {
      EXPECT_EQ(battery().charge, 0.0f);
      EXPECT_EQ(battery().battery.level, 0);
      EXPECT_EQ(entrants[0].score.racingLineBoostUsed, 1);
    }
    run(1.0f, false);
  }
}

TEST_F(KartBatteryTest, WithoutADropTheLevelStaysWhileTheChargeDrainsThenEmptiesOnce) {
  run(2.7f, true);  // 25: level 2
  ASSERT_EQ(battery().battery.level, 2);
  run(0.25f, false);  // within the exit delay it still charges
  EXPECT_GT(battery().charge, 25.0f);
  const float peak = battery().charge;
  run(2.0f, false);
  EXPECT_LT(battery().charge, peak);
  EXPECT_EQ(battery().battery.level, 2);
  player.clearCalls();
  run(6.0f, false);
  EXPECT_EQ(battery().charge, 0.0f);
  EXPECT_EQ(postsOf(203), 1);
  EXPECT_EQ(players[0].sessionCounters[2], 1);
  EXPECT_EQ(battery().battery.level, 0);
  EXPECT_EQ(charged.levels, (std::vector<int32_t>{1, 2}));  // on the way up only
}

// The rear wheels' drift effects follow the level while charging, and go when charging stops.
TEST_F(KartBatteryTest, ChargingSetsTheKartsPowerslideEffectLevel) {
  EXPECT_EQ(kart->getVfx().powerslideLevel, 5);
  run(0.2f + 0.5f, true);  // 5: below the low threshold
  EXPECT_EQ(kart->getVfx().powerslideLevel, 0);
  run(1.7f, true);  // 22: level 2
  EXPECT_EQ(kart->getVfx().powerslideLevel, 2);
  run(1.0f, false);  // past the exit delay
  EXPECT_EQ(kart->getVfx().powerslideLevel, 5);
}

TEST_F(KartBatteryTest, AChargeBelowTheLowThresholdDrainsSilently) {
  run(0.7f, true);  // 5
  ASSERT_GT(battery().charge, 0.0f);
  player.clearCalls();
  run(3.0f, false);
  EXPECT_EQ(battery().charge, 0.0f);
  EXPECT_EQ(postsOf(203), 0);
  EXPECT_EQ(players[0].sessionCounters[2], 0);
  EXPECT_TRUE(charged.levels.empty());
}

TEST_F(KartBatteryTest, TheEnterDelayHoldsTheChargeBackAndEachLevelIsAnnouncedOnce) {
  run(0.15f, true);
  EXPECT_EQ(battery().charge, 0.0f);
  run(0.1f, true);
  EXPECT_GT(battery().charge, 0.0f);
  run(4.0f, true);
  EXPECT_EQ(battery().battery.level, 3);
  EXPECT_EQ(charged.levels, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(KartBatteryTest, ABubbleEmptiesTheBatteryWithoutABoost) {
  run(1.5f, true);
  ASSERT_EQ(battery().battery.level, 1);
  KartTestAccess::bubbleActive(*kart) = true;
  run(kBatteryDt, true);
  EXPECT_EQ(battery().charge, 0.0f);
  EXPECT_EQ(KartTestAccess::lastBoostRequest(*kart), 0u);
  EXPECT_FALSE(battery().battery.shown);
  KartTestAccess::bubbleActive(*kart) = false;
}

TEST_F(KartBatteryTest, TheTutorialDischargeBoostsOnlyFromLevelOne) {
  run(0.5f, true);
  battery().discharge();
  EXPECT_EQ(KartTestAccess::lastBoostRequest(*kart), 0u);
  EXPECT_GT(battery().charge, 0.0f);
  run(3.5f, true);
  battery().discharge();
  EXPECT_EQ(KartTestAccess::lastBoostRequest(*kart), 0x14000004u);
  EXPECT_EQ(battery().charge, 0.0f);
}

TEST_F(KartBatteryTest, TheModelShowsItsFillAndColourAndHidesWhileHeldOrDematerialised) {
  // the kart template's "battery_point", 1 m over the seat, read by its attachment component
  ASSERT_NE(KartTestAccess::attachments(*kart), nullptr);
  EXPECT_EQ(battery().attachPoint, KartTestAccess::attachments(*kart)->findPointIndex("BATTERY_POINT"));
  ASSERT_GE(battery().attachPoint, 0);
  run(1.7f, true);  // 15 of 30: level 1
  ASSERT_EQ(battery().battery.level, 1);
  const RacingLineBattery& model = battery().battery;
  ASSERT_TRUE(model.shown);
  EXPECT_FLOAT_EQ(model.shader[RacingLineBattery::kBatteryParameters][0], model.fill);
  EXPECT_NEAR(model.fill, 0.5f, 0.02f);
  const float colour[4] = {0x10 / 255.0f, 0x20 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(model.shader[RacingLineBattery::kChargedColour][i], colour[i]);
    EXPECT_FLOAT_EQ(model.shader[RacingLineBattery::kChargingColour][i], colour[i]);
  }
  EXPECT_FLOAT_EQ(model.shader[RacingLineBattery::kLockAxis][3], 1.5f);
  EXPECT_FLOAT_EQ(model.shader[RacingLineBattery::kAlphaOverride][0], 1.0f);
  const KtVector4 at = kart->getObjectTransform()->col[3];
  EXPECT_NEAR(model.position.y, at.y + 1.0f, 1e-3f);  // the point through the kart's (upright) transform
  int held = 0;
  KartTestAccess::heldBy(*kart) = &held;
  run(kBatteryDt, true);
  EXPECT_FALSE(model.shown);
  KartTestAccess::heldBy(*kart) = nullptr;
  KartTestAccess::dematerialised(*kart) = true;
  run(kBatteryDt, true);
  EXPECT_FALSE(model.shown);
  KartTestAccess::dematerialised(*kart) = false;
}
} // namespace
