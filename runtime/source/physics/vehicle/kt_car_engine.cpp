// The engine step, the assist modes, the gearbox ratios and the queues.
#include "physics/vehicle/kt_car_engine.h"

#include "physics/vehicle/kt_car_random.h"
#include "physics/vehicle/kt_handling_parameter_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Simulates an engine that reads a 32-point curve at its current speed, mixes the result with
// friction by throttle and returns it divided by that speed. setup loads the constants and must
// come before step, while init and reset only restore running state. step reads speed but does not
// advance it, so its caller has to apply the output. Vibration, misfires and the starter draw from
// one random generator, so the order of draws is part of the result. Small helpers choose the
// assist flags, load the gear ratios and hold a short queue.
void KtCarEngine::init() {
  speed = crankAngle = throttleFactor = coughTimer = timeAccumulator = smoothedOutput = 0.0f;
  shake[0] = shake[1] = Oscillator{};
  stalled = 0;
  outputScale[0] = outputScale[1] = 1.0f;
}

// Also restores the friction, starter and limit values that init leaves alone. Constants loaded by
// setup survive both.
void KtCarEngine::reset() {
  init();
  frictionScale[0] = frictionScale[1] = 1.0f;
  starterFactor = 1.0f;
  limit = 9999.0f;
}

void KtCarEngine::setup(const KtHandlingParameterSet& p) {
  memcpy(curve, p.curve_table, sizeof(curve));
  curveStep = p.curve_table_step;
  inertia = p.engine_inertia;
  idleRate = p.idle_rate;
  friction = p.engine_friction;
  turbo = p.turbo_fitted;
  revLimit = p.rev_limit;
  layout = p.engine_layout;
  starterStrength = p.starter_motor_strength_multiple;
  weatherPowerMultiple = p.weather_power_multiple;
  reserveDivisor = p.int_setting_b;
  reserveScale = p.int_setting_c;
  peakRatio = 0.0f;
  peakValue = 0.0f;
  // Starts at 1 because point 0 stands for zero speed and would divide by zero. With a step of 50,
  // a value of 40000 at point 4 gives a ratio of 200.
  for (int32_t i = 1; i < 32; ++i) {
    peakRatio = std::max(peakRatio, curve[i] / (static_cast<float>(i) * curveStep));
    peakValue = std::max(peakValue, curve[i]);
  }
}

float KtCarEngine::torqueAt(float speedIn) const {
  const float x = speedIn / curveStep;
  if (!(x >= 0.0f && x <= 31.0f)) return 0.0f;  // NaN too
  // Capped at 30 so that i + 1 stays in the table; x = 31 then yields the last point exactly. With
  // a step of 50, speed 125 lies halfway between points 2 and 3.
  const int32_t i = std::min(static_cast<int32_t>(x), 30);
  // A zero point starts an empty stretch of the curve, so there is no ramp up from it.
  if (curve[i] == 0.0f) return 0.0f;
  return curve[i] + (curve[i + 1] - curve[i]) * (x - static_cast<float>(i));
}

// Turns a rate per second into a bound for a 9-bit random number. Rate 15 and dt 0.01 give 76, and
// the inclusive test then accepts 77 of 512 values.
int32_t KtCarEngine::kickThreshold(float rate, float dt) { return static_cast<int32_t>(rate * dt * 512.0f); }

// A damped spring that gets random kicks of up to 0.15 and rebounds from its limits with 80
// percent of its speed. A kick costs a second random draw.
void KtCarEngine::stepOscillator(Oscillator& o, float rate, float dt, KtCarRandom& random) const {
  o.velocity = (1.0f - 4.0f * dt) * o.velocity - 9.0f * o.position * dt;
  if ((random.nextRandom() & 511) <= kickThreshold(rate, dt))
    o.velocity += 0.15f * (static_cast<float>(random.nextRandom() & 255) - 127.5f) / 127.5f;
  o.position += o.velocity * dt;
  if (o.position > 0.00375f) {
    o.position = 0.00375f;
    o.velocity = -0.8f * std::fabs(o.velocity);
  } else if (o.position < -0.00375f) {
    o.position = -0.00375f;
    o.velocity = 0.8f * std::fabs(o.velocity);
  }
  // Cleared after the draws, so the random sequence advances even while the engine is below idle.
  if (speed < 0.99f * idleRate) o = Oscillator{};
}

// Opposes the rotation, so a backward-turning engine gets a positive value. With an idle speed of
// 100, speeds of 30, 80 and 150 count as 30, 20 and 50.
float KtCarEngine::frictionTorque(float x) const {
  const float f = friction * 3000.0f * frictionScale[0] * frictionScale[1];
  if (x <= 0.0f) return f * std::fabs(x) / 30.0f;
  // vanishes at standstill and at the idle speed
  return -f * std::min(std::fabs(x), std::fabs(x - idleRate)) / 30.0f;
}

float KtCarEngine::step(float dt, KtCarEngineDrive& drive, KtCarRandom& random) {
  stepOscillator(shake[0], 15.0f, dt, random);
  stepOscillator(shake[1], 25.0f, dt, random);
  if (coughTimer > 0.0f) coughTimer -= dt;
  // The chance grows with dt, so the misfire rate hardly depends on step length. A cough lasts
  // 0.02 to 0.08 and does not shorten one already running.
  if (drive.engineCutoutScale > 0.0f &&
      static_cast<float>(random.nextRandom() & 1023) < 1024.0f * 2.2f * dt * drive.engineCutoutScale)
    coughTimer = std::max(coughTimer, 0.02f + 0.06f * static_cast<float>(random.nextRandom() & 255) / 255.0f);
  const bool overLimit = speed > revLimit;
  throttleFactor = overLimit || coughTimer > 0.0f ? 0.0f : drive.throttle;
  timeAccumulator = overLimit ? 0.0f : timeAccumulator + dt;
  // The curve gives nothing for negative speed, so a car rolling back in first uses the peak
  // value.
  const float torque = drive.rollingBackInFirst != 0 ? peakValue : torqueAt(speed);

  const float w = speed;
  // Below 90 percent of idle the throttle has no effect, which leaves the start to the starter.
  const float th = w < 0.9f * idleRate ? 0.0f : throttleFactor;
  const float t1 = torque * drive.powerFactor * outputScale[0] * outputScale[1] * weatherPowerMultiple;
  // a handling file without int_setting_b has no reserve term (it would divide by zero)
  const float reserveTerm = reserveDivisor != 0.0f ? drive.reserve / reserveDivisor * reserveScale : 0.0f;
  float t2 = t1 / drive.powerDivisor / (1.0f + reserveTerm);
  if (drive.boostRunning != 0) t2 *= 2.0f;
  t2 *= drive.driveFactor;
  float output;
  const bool cannotRun = drive.reserve == 0.0f || stalled != 0;
  if (cannotRun) {
    // Adding the idle speed shifts the curve so that friction no longer vanishes at idle, and a
    // dead engine runs down to standstill.
    output = 5.0f * inertia * frictionTorque(w + idleRate) / std::max(20.0f, std::fabs(w));
    drive.throttle = 0.0f;
    drive.starter = 0;
  } else {
    // Full throttle uses power alone, closed throttle friction alone. The floor of 20 limits the
    // output near standstill.
    output = (t2 * th + 5.0f * inertia * frictionTorque(w) * (1.0f - th)) / std::max(20.0f, std::fabs(w));
    if (drive.starter != 0 && w < 1.25f * idleRate) {
      output = std::max(output, starterStrength * inertia * 333.33f * starterFactor);
      // A new random strength from 0.4 to 1.6 takes effect in the next step and makes slow
      // cranking uneven.
      if (w < 0.3125f * idleRate) starterFactor = 0.4f + 1.2f * static_cast<float>(random.nextRandom() & 255) / 255.0f;
    }
  }
  crankAngle += speed * dt;
  if (!std::isfinite(crankAngle) || std::fabs(crankAngle) > 1.0e6f) crankAngle = 0.0f;  // keeps the folding bounded
  while (crankAngle > 3141.59f) crankAngle -= 3141.59f;
  while (crankAngle < -3141.59f) crankAngle += 3141.59f;
  // Clamped so that a dt above a third takes the new output whole and does not overshoot.
  const float k = std::clamp(3.0f * dt, 0.0f, 1.0f);
  smoothedOutput = k * output + (1.0f - k) * smoothedOutput;
  return output;
}

// A mode outside 0 to 4 leaves the current flags unchanged.
void KtCarAssistModes::select(int32_t mode) {
  static const uint8_t kModes[5][3] = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}};
  if (mode < 0 || mode > 4) return;
  automaticGearbox = kModes[mode][0];
  automaticClutch = kModes[mode][1];
  swapPedalsInReverse = kModes[mode][2];
}

// Reads a full table from source. The highest positive slot from 10 down to 2 sets the count, even
// with gaps below it. Otherwise the count is 1, or 0 when slot 0 is positive and slot 1 is not.
void KtCarGearbox::setupRatios(const float* source) {
  memcpy(ratios, source, sizeof(ratios));
  gearCount = 0;
  for (int32_t slot = 10; slot >= 2 && gearCount == 0; --slot)
    if (ratios[slot] > 0.0f) gearCount = slot;
  if (gearCount == 0) gearCount = !(ratios[0] > 0.0f) || ratios[1] > 0.0f ? 1 : 0;
  currentRatio = ratios[1];
}

// A full queue refuses the value and keeps its contents, so the caller must check the result.
bool KtCarQueue4::push(int32_t value) {
  if (count >= 4) return false;
  values[count++] = value;
  return true;
}
