// Module context sets: sorted id lists without duplicates, with "ALWAYS" and the empty set.
#include "base/module/kt_module_context_set.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <algorithm>

// a constructor cannot pass it up: a refused block is reported and leaves the set empty
KtModuleContextSet::KtModuleContextSet(KtIAllocPool* pool, int32_t id) { (void)assignIds(pool, &id, 1); }

KtModuleContextSet::KtModuleContextSet(const KtModuleContextSet& other) { *this = other; }

KtModuleContextSet& KtModuleContextSet::operator=(const KtModuleContextSet& other) {
  if (this == &other) return *this;
  if (other.m_kind == kList) {
    KtModuleContextSet copy;
    // The ids are copied into a temporary first, so a refused block leaves this set as it was.
    if (copy.assignIds(other.m_pool, other.m_ids, other.m_count) != 0) return *this;
    release();
    // release() has left m_ids null, so after the swaps the temporary owns no block and its
    // destructor frees nothing.
    std::swap(m_pool, copy.m_pool);
    std::swap(m_ids, copy.m_ids);
    std::swap(m_count, copy.m_count);
    m_kind = kList;
  } else {
    release();
    m_pool = other.m_pool;
    m_kind = other.m_kind;
  }
  return *this;
}

KtModuleContextSet::~KtModuleContextSet() { release(); }

// The pool pointer stays; only the ids, the count and the kind are reset.
void KtModuleContextSet::release() {
  if (m_ids != nullptr) ktPoolFree(m_pool, m_ids);
  m_ids = nullptr;
  m_count = 0;
  m_kind = kEmpty;
}

// Copies, sorts and removes duplicates; an empty id list gives the empty set.
KtErrorCode KtModuleContextSet::assignIds(KtIAllocPool* pool, const int32_t* ids, uint32_t count) {
  // The old block is freed before the ids are read, so they must not point into this set's own
  // list. A failure after this point leaves the set empty.
  release();
  m_pool = pool;
  if (count == 0) return 0;
  if (pool == nullptr) return KtError::setLast(KtErr::kNoMemory);
  auto* block = static_cast<int32_t*>(pool->allocateAligned(count * sizeof(int32_t), alignof(int32_t)));
  if (block == nullptr) return KtError::setLast(KtErr::kNoMemory);
  std::copy(ids, ids + count, block);
  std::sort(block, block + count);
  // Ids 7, 3, 7 sort to 3, 7, 7 and leave a count of 2. Sorted and unique ids are what the merge
  // walks and operator== rely on.
  m_count = static_cast<uint32_t>(std::unique(block, block + count) - block);
  m_ids = block;
  m_kind = kList;
  return 0;
}

bool KtModuleContextSet::intersects(const KtModuleContextSet& a, const KtModuleContextSet& b) {
  // The empty set is tested before "ALWAYS", so those two do not intersect.
  if (a.isEmpty() || b.isEmpty()) return false;
  if (a.m_kind == kAlways || b.m_kind == kAlways) return true;
  uint32_t i = 0, j = 0;
  while (i < a.m_count && j < b.m_count) {
    if (a.m_ids[i] == b.m_ids[j]) return true;
    // Advancing the side with the smaller id finds a match in one walk. For {2, 5} and {3, 5}, 2
    // is passed, then 3, and 5 meets 5.
    if (a.m_ids[i] < b.m_ids[j]) ++i;
    else ++j;
  }
  return false;
}

KtErrorCode KtModuleContextSet::intersection(const KtModuleContextSet& a, const KtModuleContextSet& b,
                                             KtModuleContextSet& out) {
  // The answer is built apart and assigned to out at the end, so out may be the same set as a or
  // b.
  KtModuleContextSet result;
  if (!a.isEmpty() && !b.isEmpty()) {
    if (a.m_kind == kAlways) result = b;
    else if (b.m_kind == kAlways) result = a;
    else {
      // The common ids cannot outnumber the shorter list: {1, 4, 9} and {4, 9, 12} get room for 3
      // and fill 2.
      uint32_t capacity = std::min(a.m_count, b.m_count);
      auto* common = static_cast<int32_t*>(a.m_pool->allocateAligned(capacity * sizeof(int32_t), alignof(int32_t)));
      if (common == nullptr) return KtError::setLast(KtErr::kNoMemory);
      uint32_t n = 0, i = 0, j = 0;
      while (i < a.m_count && j < b.m_count) {
        if (a.m_ids[i] == b.m_ids[j]) {
          common[n++] = a.m_ids[i];
          ++i;
          ++j;
        } else if (a.m_ids[i] < b.m_ids[j]) ++i;
        else ++j;
      }
      // With no id in common n is 0 and the result is the empty set.
      KtErrorCode code = result.assignIds(a.m_pool, common, n);
      ktPoolFree(a.m_pool, common);
      if (code != 0) return code;
    }
  }
  out = result;
  return 0;
}

KtErrorCode KtModuleContextSet::unite(const KtModuleContextSet& other) {
  // "ALWAYS" already covers every id, and the empty set adds none.
  if (m_kind == kAlways || other.m_kind == kEmpty) return 0;
  if (other.m_kind == kAlways || m_kind == kEmpty) {
    *this = other;
    return 0;
  }
  KtIAllocPool* pool = m_pool != nullptr ? m_pool : other.m_pool;
  // Room for both lists, duplicates included: {1, 4} and {4, 9} need 4 places, and assignIds()
  // reduces them to 1, 4, 9.
  uint32_t total = m_count + other.m_count;
  auto* merged = static_cast<int32_t*>(pool->allocateAligned(total * sizeof(int32_t), alignof(int32_t)));
  if (merged == nullptr) return KtError::setLast(KtErr::kNoMemory);
  std::copy(m_ids, m_ids + m_count, merged);
  std::copy(other.m_ids, other.m_ids + other.m_count, merged + m_count);
  KtModuleContextSet result;
  KtErrorCode code = result.assignIds(pool, merged, total);
  ktPoolFree(pool, merged);
  // The union was sorted in a separate set, so on this exit the ids held before are still in
  // place.
  if (code != 0) return code;
  *this = result;
  return 0;
}

bool KtModuleContextSet::operator==(const KtModuleContextSet& other) const {
  // Without a list on either side there are no ids to compare, so the kind alone decides.
  if (m_kind != kList && other.m_kind != kList) return m_kind == other.m_kind;
  if (m_kind != other.m_kind || m_count != other.m_count) return false;
  return std::equal(m_ids, m_ids + m_count, other.m_ids);
}
