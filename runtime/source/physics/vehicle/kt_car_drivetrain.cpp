// The wheel and drivetrain sub-steps of a simulated car.
#include "physics/vehicle/kt_car_drivetrain.h"

#include "base/math/kt_matrix4.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/vehicle/kt_car_ground_contact.h"
#include "physics/vehicle/kt_handling_parameter_set.h"

#include <algorithm>
#include <cmath>

// Mean exactly 1, so 21 sub-steps cover 21 nominal ones.
const float KtCarDrivetrain::kSubStepTable[kTableSize] = {
    1.050522f, 1.030965f, 0.982585f, 0.94652f,  1.069735f, 0.831865f, 1.087807f, 1.137515f, 1.041281f, 0.934599f, 0.844103f,
    1.027065f, 0.989599f, 1.025838f, 1.041675f, 1.080527f, 1.015547f, 0.952198f, 0.799171f, 1.137766f, 0.973117f};

namespace {
// Turns an impulse on a wheel into a change of its vertical speed by one multiplication. The four
// wheels share this mass.
constexpr float kInverseWheelMass = 1.0f / KtCarDrivetrain::kWheelMass;
}

// Clears spin, assist flags and per-run sums. Travel, slip speeds and the impulse sums keep their
// values. A ground level of -1000 lies far below the suspension's reach, so a wheel has no contact
// until a real level is written.
void KtCarDrivetrain::reset() {
  for (KtWheelDynamics& w : wheels) {
    w.spin = 0.0f;
    w.spinSum = w.lateralSlipSum = w.longitudinalSlipSum = 0.0f;
    w.absActive = w.absReported = 0;
    w.airBlend = 0.0f;
    w.groundLevel = -1000.0f;
    w.reciprocalHardness = 1.0f;
  }
  // nextSubStepFactor advances before it reads, so the first factor after a reset is entry 1,
  // 1.030965.
  tableIndex = 0;
}

// Rounds down, so a step of 2.5 nominal sub-steps gives 2 longer ones. A short, zero, negative or
// NaN dt fails the comparison and gives 1, which keeps the division in runSubSteps defined.
uint32_t KtCarDrivetrain::subStepCount(float dt) {
  const float n = std::trunc(dt / kSubStep);
  return n >= 1.0f ? static_cast<uint32_t>(std::min(n, 1000.0f)) : 1u;  // a long frame stays bounded
}

// The index lives on between frames, so the unevenness runs through the whole table and does not
// restart with each frame.
float KtCarDrivetrain::nextSubStepFactor() {
  tableIndex = (tableIndex + 1) % kTableSize;
  return kSubStepTable[tableIndex];
}

// Lets the ratio in effect follow the requested one after a delay. With a delay of 0.25 and dt of
// 0.125 the second call makes the change; without the automatic clutch the first call does. Asking
// for the old ratio again cancels the wait, while a third ratio asked for midway inherits the time
// already served.
void KtCarDrivetrain::updateRatio(float r, float dt, bool automaticClutch, float autoClutchGearDelay) {
  if (ratioInEffect == r) {
    gearChangeTimer = 0.0f;
    return;
  }
  if (gearChangeTimer <= 0.0f) gearChangeTimer = automaticClutch ? autoClutchGearDelay : 0.0f;
  gearChangeTimer -= dt;
  if (gearChangeTimer <= 0.0f) ratioInEffect = r;
}

// The clutch runs from 0, fully gripping, to 1, fully released. Dividing by the ratio gives a
// torque at the wheels: 3 * 400 * (1 - 0.5) / 2 = 300. The absolute value keeps the capacity
// positive in reverse, because applyClutch chooses the sign.
void KtCarDrivetrain::updateClutchCapacity(float r, float peakRatio, float clutchMaxTorque, float clutch) {
  effectiveClutch = clutch;
  // while the box passes through a gear of ratio 0 the clutch carries nothing (no division by 0)
  clutchCapacity = r != 0.0f ? peakRatio * clutchMaxTorque * (1.0f - clutch) / std::fabs(r) : 0.0f;
}

// Converts brake torque to the spin a wheel loses per sub-step, so h must be the length of one
// sub-step. With h 0.01, torque 1500 and inertia 1.5 that is 10. The handbrake adds to the rear
// wheels, and fullBrakeStep leaves out both pedal position and handbrake.
void KtCarDrivetrain::prepareBrakes(float h, float effectiveBrake, float handbrakeTorque) {
  for (KtWheelDynamics& w : wheels) {
    const float torque = effectiveBrake * w.brakeTorque + (w.rearAxle != 0 ? handbrakeTorque : 0.0f);
    w.brakeStep = h * torque / w.inertia;
    w.fullBrakeStep = h * w.brakeTorque / w.inertia;
  }
}

// Splits dt into sub-steps, runs applyWheelForces on each and then averages spin and slip for the
// readers outside. It needs the response tables, clutch capacity and brake steps to be prepared
// beforehand. The impulse sums and stepDuration keep growing over repeated calls until
// applyContactImpulses consumes them.
void KtCarDrivetrain::runSubSteps(float dt, float engineTorque) {
  netTorque = engineTorque;
  const uint32_t n = subStepCount(dt);
  const float h = dt / static_cast<float>(n);
  stepDuration += dt;
  for (KtWheelDynamics& w : wheels) w.spinSum = w.lateralSlipSum = w.longitudinalSlipSum = 0.0f;
  meanEngineSpeed = 0.0f;
  for (uint32_t k = 0; k < n; ++k) {
    lastSubStep = h * nextSubStepFactor();
    // The second argument is the share of the step still to come. With 4 sub-steps it is 1, 0.75,
    // 0.5 and 0.25, so an early impulse moves the car further than a late one.
    applyWheelForces(lastSubStep, 1.0f - static_cast<float>(k) / static_cast<float>(n));
  }
  meanEngineSpeed /= static_cast<float>(n);
  for (KtWheelDynamics& w : wheels) {
    w.meanSpin = w.spinSum / static_cast<float>(n);
    const float a = w.lateralSlipSum / static_cast<float>(n);
    const float b = w.longitudinalSlipSum / static_cast<float>(n);
    const float m = std::sqrt(a * a + b * b);
    // loadSum holds impulses, so dividing by the gathered duration gives a mean force. The test
    // covers a run in which no time has passed.
    const float lg = (stepDuration > 0.0f ? w.loadSum / stepDuration : 0.0f) * w.grip;
    w.lateralForce = lg * a;
    w.longitudinalForce = lg * b;
    // A mean slip longer than 1 lies outside the grip circle, and the part beyond it is reported
    // as sliding. For a = 1.2 and b = 1.6, m is 2 and the excess is 0.6, 0.8 and 1.0, each times
    // lg.
    if (m > 1.0f) {
      w.sliding[0] = lg * (a - a / m);
      w.sliding[1] = lg * (b - b / m);
      w.sliding[2] = lg * (m - 1.0f);
    } else {
      w.sliding[0] = w.sliding[1] = w.sliding[2] = 0.0f;
    }
  }
}

// Drags engine and wheels towards a common speed with the full clutch capacity; only the direction
// depends on the speed difference. The ratio converts engine speed to wheel speed, so a negative
// one works for reverse without a special case.
void KtCarDrivetrain::applyClutch(float h) {
  const float q = ratioInEffect;
  if (q == 0.0f) return;
  // the clutch watches the driven wheels: the front pair of a front-driven car
  const uint32_t first = drivenCount >= 4 ? 0 : (frontDriven != 0 ? 2 : 0);
  const uint32_t count = drivenCount >= 4 ? 4 : 2;
  float s = 0.0f;
  for (uint32_t i = first; i < first + count; ++i) s += wheels[i].spin * wheels[i].relativeRadius;
  s /= static_cast<float>(count);
  const float tc = s < engineSpeed * q ? clutchCapacity : -clutchCapacity;
  engineSpeed -= tc * h * q / engineInertia;
  for (KtWheelDynamics& w : wheels) {
    // tyreForces set this flag in the previous sub-step. A wheel that spins too fast gets no
    // clutch torque until its slip has fallen.
    if (w.atcActive != 0) continue;
    const float dw = tc * w.driveShare * h / w.inertia;
    // Slip speed is carried along and not recomputed from spin, so a change of spin needs the
    // opposite change of slip speed, scaled by the radius. The differentials and brakes follow the
    // same rule.
    w.spin += dw;
    w.longitudinalSlipSpeed -= dw * w.radius;
  }
}

// Takes spin from the faster wheel and gives it to the slower with equal and opposite torque, each
// divided by that wheel's own inertia. The lock rises linearly between the two rates: with 2 and
// 10, a difference of 6 locks by half.
void KtCarDrivetrain::differential(uint32_t a, uint32_t b, float k, float h, float noEffect, float fullEffect,
                                   float maxTorque) {
  KtWheelDynamics& wa = wheels[a];
  KtWheelDynamics& wb = wheels[b];
  const float x = wb.spin * wb.relativeRadius - wa.spin * wa.relativeRadius;
  const float s = x > 0.0f ? 1.0f : -1.0f;
  // Equal rates would divide by zero, so they act as a plain switch at that rate.
  const float lock = fullEffect != noEffect ? std::clamp((std::fabs(x) - noEffect) / (fullEffect - noEffect), 0.0f, 1.0f)
                                            : (std::fabs(x) >= fullEffect ? 1.0f : 0.0f);
  const float m = lock * k * differentialFactor * h * s * maxTorque;
  const float da = m / wa.inertia, db = -m / wb.inertia;
  wa.spin += da;
  wa.longitudinalSlipSpeed -= da * wa.radius;
  wb.spin += db;
  wb.longitudinalSlipSpeed -= db * wb.radius;
}

// Couples the rear pair, the front pair and then the two axles, so the centre stage sees spins the
// first two have already changed. The strength grows with engine torque and fades as the clutch
// opens. A maximum torque of 0 disables a stage.
void KtCarDrivetrain::applyDifferentials(float h) {
  const float q = ratioInEffect;
  if (q == 0.0f || params == nullptr) return;  // neutral couples nothing
  const KtHandlingParameterSet& p = *params;
  const float k = 0.005f * std::fabs(netTorque) * (1.0f - effectiveClutch) / std::fabs(q);
  differential(0, 1, k, h, p.rear_diff_no_effect_rate, p.rear_diff_full_effect_rate, p.rear_diff_max_torque);
  differential(2, 3, k, h, p.front_diff_no_effect_rate, p.front_diff_full_effect_rate, p.front_diff_max_torque);
  // This compares sums of two wheels, not means. Fronts at 52 and rears at 50 give 4, so the
  // centre rates are measured on that doubled scale.
  const float x = (wheels[2].spin * wheels[2].relativeRadius + wheels[3].spin * wheels[3].relativeRadius) -
                  (wheels[0].spin * wheels[0].relativeRadius + wheels[1].spin * wheels[1].relativeRadius);
  const float s = x > 0.0f ? 1.0f : -1.0f;
  const float no = p.centre_diff_no_effect_rate, full = p.centre_diff_full_effect_rate;
  const float lock = full != no ? std::clamp((std::fabs(x) - no) / (full - no), 0.0f, 1.0f) : (std::fabs(x) >= full ? 1.0f : 0.0f);
  const float m = lock * k * differentialFactor * h * s * p.centre_diff_max_torque;
  for (uint32_t i = 0; i < 4; ++i) {
    const float d = (i < 2 ? m : -m) / wheels[i].inertia;
    wheels[i].spin += d;
    wheels[i].longitudinalSlipSpeed -= d * wheels[i].radius;
  }
}

// Moves spin towards zero by brakeStep and stops there. For spin 3, step 5 and radius 0.5, slip
// first gains 2.5, then the overshoot of -2 gives back 1, leaving 1.5, which is exactly the
// surface speed lost. At standstill the two corrections cancel, so a held wheel stays put.
void KtCarDrivetrain::applyBrake(KtWheelDynamics& w) {
  if (w.absActive != 0) return;
  const float b = w.brakeStep;
  if (w.spin > 0.0f) {
    w.spin -= b;
    w.longitudinalSlipSpeed += b * w.radius;
    if (w.spin < 0.0f) {  // a brake never reverses a wheel
      w.longitudinalSlipSpeed += w.spin * w.radius;
      w.spin = 0.0f;
    }
  } else {
    w.spin += b;
    w.longitudinalSlipSpeed -= b * w.radius;
    if (w.spin > 0.0f) {
      w.longitudinalSlipSpeed += w.spin * w.radius;
      w.spin = 0.0f;
    }
  }
}

// Books an impulse on the body twice, plain for the final velocity and weighted for the position.
// The mounts of the four wheels react at once, and travel speed moves the other way because it is
// measured relative to the mount. The push on the wheel's own mass is left to the caller.
void KtCarDrivetrain::coupleImpulse(uint32_t i, float impulse, float f) {
  wheels[i].suspensionSum += impulse;
  wheels[i].suspensionWeighted += impulse * f;
  for (uint32_t j = 0; j < 4; ++j) {
    wheels[j].mountSpeed += response.suspensionToMount[i][j] * impulse;
    wheels[j].travelSpeed -= response.suspensionToMount[i][j] * impulse;
  }
}

// Works out the spring impulses of the four wheels from one common state before applying them, so
// wheel order does not affect them. Then come travel, end stops and tyre contact. The resulting
// tyreLoad is what tyreForces uses, so this must run first.
void KtCarDrivetrain::suspension(float h, float f) {
  const float rearMean = 0.5f * (wheels[0].travel + wheels[1].travel);
  const float frontMean = 0.5f * (wheels[2].travel + wheels[3].travel);
  const float e = groundScale;
  for (uint32_t i = 0; i < 4; ++i) {
    KtWheelDynamics& w = wheels[i];
    w.mountSpeed += w.chassisAcceleration * h;
    w.travelSpeed += (-w.chassisAcceleration - 9.81f * w.worldAxis.y) * h;
  }
  for (uint32_t i = 0; i < 4; ++i) {
    KtWheelDynamics& w = wheels[i];
    // Multiplied out this is (travel * e - restTravel) * stiffness, so the scale acts on the
    // travel but not on the preload. With stiffness 30000, travel 0.05 and rest -0.05, e = 1 gives
    // 3000 and e = 2 gives 4500.
    const float spring = (w.travel - (e != 0.0f ? w.restTravel / e : 0.0f)) * e * w.suspensionStiffness;
    const float u = w.travelSpeed;
    const float z = w.damperZone;
    float c;
    if (u > 0.0f) {
      c = e * w.damping;
      // Past the zone only the excess speed is damped at the fast rate, so the force has no jump
      // at z. With damping 3000, fastBump 1500, z 0.2 and u 0.4, c becomes 2250 and the force 900,
      // which is 600 plus 300. Rebound does the same with the sign of u turned.
      if (u > z && w.damping != 0.0f) {
        const float r = w.fastBump / w.damping;
        c = e * w.damping * (r + (1.0f - r) * z / u);
      }
    } else {
      c = e * w.slowRebound;
      if (-u > z && w.slowRebound != 0.0f) {
        const float r = w.fastRebound / w.slowRebound;
        c = e * w.slowRebound * (r + (1.0f - r) * z / -u);
      }
    }
    // Only the departure from the axle's mean counts, so both wheels rising together feel nothing.
    // Travels of 0.06 and 0.02 give +0.02 and -0.02.
    const float roll = (w.travel - (i < 2 ? rearMean : frontMean)) * w.antiRoll;
    // The spring part is cut at zero because it can push but not pull. Damper and roll parts may
    // still make the total negative.
    w.suspensionImpulse = h * (std::max(0.0f, spring) + c * u + roll);
  }
  // Chooses whether travel advances with the speed before or after the spring impulses. Either way
  // it advances once per sub-step.
  const bool early = params != nullptr && params->switch_h != 0;
  if (early)
    for (KtWheelDynamics& w : wheels) w.travel += w.travelSpeed * h;
  for (uint32_t i = 0; i < 4; ++i) {
    coupleImpulse(i, wheels[i].suspensionImpulse, f);
    wheels[i].travelSpeed -= wheels[i].suspensionImpulse * kInverseWheelMass;
  }
  for (uint32_t i = 0; i < 4; ++i) {
    KtWheelDynamics& w = wheels[i];
    w.tyreLoad = 0.0f;
    if (!early) w.travel += w.travelSpeed * h;
    // The level is measured from the mount, so it rises when the mount sinks.
    w.groundLevel = w.groundLevel - w.mountSpeed * h + w.groundSpeed * h;
    const float stopResponse = response.suspensionToMount[i][i] + kInverseWheelMass;
    if (w.travel > w.maxHeight) {
      w.travel = w.maxHeight;
      if (w.travelSpeed > 0.0f) {
        // The response is the relative speed gained per unit impulse by mount and wheel together,
        // so this impulse just ends the motion into the stop. A speed of 0.5 with a response of
        // 0.025 needs 20. At the lower stop the impulse is negative.
        coupleImpulse(i, w.travelSpeed / stopResponse, f);
        w.travelSpeed = 0.0f;
      }
    }
    if (w.travel < w.minHeight) {
      w.travel = w.minHeight;
      if (w.travelSpeed < 0.0f) {
        coupleImpulse(i, w.travelSpeed / stopResponse, f);
        w.travelSpeed = 0.0f;
      }
    }
    const float d = w.groundLevel - w.travel;
    // A wheel above the ground keeps the zero load set earlier, so tyreForces gives it no grip.
    if (d < 0.0f) continue;
    w.contact = 1;
    const float rel = w.groundSpeed - w.mountSpeed - w.travelSpeed;
    // A tyre cannot pull on the road, so a fast rebound is cut at zero. This impulse moves the
    // wheel alone; the body feels it later through the spring.
    float q = std::max(0.0f, (d * w.tyreSpring + rel * w.tyreDamping) * h);
    w.travelSpeed += q * kInverseWheelMass;
    // Beyond this depth the tyre counts as solid. The wheel is set back to the limit and the
    // approach speed is removed by an impulse, which also goes into hardSum and so reaches the
    // body directly.
    if (d > w.peakTyreDepth) {
      w.travel = w.groundLevel - w.peakTyreDepth;
      if (rel > 0.0f) {
        const float p = rel / (response.groundToGround[i][i] + kInverseWheelMass);
        q += p;
        w.travelSpeed += p * kInverseWheelMass;
        for (uint32_t j = 0; j < 4; ++j) wheels[j].groundSpeed -= response.groundToGround[i][j] * p;
        w.hardSum += p;
        w.hardWeighted += p * f;
      }
    }
    w.loadSum += q;
    w.tyreLoad = q;
  }
}

// Turns slip into tyre impulses. Slip is scaled so that 1 is the edge of grip, then the assist
// flags are set for the next sub-step, and the slip is finally limited and multiplied by load and
// grip.
void KtCarDrivetrain::tyreForces(KtWheelDynamics& w, float h) {
  const KtHandlingParameterSet* p = params;
  w.lateralDeflection = std::clamp(w.lateralDeflection - w.lateralSlipSpeed * h, -kDeflectionLimit, kDeflectionLimit);
  w.longitudinalDeflection =
      std::clamp(w.longitudinalDeflection - w.longitudinalSlipSpeed * h, -kDeflectionLimit, kDeflectionLimit);
  // The floor of 1 keeps the slip ratio finite for a standing wheel.
  const float v = std::max(1.0f, std::fabs(w.spin * w.radius));
  // With tangent 0.1, hardness factor 1 and surface speed 20, u is 2, so a slip speed of 1 uses
  // half the grip. A doubled factor needs twice the slip for the same force.
  const float u = w.peakSlipTangent * w.reciprocalHardness * v;
  float sx = u != 0.0f ? w.lateralSlipSpeed / u : 0.0f;
  float sy = u != 0.0f ? w.longitudinalSlipSpeed / std::fabs(u) : 0.0f;
  if (v < 10.0f) {
    // slowly the tyre's deflection decides instead of the slip
    const float t = std::clamp((10.0f - v) * 0.5f, 0.0f, 1.0f);
    // The blend is 0 at surface speed 10, half at 9 and full from 8 down. Deflection grows against
    // the slip, so subtracting it gives a force that can hold a car whose slip speed is nearly
    // zero.
    const float tx = std::clamp(w.lateralSlipSpeed - w.lateralDeflection / kDeflectionLimit, -1.0f, 1.0f);
    const float ty = std::clamp(w.longitudinalSlipSpeed - w.longitudinalDeflection / kDeflectionLimit, -1.0f, 1.0f);
    sx += t * (tx - sx);
    sy += t * (ty - sy);
  }
  // The longitudinal room left in the unit circle: sideways slip of 0.6 leaves 0.8.
  const float l = sx * sx > 1.0f ? 0.0f : std::sqrt(1.0f - sx * sx);
  const float absThreshold = p != nullptr ? p->abs_strength : 1000000.0f;
  const float atcThreshold = p != nullptr ? p->atc_strength : 1000000.0f;
  // Positive slip means the wheel turns slower than the road passes. The flag makes applyBrake
  // skip this wheel next time, and the handbrake suppresses it so that the wheels can lock.
  if (sy > std::max(l, absThreshold) && w.spin > 0.0f && handbrake == 0) {
    w.absActive = 1;
    if (w.brakeStep != 0.0f) w.absReported = 1;
  } else {
    w.absActive = 0;
  }
  if (sy < -std::max(l, atcThreshold) && w.spin > 0.0f) {
    w.atcActive = 1;
    w.atcReported = 1;
  } else {
    w.atcActive = 0;
  }
  // The sums take the slip before it is limited, because runSubSteps needs the excess to report
  // sliding.
  w.lateralSlipSum += sx;
  w.longitudinalSlipSum += sy;
  w.spinSum += w.spin;
  const float m2 = sx * sx + sy * sy;
  if (m2 > 1.0f) {
    const float m = std::sqrt(m2);
    const float drop = p != nullptr ? p->skidding_grip_drop : 0.0f;
    // Brings the slip back to the circle and lowers grip until m reaches 2. For m = 1.5 and a drop
    // of 0.2 the remaining length is 0.9.
    const float scale = (1.0f - drop * std::clamp(m - 1.0f, 0.0f, 1.0f)) / m;
    sx *= scale;
    sy *= scale;
  }
  // tyreLoad is already an impulse, so h must not be multiplied in again.
  w.lateralImpulse = -(w.tyreLoad * sx) * w.grip;
  w.longitudinalImpulse = -(w.tyreLoad * sy) * w.grip;
}

// Runs one sub-step in fixed order: engine, clutch, differentials and brakes change spin, the
// suspension finds the load, and the tyres answer to both. Tyre impulses are computed for the four
// wheels before any is fed back, so they share one state.
void KtCarDrivetrain::applyWheelForces(float h, float f) {
  engineSpeed += netTorque * h / engineInertia;
  applyClutch(h);
  applyDifferentials(h);
  for (KtWheelDynamics& w : wheels) applyBrake(w);
  suspension(h, f);
  for (KtWheelDynamics& w : wheels) tyreForces(w, h);
  meanEngineSpeed += engineSpeed;
  for (uint32_t i = 0; i < 4; ++i) {
    KtWheelDynamics& w = wheels[i];
    const float fx = w.lateralImpulse, fy = w.longitudinalImpulse, j = w.suspensionImpulse;
    w.lateralSum += fx;
    w.lateralWeighted += fx * f;
    w.longitudinalSum += fy;
    w.longitudinalWeighted += fy * f;
    for (uint32_t k = 0; k < 4; ++k) {
      // The spring impulse is missing here because coupleImpulse has already applied it to the
      // mounts. Its effect on the two slip speeds is added below.
      const float mount = response.lateralToMount[i][k] * fx + response.longitudinalToMount[i][k] * fy;
      wheels[k].mountSpeed += mount;
      wheels[k].travelSpeed -= mount;
      wheels[k].lateralSlipSpeed += response.suspensionToLateral[i][k] * j + response.lateralToLateral[i][k] * fx +
                                    response.longitudinalToLateral[i][k] * fy;
      wheels[k].longitudinalSlipSpeed += response.suspensionToLongitudinal[i][k] * j +
                                         response.lateralToLongitudinal[i][k] * fx +
                                         response.longitudinalToLongitudinal[i][k] * fy;
    }
    // The road's reaction on the wheel: a braking force is negative and therefore speeds the wheel
    // up.
    const float dw = -(fy * w.radius) / w.inertia;
    w.spin += dw;
    w.longitudinalSlipSpeed -= dw * w.radius;
  }
}

// Measures how a unit impulse at wheel i changes the speeds at wheel j by trying it on a copy of
// the body. The sub-steps can then couple the wheels with table lookups. The tables hold for the
// given pose and inertia, so they must be rebuilt when these change.
void KtCarDrivetrain::computeResponse(const KtCarBodyState& body, const KtWheelFrames& frames) {
  using KtPhysicsMath::dot3;
  using KtPhysicsMath::scale;
  using KtPhysicsMath::sub;
  // Velocity changes are linear in the impulse, so the probe's size cancels in the division.
  // Scaling it by mass gives the same small speed change for light and heavy cars.
  const float probe = 0.0001f * body.mass;
  KtVector4 before[4];
  for (uint32_t j = 0; j < 4; ++j) before[j] = KtCarGroundContact::pointVelocity(body, frames.point[j]);
  const KtVector4* directions[3] = {frames.axis, frames.side, frames.forward};
  float (*toMount[3])[4] = {response.suspensionToMount, response.lateralToMount, response.longitudinalToMount};
  float (*toLateral[3])[4] = {response.suspensionToLateral, response.lateralToLateral, response.longitudinalToLateral};
  float (*toLongitudinal[3])[4] = {response.suspensionToLongitudinal, response.lateralToLongitudinal,
                                   response.longitudinalToLongitudinal};
  for (uint32_t kind = 0; kind < 3; ++kind) {
    for (uint32_t i = 0; i < 4; ++i) {
      // A fresh copy per probe keeps the impulses from adding up and leaves the real body
      // untouched.
      KtCarBodyState copy = body;
      KtCarGroundContact::applyImpulseAtPoint(copy, frames.point[i], scale(directions[kind][i], probe));
      for (uint32_t j = 0; j < 4; ++j) {
        const KtVector4 dv = sub(KtCarGroundContact::pointVelocity(copy, frames.point[j]), before[j]);
        toMount[kind][i][j] = dot3(dv, frames.axis[j]) / probe;
        toLateral[kind][i][j] = dot3(dv, frames.side[j]) / probe;
        toLongitudinal[kind][i][j] = dot3(dv, frames.forward[j]) / probe;
      }
    }
  }
  // the ground is the static world: a hard contact does not move it
  for (auto& row : response.groundToGround)
    for (float& v : row) v = 0.0f;
}

// Moves the origin along the linear velocity and turns the three axis columns about the angular
// velocity. The turn is a true rotation, so axis lengths are kept: speed 2 for 0.5 turns by 1
// radian.
void KtCarDrivetrain::integrateTransform(KtMatrix4& m, const KtVector4& linear, const KtVector4& angular, float dt) {
  m.col[3] = {m.col[3].x + linear.x * dt, m.col[3].y + linear.y * dt, m.col[3].z + linear.z * dt, 1.0f};
  const float speed = KtPhysicsMath::length3(angular);
  // Written as a negation so that NaN also leaves here. A tiny speed has no usable direction to
  // divide out.
  if (!(speed > 1e-17f)) return;
  const KtVector4 k = KtPhysicsMath::scale(angular, 1.0f / speed);
  const float angle = speed * dt, c = std::cos(angle), s = std::sin(angle);
  for (int r = 0; r < 3; ++r) {
    const KtVector4 v = m.col[r];
    const KtVector4 kv = KtPhysicsMath::cross(k, v);
    const float kd = KtPhysicsMath::dot3(k, v) * (1.0f - c);
    m.col[r] = {v.x * c + kv.x * s + k.x * kd, v.y * c + kv.y * s + k.y * kd, v.z * c + kv.z * s + k.z * kd, 0.0f};
  }
}

// Hands the gathered impulses to the body in two passes: weighted ones find the velocity that
// moves the transform, then the full ones set the final velocity. Both use the contact points from
// the start of the step.
void KtCarDrivetrain::applyContactImpulses(KtCarBodyState& body, KtMatrix4& transform, const KtWheelFrames& frames,
                                           const KtMatrix4* tyreInverseInertia) {
  using KtPhysicsMath::scale;
  const KtCarBodyState kept = body;
  auto apply = [&](KtCarBodyState& state, uint32_t i, float vertical, float lateral, float longitudinal) {
    KtCarGroundContact::applyImpulseAtPoint(state, frames.point[i], scale(frames.axis[i], vertical));
    // Only the two tyre directions use the other inertia. The body's own must return before the
    // next wheel's vertical impulse.
    const KtMatrix4 own = state.inverseInertia;
    if (tyreInverseInertia != nullptr) state.inverseInertia = *tyreInverseInertia;
    KtCarGroundContact::applyImpulseAtPoint(state, frames.point[i], scale(frames.side[i], lateral));
    KtCarGroundContact::applyImpulseAtPoint(state, frames.point[i], scale(frames.forward[i], longitudinal));
    state.inverseInertia = own;
  };
  // each impulse moves the position only for the part of the step that followed it
  for (uint32_t i = 0; i < 4; ++i) {
    KtWheelDynamics& w = wheels[i];
    apply(body, i, w.suspensionWeighted + w.hardWeighted, w.lateralWeighted, w.longitudinalWeighted);
    w.suspensionWeighted = w.hardWeighted = w.lateralWeighted = w.longitudinalWeighted = 0.0f;
  }
  integrateTransform(transform, body.linearVelocity, body.angularVelocity, stepDuration);
  // Drops the velocity of the first pass, otherwise the impulses would count twice.
  body = kept;
  for (uint32_t i = 0; i < 4; ++i) {
    KtWheelDynamics& w = wheels[i];
    apply(body, i, w.suspensionSum + w.hardSum, w.lateralSum, w.longitudinalSum);
    w.suspensionSum = w.hardSum = w.lateralSum = w.longitudinalSum = w.loadSum = 0.0f;
  }
  // Must follow integrateTransform, which needs the duration. Together with the cleared sums it
  // starts the next gathering period.
  stepDuration = 0.0f;
}
