// The engine's torque curve, shake oscillators, output around idle, the assist modes, the
// gearbox ratio set-up and the four-slot queue.
#include "physics/vehicle/kt_car_engine.h"
#include "physics/vehicle/kt_car_random.h"
#include "physics/vehicle/kt_handling_parameter_set.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Only a few curve points are set, and a point's index times the step of 10 is its rate: point 6
// gives 50 at 60, point 31 gives 200 at 310. The tests count on the other points being 0 and on
// idle lying at 100. p is destroyed on return, so no test can retune the engine through it.
std::unique_ptr<KtCarEngine> makeEngine() {
  auto p = std::make_unique<KtHandlingParameterSet>();
  p->curve_table_step = 10.0f;
  p->curve_table[5] = 0.0f;
  p->curve_table[6] = 50.0f;
  p->curve_table[10] = 80.0f;
  p->curve_table[11] = 90.0f;
  p->curve_table[30] = 100.0f;
  p->curve_table[31] = 200.0f;
  p->engine_inertia = 0.1f;
  p->idle_rate = 100.0f;
  p->engine_friction = 0.01f;
  p->rev_limit = 500.0f;
  p->weather_power_multiple = 1.0f;
  auto engine = std::make_unique<KtCarEngine>();
  engine->reset();
  engine->setup(*p);
  return engine;
}

TEST(CarEngine, TorqueFollowsTheCurveBetweenItsPoints) {
  auto e = makeEngine();
  EXPECT_FLOAT_EQ(e->torqueAt(310.0f), 200.0f);  // x = 31: points 30 and 31, fraction 1
  // x = 31.5 falls between points 31 and 32, and point 32 was never set, so the result is 0 and
  // not a fade from 200.
  EXPECT_EQ(e->torqueAt(315.0f), 0.0f);
  EXPECT_EQ(e->torqueAt(-1.0f), 0.0f);
  EXPECT_EQ(e->torqueAt(55.0f), 0.0f);  // the lower point is 0
  EXPECT_FLOAT_EQ(e->torqueAt(105.0f), 85.0f);
  EXPECT_FLOAT_EQ(e->peakValue, 200.0f);
  // The largest torque over rate among the set points, which is not found at peak torque: 50 / 60
  // = 0.83 beats 80 / 100, 90 / 110 and 200 / 310.
  EXPECT_FLOAT_EQ(e->peakRatio, 50.0f / 60.0f);
}

// The first seed from start whose first draw, masked, is value.
int32_t seedDrawing(int32_t value, int32_t mask) {
  // value must fit inside mask: otherwise no seed can match and the loop has no way to end.
  for (int32_t seed = 1;; ++seed) {
    KtCarRandom r(seed);
    if ((r.nextRandom() & mask) == value) return seed;
  }
}

TEST(CarEngine, ShakeOscillatorsKickAtOrBelowTheirThresholds) {
  const float dt = 1.0f / 60.0f;
  // Both expected values equal rate x dt x 512 with the fraction dropped: 15 / 60 x 512 = 128, and
  // 25 / 60 x 512 = 213.3.
  EXPECT_EQ(KtCarEngine::kickThreshold(15.0f, dt), 128);
  EXPECT_EQ(KtCarEngine::kickThreshold(25.0f, dt), 213);
  struct Case {
    int32_t draw;
    bool kicks;
  };
  for (const Case c : {Case{128, true}, Case{129, false}, Case{0, true}}) {
    auto e = makeEngine();
    e->speed = 200.0f;
    // The chosen seed decides the outcome only while the first draw that step makes is the one for
    // shake[0]; an earlier draw for something else would shift the cases.
    KtCarRandom random(seedDrawing(c.draw, 511));
    KtCarEngineDrive drive;
    drive.reserve = 1.0f;
    (void)e->step(dt, drive, random);
    EXPECT_EQ(e->shake[0].velocity != 0.0f, c.kicks) << c.draw;
  }
  // below 0.99 x idle the oscillators rest
  auto idle = makeEngine();
  idle->speed = 50.0f;
  // A draw of 0 kicks at running speed, as the third case above shows, so stillness here can only
  // come from the low speed.
  KtCarRandom random(seedDrawing(0, 511));
  KtCarEngineDrive drive;
  drive.reserve = 1.0f;
  (void)idle->step(dt, drive, random);
  EXPECT_EQ(idle->shake[0].velocity, 0.0f);
  EXPECT_EQ(idle->shake[0].position, 0.0f);
}

TEST(CarEngine, WithoutThrottleTheOutputVanishesAtStandstillAndIdle) {
  struct Case {
    float speed;
    int sign;
  };
  for (const Case c : {Case{0.0f, 0}, Case{100.0f, 0}, Case{50.0f, -1}, Case{150.0f, -1}}) {
    auto e = makeEngine();
    e->speed = c.speed;
    KtCarRandom random;
    KtCarEngineDrive drive;
    drive.reserve = 1.0f;
    const float out = e->step(0.01f, drive, random);
    EXPECT_EQ(out > 0.0f ? 1 : (out < 0.0f ? -1 : 0), c.sign) << c.speed << " gives " << out;
  }
  // below 0.9 x idle the throttle changes nothing; above it, it drives
  auto outputAt = [](float speed, float throttle) {
    // Each call gets its own engine and drive because step changes both; reusing them would make
    // the compared outputs depend on call order.
    auto e = makeEngine();
    e->speed = speed;
    KtCarRandom random;
    KtCarEngineDrive drive;
    drive.reserve = 1.0f;
    drive.throttle = throttle;
    return e->step(0.01f, drive, random);
  };
  EXPECT_EQ(outputAt(50.0f, 1.0f), outputAt(50.0f, 0.0f));
  // The torque at 105 is 85, halfway between points 10 and 11, and the output is that torque
  // divided by the speed.
  EXPECT_FLOAT_EQ(outputAt(105.0f, 1.0f), 85.0f / 105.0f);
  EXPECT_EQ(outputAt(600.0f, 1.0f), outputAt(600.0f, 0.0f));  // over the rev limit
}

TEST(CarEngine, AnEngineThatCannotRunDropsItsControls) {
  auto e = makeEngine();
  e->speed = 50.0f;
  KtCarRandom random;
  KtCarEngineDrive drive;  // no reserve
  drive.throttle = 1.0f;
  drive.starter = 1;
  // step writes to the caller's drive, so the cleared throttle and starter are read back from the
  // same object that was passed in.
  const float out = e->step(0.01f, drive, random);
  EXPECT_EQ(drive.throttle, 0.0f);
  EXPECT_EQ(drive.starter, 0);
  EXPECT_LT(out, 0.0f);
}

TEST(CarAssistModes, EachModeSetsTheThreeSwitches) {
  struct Case {
    int32_t mode;
    uint8_t gearbox, clutch, swap;
  };
  // Row order matters, since one modes object goes through all the rows: modes 5 and -1 expect 1,
  // 1, 1 because they follow mode 4. After mode 0 they would have to expect 1, 0, 0.
  const Case cases[] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {2, 0, 1, 0}, {3, 1, 1, 0}, {4, 1, 1, 1}, {5, 1, 1, 1}, {-1, 1, 1, 1}};
  KtCarAssistModes modes;
  for (const Case& c : cases) {  // an unknown mode keeps the last one's switches
    modes.select(c.mode);
    EXPECT_EQ(modes.automaticGearbox, c.gearbox) << c.mode;
    EXPECT_EQ(modes.automaticClutch, c.clutch) << c.mode;
    EXPECT_EQ(modes.swapPedalsInReverse, c.swap) << c.mode;
  }
}

TEST(CarGearbox, TheGearCountIsTheHighestPositiveSlot) {
  struct Case {
    const char* what;
    float ratios[11];
    int32_t count;
  };
  // Slots without a value are 0. The count is a slot index, so zeros below the top do not lower
  // it: 0.5 in slot 10 gives 10. With no positive slot at all the count is 1.
  const Case cases[] = {
      {"all zero", {}, 1},
      {"only slot 0", {3.0f}, 0},
      {"reverse and first", {-3.0f, 3.0f}, 1},
      {"five gears", {-3.0f, 3.0f, 2.0f, 1.5f, 1.2f, 1.0f}, 5},
      {"a gap below the top", {-3.0f, 3.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f}, 10},
  };
  for (const Case& c : cases) {
    KtCarGearbox gearbox;
    gearbox.setupRatios(c.ratios);
    EXPECT_EQ(gearbox.gearCount, c.count) << c.what;
    EXPECT_EQ(gearbox.currentRatio, c.ratios[1]) << c.what;
  }
}

TEST(CarQueue4, AFifthPushIsDropped) {
  KtCarQueue4 queue;
  for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(queue.push(i));
  EXPECT_FALSE(queue.push(99));
  EXPECT_EQ(queue.count, 4u);
  EXPECT_EQ(queue.values[3], 3);
}
} // namespace
