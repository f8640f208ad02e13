// Wheel set-up and operations; slipstream factors between cars.
#include "physics/vehicle/kt_car_slipstream.h"
#include "physics/vehicle/kt_car_wheel.h"
#include "physics/vehicle/kt_handling_parameter_set.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// The third argument of setup picks the axle: 0 takes the front parameters, 1 the rear ones, and 7
// matches neither, so that wheel keeps grip 1 and radius 0.
TEST(CarWheel, SetupTakesTheAxlesParameters) {
  auto p = std::make_unique<KtHandlingParameterSet>();
  p->max_wheel_height_front = 0.1f;
  p->max_wheel_height_rear = 0.5f;
  p->front_radius = 0.3f;
  p->rear_radius = 0.35f;
  p->grip_front = 1.2f;
  p->ambient_temperature = 298.0f;
  KtCarWheel front, rear, other;
  front.setup(nullptr, *p, 0, nullptr, 2);
  rear.setup(nullptr, *p, 1, nullptr, 0);
  other.setup(nullptr, *p, 7, nullptr, 1);
  EXPECT_FLOAT_EQ(front.maxHeightAsRead, 0.1f);
  // The front height of 0.1 is raised to 0.3 for use while the value as read is kept beside it;
  // the rear 0.5 passes unchanged.
  EXPECT_FLOAT_EQ(front.maxHeight, 0.3f);
  EXPECT_FLOAT_EQ(rear.maxHeight, 0.5f);
  EXPECT_FLOAT_EQ(front.radius, 0.3f);
  EXPECT_EQ(rear.rearAxle, 1);
  EXPECT_FLOAT_EQ(front.grip, 1.2f);
  EXPECT_EQ(other.grip, 1.0f);
  EXPECT_EQ(other.radius, 0.0f);
  EXPECT_EQ(front.tyreTemperature[1], 298.0f);
  EXPECT_EQ(front.brakeTemperature, 293.15f);
  EXPECT_FALSE(front.hasContact());
}

TEST(CarWheel, SpinAngleWrapsOnceAStep) {
  KtCarWheel wheel;
  wheel.spinAngle = 314.0f;
  wheel.spinRate = 1.0f;
  wheel.advanceSpin(1.0f);
  // 314 + 1 = 315 passes the limit of 100 pi (about 314.159), so 200 pi is taken off: a whole
  // number of turns, which leaves the wheel's pose unchanged.
  EXPECT_NEAR(wheel.getSpinAngle(), -313.31854f, 1e-4f);
  wheel.spinAngle = 0.0f;
  wheel.spinRate = -1000.0f;
  wheel.advanceSpin(1.0f);
  EXPECT_NEAR(wheel.getSpinAngle(), -1000.0f + 628.31854f, 1e-3f);  // corrected once only
}

TEST(CarWheel, BrakesWarmAndCool) {
  KtCarWheel wheel;
  wheel.updateBrakeTemperature(1.0f, 0.02f);
  // One step of 0.02 s adds 8.82 to 293.15, which is 441 degrees a second.
  EXPECT_NEAR(wheel.brakeTemperature, 301.97f, 1e-3f);
  wheel.brakeTemperature = 923.15f;
  wheel.updateBrakeTemperature(0.0f, 0.02f);
  // 923.15 lies 630 above 293.15, and a third of that excess is lost per second: 630 / 3 x 0.02 =
  // 4.2.
  EXPECT_NEAR(wheel.brakeTemperature, 918.95f, 1e-2f);
}

// The distance along the track comes first and the sideways offset second. Forward is +z, so the
// car with the larger z is the one in front.
KtSlipstreamCar car(float z, float x, float speed) {
  KtSlipstreamCar c;
  c.active = 1;
  c.position = {x, 0.0f, z, 1.0f};
  c.forward = {0.0f, 0.0f, 1.0f, 0.0f};
  c.side = {1.0f, 0.0f, 0.0f, 0.0f};
  c.speed = speed;
  return c;
}

TEST(CarSlipstream, FollowersRightBehindAreSheltered) {
  KtSlipstreamCar lone[1] = {car(0.0f, 0.0f, 80.0f)};
  KtCarSlipstream::updateSlipstream(lone, 1);
  EXPECT_EQ(lone[0].factor, 1.0f);

  // the leader at 66 m/s, the follower a quarter of that range behind it
  KtSlipstreamCar cars[2] = {car(0.0f, 0.0f, 66.0f), car(16.5f, 0.0f, 66.0f)};
  KtCarSlipstream::updateSlipstream(cars, 2);
  // cars[0] is the sheltered one, 16.5 m behind cars[1], and 0.5 is its full benefit; the car in
  // front still gains a little, at 0.8335.
  EXPECT_FLOAT_EQ(cars[0].factor, 0.5f);
  EXPECT_FLOAT_EQ(cars[1].factor, 0.5f + 0.5f * (1.0f - 0.333f));

  // below 25 m/s the shelter fades out entirely
  KtSlipstreamCar slow[2] = {car(0.0f, 0.0f, 20.0f), car(5.0f, 0.0f, 20.0f)};
  KtCarSlipstream::updateSlipstream(slow, 2);
  EXPECT_EQ(slow[0].factor, 1.0f);

  // beside the leader: nothing
  KtSlipstreamCar beside[2] = {car(16.0f, 4.0f, 66.0f), car(16.5f, 0.0f, 66.0f)};
  KtCarSlipstream::updateSlipstream(beside, 2);
  EXPECT_EQ(beside[0].factor, 1.0f);

  // a car taking part only through its switch, or an inactive one
  KtSlipstreamCar opted[2] = {car(0.0f, 0.0f, 66.0f), car(16.5f, 0.0f, 66.0f)};
  opted[0].slipstreamValue = 1.0f;
  opted[1].active = 0;
  KtCarSlipstream::updateSlipstream(opted, 2);
  // The same positions gave 0.5 above, so the switch and the inactive partner together leave no
  // shelter.
  EXPECT_EQ(opted[0].factor, 1.0f);
}

TEST(CarSlipstream, TheBenefitFadesTowardsTheRevLimitInTopGear) {
  KtSlipstreamCar cars[2] = {car(0.0f, 0.0f, 66.0f), car(16.5f, 0.0f, 66.0f)};
  cars[0].engineSpeed = 90.0f;
  cars[0].maxEngineSpeed = 100.0f;  // ratio 0.9: half way out
  KtCarSlipstream::updateSlipstream(cars, 2);
  // Half of the 0.5 benefit is left, so the factor rises from 0.5 to 0.75.
  EXPECT_FLOAT_EQ(cars[0].factor, 0.5f + 0.5f * 0.5f);
}
} // namespace
