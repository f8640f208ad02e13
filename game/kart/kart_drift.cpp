// The handling module's state machine and the drift's lock decision, turn mapping and grip.
#include "kart/kart_drift.h"

#include "base/math/kt_math.h"
#include "kart/kart_parameter_table.h"

#include <algorithm>
#include <cmath>

namespace {
// Once per step a module settles its state, raises event bits for the change, runs the enter hooks
// and then the leave hook, lets preRun and the state's own run work, and lastly advances the
// timers. The drift module's computeState therefore judges times gathered up to the previous step.
// In the drift, state 0 is unlocked, state 1 waits for the slide to last, and state 2 holds the
// lock. The lock side and tween chosen there feed the steering map in preRun and the grip in
// driftLockGrip.
constexpr float kEpsilon = 1.1920929e-07f;

// The leave and enter bits of each state.
constexpr uint32_t kLeaveBit[3] = {KartHandlingModule::kLeave0, KartHandlingModule::kLeave1, KartHandlingModule::kLeave2};
constexpr uint32_t kEnterBit[3] = {KartHandlingModule::kEnter0, KartHandlingModule::kEnter1, KartHandlingModule::kEnter2};
} // namespace

void KartHandlingModule::reset() {
  state = 0;
  events = 0;
  lockSide = 0;
}

void KartHandlingModule::update(float dt) {
  if (!enabled) return;
  turnSide = 0;
  events = 0;
  state = computeState();
  dispatchEvents();
  dispatchLateEvents();
  runState(dt);
  updateStateTimers(dt);
}

// Enter hooks run before preRun, so when a lock drops, the drift's state 0 hook has already
// cleared lockSide and preRun passes the steering through unmapped.
void KartHandlingModule::dispatchEvents() {
  if (events & kEnter0) onEnterState0();
  if (events & kEnter1) onEnterState1();
  if (events & kEnter2) onEnterState2();
}

void KartHandlingModule::dispatchLateEvents() {
  if (events & kLeave1) onLeaveState1();
}

void KartHandlingModule::runState(float dt) {
  preRun(dt);
  if (state == 0) runState0(dt);
  else if (state == 1) runState1(dt);
  else if (state == 2) runState2(dt);
}

// Only the current state's timer survives; the others fall to zero. A state entered this step ends
// it with a time of dt.
void KartHandlingModule::updateStateTimers(float dt) {
  const float t1 = state == 1 ? timeInState1 + dt : 0.0f;
  const float t2 = state == 2 ? timeInState2 + dt : 0.0f;
  const float t0 = state == 0 ? timeInState0 + dt : 0.0f;
  timeInState1 = t1;
  timeInState2 = t2;
  timeInState0 = t0;
}

void KartDriftModule::reset() {
  KartHandlingModule::reset();
  timeInState1 = timeInState2 = timeInState0 = 0.0f;
  inputDirectionCopy = KtVector4{};
  turnSteering = lockSteerTime = exitTimer = lockSteerSpeed = lockTween = extraGfxRotation = 0.0f;
}

void KartDriftModule::update(float dt) {
  if (!enabled) return;
  inputDirectionCopy = input.direction;
  KartHandlingModule::update(dt);
  const float extra = classParams != nullptr ? classParams->getFloat(KartParam::drift_KD_driftLockExtraGfxRotation) : 0.0f;
  // Eases toward the target angle, converted from degrees to radians with the sign flipped. At dt
  // 0.05 it covers a tenth of the gap: steer 1 and a parameter of 10 give a target of about
  // -0.175, so from 0 it moves to about -0.017.
  extraGfxRotation = extraGfxRotation * (1.0f - 2.0f * dt) + 2.0f * dt * (input.steer * extra * -KtMath::kPi / 180.0f);
}

// Without class parameters every threshold reads as 0.
int32_t KartDriftModule::computeState() {
  auto get = [this](KartParam::Slot slot) { return classParams != nullptr ? classParams->getFloat(slot) : 0.0f; };
  const float minAccel = get(KartParam::drift_KD_minAccelerator);
  const float disengage = get(KartParam::drift_KD_disengageVelocity);
  const float minHeight = get(KartParam::drift_KD_minHeight);
  const float engage = get(KartParam::drift_KD_engageVelocity);
  const float enterSlip = get(input.onStraight ? KartParam::drift_KD_driftLockMinSlipToEnterOnStraight
                                               : KartParam::drift_KD_driftLockMinSlipToEnter);
  const float exitSlip = get(KartParam::drift_KD_driftLockMinSlipToExit);
  const float transition = get(KartParam::drift_KD_driftLockSlipAngleTransitionTime);
  const float enterTime = get(KartParam::drift_KD_driftLockEnterTime);
  const float exitTime = get(KartParam::drift_KD_driftLockExitTime);
  const KtVector4& v = input.bodyVelocity;
  const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A hit at race time 10.0 blocks entry and breaks a running drift until 10.5; a bump does so for
  // 0.1.
  const bool recentHit = input.raceTime - input.lastHitTime < 0.5f || input.raceTime - input.lastBumpTime < 0.1f;
  const int32_t side = input.steer > 0.0f ? 2 : 1;
  const bool enter = input.throttle >= minAccel && speed >= engage && input.slip >= enterSlip && !recentHit;
  // Transition time 0 counts as an instant blend.
  auto tween = [transition](float t) { return transition > 0.0f ? std::clamp(t / transition, 0.0f, 1.0f) : 1.0f; };
  lockSide = 0;
  events = 0;
  const int32_t old = state;
  int32_t next = old;
  if (old == 0) {
    exitTimer = 0.0f;
    if (enter) {
      // The side is fixed here, so steering the other way while waiting or locked does not switch
      // it.
      pendingLockSide = side;
      next = 1;
    }
    lockTween = 1.0f - tween(timeInState0);
  } else {
    if (old == 1) {
      exitTimer = 0.0f;
      // The entry conditions must hold on each step of the wait; one failing step returns to state
      // 0 and the wait starts over.
      if (enter) {
        if (timeInState1 > enterTime) {
          next = 2;
          events = kLockChange;
        }
      } else {
        next = 0;
      }
    } else {
      // Published only when the step began in state 2, so on the step that reaches the lock
      // lockSide is still 0 and isActive is false.
      lockSide = pendingLockSide;
      lockTween = tween(timeInState2);
      // Slip must stay below the exit threshold without a break; one step at or above it restarts
      // the count.
      exitTimer = input.slip < exitSlip ? exitTimer + input.dt : 0.0f;
      if (exitTimer > exitTime) next = 0;
    }
    bool fired = true;
    if (input.throttle < minAccel || speed < disengage || input.bubbleShown || recentHit) events |= kLockChange;
    else if (input.heightAboveGround > minHeight || !input.grounded || input.onSplineJump) events |= kLeftGround;
    else fired = false;
    // This overrides the decision above, even a lock reached in the same step.
    if (fired) {
      next = 0;
      timeInState0 = 0.0f;
    }
  }
  if (input.dropRequested) events |= kDropRequested;
  // Bits are raised only for a real change, and the range checks keep both table lookups in
  // bounds.
  if (next != old && old >= 0 && old <= 2 && next >= 0 && next <= 2) events |= kLeaveBit[old] | kEnterBit[next];
  return next;
}

// Turns the raw steering into a turn that leans to the lock side, blending from the neutral amount
// to the into or against amount as the stick moves out. For a right lock with neutral 0.6, into
// 1.0 and against 0.2, steer 0.5 gives 0.8 and steer -0.5 gives 0.4, still a right turn. A left
// lock mirrors this with negative results.
void KartDriftModule::preRun(float dt) {
  auto get = [this](KartParam::Slot slot) { return classParams != nullptr ? classParams->getFloat(slot) : 0.0f; };
  const float a = get(KartParam::drift_KD_turnAmountAgainstDrift);
  const float n = get(KartParam::drift_KD_turnAmountNeutral);
  const float into = get(KartParam::drift_KD_turnAmountInteroDrift);
  const float s = input.steer;
  const float m = std::fabs(s);
  turnSteering = s;
  turnSide = 0;
  if (lockSide == 0) {
    lockSteerTime = 0.0f;
    return;
  }
  if (lockSide == 2 && s > kEpsilon) {
    turnSteering = (1.0f - s) * n + s * into;
    turnSide = 1;
  } else if (lockSide == 2 && s < -kEpsilon) {
    turnSteering = m * a + (1.0f - m) * n;
    turnSide = 2;
  } else if (lockSide == 1 && s > kEpsilon) {
    turnSteering = -(s * a) - (1.0f - s) * n;
    turnSide = 2;
  } else if (lockSide == 1 && s < -kEpsilon) {
    turnSteering = -(m * into) - (1.0f - m) * n;
    turnSide = 1;
  }
  lockSteerTime += dt;
}

int32_t KartDriftModule::driftLockGrip(float& lateral, float vx, float vz, float maxSpeed) const {
  if (state != 2 || classParams == nullptr) return state;
  const bool wet = input.slippery;
  const float push = classParams->getFloat(wet ? KartParam::drift_KD_driftLockWetMaxLateralPush : KartParam::drift_KD_driftLockMaxLateralPush);
  const float minGrip = classParams->getFloat(wet ? KartParam::drift_KD_driftLockWetMinGrip : KartParam::drift_KD_driftLockMinGrip);
  const float maxGrip = classParams->getFloat(wet ? KartParam::drift_KD_driftLockWetMaxGrip : KartParam::drift_KD_driftLockMaxGrip);
  // Slip 0 gives the minimum grip and slip 1 the maximum; 40 and 60 at slip 0.5 give 50.
  const float grip = maxGrip * input.slip + minGrip * (1.0f - input.slip);
  // Reaches full strength at a quarter of maxSpeed: with a limit of 40, a speed of 5 gives 0.5.
  const float l = maxSpeed > 0.0f ? std::clamp(std::sqrt(vx * vx + vz * vz) / (maxSpeed * 0.25f), 0.0f, 1.0f) : 0.0f;
  // Opposes the sideways speed and replaces the caller's value: vx 2 at grip 50 gives about -60.
  lateral = (0.0f - vx) / 0.016666668f * grip * 0.01f;
  lateral -= input.slip * l * push * lockTween * input.steer;
  return state;
}
