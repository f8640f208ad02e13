// Pedals, clutch and gearbox: gear requests in one table, the automatic clutch around idle,
// throttle cut and blip, the automatic gearbox's 0.2 s rule and shift speeds by hand.
#include "physics/vehicle/kt_car_random.h"
#include "physics/vehicle/kt_car_transmission.h"
#include "physics/vehicle/kt_handling_parameter_set.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Checks pedal, clutch and gearbox logic by driving one KtCarTransmission with hand-set controls
// and engine readings. Box fills a parameter set and an engine, calls setupGearbox, and offers
// stage, which runs applyPedals and then runClutchAndGears on the same controls. Tests set the
// gear, modes or shift speeds directly, run a stage and read back the gear, the effective pedals,
// the events and the controls themselves, which the transmission rewrites. Shift timers run on the
// gearbox's own clock, moved with addTime; the dt given to stage does not advance it.
struct Box {
  explicit Box(int32_t gears = 6) {
    const float ratios[8] = {0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f};
    float* slots[8] = {&p->gear_1st, &p->gear_2nd, &p->gear_3rd, &p->gear_4th,
                       &p->gear_5th, &p->gear_6th, &p->gear_7th, &p->gear_8th};
    // The count must lie between 0 and 8, the length of both arrays. Slots past it are not
    // written, which is how a test gets a gear without a ratio.
    for (int32_t n = 0; n < gears; ++n) *slots[n] = ratios[n];
    p->gear_reverse = 0.1f;
    p->gear_1st_downshift_multiple = 1.0f;
    p->gear_all_downshift_multiple = 1.0f;
    p->clutch_lift_rate = 1.0f;
    p->gear_change_throttle_off_time = 0.3f;
    p->gear_change_throttle_on_time = 0.2f;
    engine.revLimit = 200.0f;
    engine.curveStep = 10.0f;
    // Has to follow the ratios and engine values above, since the shift speeds are derived from
    // them; tests that change a ratio or switch_f call it again.
    box.setupGearbox(*p, engine, 0.3f);
    in.idleSpeed = 100.0f;
    in.engineSpeed = 300.0f;
    in.speed = 10.0f;
  }
  void stage(float dt = 0.01f) {
    box.applyPedals(controls, in);
    box.runClutchAndGears(controls, in, dt, random);
  }
  std::unique_ptr<KtHandlingParameterSet> p = std::make_unique<KtHandlingParameterSet>();
  KtCarEngine engine;
  KtCarTransmission box;
  KtCarControl controls;
  KtCarTransmissionInputs in;
  KtCarRandom random{1};
};

TEST(CarTransmission, GearRequestsTakeTheGearsThatExist) {
  struct Case {
    const char* what;
    int32_t from;
    float damage;
    uint8_t up, down;
    int32_t requested, selectNow;
    int32_t to;
  };
  // Gear 0 is neutral and 10 is reverse. In requestedGear 0 means no request, so neutral is asked
  // for with 9 and reverse with -2; in selectNow the idle value is 11. Asking for a gear without a
  // ratio leaves the gear unchanged. At damage 0.9 one shift skips fifth in both directions, while
  // at 0.8 it does not.
  const Case cases[] = {
      {"down from neutral gives reverse", 0, 0.0f, 0, 1, 0, 11, 10},
      {"up from reverse gives neutral", 10, 0.0f, 1, 0, 0, 11, 0},
      {"down from first gives neutral", 1, 0.0f, 0, 1, 0, 11, 0},
      {"down stays in reverse", 10, 0.0f, 0, 1, 0, 11, 10},
      {"up from the top gear stays", 6, 0.0f, 1, 0, 0, 11, 6},
      {"requested 9 gives neutral", 3, 0.0f, 0, 0, 9, 11, 0},
      {"requested -2 gives reverse", 3, 0.0f, 0, 0, -2, 11, 10},
      {"requested 4", 1, 0.0f, 0, 0, 4, 11, 4},
      {"requested 7 has no ratio", 3, 0.0f, 0, 0, 7, 11, 3},
      {"requested 42 is no gear", 3, 0.0f, 0, 0, 42, 11, 3},
      {"select-now 2", 5, 0.0f, 0, 0, 0, 2, 2},
      {"damage 0.9: up from fourth lands in sixth", 4, 0.9f, 1, 0, 0, 11, 6},
      {"damage 0.9: down from sixth lands in fourth", 6, 0.9f, 0, 1, 0, 11, 4},
      {"damage 0.8: up from fourth is fifth", 4, 0.8f, 1, 0, 0, 11, 5},
  };
  for (const Case& c : cases) {
    Box b;
    b.box.gear = c.from;
    b.box.gearboxDamage = c.damage;
    b.controls.gearUp = c.up;
    b.controls.gearDown = c.down;
    b.controls.requestedGear = c.requested;
    b.controls.selectNow = c.selectNow;
    b.stage();
    EXPECT_EQ(b.box.gear, c.to) << c.what;
    // The stage consumes requests even when it refuses them; left standing, they would act again
    // on the next stage.
    EXPECT_EQ(b.controls.gearUp, 0) << c.what;
    EXPECT_EQ(b.controls.requestedGear, 0) << c.what;
    EXPECT_EQ(b.controls.selectNow, 11) << c.what;
  }
}

TEST(CarTransmission, TheAutomaticClutchHoldsBelowIdleAndLiftsAbove) {
  struct Case {
    float engineSpeed;
    float clutch;
  };
  // first gear, throttle closed: fully in at 1.25 x idle or below, lifted at 1.5 x idle or above
  for (const Case c : {Case{125.0f, 1.0f}, Case{100.0f, 1.0f}, Case{150.0f, 0.49f}, Case{137.5f, 0.5f}, Case{300.0f, 0.49f}}) {
    Box b;
    b.box.modes.select(3);
    b.box.gear = 1;
    b.in.engineSpeed = c.engineSpeed;
    // Starting at 0.5 lets movement in both directions show. With idle at 100, an engine speed of
    // 125 or less puts the clutch at 1 in one step, while 150 or more lifts it by clutch_lift_rate
    // x dt = 1 x 0.01, to 0.49. At 137.5, midway between the limits, it stays at 0.5.
    b.controls.clutch = 0.5f;
    b.stage(0.01f);
    EXPECT_FLOAT_EQ(b.controls.clutch, c.clutch) << c.engineSpeed;
  }
}

TEST(CarTransmission, ShiftsCutOrOpenTheThrottleForAWhile) {
  Box b;
  b.box.modes.select(2);  // automatic clutch, manual gears
  b.box.gear = 2;
  b.controls.throttle = 0.6f;
  b.controls.gearUp = 1;
  b.stage();
  EXPECT_EQ(b.box.gear, 3);
  // The cut lasts gear_change_throttle_off_time, 0.3 s. It still holds 0.1 s after the shift;
  // another 0.3 s makes 0.4 and the pedal's 0.6 returns.
  b.box.addTime(0.1f);
  b.stage();
  EXPECT_EQ(b.box.effectiveThrottle, 0.0f);  // cut after the up-shift
  b.box.addTime(0.3f);
  b.stage();
  EXPECT_FLOAT_EQ(b.box.effectiveThrottle, 0.6f);
  b.controls.gearDown = 1;
  b.stage();
  EXPECT_EQ(b.box.gear, 2);
  // The blip lasts gear_change_throttle_on_time, 0.2 s: fully open at 0.1 s, back to the pedal at
  // 0.3 s.
  b.box.addTime(0.1f);
  b.stage();
  EXPECT_EQ(b.box.effectiveThrottle, 1.0f);  // blipped after the down-shift
  b.box.addTime(0.2f);
  b.stage();
  EXPECT_FLOAT_EQ(b.box.effectiveThrottle, 0.6f);
}

TEST(CarTransmission, TheAutomaticGearboxNeverShiftsTwiceWithin02Seconds) {
  Box b;
  b.box.modes.select(3);
  b.box.gear = 1;
  // One low value for every gear means that only the waiting time can hold back the next shift.
  for (float& speed : b.box.upShiftSpeeds) speed = 20.0f;
  b.in.forwardSpeed = 50.0f;  // above every shift speed; the engine's road speed is clamped to it
  b.in.engineSpeed = 300.0f;
  b.in.drivenRadius = 0.3f;
  b.in.tractionFigure = 2.0f;
  // Moves the clock well past 0.2 s, so that the waiting time does not block the first shift.
  b.box.addTime(1.0f);
  b.stage();
  EXPECT_EQ(b.box.gear, 2);
  EXPECT_EQ(b.box.shiftWasAutomatic, 1);
  // Nineteen steps reach 0.19 s after the shift and must not change gear. The further 0.02 s makes
  // 0.21, clear of the limit even with rounding.
  for (int i = 0; i < 19; ++i) {
    b.box.addTime(0.01f);
    b.stage();
    EXPECT_EQ(b.box.gear, 2) << i;
  }
  b.box.addTime(0.02f);
  b.stage();
  EXPECT_EQ(b.box.gear, 3);
}

TEST(CarTransmission, WithSwitchFADueDownShiftIsOnePlainStep) {
  for (uint8_t switchF : {0, 1}) {
    Box b;
    b.p->switch_f = switchF;
    b.box.setupGearbox(*b.p, b.engine, 0.3f);
    b.box.modes.select(3);
    b.box.gear = 4;
    b.box.addTime(1.0f);
    // Written after setupGearbox, which fills this table itself. A forward speed of 5 is below 30
    // in every gear, so a further down-shift would be due as well, yet one stage goes only from
    // fourth to third with either switch value.
    for (float& speed : b.box.downShiftSpeeds) speed = 30.0f;
    b.in.forwardSpeed = 5.0f;
    b.in.engineSpeed = 0.0f;
    b.in.tractionFigure = 0.5f;
    b.stage();
    EXPECT_EQ(b.box.gear, 3) << int(switchF);
  }
}

TEST(CarTransmission, TheUpShiftOnEngineSpeedNeedsElevenTimesTheRevLimit) {
  // kept as the rule is written: the engine would have to turn at 10.95 x its rev limit
  struct Case {
    float engineOverLimit;
    int32_t gear;
  };
  for (const Case c : {Case{9.0f, 1}, Case{10.9f, 1}, Case{11.0f, 2}}) {
    Box b;
    b.box.modes.select(3);
    b.box.gear = 1;
    b.box.addTime(1.0f);
    b.in.revLimit = 200.0f;
    // With the limit at 200 the shift needs 10.95 x 200 = 2190. A factor of 10.9 gives 2180 and
    // stays in first; 11 gives 2200 and shifts.
    b.in.engineSpeed = c.engineOverLimit * 200.0f;
    b.in.tractionFigure = 11.0f;
    b.in.forwardSpeed = 1.0f;  // far below the up-shift speed
    b.in.drivenRadius = 0.3f;
    b.in.slipAllowance = 0.0f;
    for (float& speed : b.box.downShiftSpeeds) speed = 0.0f;
    b.stage();
    EXPECT_EQ(b.box.gear, c.gear) << c.engineOverLimit;
  }
}

TEST(CarTransmission, UpShiftSpeedsFromATorqueHumpByHand) {
  Box b(2);
  b.p->gear_1st = 1.0f;
  b.p->gear_2nd = 2.0f;
  // The curve step is 10, so torque peaks at 100 in entry 10, engine speed 100, and falls by 0.5
  // per unit of speed on both sides. Second gear's ratio is twice first's, so after the shift the
  // same road speed turns the engine at c / 2: from 134 it drops to 67.
  for (int i = 1; i < 32; ++i) b.engine.curve[i] = 100.0f - 5.0f * static_cast<float>(i > 10 ? i - 10 : 10 - i);
  b.box.setupGearbox(*b.p, b.engine, 0.3f);
  // T(c) > 0.99 T(c / 2) first holds, scanning down from 196, at c = 134: 83 against 0.99 x 83.5
  EXPECT_FLOAT_EQ(b.box.upShiftSpeeds[1], 1.0f * 134.0f * 0.3f);
  // A speed of 10000 is out of reach, so the top gear does not shift up, and 0 likewise keeps
  // first from shifting down. Second's down-shift speed is 0.95 of first's up-shift speed, 38.19
  // against 40.2; that gap stops the box from hunting between the two gears.
  EXPECT_EQ(b.box.upShiftSpeeds[2], 10000.0f);  // no higher gear
  EXPECT_EQ(b.box.downShiftSpeeds[1], 0.0f);
  EXPECT_FLOAT_EQ(b.box.downShiftSpeeds[2], 0.95f * 134.0f * 0.3f);
  EXPECT_EQ(b.box.forwardGearCount, 2);
}

TEST(CarTransmission, GearChangesQueueTheirEvents) {
  Box b;
  b.box.modes.select(1);  // all manual
  b.box.gear = 2;
  b.controls.gearUp = 1;  // without the clutch
  b.stage();
  ASSERT_EQ(b.box.events.count, 1u);
  EXPECT_EQ(b.box.events.values[0], KtCarTransmission::kEventNoClutch);
  EXPECT_EQ(b.box.engineEvents.count, 1u);  // an up-shift at speed
  // Cleared so that the next count covers the down-shift alone.
  b.box.events.clear();
  // With the clutch fully in, the down-shift queues its own event and not the no-clutch one.
  b.controls.clutch = 1.0f;
  b.controls.gearDown = 1;
  b.stage();
  ASSERT_EQ(b.box.events.count, 1u);
  EXPECT_EQ(b.box.events.values[0], KtCarTransmission::kEventLowSpeedOrDown);
}

TEST(CarTransmission, ADeadEngineLeavesTheCarInFirstWithTheBrakeOn) {
  Box b;
  // A dead engine overrides the driver: full throttle and the starter are asked for, and a single
  // stage clears both, applies the brake and drops from fourth straight to first.
  b.box.engineDead = 1.0f;
  b.box.gear = 4;
  b.controls.throttle = 1.0f;
  b.controls.starter = 1;
  b.stage();
  EXPECT_EQ(b.box.gear, 1);
  EXPECT_EQ(b.controls.brake, 1.0f);
  EXPECT_EQ(b.controls.throttle, 0.0f);
  EXPECT_EQ(b.box.starter, 0);
}

TEST(CarTransmission, AStandingCarIsHeldByTheHandbrake) {
  Box b;
  b.in.speed = 0.2f;
  b.box.gear = 1;
  // Calling applyPedals alone is enough, as the handbrake is decided there. It holds the slow car
  // while the throttle is closed and lets go on the very next call with half throttle, so the
  // result is worked out on each call and not latched.
  b.box.applyPedals(b.controls, b.in);
  EXPECT_EQ(b.box.effectiveHandbrake, 1);
  b.controls.throttle = 0.5f;
  b.box.applyPedals(b.controls, b.in);
  EXPECT_EQ(b.box.effectiveHandbrake, 0);
  b.in.allWheelsOnGround = 0;
  b.box.gear = 0;
  b.box.applyPedals(b.controls, b.in);
  EXPECT_EQ(b.box.effectiveHandbrake, 0);
}
} // namespace
