// A simulated car's engine: torque from the handling file's curve, two shake oscillators,
// coughing when damaged and the output the drivetrain applies; with the drive-assist mode
// selector, the gearbox's ratio set-up and the car's small value queues.
#pragma once

#include <cstdint>

class KtCarRandom;
struct KtHandlingParameterSet;

// What the engine reads of its car each step, and the two controls it may clear.
struct KtCarEngineDrive {
  float throttle = 0.0f;           // requested, 0..1; cleared when the engine cannot run
  uint8_t starter = 0;             // cleared when the engine cannot run
  float engineCutoutScale = 0.0f;  // the damage state's output
  float powerFactor = 1.0f;        // the damage state's output
  float powerDivisor = 1.0f;
  float reserve = 0.0f;            // set from int_setting_b at a reset
  uint8_t boostRunning = 0;
  uint8_t rollingBackInFirst = 0;
  float driveFactor = 1.0f;        // the launch check's: scales the engine's drive
};

class KtCarEngine {
public:
  struct Oscillator {
    float position = 0.0f;
    float velocity = 0.0f;
  };

  // Clears the working state with two scale fields at 1.
  void init();
  // Clears the working state with four scales at 1 and the limit at 9999.
  void reset();
  void setup(const KtHandlingParameterSet& parameters);

  // 0 outside the curve's 32 points or where the lower point is 0.
  float torqueAt(float speed) const;
  // The output for the step, drawing from the car's generator.
  float step(float dt, KtCarEngineDrive& drive, KtCarRandom& random);
  // Draws at or below it kick an oscillator advancing at rate for dt.
  static int32_t kickThreshold(float rate, float dt);

  float speed = 0.0f;  // radians per second; the drivetrain moves it
  float crankAngle = 0.0f;
  float throttleFactor = 0.0f;
  float coughTimer = 0.0f;
  Oscillator shake[2];
  float timeAccumulator = 0.0f;
  float smoothedOutput = 0.0f;
  uint8_t stalled = 0;  // set by the car when the engine must not run
  float outputScale[2] = {1.0f, 1.0f};
  float frictionScale[2] = {1.0f, 1.0f};
  float starterFactor = 1.0f;
  float limit = 9999.0f;

  float curve[32] = {};
  float curveStep = 0.0f;
  float inertia = 0.0f;
  float idleRate = 0.0f;
  float friction = 0.0f;
  uint8_t turbo = 0;
  float revLimit = 0.0f;
  int32_t layout = 0;
  float starterStrength = 0.0f;
  float weatherPowerMultiple = 1.0f;
  float reserveDivisor = 0.0f;  // int_setting_b
  float reserveScale = 0.0f;    // int_setting_c
  float peakRatio = 0.0f;
  float peakValue = 0.0f;

private:
  void stepOscillator(Oscillator& o, float rate, float dt, KtCarRandom& random) const;
  float frictionTorque(float x) const;
};

// The gearbox's automatic switches, chosen by drive-assist mode.
struct KtCarAssistModes {
  uint8_t automaticGearbox = 0;
  uint8_t automaticClutch = 0;
  uint8_t swapPedalsInReverse = 0;

  // 0 to 4; any other mode changes nothing.
  void select(int32_t mode);
};

struct KtCarGearbox {
  float ratios[11] = {};
  float currentRatio = 0.0f;
  int32_t gearCount = 0;

  // The highest positive slot of 2 to 10 is the gear count; without one it is 1 unless only
  // slot 0 is positive.
  void setupRatios(const float* source);
};

// Four 32-bit values; a fifth push is dropped.
struct KtCarQueue4 {
  int32_t values[4] = {};
  uint32_t count = 0;

  bool push(int32_t value);
  void clear() { count = 0; }
};
