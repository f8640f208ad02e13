// The chassis stages: spin damping, jump assist, boost, gravity with drag and downforce, the
// engine's reaction, surface bumps and the anti-roll-over turn.
#include "physics/vehicle/kt_car_chassis.h"

#include "support/kt_test_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
using kt_test::kDt;

// Drives the static stages of KtCarChassis with hand-built velocities, matrices and handling
// parameters, and compares what they write back with values worked out beside each check. A stage
// usually changes the angular velocity it is given in place, so a test sets it up, runs one step
// of kDt and reads it again. Jump assist and boost carry state from step to step and are therefore
// run in long loops. Forces go through a fixture that starts each call from a fresh body, so
// results do not build up between calls.
TEST(CarChassis, SpinDampingOnlyBelow12MetresASecondAndAbove3RadiansASecond) {
  struct Case {
    float speed, yaw, factor;
  };
  // Two half-way rows show that both limits fade in: 10 m/s gives half the damping at full spin,
  // and 4.5 rad/s gives half at low speed. The rows at exactly 12 m/s and exactly 3 rad/s still
  // expect a factor of 1.
  const Case cases[] = {
      {12.0f, 6.0f, 1.0f},                // fast enough: untouched
      {20.0f, 6.0f, 1.0f},
      {5.0f, 3.0f, 1.0f},                 // slow spin: untouched
      {5.0f, 2.0f, 1.0f},
      {5.0f, 6.0f, 1.0f - 2.0f * kDt},    // full damping
      {10.0f, 6.0f, 1.0f - 2.0f * 0.5f * kDt},
      {5.0f, -4.5f, 1.0f - 2.0f * 0.5f * kDt},
  };
  for (const Case& c : cases) {
    // The x component starts at 1, so afterwards it holds the factor itself and shows that yaw
    // alone decides how the other axes are damped.
    KtVector4 w = {1.0f, c.yaw, 0.5f, 0.0f};
    KtCarChassis::spinDamping(w, c.speed, kDt);
    EXPECT_FLOAT_EQ(w.y, c.yaw * c.factor) << c.speed << " " << c.yaw;
    EXPECT_FLOAT_EQ(w.x, c.factor) << c.speed << " " << c.yaw;
  }
}

TEST(CarChassis, JumpAssistRisesInTheAirAndReturnsToOneAfterLanding) {
  auto p = std::make_unique<KtHandlingParameterSet>();
  p->jumpassist_fall_rate = 2.0f;
  p->jumpassist_fall_rate_2 = 1.0f;
  p->jumpassist_multiple_cap = 1.5f;
  float multiple = 1.0f;
  // The step count only has to be large enough to reach the cap; further steps must leave the
  // multiple at exactly 1.5.
  for (int i = 0; i < 120; ++i) KtCarChassis::airHandling(multiple, false, *p, kDt);
  EXPECT_FLOAT_EQ(multiple, 1.5f);
  for (int i = 0; i < 120; ++i) {
    KtCarChassis::airHandling(multiple, true, *p, kDt);
    // Checked on every step, because an undershoot below 1 that later recovered would escape the
    // final check.
    EXPECT_GE(multiple, 1.0f);
  }
  EXPECT_FLOAT_EQ(multiple, 1.0f);
}

TEST(CarChassis, BoostRunsEightTimesThenIsUsedUp) {
  KtCarBoost boost;
  // An enabled boost starts out recharging, not ready, so a recharge comes before the first run
  // and the two counts end equal at 8.
  boost.reset(true);
  EXPECT_EQ(boost.state, KtCarBoost::kRecharging);
  EXPECT_EQ(boost.usesLeft, 8);
  int started = 0, recharged = 0;
  // pressed all along: each run starts as soon as the charge is full
  for (int i = 0; i < 60 * 200; ++i) {
    // A new queue for each step keeps an event from being counted twice.
    KtCarQueue4 events;
    boost.step(true, 3, kDt, events);
    for (uint32_t e = 0; e < events.count; ++e) {
      started += events.values[e] == 7;
      recharged += events.values[e] == 10;
    }
  }
  EXPECT_EQ(started, 8);
  EXPECT_EQ(recharged, 8);
  EXPECT_EQ(boost.state, KtCarBoost::kUsedUp);
  EXPECT_EQ(boost.usesLeft, 0);
  // The gear handed to the steps is still held after the last run.
  EXPECT_EQ(boost.gear, 3);

  KtCarBoost off;
  // Reset with false goes straight to the used-up state, and pressing the button then raises no
  // event.
  off.reset(false);
  KtCarQueue4 events;
  off.step(true, 1, kDt, events);
  EXPECT_EQ(off.state, KtCarBoost::kUsedUp);
  EXPECT_EQ(events.count, 0u);
}

// Holds the parameters, inputs and chassis matrix shared by the force tests. Each test gets its
// own instance, so it may change them before calling downforceAt without affecting another test.
class CarChassisForces : public ::testing::Test {
protected:
  void SetUp() override {
    p = std::make_unique<KtHandlingParameterSet>();
    p->air_density_multiple = 1.0f;
    p->downforce_central = 2.0f;
    p->downforce_rear_and_front = 1.0f;
    p->downforce_directionality = 0.5f;
    p->downforce_pressure_point = 0.5f;
    // With no gravity, the vertical velocity shows the downforce alone.
    in.gravity = 0.0f;
    in.allWheelsOnGround = true;
    // Axles at equal distances and a pressure point of 0.5 balance the front and rear shares,
    // which the check for zero pitch relies on.
    in.frontZ = 1.0f;
    in.rearZ = -1.0f;
  }
  float downforceAt(const KtVector4& velocity, KtCarBodyState* out = nullptr) {
    KtCarBodyState body;
    body.mass = 100.0f;
    body.linearVelocity = velocity;
    const float down = KtCarChassis::applyForces(body, chassis, *p, in, kDt);
    if (out != nullptr) *out = body;
    return down;
  }
  std::unique_ptr<KtHandlingParameterSet> p;
  KtCarChassisForces in;
  KtMatrix4 chassis;
};

TEST_F(CarChassisForces, NoDownforceSidewaysOrBackwardsGrowingWithSpeedSquaredAhead) {
  EXPECT_EQ(downforceAt({10.0f, 0.0f, 0.0f, 0.0f}), 0.0f);
  EXPECT_EQ(downforceAt({0.0f, 0.0f, -10.0f, 0.0f}), 0.0f);
  // The forward share of this velocity is 5 / 11.18 = 0.45, below the directionality of 0.5.
  EXPECT_EQ(downforceAt({10.0f, 0.0f, 5.0f, 0.0f}), 0.0f);  // at the threshold or below
  EXPECT_EQ(downforceAt({0.0f, 0.0f, 0.0f, 0.0f}), 0.0f);
  KtCarBodyState body;
  const float at10 = downforceAt({0.0f, 0.0f, 10.0f, 0.0f}, &body);
  // The 100 is the speed squared, not the mass: 10 * 10 * (2 central + 1 rear and front) = 300.
  EXPECT_FLOAT_EQ(at10, 100.0f * 3.0f);
  EXPECT_FLOAT_EQ(downforceAt({0.0f, 0.0f, 20.0f, 0.0f}), 4.0f * at10);
  // pressed down at the centre: no turn
  EXPECT_FLOAT_EQ(body.linearVelocity.y, -at10 * kDt / 100.0f);
  EXPECT_FLOAT_EQ(body.angularVelocity.x, 0.0f);
}

TEST_F(CarChassisForces, GravityDragAndRollingResistance) {
  in.gravity = 9.81f;
  p->air_resistance_x = 0.5f;
  p->air_resistance_z = 0.25f;
  // With 1.0 a heading of 10 / 10.77 = 0.93 is not straight enough for downforce, so gravity alone
  // remains in y.
  p->downforce_directionality = 1.0f;
  in.rollingResistance = 0.1f;
  KtCarBodyState body;
  downforceAt({4.0f, 0.0f, 10.0f, 0.0f}, &body);
  EXPECT_FLOAT_EQ(body.linearVelocity.y, -9.81f * kDt);
  EXPECT_FLOAT_EQ(body.linearVelocity.x, 4.0f - kDt * 0.5f * 16.0f / 100.0f);
  // Air takes 0.25 * 100 = 25 and rolling 3 * 100 * 0.1 = 30; over a mass of 100 the speed drops
  // by 0.55 * kDt.
  EXPECT_FLOAT_EQ(body.linearVelocity.z, 10.0f - kDt * (0.25f * 100.0f + 3.0f * 100.0f * 0.1f) / 100.0f);
  // at a standstill the rolling resistance pushes ahead as if backwards
  downforceAt({0.0f, 0.0f, 0.0f, 0.0f}, &body);
  EXPECT_GT(body.linearVelocity.z, 0.0f);
}

TEST(CarChassis, EngineReactionTurnsAboutTheRowOfTheLayout) {
  auto p = std::make_unique<KtHandlingParameterSet>();
  p->lowspeed_engine_momentum_boost = 1.0f;
  // Three different inertias make a division by the wrong axis visible: 2 / 2 = 1 about x, 2 / 4 =
  // 0.5 about z.
  const float inertia[3] = {2.0f, 3.0f, 4.0f};
  KtMatrix4 chassis;
  for (int32_t layout : {1, 2, 3, 4, 0}) {
    p->engine_layout = layout;
    KtVector4 w = {};
    KtCarChassis::engineReaction(w, chassis, 10.0f, 0.2f, inertia, 25.0f, *p);
    const bool inline_ = layout == 2 || layout == 4;
    EXPECT_FLOAT_EQ(inline_ ? w.z : w.x, 10.0f * 0.2f / (inline_ ? 4.0f : 2.0f)) << layout;
    EXPECT_EQ(inline_ ? w.x : w.z, 0.0f) << layout;
  }
  KtVector4 w = {};
  p->engine_layout = 1;
  KtCarChassis::engineReaction(w, chassis, 10.0f, 0.2f, inertia, 0.0f, *p);
  // At 25 m/s the boost adds nothing; at 0 it multiplies the turn of 1 by 1 + 1.
  EXPECT_FLOAT_EQ(w.x, 2.0f);  // doubled at a standstill
}

TEST(CarChassis, NoBumpsAt8MetresASecondOrOnSmoothSurfaces) {
  KtCarRandom random(5);
  KtVector4 w = {};
  KtCarChassis::surfaceBumps(w, 8.0f, 4.0f, 4, kDt, random);
  KtCarChassis::surfaceBumps(w, 40.0f, 0.0f, 4, kDt, random);
  // An unchanged seed proves that both calls returned without drawing a random number.
  EXPECT_EQ(random.getSeed(), 5);
  EXPECT_EQ(w.x, 0.0f);
  bool kicked = false;
  // Kicks come at random, so the loop waits for the first one and stops there, leaving a single
  // kick in w for the bound below.
  for (int i = 0; i < 600 && !kicked; ++i) {
    KtCarChassis::surfaceBumps(w, 40.0f, 4.0f, 4, kDt, random);
    kicked = w.x != 0.0f || w.y != 0.0f || w.z != 0.0f;
  }
  EXPECT_TRUE(kicked);
  EXPECT_LE(std::fabs(w.y), 0.05f * (32.0f / 12.0f));
}

TEST(CarChassis, ACarOnItsSideRollingFurtherTurnsBackAt10DtAboutForward) {
  KtMatrix4 side;  // right points up, up points left
  side.col[0] = {0.0f, 1.0f, 0.0f, 0.0f};
  side.col[1] = {-1.0f, 0.0f, 0.0f, 0.0f};
  KtVector4 w = {0.0f, 0.0f, -1.0f, 0.0f};
  KtCarChassis::antiRollOver(w, side, kDt);
  // The turn is replaced, not added to: -1 becomes 10 * kDt, where a sum would give -1 + 10 * kDt.
  EXPECT_FLOAT_EQ(w.z, 10.0f * kDt);
  EXPECT_EQ(w.x, 0.0f);
  // rolling back upright is left alone
  KtVector4 back = {0.0f, 0.0f, 1.0f, 0.0f};
  KtCarChassis::antiRollOver(back, side, kDt);
  EXPECT_FLOAT_EQ(back.z, 1.0f);
  // upright: nothing
  KtVector4 upright = {0.3f, 0.2f, -1.0f, 0.0f};
  KtCarChassis::antiRollOver(upright, KtMatrix4(), kDt);
  EXPECT_FLOAT_EQ(upright.z, -1.0f);
  // nose down and pitching further (p < 0, w along right < 0): turned back up
  KtMatrix4 nose;
  nose.col[1] = {0.0f, 0.0f, 1.0f, 0.0f};
  nose.col[2] = {0.0f, -1.0f, 0.0f, 0.0f};
  KtVector4 pitch = {-1.0f, 0.0f, 0.0f, 0.0f};
  KtCarChassis::antiRollOver(pitch, nose, kDt);
  EXPECT_FLOAT_EQ(pitch.x, 10.0f * kDt);
}
TEST(CarChassis, TheLaunchCheckHoldsTheEngineWhileTheDrivenWheelsLag) {
  const float radius[4] = {0.3f, 0.3f, 0.3f, 0.3f};
  const float rear[4] = {0.5f, 0.5f, 0.0f, 0.0f};
  const float all[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  const float lagging[4] = {10.0f, 10.0f, 11.0f, 11.0f};  // 3.0 against 3.3 m/s
  const float close[4] = {10.0f, 10.0f, 10.5f, 10.5f};    // 3.0 against 3.15 m/s
  // Rim speed is spin times radius, and the given 0.4 comes back unchanged, hence the exact
  // comparison.
  EXPECT_EQ(KtCarChassis::launchFactor(lagging, radius, rear, 4, 0.4f), 0.4f);
  EXPECT_EQ(KtCarChassis::launchFactor(close, radius, rear, 4, 0.4f), 1.0f);
  EXPECT_EQ(KtCarChassis::launchFactor(lagging, radius, all, 4, 0.4f), 1.0f);  // no undriven wheel
}
}  // namespace
