// What the kart handling knows of the ground and its flight: the probe that marches a falling
// kart's path to predict where and when it lands, the in-air orientation targets, and the
// vertical spring that holds a grounded kart at its ride height.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "physics/kt_physics_ray_query.h"

class KtPhysicsWorld;

struct KartGroundProbeRequest {
  KtMatrix4 basis;  // the handling's kart frame (rows 0-2)
  KtVector4 position;
  KtVector4 velocity;
  KtVector4 gravity{0.0f, -29.43f, 0.0f, 0.0f};
  bool airborne = false;
  bool falling = false;
  bool justLanded = false;
  bool predict = false;
  float aheadTime = 0.0f;
  int32_t steps = 1;
};

struct KartGroundProbe {
  static constexpr float kNoLanding = 1e38f;

  float pitch = 0.0f;
  float yaw = 0.0f;
  float roll = 0.0f;
  float airTime = 0.0f;
  float lastAirTime = 0.0f;
  float fallTime = 0.0f;
  KtVector4 airForward;
  KtVector4 airVelocity;
  float timeToGround = kNoLanding;
  KtPhysicsRayResult groundHit;

  void reset() { *this = KartGroundProbe(); }
  // The Euler angles, the air timers and, for a falling kart, the landing march.
  void update(const KartGroundProbeRequest& request, KtPhysicsWorld* world, float dt);
};

struct KartOrientationState {
  KtMatrix4 transform;
  KtVector4 flightDirection;
  KtVector4 targetNormal{0.0f, 1.0f, 0.0f, 0.0f};
  KtMatrix4 yawTurn;
  KtVector4 fallDelta;
  KtVector4 landDelta;

  void reset() { *this = KartOrientationState(); }
  void update(const KtMatrix4& bodyTransform, const KtVector4& velocity, const KtVector4& normal, float yaw);
  // fallDelta: nose along the flight path, rolled to the target normal, turned by the steering;
  // landDelta: standing on the target normal with the right axis kept.
  void computeTargets();
};

struct KartSuspensionRequest {
  KtMatrix4 basis;
  float height = 0.0f;
  float verticalSpeed = 0.0f;
  bool active = false;
  bool useVerticalSpeed = false;
  bool superSticky = false;
};

struct KartSuspensionParameters {
  float stiffness = 0.0f;
  float damping = 0.0f;
  float minHeight = 0.0f;
};

struct KartSuspensionState {
  float correctionSpeed = 0.0f;
  float springSpeed = 0.0f;
  KtMatrix4 transform;
  float height = 0.0f;

  void reset() { *this = KartSuspensionState(); }
  void update(const KartSuspensionRequest& request, const KartSuspensionParameters& params, float dt);
  float verticalSpeed() const { return correctionSpeed + springSpeed; }
};
