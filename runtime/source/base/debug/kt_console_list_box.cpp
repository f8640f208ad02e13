// Candidate lists and the list box the completer steps through.
#include "base/debug/kt_console_list_box.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <algorithm>
#include <cstring>

// An owning list frees its candidates when they are removed or cleared, while a non-owning one
// only drops the pointers and must be emptied before the owner is.
KtConsoleCandidateList::KtConsoleCandidateList(KtIAllocPool* pool, uint32_t maxLength, bool owning)
    : m_items(pool), m_pool(pool), m_maxLength(maxLength), m_owning(owning) {
  (void)m_items.setCapacity(0, KtPooledList<KtConsoleCandidate*>::kUnbounded);  // capacity 0 allocates nothing: cannot fail
}

KtConsoleCandidateList::~KtConsoleCandidateList() { clear(); }

// The text goes first, because its pointer and the pool are read from the candidate. The
// candidate's own pool is used, so no list is needed.
void KtConsoleCandidateList::destroy(KtConsoleCandidate* candidate) {
  if (candidate->ownsText) ktPoolFree(candidate->pool, candidate->text);
  ktPoolFree(candidate->pool, candidate);
}

// Copies at most m_maxLength characters plus a terminator: with a limit of 4, "options" is stored
// as "opti" in 5 bytes. Each failure releases what was allocated before it, and out is then left
// unset.
KtErrorCode KtConsoleCandidateList::addText(const char* text, bool selectable, KtConsoleCandidate** out) {
  if (text == nullptr) return KtError::setLast(KtErr::kMissingObject);
  uint32_t length = uint32_t(KtString::lengthBounded(text, m_maxLength));
  char* copy = static_cast<char*>(m_pool->allocateAligned(length + 1, 1));
  if (copy == nullptr) return KtError::setLast(KtErr::kNoMemory);
  std::memcpy(copy, text, length);
  copy[length] = 0;
  auto* candidate = static_cast<KtConsoleCandidate*>(m_pool->allocateAligned(sizeof(KtConsoleCandidate), 4));
  if (candidate == nullptr) {
    ktPoolFree(m_pool, copy);
    return KtError::setLast(KtErr::kNoMemory);
  }
  *candidate = KtConsoleCandidate{m_pool, copy, uint8_t(selectable ? 1 : 0), length + 1, 1};
  if (KtErrorCode code = m_items.append(candidate)) {
    destroy(candidate);
    return code;
  }
  m_sorted = false;
  if (out != nullptr) *out = candidate;
  return 0;
}

// Stores the pointer without copying and leaves the sorted mark alone. In a non-owning list the
// candidate must outlive its entry.
KtErrorCode KtConsoleCandidateList::addCandidate(KtConsoleCandidate* candidate) { return m_items.append(candidate); }

void KtConsoleCandidateList::remove(KtPooledList<KtConsoleCandidate*>::Node* node) {
  // Read before the node is removed, since the node cannot be used afterwards.
  KtConsoleCandidate* candidate = node->element();
  m_items.remove(node);
  if (m_owning) destroy(candidate);
}

void KtConsoleCandidateList::clear() {
  while (auto* node = m_items.first()) remove(node);
  // Reset so that a mark set for one listing does not stop the next contents from being sorted.
  m_sorted = false;
}

void KtConsoleCandidateList::sort() {
  if (m_sorted) return;
  uint32_t n = m_items.count();
  if (n > 1) {
    auto** order = static_cast<KtConsoleCandidate**>(m_pool->allocateAligned(n * sizeof(void*), alignof(void*)));
    // The mark stays false here, so a later call tries again.
    if (order == nullptr) return;  // left unsorted when there is no room to sort
    uint32_t i = 0;
    for (KtConsoleCandidate* c : m_items) order[i++] = c;
    // Candidates with equal text keep the order in which they were added.
    std::stable_sort(order, order + n, [](const KtConsoleCandidate* a, const KtConsoleCandidate* b) {
      return KtString::compare(a->text, b->text) < 0;
    });
    i = 0;
    // The nodes stay in place and only their pointers are rewritten, so sorting cannot lose or
    // free a candidate.
    for (KtConsoleCandidate*& c : m_items) c = order[i++];
    ktPoolFree(m_pool, order);
  }
  m_sorted = true;
}

KtConsoleListBox::KtConsoleListBox(KtIAllocPool* pool, const KtConsoleListBoxSettings& settings)
    : m_items(pool), m_settings(settings), m_listText(pool), m_hintText(pool) {
  (void)m_items.setCapacity(0, KtVector<KtConsoleCandidate*>::kUnbounded);  // capacity 0 allocates nothing: cannot fail
  // The moves use pageSize - 1 as the last visible row, which would be negative for a page size of
  // 0.
  if (m_settings.pageSize < 1) m_settings.pageSize = 1;
}

void KtConsoleListBox::setVisible(bool visible) {
  if (!m_settings.printMode) m_visible = visible;
}

void KtConsoleListBox::clearItems() {
  m_items.clear();
  // An index of -1 means no row is selected; m_row is the selected row's place within the visible
  // page.
  m_index = m_row = -1;
}

KtErrorCode KtConsoleListBox::addItem(KtConsoleCandidate* candidate) { return m_items.append(candidate); }

void KtConsoleListBox::clearTexts() {
  (void)m_listText.assign("");
  (void)m_hintText.assign("");
}

void KtConsoleListBox::setHintText(const char* text) {
  if (!m_settings.printMode) (void)m_hintText.assign(text);
}

// Fails only when no row is selected. A row that cannot be selected returns 0 with an empty text.
// The pointer belongs to the candidate and lasts only as long as it does.
KtErrorCode KtConsoleListBox::selectedText(const char*& out) const {
  out = "";
  if (m_index < 0 || uint32_t(m_index) >= m_items.count()) return KtError::setLast(KtErr::kMissingObject);
  if (m_items[uint32_t(m_index)]->selectable) out = m_items[uint32_t(m_index)]->text;
  return 0;
}

bool KtConsoleListBox::hasSelectableItem() const {
  for (const KtConsoleCandidate* c : m_items)
    if (c->selectable) return true;
  return false;
}

void KtConsoleListBox::selectFirst() {
  if (m_items.isEmpty()) return;
  m_index = m_row = 0;
  moved();
}

void KtConsoleListBox::moved() {
  if (!m_settings.noRedrawMark) m_redraw = true;
}

// Limits how often a held key moves the selection. With a delay of 0.5, an interval of 0.1 and dt
// 0.25, the first call passes, the second waits, and the third passes at 0.5. A dt of 0 or less
// always passes and forgets the held key.
bool KtConsoleListBox::repeatAllows(int32_t key, float dt) {
  if (dt <= 0.0f) {
    m_heldKey = 0;
    return true;
  }
  if (m_heldKey != key) {
    m_heldKey = key;
    m_repeating = false;
    m_elapsed = 0.0f;
    return true;
  }
  m_elapsed += dt;
  float wait = m_repeating ? m_settings.repeatInterval : m_settings.repeatDelay;
  if (m_elapsed < wait) return false;
  // Only the wait is subtracted, so time left over counts towards the next repeat.
  m_elapsed -= wait;
  m_repeating = true;
  return true;
}

void KtConsoleListBox::moveDown(bool wrap, float dt) {
  // The repeat check comes first so that the hold time also runs while the list is empty.
  if (!repeatAllows(2, dt) || m_items.isEmpty()) return;
  int32_t last = int32_t(m_items.count()) - 1;
  if (m_index < 0) {
    m_index = m_row = 0;
  } else if (m_index < last) {
    ++m_index;
    // The row stops at the bottom of the page while the index goes on, which scrolls the list.
    // With 5 items and a page of 3, the indices 0 to 4 have the rows 0, 1, 2, 2, 2.
    if (m_row < m_settings.pageSize - 1) ++m_row;
  } else if (wraps(wrap)) {
    // Wrapping passes through "nothing selected", where step() shows the typed text again; the
    // next move down selects the first item.
    m_index = m_row = -1;
  } else {
    return;
  }
  moved();
}

void KtConsoleListBox::moveUp(bool wrap, float dt) {
  if (!repeatAllows(1, dt) || m_items.isEmpty()) return;
  if (m_index < 0) {
    if (!wraps(wrap)) return;
    int32_t n = int32_t(m_items.count());
    m_index = n - 1;
    // The last item sits at the bottom of the page, or higher in a short list: 5 items with a page
    // of 3 give row 2, and 2 items give row 1.
    m_row = std::min(n, m_settings.pageSize) - 1;
  } else if (m_index == 0) {
    // Going up from the first item leaves the list even without wrapping.
    m_index = m_row = -1;
  } else {
    --m_index;
    if (m_row > 0) --m_row;
  }
  moved();
}

void KtConsoleListBox::pageUp(float dt) {
  if (!repeatAllows(3, dt) || m_index < 0) return;
  if (m_index == 0) {
    m_index = m_row = -1;
  } else {
    // Moves by one less than a page, so one row stays in view: index 7 with a page of 5 goes to 3,
    // now the top row.
    m_index = std::max(0, m_index - (m_settings.pageSize - 1));
    m_row = 0;
  }
  moved();
}

void KtConsoleListBox::pageDown(float dt) {
  if (!repeatAllows(4, dt) || m_items.isEmpty()) return;
  int32_t last = int32_t(m_items.count()) - 1;
  if (m_index < 0) {
    m_index = m_row = 0;
  } else if (m_index < last) {
    // Stops at the last item: with 10 items and a page of 5, index 0 goes to 4, then 8, then 9.
    m_index = std::min(last, m_index + m_settings.pageSize - 1);
    m_row = m_settings.pageSize - 1;
  } else {
    return;
  }
  moved();
}
