// Chase parameter sets, their blend curves, and the camera shake's state machine.
#include "camera_audio/cameras/chase_camera_params.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_database.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Looks up chase parameter sets, blends and shakes in the game-value database and keeps the entry
// handles, reading numbers through them on demand. ChaseCameraParams turns elapsed time into blend
// weights for the layers. CameraShake runs from blend-in through running to blend-out and idle;
// load has to come before start, and apply steps it once per call and moves a transform. Both take
// their curves and durations from findBlend.
constexpr float kTwoPi = 6.28318530717959f;

bool hasValue(const GameValueEntry* entry) { return entry != nullptr && entry->value != nullptr; }
// Turns a missing entry or text into "", so findBlend can test the first character without a null
// check.
const char* text(const GameValueEntry* entry) {
  const char* t = entry != nullptr ? GameValueString::read(entry->value) : nullptr;
  return t != nullptr ? t : "";
}
// A missing curve samples as 0, so a blend that has a duration but no curve contributes nothing
// until the duration has passed.
float sample(const GameValueEntry* curve, float t) {
  const GameValueControlCurve* points = curve != nullptr ? GameValueCurve::getControlPoints(curve->value) : nullptr;
  return points != nullptr ? GameValueCurve::sample(*points, t) : 0.0f;
}
// The blend instance's curve and duration; handles without values for an empty or unknown name.
void findBlend(const GameValueDatabase* database, const char* name, const GameValueEntry*& curve,
               const GameValueEntry*& duration) {
  GameValueCollection blends(database, "camera.blends", "blend");
  GameValueCollection blend = name[0] != '\0' ? blends.findInstanceByName(name) : GameValueCollection::initInvalid(database);
  curve = blend.getField("blendGraph");
  duration = blend.getField("timeDuration");
}
} // namespace

// The order must match Field, as load stores the handle of name i at index i: "cam_pos_offset_x"
// is tenth counting from 0, which is kPositionX.
const char* const ChaseCameraParams::kFieldNames[kFieldCount] = {
    "look_at_offset_x", "look_at_offset_y", "look_at_offset_z", "fov",           "blendType",
    "blendOut",         "useBlendOut",      "shake",            "rotationDamping", "allowBottleRocketOverride",
    "cam_pos_offset_x", "cam_pos_offset_y", "cam_pos_offset_z", "minTiltAngle",  "maxTiltAngle"};

void ChaseCameraParams::load(const GameValueDatabase* database, int32_t tier, const char* root, const char* name) {
  char path[256];
  std::snprintf(path, sizeof(path), tier == 0 ? "%s.low_performance_devices" : "%s", root);
  GameValueCollection sets(database, path, "chaseparams2");
  GameValueCollection set = sets.findInstanceByName(name);
  // Has to run before the blend lookups, because the blend fields hold the names of the blends to
  // find.
  for (uint32_t i = 0; i < kFieldCount; ++i) m_fields[i] = set.getField(kFieldNames[i]);
  findBlend(database, text(m_fields[kBlendType]), m_blendInCurve, m_blendInDuration);
  findBlend(database, text(m_fields[kBlendOut]), m_blendOutCurve, m_blendOutDuration);
  // The stored name is cut to 63 characters; the lookup above used the full one.
  std::snprintf(m_name, sizeof(m_name), "%s", name);
}

float ChaseCameraParams::get(uint32_t index) const {
  // The two durations have indices past the field array, so they are answered before the range
  // check.
  if (index == kBlendInDuration) return GameValueFloat::readEntryNumber(m_blendInDuration);
  if (index == kBlendOutDuration) return GameValueFloat::readEntryNumber(m_blendOutDuration);
  if (index >= kFieldCount || !hasValue(m_fields[index])) return 0.0f;
  if (index == kUseBlendOut || index == kAllowBottleRocketOverride) return GameValueBool::read(m_fields[index]->value) ? 1.0f : 0.0f;
  return GameValueFloat::readEntryNumber(m_fields[index]);
}

const char* ChaseCameraParams::getShakeName() const { return text(m_fields[kShake]); }

float ChaseCameraParams::blendInWeight(float t) const {
  const float duration = GameValueFloat::readEntryNumber(m_blendInDuration);
  if (!hasValue(m_blendInDuration) || duration == 0.0f || duration < t) return 1.0f;
  // With a duration of 0.4 s, t = 0.1 samples the curve at 0.25. At t equal to the duration the
  // curve's end still decides, not the fixed 1.
  return sample(m_blendInCurve, t / duration);
}

float ChaseCameraParams::blendOutWeight(float t) const {
  const float duration = GameValueFloat::readEntryNumber(m_blendOutDuration);
  if (!hasValue(m_blendOutDuration) || duration == 0.0f || duration < t) return 1.0f;
  // The blend-out curve holds the weight that remains, so it is inverted here; blendFactor inverts
  // it back.
  return 1.0f - sample(m_blendOutCurve, t / duration);
}

void CameraShake::load(const GameValueDatabase* database, const char* name) {
  // Cleared before the early returns, so a name that is not found leaves no handle of the previous
  // shake behind and start does nothing.
  m_magnitude = m_speed = m_duration = m_blendInCurve = m_blendInDuration = m_blendOutCurve = m_blendOutDuration = m_loop = nullptr;
  m_elapsed = 0.0f;
  m_state = kIdle;
  if (name == nullptr || std::strlen(name) <= 1) return;
  GameValueCollection shakes(database, "camera.shake", "shake");
  GameValueCollection shake = shakes.findInstanceByName(name);
  if (!shake.isValid()) return;
  m_magnitude = shake.getField("magnitude");
  m_speed = shake.getField("speed");
  m_duration = shake.getField("duration");
  m_loop = shake.getField("loop");
  findBlend(database, text(shake.getField("blendIn")), m_blendInCurve, m_blendInDuration);
  findBlend(database, text(shake.getField("blendOut")), m_blendOutCurve, m_blendOutDuration);
}

void CameraShake::start() {
  if (!hasValue(m_magnitude)) return;
  m_state = kBlendingIn;
  m_timer = m_elapsed = 0.0f;
}

void CameraShake::stop(bool immediate) {
  m_state = immediate || !hasValue(m_magnitude) ? kIdle : kBlendingOut;
  m_timer = 0.0f;
}

void CameraShake::advance(float dt, float weight, KtVector4& offset) {
  // Each phase moves by a random share of the speed, scaled to 60ths of a second: a speed of 0.1
  // at 60 frames per second adds between 0 and 0.1 radians. The separate draws let x and y drift
  // apart, and fmod keeps the phases small enough for sin and cos to stay precise.
  m_phaseA = std::fmod(m_phaseA + dt * m_random.rangeFloat(0.0f, GameValueFloat::readEntryNumber(m_speed)) * 60.0f, kTwoPi);
  m_phaseB = std::fmod(m_phaseB + dt * m_random.rangeFloat(0.0f, GameValueFloat::readEntryNumber(m_speed)) * 60.0f, kTwoPi);
  const float magnitude = weight * GameValueFloat::readEntryNumber(m_magnitude);
  offset = {magnitude * std::sin(m_phaseA), magnitude * std::cos(m_phaseB), 0.0f, 0.0f};
  m_elapsed += dt;
}

void CameraShake::step(float dt, KtVector4& offset) {
  offset = {};
  switch (m_state) {
  case kBlendingIn: {
    const float duration = GameValueFloat::readEntryNumber(m_blendInDuration);
    // Taken before the timer moves, so the first step samples the curve at 0. Without a duration
    // the blend-in lasts a single step at the curve's end.
    const float f = duration != 0.0f ? m_timer / duration : 1.0f;
    if (duration != 0.0f) m_timer += dt;
    if (f >= 1.0f) m_state = kRunning;
    advance(dt, sample(m_blendInCurve, f < 1.0f ? f : 1.0f), offset);
    break;
  }
  case kRunning:
    m_timer = 0.0f;
    advance(dt, 1.0f, offset);
    // Starts the blend-out early enough to finish near the full duration: 2 s with a blend-out of
    // 0.5 s leaves this state once 1.5 s have elapsed, blend-in time included. A looping shake
    // runs until stop.
    if (!(hasValue(m_loop) && GameValueBool::read(m_loop->value)) && m_elapsed > GameValueFloat::readEntryNumber(m_duration) - GameValueFloat::readEntryNumber(m_blendOutDuration)) {
      m_state = hasValue(m_magnitude) ? kBlendingOut : kIdle;
      m_timer = 0.0f;
    }
    break;
  case kBlendingOut: {
    const float duration = GameValueFloat::readEntryNumber(m_blendOutDuration);
    float f = duration != 0.0f ? m_timer / duration : 1.0f;
    m_timer += dt;
    if (f >= 1.0f) f = 1.0f, m_state = kIdle;
    advance(dt, sample(m_blendOutCurve, f), offset);
    break;
  }
  case kIdle: m_timer = 0.0f; break;
  }
}

void CameraShake::apply(KtMatrix4& transform, float dt, float scale) {
  KtVector4 offset;
  step(dt, offset);
  for (int i = 0; i < 3; ++i) {
    // Walks x, y and z of a column as consecutive floats, which relies on KtVector4 storing them
    // in that order.
    const float move = scale * (offset.x * (&transform.col[0].x)[i] + offset.y * (&transform.col[1].x)[i]);
    (&transform.col[3].x)[i] += move;
  }
}
