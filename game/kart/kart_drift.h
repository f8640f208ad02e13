// The handling's small state machines: a module runs once per handling step on a snapshot of the
// kart, in three states with event bits and time in each state. The drift module decides when a
// sliding kart locks into a drift, holds the lock while the slip lasts, and while locked gives
// the lateral grip and maps the steering to a turn for or against the drift.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

class KartClassParameters;

// What the handling hands a module each step.
struct KartHandlingModuleInput {
  KtVector4 basisA[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  KtVector4 basisB[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  KtVector4 direction;  // unit direction of motion; zero when barely moving
  float steer = 0.0f;
  float brake = 0.0f;
  float throttle = 0.0f;
  float forwardSpeed = 0.0f;
  float heightAboveGround = 1e38f;  // 1e38: not measured
  bool aiDriven = true;
  bool bubbleShown = false;
  bool movingForward = false;
  bool grounded = false;
  bool onSplineJump = true;
  KtVector4 bodyVelocity;
  bool boosting = false;
  float maxYawRate = 0.0f;
  float dt = 0.0f;
  float slip = 0.0f;
  float yawRate = 0.0f;
  float lastHitTime = 0.0f;   // race time of the last hit
  float lastBumpTime = 0.0f;  // race time of the last bump
  float raceTime = 0.0f;
  bool kartStateActive = false;
  bool dropRequested = false;
  bool slippery = false;  // an oil splat covers the kart
  bool onStraight = false;
};

class KartHandlingModule {
public:
  // Event bits raised by the state decision of one update.
  static constexpr uint32_t kEnter0 = 0x2, kLeave0 = 0x4, kEnter1 = 0x8, kLeave1 = 0x10, kEnter2 = 0x20, kLeave2 = 0x40;
  static constexpr uint32_t kLockChange = 0x200;  // lock reached, or dropped by pedal, speed, bubble or a hit
  static constexpr uint32_t kLeftGround = 0x400;
  static constexpr uint32_t kDropRequested = 0x800;

  KartHandlingModule() = default;
  virtual ~KartHandlingModule() = default;
  KartHandlingModule(const KartHandlingModule&) = delete;
  KartHandlingModule& operator=(const KartHandlingModule&) = delete;

  virtual void reset();
  virtual void update(float dt);
  virtual bool isActive() const { return state == 1 || state == 2; }
  virtual int32_t computeState() { return 0; }
  virtual void dispatchEvents();
  virtual void dispatchLateEvents();
  virtual void runState(float dt);
  virtual void updateStateTimers(float dt);
  virtual void preRun(float dt) { (void)dt; }
  virtual void runState1(float dt) { (void)dt; }
  virtual void runState0(float dt) { (void)dt; }
  virtual void runState2(float dt) { (void)dt; }
  virtual void onEnterState1() {}
  virtual void onEnterState0() {}
  virtual void onEnterState2() {}
  virtual void onLeaveState1() {}
  // The handling's pedal record and each longitudinal pedal pass through these.
  virtual void filterPedals(float& throttle, float& brake) {
    (void)throttle;
    (void)brake;
  }
  virtual void filterPedal(float& pedal) { (void)pedal; }

  KartClassParameters* classParams = nullptr;
  bool enabled = false;
  int32_t state = 0;
  uint32_t events = 0;
  float timeInState1 = 0.0f;
  float timeInState2 = 0.0f;
  float timeInState0 = 0.0f;
  KartHandlingModuleInput input;
  int32_t lockSide = 0;         // 1 left, 2 right, 0 none
  int32_t pendingLockSide = 0;  // chosen when the drift starts
  int32_t turnSide = 0;         // 1 into the lock side, 2 against it
  KtVector4 inputDirectionCopy;
  float turnSteering = 0.0f;
  float lockSteerTime = 0.0f;
  float exitTimer = 0.0f;
  float lockSteerSpeed = 0.0f;
  float lockTween = 0.0f;
  float extraGfxRotation = 0.0f;  // radians
};

class KartDriftModule : public KartHandlingModule {
public:
  void reset() override;
  void update(float dt) override;
  bool isActive() const override { return state == 2 && lockSide != 0; }
  int32_t computeState() override;
  void preRun(float dt) override;
  void runState1(float) override { lockSide = 0; }
  void runState0(float) override { lockSide = 0; }
  void onEnterState0() override {
    lockSide = 0;
    lockSteerTime = 0.0f;
  }
  // In the lock, lateral takes the drift-lock grip; in any other state it keeps the caller's
  // value. Returns the state. vx lateral, vz forward, maxSpeed the step's limit.
  int32_t driftLockGrip(float& lateral, float vx, float vz, float maxSpeed) const;

  // The debug page's lines, one a call (the dashboard prints them).
  template <typename Print>
  void printPage(Print&& print) const {
    print("Drift System");
    print("Engaged: %d", enabled ? 1 : 0);
    print("State: %d, DriftLock: %d", state, lockSide);
    print("Slip");
    print("tween: %.2f", static_cast<double>(input.slip));
    print("Turn Steering: %.2f", static_cast<double>(turnSteering));
    print("Kart Yaw: %.2f, D.Lock Str Spd: %.2f", static_cast<double>(input.yawRate), static_cast<double>(lockSteerSpeed));
    print("Awk: %.2f Drft: %.2f Dmt: %.2f, DL: %.2f", static_cast<double>(timeInState1), static_cast<double>(timeInState2),
          static_cast<double>(timeInState0), static_cast<double>(lockSteerTime));
    print("Events: %d", static_cast<int>(events));
  }
};
