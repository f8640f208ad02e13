// The action executor: the dispatch, the special actions (start, reverse, give up, start target,
// recover, follow a kart) and the power-up buttons.
#include "ai/ai_action_executor.h"

#include "ai/ai_action_selection.h"
#include "ai/ai_constants_set.h"
#include "ai/ai_driver.h"
#include "ai/ai_manager_system.h"
#include "ai/ai_race_view.h"
#include "ai/ai_vector_ops.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace AIVec;

namespace {
// Replaces the 1 in the w of the reset position when giveUp has no pose or no route for the kart.
constexpr float kRespawnMarker = 1.0e38f;
constexpr KtVector3 kNoPoints[4] = {};
} // namespace

AIActionExecutor::AIActionExecutor(AIDriver* owner) : driver(owner), detour(kNoPoints, 0) {
  // FLT_MAX marks a point not yet located on the line; giveUp tests for it before using the
  // distance.
  kartPoint.distance = steerPoint.distance = FLT_MAX;
  // linked from the start: a race begun without its preparation still reads the kart
  steerControl.setDriver(owner);
  throttleControl.setDriver(owner);
}

float AIActionExecutor::tuning(AITuning key) const {
  AIRaceView* v = view();
  // A non-null view implies a non-null driver, so kartIndex can be read here. Without a view every
  // tuning reads 0.
  return v != nullptr ? v->getTuning(driver->kartIndex, key) : 0.0f;
}

AIRaceView* AIActionExecutor::view() const {
  return driver != nullptr && driver->manager != nullptr ? driver->manager->getRaceView() : nullptr;
}

const AIActionSelection& AIActionExecutor::selection() const { return driver->selection; }

void AIActionExecutor::prepareForRace() {
  if (driver == nullptr) return;
  steerControl.setDriver(driver);
  steerControl.setMin(-1.0f);
  steerControl.setMax(1.0f);
  steerControl.setGain(1.0f);
  throttleControl.setDriver(driver);
  throttleControl.setGain(1.0f);
}

// Forgets where the kart and the steering point were on the line and releases the buttons. The
// pedals, the steering and the line pointer stay as they are.
void AIActionExecutor::clearLineState() {
  kartPoint = SplinePoint{};
  steerPoint = SplinePoint{};
  kartPoint.distance = steerPoint.distance = FLT_MAX;
  if (driver != nullptr) {
    AIDriverInputs& in = driver->inputs;
    in.use = in.holdPowerup = in.aimForward = in.aimBackward = in.spareFlag = in.drop = 0;
  }
}

void AIActionExecutor::adoptLine(Spline* next) {
  // Keeping the same line must not clear the state, or the cached points would be lost on every
  // update.
  if (next == line) return;
  line = next;
  clearLineState();
}

void AIActionExecutor::activate() {
  // Assigned directly instead of through adoptLine, so the state is cleared even if the line is
  // the same.
  line = driver != nullptr ? selection().line : nullptr;
  clearLineState();
}

void AIActionExecutor::reset() {
  reverseTime = 0.0;
  lastAction = 0;
  clearLineState();
}

void AIActionExecutor::clear() {
  lastAction = 0;
  line = nullptr;
  target = KtVector3{};
  clearLineState();
  predictionDistance = steeringDistance = dodgeDistance = 0.0f;
}

void AIActionExecutor::clearInputs() {
  AIDriverInputs& in = driver->inputs;
  in.accelerate = in.brake = in.steer = 0.0f;
}

void AIActionExecutor::update(float dt) {
  if (driver == nullptr) return;
  AIDriverInputs& in = driver->inputs;
  // drop has to be cleared here because writeButtons sets it but never clears it.
  in.spareFlag = in.use = in.aimForward = in.holdPowerup = in.drop = 0;
  const AIActionSelection& s = selection();
  if (s.action != lastAction) {
    // Leaving a reverse or a give-up restarts the reversing clock, so the next reverse gets its
    // full time.
    if (lastAction == AIActionSelection::kReverse || lastAction == AIActionSelection::kGiveUp) reverseTime = 0.0;
    lastAction = s.action;
  }
  switch (s.action) {
  case AIActionSelection::kStart: start(dt); break;
  case AIActionSelection::kFollowLine:
  case AIActionSelection::kFollowLineShortcut:
  case AIActionSelection::kFollowLinePit: {
    // Compared before adoptLine, which makes the two equal. The factor therefore scales the
    // steering distance only in the update that switches lines.
    const bool changed = s.line != line;
    adoptLine(s.line);
    const float factor = changed ? kLineChangeFactor : 1.0f;
    followLine(computeSteeringDistance() * factor, computePredictionDistance(), dt);
    break;
  }
  case AIActionSelection::kReverse: reverse(dt); break;
  case AIActionSelection::kGiveUp: giveUp(); break;
  case AIActionSelection::kStartTarget: driveToStartTarget(dt); break;
  case AIActionSelection::kRecover: recover(dt); break;
  case AIActionSelection::kFollowKart: followKart(dt); break;
  default: clearInputs(); break;
  }
  writeButtons();
}

void AIActionExecutor::writeButtons() {
  AIDriverInputs& in = driver->inputs;
  const AIActionSelection& s = selection();
  in.use = in.aimForward = in.aimBackward = in.holdPowerup = 0;
  switch (s.powerupDecision) {
  case 3: in.holdPowerup = 1; break;
  case 2: in.use = 1, in.aimBackward = 1; break;
  case 1: in.use = 1, in.aimForward = 1; break;
  default: break;
  }
  if (s.releaseBoost == 1) in.drop = 1;
}

void AIActionExecutor::driveTowards(float speed, float dt) {
  // Read on each call, so the gain follows the view's current tuning and replaces the 1.0 set by
  // prepareForRace.
  throttleControl.setGain(tuning(AITuning::kScaleThrottle));
  throttleControl.update(driver->inputs, speed, driver->perception.getSpeed(), dt);
}

// On the grid, choice 2 sends result 1 at once with full throttle. Choice 1 sends 0 and any other
// choice sends 2, both only once startClock has reached 0 and with the throttle released for that
// update. A start-light boost hint turns 2 into 1, which makes the kart wait for the clock.
void AIActionExecutor::start(float dt) {
  const AIActionSelection& s = selection();
  adoptLine(s.line);
  AIDriverInputs& in = driver->inputs;
  in.brake = 0.0f, in.accelerate = 1.0f, in.steer = 0.0f;
  AIRaceView* v = view();
  AIKartPose pose;
  bool sent = false;
  if (v != nullptr && v->getKartPose(driver->kartIndex, pose) && pose.onStartGrid) {
    int32_t w = s.startChoice;
    bool boost = false;
    if (w == 2 && driver->perception.getHints().getBool(AIHintSet::kStartLightBoost, boost) && boost) w = 1;
    if (w == 2) {
      v->sendStartResult(driver->kartIndex, 1), sent = true;
    } else if (pose.startClock >= 0.0f) {
      v->sendStartResult(driver->kartIndex, w == 1 ? 0 : 2), sent = true;
      in.accelerate = 0.0f;
    }
  }
  // Avoidance steering must not overwrite the inputs of the update that sent a result.
  if (sent || !s.isDriving()) return;
  AvoidanceRequest request;
  driver->avoidance.combine(request, 0);
  if (!isZero(request.offset)) driveToStartTarget(dt);
}

void AIActionExecutor::reverse(float dt) {
  const AIPerception& p = driver->perception;
  AIDriverInputs& in = driver->inputs;
  const KtVector3 local = transformPoint(p.getWorldToKart(), target);
  const float angle = horizontalAngle(KtVector3{0.0f, 0.0f, 1.0f, 0.0f}, local);
  AIRaceView* v = view();
  // With the target ahead and the ray clear, reversing ends: the clock returns to 0 and the kart
  // creeps forward. Without a view the way counts as clear.
  if (std::fabs(angle) <= kReverseSteerWindow) {
    const bool blocked = v != nullptr && v->castRay(driver->kartIndex, p.getPosition(), target);
    if (!blocked) {
      reverseTime = 0.0;
      driveTowards(kCreepSpeed, dt);
      in.steer = 0.0f;
      return;
    }
  }
  // Once the clock reaches kReverseTime the kart creeps straight ahead instead, and it keeps doing
  // so until the clock is set back to 0 by a clear path or a change of action.
  reverseTime += dt;
  if (reverseTime < kReverseTime) {
    // ahead but blocked: full left lock; behind: towards the target's side
    in.steer = std::fabs(angle) <= kReverseSteerWindow ? -1.0f : (local.x > 0.0f ? 1.0f : -1.0f);
    in.accelerate = 0.0f, in.brake = kReverseBrake;
    return;
  }
  driveTowards(kCreepSpeed, dt);
  in.steer = 0.0f;
}

void AIActionExecutor::giveUp() {
  clearInputs();
  KtMatrix4 transform;
  SplinePoint at;
  const bool sampled = line != nullptr && line->getLength() > 0.0f &&
                       line->sampleAtDistance(line->wrapDistance(kartPoint.distance == FLT_MAX ? 0.0f : kartPoint.distance, kRespawnLookAhead), at);
  if (sampled) {
    const KtVector3 f = normalise(at.horizontalTangent);
    // Builds a level frame from the tangent: (0, 0, 1) gives the side axis (1, 0, 0), and (1, 0,
    // 0) gives (0, 0, -1).
    transform.col[0] = {f.z, 0.0f, -f.x, 0.0f};
    transform.col[2] = {f.x, 0.0f, f.z, 0.0f};
    transform.col[3] = {at.point.x, at.point.y + kRespawnHeight, at.point.z, 1.0f};
  } else {
    transform.col[3] = {0.0f, kRespawnHeight, 0.0f, 1.0f};
  }
  AIRaceView* v = view();
  AIKartPose pose;
  if (v == nullptr) return;
  if (!v->getKartPose(driver->kartIndex, pose) || !pose.hasRoute) transform.col[3].w = kRespawnMarker;  // an immediate reset
  v->resetKart(driver->kartIndex, transform);
  // the race view puts the kart back at once either way, so the driver starts over now
  driver->resetForKartMove();
}

void AIActionExecutor::driveToStartTarget(float dt) {
  const AIActionSelection& s = selection();
  target = s.startTarget;
  speedTarget = s.targetSpeed;
  // A zero target stands for none: the inputs stay as they were, and speedTarget keeps the
  // selection's speed, which cornerSpeed otherwise replaces.
  if (isZero(target)) return;
  steerTowards(target);
  const KtVector3 local = transformPoint(driver->perception.getWorldToKart(), target);
  speedTarget = cornerSpeed(horizontalAngle(KtVector3{0.0f, 0.0f, 1.0f, 0.0f}, local));
  driveTowards(speedTarget, dt);
  applyHandlingModifiers();
}

void AIActionExecutor::recover(float dt) {
  clearInputs();
  if (line != nullptr && line->getLength() > 0.0f) {
    followLine(computeSteeringDistance(), computePredictionDistance(), dt);
    // followLine is run for its steering; its pedals are discarded so that the kart coasts.
    driver->inputs.accelerate = driver->inputs.brake = 0.0f;
  }
  AIKartPose pose;
  if (view() != nullptr && view()->getKartPose(driver->kartIndex, pose) && pose.inAir) steerInAir(dt);
}

void AIActionExecutor::followKart(float dt) {
  const AIActionSelection& s = selection();
  speedTarget = 0.0f;
  AIRaceView* v = view();
  AIKartState self, other;
  AIKartPose otherPose;
  if (s.followKart >= 0 && v != nullptr && v->getKartState(driver->kartIndex, self) && v->getKartState(s.followKart, other)) {
    adoptLine(s.line);
    const float lead = other.raceDistance - self.raceDistance;
    // a follower less than the minimum delta behind keeps speed 0: it stops
    if (lead > AiConstantsSet::get(AiConstantsSet::kFollowActionMinDelta) && line != nullptr && line->getLength() > 0.0f) {
      followLine(computeSteeringDistance(), computePredictionDistance(), dt);
      // Close behind, the speed depends on the gap: up to the minimum buffer it is the minimum
      // follow speed, between the buffers at least the other kart's speed, and from the maximum
      // buffer on whatever followLine left.
      if (lead < AiConstantsSet::get(AiConstantsSet::kFollowActionMaxBuffer)) {
        const float otherSpeed = v->getKartPose(s.followKart, otherPose) ? otherPose.speed : 0.0f;
        speedTarget = lead <= AiConstantsSet::get(AiConstantsSet::kFollowActionMinBuffer)
                          ? AiConstantsSet::get(AiConstantsSet::kFollowActionMinSpeed)
                          : std::max(speedTarget, otherSpeed);
      }
    }
  }
  // Runs after followLine so that the throttle answers to the final speedTarget, which is 0 when
  // either kart's state is unavailable.
  driveTowards(speedTarget, dt);
}
