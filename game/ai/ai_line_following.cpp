// The executor's line following: the kart projected onto its AI line, steering, prediction and
// dodge points ahead, the detour past the frame's attractor and the side past the nearest
// repeller, the drift's pull, the track's edges, and the corner speed from the line's turning.
#include "ai/ai_action_executor.h"

#include "ai/ai_action_selection.h"
#include "ai/ai_constants_set.h"
#include "ai/ai_driver.h"
#include "ai/ai_manager_system.h"
#include "ai/ai_race_view.h"
#include "ai/ai_vector_ops.h"
#include "ai/ai_world_system.h"
#include "base/math/kt_math.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace AIVec;

namespace {
// Steers and paces a kart along its AI line. Each run projects the kart onto the line, places
// points ahead of it by distance, bends the target towards an attractor, picks a side past a
// repeller, and turns the line's curvature into a speed. The steps pass their results through
// members such as kartPoint, target, repellerOffset and the weights w1 to w3, so their order in
// followLine() matters. steerInAir() works from the kartPoint and target already stored.
constexpr KtVector3 kAhead{0.0f, 0.0f, 1.0f, 0.0f};
constexpr uint32_t kProjectionSteps = 5;
constexpr uint32_t kProjectionNodes = 10;
constexpr float kDetourBack = 12.0f, kDetourHalf = 6.0f, kDetourSide = 2.0f, kDetourEnd = 6.0f;
// Compared with the distance to an edge plane, so a point still 0.1 short of the plane already
// counts as blocked.
constexpr float kDodgeSideTolerance = -0.1f;

// (v - lo) / (hi - lo) with v clamped to the range; 0 for an empty range.
float fraction(float v, float lo, float hi) {
  // The test also protects std::clamp, which needs its bounds in order, and the division.
  return hi > lo ? (std::clamp(v, lo, hi) - lo) / (hi - lo) : 0.0f;
}
} // namespace

float AIActionExecutor::computeSteeringDistance() const {
  const float lo = tuning(AITuning::kSteeringDistanceMin), hi = tuning(AITuning::kSteeringDistanceMax);
  // The share of the speed range reached so far: halfway between the two speeds, limits of 10 and
  // 30 give a distance of 20 before the modifiers.
  const float t = fraction(driver->perception.getSpeed(), tuning(AITuning::kSteeringDistanceSpeedMin), tuning(AITuning::kSteeringDistanceSpeedMax));
  float d = (lo + t * (hi - lo)) * tuning(AITuning::kSteeringDistanceModifier);
  if (driver->perception.isWet()) d *= tuning(AITuning::kSteeringDistanceWetModifier);
  // This is the deviation of an earlier projection, since followLine() receives its steering
  // distance before it measures a new one.
  const float deviation = std::fabs(lateralDeviation);
  if (deviation > tuning(AITuning::kOffPathDistance)) {
    // The upper bound is raised to lo if it is tuned lower, because std::clamp needs ordered
    // bounds. The clamp applies only off the path; on it the modifiers may take d outside the
    // range.
    const float most = std::max(lo, tuning(AITuning::kSteeringDistanceOffPathMax));
    d = std::clamp(d + deviation * tuning(AITuning::kSteeringDistanceOffPathModifier), lo, most);
  }
  return d;
}

float AIActionExecutor::computePredictionDistance() const {
  const float base = tuning(AITuning::kPredictionDistance);
  const float most = std::max(base, tuning(AITuning::kPredictionDistanceMax));
  // The base is the floor as well as the start, so a negative modifier cannot shorten the distance
  // below it.
  return std::clamp(base + tuning(AITuning::kPredictionDistanceModifier) * driver->perception.getSpeed(), base, most);
}

void AIActionExecutor::followLine(float steering, float prediction, float dt) {
  // Written as a negated comparison so that a NaN length also leaves. Inputs, target and points
  // then keep their former values.
  if (line == nullptr || !(line->getLength() > 0.0f)) return;
  // Must come first: the three distances below are counted from kartPoint.distance.
  projectKart();
  const float force = driver->worldSystem != nullptr && driver->worldSystem->getAvoidanceSettings() != nullptr
                          ? driver->worldSystem->getAvoidanceSettings()->get(AvoidanceSelf::kForceDistance)
                          : 0.0f;
  predictionDistance = line->wrapDistance(kartPoint.distance, prediction);
  steeringDistance = line->wrapDistance(kartPoint.distance, steering);
  // The dodge point lies at least the avoidance force distance ahead, even when the steering
  // distance is shorter.
  dodgeDistance = line->wrapDistance(kartPoint.distance, std::max(steering, force));
  computeLateralDeviation();
  (void)line->sampleAtDistance(steeringDistance, steerPoint);
  SplinePoint dodge;
  // When sampling fails, the dodge point of the previous run stays in use.
  if (line->sampleAtDistance(dodgeDistance, dodge)) dodgePoint = dodge.point;
  AIPerception& p = driver->perception;
  p.lineFramePoint = kartPoint.point;
  p.lineFrameDirection = normalise(kartPoint.horizontalTangent);
  // A quarter turn in the horizontal plane: direction (0, 0, 1) gives side (-1, 0, 0).
  p.lineFrameSide = normalise(KtVector3{-p.lineFrameDirection.z, 0.0f, p.lineFrameDirection.x, 0.0f});
  updateDodge();
  // Takes the plain length to look ahead, not predictionDistance, which is a wrapped position on
  // the line.
  computeTurnAngles(prediction);
  speedTarget = cornerSpeed(turnAngle);
  steerTowards(target);
  driveTowards(speedTarget, dt);
  applyHandlingModifiers();
}

void AIActionExecutor::projectKart() {
  SplineQuery query;
  query.position = driver->perception.getPosition();
  AIRaceView* v = view();
  SplinePoint found = kartPoint;
  TrackSpaceVolume* node = driver->perception.getTrackNode();
  // Tries the kart's own track node and then the ones after it, ten at most; the first grid hit
  // ends the search.
  for (uint32_t n = 0; n < kProjectionNodes && node != nullptr && v != nullptr; ++n, node = v->getNextNode(node)) {
    query.volume = node;
    if (line->findNearestInGrid(query, found)) {
      kartPoint = found;
      return;
    }
  }
  // no grid cell: walk the line from just behind the last point (all of it the first time)
  query.volume = nullptr;
  // FLT_MAX marks a point that has never been projected, so there is no segment to start from.
  if (kartPoint.distance == FLT_MAX) {
    query.hintIndex = 0;
    query.stepLimit = line->getSegmentCount();
  } else {
    // Starting two segments back still finds a kart that has slipped or been pushed backwards a
    // little.
    query.hintIndex = line->previousSegmentIndex(line->previousSegmentIndex(kartPoint.segmentIndex));
    query.stepLimit = kProjectionSteps;
  }
  // found began as a copy of kartPoint, so its distance belongs to an earlier kart position and
  // must not enter the new search.
  found.distanceSquared = FLT_MAX;
  (void)line->findNearestFromHint(query, found);
  kartPoint = found;
}

void AIActionExecutor::computeLateralDeviation() {
  if (isZero(kartPoint.point)) {
    lateralDeviation = 0.0f;
    return;
  }
  const float x = -transformPoint(driver->perception.getWorldToKart(), kartPoint.point).x;
  const float h = driver->perception.boostActive != 0 ? 1.0f : driver->getAbility(AIAbility::kHandling);
  // The dead zone narrows as handling rises and vanishes at 1; a boosting kart counts as 1. A
  // maximum deviation of 2 and handling 0.8 give 0.4.
  const float dz = AiConstantsSet::get(AiConstantsSet::kHandlingMaxDeviation) * (1.0f - h);
  // Each sign is clamped on its own side of 0, so the dead zone cannot flip it: with dz 0.4, x =
  // 1.0 gives 0.6 and x = 0.3 gives 0, not -0.1.
  lateralDeviation = x >= 0.0f ? std::clamp(x - dz, 0.0f, kDeviationClamp) : std::clamp(x + dz, -kDeviationClamp, 0.0f);
}

void AIActionExecutor::computeTurnAngles(float distance) {
  turnAngle = furtherTurnAngle = 0.0f;
  const uint32_t count = line->getSegmentCount();
  if (count == 0 || kartPoint.segmentIndex >= count) return;
  uint32_t segment = kartPoint.segmentIndex;
  float used = std::clamp(kartPoint.t, 0.0f, 1.0f);  // fraction of the segment already behind
  // Captures segment and used by reference, so a second call carries on where the first one
  // stopped.
  const auto sum = [&](float remaining) {
    float turned = 0.0f;
    while (remaining > 0.0f) {
      const float length = line->getSegmentLength(segment);
      const float left = length * (1.0f - used);
      const float covered = std::min(left, remaining);
      // Counts the covered share of the segment's turning: 4 units of a segment 10 long that turns
      // 0.3 add 0.12.
      if (length > 0.0f) turned += line->getSegmentTurning(segment) * covered / length;
      remaining -= covered;
      if (remaining <= 0.0f) {
        used += length > 0.0f ? covered / length : 1.0f;
        break;
      }
      const uint32_t next = line->nextSegmentIndex(segment);
      if (next == segment || (!line->isClosed() && next == 0)) break;  // the end of an open line
      segment = next, used = 0.0f;
    }
    return turned;
  };
  turnAngle = sum(distance);
  // Must follow the first sum, as it measures the stretch beyond it. With segments of 10, t = 0.5
  // and a distance of 8, the first sum takes 5 and then 3 units, and this one starts 3 units into
  // the second segment.
  furtherTurnAngle = sum(tuning(AITuning::kEngageBoostFurtherDistance));
}

float AIActionExecutor::cornerSpeed(float angle) const {
  const AIPerception& p = driver->perception;
  float a = std::fabs(angle);
  // Takes the kart's heading error off the turn still to be made: an angle of 0.8 with an error of
  // 0.3 leaves 0.5, once the error exceeds the slack.
  if (std::fabs(p.getHeadingError()) > kHeadingSlack) a = std::max(a - std::fabs(p.getHeadingError()), 0.0f);
  const bool wet = p.isWet();
  const float minAngle = tuning(wet ? AITuning::kMinWetCornerAngle : AITuning::kMinCornerAngle);
  const float minSpeed = tuning(wet ? AITuning::kMinWetCornerSpeed : AITuning::kMinCornerSpeed);
  const float maxAngle = tuning(wet ? AITuning::kMaxWetCornerAngle : AITuning::kMaxCornerAngle);
  const float maxSpeed = tuning(wet ? AITuning::kMaxWetCornerSpeed : AITuning::kMaxCornerSpeed);
  const float top = selection().targetSpeed;
  float s = top;
  // minSpeed and maxSpeed belong to the smallest and largest angle, so maxSpeed is normally the
  // slower one. Angles 0.2 and 1.0 with speeds 30 and 10 give 20 at 0.6. An empty angle range
  // takes maxSpeed and avoids the division.
  if (a > minAngle) s = a > maxAngle || !(maxAngle > minAngle) ? maxSpeed : minSpeed + (maxSpeed - minSpeed) * (a - minAngle) / (maxAngle - minAngle);
  s = std::min(s, top);
  // Bounds for the two hints; race is never below half, which keeps the clamps valid.
  const float half = std::max(0.0f, 0.5f * maxSpeed), race = std::max(half, tuning(AITuning::kRaceSpeedTarget));
  // Comes after the cap by top, so a minimum-speed hint can lift the result above the selected
  // speed.
  if (float v = 0.0f; p.getHints().getFloat(AIHintSet::kMinSpeed, v)) s = std::max(s, std::clamp(v, half, race));
  // Applied last, so the maximum hint wins when the two conflict.
  if (float v = 0.0f; p.getHints().getFloat(AIHintSet::kMaxSpeed, v)) s = std::min(std::max(s, 0.0f), std::clamp(v, half, race));
  return s;
}

void AIActionExecutor::updateDodge() {
  steerToAttractor();
  // An attractor's detour replaces the point sampled from the line. A repeller does not move the
  // target; it acts later, through repellerOffset in steerTowards().
  if (!isZero(detourPoint)) dodgePoint = detourPoint;
  chooseRepellerSide();
  target = dodgePoint;
}

void AIActionExecutor::chooseRepellerSide() {
  repellerOffset = 0.0f;
  const AIPerception& p = driver->perception;
  const AIAvoidanceState& avoidance = driver->avoidance;
  if (!selection().isDriving() || p.getEventTimer() > 0.0 || avoidance.getMultiCount() < 1) return;
  int32_t chosen = 0;
  float best = FLT_MAX;
  for (int32_t i = 0; i < avoidance.getMultiCount(); ++i) {
    const AvoidanceCandidate& c = avoidance.getMulti(static_cast<uint32_t>(i));
    const KtVector3 off = sub(c.position, p.getPosition());
    // Squared distance less squared response, so a wide obstacle can beat a nearer narrow one: 6
    // away with response 5 gives 11, while 5 away with response 3 gives 16.
    const float value = dot(off, off) - c.response * c.response;
    // The second test lets any later candidate replace a chosen one whose response is 0.
    if (value < best || avoidance.getMulti(static_cast<uint32_t>(chosen)).response == 0.0f) best = value, chosen = i;
  }
  const AvoidanceCandidate& c = avoidance.getMulti(static_cast<uint32_t>(chosen));
  const float r = c.response;
  if (r == 0.0f) return;
  const KtVector3& s = p.sideAxis;
  const KtVector3 p1 = sub(c.position, scale(s, r)), p2 = add(c.position, scale(s, r));
  // Sideways offsets from the kart to the obstacle's two edges. Opposite signs, such as -1 and 3,
  // mean the kart's path runs between them.
  const float d1 = dot(s, sub(p1, p.getPosition())), d2 = dot(s, sub(p2, p.getPosition()));
  if (d1 * d2 >= 0.0f) return;  // the kart's path passes beside it
  // Each edge point is checked against the track limit of its own side; without a plane there,
  // that side counts as open.
  const bool blocked1 = p.trackExtents[0].hasPlane != 0 && p.trackExtents[0].distance(p1) > kDodgeSideTolerance;
  const bool blocked2 = p.trackExtents[1].hasPlane != 0 && p.trackExtents[1].distance(p2) > kDodgeSideTolerance;
  if (blocked1 && !blocked2) {
    repellerOffset = d2;
  } else if (blocked2 && !blocked1) {
    repellerOffset = d1;
  } else {
    // With both sides open, or both blocked, the smaller swerve is taken: -1 rather than 3.
    repellerOffset = std::fabs(d2) < std::fabs(d1) ? d2 : d1;
  }
}

void AIActionExecutor::steerToAttractor() {
  detourPoint = detourTangent = KtVector3{};
  // Neutral weights: without an attractor, steerTowards() uses the plain angle to the target.
  w1 = 1.0f, w2 = 1.0f, w3 = 0.0f;
  const AIAvoidanceState& avoidance = driver->avoidance;
  if (avoidance.getSingleCount() != 1) return;
  const AvoidanceCandidate& attractor = avoidance.getSingle();
  const KtVector3 a = attractor.position;
  // the line point nearest the attractor, walked from the kart's own point
  SplineQuery query;
  query.position = a;
  query.hintIndex = line->previousSegmentIndex(kartPoint.segmentIndex);
  query.stepLimit = 2 * kProjectionNodes;
  SplinePoint near;
  // A failed search is still accepted if it left a measured distance in near.
  if (!line->findNearestFromHint(query, near) && near.distanceSquared == FLT_MAX) return;
  const KtVector3& n = near.horizontalNormal;
  const float e = dot(n, sub(a, near.point));
  // Moves the aim one normal length from the attractor in the direction of the line: with a unit
  // normal, an attractor 3 to the side is passed at 2.
  const KtVector3 pulled = e > 0.0f ? sub(a, n) : add(a, n);
  SplinePoint end;
  if (!line->sampleAtDistance(line->wrapDistance(near.distance, kDetourEnd), end)) return;
  const KtVector3& t = near.horizontalTangent;
  // The first point is 12 back and 2 further out on the attractor's side, the middle two lie 6
  // before and after the pulled point, and the last is back on the line.
  const KtVector3 points[4] = {add(sub(pulled, scale(t, kDetourBack)), scale(n, e > 0.0f ? kDetourSide : -kDetourSide)),
                               sub(pulled, scale(t, kDetourHalf)), add(pulled, scale(t, kDetourHalf)), end.point};
  detour.setup(points, 0);
  const AIPerception& p = driver->perception;
  const KtVector3 origin = p.getPosition();
  const float u0 = detour.closestParameter(origin);
  float reach = (tuning(AITuning::kAttractorDistanceMin) +
                 fraction(p.getSpeed(), tuning(AITuning::kAttractorDistanceSpeedMin), tuning(AITuning::kAttractorDistanceSpeedMax)) *
                     (tuning(AITuning::kAttractorDistanceMax) - tuning(AITuning::kAttractorDistanceMin))) *
                tuning(AITuning::kAttractorDistanceModifier);
  // Kept when the kart is at or past the curve's end, so it aims at the end point.
  float u = 1.0f;
  if (u0 < 1.0f) {
    if (u0 <= 0.0f) {
      const KtVector3 gap = sub(origin, points[1]);
      // Ahead of the curve, the gap up to points[1] uses up part of the reach, and only the rest
      // is walked along the curve.
      reach -= std::sqrt(dot(gap, gap));
    }
    float remaining = 0.0f;
    u = 0.0f;
    // A reach used up by the gap leaves u at 0, the start of the curve.
    if (reach > 0.0f && !detour.parameterAtDistance(std::clamp(u0, 0.0f, 1.0f), reach, u, remaining)) u = 0.0f;
  }
  detourPoint = detour.position(u);
  detourTangent = detour.derivative(u);
  // The curve point beside the kart, kept for velocityInfluence(), which measures the kart's
  // sideways offset from it.
  const float base = std::clamp(u0, 0.0f, 1.0f);
  detourBasePoint = detour.position(base);
  detourBaseNormal = detour.horizontalNormal(base);
  w1 = attractor.maxResponse, w2 = attractor.sensitivity, w3 = attractor.flexibility;
}

float AIActionExecutor::velocityInfluence() const {
  const AIPerception& p = driver->perception;
  // A kart almost at rest has no usable direction of travel; the limit is on the squared speed.
  if (!(dot(p.velocity, p.velocity) > 0.001f)) return 0.0f;
  KtVector3 t, aim, base, normal;
  // The detour takes precedence over the line, so the drift is judged against the path actually
  // steered for.
  if (!isZero(detourPoint)) {
    t = detourTangent, aim = detourPoint, base = detourBasePoint, normal = detourBaseNormal;
  } else if (dot(steerPoint.horizontalTangent, steerPoint.horizontalTangent) > 0.01f) {
    t = steerPoint.horizontalTangent, aim = steerPoint.point, base = kartPoint.point, normal = kartPoint.horizontalNormal;
  } else {
    return 0.0f;
  }
  if (isZero(t) || isZero(normal)) return 0.0f;
  const float theta = horizontalAngle(KtVector3{p.velocity.x, 0.0f, p.velocity.z, 0.0f}, normalise(t));
  const float sk = dot(normal, sub(p.getPosition(), base)), sp = dot(normal, sub(aim, base));
  // Keeps the size of the kart's offset and makes it positive when kart and aim lie on opposite
  // sides of the base point: sk = 2 and sp = -1 give 2.
  const float x = -KtMath::sign(sk * sp) * std::fabs(sk);
  const float outside = tuning(AITuning::kVelocityInfluenceOutsideMax), inside = tuning(AITuning::kVelocityInfluenceInsideMax);
  float r = 0.0f;
  if (outside > 0.0f && x / outside > 0.0f) {
    r = std::min(x / outside, 1.0f);
  } else if (inside > 0.0f) {
    r = std::clamp(x / -inside, -1.0f, 0.0f);
  }
  // Moves r from [-1, 1] to the curve's [0, 1], so 0.5 samples at 0.75. Without a view c is 0 and
  // only the additional angle modifier remains.
  const float c = view() != nullptr ? view()->sampleTuning(driver->kartIndex, AITuning::kVelocityInfluenceCurve, std::clamp(0.5f * r + 0.5f, 0.0f, 1.0f)) : 0.0f;
  return w2 * theta * (tuning(AITuning::kAdditionalAngleModifier) + c * tuning(AITuning::kVelocityInfluenceModifier));
}

float AIActionExecutor::repellerAngle() const {
  const AIPerception& p = driver->perception;
  // Aims at a point a fixed distance ahead and repellerOffset to the side, so a larger distance
  // gives a gentler angle.
  const KtVector3 aim = add(scale(p.travelDirection, tuning(AITuning::kRepellerAngleDistance)), scale(p.sideAxis, repellerOffset));
  const float most = std::max(0.0f, tuning(AITuning::kRepellerAngleMax));
  return std::clamp(horizontalAngle(p.travelDirection, aim) * tuning(AITuning::kRepellerAngleModifier), -most, most);
}

float AIActionExecutor::trackExtentWeight(float inside) {
  // Falls in a straight line with the distance inside the edge: a zero weight of 1 and a modifier
  // of 0.25 give 0.5 at 2 units.
  return AiConstantsSet::get(AiConstantsSet::kTrackExtentZeroWeight) - AiConstantsSet::get(AiConstantsSet::kTrackExtentLinearModifier) * inside;
}

void AIActionExecutor::keepInsideTrack() {
  const AIPerception& p = driver->perception;
  const AITrackExtent* e = p.trackExtents;
  if (p.hitReaction != 0 || isZero(e[0].foot) || isZero(e[1].foot)) return;
  // Distance inside each edge; a kart beyond an edge counts as 0, which gives the full weight.
  const float b0 = std::max(0.0f, dot(e[0].inward, sub(p.getPosition(), e[0].foot)));
  const float b1 = std::max(0.0f, dot(e[1].inward, sub(p.getPosition(), e[1].foot)));
  const uint32_t nearer = b0 > b1 ? 1 : 0;
  const float sigma = nearer == 1 ? 1.0f : -1.0f;
  const float w = trackExtentWeight(std::min(b0, b1));
  if (!(w > AiConstantsSet::get(AiConstantsSet::kTrackExtentDeadZoneWeight))) return;
  const float alpha = horizontalAngle(p.getForward(), e[nearer].along);
  // Lets the edge move the angle one way only. For sigma 1 this is the larger of the two angles,
  // for -1 the smaller: a steering angle of 0.3 against a weighted edge angle of 0.1 becomes 0.1.
  steeringAngle = sigma * std::max(sigma * steeringAngle, sigma * alpha * w);
}

void AIActionExecutor::steerTowards(const KtVector3& point) {
  const KtVector3 local = normalise(transformPoint(driver->perception.getWorldToKart(), point));
  const float a = horizontalAngle(kAhead, local);
  // w3 adds a fixed amount in the direction of the turn: a x w1 = 0.2 with w3 = 0.05 gives 0.25.
  steeringAngle = a * w1 + w3 * (a * w1 > 0.0f ? 1.0f : -1.0f);
  float influence = velocityInfluence();
  float repel = 0.0f;
  if (repellerOffset != 0.0f) {
    repel = repellerAngle();
    // A repeller angle at or above the dead zone replaces the velocity influence; a smaller one is
    // dropped and the influence stays.
    if (std::fabs(repel) >= tuning(AITuning::kRepellerAngleDeadZone)) {
      influence = 0.0f;
    } else {
      repel = 0.0f;
    }
  }
  steeringAngle += influence + repel;
  // Runs after the other terms are added, so the track edge has the last word on the angle.
  keepInsideTrack();
  const float limit = tuning(AITuning::kMaxSteeringInput);
  steerControl.setMin(-limit);
  steerControl.setMax(limit);
  const float gain = tuning(AITuning::kScaleSteering);
  steerControl.setGain(selection().action == AIActionSelection::kStartTarget ? 2.0f * gain : gain);
  (void)steerControl.update(driver->inputs, steeringAngle);
}

void AIActionExecutor::applyHandlingModifiers() {
  AIRaceView* v = view();
  if (v == nullptr) return;
  // A boosting kart takes its own turning modifier; the other two modifiers are the same either
  // way.
  const float turning = tuning(driver->perception.boostActive != 0 ? AITuning::kBoostTurnSpeedModifier : AITuning::kTurnSpeedModifier);
  v->applyHandlingModifiers(driver->kartIndex, turning, tuning(AITuning::kAccelerationModifier), tuning(AITuning::kMaxSpeedModifier));
}

void AIActionExecutor::steerInAir(float dt) {
  // The parameters are set anew on each call, but the filter's error history and output carry
  // over.
  driver->airSteerPid.setParameters(tuning(AITuning::kSplineJumpIntegralTime), tuning(AITuning::kSplineJumpDerivativeTime),
                                    tuning(AITuning::kSplineJumpGain));
  // Aims halfway between the line point beside the kart and the target; neither is updated here.
  const KtVector3 mid = scale(add(kartPoint.point, target), 0.5f);
  const KtVector3 m = transformPoint(driver->perception.getWorldToKart(), mid);
  // Negated because the PID writes its output unflipped, whereas the ground controller flips the
  // sign itself.
  const float steer = driver->airSteerPid.update(std::max(dt, AISteerPid::kMinDt), -m.x, driver->inputs);
  driver->inputs.steer = std::clamp(steer, -1.0f, 1.0f);
}
