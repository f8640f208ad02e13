// The slider and the slider toggle: values from drags, knob placement and the toggle's moves.
#include "ui/controls/ui_slider_buttons.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"
#include "ui/kt_ui_element_base.h"
#include "ui/system/ui_input.h"

// Turns touches on a track into a value for the slider, and into an on or off state with a timed
// move for the toggle. Each logic button keeps its value and forwards it to its typed control,
// which places the knob between two marker nodes; a control given a button reads the stored values
// back from it. Drags are measured in screen units, while the knob is placed through world
// matrices. The toggle needs two calls: update reads touches and picks the state, and animate
// moves the knob as time passes. loadTweakables sets the one transition time that toggles share.
KT_DEFINE_TYPE(UiButtonSlider, "UiButtonSlider", &UiButton::s_typeInfo);
KT_DEFINE_TYPE(UiButtonSliderToggle, "UiButtonSliderToggle", &UiButton::s_typeInfo);

namespace {
const char* const kSliderChildren[5] = {"slider", "slider_highlight", "text", "slider_start", "slider_end"};
const char* const kSliderToggleChildren[6] = {"slider",   "slider_highlight", "text_start",
                                              "text_end", "slider_start",     "slider_end"};
// The phases a slider hears, in the order the input is asked for them.
constexpr int32_t kSliderPhases[] = {UiInput::kPressing, UiInput::kHeld,    UiInput::kTap,        UiInput::kDoubleTap,
                                     UiInput::kHeldReleased, UiInput::kPanning, UiInput::kPanReleased};
// In the same unit as the dt given to animate. While it is 0 a started move ends at the next
// animate call.
float g_transitionTime = 0.0f;

// Ends a slider's drag. The toggle does not use it: it settles on the first update that finds no
// touch.
bool isSliderRelease(int32_t phase) {
  return phase == UiInput::kTap || phase == UiInput::kDoubleTap || phase == UiInput::kHeldReleased ||
         phase == UiInput::kPanReleased;
}

// x of a marker in screen units (0..1): where the UI camera draws a 2D element, so that the
// finger's x meets the drawn track; a 3D one's projection.
bool markerScreenX(UiControl* marker, float& x) {
  const KtUIElementBase* element = marker != nullptr ? marker->getDisplayElement(0) : nullptr;
  if (element == nullptr) return false;
  if (element->is2D()) {
    KtMatrix4 world;
    element->getWorldMatrix(world, 0);
    float y = 0.0f;
    KtUIElementBase::layoutToScreen(world.col[3].x, world.col[3].y, x, y);
    return true;
  }
  const KtVector4* position = marker->getNodeScreenPosition(0, true);
  if (position == nullptr) return false;
  x = position->x;
  return true;
}

// The knob's matrix in its parent's space for a world matrix; false when that space is singular.
bool knobLocal(const UiControl& knob, const KtMatrix4& world, int32_t display, KtMatrix4& out) {
  const KtUIElementBase* element = knob.getDisplayElement(display);
  KtMatrix4 parent;
  // A knob whose element has no parent goes on with the default-constructed matrix as its parent
  // space.
  if (element != nullptr && element->getParent() != nullptr) element->getParent()->getWorldMatrix(parent, display);
  KtMatrix4 inverse;
  if (KtMatrix4::invert(inverse, parent) != 0) return false;
  KtMatrix4::multiply(out, inverse, world);
  return true;
}

// The knob between the markers at value: display 0 as its matrix, display 1 as its override.
void placeKnob(UiControl* knob, UiControl* start, UiControl* end, float value) {
  if (knob == nullptr || start == nullptr || end == nullptr) return;
  // Clears the last display 1 placement first, so that none is left over if that display is
  // skipped below.
  knob->clearOverrideMatrix();
  for (int32_t display = 0; display < 2; ++display) {
    if (start->getDisplayElement(display) == nullptr || end->getDisplayElement(display) == nullptr) continue;
    const KtMatrix4* from = start->getNodeWorldMatrix(display);
    const KtMatrix4* to = end->getNodeWorldMatrix(display);
    if (from == nullptr || to == nullptr) continue;
    const KtMatrix4 a = *from;  // the markers may share one buffer per display
    const KtMatrix4 b = *to;
    KtMatrix4 world, local;
    // The value is passed on unclamped; only values that come from uiSliderValueOfDrag are sure to
    // lie within 0 to 1.
    UiCommon::lerpMatrix(world, a, b, value);
    if (!knobLocal(*knob, world, display, local)) continue;
    if (display == 0) knob->setMatrix(local);
    else knob->setOverrideMatrix(local);
  }
}

// The count must equal the number of entries in kSliderPhases.
bool findSliderTouch(const UiInput& input, UiTouch& touch) {
  return input.findTouchOfPhases(kSliderPhases, 7, touch, true);
}
} // namespace

// Returns the drag's place along the track, 0 at the start marker and 1 at the end marker. On
// false the value is left as the caller set it, so callers pass in a copy of their current one.
bool uiSliderValueOfDrag(const UiControl* start, const UiControl* end, float x, float& value) {
  float s = 0.0f, e = 0.0f;
  if (!markerScreenX(const_cast<UiControl*>(start), s) || !markerScreenX(const_cast<UiControl*>(end), e)) return false;
  if (s == e) {
    // a package with both markers at one x gives no track to divide by
    KtLog::warning("GAME", "slider: its start and end markers stand at the same x; the value stays\n");
    return false;
  }
  // The ends are sorted for the clamp only, so a track may run right to left.
  const float lo = s < e ? s : e, hi = s < e ? e : s;
  const float clamped = x < lo ? lo : (x > hi ? hi : x);
  // Dividing by the signed length keeps 0 at the start marker in either direction. With start 0.2,
  // end 0.8 and x 0.5 the value is 0.5; with start 0.8, end 0.2 and x 0.35 it is -0.45 / -0.6 =
  // 0.75.
  value = (clamped - s) / (e - s);
  return true;
}

// ---- slider ----

UiControlButtonSlider::UiControlButtonSlider(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<5>(provider, typeCode, kSliderChildren) {}

void UiControlButtonSlider::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  showAll(shown != 0);
}

// The frame goes to the highlight child alone, which is how setSelected shows the selection.
void UiControlButtonSlider::setAnimationFrame(float frame) { ui_children::frame(m_children[kHighlight], frame); }

void UiControlButtonSlider::setText(const char* key, bool localise) { ui_children::text(m_children[kText], key, localise); }

void UiControlButtonSlider::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  setAnimationFrame(uiStandardButtonFrame(*this, selected));
}

void UiControlButtonSlider::setSliderOverride(const char* name) { ui_children::overrideName(m_children[kKnob], name); }

void UiControlButtonSlider::setValue(float value) { placeKnob(m_children[kKnob], m_children[kStart], m_children[kEnd], value); }

// Reads the override and value the button already holds, so what was set on it before a control
// existed is drawn now. A null button, or one of another type, stops after the base call.
void UiControlButtonSlider::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  const auto* logic = dynamic_cast<UiButtonSlider*>(button);
  if (logic == nullptr) return;
  setSliderOverride(logic->getSliderOverride());
  setValue(logic->getValue());
}

UiButtonSlider::UiButtonSlider(UiPage* ownerPage, uint8_t id, const char* textKey, const char* sliderOverride)
    : UiButton(ownerPage, id, textKey, true), m_override(sliderOverride) {}

// Another type of control leaves m_typed null; the setters then only store, and update finds no
// knob on which to start a drag.
void UiButtonSlider::setControl(UiControlButton* control) {
  m_typed = dynamic_cast<UiControlButtonSlider*>(control);
  UiButton::setControl(control);
}

void UiButtonSlider::setSliderOverride(const char* name) {
  m_override = name;
  if (m_typed != nullptr) m_typed->setSliderOverride(name);
}

void UiButtonSlider::setValue(float value) {
  m_value = value;
  if (m_typed != nullptr) m_typed->setValue(value);
}

int32_t UiButtonSlider::update(const UiInput& input) {
  if (!isShown() || !isEnabled() || getControl() == nullptr) return -1;
  UiTouch touch;
  const bool touched = findSliderTouch(input, touch);
  const UiControl* knob = m_typed != nullptr ? m_typed->getChild(UiControlButtonSlider::kKnob) : nullptr;
  // A drag starts only from a touch that began on the knob. Taps are accepted because such a touch
  // may first be seen when it is already over; the drag then starts and ends within this one call.
  if (touched && knob != nullptr && knob->hitTest(touch.startPosition.x, touch.startPosition.y) &&
      (touch.phase == UiInput::kPressing || touch.phase == UiInput::kTap || touch.phase == UiInput::kDoubleTap))
    m_dragging = true;
  if (!m_dragging) {
    getControl()->setSelected(false);
    return -1;
  }
  // Runs on every update while the drag lasts, and before the value below takes in this frame's
  // movement.
  const int32_t result = onPressed();
  getControl()->setSelected(true);
  // A release leaves the value at that of the last panning update; the release's own position is
  // not read.
  if (touched && isSliderRelease(touch.phase)) {
    getControl()->setSelected(false);
    m_dragging = false;
  } else if (touched && touch.phase == UiInput::kPanning && m_typed != nullptr) {
    float value = m_value;
    // Start plus movement gives the finger's present x. If the track cannot be measured, the value
    // stays.
    if (uiSliderValueOfDrag(m_typed->getChild(UiControlButtonSlider::kStart), m_typed->getChild(UiControlButtonSlider::kEnd),
                            touch.startPosition.x + touch.movement.x, value))
      setValue(value);
  }
  return result;
}

// ---- slider toggle ----

UiControlButtonSliderToggle::UiControlButtonSliderToggle(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<6>(provider, typeCode, kSliderToggleChildren) {}

void UiControlButtonSliderToggle::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  showAll(shown != 0);
}

void UiControlButtonSliderToggle::setAnimationFrame(float frame) { ui_children::frame(m_children[kHighlight], frame); }

void UiControlButtonSliderToggle::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  setAnimationFrame(uiStandardButtonFrame(*this, selected));
}

void UiControlButtonSliderToggle::setSliderOverride(const char* name) { ui_children::overrideName(m_children[kKnob], name); }

void UiControlButtonSliderToggle::setStartText(const char* key) { ui_children::text(m_children[kTextStart], key, true); }

void UiControlButtonSliderToggle::setEndText(const char* key) { ui_children::text(m_children[kTextEnd], key, true); }

void UiControlButtonSliderToggle::setPosition(float position) {
  placeKnob(m_children[kKnob], m_children[kStart], m_children[kEnd], position);
}

// The position is read back along with the texts and override, so a toggle set before it had a
// control appears with its knob in the right place.
void UiControlButtonSliderToggle::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  const auto* logic = dynamic_cast<UiButtonSliderToggle*>(button);
  if (logic == nullptr) return;
  setSliderOverride(logic->getSliderOverride());
  setStartText(logic->getStartText());
  setEndText(logic->getEndText());
  setPosition(logic->getPosition());
}

UiButtonSliderToggle::UiButtonSliderToggle(UiPage* ownerPage, uint8_t id, const char* sliderOverride,
                                           const char* startText, const char* endText)
    : UiButton(ownerPage, id), m_override(sliderOverride), m_startText(startText), m_endText(endText) {}

void UiButtonSliderToggle::loadTweakables() {
  const GameValueEntry* entry = GameValueDatabase::findValue("ui.slider_toggle.transition_time");
  // A missing entry or value gives 0, which means moves without a visible transition.
  g_transitionTime = entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
  if (!(g_transitionTime >= 0.0f)) g_transitionTime = 0.0f;  // a negative or NaN time moves at once
}

float UiButtonSliderToggle::getTransitionTime() { return g_transitionTime; }

void UiButtonSliderToggle::setControl(UiControlButton* control) {
  m_typed = dynamic_cast<UiControlButtonSliderToggle*>(control);
  UiButton::setControl(control);
}

void UiButtonSliderToggle::setSliderOverride(const char* name) {
  m_override = name;
  if (m_typed != nullptr) m_typed->setSliderOverride(name);
}

void UiButtonSliderToggle::setStartText(const char* key) {
  m_startText = key;
  if (m_typed != nullptr) m_typed->setStartText(key);
}

void UiButtonSliderToggle::setEndText(const char* key) {
  m_endText = key;
  if (m_typed != nullptr) m_typed->setEndText(key);
}

void UiButtonSliderToggle::setPosition(float position) {
  m_position = position;
  if (m_typed != nullptr) m_typed->setPosition(position);
}

// Jumps to the end without a transition and without calling onPressed. Clearing the timer drops
// any move that was under way.
void UiButtonSliderToggle::setOn(bool on) {
  m_state = on ? kOn : kOff;
  m_timer = 0.0f;
  setPosition(on ? 1.0f : 0.0f);
}

// Ends a drag: a knob already at an end takes that state, and any other goes on to the nearer end,
// with exactly 0.5 going to on.
int32_t UiButtonSliderToggle::settle() {
  const float t = g_transitionTime;
  getControl()->setSelected(false);
  if (m_position == 1.0f) {
    m_state = kOn, m_timer = 0.0f;
  } else if (m_position == 0.0f) {
    m_state = kOff, m_timer = 0.0f;
  } else if (m_position >= 0.5f) {
    // The timer is set as if the move had begun at the far end, so the knob continues from where
    // it was let go. With t 0.2 and position 0.6 it starts at 0.12, and 0.12 / 0.2 is 0.6 again.
    m_state = kMovingOn, m_timer = m_position * t;
  } else {
    // Moving off draws 1 - timer / t, hence the inverse: position 0.3 with t 0.2 gives 0.14, and 1
    // - 0.7 is 0.3.
    m_state = kMovingOff, m_timer = (1.0f - m_position) * t;
  }
  return onPressed();
}

// Entering kDragged replaces any running move, and animate then leaves the knob alone. Phases
// other than panning keep the position but still select the control and call onPressed.
int32_t UiButtonSliderToggle::drag(int32_t phase, float x) {
  m_state = kDragged;
  getControl()->setSelected(true);
  if (phase == UiInput::kPanning && m_typed != nullptr) {
    float position = m_position;
    if (uiSliderValueOfDrag(m_typed->getChild(UiControlButtonSliderToggle::kStart),
                            m_typed->getChild(UiControlButtonSliderToggle::kEnd), x, position))
      setPosition(position);
  }
  return onPressed();
}

int32_t UiButtonSliderToggle::update(const UiInput& input) {
  UiControlButton* control = getControl();
  if (!isShown() || !isEnabled() || control == nullptr) return -1;
  UiTouch touch;
  // With no touch left, a drag is settled exactly once, since settle moves the state out of
  // kDragged.
  if (!findSliderTouch(input, touch)) return m_state == kDragged ? settle() : -1;
  const float x = touch.startPosition.x, y = touch.startPosition.y;
  // Tested before the knob, so a tap anywhere on the control flips the toggle, the knob included.
  if ((touch.phase == UiInput::kTap || touch.phase == UiInput::kDoubleTap) && control->hitTest(x, y)) {
    const float t = g_transitionTime;
    // A reversed move keeps its place by mirroring the timer. With t 0.2, moving off at 0.05 shows
    // 1 - 0.25 = 0.75; moving on then starts at 0.15, and 0.15 / 0.2 is 0.75. In kUnset or
    // kDragged a tap changes no state, yet onPressed is still called.
    if (m_state == kOn) m_state = kMovingOff, m_timer = 0.0f;
    else if (m_state == kOff) m_state = kMovingOn, m_timer = 0.0f;
    else if (m_state == kMovingOff) m_state = kMovingOn, m_timer = t - m_timer;  // reversing keeps the knob where it is
    else if (m_state == kMovingOn) m_state = kMovingOff, m_timer = t - m_timer;
    control->setSelected(false);
    return onPressed();
  }
  const UiControl* knob = m_typed != nullptr ? m_typed->getChild(UiControlButtonSliderToggle::kKnob) : nullptr;
  const float dragX = touch.startPosition.x + touch.movement.x;
  // This tests where the touch began, while the knob follows the finger, so during a long drag the
  // start point falls off the knob and the last line of this method takes over.
  if (knob != nullptr && knob->hitTest(x, y)) {
    if (touch.phase == UiInput::kPressing) {
      // A press only highlights; the state stays as it was until the touch is held or pans.
      control->setSelected(true);
      return -1;
    }
    if (touch.phase == UiInput::kHeld || touch.phase == UiInput::kPanning) return drag(touch.phase, dragX);
    // A release over the knob lands here and leaves kDragged set, so the next update without a
    // touch settles it.
    return -1;
  }
  // a drag that began on the knob goes on off it
  return m_state == kDragged ? drag(touch.phase, dragX) : -1;
}

// Does nothing before the toggle has a state. While it is dragged the timer still runs but nothing
// reads it, and settle or setOn sets it afresh.
void UiButtonSliderToggle::animate(float dt) {
  if (!isShown() || m_state == kUnset) return;
  const float t = g_transitionTime;
  m_timer += dt;
  switch (m_state) {
    case kOn: setPosition(1.0f); break;
    case kOff: setPosition(0.0f); break;
    case kMovingOff:
      // Testing the end first also guards the division: with t 0 the timer is already at or past
      // it, so timer / t is never reached.
      if (m_timer >= t) {
        m_state = kOff, m_timer = 0.0f;
        setPosition(0.0f);
      } else {
        setPosition(1.0f - m_timer / t);
      }
      break;
    case kMovingOn:
      // The same guard the other way round: with t 0 the test fails and the move ends at once.
      if (m_timer < t) {
        setPosition(m_timer / t);
      } else {
        m_state = kOn, m_timer = 0.0f;
        setPosition(1.0f);
      }
      break;
    default: break;
  }
}
