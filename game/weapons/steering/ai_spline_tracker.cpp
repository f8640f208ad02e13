// The racing-line tracker of launched ground vehicles.
#include "weapons/steering/ai_spline_tracker.h"

#include "ai/spline.h"
#include "camera_audio/cameras/camera_easing.h"
#include "camera_audio/world_animation/spline_animation_component.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "physics/kt_physics_ray_query.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "ui/utils/utils.h"
#include "weapons/steering/projectile_steering.h"
#include "weapons/steering/steering_vectors.h"

#include <cmath>

namespace {
// Steers a vehicle onto a route's line and then along it, leaving the wanted motion in velocity
// and, during a jump, jumpVelocity. join has to come first: it picks the line and a target point
// ahead on it, and until it finds a line step returns at once. step then heads for that point
// until the vehicle is near it, after which stepOnLine aims a lookahead distance further along the
// line each time. follow and setJumpSpline prepare what the next steps use, a sideways offset or a
// jump. The value names below are paired by index with kValueParameter.
constexpr const char* kValueNames[7] = {
    "weapon.utilities.ai_spline_tracker.joinLookahead",       "weapon.utilities.ai_spline_tracker.velocityLookahead",
    "weapon.utilities.ai_spline_tracker.feelerDepth",         "weapon.utilities.ai_spline_tracker.targetAboveGroundDist",
    "weapon.utilities.ai_spline_tracker.onSplineThreshold",   "weapon.bottlerocket.samplePointOffset",
    "weapon.bottlerocket.jumpSplineOvershoot",
};
// The slot in parameters for each name. 0xFFFFFFFF fails the kParameterCount test and so marks the
// one value that is a list of floats, read later by checkLineOfSight.
constexpr uint32_t kValueParameter[7] = {0, 1, 2, 3, 4, 0xFFFFFFFFu, 7};
constexpr uint32_t kSamplePointOffset = 5;

KtVector4 withoutAlong(const KtVector4& v, const KtVector4& axis) { return Utils::sub(v, Utils::scale(axis, Utils::dot(v, axis))); }
} // namespace

AiSplineTracker::AiSplineTracker(KtPhysicsWorld* world) : physicsWorld(world) {
  smoothedFollowOffset = KtVector4{kUnsmoothed, kUnsmoothed, kUnsmoothed, kUnsmoothed};
  loadGameValues();
}

void AiSplineTracker::loadGameValues() {
  // The values are read once per tracker, even when there was no database, so a later setParameter
  // is not overwritten. A value that is not found leaves its parameter as it was.
  if (gameValuesLoaded != 0) return;
  gameValuesLoaded = 1;
  const GameValueDatabase* database = GameValueDatabase::instance();
  for (uint32_t i = 0; i < 7; ++i) {
    values[i] = database != nullptr ? database->lookup(kValueNames[i]) : nullptr;
    if (kValueParameter[i] < kParameterCount && values[i] != nullptr)
      parameters[kValueParameter[i]] = GameValueFloat::readNumber(values[i]->value);
  }
}

void AiSplineTracker::setParameter(uint32_t index, float value) {
  if (index < kParameterCount) parameters[index] = value;
}

TrackSpace* AiSplineTracker::findTrackSpace() {
  TrackSpaceSystem* system = trackSpaceSystem != nullptr ? trackSpaceSystem : TrackSpaceSystem::getInstance();
  trackSpace = system != nullptr ? system->getTrackSpace(0) : nullptr;
  return trackSpace;
}

bool AiSplineTracker::nearest(const KtVector4& p, SplinePoint& out, bool gridOnly) const {
  return spline != nullptr && steeringNearest(spline, p, volume, out, gridOnly);
}

void AiSplineTracker::toMainRoute() {
  TrackSpaceVolumeList* main = trackSpace != nullptr ? trackSpace->findVolumeList(TrackSpaceVolumeList::kMain, 0) : nullptr;
  // With no main route the old line and route stay. With one, spline can still become null, so
  // callers test it afterwards; volume is not touched and may still belong to the route just left.
  if (main == nullptr) return;
  route = main;
  spline = steeringRouteLine(main);
  routeType = TrackSpaceVolumeList::kMain;
}

void AiSplineTracker::join(const KtMatrix4& at) {
  const KtVector4 position = SteeringVectors::asPoint(at.col[3]);
  TrackSpace* space = findTrackSpace();
  volume = space != nullptr ? space->findVolumeAt(position, volume, 0) : nullptr;
  spline = volume != nullptr ? steeringRouteLine(volume->list) : nullptr;
  if (spline == nullptr) {
    // No line here: the vehicle goes straight on along its forward axis, and step leaves this
    // velocity alone while joined is 0.
    velocity = Utils::scale(at.col[2], kUnjoinedSpeed);
    joined = 0;
    return;
  }
  route = volume->list;
  routeType = route->type;
  joined = 1;
  SplinePoint n;
  float e = (nearest(position, n, true) ? n.distance : 0.0f) + parameters[kJoinLookahead];
  if (e > spline->getLength()) {
    // past a side route's end: on along the main route by the overshoot
    const float oldLength = spline->getLength();
    toMainRoute();
    if (spline == nullptr) return;
    SplinePoint m;
    // the main line is filed under the main route's volumes: ask it where the vehicle is on it
    TrackSpaceVolume* onMain = space->findVolumeAt(position, nullptr, 1);
    e = e - oldLength + (steeringNearest(spline, position, onMain != nullptr ? onMain : volume, m, true) ? m.distance : 0.0f);
    if (e > spline->getLength()) e -= spline->getLength();
  }
  onSpline = following = forcedMainRoute = 0;
  SplinePoint sample;
  if (!spline->sampleAtDistance(e, sample)) return;
  targetPoint = SteeringVectors::point3(sample.point);
  targetDistance = e;
  targetNormal = SteeringVectors::direction3(sample.horizontalNormal);
  sideAxis = targetNormal;  // the approach measures its follow offset across the line at the join point
  checkLineOfSight(at);
}

// A join point the vehicle cannot see moves back along the line, a few times at most.
void AiSplineTracker::checkLineOfSight(const KtMatrix4& at) {
  float offset[3] = {0.0f, 0.0f, 0.0f};
  const KtVector<float>* list = values[kSamplePointOffset] != nullptr ? GameValueFloatList::getList(values[kSamplePointOffset]->value) : nullptr;
  for (uint32_t i = 0; list != nullptr && i < 3 && i < list->count(); ++i) offset[i] = (*list)[i];  // a short list: the rest 0
  const KtVector4 eye = SteeringVectors::asPoint(Utils::add(at.col[3], Utils::add(Utils::scale(at.col[0], offset[0]),
                                                                   Utils::add(Utils::scale(at.col[1], offset[1]), Utils::scale(at.col[2], offset[2])))));
  KtPhysicsRayQuery query;
  query.setWorld(physicsWorld);
  for (uint32_t i = 0; i < kSightTries && physicsWorld != nullptr; ++i) {
    KtPhysicsRayResult hit;
    // No hit means the target is in sight. A blocked one moves back by the same lookahead that
    // join added: from 40 + 30 = 70 to 40, then to 10, then to -10 - 10 = -20, which wraps to 480
    // on a line of 500. The point reached on the last try is not tested again.
    if (query.castRay(eye, targetPoint, hit, 15) == 0) return;
    targetDistance -= parameters[kJoinLookahead];
    if (targetDistance < 0.0f) targetDistance += spline->getLength();
    SplinePoint sample;
    if (spline->sampleAtDistance(targetDistance, sample)) {
      targetPoint = SteeringVectors::point3(sample.point);
      targetNormal = SteeringVectors::direction3(sample.horizontalNormal);
    }
  }
}

void AiSplineTracker::follow(const KtMatrix4& at, float edgeDistance, float blend) {
  followTransform = at;
  minimumEdgeDistance = edgeDistance;
  followBlend = blend < 0.0f ? 0.0f : (blend > 1.0f ? 1.0f : blend);
  // Only the first call after a join clears the smoothed offset; repeated calls must not, or the
  // easing would start afresh each time.
  if (following == 0) smoothedFollowOffset = KtVector4{kUnsmoothed, kUnsmoothed, kUnsmoothed, kUnsmoothed};
  following = 1;
}

void AiSplineTracker::measureSide(const KtVector4& position, const SplinePoint& n) {
  const KtVector4 away = Utils::sub(position, SteeringVectors::point3(n.point));
  sideNormal = SteeringVectors::direction3(n.horizontalNormal);
  // The normal is turned to point from the line to the vehicle, so a vehicle 3 units to either
  // side gives 9 below.
  if (Utils::dot(away, sideNormal) < 0.0f) sideNormal = Utils::scale(sideNormal, -1.0f);
  const float across = Utils::dot(away, sideNormal);
  lateralDistanceSquared = across * across;
}

void AiSplineTracker::step(const KtMatrix4& at, float stepSpeed) {
  if (joined == 0) return;
  transform = at;
  speed = stepSpeed;
  const KtVector4 position = SteeringVectors::asPoint(at.col[3]);
  if (trackSpace != nullptr) {
    TrackSpaceVolume* found = trackSpace->findVolumeAt(position, volume, 0);
    if (found != nullptr && found != volume) volume = found;
  }
  jumpVelocity = KtVector4{};
  if (jumpSpline != nullptr) {
    SplinePoint p;
    // jumpSpline may be cleared on the next line while this step still needs the path's length.
    const SplineAnimationComponent* path = jumpSpline;
    if (nearest(position, p) && p.distance >= jumpExitDistance) jumpSpline = nullptr;  // this step still jumps
    SplinePoint ahead;
    const KtVector4 d = spline->sampleAtDistance(p.distance + parameters[kVelocityLookahead], ahead)
                            ? Utils::normalise(Utils::sub(SteeringVectors::point3(ahead.point), position))
                            : at.col[2];
    // The jump's speed is the path's length over its duration, 60 over 1.5 being 40, but its
    // direction is towards the line ahead rather than along the path.
    jumpVelocity = Utils::scale(d, jumpDuration > 0.0f ? path->getTotalLength() / jumpDuration : 0.0f);
  }
  if (onSpline != 0) return stepOnLine(position);
  followOffset = KtVector4{};
  if (following != 0) {
    const KtVector4 followed = followTransform.col[3];
    if (Utils::dot(Utils::sub(followed, targetPoint), sideAxis) < 0.0f) sideAxis = Utils::scale(sideAxis, -1.0f);
    const KtVector4 unit = Utils::normalise(sideAxis);
    // Only the part across the line counts: a followed point 5 ahead and 2 to the side of the
    // target gives an offset of 2.
    followOffset = Utils::scale(unit, Utils::dot(Utils::sub(followed, targetPoint), unit));
    // Taken over without easing, so that stepOnLine has a current offset to ease from when its
    // turn comes.
    smoothedFollowOffset = followOffset;
  }
  const KtVector4 d = withoutAlong(Utils::sub(Utils::add(targetPoint, followOffset), position), Utils::normalise(at.col[1]));
  SplinePoint n;
  if (!nearest(position, n)) return;
  const KtVector4 gap = Utils::sub(targetPoint, SteeringVectors::point3(n.point));
  // This is the distance from the join point to the line point nearest the vehicle, without the
  // follow offset: a gap of 4 passes a threshold of 5, exactly 5 does not. The switch takes effect
  // at the next step; this one still finishes the approach.
  if (Utils::dot(gap, gap) < parameters[kOnSplineThreshold] * parameters[kOnSplineThreshold]) onSpline = 1;
  velocity = Utils::scale(Utils::normalise(d), speed);
  measureSide(position, n);
}

// Moves p inside the volume's sides by margin, over one side per step.
void AiSplineTracker::keepInside(const TrackSpaceVolume* in, KtVector4& p, float margin) {
  if (in == nullptr) return;
  const KtVector4 planes[2] = {in->getPlane(TrackSpaceVolume::kPositiveSide), in->getPlane(TrackSpaceVolume::kNegativeSide)};
  for (const KtVector4& plane : planes) {
    const float norm = Utils::length(plane);
    if (!(norm > 0.0f)) continue;
    const KtVector4 unit = Utils::scale(plane, 1.0f / norm);
    // Signed distance to the side, negative inside; dividing by norm allows planes that are not of
    // unit length. With a margin of 3, a point at -1 is moved by -2 to -3. Where both sides are
    // too near, only the first is corrected.
    const float distance = (Utils::dot(plane, p) - plane.w) / norm;
    if (distance > -margin) {
      p = SteeringVectors::asPoint(Utils::add(p, Utils::scale(unit, -margin - distance)));
      return;
    }
  }
}

void AiSplineTracker::stepOnLine(const KtVector4& position) {
  SplinePoint n;
  if (!nearest(position, n)) return;
  measureSide(position, n);
  float a = n.distance + parameters[kVelocityLookahead];
  // Past the end of a line that is not the racing line the vehicle changes to the main route, and
  // nearest point and lookahead are taken anew on it.
  if (a >= spline->getLength() && spline->getKind() != kSplineRacingLine) {
    toMainRoute();
    if (spline == nullptr) return;
    if (TrackSpaceVolume* found = trackSpace->findVolumeAt(position, nullptr, 0)) volume = found;
    if (!nearest(position, n)) return;
    a = n.distance + parameters[kVelocityLookahead];
  }
  if (a > spline->getLength()) a -= spline->getLength();
  SplinePoint sample;
  if (!spline->sampleAtDistance(a, sample)) return;
  sideAxis = SteeringVectors::direction3(sample.horizontalNormal);
  followOffset = KtVector4{};
  if (following != 0) {
    KtVector4 followed = SteeringVectors::asPoint(followTransform.col[3]);
    keepInside(volume, followed, minimumEdgeDistance);
    followTransform.col[3] = followed;
    SplinePoint m;
    // Measured from the line point beside the followed position, not from the point ahead, so the
    // distance between the two along the line does not distort the sideways offset.
    const KtVector4 base = nearest(followed, m) ? SteeringVectors::point3(m.point) : SteeringVectors::point3(sample.point);
    const KtVector4 from = Utils::sub(followed, base);
    if (Utils::dot(from, sideAxis) < 0.0f) sideAxis = Utils::scale(sideAxis, -1.0f);
    const KtVector4 unit = Utils::normalise(sideAxis);
    const KtVector4 wanted = Utils::scale(unit, Utils::dot(from, unit));
    // An x above 8e37 marks that there is nothing to ease from yet; the wanted offset is then
    // taken whole.
    if (smoothedFollowOffset.x <= 8e37f) Vec3Easing[0](&smoothedFollowOffset, &smoothedFollowOffset, &wanted, followBlend);
    else smoothedFollowOffset = wanted;
    followOffset = smoothedFollowOffset;
  }
  aimPoint = SteeringVectors::asPoint(Utils::add(SteeringVectors::point3(sample.point), followOffset));
  // getGroundTarget reads its heading from velocity, so the unscaled direction has to be stored
  // before the call. During a jump the ground is left out and the aim point used directly.
  velocity = Utils::sub(aimPoint, position);
  const KtVector4 aim = jumpSpline != nullptr ? velocity : Utils::sub(getGroundTarget(), position);
  velocity = Utils::scale(Utils::normalise(aim), speed);
}

KtVector4 AiSplineTracker::getGroundTarget() {
  const KtVector4 up = Utils::normalise(transform.col[1]);
  const KtVector4 position = SteeringVectors::asPoint(transform.col[3]);
  const KtVector4 ahead = Utils::normalise(withoutAlong(velocity, up));
  const KtVector4 p = SteeringVectors::asPoint(Utils::add(position, Utils::scale(ahead, parameters[kVelocityLookahead])));
  const float reach = 3.0f * parameters[kFeelerDepth];
  KtPhysicsRayQuery query;
  query.setWorld(physicsWorld);
  KtPhysicsRayResult hit;
  bool found = physicsWorld != nullptr && query.castRay(p, SteeringVectors::asPoint(Utils::sub(p, Utils::scale(up, reach))), hit, 15) != 0;
  // Tried when nothing is hit below, as where rising ground puts the probe point beneath the
  // surface. With a feeler depth of 2 each ray is 6 long.
  if (!found && physicsWorld != nullptr) found = query.castRay(p, SteeringVectors::asPoint(Utils::add(p, Utils::scale(up, reach))), hit, 15) != 0;
  if (found) {
    groundPoint = SteeringVectors::asPoint(hit.hitPosition);
    groundTarget = SteeringVectors::asPoint(Utils::add(hit.hitPosition, Utils::scale(hit.hitNormal, 0.8f * parameters[kTargetAboveGroundDist])));
  } else {
    groundTarget = SteeringVectors::asPoint(Utils::add(position, transform.col[2]));  // two misses: one unit ahead
  }
  return groundTarget;
}

void AiSplineTracker::setJumpSpline(SplineAnimationComponent* path, float duration) {
  jumpSpline = path;
  jumpDuration = duration;
  if (path == nullptr) return;
  KtVector4 end;
  if (!path->evaluate(1.0f, end)) return;
  if (spline == nullptr) {
    TrackSpace* space = trackSpace != nullptr ? trackSpace : findTrackSpace();
    TrackSpaceVolume* at = space != nullptr ? space->findVolumeAt(SteeringVectors::asPoint(transform.col[3]), volume, 0) : nullptr;
    if (at != nullptr) spline = steeringRouteLine(at->list);
    else toMainRoute();
  }
  SplinePoint p;
  // Searched without a volume, as the path may end in another than the vehicle's. An end at 300
  // with an overshoot of 10 lets step finish the jump at 310.
  if (spline != nullptr && steeringNearest(spline, end, nullptr, p)) jumpExitDistance = p.distance + parameters[kJumpSplineOvershoot];
}

void AiSplineTracker::forceMainRoute() {
  if (route != nullptr && route->isMainRoute()) return;
  toMainRoute();
  forcedMainRoute = 1;
}

float AiSplineTracker::getDistanceAlong(const KtMatrix4& at) const {
  SplinePoint p;
  return joined != 0 && spline != nullptr && steeringNearest(spline, at.col[3], nullptr, p) ? p.distance : 0.0f;
}

void AiSplineTracker::getTransformAtDistance(KtMatrix4& out, float distance) {
  out = KtMatrix4{};
  if (joined == 0 || spline == nullptr) return;
  if (distance > spline->getLength()) distance -= spline->getLength();
  SplinePoint sample;
  if (!spline->sampleAtDistance(distance, sample)) return;
  const KtVector4 point = SteeringVectors::point3(sample.point);
  out.col[3] = point;
  TrackSpaceVolume* at = trackSpace != nullptr ? trackSpace->findVolumeAt(point, volume, 0) : nullptr;
  // Without a volume there is no up axis to build from, and only the position has been set.
  if (at == nullptr) return;
  KtVector4 forward = SteeringVectors::direction3(sample.tangent);
  const KtVector4 onward = Utils::sub(at->getEndTransform().col[3], at->getStartTransform().col[3]);
  // The tangent may run against the track's direction; the volume's start and end settle which way
  // is onward.
  if (Utils::dot(forward, onward) < 0.0f) forward = Utils::scale(forward, -1.0f);
  const KtVector4 up = at->getStartTransform().col[1];
  out.col[0] = Utils::cross(up, forward);
  out.col[1] = up;
  out.col[2] = forward;
}

void AiSplineTracker::getLateralOffset(KtVector4& out, const KtMatrix4& at, TrackSpaceVolume* in) const {
  out = KtVector4{};
  KtVector4 p = SteeringVectors::asPoint(at.col[3]);
  keepInside(in, p, 3.0f);  // the follow rule's sides, with a margin of 3
  SplinePoint m;
  if (spline == nullptr || !steeringNearest(spline, p, in, m, true)) return;
  const KtVector4 up = in != nullptr ? in->getStartTransform().col[1] : KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
  KtVector4 side = Utils::cross(SteeringVectors::direction3(m.horizontalTangent), up);
  const KtVector4 from = Utils::sub(p, SteeringVectors::point3(m.point));
  if (Utils::dot(from, side) < 0.0f) side = Utils::scale(side, -1.0f);
  const KtVector4 unit = Utils::normalise(side);
  // The result runs from the line to the point already moved inside the sides, leaving out any
  // part along the line.
  out = Utils::scale(unit, Utils::dot(from, unit));
}
