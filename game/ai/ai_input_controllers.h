// The inputs an AI driver gives its kart, as a player would, and the small controllers that turn
// a steering error and a wanted speed into them.
#pragma once

#include "ai/ai_tuning.h"

#include <cstdint>

// Filled by the driving routines; the kart's input stage reads it while the kart is AI-driven.
struct AIDriverInputs {
  float accelerate = 0.0f;  // 0 to 1
  float brake = 0.0f;       // 0 to 1
  float steer = 0.0f;       // -1 to 1
  uint8_t use = 0;          // fires or lays the held power-up
  uint8_t holdPowerup = 0;  // the hold decision; not handed to the kart
  uint8_t aimForward = 1;
  uint8_t aimBackward = 0;
  uint8_t spareFlag = 0;
  uint8_t drop = 0;  // the drift boost's release; its own clearing, not the reset's

  // The reset values of everything but drop.
  void reset();
};

// What the controllers read of the kart their driver drives; the driver implements it.
class AIDriverKart {
public:
  virtual ~AIDriverKart() = default;
  // The kart's current accelerate and brake input values.
  virtual float getAccelerateInput() const = 0;
  virtual float getBrakeInput() const = 0;
  // The kart-class value of a tuning key (AITuning::kRaceSpeedTarget); 0 when absent.
  virtual float getClassValue(AITuning key) const = 0;
};

// Proportional steering: steer = -clamp(error x gain, min, max), nothing inside a small dead zone.
class AISteerController {
public:
  static constexpr float kDeadZone = 0.001f;

  void setDriver(const AIDriverKart* driver) { m_driver = driver; }
  void setMin(float v) { min = v; }
  void setMax(float v) { max = v; }
  void setGain(float v) { gain = v; }
  // The steer written into inputs.
  float update(AIDriverInputs& inputs, float error);
  float getValue() const { return value; }
  float getInput() const { return input; }

private:
  const AIDriverKart* m_driver = nullptr;
  float min = -1.0f;
  float max = 1.0f;
  float gain = 40.0f;
  float value = 0.0f;
  float input = 0.0f;
};

// A PID steering filter in velocity form, for the kart in the air.
class AISteerPid {
public:
  static constexpr float kMinDt = 1.0f / 60.0f;

  // gain is also the largest change a step makes.
  void setParameters(float integral, float derivative, float gainValue);
  void reset();
  // The steer written into inputs. dt below 1/60 s counts as 1/60 s; an integral time of 0 or
  // less drops the integral term (it would divide by zero).
  float update(float dt, float error, AIDriverInputs& inputs);
  float getOutput() const { return output; }

private:
  float integralTime = 0.0f;
  float derivativeTime = 0.0f;
  float gain = 0.0f;
  float output = 0.0f;
  float e0 = 0.0f, e1 = 0.0f, e2 = 0.0f;  // newest first
  float dt = kMinDt;
};

// Throttle and brake towards a target speed, from the kart's own inputs of the frame.
class AISpeedController {
public:
  static constexpr float kSlowTarget = 3.5f;  // targets up to this raise the throttle at a fifth of the rate

  void setDriver(const AIDriverKart* driver) { m_driver = driver; }
  void setGain(float v) { gain = v; }
  // Writes inputs.accelerate and inputs.brake; target is the wanted speed, speed the kart's.
  void update(AIDriverInputs& inputs, float target, float speed, float dt);
  float getThrottle() const { return throttle; }
  float getBrake() const { return brake; }

private:
  const AIDriverKart* m_driver = nullptr;
  float gain = 5.0f;
  float throttle = 0.0f;
  float brake = 0.0f;
};

// A weighted random choice among five options, each weighted by how near x is to its target.
class AIWeightedChoice {
public:
  static constexpr int32_t kOptions = 5;

  void setOption(int32_t i, float target, float range);
  // Options with a range get weight clamp(1 - |x - target| / range, 0, 1); others keep theirs.
  void update(float x);
  void setWeight(int32_t i, float weight);
  // Draws by weight; the choice is kept when every weight is 0.
  void pick();
  // The same with a draw r in [0, total] given.
  void pickWith(float r);
  int32_t getChosen() const { return chosen; }
  float getTotal() const { return total; }

private:
  float total = 0.0f;
  float target[kOptions] = {};
  float range[kOptions] = {};
  float weight[kOptions] = {};
  int32_t chosen = 0;
};
