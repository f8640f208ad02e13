// The tilt handler: parameters per device kind and the steering from the attitude.
#include "tilt_input_handler.h"

#include "core_motion_tilt_handler.h"
#include "device_input_context.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/gamevalues/game_value_xy_curve.h"

#include <cmath>

namespace {

// Turns the device's attitude into a steering value. initialise starts the shared motion handler
// with this object, update polls it each frame, and storeAttitude keeps the angles that
// getSteering reads. activate must fetch the parameter entries before the steering has a curve to
// use; without one it is 0.
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

} // namespace

TiltInputHandler::~TiltInputHandler() {
  // The motion handler was given this object's address on creation, so it is not left running
  // after it.
  if (CoreMotionTiltHandler::instance() != nullptr) CoreMotionTiltHandler::release();
}

KtErrorCode TiltInputHandler::initialise() {
  if (CoreMotionTiltHandler::instance() == nullptr) (void)CoreMotionTiltHandler::createCoreMotionHandler(this);
  return 0;
}

KtErrorCode TiltInputHandler::activate() {
  loadParams();
  return 0;
}

void TiltInputHandler::loadParams() {
  GameValueCollection collection(m_database, "tilt_input", "tilt_input_params");
  GameValueCollection params = collection.findInstanceByName(m_phone ? "iPhone_tilt_params" : "iPad_tilt_params");
  m_deadZone = params.getField("deadZone");
  m_maxTiltAngle = params.getField("maxTiltAngle");
  m_maxTiltAngleMinSensitivity = params.getField("maxTiltAngleMinSensitivity");
  m_inputCurve = params.getField("inputCurve");
}

KtErrorCode TiltInputHandler::update(float) {
  if (CoreMotionTiltHandler* motion = CoreMotionTiltHandler::instance()) motion->update();
  return 0;
}

KtErrorCode TiltInputHandler::shutdown() {
  CoreMotionTiltHandler::release();
  return 0;
}

void TiltInputHandler::storeAttitude(float roll, float pitch, float yaw) {
  m_roll = roll;
  m_pitch = pitch;
  m_yaw = yaw;
}

float TiltInputHandler::getSteering() const {
  const float deadZone = GameValueFloat::readEntry(m_deadZone);
  float angle = GameValueFloat::readEntry(m_maxTiltAngle);
  const float minSensitivityAngle = GameValueFloat::readEntry(m_maxTiltAngleMinSensitivity);
  if (const DeviceInputContext::LeadPlayer* lead = m_context != nullptr ? m_context->getLeadPlayer() : nullptr) {
    const float k = lead->tiltSensitivity;
    // Blends two angles by sensitivity: 1 gives the maximum angle, 0 the minimum-sensitivity one.
    // With 30 and 60 degrees and k = 0.25 this is 7.5 + 45 = 52.5 degrees for full steering.
    angle = angle * k + minSensitivityAngle * (1.0f - k);
  }
  const float radians = angle * 3.14159265358979f / 180.0f;
  // A zero angle saturates any tilt rather than dividing by zero.
  const float t0 = radians > 0.0f ? clamp01(std::fabs(m_pitch) / radians) : (m_pitch != 0.0f ? 1.0f : 0.0f);
  if (t0 < deadZone) return 0.0f;
  // Rescales what lies beyond the dead zone to 0..1, so steering starts at the beginning of the
  // curve instead of jumping in: dead zone 0.2 and t0 0.6 give 0.4 / 0.8 = 0.5. A dead zone of 1
  // would divide by zero and goes straight to 1.
  const float t = deadZone < 1.0f ? clamp01((t0 - deadZone) / (1.0f - deadZone)) : 1.0f;
  const GameValueXYCurveData* curve = m_inputCurve != nullptr ? GameValueXYCurve::getCurve(m_inputCurve->value) : nullptr;
  float value = curve != nullptr ? GameValueXYCurve::evaluate(*curve, t) : 0.0f;
  // The curve sees the size of the tilt alone; direction returns here. Two negations cancel, so a
  // negative pitch with a positive roll steers like a positive pitch without one.
  if (m_pitch < 0.0f) value = -value;
  if (m_roll > 0.0f) value = -value;
  return value;
}
