// Menu actions and touch gestures for the game's pages.
#include "ui/system/ui_input.h"

#include "base/core/kt_log.h"
#include "base/debug/kt_debug_console.h"
#include "base/text/kt_interned_name.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/input/game_pad_input_handler.h"
#include "logic/input/kt_input_action.h"
#include "logic/input/kt_input_action_map.h"
#include "logic/input/kt_input_player.h"
#include "logic/input/kt_input_system.h"
#include "logic/input/kt_input_system_module.h"
#include "platform/ios/kt_touch_event_buffer.h"

#include <cmath>

namespace {
// Turns buffered touch events into one gesture record per slot and answers whether a menu action
// is pressed. Each update runs followTouch for every slot to find out whether its finger is down,
// then touchDown or touchUp advances the slot's gesture state and rewrites its record. Pages read
// those records through the find methods until the next update replaces them, and consumePan moves
// the pan origin once a movement has been used. Touches need an input system and loaded tweakables
// first, while the pause flag is refreshed regardless.
constexpr uint32_t kMaxGathered = 8;
const char* const kActionNames[UiInput::kMenuActions] = {"Menu Select", "Menu Back", "Menu Button3", "Menu Button4", "Menu Pause Button",
                                                         "Menu Up",     "Menu Down", "Menu Left",    "Menu Right"};
// The pad bit of each action; the pause action reads the pause presses instead.
const uint32_t kPadMasks[UiInput::kMenuActions] = {GamePadState::kButtonA, GamePadState::kButtonB, GamePadState::kButtonY,
                                                   GamePadState::kButtonX, 0,                      GamePadState::kDpadUp,
                                                   GamePadState::kDpadDown, GamePadState::kDpadLeft, GamePadState::kDpadRight};

// Phases numbered from kEnded upwards all count as the finger having gone.
bool isEnded(uint32_t phase) { return phase >= KtTouchEvent::kEnded; }
KtVector4 at(const KtTouchEvent& event) { return KtVector4{event.x, event.y, 0.0f, 0.0f}; }

// The buffer's events of one touch (or, with began, its began events), in buffer order, at most 8.
uint32_t gather(const KtTouchEventBuffer& buffer, bool began, intptr_t id, const KtTouchEvent** out) {
  uint32_t n = 0;
  for (int32_t i = 0; i < buffer.count() && n < kMaxGathered; ++i) {
    const KtTouchEvent& event = buffer.events()[i];
    // The id is ignored when began is set, which is why callers can pass -1 there.
    if (began ? event.phase == KtTouchEvent::kBegan : event.identity == id) out[n++] = &event;
  }
  return n;
}
} // namespace

UiInput::UiInput() = default;

const KtInternedName& UiInput::menuActionName(int32_t action) {
  // Interned once: the action maps are searched by handle.
  static const struct Names {
    KtInternedName names[kMenuActions];
    Names() {
      for (int32_t i = 0; i < kMenuActions; ++i) names[i] = KtInternedName::intern(kActionNames[i]);
    }
  } table;
  // An index out of range falls back to the name of action 0 instead of reading past the table.
  return table.names[action >= 0 && action < kMenuActions ? action : 0];
}

void UiInput::initialise(KtInputSystemModule* module) { attach(module, module != nullptr ? module->getInputSystem() : nullptr); }

void UiInput::attach(KtInputSystemModule* module, KtInputSystem* system) {
  m_module = module;
  m_system = system;
  for (Slot& slot : m_slots) slot.trackedId = -1, slot.trackedPosition = KtVector4{};
}

void UiInput::loadTweakables() {
  m_transToHeld = GameValueDatabase::findValue("ui.input.trans_to_held");
  m_transToPan = GameValueDatabase::findValue("ui.input.trans_to_pan");
  // Each lookup may leave a null entry; tweakable handles that, so the flag below is set either
  // way.
  m_waitToDoubleTap = GameValueDatabase::findValue("ui.input.wait_to_double_tap");
  m_tweakablesLoaded = 1;
}

float UiInput::tweakable(const GameValueEntry* entry) const {
  // A missing value reads 0: any movement pans, any press past one update is held.
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}

void UiInput::shutdown() {
  // Without a module the assignment count reads 0, so no player action triggers; the pad pointer
  // stays and still answers.
  m_module = nullptr;
  m_system = nullptr;
}

void UiInput::resetTouches() {
  // Timers and saved positions stay: a new press sets them again.
  for (Slot& slot : m_slots) {
    slot.trackedPosition = KtVector4{};
    // A finger still on the glass is forgotten: its later events are not began events, so no slot
    // picks it up again until it is lifted and pressed anew.
    slot.trackedId = -1;
    slot.pressed = 0;
    slot.gesture = 0;
    slot.record = UiTouch{};
  }
}

void UiInput::update(float dt) {
  // While the console is open the slots are not advanced, so their records and timers stand still.
  if (m_system != nullptr && m_tweakablesLoaded != 0 && !KtDebugConsole::instance().isOpen()) {
    int32_t began = 0;
    // The began counter is shared by the whole pass, so two fingers landing in one update go to
    // two slots: the first free slot takes event 0, the next takes event 1.
    for (Slot& slot : m_slots) updateSlot(slot, dt, began);
    logGestures();
  }
  updatePause();
}

void UiInput::logGestures() {
  static const char* const kNames[8] = {"", "", "tap", "double tap", "held", "held released", "pan", "pan released"};
  for (int32_t i = 0; i < kSlots; ++i) {
    const UiTouch& touch = m_slots[i].record;
    // A release shows for one update, so each one is a gesture; a hold or a pan lasts.
    const bool lasting = touch.phase == kHeld || touch.phase == kPanning;
    // A pan over 30 updates logs once, when the phase changes to kPanning; the stored phase must
    // be updated even when nothing is logged, or a second pan would not count as new.
    const bool fresh = touch.phase >= kTap && (!lasting || touch.phase != m_loggedPhase[i]);
    m_loggedPhase[i] = touch.phase;
    if (!fresh) continue;
    KtLog::outputArgs("GAME", "UiInput: slot %d %s at (%.3f, %.3f) from (%.3f, %.3f) after %.2f s\n", i, kNames[touch.phase],
                      static_cast<double>(touch.position.x), static_cast<double>(touch.position.y),
                      static_cast<double>(touch.startPosition.x), static_cast<double>(touch.startPosition.y),
                      static_cast<double>(touch.time));
  }
}

void UiInput::updateSlot(Slot& slot, float dt, int32_t& began) {
  bool tapped = false;
  if (KtTouchEventBuffer::instance().isEnabled() && followTouch(slot, began, tapped)) {
    touchDown(slot, dt);
    return;
  }
  touchUp(slot, dt, tapped);
}

bool UiInput::followTouch(Slot& slot, int32_t& began, bool& tapped) {
  const KtTouchEventBuffer& buffer = KtTouchEventBuffer::instance();
  const KtTouchEvent* events[kMaxGathered];
  if (slot.trackedId == -1) {
    const uint32_t count = gather(buffer, true, -1, events);
    // The slots before this one have taken all the began events, so this slot stays free.
    if (began >= static_cast<int32_t>(count)) return false;
    const KtTouchEvent& first = *events[began++];
    // This overwrites the events array, but first refers to the event in the buffer and not to an
    // array entry, so it stays valid.
    const uint32_t own = gather(buffer, false, first.identity, events);
    for (uint32_t i = 0; i < own; ++i) {
      if (!isEnded(events[i]->phase)) continue;
      // Began and ended within this update: a tap of time 0 at the lift.
      slot.tapWait = 0.0f;
      slot.record = UiTouch{};
      slot.record.phase = slot.gesture == 2 ? kDoubleTap : kTap;
      slot.gesture = slot.gesture == 2 ? 0 : 2;
      slot.record.startPosition = slot.record.position = at(*events[i]);
      // The slot goes on to touchUp although no press was recorded; this flag stops the idle reset
      // there from wiping the tap before a page can read it.
      tapped = true;
      return false;
    }
    slot.trackedId = first.identity;
    slot.trackedPosition = at(first);
    return true;
  }
  const uint32_t own = gather(buffer, false, slot.trackedId, events);
  for (uint32_t i = 0; i < own; ++i) {
    if (!isEnded(events[i]->phase)) continue;
    slot.trackedPosition = at(*events[i]);
    slot.trackedId = -1;
    return false;
  }
  // Events are in buffer order, so the last one is the newest position. A finger that rests
  // without events keeps its old position and still counts as down.
  if (own != 0) slot.trackedPosition = at(*events[own - 1]);
  return true;
}

void UiInput::touchDown(Slot& slot, float dt) const {
  const KtVector4 position = slot.trackedPosition;
  if (slot.pressed == 0) {
    slot.pressed = 1;
    // Gesture 1 here means an earlier tap is still within its wait, so this press becomes 2 and
    // its release a double tap.
    slot.gesture = slot.gesture == 1 ? 2 : 1;
    slot.pressTime = 0.0f;
    slot.startPosition = slot.lastPosition = position;
    slot.record = UiTouch{kIdle, 0.0f, position, position, {}, {}};
    return;
  }
  slot.pressTime += dt;
  slot.lastPosition = position;
  const float dx = position.x - slot.startPosition.x, dy = position.y - slot.startPosition.y;
  // The comparison is strict: with a threshold of 10, a move of 6 by 8 measures exactly 10 and
  // does not pan yet.
  const bool far = std::sqrt(dx * dx + dy * dy) > tweakable(m_transToPan);
  if (slot.gesture == 0) {
    slot.gesture = 1;
    slot.record = UiTouch{kIdle, 0.0f, slot.startPosition, position, {}, {}};
    return;
  }
  // Distance is tested before time, so a press that passes both limits in one update pans. A held
  // press can still turn into a pan, but a pan never turns into a hold, even if the finger comes
  // back to its start.
  if (slot.gesture != 4 && far) slot.gesture = 4, slot.panOrigin = slot.startPosition;
  if (slot.gesture != 4 && slot.gesture != 3 && slot.pressTime > tweakable(m_transToHeld)) slot.gesture = 3;
  if (slot.gesture == 4) {
    // Movement counts from the pan origin, not from the last update. If the origin is 100 and the
    // finger is at 115, movement is 15 and a step of 0.1 gives a velocity of 150; had the pan been
    // consumed at 112, they would be 3 and 30. Velocity is thus a per-update speed only for
    // callers that consume each update.
    const KtVector4 movement{position.x - slot.panOrigin.x, position.y - slot.panOrigin.y, 0.0f, 0.0f};
    // A step of 0 (the debug freeze) has no speed to report.
    const KtVector4 velocity = dt > 0.0f ? KtVector4{movement.x / dt, movement.y / dt, 0.0f, 0.0f} : KtVector4{};
    slot.record = UiTouch{kPanning, slot.pressTime, slot.startPosition, position, movement, velocity};
    return;
  }
  slot.record = UiTouch{slot.gesture == 3 ? kHeld : kPressing, slot.pressTime, slot.startPosition, position, {}, {}};
}

void UiInput::touchUp(Slot& slot, float dt, bool tapped) const {
  if (slot.pressed != 0) {
    slot.pressed = 0;
    slot.tapWait = 0.0f;
    // Indexed by gesture state: 1 releases as a tap, 2 as a double tap, 3 as a held release and 4
    // as a pan release.
    static const int32_t kReleased[5] = {kIdle, kTap, kDoubleTap, kHeldReleased, kPanReleased};
    const int32_t phase = kReleased[slot.gesture >= 0 && slot.gesture <= 4 ? slot.gesture : 0];
    // A first tap keeps its state so that a second press within the wait makes a double tap.
    if (slot.gesture != 1) slot.gesture = 0;
    slot.record = UiTouch{phase, slot.pressTime, slot.startPosition, slot.lastPosition, {}, {}};
    return;
  }
  if (slot.gesture == 1) {
    slot.tapWait += dt;
    // The wait has run out, so the next press counts as a first one again.
    if (slot.tapWait >= tweakable(m_waitToDoubleTap)) slot.tapWait = 0.0f, slot.gesture = 0;
  }
  // The release has been visible for one update. Time must return to 0 as well, or the finished
  // touch would go on competing in getPrimarySlot.
  if (!tapped) slot.record.phase = kIdle, slot.record.time = 0.0f;
}

void UiInput::updatePause() {
  // While no pad is in use the flag keeps its value.
  if (m_pad == nullptr || m_pad->getCurrent().connected == 0) return;
  m_pausePressed = m_pad->takePauseRequests() != 0 ? 1 : 0;
}

bool UiInput::isPlayerActionPressed(uint32_t player, int32_t action) const {
  // The module is not checked here: callers must have found player below the assignment count,
  // which is 0 without a module.
  KtInputPlayer* assignment = m_module->getInputAssignment(player);
  KtInputActionMap* context = assignment != nullptr && m_system != nullptr ? m_system->getContext(assignment->getInputId()) : nullptr;
  const KtInputAction* state = context != nullptr ? context->findAction(menuActionName(action)) : nullptr;
  return state != nullptr && state->isPressed();
}

bool UiInput::isActionTriggered(int32_t action, int32_t player) {
  if (action < 0 || action >= kMenuActions || KtDebugConsole::instance().isOpen()) return false;
  const uint32_t count = m_module != nullptr ? m_module->getInputAssignmentCount() : 0;
  // Asking for one player leaves the pad out, and a negative number other than -1 simply gives
  // false.
  if (player != -1) return player >= 0 && static_cast<uint32_t>(player) < count && isPlayerActionPressed(static_cast<uint32_t>(player), action);
  bool triggered = false;
  if (m_pad != nullptr && m_pad->getCurrent().connected != 0)
    triggered = action == kPause ? m_pausePressed != 0 : m_pad->wentDown(kPadMasks[action]);
  for (uint32_t p = 0; p < count; ++p) triggered = isPlayerActionPressed(p, action) || triggered;
  return triggered;
}

// Times of 0.2, 0.5, 0.5 and 0 give slot 1, since only a strictly larger time replaces the
// candidate. With no touch at all the answer is slot 0. A release record keeps its press time, so
// a slot can still be primary in the update that reports its release.
int32_t UiInput::getPrimarySlot() const {
  int32_t primary = 0;
  for (int32_t i = 1; i < kSlots; ++i)
    if (m_slots[i].record.time > m_slots[primary].record.time) primary = i;
  return primary;
}

// When nothing matches, out is left untouched.
bool UiInput::findTouchOfPhasesInSlot(const int32_t* phases, uint32_t count, UiTouch& out, int32_t slot) const {
  if (slot < 0 || slot >= kSlots) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (phases[i] != m_slots[slot].record.phase) continue;
    out = m_slots[slot].record;
    return true;
  }
  return false;
}

bool UiInput::findTouchOfPhases(const int32_t* phases, uint32_t count, UiTouch& out, bool primaryOnly) const {
  // Only the primary slot is tried, so the search fails when that slot is in another phase even if
  // a different slot would match.
  if (primaryOnly) return findTouchOfPhasesInSlot(phases, count, out, getPrimarySlot());
  for (int32_t slot = 0; slot < kSlots; ++slot)
    if (findTouchOfPhasesInSlot(phases, count, out, slot)) return true;
  return false;
}

bool UiInput::findTouch(int32_t phase, UiTouch& out, bool primaryOnly) const { return findTouchOfPhases(&phase, 1, out, primaryOnly); }

void UiInput::consumePan(bool primaryOnly) {
  const int32_t primary = getPrimarySlot();
  for (int32_t i = 0; i < kSlots; ++i) {
    Slot& slot = m_slots[i];
    if ((primaryOnly && i != primary) || slot.record.phase != kPanning) continue;
    // Clearing the published record keeps a second reader in the same update from applying the
    // movement again; moving the origin makes the next record start from here.
    slot.record.movement = slot.record.velocity = KtVector4{};
    slot.panOrigin = slot.lastPosition;
  }
}
