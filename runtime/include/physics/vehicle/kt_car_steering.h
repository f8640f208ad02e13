// The steering of a simulated car: the effective steering control becomes every wheel's
// physical and visual steering angle once per step (damage wobble, pad shaping and lock,
// Ackermann front, counter-steered rear, toe, the lag window and the visual follow).
#pragma once

#include <cstdint>

class KtCarWheel;
struct KtHandlingParameterSet;

// What the steering reads of its car; effectiveSteering is written back (wobble, clamp).
struct KtCarSteeringInput {
  float effectiveSteering = 0.0f;  // -1..1
  float speed = 0.0f;
  float runningTime = 0.0f;
  float maxLock = 0.0f;            // radians
  uint8_t padSteering = 0;
  float wheelbase = 0.0f;
  float track = 0.0f;
  int32_t rearSteerMode = 0;       // 1 counter-steers the rear wheels below 15 m/s
  float steeringOffset[4] = {};    // per wheel, subtracted from its toe
  uint8_t hold[4] = {};            // a held wheel keeps its angles
  float wobbleScale = 0.0f;        // the damage state's steeringWobbleScale
  float lockFactor[2] = {1.0f, 1.0f};  // the damage state's, wheels 2 and 3
  float frontAxleCourseAngle = 0.0f;
  float visualSteeringFactor = 1.0f;
  float selfSteer = 0.0f;          // the pad's self-steer offset, kept from step to step
};

namespace KtCarSteering {
// One update of the four wheels (0, 1 rear; 2, 3 front).
void updateSteering(KtCarSteeringInput& car, const KtHandlingParameterSet& p, KtCarWheel* wheels, float dt);
// The pad's steering angle from the shaped input and the lock by speed.
float padAngle(const KtCarSteeringInput& car, const KtHandlingParameterSet& p, float input);
// The pad's self-steer: an offset that turns the wheels towards the front axle's course while
// the car slides; it moves by at most the return rate a second and is added to the angle.
float selfSteer(KtCarSteeringInput& car, const KtHandlingParameterSet& p, float angle, float dt);
} // namespace KtCarSteering
