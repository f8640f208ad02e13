// The AI's input record and its steering, PID, speed and weighted-choice controllers.
#include "ai/ai_input_controllers.h"

#include "ui/utils/utils_text.h"

#include <algorithm>
#include <cmath>

// Turns a steering error and a wanted speed into the input record, and draws weighted random
// choices. Both steering controllers overwrite inputs.steer, so the last one run decides it; the
// proportional one flips the error's sign and the PID does not. The PID carries its history
// between steps, while the speed controller restarts from the kart's own inputs whenever it has a
// driver.
void AIDriverInputs::reset() {
  accelerate = brake = steer = 0.0f;
  use = holdPowerup = aimBackward = spareFlag = 0;
  aimForward = 1;
}

float AISteerController::update(AIDriverInputs& inputs, float error) {
  if (std::fabs(error) < kDeadZone) {
    value = input = 0.0f;
    inputs.steer = 0.0f;
    return 0.0f;
  }
  // With gain 40 an error of 0.01 gives a value of 0.4 and a steer of -0.4.
  value = std::clamp(error * gain, min, max);
  input = error;
  inputs.steer = -value;
  return inputs.steer;
}

void AISteerPid::setParameters(float integral, float derivative, float gainValue) {
  integralTime = integral;
  derivativeTime = derivative;
  gain = gainValue;
}

void AISteerPid::reset() { output = e0 = e1 = e2 = 0.0f; }

float AISteerPid::update(float stepDt, float error, AIDriverInputs& inputs) {
  dt = std::max(stepDt, kMinDt);
  // Oldest first: another order would overwrite an error before it is passed on.
  e2 = e1;
  e1 = e0;
  e0 = error;
  const float d = derivativeTime / dt;
  const float integral = integralTime > 0.0f ? dt / integralTime : 0.0f;
  // Works out a change of output, not the output. With both other terms off it is gain x (e0 -
  // e1), so a steady error adds nothing.
  float change = gain * (d * e2 + (-2.0f * d - 1.0f) * e1 + (d + integral + 1.0f) * e0);
  const float limit = std::fabs(gain);
  change = std::clamp(change, -limit, limit);
  output = std::clamp(output + change, -1.0f, 1.0f);
  inputs.steer = output;
  return output;
}

void AISpeedController::update(AIDriverInputs& inputs, float target, float speed, float dt) {
  float top = 0.0f, fullBrakes = 0.0f, braking = 0.0f;
  if (m_driver != nullptr) {
    throttle = m_driver->getAccelerateInput();
    brake = m_driver->getBrakeInput();
    top = m_driver->getClassValue(AITuning::kRaceSpeedTarget);
    fullBrakes = m_driver->getClassValue(AITuning::kThresholdFullBrakes);
    braking = m_driver->getClassValue(AITuning::kThresholdBraking);
  }
  if (target == top) {
    throttle = 1.0f, brake = 0.0f;  // race at full speed
  } else if (target < 0.0f) {
    throttle = 0.0f, brake = 0.5f;  // reverse
  } else {
    // Speed beyond top counts as top: at target 25, top 30 and speed 40, b is -5.
    const float b = target - std::clamp(speed, -std::fabs(top), std::fabs(top));
    if (b > 0.0f) {
      brake = 0.0f;
      throttle = std::clamp(throttle + dt * gain * b * (target <= kSlowTarget ? 0.2f : 1.0f), 0.0f, 1.0f);
    } else if (target == 0.0f || b <= fullBrakes) {
      throttle = 0.0f, brake = 1.0f;
    } else if (b <= braking) {
      throttle = 0.0f;
      // b is 0 or less here, so subtracting raises the brake: dt 0.02, gain 5 and b -2 add 0.2.
      brake = std::clamp(brake - dt * gain * b, 0.0f, 1.0f);  // braking grows with the overspeed
    } else {
      brake = 0.0f;
      throttle = std::clamp(std::min(throttle, 0.8f) + dt * gain * b, 0.0f, 1.0f);  // coasting down
    }
  }
  inputs.brake = brake;
  inputs.accelerate = throttle;
}

void AIWeightedChoice::setOption(int32_t i, float t, float r) {
  if (i < 0 || i >= kOptions) return;
  target[i] = t;
  range[i] = r;
}

void AIWeightedChoice::setWeight(int32_t i, float w) {
  if (i >= 0 && i < kOptions) weight[i] = w;
}

void AIWeightedChoice::update(float x) {
  total = 0.0f;
  for (int32_t i = 0; i < kOptions; ++i) {
    // A range of 0 would divide by zero; such an option keeps its setWeight value.
    if (range[i] != 0.0f) weight[i] = std::clamp(1.0f - std::fabs(x - target[i]) / range[i], 0.0f, 1.0f);
    total += weight[i];
  }
}

void AIWeightedChoice::pick() { pickWith(Utils::randomFloat(0.0f, total)); }

void AIWeightedChoice::pickWith(float r) {
  int32_t lastWeighted = -1;
  // A draw of 0 never enters the loop and keeps the earlier choice.
  for (int32_t i = 0; i < kOptions && r > 0.0f; ++i) {
    if (weight[i] > 0.0f) lastWeighted = i;
    chosen = i;
    r -= weight[i];
  }
  // Rounding may leave a sliver after the last weighted option: it never picks a weightless one.
  if (r > 0.0f && lastWeighted >= 0) chosen = lastWeighted;
}
