// The wheel and drivetrain sub-steps: sub-step counts and lengths, brakes that never reverse
// a wheel, neutral transmitting nothing, ABS thresholds, tyre contact, low-speed deflection
// targets, the friction circle, the clutch with a ratio of 0 and on a front-driven car.
#include "physics/vehicle/kt_car_drivetrain.h"
#include "physics/vehicle/kt_car_ground_contact.h"
#include "physics/vehicle/kt_handling_parameter_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
struct Drive {
  Drive() {
    p->rear_diff_max_torque = p->front_diff_max_torque = p->centre_diff_max_torque = 100.0f;
    p->rear_diff_full_effect_rate = p->front_diff_full_effect_rate = p->centre_diff_full_effect_rate = 1.0f;
    p->abs_strength = 1000000.0f;
    p->atc_strength = 1000000.0f;
    d.params = p.get();
    for (KtWheelDynamics& w : d.wheels) {
      w.radius = 0.3f;
      w.inertia = 1.0f;
      w.maxHeight = 1.0f;
      w.minHeight = -1.0f;
      w.peakSlipTangent = 0.1f;
      w.grip = 1.0f;
    }
  }
  std::unique_ptr<KtHandlingParameterSet> p = std::make_unique<KtHandlingParameterSet>();
  KtCarDrivetrain d;
};

TEST(CarDrivetrain, SubStepsFollowTheTableFromEntryOne) {
  struct Case {
    float dt;
    uint32_t count;
  };
  for (const Case c : {Case{0.0005f, 1}, Case{0.0019f, 1}, Case{0.002f, 2}, Case{0.0166f, 16}, Case{1.0f / 60.0f, 16}})
    EXPECT_EQ(KtCarDrivetrain::subStepCount(c.dt), c.count) << c.dt;
  Drive a;
  a.d.reset();
  a.d.runSubSteps(0.0015f, 0.0f);
  EXPECT_FLOAT_EQ(a.d.lastSubStep, 0.0015f * 1.030965f);  // the first after a reset is entry 1
  Drive b;
  b.d.reset();
  b.d.runSubSteps(0.0166f, 0.0f);
  EXPECT_EQ(b.d.tableIndex, 16u);
  EXPECT_FLOAT_EQ(b.d.lastSubStep, 0.0166f / 16.0f * KtCarDrivetrain::kSubStepTable[16]);
  float sum = 0.0f;
  for (float f : KtCarDrivetrain::kSubStepTable) sum += f;
  EXPECT_NEAR(sum, 21.0f, 1e-4f);
}

TEST(CarDrivetrain, ABrakeStopsAWheelButNeverReversesIt) {
  struct Case {
    float spin, step, spinAfter, slipChange;
  };
  for (const Case c : {Case{5.0f, 8.0f, 0.0f, 5.0f}, Case{5.0f, 2.0f, 3.0f, 2.0f}, Case{-5.0f, 8.0f, 0.0f, -5.0f},
                       Case{0.0f, 1.0f, 0.0f, 0.0f}}) {
    KtWheelDynamics w;
    w.radius = 0.3f;
    w.spin = c.spin;
    w.brakeStep = c.step;
    KtCarDrivetrain::applyBrake(w);
    EXPECT_FLOAT_EQ(w.spin, c.spinAfter) << c.spin << " " << c.step;
    EXPECT_FLOAT_EQ(w.longitudinalSlipSpeed, c.slipChange * 0.3f) << c.spin << " " << c.step;
  }
  KtWheelDynamics held;  // ABS holds the brake off
  held.spin = 5.0f;
  held.brakeStep = 8.0f;
  held.absActive = 1;
  KtCarDrivetrain::applyBrake(held);
  EXPECT_EQ(held.spin, 5.0f);
}

TEST(CarDrivetrain, NeutralTransmitsNothing) {
  Drive a;
  a.d.wheels[0].spin = 10.0f;  // the differentials would even it out
  a.d.wheels[0].driveShare = a.d.wheels[1].driveShare = 0.5f;
  a.d.engineSpeed = 100.0f;
  a.d.netTorque = 50.0f;
  a.d.ratioInEffect = 0.0f;
  a.d.clutchCapacity = 500.0f;
  a.d.applyClutch(0.001f);
  a.d.applyDifferentials(0.001f);
  EXPECT_EQ(a.d.wheels[0].spin, 10.0f);
  EXPECT_EQ(a.d.wheels[1].spin, 0.0f);
  EXPECT_EQ(a.d.engineSpeed, 100.0f);
  // in gear the clutch drags the driven wheels up and the engine down
  a.d.ratioInEffect = 0.5f;
  a.d.applyClutch(0.001f);
  EXPECT_GT(a.d.wheels[1].spin, 0.0f);
  EXPECT_LT(a.d.engineSpeed, 100.0f);
}

TEST(CarDrivetrain, AGearOfRatioZeroCarriesNoClutchTorque) {
  Drive a;
  a.d.updateClutchCapacity(0.0f, 2.0f, 300.0f, 0.0f);
  EXPECT_EQ(a.d.clutchCapacity, 0.0f);
  a.d.updateClutchCapacity(0.5f, 2.0f, 300.0f, 0.25f);
  EXPECT_FLOAT_EQ(a.d.clutchCapacity, 2.0f * 300.0f * 0.75f / 0.5f);
  // the ratio in effect follows the gear's only after the automatic clutch's delay
  a.d.ratioInEffect = 0.3f;
  a.d.updateRatio(0.0f, 0.01f, true, 0.05f);
  EXPECT_EQ(a.d.ratioInEffect, 0.3f);
  for (int i = 0; i < 5; ++i) a.d.updateRatio(0.0f, 0.01f, true, 0.05f);
  EXPECT_EQ(a.d.ratioInEffect, 0.0f);
  a.d.updateRatio(0.5f, 0.01f, false, 0.05f);
  EXPECT_EQ(a.d.ratioInEffect, 0.5f);  // without the automatic clutch at once
}

TEST(CarDrivetrain, AFrontDrivenCarsClutchWatchesTheFrontWheels) {
  for (uint8_t front : {0, 1}) {
    Drive a;
    a.d.frontDriven = front;
    a.d.ratioInEffect = 1.0f;
    a.d.engineSpeed = 50.0f;
    a.d.clutchCapacity = 10.0f;
    // the front wheels already turn faster than the engine asks, the rear ones stand
    a.d.wheels[2].spin = a.d.wheels[3].spin = 100.0f;
    a.d.applyClutch(0.001f);
    // front: the clutch holds the wheels back and speeds the engine up; rear: the reverse
    if (front != 0) EXPECT_GT(a.d.engineSpeed, 50.0f);
    else EXPECT_LT(a.d.engineSpeed, 50.0f);
  }
}

TEST(CarDrivetrain, TyreForcesFollowTheNormalisedSlip) {
  struct Case {
    const char* what;
    float spin, lateral, longitudinal, load, brakeStep, absThreshold, dropOrNaN;
    float expectLateral, expectLongitudinal;
    uint8_t abs;
  };
  // peak slip tangent 0.1, radius 0.3: at 50 rad/s the surface speed is 15 m/s and u = 1.5
  const Case cases[] = {
      {"no contact, no force", 50.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1e6f, 0.0f, 0.0f, 0.0f, 0},
      {"a combined slip of 2 scales to 0.7", 50.0f, 3.0f * 0.6f, 3.0f * 0.8f, 10.0f, 0.0f, 1e6f, 0.3f, -10.0f * 0.6f * 0.7f,
       -10.0f * 0.8f * 0.7f, 0},
      {"inside the circle as it is", 50.0f, 0.75f, 0.0f, 10.0f, 0.0f, 1e6f, 0.3f, -10.0f * 0.5f, 0.0f, 0},
      {"abs 0: threshold 1e6 never sets", 50.0f, 0.0f, 3.0f, 10.0f, 1.0f, 1e6f, 0.0f, 0.0f, -10.0f, 0},
      {"abs 1: threshold 0 sets outside the circle", 50.0f, 0.0f, 3.0f, 10.0f, 1.0f, 0.0f, 0.0f, 0.0f, -10.0f, 1},
      {"abs 1: inside the circle not", 50.0f, 0.0f, 0.75f, 10.0f, 1.0f, 0.0f, 0.0f, 0.0f, -5.0f, 0},
  };
  for (const Case& c : cases) {
    Drive a;
    a.p->skidding_grip_drop = c.dropOrNaN;
    a.p->abs_strength = c.absThreshold;
    KtWheelDynamics& w = a.d.wheels[0];
    w.spin = c.spin;
    w.lateralSlipSpeed = c.lateral;
    w.longitudinalSlipSpeed = c.longitudinal;
    w.tyreLoad = c.load;
    w.brakeStep = c.brakeStep;
    a.d.tyreForces(w, 0.001f);
    EXPECT_NEAR(w.lateralImpulse, c.expectLateral, 1e-4f) << c.what;
    EXPECT_NEAR(w.longitudinalImpulse, c.expectLongitudinal, 1e-4f) << c.what;
    EXPECT_EQ(w.absActive, c.abs) << c.what;
    EXPECT_EQ(w.absReported, c.abs) << c.what;
  }
}

TEST(CarDrivetrain, AtLowSpeedTheDeflectionTargetsReplaceTheSlips) {
  for (float surface : {8.0f, 9.0f, 10.0f}) {
    Drive a;
    KtWheelDynamics& w = a.d.wheels[0];
    w.spin = surface / 0.3f;
    w.lateralSlipSpeed = 0.5f;
    w.lateralDeflection = 0.0f;
    w.tyreLoad = 1.0f;
    a.d.tyreForces(w, 0.0f);
    const float slip = 0.5f / (0.1f * surface);   // the normalised slip
    const float target = 0.5f;                    // the deflection target: slip speed - 0 / 0.02
    const float t = std::fmin(1.0f, std::fmax(0.0f, (10.0f - surface) * 0.5f));
    EXPECT_NEAR(w.lateralSlipSum, slip + t * (target - slip), 1e-5f) << surface;
  }
}

TEST(CarDrivetrain, AWheelInTheAirBetweenItsStopsGetsNoLoad) {
  Drive a;
  for (KtWheelDynamics& w : a.d.wheels) {
    w.groundLevel = -0.5f;  // below the travel: no touch
    w.tyreSpring = 1e5f;
    w.lateralSlipSpeed = 2.0f;
    w.worldAxis = {0.0f, 1.0f, 0.0f, 0.0f};
  }
  a.d.runSubSteps(1.0f / 60.0f, 0.0f);
  for (const KtWheelDynamics& w : a.d.wheels) {
    EXPECT_EQ(w.loadSum, 0.0f);
    EXPECT_EQ(w.lateralSum, 0.0f);
    EXPECT_EQ(w.contact, 0);
  }
  // on the ground the tyre carries load and pushes back on the slip
  Drive b;
  for (KtWheelDynamics& w : b.d.wheels) {
    w.groundLevel = 0.01f;
    w.tyreSpring = 1e5f;
    w.peakTyreDepth = 0.05f;
    w.lateralSlipSpeed = 2.0f;
  }
  b.d.runSubSteps(1.0f / 60.0f, 0.0f);
  EXPECT_GT(b.d.wheels[0].loadSum, 0.0f);
  EXPECT_LT(b.d.wheels[0].lateralSum, 0.0f);
  EXPECT_EQ(b.d.wheels[0].contact, 1);
}
// A body of mass 2 and unit inertia at the origin with its wheels at the four corners.
KtWheelFrames cornerFrames() {
  KtWheelFrames f;
  const float xs[4] = {1, -1, 1, -1}, zs[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    f.point[i] = {xs[i], 0.0f, zs[i], 1.0f};
    f.axis[i] = {0.0f, 1.0f, 0.0f, 0.0f};
    f.side[i] = {1.0f, 0.0f, 0.0f, 0.0f};
    f.forward[i] = {0.0f, 0.0f, 1.0f, 0.0f};
  }
  return f;
}

TEST(CarDrivetrain, ResponseCoefficientsComeFromProbeImpulses) {
  KtCarBodyState body;
  body.mass = 2.0f;
  Drive a;
  const KtWheelFrames f = cornerFrames();
  a.d.computeResponse(body, f);
  // up at (1, 0, -1): 1/m plus the turn about x and z, each arm 1 with unit inertia
  EXPECT_NEAR(a.d.response.suspensionToMount[0][0], 0.5f + 2.0f, 1e-2f);
  // the diagonal opposite corner sees the lift and both turns against it
  EXPECT_NEAR(a.d.response.suspensionToMount[0][3], 0.5f - 2.0f, 1e-2f);
  EXPECT_NEAR(a.d.response.longitudinalToLongitudinal[0][0], 0.5f + 1.0f, 1e-2f);  // yaw about y, arm x = 1
  EXPECT_EQ(a.d.response.groundToGround[1][1], 0.0f);
}

TEST(CarDrivetrain, ContactImpulsesChangeTheVelocitiesInFull) {
  KtCarBodyState body;
  body.mass = 2.0f;
  Drive a;
  KtWheelFrames f = cornerFrames();
  for (int i = 0; i < 4; ++i) f.point[i] = {0.0f, 0.0f, 0.0f, 1.0f};  // all at the centre: no turn
  a.d.wheels[0].suspensionSum = 4.0f;
  a.d.wheels[0].suspensionWeighted = 2.0f;  // felt for half the step
  a.d.wheels[1].longitudinalSum = 1.0f;
  a.d.stepDuration = 0.1f;
  KtMatrix4 transform;
  a.d.applyContactImpulses(body, transform, f);
  EXPECT_FLOAT_EQ(body.linearVelocity.y, 2.0f);
  EXPECT_FLOAT_EQ(body.linearVelocity.z, 0.5f);
  EXPECT_FLOAT_EQ(transform.col[3].y, 1.0f * 0.1f);  // moved by the weighted share only
  EXPECT_EQ(a.d.wheels[0].suspensionSum, 0.0f);
  EXPECT_EQ(a.d.stepDuration, 0.0f);
}

TEST(CarDrivetrain, TyreImpulsesTurnTheBodyWithTheirOwnInertia) {
  KtCarBodyState body;
  body.mass = 2.0f;
  Drive a;
  const KtWheelFrames f = cornerFrames();
  a.d.wheels[0].longitudinalSum = 1.0f;  // forward at (1, 0, -1): yaw about y
  a.d.wheels[0].suspensionSum = 1.0f;    // up at (1, 0, -1): turns about x and z
  KtMatrix4 tyre;
  tyre.col[1].y = 0.25f;  // four times the yaw inertia under the tyres
  KtMatrix4 transform;
  a.d.applyContactImpulses(body, transform, f, &tyre);
  EXPECT_FLOAT_EQ(body.angularVelocity.y, -0.25f);  // (1, 0, -1) x (0, 0, 1) = (0, -1, 0)
  EXPECT_FLOAT_EQ(body.angularVelocity.z, 1.0f);    // (1, 0, -1) x (0, 1, 0) = (1, 0, 1), the body's own
}

TEST(CarDrivetrain, TheTransformTurnsAboutTheAngularVelocity) {
  KtMatrix4 m;
  KtCarDrivetrain::integrateTransform(m, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 3.14159265f / 2.0f, 0.0f, 0.0f}, 1.0f);
  EXPECT_FLOAT_EQ(m.col[3].x, 1.0f);
  EXPECT_NEAR(m.col[0].z, -1.0f, 1e-6f);  // x turns towards -z about +y
  EXPECT_NEAR(m.col[2].x, 1.0f, 1e-6f);
  KtMatrix4 still;
  KtCarDrivetrain::integrateTransform(still, {}, {}, 1.0f);
  EXPECT_EQ(still.col[0].x, 1.0f);
}
} // namespace
