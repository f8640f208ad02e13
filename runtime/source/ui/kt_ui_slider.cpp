// The toggle and the slider: input nodes that step a value kept in the property store.
#include "ui/kt_ui_control.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "ui/kt_ui_marshal.h"
#include "ui/kt_ui_menu_action_set.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_services.h"

namespace {
// Turns menu actions into steps of a bound value and emits signals that tell the outcome. The
// toggle leaves the decision to its binding, which reports whether the value moved; the slider
// checks its own copy against the step count and shows its children as segments. The slider's
// update picks up values changed elsewhere. Both need a binding before they take steps, and the
// toggle gives back its use of it in shutdown.
struct StepNames {
  uint32_t pressed = KtHash::djb2("pressed");
  uint32_t valueChanged = KtHash::djb2("value_changed");
  uint32_t noChange = KtHash::djb2("no_change");
  uint32_t toggleLeft = KtHash::djb2("toggle_left");
  uint32_t toggleRight = KtHash::djb2("toggle_right");
  uint32_t slideLeft = KtHash::djb2("slide_left");
  uint32_t slideRight = KtHash::djb2("slide_right");
};
// The names are hashed once, on the first call, and shared by all toggles and sliders.
const StepNames& stepNames() {
  static const StepNames kNames;
  return kNames;
}

// frame.actions must not be null; both input handlers test it before they come here.
bool isTriggered(const KtUIFrameRecord& frame, uint32_t action) { return frame.actions->getAction(action).isTriggered(); }
} // namespace

// Without a shutdown the binding may be gone with its registry: nothing is touched.
KtUIToggle::~KtUIToggle() = default;

// Clearing the pointer makes a second call do nothing, so one use is never given back twice.
void KtUIToggle::releaseRef() {
  if (m_ref.binding != nullptr) m_ref.binding->releaseUse();
  m_ref.binding = nullptr;
}

// The property is required, while toggleType is optional: its read result is ignored.
KtErrorCode KtUIToggle::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUIControl::loadProperties(record)) return KT_FAIL(code, "UI toggle %u: not loaded", getId());
  KtUINodeRecord property;
  if (KtErrorCode code = record.openRecord("property", property))
    return KT_FAIL(code, "UI toggle %u: no property", getId());
  (void)record.readU32("toggleType", m_toggleType);
  return m_ref.load(property, getDataRegistry());
}

// The registry is released with the UI system: the use is given back while it still stands.
void KtUIToggle::shutdown() {
  releaseRef();
  KtUIControl::shutdown();
}

void KtUIToggle::onToggled(KtUINodeDataRef&) {}

// True means the input was consumed. The base class is asked first, and what it takes never steps
// the value.
bool KtUIToggle::handleInput(const KtUIFrameRecord& frame) {
  if (KtUIControl::handleInput(frame)) return true;
  if (!isActive() || m_ref.binding == nullptr || frame.actions == nullptr) return false;
  bool forward = false, backward = false;
  // Type 2 steps forward on select and type 0 steps on left or right, both only with focus; type 1
  // steps on the page actions without it. Other types never step.
  switch (m_toggleType) {
  case 2:
    forward = isFocused() && isTriggered(frame, kMenuSelect);
    break;
  case 1:
    forward = isTriggered(frame, kMenuPageRight);
    // If both directions trigger in one frame, forward wins.
    backward = !forward && isTriggered(frame, kMenuPageLeft);
    break;
  case 0:
    if (isFocused()) {
      forward = isTriggered(frame, kMenuRight);
      backward = !forward && isTriggered(frame, kMenuLeft);
    }
    break;
  default:
    break;
  }
  const StepNames& n = stepNames();
  // Sent for every type, before any step: a focused type 2 toggle emits pressed, then
  // value_changed and toggle_right. On its own it does not consume the input.
  if (isFocused() && isTriggered(frame, kMenuSelect)) emit(n.pressed);
  if (!forward && !backward) return false;
  if (!(forward ? m_ref.binding->next() : m_ref.binding->previous())) {
    emit(n.noChange);
    return true;
  }
  emit(n.valueChanged);
  emit(forward ? n.toggleRight : n.toggleLeft);
  onToggled(m_ref);
  return true;
}

KtErrorCode KtUISlider::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUIControl::loadProperties(record)) return code;
  readOption(record, "hOrientation", m_hOrientation);
  readOption(record, "cumulative", m_cumulative);
  readOption(record, "zeroNode", m_zeroNode);
  return 0;
}

KtErrorCode KtUISlider::onLoaded() {
  (void)KtUIControl::onLoaded();
  // The step count lives with the value, so game code sees how many steps there are.
  if (KtUIDataBinding* binding = getDataBinding())
    if (auto* stored = static_cast<KtUISliderValue*>(binding->address())) stored->stepCount = getStepCount();
  // Shows m_value as it stands; update brings in the stored value later if it differs.
  showSegments();
  return 0;
}

void KtUISlider::update(const KtUIFrameRecord& frame) {
  KtUIControl::update(frame);
  KtUISliderValue stored;
  KtUIDataBinding* binding = getDataBinding();
  // An unchanged value ends here, so the children are touched only when there is something new to
  // show.
  if (binding == nullptr || !binding->read(&stored, sizeof(stored)) || stored.value == m_value) return;
  m_value = stored.value;
  showSegments();
}

void KtUISlider::showSegments() {
  const uint32_t count = getChildCount();
  const bool zero = m_zeroNode != 0;
  for (uint32_t i = 0; i < count; ++i) {
    // With a zero node, value v shows segment v - 1 (none at 0).
    const uint64_t shown = uint64_t(i) + (zero ? 1 : 0);
    // With value 2 and four children, cumulative shows children 0 to 2, or 0 and 1 with a zero
    // node; otherwise only child 2, or child 1 with a zero node.
    const bool on = m_cumulative != 0 ? shown <= m_value : shown == m_value;
    getChild(i)->setVisible(on);
  }
}

// The binding is used unchecked, so callers must have made sure of it, as handleInput does.
bool KtUISlider::step(bool up) {
  const StepNames& n = stepNames();
  KtUIDataBinding* binding = getDataBinding();
  // The sum is made in 64 bits so that it cannot wrap to 0. With 5 steps, 3 may go to 4 (4 < 5),
  // but 4 stays (5 < 5 fails).
  if (up ? uint64_t(m_value) + 1 < getStepCount() : m_value > 0) {
    m_value = up ? m_value + 1 : m_value - 1;
    showSegments();
    (void)(up ? binding->next() : binding->previous());
    emit(up ? n.slideRight : n.slideLeft);
    emit(n.valueChanged);
  } else {
    emit(n.noChange);
  }
  return true;
}

// Its own directions come before the base class, and a step at either end still consumes the
// input. In a vertical slider up lowers the value and down raises it.
bool KtUISlider::handleInput(const KtUIFrameRecord& frame) {
  if (isActive() && isFocused() && hasDataBinding() && frame.actions != nullptr) {
    const bool horizontal = m_hOrientation != 0;
    if (isTriggered(frame, horizontal ? kMenuLeft : kMenuUp)) return step(false);
    if (isTriggered(frame, horizontal ? kMenuRight : kMenuDown)) return step(true);
  }
  return KtUIControl::handleInput(frame);
}
