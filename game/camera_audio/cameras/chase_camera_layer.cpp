// The chase camera layers: damped heading, tilt limits, offset placement, blends over the output.
#include "camera_audio/cameras/chase_camera_layer.h"

#include "base/math/kt_math.h"
#include "camera_audio/cameras/camera_logic_chase3.h"
#include "world/camera/kt_viewport_manager_module.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a kart's world frame into a chase camera and blends it into the chase output.
// computeCamera strips scale, limits the tilt, lets a damped rotation follow the frame and puts
// the eye and the look-at point at offsets in it; applyTo then mixes position, rotation and field
// of view into the chase transform by weight and shakes the result. The damped rotation lives on
// between steps, so computeCamera runs even while a layer's weight is 0. Toggle layers derive that
// weight from blend clocks, which have to be advanced before stepWeighted reads them.
KtVector4 normalised(const KtVector4& v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 1e-6f ? KtVector4{v.x / l, v.y / l, v.z / l, 0.0f} : KtVector4{0.0f, 0.0f, 0.0f, 0.0f};
}

KtVector4 cross(const KtVector4& a, const KtVector4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

KtVector4 pointIn(const KtMatrix4& m, const KtVector4& p) {
  return {m.col[0].x * p.x + m.col[1].x * p.y + m.col[2].x * p.z + m.col[3].x,
          m.col[0].y * p.x + m.col[1].y * p.y + m.col[2].y * p.z + m.col[3].y,
          m.col[0].z * p.x + m.col[1].z * p.y + m.col[2].z * p.z + m.col[3].z, 0.0f};
}
} // namespace

// Positive pitch looks down: a forward y of -0.5 is 30 degrees, and with a maximum of 20 the new
// forward y is -sin(20), about -0.34. A frame inside the limits comes back untouched, roll
// included; one outside is rebuilt from its heading and loses its roll. minDegrees must not exceed
// maxDegrees, as std::clamp requires.
KtMatrix4 ChaseCameraLayer::limitTilt(const KtMatrix4& frame, float minDegrees, float maxDegrees) {
  KtMatrix4 out = frame;
  const KtVector4 forward = normalised(frame.col[2]);
  const float v = forward.y;
  // Rounding can push v just past 1 or -1, where asin would give NaN.
  const float pitch = v >= 1.0f ? -KtMath::kRadiansPerDegree * 90.0f : v <= -1.0f ? KtMath::kRadiansPerDegree * 90.0f : std::asin(-v);
  const float limited = std::clamp(pitch, minDegrees * KtMath::kRadiansPerDegree, maxDegrees * KtMath::kRadiansPerDegree);
  if (limited == pitch) return out;
  // A frame looking straight up or down has no heading to keep: its side axis gives one.
  KtVector4 heading = normalised({forward.x, 0.0f, forward.z, 0.0f});
  if (heading.x == 0.0f && heading.z == 0.0f) heading = normalised(cross(frame.col[0], {0.0f, 1.0f, 0.0f, 0.0f}));
  const KtVector4 f{heading.x * std::cos(limited), -std::sin(limited), heading.z * std::cos(limited), 0.0f};
  KtVector4 side = normalised(cross({0.0f, 1.0f, 0.0f, 0.0f}, f));
  // Keeps the side axis on the side it had, so an overturned kart's frame stays overturned instead
  // of flipping by half a turn.
  if (frame.col[0].x * side.x + frame.col[0].y * side.y + frame.col[0].z * side.z < 0.0f) side = {-side.x, -side.y, -side.z, 0.0f};
  out.col[0] = side;
  out.col[1] = normalised(cross(f, side));
  out.col[2] = f;
  return out;
}

void ChaseCameraLayer::computeCamera(const KtMatrix4& kartFrame, float dt, bool snap) {
  KtMatrix4 frame = kartFrame;
  for (int i = 0; i < 3; ++i) frame.col[i] = normalised(frame.col[i]);  // object scale stays out of the offsets
  frame = limitTilt(frame, m_settings.minTiltAngle, m_settings.maxTiltAngle);
  const float damping = std::clamp(m_settings.rotationDamping, 0.0f, 1.0f);
  // Makes the damping independent of the frame rate. With 0.15, a 60th of a second follows 0.15 of
  // the turn and a 30th follows 1 - 0.85 * 0.85 = 0.2775, the same as two short steps. A dt of 0
  // or less follows nothing.
  const float follow = snap ? 1.0f : 1.0f - std::pow(1.0f - damping, 60.0f * std::max(dt, 0.0f));
  KtQuaternion::slerp(m_rotation, follow, m_rotation, KtCameraMath::quaternionOf(frame));
  const float n = std::sqrt(m_rotation.x * m_rotation.x + m_rotation.y * m_rotation.y + m_rotation.z * m_rotation.z +
                            m_rotation.w * m_rotation.w);
  if (n > 1e-6f) m_rotation = {m_rotation.x / n, m_rotation.y / n, m_rotation.z / n, m_rotation.w / n};
  // Only the rotation lags; the kart's position is taken as it is.
  const KtMatrix4 placed = KtCameraMath::matrixOf(m_rotation, frame.col[3]);
  m_camera.position = pointIn(placed, m_settings.positionOffset);
  m_camera.lookAt(pointIn(placed, m_settings.lookAtOffset));
  m_camera.lens.setFieldOfView(m_settings.fov * KtMath::kRadiansPerDegree);
}

// A field without a value reads as 0 and replaces the struct's default, so a set has to supply all
// the fields it relies on.
ChaseCameraSettings ChaseCameraSettings::from(const ChaseCameraParams& p) {
  using F = ChaseCameraParams;
  ChaseCameraSettings s;
  s.lookAtOffset = {p.get(F::kLookAtX), p.get(F::kLookAtY), p.get(F::kLookAtZ), 0.0f};
  s.positionOffset = {p.get(F::kPositionX), p.get(F::kPositionY), p.get(F::kPositionZ), 0.0f};
  s.fov = p.get(F::kFov);
  s.rotationDamping = p.get(F::kRotationDamping);
  s.minTiltAngle = p.get(F::kMinTilt);
  s.maxTiltAngle = p.get(F::kMaxTilt);
  return s;
}

void ChaseCameraLayer::setParams(const ChaseCameraParams* params, const GameValueDatabase* database) {
  m_params = params;
  m_shake.load(database, params != nullptr ? params->getShakeName() : nullptr);
  m_camera.lens.setFieldOfView(60.0f * KtMath::kRadiansPerDegree);
}

// The shake is loaded before it is started, because load leaves it idle. With the rotation back at
// identity, the next step without snap turns from there.
void ChaseCameraLayer::restart(const GameValueDatabase* database) {
  m_rotation = KtQuaternion{};
  m_camera.position = {};
  m_camera.rotation = KtQuaternion{};
  m_camera.lens.setFieldOfView(60.0f * KtMath::kRadiansPerDegree);
  m_weight = 0.0f;
  m_shake.load(database, m_params != nullptr ? m_params->getShakeName() : nullptr);
  m_shake.start();
}

void ChaseCameraLayer::step(CameraLogicChase3& chase, float dt, float scale) {
  computeCamera(chase, dt);
  m_weight = scale;
  if (m_weight <= 0.0f) return;
  advanceWobble(dt);
  applyTo(chase, dt, m_weight);
}

void ChaseCameraLayer::computeCamera(CameraLogicChase3& chase, float dt) {
  // Read again on each call, so changed game values take effect while the layer runs.
  if (m_params != nullptr) m_settings = ChaseCameraSettings::from(*m_params);
  computeCamera(chase.kartFrame, dt, chase.snap != 0);
}

void ChaseCameraLayer::applyTo(CameraLogicChase3& chase, float dt, float weight) {
  KtQuaternion rotation = KtCameraMath::quaternionOf(chase.transform);
  KtQuaternion::slerp(rotation, weight, rotation, m_camera.rotation);
  const KtVector4 from = chase.transform.col[3], to = m_camera.position;
  const KtVector4 position{from.x + (to.x - from.x) * weight, from.y + (to.y - from.y) * weight,
                           from.z + (to.z - from.z) * weight, 1.0f};
  chase.transform = KtCameraMath::matrixOf(rotation, position);
  chase.transform.col[3] = position;
  // The chase output is in degrees and the lens in radians: 60 blended toward 80 at weight 0.25
  // gives 65.
  chase.fieldOfView += (m_camera.lens.fieldOfView() / KtMath::kRadiansPerDegree - chase.fieldOfView) * weight;
  chase.listLayer(this, weight);
  // Comes last, so the shake moves along the axes of the blended transform and is not itself
  // blended away.
  m_shake.apply(chase.transform, dt, weight);
}

float ChaseCameraToggleLayer::blendFactor() const {
  if (m_params == nullptr) return 0.0f;
  // Switching off without a blend-out drops the weight to 0 at once.
  if (m_active) return m_params->blendInWeight(blendInClock);
  return m_params->get(ChaseCameraParams::kUseBlendOut) != 0.0f ? 1.0f - m_params->blendOutWeight(blendOutClock) : 0.0f;
}

void ChaseCameraToggleLayer::stepWeighted(CameraLogicChase3& chase, float dt, float scale) {
  computeCamera(chase, dt);
  m_weight = scale * blendFactor();
  if (m_weight <= 0.0f) return;
  advanceWobble(dt);
  applyTo(chase, dt, m_weight);
}

// The clock of the other direction is zeroed, so a layer switched back on halfway through its fade
// starts its blend-in from the beginning.
void ChaseCameraToggleLayer::step(CameraLogicChase3& chase, float dt, float scale) {
  if (m_active) {
    blendOutClock = 0.0f;
    blendInClock += dt;
  } else {
    blendInClock = 0.0f;
    blendOutClock += dt;
  }
  stepWeighted(chase, dt, scale);
}

void ChaseCameraToggleLayer::stepHeld(CameraLogicChase3& chase, float dt, float scale, bool hold) {
  // Tested before the clock advances, so the step that completes the blend-in is still drawn as
  // active.
  if (m_active && m_params != nullptr && m_params->blendInWeight(blendInClock) >= 1.0f && !hold) m_active = false;
  if (m_active) {
    holdClock = 0.0f;
    blendInClock += dt;
  } else {
    // the boost camera fades out over the length of the boost
    const float outDuration = m_params != nullptr ? m_params->get(ChaseCameraParams::kBlendOutDuration) : 0.0f;
    // Stretches the blend-out over the hold time: 0.5 s into a hold of 2 s with a blend-out of 0.4
    // s reads the curve at 0.1 s.
    blendOutClock = holdTime != 0.0f ? holdClock / holdTime * outDuration : holdClock;
    blendInClock = 0.0f;
    holdClock += dt;
  }
  stepWeighted(chase, dt, scale);
}

void ChaseCameraToggleLayer::switchParams(const ChaseCameraParams* params, const GameValueDatabase* database) {
  // Compares the pointer, so loading other values into the same object does not restart the layer.
  if (params == m_params) return;
  m_params = params;
  restart(database);
}

void ChaseCameraLayer::copyTo(KtViewport& viewport) const {
  viewport.position = m_camera.position;
  viewport.rotation = m_camera.rotation;
  // Saved first, because assigning the whole lens overwrites them.
  const float nearClip = viewport.lens.nearClip, farClip = viewport.lens.farClip;
  viewport.lens = m_camera.lens;
  viewport.lens.nearClip = nearClip;
  viewport.lens.farClip = farClip;
}
