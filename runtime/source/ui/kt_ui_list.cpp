// The list and its rows: activation, scroll steps over the bound collection, the scroller's
// slide and the pins.
#include "ui/kt_ui_list.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_menu_action_set.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_package_loader.h"
#include "ui/kt_ui_scroller_element.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_signal_router.h"

namespace {

// Hashes of the list's pins and signals. scroll_up and scroll_down serve as both: handleSignal
// accepts them as pins and scroll emits them after a step.
struct ListNames {
  uint32_t activate = KtHash::djb2("activate");
  uint32_t deactivate = KtHash::djb2("deactivate");
  uint32_t reset = KtHash::djb2("reset");
  uint32_t scrollUp = KtHash::djb2("scroll_up");
  uint32_t scrollDown = KtHash::djb2("scroll_down");
  uint32_t activated = KtHash::djb2("activated");
  uint32_t deactivated = KtHash::djb2("deactivated");
  uint32_t pressed = KtHash::djb2("pressed");
  uint32_t backPressed = KtHash::djb2("back_pressed");
  uint32_t scrollDataChanged = KtHash::djb2("scroll_data_changed");
  uint32_t valueChanged = KtHash::djb2("value_changed");
  uint32_t noChange = KtHash::djb2("no_change");
};
const ListNames& listNames() {
  static const ListNames kNames;
  return kNames;
}

KtUIElementBase* firstElement(const KtUINodeBase* node) {
  KtUIElementSet* set = node != nullptr ? node->getElementSet() : nullptr;
  return set != nullptr ? set->getElement(0, true) : nullptr;
}

bool pressedNow(const KtUIFrameRecord& frame, uint32_t action) {
  // Tests the pressed flag, for select and back; stepping asks isTriggered instead, for scrolling.
  // Both are false in a frame without actions.
  return frame.actions != nullptr && (frame.actions->getAction(action).flags & KtUIMenuAction::kPressed) != 0;
}
bool stepping(const KtUIFrameRecord& frame, uint32_t action) {
  return frame.actions != nullptr && frame.actions->getAction(action).isTriggered();
}
} // namespace

KtUIList::KtUIList(KtIUIServices* provider) : KtUIControl(provider, kTypeCode) { setFlag(kAutoHLChildren, false); }

// Without a shutdown the binding may be gone with its registry: nothing is touched.
KtUIList::~KtUIList() = default;

void KtUIList::releaseOwnRef() {
  if (m_ownRef.binding != nullptr) m_ownRef.binding->releaseUse();
  // Set to null so that a second release does nothing, and so that the rows, which reach the
  // binding through this same ref, find none.
  m_ownRef.binding = nullptr;
}

KtErrorCode KtUIList::loadProperties(const KtUINodeRecord& record) {
  (void)KtUIControl::loadProperties(record);
  readOption(record, "autoFocus", m_autoFocus);
  readOption(record, "funcAutoFocus", m_funcAutoFocus);
  readOption(record, "scrollOnly", m_scrollOnly);
  readOption(record, "focusOnActivate", m_focusOnActivate);
  char rowType[16] = {};
  if (record.readText("row_type", rowType, sizeof(rowType)) == 0 && rowType[0] != 0) {
    char code[5] = {};
    // At most four characters form the type code, and the zeroed fifth byte ends it: gridrow gives
    // grid. A missing or empty row_type leaves m_rowType as it was.
    for (uint32_t i = 0; i < 4 && rowType[i] != 0; ++i) code[i] = rowType[i];
    m_rowType = ktUITypeCode(code);
  }
  KtUINodeRecord property;
  if (KtErrorCode code = record.openRecord("property", property)) {
    (void)KT_FAIL(code, "UI list %u: no property", getId());
    // A list shows nothing without its collection: the loader leaves it out.
    return KtUIPackage::kLeaveOut;
  }
  // m_ownRef holds the list's own use of the binding, which shutdown gives back.
  return m_ownRef.load(property, getDataRegistry());
}

KtErrorCode KtUIList::addChild(KtUINodeBase* child) {
  if (KtErrorCode code = KtUIControl::addChild(child)) return code;
  // A child of another type is kept as a child but is not a row. The comparison needs m_rowType,
  // so the properties must be loaded before children are added.
  if (child->getTypeCode() != m_rowType) return 0;
  // The index is taken before the count goes up, so the first row gets 0. Rows of another type are
  // counted but carry no index.
  if (child->getTypeCode() == KtUIListRow::kTypeCode) static_cast<KtUIListRow*>(child)->m_rowIndex = int32_t(m_rowCount);
  ++m_rowCount;
  return 0;
}

KtErrorCode KtUIList::onLoaded() {
  const KtErrorCode code = KtUIControl::onLoaded();
  // The array is collected once; a later call finds m_rows set and leaves it.
  if (m_rowCount == 0 || m_rows != nullptr) return code;
  m_rows = collectChildren(m_rowType, m_rowCount);
  // Rows keep the address of the list's ref and not the binding itself, so they see it become null
  // at shutdown. They must not be updated after the list is destroyed.
  for (uint32_t i = 0; i < m_rowCount; ++i)
    if (m_rows[i]->getTypeCode() == KtUIListRow::kTypeCode) static_cast<KtUIListRow*>(m_rows[i])->m_listRef = &m_ownRef;
  return code;
}

// The registry is released with the UI system: the use is given back while it still stands.
void KtUIList::shutdown() {
  releaseOwnRef();
  KtUIControl::shutdown();
  releaseChildren(m_rows);
  // With a count of 0 the range tests before each use of m_rows fail, so later calls touch no row.
  m_rowCount = 0;
}

void KtUIList::update(const KtUIFrameRecord& frame) {
  KtUIControl::update(frame);
  void* data = nullptr;
  uint32_t extra = 0;
  if (KtUIDataBinding* binding = getDataBinding()) binding->getItemData(m_rowCount, data, extra);
  // Both values are compared with those of the last update, so scroll_data_changed goes out on a
  // change and not every frame. They are stored before the emit.
  if (data != m_lastData || int32_t(extra) != m_lastExtra) {
    m_lastData = data;
    m_lastExtra = int32_t(extra);
    emit(listNames().scrollDataChanged);
  }
  const KtUIElementBase* element = firstElement(this);
  if (m_scrollOnly != 0 && extra != 0 && element != nullptr && element->isShown())
    KtUIMenuActionSet::s_scrollListActive = true;
}

void KtUIListRow::update(const KtUIFrameRecord& frame) {
  m_hasItem = 0;
  KtUIDataBinding* binding = m_listRef != nullptr ? m_listRef->binding : nullptr;
  uint32_t saved = 0;
  if (binding != nullptr) {
    m_hasItem = binding->enterItem(uint32_t(m_rowIndex), saved) ? 1 : 0;
    // A row with no item is emptied before the base update, so it does not go on showing the item
    // it held before the collection shrank.
    if (m_hasItem == 0) clearContent();
  }
  KtUIControl::update(frame);
  // Paired with enterItem even when no item was found, which puts the binding back where it was
  // before this row.
  if (binding != nullptr) binding->leaveItem(saved);
}

bool KtUIListRow::getDebugText(char* buffer, uint32_t capacity, const char* detail) const {
  if (!KtUIControl::getDebugText(buffer, capacity, detail)) return false;
  appendDebugValue(buffer, capacity, "hasItem", m_hasItem);
  return true;
}

void KtUIList::setFocused(bool on) {
  KtUIControl::setFocused(on);
  // A list that loses focus stops being active; deactivate returns at once if it was not.
  if (!on) deactivate();
}

void KtUIList::activate() {
  KtUIDataBinding* binding = m_ownRef.binding;
  if (m_active != 0 || binding == nullptr) return;
  uint32_t v = 0;
  if (!binding->getIndex(v)) return;
  // An index past the rows is treated as row 0, but unlike the grid the list does not move the
  // binding to match.
  if (v >= m_rowCount) v = 0;
  m_active = 1;
  // A scroll-only list, or one without focusOnActivate, becomes active with no row focused. The
  // repeated range test covers a list with no rows, where 0 is out of range too.
  if (m_scrollOnly == 0 && m_focusOnActivate != 0 && v < m_rowCount) {
    m_rows[v]->setFocused(true);
    m_currentRow = v;
  }
  emit(listNames().activated);
}

void KtUIList::deactivate() {
  if (m_active == 0) return;
  // Cleared before the calls below, so a nested deactivate has no effect and deactivated is
  // emitted once.
  m_active = 0;
  if (m_currentRow < m_rowCount) m_rows[m_currentRow]->setFocused(false);
  emit(listNames().deactivated);
}

bool KtUIList::press() {
  emit(listNames().pressed);
  return true;
}

void KtUIList::reset() {
  KtUIDataBinding* binding = m_ownRef.binding;
  if (binding == nullptr) return;
  // The binding is prepared before its index is read, so the row chosen below matches the fresh
  // state.
  binding->prepareList(0);
  uint32_t v = 0;
  if (!binding->getIndex(v)) return;
  if (v >= m_rowCount) v = 0;
  // When the index still names the current row, focus is left untouched. Otherwise the old row is
  // released before the new one is focused, each only if it lies within the rows.
  if (v == m_currentRow) return;
  if (m_currentRow < m_rowCount) m_rows[m_currentRow]->setFocused(false);
  if (v < m_rowCount) m_rows[v]->setFocused(true);
  m_currentRow = v;
}

KtUIScrollerElement* KtUIList::findScroller() {
  KtUIElementBase* element = firstElement(this);
  // Two rows are needed to measure a step, so a shorter list is treated as having no scroller.
  if (m_rowCount < 2 || element == nullptr) return nullptr;
  KtUIScrollerElement* scroller = nullptr;
  // Looks at direct children of the list's first element and stops at the first scroller; nested
  // ones are not found.
  for (uint32_t i = 0; i < element->getChildCount() && scroller == nullptr; ++i)
    if (element->getChild(i)->getTypeKey() == KtUIScrollerElement::kTypeKey)
      scroller = static_cast<KtUIScrollerElement*>(element->getChild(i));
  if (scroller == nullptr) return nullptr;
  // One step is the distance from row 0 to row 1 along the scroller's axis.
  const KtUIElementBase* first = firstElement(m_rows[0]);
  const KtUIElementBase* second = firstElement(m_rows[1]);
  KtVector4 step;
  if (first != nullptr && second != nullptr) {
    // Column 3 holds the position. Multiplying by the axis keeps the part along it: rows at y 10
    // and 34 with axis (0, 1, 0) give a step of (0, 24, 0).
    const KtVector4& a = first->getOwnLayoutMatrix(0).col[3];
    const KtVector4& b = second->getOwnLayoutMatrix(0).col[3];
    const KtVector4& axis = scroller->getAxis();
    step = {(b.x - a.x) * axis.x, (b.y - a.y) * axis.y, (b.z - a.z) * axis.z, 0};
  }
  scroller->setStep(step);
  return scroller;
}

bool KtUIList::scrollOnlyStep(bool up, KtUIScrollerElement* scroller, uint32_t n) {
  const ListNames& names = listNames();
  // Dereferenced without a test, so the caller must have checked the binding, as scroll does.
  KtUIDataBinding& binding = *m_ownRef.binding;
  if (!(up ? binding.canStepBack(n) : binding.canStepForward(n))) {
    emit(names.noChange);
    return false;
  }
  if (scroller != nullptr) (void)(up ? scroller->scrollBack() : scroller->scrollForward());
  emit(up ? names.scrollUp : names.scrollDown);
  emit(names.valueChanged);
  return true;
}

void KtUIList::scroll(bool up, bool moveFocus) {
  const ListNames& names = listNames();
  KtUIScrollerElement* scroller = findScroller();
  // With a scroller one row is held back from the count, so 6 rows are passed as 5; scroll-only
  // steps use this number.
  const uint32_t n = scroller != nullptr ? m_rowCount - 1 : m_rowCount;
  KtUIDataBinding* binding = m_ownRef.binding;
  if (binding == nullptr) return;
  if (m_scrollOnly != 0) {
    (void)scrollOnlyStep(up, scroller, n);
    return;
  }
  // The scroller slides a row when focus nears the edge of the visible rows; at the very end
  // only when the collection goes on past them.
  const bool nearEdge = scroller != nullptr && (up ? scroller->isForward() && m_currentRow <= 1
                                                   : !scroller->isForward() && m_currentRow + 2 >= m_rowCount);
  const bool atEnd = up ? m_currentRow == 0 : m_currentRow + 1 == m_rowCount;
  // With 6 rows, going down is near the edge from row 4 on, and going up from row 1 or 0, provided
  // the scroller's isForward state also allows it. Adding 2 to the row instead of subtracting from
  // the count avoids wrapping in a list of one row.
  if (nearEdge) {
    (void)(up ? scroller->scrollBack() : scroller->scrollForward());
  } else if (atEnd) {
    // Reached at the first or last row when the scroller did not slide above. If the binding
    // cannot go on, the list reports no_change and returns before the index or focus changes.
    if (!(up ? binding->canStepBack(m_rowCount) : binding->canStepForward(m_rowCount))) {
      emit(names.noChange);
      return;
    }
    if (scroller != nullptr) (void)(up ? scroller->scrollBack() : scroller->scrollForward());
  }
  // The index moves after the scroller has been started. Success emits two signals, the direction
  // and value_changed; failure emits no_change.
  if (up ? binding->previous() : binding->next()) {
    emit(up ? names.scrollUp : names.scrollDown);
    emit(names.valueChanged);
  } else {
    emit(names.noChange);
  }
  followIndex(moveFocus);
}

void KtUIList::followIndex(bool moveFocus) {
  uint32_t v = 0;
  // Needs a binding; scroll returns earlier without one.
  if (!m_ownRef.binding->getIndex(v)) return;
  if (v >= m_rowCount) v = 0;
  // If the index still names the same row, focus stays put.
  if (v == m_currentRow) return;
  if (m_currentRow < m_rowCount) m_rows[m_currentRow]->setFocused(false);
  // The old row has already lost focus at this point, so with moveFocus false no row is focused
  // although m_currentRow still follows the index.
  if (moveFocus && v < m_rowCount) m_rows[v]->setFocused(true);
  m_currentRow = v;
}

bool KtUIList::handleInput(const KtUIFrameRecord& frame) {
  // An inactive or hidden list claims no input and does not pass it to the base either.
  if (!isActive() || !isShown()) return false;
  const ListNames& names = listNames();
  const bool sel = selectsItself(frame, m_autoFocus, m_funcAutoFocus);
  if (m_active == 0 && sel && isFocused()) activate();
  if (m_active != 0) {
    // A scroll-only list steps without having focus and listens to its own pair of actions, so it
    // can scroll while another node is focused.
    const bool steps = m_scrollOnly != 0 || isFocused();
    const uint32_t upAction = m_scrollOnly != 0 ? kMenuScrollUp : kMenuUp;
    const uint32_t downAction = m_scrollOnly != 0 ? kMenuScrollDown : kMenuDown;
    if (steps && (stepping(frame, upAction) || stepping(frame, downAction))) {
      // When both directions are triggered in one frame, up wins.
      scroll(stepping(frame, upAction), true);
      return true;
    }
    if (!sel && isFocused() && pressedNow(frame, kMenuBack)) {
      // back_pressed goes out before the deactivated signal from the next call. A list that
      // selects itself does not get here, so back is passed on to the base.
      emit(names.backPressed);
      deactivate();
      return true;
    }
    if (isFocused()) {
      if (pressedNow(frame, kMenuSelect)) return press();
      if (emitSelectRelease(frame)) return true;
    }
  } else if (!sel && isFocused() && pressedNow(frame, kMenuSelect)) {
    // The press that activates the list is consumed here, so it does not also count as a press on
    // a row.
    activate();
    return true;
  }
  return KtUIControl::handleInput(frame);
}

void KtUIList::handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                            uint32_t cause) {
  KtUIControl::handleSignal(connection, sender, source, cause);
  const ListNames& names = listNames();
  const uint32_t pin = connection.toPin;
  if (pin == names.activate) {
    activate();
  } else if (pin == names.deactivate) {
    deactivate();
  } else if (pin == names.reset) {
    reset();
  } else if ((pin == names.scrollUp || pin == names.scrollDown) && isShown() && isActive()) {
    // The scroll pins work on a list that has not been activated, as long as it is shown and
    // enabled; the other pins have no such condition here.
    scroll(pin == names.scrollUp, true);
  }
}
