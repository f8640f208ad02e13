// The touch stick: grab, drag, release, the floating centre's inward push and the steering.
#include "touch_analogue_stick.h"

#include "device_input_context.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/gamevalues/game_value_xy_curve.h"
#include "platform/ios/kt_touch_event_buffer.h"

#include <cmath>

namespace {

// Turns one finger's drag into steering. update refreshes the region, the extents and the default
// centre from the game values; handleTouch then lets a finger grab the stick and moves two clamped
// points, one for steering and one for display. getSteering reads the first of them relative to
// the centre. The finger's identity in m_owner ties these steps together, and -1 means that the
// stick is free.
constexpr const char* kFields[] = {"region_width", "region_height", "region_posX", "region_posY",
                                   "default_posX", "default_posY",  "max_width",   "max_height",
                                   "deadzoneX",    "input_curve",   "max_display_width", "max_display_height"};

float clampTo(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

} // namespace

float TouchAnalogueStick::valueOf(Entry entry) const {
  // A missing entry counts as 0, so a stick without parameters has no travel and getSteering
  // returns 0.
  return m_entries[entry] != nullptr ? GameValueFloat::read(m_entries[entry]->value, 0.0f) : 0.0f;
}

void TouchAnalogueStick::loadParams() {
  GameValueCollection params = GameValueCollection(m_params->database, "touch_input", "analogue_stick_params")
                                   .findInstanceByName(m_params->phone ? "iPhone_stick_params" : "iPad_stick_params");
  // kFields and the Entry enum are matched by position: a new parameter must go in at the same
  // place in both.
  for (uint32_t i = 0; i < kEntryCount; ++i) m_entries[i] = params.getField(kFields[i]);
  m_defaultCentre = {valueOf(kDefaultPosX), valueOf(kDefaultPosY), 0.0f, 0.0f};
  // Gives a floating stick somewhere to rest before its first touch.
  m_centre = m_defaultCentre;
  readExtents();
  TouchControl::loadParams();
}

void TouchAnalogueStick::readExtents() {
  m_travelHalf = {valueOf(kMaxWidth) * 0.5f, valueOf(kMaxHeight) * 0.5f, 0.0f, 0.0f};
  m_displayHalf = {valueOf(kMaxDisplayWidth) * 0.5f, valueOf(kMaxDisplayHeight) * 0.5f, 0.0f, 0.0f};
}

void TouchAnalogueStick::update() {
  const DeviceInputContext* context = m_params->context;
  const bool lead = context != nullptr && context->getLeadPlayer() != nullptr;
  // The stick is fixed only with a lead player in the touch-analogue scheme; without a context or
  // a lead player it floats.
  m_floating = !lead || context->getControlScheme() != DeviceInputContext::kTouchAnalogue ? 1 : 0;
  setPosition(valueOf(kRegionPosX), valueOf(kRegionPosY));
  setHalfSize(valueOf(kRegionWidth) * 0.5f, valueOf(kRegionHeight) * 0.5f);
  readExtents();
  const float defaultX = valueOf(kDefaultPosX);
  // setPosition mirrors the region by itself, but this centre doesn't pass through it and is
  // mirrored by hand: 0.25 becomes 0.75 when flipped.
  m_defaultCentre = {m_flipped != 0 ? 1.0f - defaultX : defaultX, valueOf(kDefaultPosY), 0.0f, 0.0f};
  // A held stick keeps its centre and knob, since moving them here would change the steering under
  // a resting finger.
  if (m_pressed != 0) return;
  // A floating stick is left at the centre of its last touch. The next line also brings the knob
  // back after a reset, which clears the pressed flag but not the knob.
  if (m_floating == 0) m_centre = m_defaultCentre;
  m_knob = m_display = m_centre;
}

void TouchAnalogueStick::clampToBoxes(float x, float y) {
  // Both points follow the same finger but have separate limits, so the drawn knob may travel
  // further or less far than the one that steers.
  m_knob.x = clampTo(x, m_centre.x - m_travelHalf.x, m_centre.x + m_travelHalf.x);
  m_knob.y = clampTo(y, m_centre.y - m_travelHalf.y, m_centre.y + m_travelHalf.y);
  m_display.x = clampTo(x, m_centre.x - m_displayHalf.x, m_centre.x + m_displayHalf.x);
  m_display.y = clampTo(y, m_centre.y - m_displayHalf.y, m_centre.y + m_displayHalf.y);
}

void TouchAnalogueStick::handleTouch(const KtTouchEvent& event) {
  if (event.phase == KtTouchEvent::kBegan) {
    if (!hitTest(event.x, event.y) || m_owner != -1) return;
    if (m_floating != 0) {
      // Pushed in so the travel box fits the region and the view; the right limit wins.
      m_centre = {event.x, event.y, 0.0f, 0.0f};
      const float left = std::fmax(m_position.x - m_halfSize.x, 0.0f);
      // Only the centre is pushed in, not the finger's point. With left = 0, a half travel of 0.1
      // and a touch at 0.05, the centre becomes 0.1 and the stick already steers at (0.05 - 0.1) /
      // 0.1 = -0.5.
      if (m_centre.x - m_travelHalf.x < left) m_centre.x = left + m_travelHalf.x;
      const float right = std::fmin(m_position.x + m_halfSize.x, 1.0f);
      if (m_centre.x + m_travelHalf.x > right) m_centre.x = right - m_travelHalf.x;
    } else {
      m_centre = m_defaultCentre;
    }
    clampToBoxes(event.x, event.y);
    m_owner = event.identity;
    m_pressed = 1;
  } else if (event.phase == KtTouchEvent::kMoved || event.phase == KtTouchEvent::kStationary) {
    // Other fingers can't move the stick, even inside its region; the owner may leave the region
    // and is merely clamped.
    if (event.identity != m_owner) return;
    m_pressed = 1;
    clampToBoxes(event.x, event.y);
  } else if (event.phase == KtTouchEvent::kEnded && event.identity == m_owner) {
    m_pressed = 0;
    m_knob = m_display = m_centre;
    m_owner = -1;
  }
}

float TouchAnalogueStick::getSteering() const {
  // The width test also guards the division below.
  if (m_pressed == 0 || m_travelHalf.x <= 0.0f) return 0.0f;
  const float v = (m_knob.x - m_centre.x) / m_travelHalf.x;
  const float deadZone = valueOf(kDeadzoneX);
  if (std::fabs(v) < deadZone) return 0.0f;
  // Stretches the rest of the travel over the whole curve: v = -0.6 with dead zone 0.2 gives t =
  // 0.4 / 0.8 = 0.5, and the result is the curve's value there, negated.
  const float t = deadZone < 1.0f ? clampTo((std::fabs(v) - deadZone) / (1.0f - deadZone), 0.0f, 1.0f) : 1.0f;
  const GameValueXYCurveData* curve =
      m_entries[kInputCurve] != nullptr ? GameValueXYCurve::getCurve(m_entries[kInputCurve]->value) : nullptr;
  const float s = curve != nullptr ? GameValueXYCurve::evaluate(*curve, t) : 0.0f;
  return v > 0.0f ? s : -s;
}
