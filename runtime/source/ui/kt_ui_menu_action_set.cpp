// The menu actions of a scene.
#include "ui/kt_ui_menu_action_set.h"

#include "base/debug/kt_input_actions.h"

#include <algorithm>
#include <iterator>

// The order is part of the interface: getAction takes an index into this table, and KtUINodeBase
// asks for 2 and 3 as up and down.
const char* const KtUIMenuActionSet::kActionNames[kActionCount] = {
    "Menu Left",         "Menu Right",       "Menu Up",          "Menu Down",
    "Menu Select",       "Menu Select Not Start", "Menu Back",   "Menu Button3",
    "Menu Button4",      "Menu Start Button", "Menu Pause Button", "Menu Page Left",
    "Menu Page Right",   "Menu Scroll Up",   "Menu Scroll Down", "Left Cursor Button"};
const char* const KtUIMenuActionSet::kTriggerNames[5] = {"pressed", "held", "released", "repeat", "doubleclick"};

// Holds for one update: update tests it and then clears it, so an active scroll list has to set it
// again before each update.
bool KtUIMenuActionSet::s_scrollListActive = false;

namespace {
const KtUIMenuAction kNullAction{};
// The values index kAnalogNames, and readThumbAxes loops over the first four, so both must keep
// this order.
enum Analog { kThumbLeft, kThumbRight, kThumbUp, kThumbDown, kZoomIn, kZoomOut };
const char* const kAnalogNames[6] = {"Menu Thumb Tweak Left", "Menu Thumb Tweak Right", "Menu Thumb Tweak Up",
                                     "Menu Thumb Tweak Down", "Menu Zoom In",           "Menu Zoom Out"};
} // namespace

KtUIMenuActionSet::KtUIMenuActionSet(KtIAllocPool* allocator, KtInputActionSource* input)
    : m_input(input), m_inputIds(allocator) {
  (void)m_inputIds.setCapacity(0, KtVector<uint32_t>::kUnbounded);  // no buffer yet: cannot fail
  for (uint32_t i = 0; i < kActionCount; ++i) m_actions[i].name = KtInternedName::intern(kActionNames[i]);
  for (uint32_t i = 0; i < 6; ++i) m_analogNames[i] = KtInternedName::intern(kAnalogNames[i]);
}

const KtUIMenuAction& KtUIMenuActionSet::getAction(uint32_t index) const {
  return index < kActionCount ? m_actions[index] : kNullAction;
}

const KtUIMenuAction& KtUIMenuActionSet::findAction(const KtInternedName& name) const {
  // An unknown name answers no action: a misspelt listener must not fire on another action.
  for (const KtUIMenuAction& action : m_actions)
    if (action.name == name) return action;
  return kNullAction;
}

// Reads the actions of the players in list order until one presses or releases something. That
// player alone is heard in the next update. Once it does neither, the lock falls back to -1 and
// the update after that hears all players again.
void KtUIMenuActionSet::update(float dt) {
  for (KtUIMenuCursor& cursor : m_cursors) cursor.eventFlags = 0;
  m_zoom = 0;
  std::fill(std::begin(m_thumbAxes), std::end(m_thumbAxes), 0.0f);
  for (KtUIMenuAction& action : m_actions) action.inputBits = 0;
  // While a scroll list is active the thumb axes stay at the zero set above.
  if (!s_scrollListActive) readThumbAxes();
  s_scrollListActive = false;
  int32_t active = -1;
  for (uint32_t id : m_inputIds) {
    if (m_input == nullptr || !m_input->hasPlayer(id)) continue;
    if (m_activeInputId != -1 && m_activeInputId != static_cast<int32_t>(id)) continue;
    if (updateFromPlayer(id, dt)) {
      active = static_cast<int32_t>(id);
      break;  // the one that acted is the only one heard this frame
    }
  }
  m_activeInputId = active;
}

// Sums the sticks of all present players, whichever one holds the lock. Two players pushing right
// at 0.8 give 1.6, clamped to 1, and opposite pushes cancel out.
void KtUIMenuActionSet::readThumbAxes() {
  float x = 0;
  float y = 0;
  for (uint32_t id : m_inputIds) {
    if (m_input == nullptr || !m_input->hasPlayer(id)) continue;
    float v[4] = {};
    for (int i = kThumbLeft; i <= kThumbDown; ++i) {
      KtInputActionReading reading;
      if (m_input->readAction(id, m_analogNames[i], reading)) v[i] = reading.value;
    }
    x += v[kThumbRight] - v[kThumbLeft];
    y += v[kThumbUp] - v[kThumbDown];
  }
  m_thumbAxes[0] = std::clamp(x, -1.0f, 1.0f);
  m_thumbAxes[1] = std::clamp(y, -1.0f, 1.0f);
}

bool KtUIMenuActionSet::updateFromPlayer(uint32_t inputId, float dt) {
  bool acted = false;
  // The |= does not short-circuit, so the remaining actions still get their flags and timers
  // updated after one has acted.
  for (KtUIMenuAction& action : m_actions) acted |= updateAction(action, inputId, dt);
  return acted;
}

bool KtUIMenuActionSet::updateAction(KtUIMenuAction& action, uint32_t inputId, float dt) {
  KtInputActionReading reading;
  if (!m_input->readAction(inputId, action.name, reading)) return false;
  // Shifting by 32 or more is undefined, so ids from 32 up get no bit.
  const uint32_t bit = inputId < 32 ? 1u << inputId : 0u;
  action.flags = uint8_t((reading.pressed ? KtUIMenuAction::kPressed : 0) | (reading.down ? KtUIMenuAction::kHeld : 0) |
                         (reading.released ? KtUIMenuAction::kReleased : 0));
  action.value = reading.value;
  if (reading.pressed) {
    action.heldFrames = 0;
    action.heldTime = 0;
    action.repeatTimer = kFirstRepeat;
    action.inputBits |= bit;
  } else if (reading.down) {
    ++action.heldFrames;
    action.heldTime += dt;
    action.repeatTimer -= dt;
    if (action.repeatTimer <= 0) {
      action.flags |= KtUIMenuAction::kRepeat;
      // The timer restarts at the full interval and drops any overshoot, so a long frame gives one
      // repeat, not several.
      action.repeatTimer = action.heldTime < kFastAfter ? kSlowRepeat : kFastRepeat;
    }
  }
  // Runs down on each successful read, held or not. The window is therefore measured from one
  // release to the next.
  action.doubleClickTimer -= dt;
  if (reading.released) {
    if (action.doubleClickTimer > 0)
      action.flags |= KtUIMenuAction::kDoubleClick;
    else
      action.doubleClickTimer = kDoubleClickWindow;
    action.inputBits |= bit;
  }
  // Holding a button does not count as acting, so it does not keep the other players locked out.
  return reading.pressed || reading.released;
}
