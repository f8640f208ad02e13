// Spline jumps: the kart's record of the path a trigger handed over, and the handling's step
// that carries the body along the path at a fixed speed, with a little sideways steering, and
// lets it go with the path's exit velocity.
#include "kart/kart.h"

#include "camera_audio/world_animation/spline_animation_component.h"
#include "kart/kart_handling_math.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_parameter_table.h"
#include "ui/utils/utils.h"

#include <cmath>

namespace {
constexpr float kTinySquare = 1.1920929e-07f;
} // namespace

void Kart::startSplineJump(SplineAnimationComponent* spline, float duration, bool replace) {
  if (!m_local) return;  // a replica's flags come from the network only
  splineJumpSpline = spline;
  splineJumpDuration = duration;
  const bool active = spline != nullptr || (!replace && splineJumpActive);
  const bool onSpline = spline != nullptr;
  if (active == splineJumpActive && onSpline == onJumpSpline) return;  // a refresh: nothing to tell
  splineJumpActive = active;
  onJumpSpline = onSpline;
  KartNetMessages::sendKartSplineJump(this, active, onSpline);
}

void Kart::setRemoteInputFlags(bool active, bool onSpline) {
  splineJumpActive = active;
  onJumpSpline = onSpline;
}

void Kart::clearSplineJump() {
  const bool running = splineJumpActive || onJumpSpline;
  splineJumpSpline = nullptr;
  splineJumpDuration = 0.0f;
  splineJumpActive = onJumpSpline = false;
  handling.splineJumpTime = 0.0f;
  if (running && m_local) KartNetMessages::sendKartSplineJump(this, false, false);
}

void KartHandling::stepSplineJump(float dt) {
  using namespace KartParam;
  KartPhysics& physics = kart->getPhysics();
  const SplineAnimationComponent* spline = kart->getSplineJumpSpline();
  if (kart->isOnJumpSpline()) physics.setGravityScale(0.0f);
  const KtMatrix4 body = physics.getTransform();
  // Pushes from other karts and displacements move the kart off the path, never up or down it.
  if (dt >= 0.0f)
    for (const KtVector4* push : {&kartToKartResponseVelocity, &displacementVelocityA})
      if (Utils::dot(*push, *push) > kTinySquare) {
        const KtVector4 flat = Utils::sub(*push, Utils::scale(body.col[1], Utils::dot(*push, body.col[1])));
        splineJumpOffset = Utils::add(splineJumpOffset, Utils::scale(flat, dt));
      }
  const float lateralSpeed = classParams->getFloat(spline_KG_splineLateralSpeed);
  if (spline == nullptr || !(dt > 0.0f)) {
    splineJumpSpeed = splineJumpParameter = splineJumpTime = 0.0f;
    splineJumpOffset = KtVector4{};
    physics.setLinearVelocity(Utils::add(physics.getLinearVelocity(), Utils::scale(splineJumpSide, steerInput * lateralSpeed * dt)));
    return;
  }
  const KtVector4 position = body.col[3];
  if (splineJumpTime <= 0.0f) {
    orientationAngularVelocity = airPitchAngularVelocity = KtVector4{};
    KtVector4 start;
    (void)spline->evaluate(0.0f, start);
    splineJumpOffset = Utils::sub(position, start);
    splineJumpParameter = 0.0f;
    splineJumpSpeed = kart->splineJumpDuration > 0.0f
                          ? spline->getTotalLength() / kart->splineJumpDuration
                          : std::sqrt(localVelocity.x * localVelocity.x + localVelocity.z * localVelocity.z);
  }
  const KtVector4 angular = Utils::add(orientationAngularVelocity, airPitchAngularVelocity);
  if (splineJumpParameter >= 1.0f) {
    // The path is done: hand it back; the jump ends when the kart lands.
    kart->startSplineJump(nullptr, 0.0f, false);
  } else {
    KtVector4 point;
    const float reached = spline->advance(splineJumpParameter, splineJumpSpeed * dt, point);
    splineJumpParameter = reached;
    if (reached < 1.0f) {
      KtVector4 ahead;
      (void)spline->evaluate(std::fmin(1.0f, reached + 0.001f), ahead);
      const KtVector4 d = Utils::normalise(Utils::sub(ahead, point));
      splineJumpSide = KtVector4{-d.z, 0.0f, d.x, 0.0f};
      const float maxLateral = classParams->getFloat(spline_KG_splineJumpMaxLateralDistance);
      float s = Utils::dot(splineJumpSide, splineJumpOffset);
      if ((steerInput > 0.0f && s < 0.0f) || (steerInput < 0.0f && s > 0.0f)) s = 0.0f;  // back toward the path: never faded
      const float u = maxLateral > 0.0f ? std::fmin(1.0f, std::fabs(s) / maxLateral) : 1.0f;
      const float fade = HandlingMath::sampleCurve(*classParams, spline_KG_splineLateralSpeedDistanceFadeOff, u);
      splineJumpOffset = Utils::add(splineJumpOffset, Utils::scale(splineJumpSide, steerInput * lateralSpeed * dt * fade));
      s = Utils::dot(splineJumpSide, splineJumpOffset);
      if (std::fabs(s) >= maxLateral)
        splineJumpOffset = Utils::sub(splineJumpOffset, Utils::scale(splineJumpSide, (std::fabs(s) - maxLateral) * (s < 0.0f ? -1.0f : 1.0f)));
      physics.setLinearVelocity(Utils::scale(Utils::sub(Utils::add(point, splineJumpOffset), position), 1.0f / dt));
    } else {
      // The exit: the path's own direction and speed at its end.
      KtVector4 q1, q0;
      (void)spline->evaluate(0.999f, q1);
      (void)spline->advance(0.999f, -splineJumpSpeed * dt, q0);
      physics.setLinearVelocity(Utils::scale(Utils::sub(q1, q0), 1.0f / dt));
    }
    yawAngularVelocity = KtVector4{};
    physics.setAngularVelocity(angular);
  }
  splineJumpTime += dt;
}
