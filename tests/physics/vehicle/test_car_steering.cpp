// The steering update: straight below 1e-7 then toed, Ackermann front, lock factors, the
// counter-steered rear, the lag window, the visual follow and held wheels.
#include "physics/vehicle/kt_car_steering.h"
#include "physics/vehicle/kt_car_wheel.h"
#include "physics/vehicle/kt_handling_parameter_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
// Checks the steering update by running KtCarSteering::updateSteering on hand-set input and
// comparing the wheels' sines and cosines with values worked out on paper. SteeringFixture owns
// the parameter set, four wheels and the car input; a test changes these, calls update and reads
// the wheels back. Indices 0 and 1 are the rear pair, 2 and 3 the front. State carries over
// between updates, in the wheels as previous and visual sines and in the car input as selfSteer
// and a rewritten effectiveSteering, so independent cases build a new fixture.
struct SteeringFixture {
  SteeringFixture() {
    p->visual_wheel_xv_limit = 0.6f;
    for (int i = 0; i < 4; ++i) wheels[i].setup(nullptr, *p, i < 2 ? 1 : 0, nullptr, i);
    car.maxLock = 0.5f;
    car.wheelbase = 2.0f;
    car.track = 1.0f;
  }
  void update(float dt = 1.0f / 60.0f) { KtCarSteering::updateSteering(car, *p, wheels, dt); }
  // Declared before the wheels, so it is constructed before them and destroyed after them.
  std::unique_ptr<KtHandlingParameterSet> p = std::make_unique<KtHandlingParameterSet>();
  KtCarWheel wheels[4];
  KtCarSteeringInput car;
};

// Recovers the signed angle from the stored pair; atan2 keeps the quadrant, which asin of the sine
// alone would lose.
float angleOf(const KtCarWheel& w) { return std::atan2(w.steerSin, w.steerCos); }

TEST(CarSteering, StraightBelowTheThresholdThenToed) {
  SteeringFixture f;
  f.p->toe_in_front = 0.01f;
  f.p->toe_in_rear = -0.02f;
  // Front toe is mirrored: wheel 2 turns by +0.01 and wheel 3 by -0.01, so +0.01 on wheel 3 sums
  // to zero and gives exactly sine 0 and cosine 1.
  f.car.steeringOffset[3] = 0.01f;  // cancels its toe
  f.car.effectiveSteering = 1e-8f;
  f.update();
  EXPECT_NEAR(angleOf(f.wheels[2]), 0.01f, 1e-6f);
  EXPECT_EQ(f.wheels[3].steerSin, 0.0f);
  EXPECT_EQ(f.wheels[3].steerCos, 1.0f);
  EXPECT_NEAR(angleOf(f.wheels[0]), -0.02f, 1e-6f);
}

TEST(CarSteering, TheFrontWheelsFollowAckermann) {
  SteeringFixture f;
  f.car.effectiveSteering = 0.6f;
  f.update(1.0f);  // a long step, so the visual angle catches up as well
  // The centre angle is 0.6 x maxLock 0.5 = 0.3. Ackermann shifts its cotangent by half the track
  // over the wheelbase, 1 / (2 x 2) = 0.25, up for wheel 3 and down for wheel 2. With cot 0.3 at
  // about 3.233, wheel 3 gets about 0.280 rad and wheel 2 about 0.323.
  const float t = 0.3f;
  EXPECT_NEAR(1.0f / std::tan(angleOf(f.wheels[3])), 1.0f / std::tan(t) + 0.25f, 1e-4f);
  EXPECT_NEAR(1.0f / std::tan(angleOf(f.wheels[2])), 1.0f / std::tan(t) - 0.25f, 1e-4f);
  EXPECT_GE(f.wheels[2].steerCos, 0.0f);
  EXPECT_EQ(f.wheels[0].steerSin, 0.0f);  // no rear steering
  // The update stores its result as the starting point for the next one; the lag window measures
  // movement from this value.
  EXPECT_FLOAT_EQ(f.wheels[2].previousSteerSin, f.wheels[2].steerSin);
}

TEST(CarSteering, ALockFactorLimitsTheFrontSine) {
  for (float factor : {1.0f, 0.5f}) {
    SteeringFixture f;
    f.car.effectiveSteering = -1.0f;
    f.car.lockFactor[0] = factor;
    f.car.lockFactor[1] = factor;
    f.update();
    // Steering of -1 at maxLock 0.5 asks for -0.5 rad, and the limit is about 0.273. Ackermann
    // spreads the unlimited sines to about -0.433 and -0.535, so both wheels pass the limit and a
    // factor of 0.5 brings both back to it.
    const float most = 0.5f * std::tan(0.5f);
    if (factor < 1.0f) {
      EXPECT_NEAR(f.wheels[2].steerSin, -most, 1e-6f);
      EXPECT_NEAR(f.wheels[3].steerSin, -most, 1e-6f);
    } else {
      EXPECT_LT(f.wheels[2].steerSin, -most);  // never limited
    }
    // Cutting the sine back requires a new cosine, or the pair would stop being a unit vector.
    EXPECT_NEAR(f.wheels[2].steerSin * f.wheels[2].steerSin + f.wheels[2].steerCos * f.wheels[2].steerCos, 1.0f, 1e-6f);
  }
}

TEST(CarSteering, TheRearCounterSteersAtLowSpeed) {
  SteeringFixture f;
  f.car.rearSteerMode = 1;
  f.car.speed = 7.5f;
  f.car.effectiveSteering = 0.5f;
  f.update();
  // At speed 7.5 each rear wheel takes half the sine of the front wheel two indices higher, with
  // the sign reversed. At 20 the same mode gives exactly zero, so the rear sine is worked out
  // afresh and not left over from the first update.
  EXPECT_NEAR(f.wheels[0].steerSin, -0.5f * f.wheels[2].steerSin, 1e-6f);
  EXPECT_NEAR(f.wheels[1].steerSin, -0.5f * f.wheels[3].steerSin, 1e-6f);
  f.car.speed = 20.0f;
  f.update();
  EXPECT_EQ(f.wheels[0].steerSin, 0.0f);
}

TEST(CarSteering, TheLagWindowLimitsHowFarAWheelMoves) {
  struct Case {
    const char* what;
    uint8_t pad;
    float lowRate;
    float course;
    // A negative value marks a case without a window, for which only a sine above 0.5 is required.
    float expected;  // the sine reached from 0.2
  };
  // The basic move a is rate 2 x 0.01 s = 0.02, and p in the case names is the previous sine, 0.2.
  // Above a course sine of 0 the wheel reaches 0.22; below one of 0.5 the move is multiplied by
  // 1.5 and it reaches 0.23. The centre multiplier is 3, so applying that one instead would show
  // up as 0.26.
  const float dt = 0.01f, a = 2.0f * dt;
  const float desired = 1.5f;
  const Case cases[] = {
      {"p above the course sine moves by a", 1, 2.0f, 0.0f, 0.2f + a},
      {"p not above it moves by a x desired", 1, 2.0f, 0.5f, 0.2f + a * desired},
      {"no window without pad steering", 0, 2.0f, 0.0f, -1.0f},
      {"no window with a zero rate", 1, 0.0f, 0.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SteeringFixture f;
    f.p->low_speed_steering_rate = c.lowRate;
    f.p->high_speed_steering_rate = 2.0f;
    f.p->low_speed_for_steering_rate = 0.0f;
    f.p->high_speed_for_steering_rate = 10.0f;
    f.p->steering_rate_to_centre_mult = 3.0f;
    f.p->steering_rate_to_desired_mult = desired;
    f.p->pad_min_lock = 0.0f;
    f.car.padSteering = c.pad;
    f.car.frontAxleCourseAngle = std::asin(c.course);
    f.car.effectiveSteering = 0.9f;  // asks wheel 3 for a sine well past 0.5
    f.car.maxLock = 1.2f;
    // The last update normally leaves this value behind. Setting it directly gives a single update
    // a known start for its window.
    for (KtCarWheel& w : f.wheels) w.previousSteerSin = 0.2f;
    f.update(dt);
    if (c.expected >= 0.0f) EXPECT_NEAR(f.wheels[3].steerSin, c.expected, 1e-6f) << c.what;
    else EXPECT_GT(f.wheels[3].steerSin, 0.5f) << c.what;
    EXPECT_NEAR(f.wheels[3].steerCos, std::sqrt(1.0f - f.wheels[3].steerSin * f.wheels[3].steerSin), 1e-6f);
  }
}

TEST(CarSteering, TheVisualAngleFollowsSlowlyAndWithinItsLimit) {
  SteeringFixture f;
  f.car.effectiveSteering = 1.0f;
  f.car.maxLock = 1.2f;
  const float dt = 0.01f;
  float last = 0.0f;
  for (int i = 0; i < 40; ++i) {
    f.update(dt);
    // The visual sine may change by at most 5 per second, 0.05 per step here, so going from 0 to
    // 0.6 takes at least 12 of the 40 steps.
    EXPECT_LE(std::fabs(f.wheels[3].visualSteerSin - last), 5.0f * dt + 1e-6f);
    EXPECT_LE(std::fabs(f.wheels[3].visualSteerSin), 0.6f);
    last = f.wheels[3].visualSteerSin;
  }
  EXPECT_FLOAT_EQ(last, 0.6f);
  // The cosine follows from the limited sine: sqrt(1 - 0.36) = 0.8.
  EXPECT_NEAR(f.wheels[3].visualSteerCos, 0.8f, 1e-6f);
}

TEST(CarSteering, HeldWheelsKeepTheirAnglesAndWobbleStaysInRange) {
  SteeringFixture f;
  f.wheels[2].steerSin = 0.1f;
  f.wheels[2].steerCos = std::sqrt(0.99f);
  f.car.hold[2] = 1;
  f.car.effectiveSteering = 0.8f;
  f.update();
  EXPECT_EQ(f.wheels[2].steerSin, 0.1f);
  // A held wheel shows its steering sine after one update; the follow rate of 5 per second would
  // allow a move of only 0.083 in 1/60 s.
  EXPECT_EQ(f.wheels[2].visualSteerSin, 0.1f);
  f.car.effectiveSteering = 1.0f;
  f.car.wobbleScale = 2.0f;
  f.car.speed = 10.0f;
  f.car.runningTime = 0.3f;
  f.update();
  // The update writes the wobble back into effectiveSteering. At 0.3 s the offset comes to about
  // -0.142. The negated absolute value pulls full lock inwards, to about 0.858, so the steering
  // does not exceed 1.
  const float wobble = 1.5f * -std::fabs(std::sin(2.4f) * std::sin(1.59f)) * 0.14f;
  EXPECT_NEAR(f.car.effectiveSteering, 1.0f + wobble, 1e-6f);
}

TEST(CarSteering, PadInputIsShapedAndLockedBySpeed) {
  SteeringFixture f;
  f.car.padSteering = 1;
  f.p->pad_linearity = 1.0f;  // squares the input
  f.p->pad_lock_table_present = 1;
  f.p->pad_lock_table_step = 10.0f;
  // Entries are 10 units of speed apart and fall from 0.50 to 0.26. Speed 15 lies midway between
  // 0.49 and 0.48, which gives a lock of 0.485, and -0.5 squared with its sign kept is -0.25.
  for (int i = 0; i < 25; ++i) f.p->pad_lock_table[i] = 0.5f - 0.01f * static_cast<float>(i);
  f.p->pad_min_lock = 0.3f;
  f.car.speed = 15.0f;
  EXPECT_NEAR(KtCarSteering::padAngle(f.car, *f.p, -0.5f), -0.25f * 0.485f, 1e-6f);
  // The last point is 0.26, below the minimum lock of 0.3, so the minimum wins.
  f.car.speed = 1000.0f;  // past the table: its last point, bounded by the minimum lock
  EXPECT_NEAR(KtCarSteering::padAngle(f.car, *f.p, 1.0f), 0.3f, 1e-6f);
  f.p->pad_linearity = -1.0f;  // the square root
  f.car.speed = 0.0f;
  EXPECT_NEAR(KtCarSteering::padAngle(f.car, *f.p, 0.25f), 0.5f * 0.5f, 1e-6f);
}

TEST(CarSteering, PadSelfSteerTurnsTowardsTheCourseAtItsReturnRate) {
  // A slide of 0.3 pulls at 1.5 rad/s for 0.1 s, giving 0.15. A slide of -0.2 is halfway between
  // the two angles, so the target is half the slide, -0.1, and the mean rate of 1.0 rad/s covers
  // exactly that in one step.
  struct Case {
    const char* what;
    uint8_t pad;
    float input, course, speed, lowSpeeds, onlyIfCorrecting, onlyWhenNeeded;
    uint8_t handsOffOnly;
    float offset;  // after one step of 0.1 s
  };
  // angles 0.1 (low) and 0.3 (full); rates 0.5 and 1.5 rad/s; threshold 10 m/s
  const Case cases[] = {
      {"not a pad", 0, 0.0f, 0.3f, 20.0f, 1.0f, 0.0f, 0.0f, 0, 0.0f},
      {"a slide below the low angle", 1, 0.0f, 0.08f, 20.0f, 1.0f, 0.0f, 0.0f, 0, 0.0f},
      {"a full slide pulls at the top rate", 1, 0.0f, 0.3f, 20.0f, 1.0f, 0.0f, 0.0f, 0, 0.15f},
      {"halfway pulls half the slide at the mean rate", 1, 0.0f, -0.2f, 20.0f, 1.0f, 0.0f, 0.0f, 0, -0.1f},
      {"slow with no low-speed share", 1, 0.0f, 0.3f, 5.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f},
      {"steering against the slide, only if correcting", 1, -0.1f, 0.3f, 20.0f, 1.0f, 1.0f, 0.0f, 0, 0.0f},
      {"steering past the slide, only when needed", 1, 0.35f, 0.3f, 20.0f, 1.0f, 0.0f, 1.0f, 0, 0.0f},
      {"hands on, hands-off only", 1, 0.05f, 0.3f, 20.0f, 1.0f, 0.0f, 0.0f, 1, 0.0f},
  };
  for (const Case& c : cases) {
    SteeringFixture f;
    f.car.padSteering = c.pad;
    f.p->pad_linearity = 0.0f;
    f.car.maxLock = 1.0f;
    f.p->selfsteer_lowangle_threshold = 0.1f;
    f.p->selfsteer_angle_threshold = 0.3f;
    f.p->selfsteer_min_return_rate = 0.5f;
    f.p->selfsteer_max_return_rate = 1.5f;
    f.p->selfsteer_speed_threshold = 10.0f;
    f.p->selfsteer_low_speeds = c.lowSpeeds;
    f.p->selfsteer_only_if_correcting = c.onlyIfCorrecting;
    f.p->selfsteer_only_when_needed = c.onlyWhenNeeded;
    f.p->selfsteer_switch_b = c.handsOffOnly;
    f.car.effectiveSteering = c.input;
    f.car.frontAxleCourseAngle = c.course;
    f.car.speed = c.speed;
    f.update(0.1f);
    EXPECT_NEAR(f.car.selfSteer, c.offset, 1e-6f) << c.what;
  }
  // held long enough the wheels point along the course
  SteeringFixture f;
  f.car.padSteering = 1;
  f.car.maxLock = 1.0f;
  f.p->selfsteer_max_return_rate = 1.0f;
  f.car.frontAxleCourseAngle = 0.25f;
  f.car.speed = 20.0f;
  // One update adds at most 1/60 rad, so 0.25 rad needs at least 15 updates; the remaining ones
  // show that the offset settles on the course angle without passing it.
  for (int i = 0; i < 60; ++i) f.update(1.0f / 60.0f);
  EXPECT_NEAR(f.car.selfSteer, 0.25f, 1e-6f);
  EXPECT_GT(f.wheels[2].steerSin, 0.2f);
}
} // namespace
