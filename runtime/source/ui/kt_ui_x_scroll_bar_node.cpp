// The scroll bar's layout from its list's item data, and its drag turned into scroll steps.
#include "ui/kt_ui_x_scroll_bar_node.h"

#include "ui/kt_ui_camera.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_list.h"
#include "ui/kt_ui_menu_action_set.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_system.h"

#include <algorithm>
#include <cmath>

namespace {
// Index of "Left Cursor Button" in the menu action table.
constexpr uint32_t kLeftCursorButton = 15;
// findSets puts the child found by kNameIds[i] into m_sets[i], so this order must agree with the
// slot constants such as kMove and kBgScale1Slot.
constexpr uint32_t kNameIds[5] = {KtUIXScrollBarNode::kBarMove, KtUIXScrollBarNode::kBarScale1,
                                  KtUIXScrollBarNode::kBarScale2, KtUIXScrollBarNode::kBgScale1,
                                  KtUIXScrollBarNode::kBgScale2};

// A package may give equal bounds or no travel: the clip then stays at its start.
float ratio(float part, float whole) {
  const float r = whole != 0 ? part / whole : 0.0f;
  // Overflow and NaN also become 0, but nothing is clamped: 3 over 2 gives 1.5.
  return std::isfinite(r) ? r : 0.0f;
}
} // namespace

KtErrorCode KtUIXScrollBarNode::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUINodeBase::loadProperties(record)) return code;
  const struct {
    const char* key;
    float* out;
  } sizes[] = {{"bg_size_min", &m_bgSizeMin}, {"bg_size_max", &m_bgSizeMax}, {"bg_size", &m_bgSize},
               {"sb_size_min", &m_sbSizeMin}, {"sb_size_max", &m_sbSizeMax}, {"sb_trans_max", &m_sbTransMax}};
  for (const auto& size : sizes) {
    double number = 0;
    // An absent key leaves the member at the value it already had.
    if (record.readNumber(size.key, number) == 0) *size.out = float(number);
  }
  m_bgSize = m_bgSize < m_bgSizeMin ? m_bgSizeMin : std::min(m_bgSize, m_bgSizeMax);
  return 0;
}

KtUIElementBase* KtUIXScrollBarNode::barElement() const {
  return m_sets[kMove] != nullptr ? m_sets[kMove]->getElement(0, true) : nullptr;
}

KtUINodeBase* KtUIXScrollBarNode::getList() const {
  return m_listLink != nullptr && m_listLink->node != nullptr ? m_listLink->node->asList() : nullptr;
}

// Walks up the parents, so focus on anything inside the bar counts as focus on the bar. Any other
// element, or null, sets the request to null.
void KtUIXScrollBarNode::requestFocus(KtUIElementBase* element) {
  KtUIElementBase* bar = barElement();
  KtUIElementBase* found = nullptr;
  for (KtUIElementBase* at = element; at != nullptr && found == nullptr; at = at->getParent())
    if (at == bar) found = bar;
  setFocusRequest(found);
}

// Projects the bar's world position, raised by dy, through camera0. Returns false and leaves out
// unwritten when the camera or the bar is missing.
bool KtUIXScrollBarNode::projectBar(float dy, KtVector4& out) const {
  KtUISystem* system = getServices() != nullptr ? getServices()->getUISystem() : nullptr;
  const KtUICamera* camera = system != nullptr ? system->findCamera("camera0") : nullptr;
  const KtUIElementBase* bar = barElement();
  if (camera == nullptr || bar == nullptr) return false;
  KtMatrix4 world;
  bar->getWorldMatrix(world, 0);
  const KtVector4& t = world.col[3];
  KtUICameraTable::projectPoint(out, *camera, t.x, t.y + dy, t.z);
  return true;
}

// Returns true just for the press that starts a drag and the release that ends it; moves in
// between return false.
bool KtUIXScrollBarNode::handleInput(const KtUIFrameRecord& frame) {
  KtUIElementBase* bar = barElement();
  if (frame.actions == nullptr || bar == nullptr) return false;
  const uint8_t button = frame.actions->getAction(kLeftCursorButton).flags;
  // Checked before focus, so a drag still ends when the button is released away from the bar.
  if (m_dragging != 0 && (button & KtUIMenuAction::kReleased) != 0) {
    m_dragging = 0;
    return true;
  }
  if (getFocusRequest() != bar) return false;
  const KtUIMenuCursor& cursor = frame.actions->getCursor(0);
  const KtVector4 c{cursor.position[0], cursor.position[1], 0, 0};
  if (m_dragging != 0) {
    m_cursorPos = c;
    return false;
  }
  KtVector4 p0;
  // Without the camera there is no screen place for the bar: no drag.
  if ((button & KtUIMenuAction::kPressed) == 0 || !projectBar(0, p0)) return false;
  m_dragging = 1;
  // Remembers the gap between cursor and bar, so the bar does not jump to the cursor when grabbed.
  // Projected y falls from 1 to -1 while cursor y rises from 0 to 1, hence the conversion: 0.5
  // becomes 0.25.
  m_dragOffset = {c.x - p0.x, c.y - (1 - p0.y) * 0.5f, 0, 0};
  // This frame's update reads the cursor before the next input pass writes it.
  m_cursorPos = c;
  return true;
}

void KtUIXScrollBarNode::drag(KtUIList& list) {
  KtVector4 p0, p1;
  if (!projectBar(0, p0) || !projectBar(m_perRowTravel, p1)) return;
  // One row of travel on screen; a flat or inverted projection gives no steps.
  const float a = 0.006f * (p1.y - p0.y);
  // Written as a negated test so that NaN is rejected too.
  if (!(a > 0) || !std::isfinite(a)) return;
  // How far the cursor has moved from its grab point on the bar. With the bar at 0.25, an offset
  // of 0.02 and the cursor at 0.305, delta is 0.035; if a is 0.01, k is 3.5 and the list scrolls
  // three steps down. The remainder is dropped and measured again on the next update.
  const float delta = m_cursorPos.y - (m_dragOffset.y + (1 - p0.y) * 0.5f);
  const bool up = delta < -a;
  if (!up && !(delta > a)) return;
  float k = (up ? -delta : delta) / a;
  // Never more steps than there are places to go: a huge k must not spin here.
  const uint64_t most = uint64_t(m_positionCount) + list.getRowCount();
  // The step limit also ends the loop when k is so large that subtracting 1 no longer changes it.
  for (uint64_t steps = 0; k >= 1 && steps < most; ++steps, k -= 1) list.scroll(up, true);
}

// Looks up all five sets again while any is missing, then uses the cached ones. True means each
// set has a first element, which layout relies on when it dereferences them.
bool KtUIXScrollBarNode::findSets() {
  bool missing = false;
  for (KtUIElementSet* set : m_sets) missing = missing || set == nullptr;
  if (missing)
    for (uint32_t i = 0; i < kSetCount; ++i) {
      KtUINodeBase* child = findChildByNameId(kNameIds[i]);
      m_sets[i] = child != nullptr ? child->getElementSet() : nullptr;
    }
  for (KtUIElementSet* set : m_sets)
    if (set == nullptr || set->getElement(0, true) == nullptr) return false;
  return true;
}

void KtUIXScrollBarNode::layout(KtUINodeBase& node) {
  auto& list = static_cast<KtUIList&>(node);
  void* data = nullptr;
  uint32_t count = 0;
  if (KtUIDataBinding* binding = list.getDataBinding()) binding->getItemData(list.getRowCount(), data, count);
  // The position comes back as the pointer's own value, not as an address to read. Without a
  // binding both results stay zero, which gives the largest bar at the start of its travel.
  const auto first = uint32_t(reinterpret_cast<uintptr_t>(data));
  if (!findSets()) return;
  KtUIElementBase* e[kSetCount];
  for (uint32_t i = 0; i < kSetCount; ++i) e[i] = m_sets[i]->getElement(0, true);
  // Nears 1 as the count grows, shrinking the bar from its largest size towards m_sbSizeMin. For
  // count 9, bar sizes 20 to 200 and background 300, f is 0.9 and the bar is 0.9 * 20 + 0.1 * 200
  // = 38.
  const float f = float(count) / (float(count) + 1.0f);
  m_barSize = f * m_sbSizeMin + (1 - f) * std::min(m_sbSizeMax, m_bgSize - 10);
  const float barScale = ratio(m_barSize - m_sbSizeMin, m_sbSizeMax - m_sbSizeMin);
  const float bgScale = ratio(m_bgSize - m_bgSizeMin, m_bgSizeMax - m_bgSizeMin);
  for (uint32_t i : {kScale1, kScale2}) e[i]->setAnimationTime(barScale * e[i]->getAnimationLength());
  for (uint32_t i : {kBgScale1Slot, kBgScale2Slot}) e[i]->setAnimationTime(bgScale * e[i]->getAnimationLength());
  // Continuing that example, (300 - 38 - 10) / 9 gives 28 per position. At first position 3 the
  // bar has travelled 84, and with m_sbTransMax at 280 the move clip stands at 0.3 of its length.
  m_perRowTravel = count != 0 ? (m_bgSize - m_barSize - 10) / float(count) : 0.0f;
  m_positionCount = count;
  m_barPosition = ratio(float(first) * m_perRowTravel, m_sbTransMax);
  const float moveTime = m_barPosition * e[kMove]->getAnimationLength();
  e[kMove]->setAnimationTime(moveTime);
  e[kMove]->setAnimationEnd(moveTime);
  // The clips serve as poses: ending each at its current time leaves playAnimation no span to run.
  // The times must therefore be set before this line.
  for (uint32_t i : {kScale1, kScale2, kBgScale1Slot, kBgScale2Slot}) e[i]->setAnimationEnd(e[i]->getAnimationTime());
  for (KtUIElementBase* element : e) element->playAnimation();
}

void KtUIXScrollBarNode::update(const KtUIFrameRecord& frame) {
  KtUINodeBase::update(frame);
  // m_perRowTravel comes from an earlier layout, so a drag scrolls nothing until one has run.
  // Dragging before the layout below lets that layout read the list after it has scrolled.
  if (m_dragging != 0 && getList() != nullptr && m_perRowTravel > 0 && barElement() != nullptr)
    drag(*static_cast<KtUIList*>(getList()));
  // The list is the target of the first wired signal.
  KtUISignalTable* table = events();
  // Tried on each update until the target turns out to be a list. The link is stored, not the
  // node, so getList can notice when the link no longer has one.
  if (m_listLink == nullptr && table != nullptr && table->entries.count() != 0) {
    KtUISignalEntry* entry = table->entries[0];
    KtUIConnection* connection = entry->connections().count() != 0 ? entry->connections()[0] : nullptr;
    KtUINodeLink* link = connection != nullptr ? connection->target : nullptr;
    if (link != nullptr && link->node != nullptr && link->node->asList() != nullptr) m_listLink = link;
  }
  if (KtUINodeBase* list = getList()) layout(*list);
}
