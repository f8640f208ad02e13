// A standard-library allocator for node containers whose nodes come from a pool. The caller
// reserves the next node before inserting, so an exhausted pool is seen as a code, not inside
// the container.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <cassert>
#include <cstddef>

// One node-sized block taken ahead of an insert; the allocator hands it out.
struct KtPoolNodeReserve {
  static constexpr uint32_t kBytes = 80;  // room for a tree node of two words of payload
  static constexpr uint32_t kAlign = alignof(std::max_align_t);

  KtIAllocPool* pool = nullptr;
  void* block = nullptr;

  // 12 (reported by the pool) when no block can be had.
  [[nodiscard]] KtErrorCode fill() {
    if (!block) block = pool->allocateAligned(kBytes, kAlign);
    return block ? 0 : KtError::setLast(KtErr::kNoMemory);
  }
  void drop() {
    if (block) ktPoolFree(pool, block);
    block = nullptr;
  }
};

template <class T>
class KtPoolNodeAllocator {
public:
  using value_type = T;

  explicit KtPoolNodeAllocator(KtPoolNodeReserve* reserve) : m_reserve(reserve) {}
  template <class U>
  KtPoolNodeAllocator(const KtPoolNodeAllocator<U>& other) : m_reserve(other.reserve()) {}

  T* allocate(std::size_t n) {
    static_assert(sizeof(T) <= KtPoolNodeReserve::kBytes, "node larger than the reserve block");
    static_assert(alignof(T) <= KtPoolNodeReserve::kAlign, "node alignment above the reserve's");
    // node containers take one node per insert; the inserter filled the reserve
    assert(n == 1 && m_reserve->block);
    (void)n;
    T* node = static_cast<T*>(m_reserve->block);
    m_reserve->block = nullptr;
    return node;
  }
  void deallocate(T* node, std::size_t) { ktPoolFree(m_reserve->pool, node); }

  KtPoolNodeReserve* reserve() const { return m_reserve; }
  template <class U>
  bool operator==(const KtPoolNodeAllocator<U>& other) const { return m_reserve == other.reserve(); }

private:
  KtPoolNodeReserve* m_reserve;
};
