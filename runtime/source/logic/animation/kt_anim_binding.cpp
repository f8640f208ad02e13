// Target sets, the process-wide list of shared bindings and binding sets.
#include "logic/animation/kt_anim_binding.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/sync/kt_mutex.h"
#include "logic/animation/kt_anim_clip.h"
#include "logic/animation/kt_anim_curve.h"

#include <atomic>
#include <cstring>

namespace {
// Works out which animated value each curve channel drives. A target set holds rows of names
// grouped by semantic and numbers the names of a row straight through as slots; a binding lists
// the slot for each channel of one curve, with -1 where none matches. Equal lists are shared
// process-wide through a reference-counted chain under one mutex. A binding set holds one binding
// per row and curve, so fill the target set before building it: names added later can shift the
// slots that bindings refer to.
std::atomic<uint32_t> g_serial{0};
// Guards the chain, its count and the last step of a release.
KtMutex g_bindingLock;
KtAnimBinding* g_bindings = nullptr;
uint32_t g_bindingCount = 0;

// Where a semantic's group goes; semantics without a place keep their order after these.
int32_t orderOf(uint32_t semantic) {
  // A semantic's index here is its sort rank: 3 ranks 0, 1 ranks 1 and 0 ranks 2. Semantics not
  // listed, such as 5 and 7, all rank 10.
  static const uint32_t order[] = {3, 1, 0, 2, 4, 6, 8, 9, 10, 11};
  for (int32_t i = 0; i < 10; ++i)
    if (order[i] == semantic) return i;
  return 10;
}
} // namespace

// fetch_add returns the old value, so the first set gets serial 1. Relaxed order is enough because
// only the number's uniqueness matters.
KtAnimTargetSet::KtAnimTargetSet(KtIAllocPool* allocator)
    : m_allocator(allocator), m_rows(allocator), m_serial(g_serial.fetch_add(1, std::memory_order_relaxed) + 1) {}

KtAnimTargetSet::~KtAnimTargetSet() { (void)setRowCount(0); }

void KtAnimTargetSet::destroyRow(Row* row) {
  // The row holds its groups as plain pointers, so they must be deleted before it.
  for (Group* g : row->groups) ktPoolDelete(m_allocator, g);
  ktPoolDelete(m_allocator, row);
}

// Shrinking drops rows from the end and leaves lower rows as they were. If growing runs out of
// memory, the rows already added stay and the count ends up below n.
KtErrorCode KtAnimTargetSet::setRowCount(uint32_t n) {
  while (m_rows.count() > n) {
    destroyRow(m_rows[m_rows.count() - 1]);
    m_rows.remove(m_rows.count() - 1);
  }
  if (m_rows.count() < n && m_rows.capacity() < n)
    if (KtErrorCode code = m_rows.setCapacity(n, KtVector<Row*>::kUnbounded)) return code;
  while (m_rows.count() < n) {
    Row* row = ktPoolNew<Row>(m_allocator, m_allocator);
    if (row == nullptr) return KtError::setLast(KtErr::kNoMemory);
    (void)ktAnimAppend(m_rows, row);  // room reserved above
  }
  return 0;
}

// Cuts the name at its last bracket, so "position[1]" becomes "position" and "a[0].b[2]" becomes
// "a[0].b". Channels that differ only in that index therefore share one slot. Bases longer than
// 255 bytes are cut to fit the buffer.
KtAnimName KtAnimTargetSet::baseNameOf(const KtAnimName& channelName) {
  const char* text = channelName.text();
  const char* bracket = text != nullptr ? std::strrchr(text, '[') : nullptr;
  if (bracket == nullptr) return channelName;
  char base[256];
  size_t length = static_cast<size_t>(bracket - text);
  if (length >= sizeof(base)) length = sizeof(base) - 1;
  std::memcpy(base, text, length);
  base[length] = 0;
  return KtAnimName(base);
}

KtErrorCode KtAnimTargetSet::addName(uint32_t row, const KtAnimName& name, uint32_t semantic) {
  if (row >= m_rows.count()) return KtError::setLast(KtErr::kOutOfRange);
  Row& r = *m_rows[row];
  Group* group = nullptr;
  for (Group* g : r.groups)
    if (g->semantic == semantic) group = g;
  if (group == nullptr) {
    group = ktPoolNew<Group>(m_allocator, m_allocator);
    if (group == nullptr) return KtError::setLast(KtErr::kNoMemory);
    group->semantic = semantic;
    // Until the append succeeds no row owns the group, so a failure has to delete it here.
    if (KtErrorCode code = ktAnimAppend(r.groups, group)) {
      ktPoolDelete(m_allocator, group);
      return code;
    }
  }
  // A repeated name counts as success and adds no slot.
  for (const KtAnimName& n : group->names)
    if (n == name) return 0;
  return ktAnimAppend(group->names, name);
}

// Adds to what the row already holds, so calls for several clips build the union of their names.
// The sort at the end can move groups and with them the slot numbers.
KtErrorCode KtAnimTargetSet::addClip(uint32_t row, const KtAnimClip& clip) {
  if (row >= m_rows.count()) return KtError::setLast(KtErr::kOutOfRange);
  for (uint32_t i = 0; i < clip.getCurveCount(); ++i) {
    const KtAnimCurve* curve = clip.getCurve(i);
    for (uint32_t c = 0; curve != nullptr && c < curve->getChannelCount(); ++c)
      if (KtErrorCode code = addName(row, baseNameOf(curve->getChannelName(c)), curve->getChannelSemantic(c)))
        return code;
  }
  // a stable insertion sort by place keeps unplaced semantics in their order
  KtVector<Group*>& groups = m_rows[row]->groups;
  // Semantics 5, 0 and 3 have ranks 10, 2 and 0 and end up as 3, 0, 5. The comparison is strict,
  // so equal ranks never swap.
  for (uint32_t i = 1; i < groups.count(); ++i) {
    Group* g = groups[i];
    uint32_t j = i;
    while (j > 0 && orderOf(groups[j - 1]->semantic) > orderOf(g->semantic)) {
      groups[j] = groups[j - 1];
      --j;
    }
    groups[j] = g;
  }
  return 0;
}

uint32_t KtAnimTargetSet::getSlotCount(uint32_t row) const {
  if (row >= m_rows.count()) return 0;
  uint32_t n = 0;
  for (const Group* g : m_rows[row]->groups) n += g->names.count();
  return n;
}

// Walks the groups, taking each one's size off the slot: with groups of 3 and 2 names, slot 4
// becomes 1 and picks the second name of the second group. The pointer leads into the set's own
// storage, so do not keep it across a change to the set.
const KtAnimName* KtAnimTargetSet::getSlotAnimName(uint32_t row, uint32_t slot) const {
  if (row >= m_rows.count()) return nullptr;
  for (const Group* g : m_rows[row]->groups) {
    if (slot < g->names.count()) return &g->names[slot];
    slot -= g->names.count();
  }
  return nullptr;
}

const char* KtAnimTargetSet::getSlotName(uint32_t row, uint32_t slot) const {
  const KtAnimName* name = getSlotAnimName(row, slot);
  return name != nullptr ? name->text() : nullptr;
}

uint32_t KtAnimTargetSet::getSlotSemantic(uint32_t row, uint32_t slot) const {
  if (row >= m_rows.count()) return ~0u;
  for (const Group* g : m_rows[row]->groups) {
    if (slot < g->names.count()) return g->semantic;
    slot -= g->names.count();
  }
  return ~0u;
}

// Name and semantic must both match. Groups of another semantic still add their size to base,
// which keeps the result a row-wide slot number.
int32_t KtAnimTargetSet::findSlot(uint32_t row, const KtAnimName& name, uint32_t semantic) const {
  if (row >= m_rows.count() || !name.isValid()) return -1;
  int32_t base = 0;
  for (const Group* g : m_rows[row]->groups) {
    if (g->semantic == semantic)
      for (uint32_t i = 0; i < g->names.count(); ++i)
        if (g->names[i] == name) return base + static_cast<int32_t>(i);
    base += static_cast<int32_t>(g->names.count());
  }
  return -1;
}

int32_t KtAnimTargetSet::findSlot(uint32_t row, const char* baseName, uint32_t semantic) const {
  if (baseName == nullptr) return -1;
  return findSlot(row, KtAnimName(baseName), semantic);  // interned names compare as texts do
}

// Ignores the semantic, so when a name occurs in several groups the one placed first wins.
int32_t KtAnimTargetSet::findFirstSlot(uint32_t row, const char* baseName) const {
  if (row >= m_rows.count() || baseName == nullptr) return -1;
  const KtAnimName name(baseName);
  int32_t base = 0;
  for (const Group* g : m_rows[row]->groups) {
    for (uint32_t i = 0; i < g->names.count(); ++i)
      if (g->names[i] == name) return base + static_cast<int32_t>(i);
    base += static_cast<int32_t>(g->names.count());
  }
  return -1;
}

// On success the caller owns one reference, whether the binding was found or made, and must give
// it back with release. The search and the insertion share one lock, so two threads cannot both
// add the same list.
KtErrorCode KtAnimBinding::intern(KtAnimBinding*& out, const int32_t* slots, uint32_t count) {
  out = nullptr;
  KtMutexLock lock(g_bindingLock);
  for (KtAnimBinding* b = g_bindings; b != nullptr; b = b->m_next) {
    if (b->m_slots.count() != count || (count != 0 && std::memcmp(b->m_slots.begin(), slots, count * 4) != 0))
      continue;
    b->addRef();
    out = b;
    return 0;
  }
  KtIAllocPool* pool = KtAnimAllocator::get();
  auto* binding = ktPoolNew<KtAnimBinding>(pool, pool);
  if (binding == nullptr) return KtError::setLast(KtErr::kNoMemory);
  if (count != 0) {
    if (KtErrorCode code = binding->m_slots.setCapacity(count, count)) {
      ktPoolDelete(pool, binding);
      return code;
    }
    for (uint32_t i = 0; i < count; ++i) (void)ktAnimAppend(binding->m_slots, slots[i]);  // room reserved above
  }
  // A plain store will do, as no other thread can reach the binding before it is linked and the
  // lock is released.
  binding->m_refCount.store(1, std::memory_order_relaxed);
  binding->m_next = g_bindings;
  g_bindings = binding;
  ++g_bindingCount;
  out = binding;
  return 0;
}

KtErrorCode KtAnimBinding::create(KtAnimBinding*& out, const KtAnimCurve& curve, const KtAnimTargetSet& set,
                                  uint32_t row) {
  const uint32_t n = curve.getChannelCount();
  int32_t local[64];
  int32_t* slots = local;
  KtIAllocPool* pool = KtAnimAllocator::get();
  // Up to 64 channels fit the stack buffer. intern copies the slots it keeps, so a larger pool
  // buffer can be freed right after the call.
  if (n > 64) {
    slots = static_cast<int32_t*>(pool->allocateAligned(n * 4, 16));
    if (slots == nullptr) return out = nullptr, KtError::setLast(KtErr::kNoMemory);
  }
  for (uint32_t i = 0; i < n; ++i)
    slots[i] = set.findSlot(row, KtAnimTargetSet::baseNameOf(curve.getChannelName(i)), curve.getChannelSemantic(i));
  const KtErrorCode code = intern(out, slots, n);
  if (slots != local) ktPoolFree(pool, slots);
  return code;
}

void KtAnimBinding::release() {
  KtMutexLock lock(g_bindingLock);
  // The count drops under the same lock intern searches with; otherwise intern could hand out a
  // binding whose count had just reached zero.
  if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // link addresses the pointer that leads to a node, so removing the head needs no separate case.
  KtAnimBinding** link = &g_bindings;
  while (*link != nullptr && *link != this) link = &(*link)->m_next;
  if (*link == this) *link = m_next;
  --g_bindingCount;
  ktPoolDelete(m_allocator, this);
}

uint32_t KtAnimBinding::getLiveCount() {
  KtMutexLock lock(g_bindingLock);
  return g_bindingCount;
}

void KtAnimBindingSet::clear() {
  for (KtAnimBinding* b : m_bindings)
    if (b != nullptr) b->release();
  m_bindings.clear();
}

KtErrorCode KtAnimBindingSet::build(const KtAnimClip& clip, const KtAnimTargetSet& set) {
  // Gives back the references of an earlier build first, so the set can be built again.
  clear();
  m_curveCount = clip.getCurveCount();
  m_set = &set;
  m_clip = &clip;
  const uint32_t count = set.getRowCount() * m_curveCount;
  if (m_bindings.capacity() < count)
    if (KtErrorCode code = m_bindings.setCapacity(count, KtVector<KtAnimBinding*>::kUnbounded)) return code;
  // Entries lie row by row, with curve i of row r at r * m_curveCount + i. A missing curve still
  // takes a null entry, or all later ones would shift.
  for (uint32_t r = 0; r < set.getRowCount(); ++r)
    for (uint32_t i = 0; i < m_curveCount; ++i) {
      KtAnimBinding* binding = nullptr;
      const KtAnimCurve* curve = clip.getCurve(i);
      KtErrorCode code = curve != nullptr ? KtAnimBinding::create(binding, *curve, set, r) : 0;
      (void)ktAnimAppend(m_bindings, binding);  // room reserved above
      if (code != 0) return code;
    }
  return 0;
}

KtAnimBinding* const* KtAnimBindingSet::getRow(uint32_t row) const {
  // Computed in 64 bits so a large row cannot wrap. With 3 curves and 2 rows there are 6 entries:
  // row 1 starts at 3 and just fits, while row 2 would need 9 and yields null, as does a row left
  // incomplete by a failed build.
  const uint64_t at = static_cast<uint64_t>(row) * m_curveCount;
  if (m_curveCount == 0 || at + m_curveCount > m_bindings.count()) return nullptr;
  return m_bindings.begin() + at;
}
