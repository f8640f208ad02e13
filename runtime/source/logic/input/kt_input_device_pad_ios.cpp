// The on-screen pad: sampling the fingers on the device view into buttons and stick values, and
// reading its twenty controls.
#include "logic/input/kt_input_device_pad_ios.h"

#include "base/text/kt_interned_name.h"
#include "logic/input/kt_input_binding.h"
#include "platform/ios/kt_input_device_touch_responder.h"
#include "platform/ios/vyr_view_controller.h"

#include <cmath>

// Turns touches into the state of a virtual game pad. While m_timer is positive, update counts it
// down to a connection attempt; otherwise it calls sample, which rebuilds m_state from the
// tracker's current touches. getControlValue reads m_state by way of controlIndex, which turns a
// binding's name into a position in kControls, and answers for instance 0 alone. Connection
// changes go out through m_connections, which setNotifiers fills and shutdown empties.
KT_DEFINE_TYPE(KtInputDevicePadIOS, "InputDevPadIOS", &KtOtiNullClass);

namespace {

// The order matters: controlIndex returns positions in this table, of which 0 to 13 index
// kButtonBits and 14 to 19 are the cases in getControlValue. Moving a name means changing those as
// well.
constexpr const char* kControls[KtInputDevicePadIOS::kControlCount] = {
    "xinput_dpad_up",         "xinput_dpad_down",          "xinput_dpad_left",         "xinput_dpad_right",
    "xinput_button_start",    "xinput_button_back",        "xinput_button_left_stick", "xinput_button_right_stick",
    "xinput_button_left_shoulder", "xinput_button_right_shoulder", "xinput_button_a",  "xinput_button_b",
    "xinput_button_x",        "xinput_button_y",           "xinput_left_trigger",      "xinput_right_trigger",
    "xinput_left_stick_x",    "xinput_left_stick_y",       "xinput_right_stick_x",     "xinput_right_stick_y"};
// One bit for each of the first fourteen names in kControls. 0x0400 and 0x0800 are not used, so a
// bit cannot be computed from the index: index 10, xinput_button_a, is 0x1000.
constexpr uint16_t kButtonBits[14] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040,
                                      0x0080, 0x0100, 0x0200, 0x1000, 0x2000, 0x4000, 0x8000};

// Left and top edges inside, right and bottom outside.
bool inRect(float x, float y, float left, float top, float width, float height) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

// Drops the fraction and clamps before the cast, because converting a float outside the int16_t
// range is undefined. 32768.0 becomes 32767.
int16_t toAxis(float v) {
  const float t = std::trunc(v);
  if (!(t > -32768.0f)) return -32768;  // NaN reads as the low end too
  if (t > 32767.0f) return 32767;
  return static_cast<int16_t>(t);
}

// Maps the signed axis to 0..1: -32768 gives 0, 32767 gives 1, and the centre 0 gives 32768 /
// 65535, a little above one half.
float stickValue(int16_t s) {
  const float v = (static_cast<float>(s) + 32768.0f) / 65535.0f;
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

KtInputDevicePadIOS::~KtInputDevicePadIOS() {
  // The loss is reported while the notifier is still set. After shutdown the notifier is empty and
  // nothing is sent.
  if (isConnected() && !m_connections.isEmpty()) m_connections(0, controlSet());
  m_connections = KtInputConnectionNotifier{};
}

// The library name must equal getName(), because the device manager finds the library for a
// control set by that name.
KtInputControlId KtInputDevicePadIOS::controlSet() {
  return KtInputControlId{KtInternedName::intern("lib_padios"), KtInternedName::intern("pad_ios"), 0};
}

KtInternedName KtInputDevicePadIOS::getName() const {
  static const KtInternedName name = KtInternedName::intern("lib_padios");  // interned once: asked every frame
  return name;
}

KtErrorCode KtInputDevicePadIOS::setNotifiers(const KtInputDeviceEventNotifier&,
                                              const KtInputConnectionNotifier& connections) {
  // Storing the notifier reports nothing by itself; the connect call comes from update when the
  // timer runs out.
  m_connections = connections;
  return 0;
}

KtErrorCode KtInputDevicePadIOS::shutdown() {
  m_connections = KtInputConnectionNotifier{};
  return 0;
}

KtErrorCode KtInputDevicePadIOS::update(double frameTime) {
  // A positive m_timer means the pad is waiting to connect. The frame that takes it to 0 or below
  // samples once: success stops the timer and reports the connection, failure starts another wait
  // of 1.0. With 1.0 left and frames of 0.25, the attempt falls in the fourth frame.
  if (m_timer > 0.0) {
    m_timer -= frameTime;
    if (m_timer <= 0.0) {
      if (sample() == 0) {
        m_timer = 0.0;
        if (!m_connections.isEmpty()) m_connections(1, controlSet());
      } else {
        m_timer = 1.0;  // try again later
      }
    }
    return 0;
  }
  if (sample() != 0) {
    if (!m_connections.isEmpty()) m_connections(0, controlSet());
    m_timer = 1.0;
  }
  return 0;
}

KtErrorCode KtInputDevicePadIOS::sample() {
  // The touch view lies over the device view with its frame: the tracker's x runs along the
  // longer side (the view's height held upright), y along the shorter (its width).
  const KtInputDeviceTouchResponder* view = KtInputDeviceTouchResponder::current();
  const TouchTracker* tracker = view != nullptr ? view->touchTracker() : nullptr;
  const float longer = view != nullptr ? view->frameBounds().width : 0.0f;
  const float shorter = view != nullptr ? view->frameBounds().height : 0.0f;
  // w becomes the shorter side and h the longer whichever way round the bounds come, so the layout
  // below can count on x running along h and y along w. Without a view both are 0.
  const float w = shorter < longer ? shorter : longer;
  const float h = shorter < longer ? longer : shorter;
  // Everything is reset before the touches are read, so a lifted finger releases its button and
  // recentres its stick. With no tracker the loop does not run and the pad stays at rest.
  m_state.buttons = 0;
  m_state.leftTrigger = m_state.rightTrigger = 0;
  m_state.leftStickX = m_state.leftStickY = m_state.rightStickX = m_state.rightStickY = 0;
  m_state.cleared = 0;
  for (uint32_t i = 0; tracker != nullptr && i < sizeof(tracker->touches) / sizeof(tracker->touches[0]); ++i) {
    const TouchEvent& touch = tracker->touches[i];
    if (touch.obj == nullptr) continue;
    const float x = touch.x;
    const float y = touch.y;
    // Left edges of the four face buttons, 100 apart and 50 wide, which leaves gaps of 50. For h =
    // 800 they are 250, 350, 450 and 550.
    const float faces[4] = {h / 2 - 150, h / 2 - 50, h / 2 + 50, h / 2 + 150};
    for (uint32_t f = 0; f < 4; ++f) {
      if (!inRect(x, y, faces[f], w - 80, 50, 50)) continue;
      // f from 0 to 3 gives 0x1000, 0x2000, 0x4000 and 0x8000, the bits kButtonBits holds for a,
      // b, x and y. The OR keeps buttons held by other fingers.
      m_state.buttons = static_cast<uint16_t>(m_state.buttons | (0x1000u << f));
      break;
    }
    if (inRect(x, y, 30, w - 230, 200, 200)) {
      // 130 is the centre of the 200-wide square that starts at 30, and 0.005 is 1 / 200, so the
      // offset runs from -0.5 to just under 0.5 before scaling. x = 30 gives about -32768, x = 130
      // gives 0 and x = 180 about 16384.
      m_state.leftStickX = toAxis((x - 130) * 0.005f * 65536.0f);
      // The negative factor turns the axis over, so a smaller y gives a larger value. At the top
      // edge, y = w - 230, the result is about 32768, which toAxis keeps within 32767.
      m_state.leftStickY = toAxis((y - (w - 130)) * 0.005f * -65536.0f);
    } else if (inRect(x, y, h - 230, w - 230, 200, 200)) {
      m_state.rightStickX = toAxis((x - (h - 130)) * 0.005f * 65536.0f);
      m_state.rightStickY = toAxis((y - (w - 130)) * 0.005f * -65536.0f);
    }
  }
  m_state.connected = 1;
  return 0;
}

// A pad that is not connected lists nothing and still returns 0: absence is not an error.
KtErrorCode KtInputDevicePadIOS::enumerateControlSets(KtVector<KtInputControlId>& out) {
  out.clear();
  if (isConnected()) return out.append(controlSet());
  return 0;
}

int32_t KtInputDevicePadIOS::controlIndex(const KtInputBinding& binding) const {
  if (!binding.control.isValid()) return -1;
  // Interned once: equal names are equal pointers, so the per-frame reads compare no text.
  static const struct Names {
    KtInternedName names[kControlCount];
    Names() {
      for (uint32_t i = 0; i < kControlCount; ++i) names[i] = KtInternedName::intern(kControls[i]);
    }
  } interned;
  for (uint32_t i = 0; i < kControlCount; ++i)
    if (binding.control == interned.names[i]) return static_cast<int32_t>(i);
  return -1;
}

float KtInputDevicePadIOS::getControlValue(const KtInputControlId& set, const KtInputBinding& binding) {
  const int32_t i = controlIndex(binding);
  // These refusals answer -1, which lies outside the 0..1 range of real readings.
  if (set.index != 0 || !isConnected() || i < 0) return -1.0f;
  if (i < 14) return (m_state.buttons & kButtonBits[i]) != 0 ? 1.0f : 0.0f;
  switch (i) {
    case 14: return static_cast<float>(m_state.leftTrigger) / 255.0f;
    case 15: return static_cast<float>(m_state.rightTrigger) / 255.0f;
    case 16: return stickValue(m_state.leftStickX);
    case 17: return stickValue(m_state.leftStickY);
    case 18: return stickValue(m_state.rightStickX);
    // Reached for index 19 alone: lower indices are handled above and controlIndex goes no higher.
    default: return stickValue(m_state.rightStickY);
  }
}

// Does not depend on the connection, unlike getControlValue, so a binding can be checked before
// the pad has connected.
int32_t KtInputDevicePadIOS::isKnownControl(const KtInputControlId& set, const KtInputBinding& binding) {
  return set.index == 0 && controlIndex(binding) >= 0 ? 1 : 0;
}

KtErrorCode KtInputDevicePadIOS::listControls(const KtInputControlId& set, KtVector<KtInternedName>& out) {
  // Only instance 0 exists; any other index is answered with itself, as the device always has.
  if (set.index != 0) return set.index;
  for (const char* name : kControls)
    if (KtErrorCode rc = out.append(KtInternedName::intern(name)); rc != 0) return rc;
  return 0;
}
