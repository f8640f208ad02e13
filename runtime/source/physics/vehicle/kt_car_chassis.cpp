// The chassis stages of the car step and the boost.
#include "physics/vehicle/kt_car_chassis.h"

#include "base/math/kt_math.h"
#include "physics/collision/kt_physics_math.h"

#include <algorithm>
#include <cmath>

using namespace KtPhysicsMath;

namespace {
}  // namespace

// A boost switched on starts empty in kRecharging, so the first press counts only after step has
// filled the charge. Switched off, it has no uses and step returns at once.
void KtCarBoost::reset(bool on) {
  enabled = on ? 1 : 0;
  usesLeft = on ? kUses : 0;
  state = on ? kRecharging : kUsedUp;
  gear = 0;
  charge = 0.0f;
}

// The charge runs between 0 and 1 and drives the cycle: ready, running until empty, recharging
// until full. pressed is read in kReady alone, so a press at another time is lost and a run can't
// be cut short.
void KtCarBoost::step(bool pressed, int32_t currentGear, float dt, KtCarQueue4& events) {
  if (enabled == 0) return;
  switch (state) {
    case kReady:
      if (!pressed) return;
      (void)events.push(7);
      gear = currentGear;
      // The use is paid at the start, so the test at the end of the run finds 0 after the last one
      // and stops in kUsedUp.
      usesLeft = std::max(usesLeft - 1, 0);
      state = kRunning;
      return;
    case kRunning:
      // With dt = 0.02 a step takes 1/300, so a full charge lasts six seconds; refilling takes
      // four.
      charge -= dt / 6.0f;
      if (charge <= 0.0f) {
        charge = 0.0f;
        state = usesLeft == 0 ? kUsedUp : kRecharging;
      }
      return;
    case kRecharging:
      charge += dt / 4.0f;
      if (charge >= 1.0f) {
        charge = 1.0f;
        (void)events.push(10);
        state = kReady;
      }
      return;
    default:
      return;
  }
}

// Compares the mean rim speeds of driven and undriven wheels. With undriven wheels at 10, driven
// ones at 9.7 give effectiveBrake and at 9.9 give 1. If either group is empty there is nothing to
// compare and the result is 1.
float KtCarChassis::launchFactor(const float* spin, const float* radius, const float* driveShare, uint32_t wheelCount,
                                 float effectiveBrake) {
  float sum[2] = {}, count[2] = {};
  for (uint32_t i = 0; i < wheelCount; ++i) {
    const int driven = driveShare[i] > 0.0f ? 1 : 0;
    sum[driven] += radius[i] * spin[i];
    count[driven] += 1.0f;
  }
  if (count[0] == 0.0f || count[1] == 0.0f) return 1.0f;
  return sum[1] / count[1] < sum[0] / count[0] - 0.2f ? effectiveBrake : 1.0f;
}

// The damping is full up to speed 8 and gone at 12, and grows from none at a yaw rate of 3 to full
// at 6. At speed 10 and rate 4.5 both factors are 0.5, so all three components shrink by the
// fraction 0.5 * dt.
void KtCarChassis::spinDamping(KtVector4& angular, float speed, float dt) {
  const float k = KtMath::clamp01((12.0f - speed) / 4.0f);
  if (k <= 0.0f) return;
  const float t = KtMath::clamp01((std::fabs(angular.y) - 3.0f) / 3.0f);
  angular = scale(angular, 1.0f - 2.0f * k * t * dt);
  angular.w = 0.0f;
}

void KtCarChassis::airHandling(float& jumpMultiple, bool anyWheelOnGround, const KtHandlingParameterSet& p,
                               float dt) {
  if (anyWheelOnGround) {
    jumpMultiple = std::max(jumpMultiple - p.jumpassist_fall_rate * dt, 1.0f);
  } else {
    jumpMultiple = std::min(jumpMultiple + p.jumpassist_fall_rate_2 * dt, p.jumpassist_multiple_cap);
  }
}

// Gravity and drag change the velocity first, and the downforce follows from the result. The
// return value is that force before dt; an early 0 still leaves gravity and drag applied.
float KtCarChassis::applyForces(KtCarBodyState& body, const KtMatrix4& chassis, const KtHandlingParameterSet& p,
                                const KtCarChassisForces& in, float dt) {
  KtVector4& v = body.linearVelocity;
  const float rho = p.air_density_multiple;
  const float mass = body.mass;
  v.y -= in.gravity * dt;
  const float across[2] = {p.air_resistance_x, p.air_resistance_y};
  for (int i = 0; i < 2; ++i) {
    const KtVector4& a = chassis.col[i];
    const float va = dot3(v, a);
    v = add(v, scale(a, -dt * rho * across[i] * va * std::fabs(va) / mass));
  }
  const KtVector4& forward = chassis.col[2];
  const float vf = dot3(v, forward);
  const float rolling = 3.0f * mass * in.rollingResistance;
  // Multiplying by the absolute value squares the speed but keeps its sign. The rolling part holds
  // the mass that the next line divides out, so it slows light and heavy bodies alike.
  const float along = rho * p.air_resistance_z * vf * std::fabs(vf) + (vf > 0.0f ? rolling : -rolling);
  v = add(v, scale(forward, -dt * along / mass));
  v.w = 0.0f;

  const float speed = length3(v);
  if (!(speed > 0.0f)) return 0.0f;
  const float d = p.downforce_directionality;
  const float c = dot3(v, forward) / speed;
  // Only motion close enough to the body's length gives downforce. With d = 0.6 and c = 0.8, k is
  // 0.5 and the force a quarter of the full one; d = 1 would divide by zero.
  if (c <= d || d >= 1.0f) return 0.0f;
  const float k = (c - d) / (1.0f - d);
  const float sk = speed * k;
  const float down = sk * sk * rho * (p.downforce_central + p.downforce_rear_and_front) * in.downforceMultiple;
  float pressure = p.downforce_pressure_point;
  if (!in.allWheelsOnGround) {
    pressure = v.y > 0.0f ? p.downforce_pressure_point_in_air_upwards : p.downforce_pressure_point_in_air;
  }
  const float z = (1.0f - pressure) * in.rearZ + pressure * in.frontZ;
  const KtVector4 point = add(body.centre, scale(forward, z));
  KtCarGroundContact::applyImpulseAtPoint(body, point, scale(chassis.col[1], -down * dt));
  return down;
}

void KtCarChassis::engineReaction(KtVector4& angular, const KtMatrix4& chassis, float engineSpeedDelta,
                                  float engineInertia, const float* chassisInertia, float speed,
                                  const KtHandlingParameterSet& p) {
  // an inline engine (2, 4) turns the body about its length, the others about its width
  const bool inline_ = p.engine_layout == 2 || p.engine_layout == 4;
  const int axis = inline_ ? 2 : 0;
  const float inertia = chassisInertia[axis];
  if (!(inertia > 0.0f)) return;
  const float k = KtMath::clamp01(speed / 25.0f);
  // The engine's change of angular momentum, divided by the body's inertia about the same axis. At
  // speed 10 with a boost of 2, k is 0.4 and the reaction is 2.2 times as strong; from 25 on the
  // boost is gone.
  const float amount =
      engineSpeedDelta * engineInertia / inertia * (1.0f + (1.0f - k) * p.lowspeed_engine_momentum_boost);
  angular = add(angular, scale(chassis.col[axis], amount));
  angular.w = 0.0f;
}

void KtCarChassis::surfaceBumps(KtVector4& angular, float speed, float roughnessSum, uint32_t wheelCount, float dt,
                                KtCarRandom& random) {
  if (!(roughnessSum > 0.0f) || !(speed > 8.0f) || wheelCount == 0) return;
  const float b = (speed - 8.0f) / 12.0f * (roughnessSum / static_cast<float>(wheelCount));
  const int32_t r = random.nextRandom();
  // At speed 20 with a mean roughness of 1, b is 1. With dt = 1/60 the threshold is then 51, so 51
  // of the 256 byte values let a bump through, about 12 a second.
  if ((r & 0xff) >= static_cast<int32_t>(dt * 6.0f * 2.0f * b * 256.0f)) return;
  float* axes[3] = {&angular.x, &angular.y, &angular.z};
  for (float* a : axes) *a += b * static_cast<float>((random.nextRandom() & 0xff) - 128) / 128.0f * 0.05f;
}

void KtCarChassis::antiRollOver(KtVector4& angular, const KtMatrix4& chassis, float dt) {
  const KtVector4& right = chassis.col[0];
  const KtVector4& forward = chassis.col[2];
  const float r = right.y;
  // 0.5 is a lean of 30 degrees. At 0.643, about 40 degrees, e reaches 1 and turn replaces the
  // whole angular velocity, yaw included; below that it is added.
  if (std::fabs(r) > 0.5f && r * dot3(forward, angular) < 0.0f) {
    const float e = KtMath::clamp01((std::fabs(r) - 0.5f) / 0.143f);
    const KtVector4 turn = scale(forward, (r > 0.0f ? e : -e) * 10.0f * dt);
    angular = e < 1.0f ? add(turn, angular) : turn;
  }
  const float pitch = forward.y;
  if (std::fabs(pitch) > 0.5f && pitch * dot3(right, angular) > 0.0f) {
    const float m = KtMath::clamp01((std::fabs(pitch) - 0.5f) / 0.143f);
    const KtVector4 turn = scale(right, (pitch < 0.0f ? m : -m) * 10.0f * dt);
    angular = m < 1.0f ? add(turn, angular) : turn;
  }
  angular.w = 0.0f;
}
