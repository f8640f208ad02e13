// The control base, the button, the entry, the key listener and the notification.
#include "ui/kt_ui_control.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "ui/kt_ui_attribute_block.h"
#include "ui/kt_ui_menu_action_set.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_system.h"

#include <cstdio>
#include <cstring>

namespace {
// Indices in the menu action table.
constexpr uint32_t kButtonSelect = 4;
// Read by buttons whose useStartButton option is off.
constexpr uint32_t kButtonSelectNotStart = 5;

// Signal and attribute hashes, computed once on the first controlNames call.
struct ControlNames {
  uint32_t press = KtHash::djb2("press");
  uint32_t pressed = KtHash::djb2("pressed");
  uint32_t released = KtHash::djb2("released");
  uint32_t held = KtHash::djb2("held");
  uint32_t repeat = KtHash::djb2("repeat");
  uint32_t doubleClick = KtHash::djb2("doubleclick");
  uint32_t notify = KtHash::djb2("notify");
  uint32_t data = KtHash::djb2("data");
};
const ControlNames& controlNames() {
  static const ControlNames kNames;
  return kNames;
}
} // namespace

KtUIControl::KtUIControl(KtIUIServices* provider, uint32_t typeCode) : KtUINodeBase(provider, typeCode) {
  setFlag(kAutoHLOnFocus, true);
  setFlag(kAutoHLChildren, true);
}

// Writes only when the key is present and readable, so the value the field had before loading acts
// as the default.
void KtUIControl::readOption(const KtUINodeRecord& record, const char* key, uint8_t& out) {
  bool on = out != 0;
  if (record.readBool(key, on) == 0) out = on ? 1 : 0;
}

// Chooses between the two options by how the frame is driven: funcAutoFocus counts when navigation
// is non-zero, autoFocus otherwise.
bool KtUIControl::selectsItself(const KtUIFrameRecord& frame, uint8_t autoFocus, uint8_t funcAutoFocus) {
  return (frame.navigation != 0 ? funcAutoFocus : autoFocus) != 0;
}

// A frame without actions reads as no flags set, so callers need no null test of their own.
uint8_t KtUIControl::actionFlags(const KtUIFrameRecord& frame, uint32_t action) {
  return frame.actions != nullptr ? frame.actions->getAction(action).flags : 0;
}

// count goes in as the table's capacity and comes out as the number filled: room for 5 with 3
// matching children gives 3. Further matches beyond the capacity are left out, in child order. The
// caller owns the table and hands it back through releaseChildren.
KtUINodeBase** KtUIControl::collectChildren(uint32_t typeCode, uint32_t& count) {
  auto** table = static_cast<KtUINodeBase**>(
      getServices()->getUIPool()->allocateAligned(count * sizeof(KtUINodeBase*), alignof(KtUINodeBase*)));
  if (table == nullptr) {
    // Without the table the collection has no items to move among.
    (void)KT_FAIL(KtErr::kNoMemory, "UI node %u: no room for %u items", getId(), count);
    count = 0;
    return nullptr;
  }
  uint32_t filled = 0;
  for (uint32_t i = 0; i < getChildCount() && filled < count; ++i)
    if (getChild(i)->getTypeCode() == typeCode) table[filled++] = getChild(i);
  count = filled;
  return table;
}

void KtUIControl::releaseChildren(KtUINodeBase**& table) {
  ktPoolFree(getServices()->getUIPool(), table);
  // The caller's own pointer is cleared through the reference, so it does not keep the freed
  // table.
  table = nullptr;
}

// Appends to text already in the buffer, which must be terminated. What does not fit is cut off,
// and the result stays terminated.
void KtUIControl::appendDebugValue(char* buffer, uint32_t capacity, const char* name, uint32_t value) {
  const size_t used = std::strlen(buffer);
  if (used < capacity) std::snprintf(buffer + used, capacity - used, " %s %u", name, unsigned(value));
}

// Answers whether a signal went out. Release is tested first, so a frame with both flags sends
// only "released".
bool KtUIControl::emitSelectRelease(const KtUIFrameRecord& frame) {
  const uint8_t flags = actionFlags(frame, kButtonSelect);
  if ((flags & KtUIMenuAction::kReleased) != 0) {
    emit(controlNames().released);
    return true;
  }
  if ((flags & KtUIMenuAction::kHeld) != 0) {
    emit(controlNames().held);
    return true;
  }
  return false;
}

KtErrorCode KtUIButton::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUIControl::loadProperties(record)) return code;
  readOption(record, "useStartButton", m_useStartButton);
  return 0;
}

void KtUIButton::update(const KtUIFrameRecord& frame) {
  KtUIControl::update(frame);
  // Cleared on each update, so a latch set by a press lasts until the node's next update at the
  // longest.
  m_pressedLatch = 0;
}

// The base gets the input first and may use it up. After that only a focused button reacts, to the
// one action chosen by its start button option. A press wins over a release in the same frame, and
// true means the input is used up.
bool KtUIButton::handleInput(const KtUIFrameRecord& frame) {
  if (KtUIControl::handleInput(frame)) return true;
  if (!isFocused() || frame.actions == nullptr) return false;
  const KtUIMenuAction& action = frame.actions->getAction(m_useStartButton != 0 ? kButtonSelect : kButtonSelectNotStart);
  if ((action.flags & KtUIMenuAction::kPressed) != 0) {
    // Set before onPressed, so whatever the "pressed" signal reaches already sees it. The release
    // branch clears it only after onReleased for the same reason.
    m_pressedLatch = 1;
    return onPressed(action.inputBits);
  }
  if ((action.flags & KtUIMenuAction::kReleased) != 0) {
    const bool answer = onReleased(action.inputBits);
    m_pressedLatch = 0;
    return answer;
  }
  return false;
}

// A "press" signal acts like a real press but needs no focus, carries 0 as its data, and brings no
// "released" of its own.
void KtUIButton::handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                              uint32_t cause) {
  KtUIControl::handleSignal(connection, sender, source, cause);
  if (connection.toPin != controlNames().press) return;
  m_pressedLatch = 1;
  (void)onPressed(0);
}

bool KtUIButton::onPressed(uint32_t data) {
  emitWithData(controlNames().pressed, "data", data);
  return true;
}

bool KtUIButton::onReleased(uint32_t data) {
  emitWithData(controlNames().released, "data", data);
  return true;
}

KtErrorCode KtUIEntry::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUIControl::loadProperties(record)) return code;
  // A missing name is only reported: the entry still loads, with its siblings unaffected.
  if (KtErrorCode code = record.readText("TriggerName", m_triggerName, sizeof(m_triggerName)))
    (void)KT_FAIL(code, "UI entry %u: no TriggerName", getId());
  return 0;
}

// The base's result is held back and returned at the end, so the listener's own checks run first
// and their errors take precedence.
KtErrorCode KtUIKeyListener::loadProperties(const KtUINodeRecord& record) {
  const KtErrorCode base = KtUIControl::loadProperties(record);
  char name[64] = {};
  KT_FAIL_IF(record.readText("action_name", name, sizeof(name)) != 0 || name[0] == 0, KtErr::kBadNumber,
             "UI key listener %u: no action_name", getId());
  // A misspelt action would never fire: the listener is dropped instead.
  bool known = false;
  for (const char* action : KtUIMenuActionSet::kActionNames) known = known || std::strcmp(action, name) == 0;
  KT_FAIL_IF(!known, KtErr::kBadNumber, "UI key listener %u: action_name \"%s\" names no menu action", getId(), name);
  // Interned once here, because handleInput looks the action up by this name each time it is
  // called.
  m_actionName = KtInternedName::intern(name);
  readOption(record, "press", m_press);
  readOption(record, "hold", m_hold);
  readOption(record, "release", m_release);
  readOption(record, "repeat", m_repeat);
  readOption(record, "doubleclick", m_doubleClick);
  return base;
}

// Needs the node to be active, not focused as a button does, so several listeners can wait at the
// same time.
bool KtUIKeyListener::handleInput(const KtUIFrameRecord& frame) {
  if (KtUIControl::handleInput(frame)) return true;
  if (!isActive() || frame.actions == nullptr) return false;
  const ControlNames& n = controlNames();
  const uint8_t flags = frame.actions->findAction(m_actionName).flags;
  // The order is the priority: the first rule with both its option on and its flag set sends its
  // signal and ends the search. With press and repeat on and both flags set, only "pressed" goes
  // out.
  const struct {
    uint8_t option;
    uint8_t trigger;
    uint32_t signal;
  } rules[] = {{m_press, KtUIMenuAction::kPressed, n.pressed},
               {m_hold, KtUIMenuAction::kHeld, n.held},
               {m_release, KtUIMenuAction::kReleased, n.released},
               {m_repeat, KtUIMenuAction::kRepeat, n.repeat},
               {m_doubleClick, KtUIMenuAction::kDoubleClick, n.doubleClick}};
  for (const auto& rule : rules)
    if (rule.option != 0 && (flags & rule.trigger) != 0) {
      emit(rule.signal);
      return true;
    }
  return false;
}

KtErrorCode KtUINotification::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUIControl::loadProperties(record)) return code;
  if (KtErrorCode code = record.readText("NotifyName", m_notifyName, sizeof(m_notifyName)))
    (void)KT_FAIL(code, "UI notification %u: no NotifyName", getId());
  return 0;
}

// Calls the handlers registered under m_notifyName, then lets the base handle the signal. A
// missing system, another pin or an empty name skips the handlers but not the base.
void KtUINotification::handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                                    uint32_t cause) {
  KtUISystem* system = getServices() != nullptr ? getServices()->getUISystem() : nullptr;
  KtUIEventMap::Handlers* handlers = system != nullptr && connection.toPin == controlNames().notify && m_notifyName[0] != 0
                                         ? system->findHandlers(m_notifyName)
                                         : nullptr;
  if (handlers != nullptr && !handlers->isEmpty()) {
    // Stays 0 when the signal has no "data" attribute; the handlers are called all the same.
    uint32_t data = 0;
    (void)KtUIAttributeBlock::readU32(connection.attributes, controlNames().data, data);
    // The handlers take the one u32 in their pointer argument.
    for (uint32_t i = 0; i < handlers->count(); ++i) (*handlers)[i](reinterpret_cast<void*>(uintptr_t(data)));
  }
  KtUIControl::handleSignal(connection, sender, source, cause);
}
