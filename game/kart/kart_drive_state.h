// The kart's drive: forward or reverse, the speed limit that applies, whether the pedal pushes
// with or against the direction, and the gear and revs the engine sound shows (standing on the
// start line the revs follow the throttle).
#pragma once

#include <cstdint>

struct KartClassParameters;

// One step's pedals, as the handling hands them over.
struct KartPedals {
  float throttle = 0.0f;
  float brake = 0.0f;
  float signedSpeed = 0.0f;  // forward speed, negative moving backward
  bool local = true;
  bool boostActive = false;
};

// The tuning the drive reads, gathered once a step from the parameter table.
struct KartDriveParameters {
  float gearShiftDelay = 0.0f;
  float maxForwardSpeed = 0.0f;
  float maxBackwardSpeed = 0.0f;
  const float* changeUp = nullptr;  // fractions of the speed limit
  uint32_t changeUpCount = 0;
  const float* changeDown = nullptr;
  uint32_t changeDownCount = 0;
  const int32_t* minRevs = nullptr;  // per gear
  uint32_t minRevCount = 0;
  const int32_t* maxRevs = nullptr;
  uint32_t maxRevCount = 0;
  float idleRpm = 0.0f;
  float maxRpm = 0.0f;
  float revAcceleration = 0.0f;
  float revDeceleration = 0.0f;
  float maxRevSpeed = 0.0f;

  // Reads every value above from the kart's table (blended); the lists point into it.
  static KartDriveParameters read(const KartClassParameters& params);
};

struct KartDriveState {
  enum Direction : int32_t { kNone = 0, kForward = 1, kReverse = 2 };

  int32_t driveDirection = kNone;
  float directionTimer = 0.0f;
  bool armed = false;  // the race lets the kart drive
  float rpm = 0.0f;
  float gearTimer = 0.0f;
  float revSpeed = 0.0f;
  int32_t gear = 0;
  bool changedUp = false;
  bool changedDown = false;
  float speedLimit = 0.0f;
  bool pedalWithDirection = false;
  bool pedalAgainstDirection = false;
  float pedalRamp = 0.0f;
  bool throttleJustReleased = false;
  float revBoost = 0.0f;
  float revBoostStep = 0.0f;
  float gearSpeedHigh = 1e38f;
  float gearSpeedLow = -1e38f;

  // Everything back to rest but armed.
  void reset();
  void update(const KartPedals& pedals, const KartDriveParameters& params, float dt);
  void setDirection(int32_t direction, float timer) {
    driveDirection = direction;
    directionTimer = timer;
  }
  // The gear the sound shows: 1 while standing.
  int32_t reportedGear(const KartDriveParameters& params) const;

private:
  void updateDirection(float p, float s, const KartDriveParameters& params, float dt);
  void updateGears(float speed, float p, const KartDriveParameters& params, float dt);
  void updateRevs(const KartPedals& pedals, float speed, const KartDriveParameters& params, float dt);
};
