// Steering update of a simulated car.
#include "physics/vehicle/kt_car_steering.h"

#include "physics/vehicle/kt_car_wheel.h"
#include "physics/vehicle/kt_handling_parameter_set.h"

#include <algorithm>
#include <cmath>

namespace {
// The max absorbs a sine that rounding or a caller pushed past 1, which would otherwise give NaN.
// The cosine is non-negative, so angles rebuilt from a sine stay within a quarter turn.
float cosineOf(float sine) { return std::sqrt(std::max(0.0f, 1.0f - sine * sine)); }

void setSine(KtCarWheel& w, float sine) {
  w.steerSin = sine;
  w.steerCos = cosineOf(sine);
}

// The angle whose cotangent is m, with a non-negative cosine.
void setCotangent(KtCarWheel& w, float m) {
  const float r = std::sqrt(m * m + 1.0f);
  w.steerSin = (m < 0.0f ? -1.0f : 1.0f) / r;
  w.steerCos = std::fabs(m) / r;
}

// Adds angle to the wheel's present steering with the angle-sum formulas. The new cosine waits in
// a local because the sine still needs the old one.
void turn(KtCarWheel& w, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float cosine = w.steerCos * c - w.steerSin * s;
  w.steerSin = w.steerSin * c + w.steerCos * s;
  w.steerCos = cosine;
}
} // namespace

// Shapes the stick by a power, then scales it by a lock that may depend on speed. A pad_linearity
// of 1 gives exponent 2, so input 0.5 becomes 0.25; -1 gives exponent 0.5 and about 0.71. The sign
// is put back separately because pow gets the magnitude.
float KtCarSteering::padAngle(const KtCarSteeringInput& car, const KtHandlingParameterSet& p, float input) {
  const float e = p.pad_linearity >= 0.0f ? 1.0f + p.pad_linearity : 1.0f / (1.0f - p.pad_linearity);
  const float shaped = (input < 0.0f ? -1.0f : 1.0f) * std::pow(std::fabs(input), e);
  float lock = car.maxLock;
  if (p.pad_lock_table_present != 0 && p.pad_lock_table_step != 0.0f) {
    const float x = car.speed / p.pad_lock_table_step;
    const float whole = std::isfinite(x) ? std::trunc(x) : 0.0f;
    const int32_t i = static_cast<int32_t>(std::clamp(whole, 0.0f, 23.0f));
    // Past either end the table holds its end value. With step 10, speed 25 gives x = 2.5, halfway
    // between entries 2 and 3; the last pair read is 23 and 24.
    const float f = whole < 0.0f ? 0.0f : (whole > 23.0f ? 1.0f : x - whole);
    lock = p.pad_lock_table[i] + (p.pad_lock_table[i + 1] - p.pad_lock_table[i]) * f;
  }
  lock = std::max(lock, p.pad_min_lock);
  return shaped * lock;
}

// Moves car.selfSteer towards a target at a limited rate and adds it to the player's angle. The
// value carries over between updates, so the correction builds up and unwinds gradually instead of
// jumping.
float KtCarSteering::selfSteer(KtCarSteeringInput& car, const KtHandlingParameterSet& p, float angle, float dt) {
  const float course = car.frontAxleCourseAngle;
  const float slide = std::fabs(course);
  float target = 0.0f, weight = 0.0f;
  // with switch b the self-steer only acts while the player's hands are off
  const bool handsOff = car.effectiveSteering == 0.0f;
  if (car.padSteering != 0 && (p.selfsteer_switch_b == 0 || handsOff) && slide > p.selfsteer_lowangle_threshold) {
    const float span = p.selfsteer_angle_threshold - p.selfsteer_lowangle_threshold;
    weight = span > 0.0f ? std::clamp((slide - p.selfsteer_lowangle_threshold) / span, 0.0f, 1.0f) : 1.0f;
    float share = car.speed >= p.selfsteer_speed_threshold ? 1.0f : std::clamp(p.selfsteer_low_speeds, 0.0f, 1.0f);
    // the player already steers further than the slide: no need
    if (std::fabs(angle) >= slide && angle * course >= 0.0f) share *= 1.0f - std::clamp(p.selfsteer_only_when_needed, 0.0f, 1.0f);
    // the player steers against the slide: the self-steer would not be a correction
    if (angle * course < 0.0f) share *= 1.0f - std::clamp(p.selfsteer_only_if_correcting, 0.0f, 1.0f);
    // Aims the sum of player angle and self-steer at the course angle; with weight and share at 1
    // it would reach it exactly.
    target = (course - angle) * weight * share;
  }
  const float low = std::max(0.0f, p.selfsteer_min_return_rate);
  const float high = std::max(low, p.selfsteer_max_return_rate);
  // weight also sets the speed of change: near the low threshold the correction moves at the low
  // rate, in a full slide at the high one.
  const float most = (low + (high - low) * weight) * dt;
  car.selfSteer = std::clamp(target, car.selfSteer - most, car.selfSteer + most);
  // The value feeds the next update, so a non-finite one would otherwise stay for good.
  if (!std::isfinite(car.selfSteer)) car.selfSteer = 0.0f;
  return angle + car.selfSteer;
}

// Works out the wheel angles in a fixed order: player input and self-steer, front geometry, rear
// steer, toe, rate limit, then the drawn angles. Wheels 0 and 1 are rear, 2 and 3 front. Held
// wheels are put back last, so they override everything before.
void KtCarSteering::updateSteering(KtCarSteeringInput& car, const KtHandlingParameterSet& p, KtCarWheel* wheels, float dt) {
  if (car.wobbleScale > 0.0f) {
    const float t = car.runningTime;
    car.effectiveSteering += std::clamp(car.speed / 5.0f, 0.0f, 1.0f) * (0.5f * car.wobbleScale + 0.5f) *
                             -std::fabs(std::sin(8.0f * t) * std::sin(5.3f * t)) * 0.14f;
  }
  car.effectiveSteering = std::clamp(car.effectiveSteering, -1.0f, 1.0f);
  float keptCos[4], keptSin[4];
  for (int i = 0; i < 4; ++i) {
    keptCos[i] = wheels[i].steerCos;
    keptSin[i] = wheels[i].steerSin;
  }
  float angle = car.effectiveSteering * car.maxLock;
  if (car.padSteering != 0) angle = selfSteer(car, p, padAngle(car, p, car.effectiveSteering), dt);
  angle = std::clamp(angle, -std::fabs(car.maxLock), std::fabs(car.maxLock));

  // Near zero the cotangent below would blow up, so the wheels are set straight directly.
  if (std::fabs(angle) <= 1e-7f) {
    for (int i = 0; i < 4; ++i) setSine(wheels[i], 0.0f);
  } else {
    const float k = 1.0f / std::tan(angle);
    // Both front wheels should roll about one turning centre, so their cotangents differ by track
    // / wheelbase. With track 1.5 and wheelbase 2.5 the spread is 0.3: a cotangent of 2 becomes
    // 2.3 and 1.7, about 23.5 and 30.5 degrees.
    const float spread = car.wheelbase > 0.0f ? car.track / (2.0f * car.wheelbase) : 0.0f;
    setCotangent(wheels[3], k + spread);
    setCotangent(wheels[2], k - spread);
    for (int i = 2; i < 4; ++i) {
      const float factor = car.lockFactor[i - 2];
      const float most = factor * std::tan(car.maxLock);
      if (factor < 1.0f && std::fabs(wheels[i].steerSin) > most)
        setSine(wheels[i], wheels[i].steerSin < 0.0f ? -most : most);
    }
    if (car.rearSteerMode == 1 && car.speed < 15.0f) {
      // The rear wheels turn against the front ones, fully at standstill and fading to nothing at
      // 15; speed 5 leaves two thirds.
      const float q = 1.0f - car.speed / 15.0f;
      setSine(wheels[0], -q * wheels[2].steerSin);
      setSine(wheels[1], -q * wheels[3].steerSin);
    } else {
      setSine(wheels[0], 0.0f);
      setSine(wheels[1], 0.0f);
    }
  }
  for (int i = 0; i < 4; ++i) {
    const float toe = (i < 2 ? p.toe_in_rear : p.toe_in_front) - car.steeringOffset[i];
    if (toe != 0.0f) turn(wheels[i], toe);
  }

  if (car.padSteering != 0 && p.low_speed_steering_rate != 0.0f && p.high_speed_steering_rate != 0.0f) {
    const float span = p.high_speed_for_steering_rate - p.low_speed_for_steering_rate;
    const float blend = span != 0.0f ? std::clamp((car.speed - p.low_speed_for_steering_rate) / span, 0.0f, 1.0f)
                                     : (car.speed >= p.high_speed_for_steering_rate ? 1.0f : 0.0f);
    // The largest change of the steering sine in this update, before the multipliers for
    // direction.
    const float a = (p.low_speed_steering_rate + (p.high_speed_steering_rate - p.low_speed_steering_rate) * blend) * dt;
    const float course = std::sin(car.frontAxleCourseAngle);
    for (int i = 0; i < 4; ++i) {
      KtCarWheel& w = wheels[i];
      const float prev = w.previousSteerSin;
      // a move towards the centre uses the centre multiplier
      float lower = prev > 0.0f ? a * p.steering_rate_to_centre_mult : a;
      float upper = prev > 0.0f ? a : a * p.steering_rate_to_centre_mult;
      if (prev > course) lower *= p.steering_rate_to_desired_mult;
      else upper *= p.steering_rate_to_desired_mult;
      setSine(w, std::clamp(w.steerSin, prev - lower, prev + upper));
    }
  }
  // Stored before the hold below, so for a held wheel the next rate limit starts from the computed
  // sine, not the restored one.
  for (int i = 0; i < 4; ++i) wheels[i].previousSteerSin = wheels[i].steerSin;

  const float step = 5.0f * dt * (car.padSteering != 0 ? car.visualSteeringFactor : 1.0f);
  for (int i = 0; i < 4; ++i) {
    KtCarWheel& w = wheels[i];
    const float limit = std::fabs(w.visualXvLimit);
    float v = std::clamp(w.steerSin, w.visualSteerSin - step, w.visualSteerSin + step);
    // Clamped after the rate step, so the drawn limit wins even when it forces a larger jump.
    v = std::clamp(v, -limit, limit);
    if (v != w.visualSteerSin) {
      w.visualSteerSin = v;
      w.visualSteerCos = v == 0.0f ? 1.0f : cosineOf(v);
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (car.hold[i] == 0) continue;
    wheels[i].steerCos = wheels[i].visualSteerCos = keptCos[i];
    wheels[i].steerSin = wheels[i].visualSteerSin = keptSin[i];
  }
}
