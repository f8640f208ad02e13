// The grid and its cells: activation, the four moves over the bound collection and the pins.
#include "ui/kt_ui_grid.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_value_type.h"
#include "ui/kt_ui_attribute_block.h"
#include "ui/kt_ui_menu_action_set.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_signal_router.h"


namespace {
// The attribute of "disable_node" that names the cell.
constexpr uint32_t kCellAttribute = 0x0ADF05D6u;

// Hashes of the pins that handleSignal answers and of the signals the grid emits. They are
// computed once, at the first call of gridNames, and compared as numbers after that.
struct GridNames {
  uint32_t activate = KtHash::djb2("activate");
  uint32_t deactivate = KtHash::djb2("deactivate");
  uint32_t reset = KtHash::djb2("reset");
  uint32_t disableNode = KtHash::djb2("disable_node");
  uint32_t isFocusedChildEnabled = KtHash::djb2("isFocusedChildEnabled");
  uint32_t disable = KtHash::djb2("disable");
  uint32_t activated = KtHash::djb2("activated");
  uint32_t deactivated = KtHash::djb2("deactivated");
  uint32_t pressed = KtHash::djb2("pressed");
  uint32_t childEnabled = KtHash::djb2("child_enabled");
  uint32_t childDisabled = KtHash::djb2("child_disabled");
  uint32_t valueChanged = KtHash::djb2("value_changed");
  uint32_t invalidMove = KtHash::djb2("invalid_move");
};
const GridNames& gridNames() {
  static const GridNames kNames;
  return kNames;
}

// The order is fixed: handleInput uses these values as indexes into its two action tables, so a
// new or moved entry must be matched there.
enum Move : uint32_t { kBack1, kForward1, kBackRow, kForwardRow };
} // namespace

KtUIGrid::KtUIGrid(KtIUIServices* provider) : KtUIControl(provider, kTypeCode) { setFlag(kAutoHLChildren, false); }

KtErrorCode KtUIGrid::loadProperties(const KtUINodeRecord& record) {
  // The base result is kept and not returned at once, so the grid's own options are read even when
  // the base reports an error.
  const KtErrorCode code = KtUIControl::loadProperties(record);
  readOption(record, "autoFocus", m_autoFocus);
  readOption(record, "funcAutoFocus", m_funcAutoFocus);
  readOption(record, "swap_axes", m_swapAxes);
  (void)record.readU32("numColumns", m_numColumns);
  // The column of a cell is its index modulo numColumns.
  KT_FAIL_IF(m_numColumns == 0, KtErr::kInvalid, "UI grid %u: numColumns is missing or 0", getId());
  return code;
}

KtErrorCode KtUIGrid::addChild(KtUINodeBase* child) {
  if (KtErrorCode code = KtUIControl::addChild(child)) return code;
  // A cell's index is the number of grid nodes added before it, so the third gets 2. Children of
  // other types are accepted but neither counted nor numbered.
  if (child->getTypeCode() == KtUIGridNode::kTypeCode) static_cast<KtUIGridNode*>(child)->m_index = int32_t(m_nodeCount++);
  return 0;
}

KtErrorCode KtUIGrid::onLoaded() {
  const KtErrorCode code = KtUIControl::onLoaded();
  // A second call finds m_nodes set and collects nothing again. Without cells the array stays
  // null, which is why loops run up to m_nodeCount and do not test the pointer.
  if (m_nodeCount == 0 || m_nodes != nullptr) return code;
  m_nodes = collectChildren(KtUIGridNode::kTypeCode, m_nodeCount);
  for (uint32_t i = 0; i < m_nodeCount; ++i) cell(i)->m_gridRef = getDataRef();
  return code;
}

// Unchecked: the index must be below m_nodeCount and onLoaded must have filled m_nodes. getCell
// adds the range test and gives null outside it.
KtUIGridNode* KtUIGrid::cell(uint32_t index) const { return static_cast<KtUIGridNode*>(m_nodes[index]); }

KtUIGridNode* KtUIGrid::getCell(uint32_t index) const { return index < m_nodeCount ? cell(index) : nullptr; }

void KtUIGrid::shutdown() {
  KtUIControl::shutdown();
  releaseChildren(m_nodes);
  m_nodeCount = 0;
}

void KtUIGrid::update(const KtUIFrameRecord& frame) {
  KtUIDataBinding* binding = getDataBinding();
  uint32_t saved = 0;
  // The base update runs with item 0 entered, and the place the binding had before is put back
  // from saved. leaveItem is called whether or not enterItem succeeded, so the two calls stay
  // paired.
  if (binding != nullptr) (void)binding->enterItem(0, saved);
  KtUIControl::update(frame);
  if (binding != nullptr) binding->leaveItem(saved);
}

void KtUIGridNode::update(const KtUIFrameRecord& frame) {
  m_selected = 0;
  KtUIDataBinding* binding = m_gridRef != nullptr ? m_gridRef->binding : nullptr;
  uint32_t saved = 0;
  // The flag records whether enterItem succeeded for this cell's index; it was cleared above, so a
  // cell without a binding reports 0.
  if (binding != nullptr) m_selected = binding->enterItem(uint32_t(m_index), saved) ? 1 : 0;
  KtUIControl::update(frame);
  if (binding != nullptr) binding->leaveItem(saved);
}

bool KtUIGridNode::getDebugText(char* buffer, uint32_t capacity, const char* detail) const {
  if (!KtUIControl::getDebugText(buffer, capacity, detail)) return false;
  appendDebugValue(buffer, capacity, "selected", m_selected);
  return true;
}

void KtUIGrid::setFocused(bool on) {
  KtUIControl::setFocused(on);
  // Losing focus ends the active state, but gaining it does not start one: that is left to
  // handleInput, the activate pin or reset.
  if (!on) deactivate();
}

bool KtUIGrid::cellUsable(uint32_t index) const {
  const KtUIGridNode* cell = getCell(index);
  return cell != nullptr && cell->isActive();
}

void KtUIGrid::focusOnly(uint32_t index) {
  // The target is cleared along with the others and then set, so one cell ends up focused. The
  // index must be in range.
  for (uint32_t i = 0; i < m_nodeCount; ++i) cell(i)->setFocusState(false);
  cell(index)->setFocusState(true);
}

void KtUIGrid::activate() {
  KtUIDataBinding* binding = getDataBinding();
  if (m_active != 0 || binding == nullptr) return;
  uint32_t v = 0;
  if (!binding->getIndex(v)) return;
  // An index past the cells falls back to 0: with 12 cells, 15 becomes 0, and the binding is moved
  // there as well. The same test after selectItem can be true only for a grid without cells.
  if (v >= m_nodeCount) v = 0;
  (void)binding->selectItem(v);
  if (v >= m_nodeCount) return;
  if (int32_t(v) == m_current && cell(v)->isFocused()) return;
  m_active = 1;
  cell(v)->setFocusState(true);
  m_current = int32_t(v);
  emit(gridNames().activated);
}

void KtUIGrid::deactivate() {
  if (m_active == 0) return;
  // Cleared first, so a deactivate reached again through the calls below returns at once.
  // m_current is kept, and later moves still count from that cell.
  m_active = 0;
  if (isValid(m_current)) cell(uint32_t(m_current))->setFocusState(false);
  emit(gridNames().deactivated);
}

bool KtUIGrid::press() {
  emit(gridNames().pressed);
  return true;
}

bool KtUIGrid::syncFocus() {
  KtUIDataBinding* binding = getDataBinding();
  uint32_t i = 0;
  if (binding == nullptr || !binding->getIndex(i)) return false;
  // -1 means that no cell has been chosen yet, so there is no focus to carry over. An index past
  // the cells leaves focus where it is. The cast to 64 bits compares unsigned with signed without
  // turning -1 into a large number.
  if (m_current == -1 || int64_t(i) == m_current || i >= m_nodeCount) return false;
  focusOnly(i);
  m_current = int32_t(i);
  return true;
}

// When the step off the end fails, the row above is tried: the move lands diagonally.
bool KtUIGrid::stepForward(KtUIDataBinding& binding) {
  const GridNames& n = gridNames();
  // With 3 columns and 8 items, next fails on item 7; retreat goes to 4 and next then reaches 5.
  // If that second next fails too, advance undoes the retreat.
  if (binding.next()) {
    emit(n.valueChanged);
  } else if (binding.retreat(m_numColumns)) {
    if (binding.next())
      emit(n.valueChanged);
    else
      (void)binding.advance(m_numColumns);
  }
  (void)syncFocus();
  return true;
}

bool KtUIGrid::move(uint32_t kind, KtUIDataBinding& binding) {
  const GridNames& n = gridNames();
  // With 3 columns, cell 7 is in column 1. No current cell counts as column 0.
  const uint32_t column = m_current >= 0 ? uint32_t(m_current) % m_numColumns : 0;
  switch (kind) {
  case kBack1:
    // Away from the left edge the step is simply tried. In column 0 the binding is asked first,
    // and a refusal gives invalid_move; otherwise the step goes on, as from cell 3 to cell 2 in a
    // grid of 3 columns.
    if (column == 0 && !binding.canStepBack(m_nodeCount)) {
      emit(n.invalidMove);
      return true;
    }
    if (binding.previous()) emit(n.valueChanged);
    (void)syncFocus();
    return true;
  case kForward1:
    if (column == m_numColumns - 1 && !binding.canStepForward(m_nodeCount)) {
      emit(n.invalidMove);
      return true;
    }
    return stepForward(binding);
  default:
    emit((kind == kBackRow ? binding.retreat(m_numColumns) : binding.advance(m_numColumns)) ? n.valueChanged
                                                                                            : n.invalidMove);
    (void)syncFocus();
    return true;
  }
}

bool KtUIGrid::handleInput(const KtUIFrameRecord& frame) {
  const bool sel = selectsItself(frame, m_autoFocus, m_funcAutoFocus);
  // Activation comes before the move tests, so a grid that selects itself can act on a direction
  // in the same frame.
  if (m_active == 0 && sel && isFocused()) activate();
  if (m_active == 0) {
    if (!sel && isFocused() && (actionFlags(frame, kMenuSelect) & KtUIMenuAction::kPressed) != 0) {
      activate();
      return true;
    }
    return KtUIControl::handleInput(frame);
  }
  KtUIDataBinding* binding = getDataBinding();
  if (binding != nullptr && isFocused() && frame.actions != nullptr) {
    const uint32_t plain[4] = {kMenuLeft, kMenuRight, kMenuUp, kMenuDown};
    const uint32_t swapped[4] = {kMenuUp, kMenuDown, kMenuLeft, kMenuRight};
    const uint32_t* actions = m_swapAxes != 0 ? swapped : plain;
    // Entry i of the chosen table is the action for move i, so swapping the axes makes up and down
    // step by one cell and left and right by a row. The first triggered action wins, one move a
    // frame.
    for (uint32_t kind = kBack1; kind <= kForwardRow; ++kind)
      if (frame.actions->getAction(actions[kind]).isTriggered()) return move(kind, *binding);
  }
  if (!sel && isFocused() && (actionFlags(frame, kMenuBack) & KtUIMenuAction::kPressed) != 0) {
    deactivate();
    return true;
  }
  if (isFocused()) {
    if ((actionFlags(frame, kMenuSelect) & KtUIMenuAction::kPressed) != 0) {
      if (isValid(m_current) && cellUsable(uint32_t(m_current))) return press();
      emit(gridNames().invalidMove);
    } else if (emitSelectRelease(frame)) {
      return true;
    }
  }
  return KtUIControl::handleInput(frame);
}

void KtUIGrid::reset() {
  KtUIDataBinding* binding = getDataBinding();
  if (binding == nullptr) return;
  uint32_t i = 0;
  while (i < m_nodeCount && !cellUsable(i)) ++i;
  // With no usable cell the first one is taken, so the binding still gets a defined index.
  if (i == m_nodeCount) i = 0;
  (void)binding->selectItem(i);
  if (m_nodeCount == 0) return;
  if (int32_t(i) == m_current && cell(i)->isFocused()) return;
  for (uint32_t k = 0; k < m_nodeCount; ++k) cell(k)->setFocusState(false);
  // The grid becomes active here without emitting activated, unlike in activate.
  m_active = 1;
  cell(i)->setFocusState(true);
  m_current = int32_t(i);
}

void KtUIGrid::disableNode(const KtUIConnection& connection) {
  const uint8_t* entry = KtUIAttributeBlock::find(connection.attributes, kCellAttribute);
  static const uint32_t kU32 = KtUIAttributeBlock::kindOf(ktValueTypeCode("ui32"));
  if (entry == nullptr || KtUIAttributeBlock::kindOfEntry(entry) != kU32) {
    (void)KT_FAIL(KtErr::kInvalid, "UI grid %u: disable_node names no cell", getId());
    return;
  }
  uint32_t index = 0;
  KtUIAttributeBlock::read(entry, &index);
  KtUIGridNode* cell = getCell(index);
  // An index past the cells is ignored without an error, whereas a missing or wrongly typed
  // attribute is reported above.
  if (cell == nullptr) return;
  // Enabled first, so the cell always announces "disabled".
  cell->setEnabled(true);
  KtUIConnection pin;
  pin.setTarget(cell->getId(), gridNames().disable);
  cell->handleSignal(pin, this, this, gridNames().disableNode);
}

void KtUIGrid::handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                            uint32_t cause) {
  KtUIControl::handleSignal(connection, sender, source, cause);
  const GridNames& n = gridNames();
  const uint32_t pin = connection.toPin;
  if (pin == n.activate) {
    activate();
  } else if (pin == n.deactivate) {
    deactivate();
  } else if (pin == n.reset) {
    reset();
  } else if (pin == n.disableNode) {
    disableNode(connection);
  } else if (pin == n.isFocusedChildEnabled && isValid(m_current)) {
    // A question answered by a signal: the grid emits child_enabled or child_disabled for the
    // current cell, and nothing when there is none.
    emit(cellUsable(uint32_t(m_current)) ? n.childEnabled : n.childDisabled);
  }
}
