// The grid camera's sweep.
#include "camera_audio/cameras/camera_logic_start_race.h"

#include "base/math/kt_math.h"
#include "camera_audio/cameras/camera_chase_component.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/kart_view.h"
#include "ui/utils/utils.h"

#include <cmath>

// Swings a camera around the target kart as a function of elapsed time. loadTweakables has to come
// first: until then each value reads 0, the sweep's length included, and the first update with a
// kart ends the sweep. After that, update advances sweepTime, has computePose place the camera
// about the kart's present transform, and returns false once the length is reached.
KT_DEFINE_TYPE(CameraLogicStartRace, "CameraLogicStartRace", &CameraLogicBase::s_typeInfo);

namespace {

float lerp(float a, float b, float u) { return a * (1.0f - u) + b * u; }
} // namespace

const char* const CameraLogicStartRace::kKeys[kKeyCount] = {
    "start_modes.grid.camera.distance",      "start_modes.grid.camera.height",
    "start_modes.grid.camera.targetHeight",  "start_modes.grid.camera.maxTime",
    "start_modes.grid.camera.blendTime",     "start_modes.grid.camera.speed",
    "start_modes.grid.camera.startRotation", "start_modes.grid.camera.endRotation",
    "start_modes.grid.camera.finalHeight",   "start_modes.grid.camera.finalDistance",
    "start_modes.grid.camera.distanceChangeStartTime", "start_modes.grid.camera.finalTargetHeight"};

void CameraLogicStartRace::loadTweakables(const GameValueDatabase* database, float slowFieldOfView) {
  for (uint32_t i = 0; i < kKeyCount; ++i) m_values[i] = database != nullptr ? database->lookup(kKeys[i]) : nullptr;
  m_slowFieldOfView = slowFieldOfView;
}

// The handle is read on each call, so a game value changed during the sweep shows in the next
// pose. A key without an entry reads 0.
float CameraLogicStartRace::value(Key key) const {
  return m_values[key] != nullptr ? GameValueFloat::readNumber(m_values[key]->value) : 0.0f;
}

void CameraLogicStartRace::computePose(float t, const KtMatrix4& kart) {
  fieldOfView = m_slowFieldOfView;
  const float maxTime = value(kMaxTime);
  // A length of zero or less gives the end pose and keeps the division from seeing zero.
  const float u = maxTime > 0.0f ? t / maxTime : 1.0f;
  // positive angles turn the kart's forward axis toward its side axis (+X), about its up axis
  const float a = lerp(value(kStartRotation), value(kEndRotation), u) * KtMath::kRadiansPerDegree;
  const float h = lerp(value(kHeight), value(kFinalHeight), u);
  const float change = value(kDistanceChangeStartTime);
  float d = value(kDistance);
  // The distance holds until the change time, then uses what is left of the sweep. With a change
  // at 2 and a length of 6, t = 3 gives (3 - 2) / (6 - 2) = 0.25 of the way to the final distance.
  // The second test keeps the divisor above zero.
  if (t > change && maxTime > change) d = lerp(d, value(kFinalDistance), (t - change) / (maxTime - change));
  const float g = lerp(value(kTargetHeight), value(kFinalTargetHeight), u);
  const KtVector4 up = Utils::normalise(kart.col[1]), forward = Utils::normalise(kart.col[2]), side = Utils::normalise(kart.col[0]);
  const KtVector4 p = kart.col[3];
  // With a positive distance, a = 0 puts the eye ahead of the kart, 90 degrees on its +X side and
  // 180 degrees behind it.
  const KtVector4 dir{forward.x * std::cos(a) + side.x * std::sin(a), forward.y * std::cos(a) + side.y * std::sin(a),
                      forward.z * std::cos(a) + side.z * std::sin(a), 0.0f};
  const KtVector4 eye{p.x + dir.x * d + up.x * h, p.y + dir.y * d + up.y * h, p.z + dir.z * d + up.z * h, 1.0f};
  const KtVector4 aim{p.x + up.x * g, p.y + up.y * g, p.z + up.z * g, 1.0f};
  transform = cameraLookAt(eye, aim, up, side);
}

bool CameraLogicStartRace::update(float dt) {
  const Kart* kart = owner != nullptr ? owner->getTarget() : nullptr;
  if (kart == nullptr) return true;
  const float maxTime = value(kMaxTime);
  // fmin lands exactly on maxTime, which the equality test below relies on: with a length of 5,
  // 4.99 + 0.02 becomes 5 and the sweep ends. The ending step computes no pose, so the one before
  // it stays in transform.
  sweepTime = std::fmin(sweepTime + dt, maxTime);
  if (sweepTime == maxTime) return false;
  computePose(sweepTime, KartView::get()->bodyTransformOf(*kart));
  return true;
}
