// The stages that act on the chassis as a whole: the driving assists, gravity, drag, rolling
// resistance and downforce, the engine's reaction and the kicks of bumpy surfaces. Each works
// on the car's world linear and angular velocities over the step.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "physics/vehicle/kt_car_engine.h"
#include "physics/vehicle/kt_car_ground_contact.h"
#include "physics/vehicle/kt_car_random.h"
#include "physics/vehicle/kt_handling_parameter_set.h"

#include <cstdint>

// The boost a handling file can switch on: eight uses, six seconds each, four to recharge.
struct KtCarBoost {
  enum State : int32_t { kReady = 0, kRecharging = 1, kRunning = 2, kUsedUp = 3 };
  static constexpr int32_t kUses = 8;

  uint8_t enabled = 0;
  int32_t usesLeft = 0;
  int32_t state = kUsedUp;
  int32_t gear = 0;
  float charge = 0.0f;

  void reset(bool on);
  // One step of the state machine on the boost slot; events go to the car's queue.
  void step(bool pressed, int32_t currentGear, float dt, KtCarQueue4& events);
};

// Gravity, drag, rolling resistance and downforce read these besides the handling values.
struct KtCarChassisForces {
  float gravity = 9.81f;
  float rollingResistance = 0.0f;  // summed over the wheels on the ground, already scaled
  bool allWheelsOnGround = false;
  float frontZ = 0.0f, rearZ = 0.0f;  // the mounts of wheels 2 and 0
  float downforceMultiple = 1.0f;     // the damage state's two multipliers
};

namespace KtCarChassis {
// The engine's drive factor of the launch check: 1, or the effective brake while the driven
// wheels' surfaces run 0.2 m/s slower than the undriven ones' (a car held on the brake).
float launchFactor(const float* spin, const float* radius, const float* driveShare, uint32_t wheelCount,
                   float effectiveBrake);
// Yaw spins above 3 rad/s are damped below 12 m/s.
void spinDamping(KtVector4& angular, float speed, float dt);
// The jump-assist multiple falls to 1 on the ground and rises to its cap in the air.
void airHandling(float& jumpMultiple, bool anyWheelOnGround, const KtHandlingParameterSet& p, float dt);
// Gravity, drag across and up, drag along with rolling resistance, then the downforce impulse;
// returns the downforce (0 when the car moves sideways or backwards).
float applyForces(KtCarBodyState& body, const KtMatrix4& chassis, const KtHandlingParameterSet& p,
                  const KtCarChassisForces& in, float dt);
// The body's answer to a change of engine speed, about the right or forward row by layout.
void engineReaction(KtVector4& angular, const KtMatrix4& chassis, float engineSpeedDelta, float engineInertia,
                    const float* chassisInertia, float speed, const KtHandlingParameterSet& p);
// Random kicks above 8 m/s on rough surfaces.
void surfaceBumps(KtVector4& angular, float speed, float roughnessSum, uint32_t wheelCount, float dt,
                  KtCarRandom& random);
// Turns back a car rolling or pitching further over.
void antiRollOver(KtVector4& angular, const KtMatrix4& chassis, float dt);
}  // namespace KtCarChassis
