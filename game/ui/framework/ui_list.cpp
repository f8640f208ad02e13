// A list's controls, settings, item binding, selection, activation and input.
#include "ui/framework/ui_list.h"

#include "base/core/kt_log.h"
#include "base/core/kt_clock.h"
#include "base/time/kt_random.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/controls/ui_button.h"
#include "ui/framework/ui_page.h"
#include "ui/kt_ui_node_record.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_system.h"

#include <cmath>
#include <cstring>

namespace {
// Indexed by UiList::Setting, so the two lists must keep the same order: kFriction (0) reads
// "friction" and kSpinVelocity (11) reads "listMotionTransitionVelocity". A key moved here alone
// silently feeds a motion the wrong number.
const char* const kSettingKeys[UiList::kSettingCount] = {
    "friction", "threshold_speed", "coast_bounce_limit", "coast_limit_velocity", "coast_end_velocity",
    "bounce_limit", "bounce_back_speed", "tap_to_snap_duration", "openTransitionExtraItems",
    "transitionDuration", "transitionBounceBackLimit", "listMotionTransitionVelocity",
    "blueFade.desaturationAtFarRight", "blueFade.luminosityIncreaseAtFarRight", "blueFade.blueOverlayAtFarRight"};
} // namespace

// The answer is the base class's alone: whether "listId" could be read is ignored, so a record
// without it does not fail the load.
KtErrorCode UiControlList::loadProperties(const KtUINodeRecord& record) {
  const KtErrorCode result = UiControl::loadProperties(record);
  (void)record.readU32("listId", m_listId);
  return result;
}

UiList::UiList(KtIAllocPool* allocator, const UiListOptions& options)
    : m_options(options), m_rows(allocator), m_onNodes(allocator), m_topNodes(allocator), m_bottomNodes(allocator),
      m_positions(allocator) {
  // nothing is reserved: the vectors grow as the controls arrive, up to their limit
  for (KtVector<UiControlButtonNode*>* markers : {&m_onNodes, &m_topNodes, &m_bottomNodes})
    (void)markers->setCapacity(0, kMaxControls);
  (void)m_rows.setCapacity(0, kMaxControls);
  (void)m_positions.setCapacity(0, kMaxControls + 2);
  // Without a UI system input stays null, and update() then answers -1 on each call.
  if (UiSystem* system = UiSystem::instance()) input = &system->getInput(), cues = system->getAudioCues();
}

UiList::~UiList() {
  // the rows and markers outlive the list only while their package does: leave no pointer back
  if (m_listControl != nullptr) m_listControl->setList(nullptr);
  // The test against this matters: a control that has since been given to another list keeps that
  // list's pointer.
  for (const KtVector<UiControlButtonNode*>* markers : {&m_onNodes, &m_topNodes, &m_bottomNodes})
    for (UiControlButtonNode* node : *markers)
      if (node != nullptr && node->getList() == this) node->setList(nullptr);
  for (UiControlButtonNode* node : {m_scrollerTop, m_scrollerBottom})
    if (node != nullptr && node->getList() == this) node->setList(nullptr);
  for (UiControlButton* row : m_rows)
    if (row != nullptr && row->getList() == this) row->setList(nullptr);
}

// bindSettings caches the entries, not their numbers, so a value that changes in the database
// takes effect at the next read. A list that never bound its settings reads 0 for each of them.
float UiList::setting(Setting which) const {
  const GameValueEntry* entry = m_settings[which];
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}

// The test is written as "greater than 0" so that negative values and NaN also end in the
// fallback. Each setting owns one bit of m_loggedGuards: kTapToSnapDuration is 7, so its bit is
// 0x80, and a bad value is logged once per list rather than on each frame.
float UiList::divisor(Setting which, float fallback) {
  const float value = setting(which);
  if (value > 0.0f) return value;
  if ((m_loggedGuards & 1u << which) == 0) {
    m_loggedGuards |= 1u << which;
    KtLog::warning("GAME", "UiList: \"%s\" is %g; %g is used\n", kSettingKeys[which], static_cast<double>(value),
                   static_cast<double>(fallback));
  }
  return fallback;
}

// Uses the bit just above the last setting's (bit 15) for its own one-time warning. Callers must
// test for 0 before they divide or scroll, as drag() does.
float UiList::usableSpacing() {
  if (m_spacing > 0.0f) return m_spacing;
  if ((m_loggedGuards & 1u << kSettingCount) == 0) {
    m_loggedGuards |= 1u << kSettingCount;
    KtLog::warning("GAME", "UiList: the rows' spacing is 0 (%u markers); the list does not move\n", m_onNodes.count());
  }
  return 0.0f;
}

// Without a database the earlier bindings stay; otherwise all the entries are replaced together,
// so settings of two names are never mixed.
void UiList::bindSettings(const char* name) {
  const GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr) return;
  GameValueCollection instance =
      GameValueCollection(values, "ui.list.list_settings", "UiListSettings").findInstanceByName(name);
  for (uint32_t i = 0; i < kSettingCount; ++i) m_settings[i] = instance.getField(kSettingKeys[i]);
}

void UiList::setListControl(UiControl* control) {
  // Unbound before the member changes, or the old control would still call forgetControl on this
  // list when it is destroyed. Setting the same control again also works, since it is bound anew
  // below.
  if (m_listControl != nullptr) m_listControl->setList(nullptr);
  m_listControl = dynamic_cast<UiControlList*>(control);
  if (m_listControl != nullptr) m_listControl->setList(this);
}

// The control's own index decides its slot, so controls may arrive in any order. Index 3 filed
// into an empty vector first appends four nulls and then fills the last; slots 0 to 2 stay null
// until their rows arrive, which is why the loops over m_rows test each entry. A second control
// with the same index replaces the first.
KtErrorCode UiList::fileAt(KtVector<UiControlButton*>& rows, int32_t index, UiControlButton* control) {
  KT_FAIL_IF(index < 0 || static_cast<uint32_t>(index) >= kMaxControls, KtErr::kNoMemory,
             "UiList: row %d is past the list's %u", index, kMaxControls);
  while (rows.count() <= static_cast<uint32_t>(index))
    KT_FAIL_IF(rows.append(nullptr) != 0, KtErr::kNoMemory, "UiList: no room for row %d", index);
  rows[static_cast<uint32_t>(index)] = control;
  return 0;
}

// Works as for rows. The marker count is therefore the highest index filed plus one, gaps
// included, and visibleRowCount() builds on that count.
KtErrorCode UiList::fileAt(KtVector<UiControlButtonNode*>& nodes, int32_t index, UiControlButtonNode* node) {
  KT_FAIL_IF(index < 0 || static_cast<uint32_t>(index) >= kMaxControls, KtErr::kNoMemory,
             "UiList: marker %d is past the list's %u", index, kMaxControls);
  while (nodes.count() <= static_cast<uint32_t>(index))
    KT_FAIL_IF(nodes.append(nullptr) != 0, KtErr::kNoMemory, "UiList: no room for marker %d", index);
  nodes[static_cast<uint32_t>(index)] = node;
  return 0;
}

// The first type that matches decides where the control goes. Rows and markers get a pointer back
// to the list only once they are filed, so a dropped one never refers to a list that does not hold
// it. The scroll bar gets its page but no list pointer.
void UiList::addControl(UiControl* control, UiPage* page) {
  if (control == nullptr) return;
  if (auto* button = dynamic_cast<UiControlButton*>(control)) {
    button->setOwnerPage(page);
    // dropped when it cannot be filed
    if (fileAt(m_rows, button->getButtonId(), button) == 0) button->setList(this);
    return;
  }
  if (auto* scroll = dynamic_cast<UiControlScroll*>(control)) {
    scroll->setOwnerPage(page);
    m_scrollBar = scroll;
    return;
  }
  auto* node = dynamic_cast<UiControlButtonNode*>(control);
  if (node == nullptr) return;
  node->setOwnerPage(page);
  KtErrorCode code = 0;
  switch (node->getNodeKind()) {
  case UiControlButtonNode::kOn: code = fileAt(m_onNodes, node->getNodeId(), node); break;
  case UiControlButtonNode::kTop: code = fileAt(m_topNodes, node->getNodeId(), node); break;
  case UiControlButtonNode::kBottom: code = fileAt(m_bottomNodes, node->getNodeId(), node); break;
  case UiControlButtonNode::kScrollerTop: m_scrollerTop = node; break;
  case UiControlButtonNode::kScrollerBottom: m_scrollerBottom = node; break;
  default: return;
  }
  if (code != 0) return;
  node->setList(this);
  m_positions.clear();  // measured again with the new marker
}

// Runs while the control is being destroyed, so forgetControl may compare the address it is given
// but must not call into the control.
UiControlList::~UiControlList() {
  if (m_list != nullptr) m_list->forgetControl(this);
}

void UiList::forgetControl(const UiControl* control) {
  if (control == nullptr) return;
  if (m_listControl == control) m_listControl = nullptr;
  // Walked from the end so that a removal does not disturb the indexes still to be visited.
  for (KtVector<UiControlButtonNode*>* markers : {&m_onNodes, &m_topNodes, &m_bottomNodes})
    for (uint32_t i = markers->count(); i-- > 0;)
      if ((*markers)[i] == control) markers->remove(i);
  m_positions.clear();  // measured again without it
  for (UiControlButtonNode** node : {&m_scrollerTop, &m_scrollerBottom})
    if (*node == control) *node = nullptr;
  // The slot is emptied rather than removed: a row's index is its number, and the other rows must
  // keep theirs.
  for (UiControlButton*& row : m_rows)
    if (row == control) row = nullptr;
  if (m_scrollBar == control) m_scrollBar = nullptr;
}

void UiList::clearControls() {
  // a marker let go keeps no pointer back: it may outlive the list
  for (const KtVector<UiControlButtonNode*>* markers : {&m_onNodes, &m_topNodes, &m_bottomNodes})
    for (UiControlButtonNode* node : *markers)
      if (node != nullptr && node->getList() == this) node->setList(nullptr);
  for (UiControlButton* row : m_rows)
    if (row != nullptr && row->getList() == this) row->setList(nullptr);
  m_rows.clear();
  m_onNodes.clear();
  m_topNodes.clear();
  m_bottomNodes.clear();
  m_positions.clear();
}

// Only the pointer is kept, so the caller's array must outlive its use here. m_hasItems then
// switches selection and layout between items and the rows' own buttons; a negative count is taken
// as 0.
void UiList::setExtraControls(int32_t count, UiButton** items) {
  m_itemCount = count > 0 ? count : 0;
  m_items = items;
  m_hasItems = items != nullptr && m_itemCount != 0;
}

// Answers null for -1, the value of m_selectedRow when nothing is selected, so callers can pass
// the selection without testing it first.
UiButton* UiList::rowButton(int32_t row) const {
  const UiControlButton* control = row >= 0 ? getRow(static_cast<uint32_t>(row)) : nullptr;
  return control != nullptr ? control->getButton() : nullptr;
}

bool UiList::rowSelectable(int32_t row) const {
  const UiButton* button = rowButton(row);
  return button != nullptr && button->isShown() && button->isEnabled();
}

bool UiList::itemShown(int32_t item) const {
  return m_hasItems && item >= 0 && item < m_itemCount && m_items[item] != nullptr && m_items[item]->isShown();
}

bool UiList::itemSelectable(int32_t item) const { return itemShown(item) && m_items[item]->isEnabled(); }

// Both ends are included, and a range whose end lies before its start counts 0:
// findFirstSelectable asks for 0..-1 when item 0 is the answer.
int32_t UiList::shownItems(int32_t from, int32_t to) const {
  int32_t count = 0;
  for (int32_t j = from; j <= to; ++j) count += itemShown(j) ? 1 : 0;
  return count;
}

void UiList::setRowShown(int32_t row, bool shown) {
  // A negative row turns into a huge unsigned index, which getRow answers with null.
  if (UiControlButton* control = getRow(static_cast<uint32_t>(row))) control->setShown(shown ? 1 : 0);
}

void UiList::setRowSelected(int32_t row, bool selected) {
  if (UiControlButton* control = row >= 0 ? getRow(static_cast<uint32_t>(row)) : nullptr) control->setSelected(selected);
}

void UiList::deselectRows() {
  for (UiControlButton* row : m_rows)
    if (row != nullptr) row->setSelected(false);
}

void UiList::showRowsFrom(int32_t hidden) {
  for (uint32_t i = 0; i < m_rows.count(); ++i) setRowShown(static_cast<int32_t>(i), static_cast<int32_t>(i) >= hidden);
}

void UiList::showAllRows(bool shown) {
  for (uint32_t i = 0; i < m_rows.count(); ++i) setRowShown(static_cast<int32_t>(i), shown);
}

// The smaller of the two counts: 10 items on 5 markers give 5, 3 items give 3, and a list without
// items gives 0.
int32_t UiList::visibleRowCount() const {
  const int32_t n = static_cast<int32_t>(m_onNodes.count());
  return m_itemCount < n ? m_itemCount : n;
}

void UiList::bindItemToRow(UiButton* item, int32_t row) {
  UiControlButton* control = row >= 0 ? getRow(static_cast<uint32_t>(row)) : nullptr;
  if (item != nullptr && control != nullptr) item->setControl(control);
}

void UiList::detachItem(UiButton* item) {
  if (item != nullptr) item->setControl(nullptr);
}

// Lets go of all items first, then fills outwards from the centre row. With 10 shown items, 5
// markers, momentum and item 4 on row 2, rows 1 and 0 take items 3 and 2, and rows 3 to 5 take
// items 5 to 7. Hidden items use up no row.
void UiList::layoutRows(int32_t centreRow) {
  m_laidOut = true;
  if (!m_hasItems) return;
  for (int32_t j = 0; j < m_itemCount; ++j) detachItem(m_items[j]);
  const int32_t c = centreRow == -1 ? m_selectedRow : centreRow;
  const int32_t C = m_itemCount;
  // A momentum list with more items than markers also fills its off-screen last row, so 5 markers
  // give 6 rows to fill.
  const int32_t rowsToFill = visibleRowCount() + (m_options.momentum && static_cast<int32_t>(m_onNodes.count()) < C ? 1 : 0);
  auto empty = [this](int32_t row) {
    if (UiControlButton* control = row >= 0 ? getRow(static_cast<uint32_t>(row)) : nullptr) {
      control->setButton(nullptr);
      control->setShown(0);
    }
  };
  // Before the first item of a non-wrapping list that is pulled back past its start.
  const bool start = !m_options.wrap && m_tickIndex == 0 && m_currentItem == C - 1 && C != 1;
  // An out-of-range current item leaves the centre row empty instead of reading past the items.
  if (start || m_currentItem < 0 || m_currentItem >= C) {
    empty(c);
  } else {
    bindItemToRow(m_items[m_currentItem], c);
  }
  int32_t row = c - 1;
  for (int32_t j = m_currentItem - 1; !start && j >= 0 && row >= 0; --j)
    if (itemShown(j)) bindItemToRow(m_items[j], row--);
  if (row >= 0) {
    // Rows left above the centre show the end of a circular list: with 10 items and item 0 on row
    // 2, rows 1 and 0 take items 9 and 8. A list that does not wrap empties them.
    if (m_options.wrap) {
      for (int32_t j = C - 1; j > m_currentItem && row >= 0; --j)
        if (itemShown(j)) bindItemToRow(m_items[j], row--);
    } else {
      for (int32_t r = 0; r <= row; ++r) empty(r);
    }
  }
  row = c + 1;
  for (int32_t j = m_currentItem + 1; j < C && row < rowsToFill; ++j)
    if (itemShown(j)) bindItemToRow(m_items[j], row++);
  if (row >= rowsToFill) return;
  if (!m_options.wrap && !start) {
    for (; row < rowsToFill; ++row) empty(row);
    return;
  }
  // Reached by wrapping lists and by the start case. In the latter the current item is the last
  // one, so with 10 items the centre row is empty and items 0, 1, 2 and so on follow below it.
  for (int32_t j = 0; j < m_currentItem && row < rowsToFill; ++j)
    if (itemShown(j)) bindItemToRow(m_items[j], row++);
}

void UiList::hideUnboundRows() {
  bool hidden = false;
  for (UiControlButton* row : m_rows) {
    if (row == nullptr || row->getButton() != nullptr) continue;
    row->setShown(0);
    hidden = true;
  }
  // drag() does nothing while this is set, so a momentum list with too few items to fill its rows
  // does not scroll by touch.
  if (m_options.momentum) m_rowsHidden = hidden;
}

// With items this also moves m_currentItem. If item 0 is hidden, item 1 shown but disabled and
// item 2 selectable, item 2 becomes current and the answer is row 1, because the disabled item
// still takes up a row.
int32_t UiList::findFirstSelectable() {
  if (!m_hasItems) {
    for (uint32_t r = 0; r < m_rows.count(); ++r)
      if (rowSelectable(static_cast<int32_t>(r))) return static_cast<int32_t>(r);
    return -1;
  }
  for (int32_t j = 0; j < m_itemCount; ++j) {
    if (!itemSelectable(j)) continue;
    m_currentItem = j;
    return shownItems(0, j - 1);
  }
  return -1;
}

// Answers the new row but leaves m_selectedRow to the caller, who must still move the highlight.
// When nothing else can be selected the present row comes back and the items are not laid out
// again.
int32_t UiList::selectPrevious() {
  const int32_t C = m_itemCount;
  if (!m_hasItems) {
    const int32_t last = static_cast<int32_t>(m_rows.count()) - 1;
    for (int32_t r = m_selectedRow - 1;; --r) {
      if (r < 0) {
        if (!m_options.wrap) return m_selectedRow;
        r = last;
      }
      // Still below 0 after wrapping means that there are no rows at all.
      if (r == m_selectedRow || r < 0) return m_selectedRow;
      if (rowSelectable(r)) return r;
    }
  }
  bool wrapped = false;
  int32_t u = m_currentItem;
  for (;;) {
    if (--u < 0) {
      if (!m_options.wrap || wrapped) return m_selectedRow;
      u = C - 1, wrapped = true;
    }
    if (u == m_currentItem) return m_selectedRow;
    if (itemSelectable(u)) break;
  }
  // Counts shown items, as hidden ones have no row: from item 4 on row 2 back to item 2, with item
  // 3 hidden, gives row 1. After a wrap it counts up from the last visible row: with 10 items and
  // 5 markers, landing on item 8 because item 9 is disabled gives 4 - 1 = row 3.
  int32_t row = u < m_currentItem && !wrapped ? m_selectedRow - shownItems(u, m_currentItem - 1)
                                               : (C < visibleRowCount() ? C : visibleRowCount()) - 1 - shownItems(u + 1, C - 1);
  // At the top edge the highlight stays and the items move: item 4 on row 0 going back to item 3
  // gives -1, kept at 0, and layoutRows then binds item 3 there. m_currentItem must be set before
  // that call, which reads it.
  if (row < 0) row = 0;
  m_currentItem = u;
  layoutRows(row);
  return row;
}

int32_t UiList::selectNext() {
  const int32_t C = m_itemCount;
  if (!m_hasItems) {
    const int32_t count = static_cast<int32_t>(m_rows.count());
    for (int32_t r = m_selectedRow + 1;; ++r) {
      if (r >= count) {
        if (!m_options.wrap) return m_selectedRow;
        r = 0;
      }
      if (r == m_selectedRow) return m_selectedRow;
      if (rowSelectable(r)) return r;
    }
  }
  bool wrapped = false;
  int32_t u = m_currentItem;
  for (;;) {
    if (++u >= C) {
      if (!m_options.wrap || wrapped) return m_selectedRow;
      u = 0, wrapped = true;
    }
    if (u == m_currentItem) return m_selectedRow;
    if (itemSelectable(u)) break;
  }
  // Mirrors selectPrevious: with 5 markers, item 4 on row 4 going on to item 5 gives row 5, held
  // at row 4 while the items shift by one. After a wrap the row is counted from the top.
  int32_t row = u > m_currentItem && !wrapped ? m_selectedRow + shownItems(m_currentItem + 1, u) : shownItems(0, u - 1);
  const int32_t last = visibleRowCount() - 1;
  if (row > last) row = last;
  if (row < 0) row = 0;
  m_currentItem = u;
  layoutRows(row);
  return row;
}

// May leave m_selectedRow at -1 when nothing is selectable; row lookups accept that, and drag()
// stays off until a row is selected. A null or empty settings name keeps the settings bound
// earlier.
void UiList::activate(int32_t selectFirst, const char* settingsName) {
  deselectRows();
  int32_t selected = m_selectedRow;
  if (m_hasItems && selectFirst == 1) {
    selected = findFirstSelectable();
    // with nothing selectable the rows are laid from the top and nothing is selected
    layoutRows(selected >= 0 ? selected : 0);
  } else if (m_hasItems) {
    layoutRows(-1);
  } else if (selectFirst == 1) {
    selected = findFirstSelectable();
  }
  setRowSelected(m_selectedRow, false);
  m_selectedRow = selected;
  setRowSelected(m_selectedRow, true);
  if (m_options.momentum && settingsName != nullptr && settingsName[0] != '\0') bindSettings(settingsName);
  applyBlueFade();
  m_active = true;
  m_bouncing = m_bounceAtStart = false;
}

// Detached items return to rows only through layoutRows, which activate() runs for a list with
// items, so a list that was reset has to be activated again before it is used.
void UiList::reset() {
  for (int32_t j = 0; m_hasItems && j < m_itemCount; ++j) detachItem(m_items[j]);
  if (m_options.momentum)
    for (UiControlButton* row : m_rows)
      if (row != nullptr) row->setOverrideName(nullptr);
  m_bouncing = m_bounceAtStart = false;
  m_motionState = kIdle;
  m_velocity = m_dragSpeed = 0.0f;
  m_dragPosition = KtVector4{};
  m_offset = 0.0f;
  m_active = false;
  m_laidOut = false;
}

// The item is not range-checked here; layoutRows shows an empty centre row for one outside the
// list.
void UiList::jumpTo(int32_t item) {
  m_currentItem = m_tickIndex = item;
  m_targetItem = -1;
  m_motionState = kIdle;
  m_velocity = m_dragSpeed = 0.0f;
  m_offset = 0.0f;
}

// Buttons are polled only at rest, so a touch during motion cannot press a row. A press or a
// tap-to-snap skips drag() for that frame. Automation and the pad run last and may replace the
// result.
int32_t UiList::update() {
  if (!m_active || m_rows.isEmpty() || input == nullptr) return -1;
  int32_t result = -1;
  if (m_motionState == kIdle) {
    m_bouncing = m_bounceAtStart = false;
    if (pollRows(result)) {
      automation(result);
      padNavigation(result);
      return result;
    }
  }
  drag();
  automation(result);
  padNavigation(result);
  return result;
}

bool UiList::pollRows(int32_t& result) {
  // The main row's button gets the input first; only when it reports nothing can a tap on another
  // row start the snap.
  if (m_options.mainRowMode) {
    UiButton* main = rowButton(m_options.mainRow);
    result = main != nullptr ? main->update(*input) : -1;
    if (result != -1) return true;
    (void)measureAxis(false);
    UiTouch tap;
    if (!input->findTouch(UiInput::kTap, tap, true)) return false;
    for (int32_t u = 0; u < static_cast<int32_t>(m_onNodes.count()); ++u) {
      const UiControlButton* row = u != m_options.mainRow ? getRow(static_cast<uint32_t>(u)) : nullptr;
      if (row == nullptr || !row->hitTest(tap.position.x, tap.position.y)) continue;
      startTapToSnap(u);
      result = -2;
      return true;
    }
    return false;
  }
  static constexpr int32_t kPressingOrHeld[] = {UiInput::kPressing, UiInput::kHeld};
  UiTouch touch;
  const bool touched = input->findTouchOfPhases(kPressingOrHeld, 2, touch, true);
  // The last row of a momentum list is off screen and is not polled: of 6 rows, 0 to 4 are.
  const int32_t last = static_cast<int32_t>(m_rows.count()) - (m_options.momentum ? 2 : 1);
  bool claimed = false;
  for (int32_t r = 0; r <= last && result == -1; ++r) {
    UiControlButton* row = m_rows[static_cast<uint32_t>(r)];
    UiButton* button = row != nullptr ? row->getButton() : nullptr;
    if (button == nullptr) continue;
    const int32_t id = button->update(*input);
    // The first row under the finger claims the touch. Later rows are still updated but lose their
    // highlight, so where rows overlap a touch does not light two of them.
    if (claimed) {
      row->setSelected(false);
    } else if (touched) {
      const UiControl* hit = button->getHitControl() != nullptr ? button->getHitControl() : row;
      claimed = hit->hitTest(touch.position.x, touch.position.y);
    }
    if (id == -1) continue;
    result = id;
    // The id is used as a row number here; setRowSelected ignores one that has no row.
    if (id != m_selectedRow && !m_options.momentum) {
      setRowSelected(m_selectedRow, false);
      m_selectedRow = id;
      setRowSelected(m_selectedRow, true);
    }
  }
  return result != -1;
}

void UiList::drag() {
  if (!m_options.momentum || m_rowsHidden || m_listControl == nullptr || m_selectedRow == -1) return;
  UiTouch touch;
  if (input->findTouch(UiInput::kPanning, touch, true)) {
    if (!m_listControl->hitTest(touch.position.x, touch.position.y)) return;  // neither moved nor released
    if (m_motionState != kDragging) {
      m_motionState = kDragging;
      m_dragPosition = touch.position;
      deselectRows();
    }
    m_velocity = 0.0f;
    // Must succeed before m_positions is indexed below, and the spacing must be known before a
    // distance can be scrolled.
    if (!measureAxis(false) || usableSpacing() <= 0.0f) return;
    m_dragSpeed = touch.velocity.x * m_axis.x + touch.velocity.y * m_axis.y;
    float m = touch.movement.x * m_axis.x + touch.movement.y * m_axis.y;
    if (m_options.invert) m = -m;
    const float p0 = m_dragPosition.x * m_axis.x + m_dragPosition.y * m_axis.y;
    const int32_t count = static_cast<int32_t>(m_positions.count());
    // Finds the pair of neighbouring markers that p lies between; the positions fall as the index
    // rises. With 300, 200 and 50, p = 250 is in segment 0 and p = 150 in segment 1.
    auto segment = [&](float p) {
      for (int32_t a = 0; a + 1 < count; ++a)
        if (m_positions[a + 1] < p && p <= m_positions[a]) return a;
      return p >= m_positions[0] ? count - 2 : 0;
    };
    const int32_t a = segment(p0), c = segment(p0 + m);
    const int32_t lo = a < c ? a : c, hi = a < c ? c : a;
    // Turns finger distance into rows even where markers are unevenly spaced. Between markers at
    // 200 and 50 the width is -150, so a movement of -75 scrolls half of m_spacing. Across several
    // segments the average width is used.
    const float w = a != c ? (m_positions[hi] - m_positions[lo]) / static_cast<float>(hi - lo)
                           : m_positions[a + 1] - m_positions[a];
    if (w != 0.0f) scrollBy(m / w * m_spacing, false, true);
    m_dragPosition.x += touch.movement.x;
    m_dragPosition.y += touch.movement.y;
    input->consumePan(true);
    m_forward = m >= 0.0f;
    return;
  }
  if (input->findTouch(UiInput::kHeld, touch, true)) {
    // A finger resting on a moving list catches it, while one on a list at rest is left alone. The
    // speed is cleared, so letting go from here settles the list instead of coasting.
    if (m_motionState == kIdle || !m_listControl->hitTest(touch.position.x, touch.position.y)) return;
    if (m_motionState != kDragging) deselectRows();
    m_motionState = kDragging;
    m_dragPosition = touch.position;
    m_dragSpeed = m_velocity = 0.0f;
    return;
  }
  // Reached with no pan and no held touch: if the list was being dragged, the finger has just let
  // go.
  if (m_motionState != kDragging) return;
  m_stateTimer = 0.0f;
  if (std::fabs(m_dragSpeed) <= setting(kThresholdSpeed)) {
    m_motionState = kSettle;
    return;
  }
  const float limit = setting(kCoastLimitVelocity);
  // Limits the speed in both directions: with a limit of 800, a release at -1000 coasts at -800.
  // m_dragSpeed keeps the finger's direction, and only m_velocity is reversed for an inverted
  // list.
  const float v = m_dragSpeed > limit ? limit : (m_dragSpeed < -limit ? -limit : m_dragSpeed);
  m_dragSpeed = v;
  m_velocity = m_options.invert ? -v : v;
  m_motionState = kCoast;
}

void UiList::automation(int32_t& result) {
  if (m_listControl == nullptr || !m_hasItems || m_motionState != kIdle) return;
  const UiPage* page = m_listControl->getOwnerPage();
  const char* name = page != nullptr ? page->getPageName() : nullptr;
  if (UiAutomation::isPressedNoButton(name) == 0) return;
  // Seeded once, on first use, and shared by all lists.
  static KtRandom random(static_cast<uint32_t>(KtClock::milliseconds()));
  // the last driver and the last perk are never picked on those pages
  const bool skipLast = name != nullptr && (std::strcmp(name, "mp_fe_driver_select") == 0 ||
                                            std::strcmp(name, "mp_fe_driver_perks") == 0);
  const int32_t r = random.rangeInt(0, skipLast ? m_itemCount - 1 : m_itemCount);
  if (r < 0 || r >= m_itemCount) return;
  // Makes current the item that lies mainRow places before the pick, wrapping below 0: with 8
  // items and main row 2, a pick of 1 gives -1, then 7. The result is still the picked item's own
  // button id.
  int32_t j = r - m_options.mainRow;
  if (j < m_itemCount) {
    if (j < 0) j += m_itemCount;
    m_currentItem = m_tickIndex = j;
  }
  if (m_items[r] != nullptr) result = m_items[r]->getButtonId();
}

void UiList::padNavigation(int32_t& result) {
  if (!m_options.padNavigation) return;
  auto select = [this](int32_t row) {
    // At the edge of the rows the selection may scroll the items while the row stays the same;
    // there is then no highlight to move.
    if (row == m_selectedRow) return;
    setRowSelected(m_selectedRow, false);
    m_selectedRow = row;
    setRowSelected(m_selectedRow, true);
  };
  UiButton* selected = rowButton(m_selectedRow);
  // One action is handled per frame, the first that matches in this order.
  if (input->isActionTriggered(UiInput::kUp, -1)) {
    select(selectPrevious());
  } else if (input->isActionTriggered(UiInput::kDown, -1)) {
    select(selectNext());
  } else if (input->isActionTriggered(UiInput::kLeft, -1)) {
    if (selected != nullptr) selected->stepBack();
  } else if (input->isActionTriggered(UiInput::kRight, -1)) {
    if (selected != nullptr) selected->stepForward();
  } else if (input->isActionTriggered(UiInput::kSelect, -1)) {
    const bool itemInRange = m_currentItem >= 0 && m_currentItem < m_itemCount;
    // With items, the press goes to the current item rather than to the selected row's button, and
    // a current item out of range presses nothing.
    const UiButton* pressed = !m_hasItems ? selected : (itemInRange ? m_items[m_currentItem] : nullptr);
    if (pressed != nullptr) result = pressed->getButtonId();
  }
}
