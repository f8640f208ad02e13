// Wheel set-up from the axle's parameters, reset, spin and brake temperature.
#include "physics/vehicle/kt_car_wheel.h"

#include "physics/vehicle/kt_handling_parameter_set.h"

// Copies the front values for axle 0 and the rear ones for axle 1; for another number the axle
// fields keep what they held and grip is 1. ambientTemperature must be set before the closing
// reset, which copies it into the tyres.
void KtCarWheel::setup(void* owner, const KtHandlingParameterSet& p, int32_t axle, void* carIn, int32_t indexIn) {
  ownerData = owner;
  car = carIn;
  index = indexIn;
  visualXvLimit = p.visual_wheel_xv_limit;
  ambientTemperature = p.ambient_temperature;
  grip = 1.0f;
  if (axle == 0 || axle == 1) {
    const bool front = axle == 0;
    damping = front ? p.damping_front : p.damping_rear;
    fastBump = front ? p.front_fast_bump : p.rear_fast_bump;
    fastRebound = front ? p.front_fast_rebound : p.rear_fast_rebound;
    slowRebound = front ? p.front_slow_rebound : p.rear_slow_rebound;
    damperZoneDivision = front ? p.front_damper_zone_division : p.rear_damper_zone_division;
    radius = front ? p.front_radius : p.rear_radius;
    brakeTorque = front ? p.brake_torque_front : p.brake_torque_rear;
    inertia = front ? p.wheel_inertia_front : p.wheel_inertia_rear;
    maxHeightAsRead = front ? p.max_wheel_height_front : p.max_wheel_height_rear;
    // Suspension travel gets a floor of 0.3, while maxHeightAsRead keeps the parameter unchanged.
    maxHeight = maxHeightAsRead > 0.3f ? maxHeightAsRead : 0.3f;
    minHeight = front ? p.min_wheel_height_front : p.min_wheel_height_rear;
    suspensionStrength = front ? p.suspension_strength_front : p.suspension_strength_rear;
    antiRoll = front ? p.anti_roll_front : p.anti_roll_rear;
    grip = front ? p.grip_front : p.grip_rear;
    toeIn = front ? p.toe_in_front : p.toe_in_rear;
    rollingResistance = front ? p.front_rolling_resistance : p.rear_rolling_resistance;
    wheelSwitch = front ? p.front_wheel_switch : p.rear_wheel_switch;
    rearAxle = front ? 0 : 1;
  }
  workingValue = 0.0f;
  reset();
}

// Returns the moving state to rest and leaves the parameters from setup alone, so it can be called
// again without a new setup.
void KtCarWheel::reset() {
  brakeTemperature = kAmbientBrakeTemperature;
  for (float& t : tyreTemperature) t = ambientTemperature;
  steerCos = visualSteerCos = 1.0f;
  steerSin = visualSteerSin = previousSteerSin = 0.0f;
  contact = nullptr;
  contactValues[0] = contactValues[1] = 0.0f;
  spinAngle = spinRate = 0.0f;
  orientation = {0.0f, 1.0f, 0.0f, 0.0f};
}

void KtCarWheel::advanceSpin(float dt) {
  spinAngle += dt * spinRate;
  // Takes off exactly 100 turns once past 50, so the wheel looks the same while the angle keeps
  // its float precision: 315 becomes about -313.3.
  if (spinAngle > 314.15927f) spinAngle -= 628.31854f;
  else if (spinAngle < -314.15927f) spinAngle += 628.31854f;
}

// Closes part of the gap to the hot or ambient value each step. Full braking with dt 0.01 closes
// 0.7 percent of it, and cooling about 0.33 percent.
void KtCarWheel::updateBrakeTemperature(float brakeInput, float dt) {
  if (brakeInput > 0.0f)
    brakeTemperature = kHotBrakeTemperature - (kHotBrakeTemperature - brakeTemperature) * (1.0f - 0.7f * brakeInput * dt);
  else
    brakeTemperature = kAmbientBrakeTemperature + (brakeTemperature - kAmbientBrakeTemperature) * (1.0f - 0.333f * dt);
}
