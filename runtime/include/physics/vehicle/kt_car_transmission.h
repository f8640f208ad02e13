// A simulated car's pedals, clutch and gearbox: raw controls become effective pedals, the
// automatic clutch and gearbox follow the engine and the road, and gear changes carry their
// side effects (throttle cut and blip, events, misses of a damaged box).
#pragma once

#include "physics/vehicle/kt_car_engine.h"

#include <cstdint>

class KtCarRandom;
struct KtHandlingParameterSet;

// The car's control slots.
struct KtCarControl {
  uint8_t starter = 0;
  float throttle = 0.0f;
  float brake = 0.0f;
  uint8_t gearUp = 0;
  uint8_t gearDown = 0;
  int32_t requestedGear = 0;  // 0 none, 1..8, 9 neutral, negative reverse
  float steering = 0.0f;      // stored negated by the car's setter
  float clutch = 0.0f;
  uint8_t handbrake = 0;
  uint8_t extra = 0;
  uint8_t boost = 0;
  int32_t selectNow = 11;  // 11 none
};

// What the stage reads of the car besides its controls.
struct KtCarTransmissionInputs {
  float speed = 0.0f;
  float forwardSpeed = 0.0f;
  float engineSpeed = 0.0f;
  float idleSpeed = 0.0f;
  float revLimit = 0.0f;
  uint8_t allWheelsOnGround = 1;
  float drivenRadius = 0.0f;    // of the first driven wheel
  float slipAllowance = 0.0f;   // of the first driven axle's tyre
  float burstFactor = 1.0f;     // below 1 when a driven tyre burst this step
  float tractionFigure = 0.0f;  // drive demand over grip of the driven wheels
};

class KtCarTransmission {
public:
  enum : int32_t { kNeutral = 0, kReverse = 10, kNone = 11 };
  enum Event : int32_t { kEventNoClutch = 0, kEventLowSpeedOrDown = 1 };

  // Ratios from the handling parameters and the shift speeds from the engine's torque.
  void setupGearbox(const KtHandlingParameterSet& p, const KtCarEngine& engine, float drivenRadius);
  // Effective pedals and the standstill hold (steps 1 to 3; the steering runs next).
  void applyPedals(const KtCarControl& controls, const KtCarTransmissionInputs& in);
  // The starter, the automatic clutch, the gear selection and the automatic gearbox.
  void runClutchAndGears(KtCarControl& controls, const KtCarTransmissionInputs& in, float dt, KtCarRandom& random);
  // A dead engine's controls: starter and throttle off, full brake, clutch 0, first gear.
  void resetControls(KtCarControl& controls);
  // The one way the gear changes; clutchPedal is the clutch slot.
  void changeGear(int32_t newGear, float speed, float clutchPedal, KtCarRandom& random);
  void addTime(float dt);

  int32_t gear = 1;
  float ratios[11] = {};
  int32_t forwardGearCount = 0;
  float upShiftSpeeds[11] = {};
  float downShiftSpeeds[11] = {};
  KtCarAssistModes modes;
  uint8_t shiftWasAutomatic = 0;
  float sinceGearChange = 100.0f;
  float sinceUpShift = 100.0f;    // the throttle-off timer
  float sinceDownShift = 100.0f;  // the throttle-on timer
  float effectiveThrottle = 0.0f;
  float effectiveBrake = 0.0f;
  uint8_t effectiveHandbrake = 0;
  uint8_t extra = 0;
  float steering = 0.0f;
  float previousSteering = 0.0f;
  uint8_t starter = 0;
  float reserve = 0.0f;
  float engineDead = 0.0f;
  float gearboxDamage = 0.0f;
  KtCarQueue4 events;
  KtCarQueue4 engineEvents;

  float clutchLiftRate = 0.0f, clutchGearTime = 0.0f, autoClutchFullPoint = 0.0f, autoClutchZeroPoint = 0.0f;
  float throttleOffTime = 0.0f, throttleOnTime = 0.0f, reverseToFirstSpeed = 0.0f;
  uint8_t switchF = 0, switchG = 0;

private:
  void runAutomaticClutch(KtCarControl& controls, const KtCarTransmissionInputs& in, float dt);
  void runAutomaticGearbox(KtCarControl& controls, const KtCarTransmissionInputs& in);
  int32_t skipDamaged(int32_t next, int32_t direction) const;
};
