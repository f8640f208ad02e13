// The wheels and drivetrain of a simulated car inside one step: one-millisecond impulse
// sub-steps in which the engine drives the wheels through a slipping clutch, differentials
// couple them, brakes pull them towards rest, the suspension and tyres push on an unsprung
// wheel mass and the tyre forces follow a normalised slip with a friction circle.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

struct KtCarBodyState;
struct KtHandlingParameterSet;
struct KtMatrix4;

// Where each wheel touches and its three directions, in world space.
struct KtWheelFrames {
  KtVector4 point[4];
  KtVector4 axis[4];     // suspension, up
  KtVector4 side[4];
  KtVector4 forward[4];
};

// One wheel's state in the drivetrain step; travel grows with compression.
struct KtWheelDynamics {
  float travel = 0.0f, travelSpeed = 0.0f, groundLevel = -1000.0f, mountSpeed = 0.0f, groundSpeed = 0.0f;
  float suspensionStiffness = 0.0f, restTravel = 0.0f;
  float damping = 0.0f, fastBump = 0.0f, fastRebound = 0.0f, slowRebound = 0.0f, damperZone = 0.0f, antiRoll = 0.0f;
  float maxHeight = 0.0f, minHeight = 0.0f;  // the stops, as read
  float tyreSpring = 0.0f, tyreDamping = 0.0f, peakTyreDepth = 0.0f;
  KtVector4 worldAxis = {0.0f, 1.0f, 0.0f, 0.0f};
  float lateralSlipSpeed = 0.0f, longitudinalSlipSpeed = 0.0f;
  float spin = 0.0f, radius = 0.0f, relativeRadius = 1.0f, inertia = 1.0f;
  float peakSlipTangent = 0.0f, reciprocalHardness = 1.0f, grip = 0.0f, driveShare = 0.0f;
  float brakeTorque = 0.0f, brakeStep = 0.0f, fullBrakeStep = 0.0f;
  uint8_t rearAxle = 0, contact = 0, absActive = 0, absReported = 0, atcActive = 0, atcReported = 0;
  float airBlend = 0.0f, chassisAcceleration = 0.0f;
  float lateralDeflection = 0.0f, longitudinalDeflection = 0.0f;
  float tyreLoad = 0.0f, suspensionImpulse = 0.0f, lateralImpulse = 0.0f, longitudinalImpulse = 0.0f;
  // over the step's sub-steps; the weighted twins take each impulse times its remaining fraction
  float spinSum = 0.0f, lateralSlipSum = 0.0f, longitudinalSlipSum = 0.0f, loadSum = 0.0f;
  float suspensionSum = 0.0f, suspensionWeighted = 0.0f, hardSum = 0.0f, hardWeighted = 0.0f;
  float lateralSum = 0.0f, lateralWeighted = 0.0f, longitudinalSum = 0.0f, longitudinalWeighted = 0.0f;
  // the step's results for the wheel record
  float meanSpin = 0.0f, lateralForce = 0.0f, longitudinalForce = 0.0f, sliding[3] = {};
};

// How an impulse at wheel i moves wheel j within the step (from the chassis's probe impulses).
struct KtWheelResponse {
  float suspensionToMount[4][4] = {};
  float groundToGround[4][4] = {};
  float lateralToMount[4][4] = {}, longitudinalToMount[4][4] = {};
  float suspensionToLateral[4][4] = {}, lateralToLateral[4][4] = {}, longitudinalToLateral[4][4] = {};
  float suspensionToLongitudinal[4][4] = {}, lateralToLongitudinal[4][4] = {}, longitudinalToLongitudinal[4][4] = {};
};

class KtCarDrivetrain {
public:
  static constexpr uint32_t kTableSize = 21;
  static constexpr float kSubStep = 0.001f;
  static constexpr float kWheelMass = 30.0f;
  static constexpr float kDeflectionLimit = 0.02f;
  static const float kSubStepTable[kTableSize];

  void reset();
  static uint32_t subStepCount(float dt);
  // The next sub-step's share of the nominal length; the first after a reset is entry 1.
  float nextSubStepFactor();
  // The ratio the drivetrain uses follows the gear's after the gear-change delay.
  void updateRatio(float gearRatio, float dt, bool automaticClutch, float autoClutchGearDelay);
  // The clutch torque capacity; a gear of ratio 0 carries none.
  void updateClutchCapacity(float gearRatio, float peakRatio, float clutchMaxTorque, float effectiveClutch);
  // Brake steps of the coming sub-steps of length h.
  void prepareBrakes(float h, float effectiveBrake, float handbrakeTorque);
  // Runs the step's sub-steps with the net engine torque and fills each wheel's results.
  void runSubSteps(float dt, float engineTorque);
  // One sub-step of length h with f the remaining fraction of the step.
  void applyWheelForces(float h, float f);

  // The response coefficients from probe impulses of 0.0001 x mass on a copy of the body.
  void computeResponse(const KtCarBodyState& body, const KtWheelFrames& frames);
  // Hands the step's impulses to the body: the weighted sums move the transform over the
  // step's duration, the plain sums change the velocities; the sums are cleared.
  // tyreInverseInertia (world, optional) turns the body under the tyre impulses: the
  // speed-scaled inertia; the suspension and hard contacts use the body's own.
  void applyContactImpulses(KtCarBodyState& body, KtMatrix4& transform, const KtWheelFrames& frames,
                            const KtMatrix4* tyreInverseInertia = nullptr);
  // position += v dt; the rows turn by |w| dt about w.
  static void integrateTransform(KtMatrix4& transform, const KtVector4& linear, const KtVector4& angular, float dt);

  // Per-sub-step parts, in the order applyWheelForces runs them.
  void applyClutch(float h);
  void applyDifferentials(float h);
  static void applyBrake(KtWheelDynamics& w);
  void tyreForces(KtWheelDynamics& w, float h);

  const KtHandlingParameterSet* params = nullptr;
  KtWheelDynamics wheels[4];
  KtWheelResponse response;
  uint32_t tableIndex = 0;
  float engineSpeed = 0.0f, engineInertia = 1.0f, meanEngineSpeed = 0.0f;
  float netTorque = 0.0f;
  float ratioInEffect = 0.0f, gearChangeTimer = 0.0f, clutchCapacity = 0.0f;
  float effectiveClutch = 0.0f, differentialFactor = 1.0f, groundScale = 1.0f;
  uint8_t handbrake = 0;
  uint32_t drivenCount = 2;
  uint8_t frontDriven = 0;  // the clutch watches the driven axle
  float stepDuration = 0.0f;
  float lastSubStep = 0.0f;

private:
  void suspension(float h, float f);
  void coupleImpulse(uint32_t i, float impulse, float f);
  void differential(uint32_t a, uint32_t b, float k, float h, float noEffect, float fullEffect, float maxTorque);
};
