// The steering behaviours of guided projectiles: fly straight on or hug a touched surface,
// follow the route line of the track volume (into a chased kart's shortcut) with a corner
// slow-down, and curve onto a chased kart. Each turns what the projectile wants into this
// frame's velocity through the steering velocity law; the owner blends them.
#pragma once

#include "base/math/kt_quaternion.h"
#include "base/math/kt_vector4.h"
#include "weapons/steering/steering_velocity.h"

#include <cstdint>

class GameValueDatabase;
class Kart;
class KtPhysicsWorld;
class Spline;
class TrackSpace;
class TrackSpaceVolume;
class TrackSpaceVolumeList;
struct SplinePoint;

// What the owner knows of the surface its projectile touches.
struct SteeringContact {
  KtVector4 point;
  KtVector4 normal;
  uint8_t hasContact = 0;
};

// The line a projectile follows on a route: its racing line, filed in the volumes' grid.
Spline* steeringRouteLine(const TrackSpaceVolumeList* route);
// The point of line nearest position: the grid of volume, then (unless gridOnly) the walk from
// segment 0; false when neither wrote a point.
bool steeringNearest(Spline* line, const KtVector4& position, TrackSpaceVolume* volume, SplinePoint& out,
                     bool gridOnly = false);

// The point of a uniform Catmull-Rom segment at t (p1 at 0, p2 at 1), w = 1.
void evaluateCatmullRom(KtVector4& out, float t, const KtVector4& p0, const KtVector4& p1, const KtVector4& p2,
                        const KtVector4& p3);

// The behaviours' tuning handles, shared by every projectile. Loaded from the process's game
// values on first use and again whenever the process's database changes; load and forget let
// a owner or a test decide.
struct ProjectileSteeringValues {
  enum Single : uint32_t {
    kLookahead,
    kContactSplineDepth,
    kStickyTargetHeight,
    kContactFrontDistance,
    kMaximumLookahead,
    kSubdivideTriggerAngle,
    kSubdivideSections,
    kMaximumSpeedModifier,
    kClosingSpeed,
    kSingleCount
  };
  static void load(const GameValueDatabase* database);
  static void forget();
  static const ProjectileSteeringValues& get();
  float read(Single which) const;

  SteeringLawValues spline, shortcut, target, thrust;
  const GameValueEntry* singles[kSingleCount] = {};
  const GameValueDatabase* database = nullptr;
  uint8_t loaded = 0;
};

class ThrustSteering {
public:
  ThrustSteering() = default;
  void reset() {
    velocity = KtVector4{};
    contact = nullptr;
  }
  // mode 1 flies along the orientation's forward axis, any other along the velocity; with a
  // touched surface the forward direction runs along it. speed, dt and world are not read.
  void update(float speed, float dt, const KtVector4& position, const KtQuaternion& orientation, const KtVector4& velocity,
              KtPhysicsWorld* world, int32_t mode);

  float speed = 0.0f;
  const SteeringContact* contact = nullptr;
  KtVector4 targetPoint;
  KtVector4 velocity;
};

class SplineSteering {
public:
  SplineSteering() = default;
  void reset();
  // Follows the route line of the volume the projectile is in (a chased kart's shortcut when
  // it shares it), probing the ground below the line when probeGround is set. Falls back to
  // thrust without a volume or line, or when reversed and not followReversed.
  void update(float dt, const KtVector4& position, const KtQuaternion& orientation, const KtVector4& velocity,
              KtPhysicsWorld* world, Kart* chasedKart, uint8_t probeGround);
  // The volume at the position into volume (0 when none) and reversed from the line's direction.
  int32_t updateDirection(const KtVector4& position, const KtQuaternion& orientation);
  // 1 on a straight line ahead, down to maximumSpeedModifier for a line that turns back.
  float getCornerFactor(const KtVector4& position, float speed, TrackSpaceVolume* volume);

  TrackSpace* trackSpace = nullptr;
  TrackSpaceVolume* volume = nullptr;
  float speed = 0.0f;
  float referenceSpeed = 0.0f;  // the speed at which the corner look-ahead is the full maximum
  uint8_t onMainRoute = 0;
  uint8_t reversed = 0;
  uint8_t followReversed = 0;
  ThrustSteering thrust;
  float cornerFactor = 0.0f;
  uint8_t triedMainRoute = 0;
  KtVector4 targetPoint{0.0f, 0.0f, 0.0f, 1.0f};
  KtVector4 velocity;
  KtVector4 splinePoint;
  KtVector4 probeEnd;
  KtVector4 groundPoint;
  uint8_t onGround = 0;

private:
  void findVolume(const KtVector4& position);
  Spline* followChasedKart(Spline* line, Kart* chasedKart);
  void fallBack(const KtVector4& position, const KtQuaternion& orientation, const KtVector4& velocity);
  bool nearestOnRoute(Spline*& line, const KtVector4& position, SplinePoint& nearest);
};

class TargetSteering {
public:
  TargetSteering() = default;
  void reset() { target = nullptr; }
  // Curves onto target: its own point within 5 units, its own heading beyond 40.
  void update(float dt, const KtVector4& position, const KtQuaternion& orientation, const KtVector4& velocity,
              KtPhysicsWorld* world);

  Kart* target = nullptr;
  float speed = 0.0f;
  KtVector4 targetPoint;
  KtVector4 velocity;
  float closeness = 0.0f;  // 0 within 5 units of the target, 1 beyond 40
  uint8_t reversed = 0;    // the lead point mirrored behind the target
};
