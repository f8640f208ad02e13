// The landing prediction, the in-air orientation targets and the ride-height spring.
#include "kart/kart_ground_probe.h"

#include "kart/kart_handling_math.h"
#include "ui/utils/utils.h"

#include <cmath>

// Times a kart's flight, predicts its landing and works out the turns and the vertical speed that
// bring it down level and hold it at height. The probe's march yields a landing time and a hit,
// whose normal the handling can pass to KartOrientationState::update. computeTargets then reads
// what that update stored, so it must run after it. KartSuspensionState works apart from these,
// from the ground clearance alone.
void KartGroundProbe::update(const KartGroundProbeRequest& request, KtPhysicsWorld* world, float dt) {
  HandlingMath::matrixToEuler(request.basis, pitch, yaw, roll);
  // Must come before the branch below, which sets airTime to zero in the same update that reports
  // the landing.
  if (request.justLanded) lastAirTime = airTime;
  fallTime = request.falling ? fallTime + dt : 0.0f;
  if (request.airborne) {
    airTime += dt;
    // Refreshed in the air only, so after touchdown both still hold the last airborne values for
    // the landing code.
    airForward = request.basis.col[2];
    airVelocity = request.velocity;
  } else {
    airTime = 0.0f;
  }
  // groundHit is not cleared along with it, so the hit counts only while timeToGround is below
  // kNoLanding.
  timeToGround = kNoLanding;
  if (!request.predict || world == nullptr) return;
  const int32_t n = request.steps > 1 ? request.steps : 1;
  const float h = request.aheadTime / static_cast<float>(n);
  KtVector4 p = request.position;
  KtVector4 v = request.velocity;
  KtPhysicsRayQuery query;
  query.setWorld(world);
  for (int32_t i = 0; i < n; ++i) {
    // Exact motion under constant gravity: a segment of 0.1 s at -29.43 falls about 0.147 further
    // than its starting velocity alone would take it.
    KtVector4 next = Utils::add(Utils::add(p, Utils::scale(v, h)), Utils::scale(request.gravity, 0.5f * h * h));
    v = Utils::add(v, Utils::scale(request.gravity, h));
    // Only a descending segment can meet the ground ahead.
    if (next.y < p.y) {
      KtPhysicsRayResult hit;
      if (query.castRay(KtVector4{p.x, p.y, p.z, 1.0f}, KtVector4{next.x, next.y, next.z, 1.0f}, hit, 3) != 0) {
        // Whole segments already marched plus the part of this one: i of 3, h of 0.1 and a
        // fraction of 0.5 give 0.35 s.
        timeToGround = static_cast<float>(i) * h + h * hit.fraction;
        groundHit = hit;
        return;
      }
    }
    p = next;
  }
}

void KartOrientationState::update(const KtMatrix4& bodyTransform, const KtVector4& velocity, const KtVector4& normal,
                                  float yaw) {
  transform = bodyTransform;
  const float horizontal = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
  // In a nearly vertical fall the path gives no usable heading, so the body's own forward axis
  // stands in for it.
  flightDirection = horizontal >= 0.001f ? KtVector4{velocity.x, velocity.y, velocity.z, 0.0f} : bodyTransform.col[2];
  flightDirection.w = 0.0f;
  targetNormal = normal;
  yawTurn = KtMatrix4();
  KtMatrix4::makeRotationFromEuler(yawTurn, KtVector4{0.0f, yaw, 0.0f, 0.0f});
}

namespace {
// Rows of a followed by the turn b (row vectors: a x b).
KtMatrix4 followedBy(const KtMatrix4& a, const KtMatrix4& b) {
  KtMatrix4 out;
  for (int i = 0; i < 3; ++i) out.col[i] = HandlingMath::applyRows(b, a.col[i]);
  return out;
}
} // namespace

void KartOrientationState::computeTargets() {
  const KtVector4 down = Utils::scale(transform.col[1], -1.0f);
  fallDelta = HandlingMath::rotationDelta(transform, followedBy(HandlingMath::makeBasis(flightDirection, down, targetNormal), yawTurn));
  landDelta = HandlingMath::rotationDelta(transform, HandlingMath::alignBasis(targetNormal, down, transform.col[0]));
}

void KartSuspensionState::update(const KartSuspensionRequest& request, const KartSuspensionParameters& params, float dt) {
  transform = request.basis;
  height = request.height;
  if (!request.active) {
    // Cleared off the ground so that no old spring speed is left for the next landing.
    correctionSpeed = springSpeed = 0.0f;
    return;
  }
  if (request.useVerticalSpeed) springSpeed = request.verticalSpeed;
  correctionSpeed = 0.0f;
  const float d = request.height;
  if (d < params.minHeight) {
    // Below the lowest ride height the kart is lifted the whole way in one step.
    correctionSpeed = -(d - params.minHeight) / dt;
    springSpeed = 0.0f;
    return;
  }
  if (request.superSticky && d > 0.0f) correctionSpeed = -d / dt;
  // At or below zero height, but not under the minimum, the spring speed is carried on unchanged.
  if (d <= 0.0f) return;
  if (request.superSticky) {
    springSpeed = 0.0f;
  } else {
    // The factor 60 makes the tuning act per sixtieth of a second: at a dt of 1/60 the speed
    // changes by exactly the bracketed amount.
    springSpeed += dt * (-(params.stiffness * d) - params.damping * springSpeed) * 60.0f;
  }
}
