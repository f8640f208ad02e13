// Drives a launched ground vehicle along the track's racing line: first onto the line at a
// join point ahead, then along it a little above the ground, optionally holding the sideways
// offset of an object it follows, and over a jump along a separate path. Also answers its
// owner's track questions (the line's frame at a distance, distance along, lateral offset).
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtPhysicsWorld;
class Spline;
class SplineAnimationComponent;
class TrackSpace;
class TrackSpaceSystem;
class TrackSpaceVolume;
class TrackSpaceVolumeList;
struct GameValueEntry;
struct SplinePoint;

class AiSplineTracker {
public:
  enum Parameter : uint32_t {
    kJoinLookahead,
    kVelocityLookahead,
    kFeelerDepth,
    kTargetAboveGroundDist,
    kOnSplineThreshold,
    kUnused5,
    kUnused6,
    kJumpSplineOvershoot,
    kParameterCount
  };
  static constexpr float kUnjoinedSpeed = 70.0f;
  static constexpr float kUnsmoothed = 1e38f;  // smoothedFollowOffset before its first use
  static constexpr uint32_t kSightTries = 5;

  explicit AiSplineTracker(KtPhysicsWorld* world);
  // Reads the game values once (the process's database); a second call does nothing.
  void loadGameValues();
  void setParameter(uint32_t index, float value);
  // Attaches to the line of the route at the transform's position, at a point joinLookahead
  // ahead that the vehicle can see; unjoined (forward x 70) without a volume or line.
  void join(const KtMatrix4& transform);
  // Follow an object's sideways position this step (called every step while following).
  void follow(const KtMatrix4& transform, float minimumEdgeDistance, float blend);
  // This step's velocity of exactly speed (nothing while unjoined).
  void step(const KtMatrix4& transform, float stepSpeed);
  void setJumpSpline(SplineAnimationComponent* path, float duration);
  void forceMainRoute();
  float getDistanceAlong(const KtMatrix4& transform) const;
  void getTransformAtDistance(KtMatrix4& out, float distance);
  void getLateralOffset(KtVector4& out, const KtMatrix4& transform, TrackSpaceVolume* at) const;

  float parameters[kParameterCount] = {};
  const GameValueEntry* values[7] = {};
  uint8_t gameValuesLoaded = 0;
  uint8_t flag = 0;
  uint8_t joined = 0;
  Spline* spline = nullptr;
  KtVector4 velocity;
  KtVector4 targetPoint;
  float targetDistance = 0.0f;
  KtVector4 targetNormal;
  KtVector4 aimPoint;
  uint8_t onSpline = 0;
  KtPhysicsWorld* physicsWorld = nullptr;
  KtVector4 groundPoint;
  KtVector4 groundTarget;
  KtVector4 sideAxis;
  KtMatrix4 followTransform;
  KtVector4 followOffset;
  KtVector4 smoothedFollowOffset;
  float followBlend = 0.0f;
  float minimumEdgeDistance = 0.0f;
  uint8_t following = 0;
  KtMatrix4 transform;
  float speed = 0.0f;
  KtVector4 sideNormal;
  float lateralDistanceSquared = 0.0f;
  TrackSpaceSystem* trackSpaceSystem = nullptr;  // the process's when null
  TrackSpace* trackSpace = nullptr;
  TrackSpaceVolume* volume = nullptr;
  TrackSpaceVolumeList* route = nullptr;
  uint8_t forcedMainRoute = 0;
  int32_t routeType = -1;
  SplineAnimationComponent* jumpSpline = nullptr;
  float jumpDuration = 0.0f;
  KtVector4 jumpVelocity;
  float jumpExitDistance = 0.0f;

  // The ground point the vehicle aims at ahead: above a hit of the feeler rays, else one
  // unit ahead.
  KtVector4 getGroundTarget();

private:
  TrackSpace* findTrackSpace();
  bool nearest(const KtVector4& p, SplinePoint& out, bool gridOnly = false) const;
  void toMainRoute();
  void measureSide(const KtVector4& position, const SplinePoint& n);
  static void keepInside(const TrackSpaceVolume* in, KtVector4& p, float margin);
  void checkLineOfSight(const KtMatrix4& at);
  void stepOnLine(const KtVector4& position);
};
