// The relocatable heap: two regions over one range, every operation under one recursive
// mutex so the defragmenter can hold it across a whole step.
#include "base/core/memory/kt_relocatable_heap.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_defragmenter.h"

// Splits one range between a fixed region growing up from its start and a movable region growing
// down from its end. Both descriptors point at m_freeCount, so space taken by one region is gone
// for the other. init must succeed before blocks can be allocated; free and reallocate then choose
// the region by the block's address.
KtRelocatableHeap::KtRelocatableHeap() : m_fixed(m_fixedDescriptor, 1), m_movable(m_movableDescriptor, -1) {}

KtRelocatableHeap::~KtRelocatableHeap() {
  // A defragmenter still attached would point at a dead heap.
  if (m_listener) m_listener->cancel();
  shutdown();
}

KtErrorCode KtRelocatableHeap::init(KtIAllocPool* pool, uint32_t recordCount, void* rangeStart, uint32_t rangeSize) {
  KtMutexLock lock(m_mutex);
  // The start rounds up and the end down to 16: a range at 0x1008 of 0x100 bytes becomes 0x1010 to
  // 0x1100, leaving 0xF0.
  uintptr_t start = (reinterpret_cast<uintptr_t>(rangeStart) + 15) & ~uintptr_t(15);
  uintptr_t end = (reinterpret_cast<uintptr_t>(rangeStart) + rangeSize) & ~uintptr_t(15);
  if (!rangeStart || end <= start) {
    KtLog::outputArgs("memory", "Relocatable heap: init: empty range\n");
    return KtError::setLast(KtErr::kInvalid);
  }
  // Runs after the range check, so a bad range leaves an earlier heap intact. It locks m_mutex
  // again, which the recursive mutex allows.
  shutdown();
  if (KtErrorCode code = m_fixed.init(pool, recordCount)) return code;
  if (KtErrorCode code = m_movable.init(pool, recordCount)) {
    m_fixed.shutdown();
    return code;
  }
  m_pool = pool;
  m_rangeStart = start;
  m_rangeSize = static_cast<uint32_t>(end - start);
  m_freeCount = m_rangeSize;
  m_fixedDescriptor = {start, 0, &m_freeCount};
  m_movableDescriptor = {end, 0, &m_freeCount};
  return 0;
}

void KtRelocatableHeap::shutdown() {
  KtMutexLock lock(m_mutex);
  m_fixed.shutdown();
  m_movable.shutdown();
  m_pool = nullptr;
  m_freeCount = 0;
  m_fixedDescriptor.used = 0;
  m_movableDescriptor.used = 0;
}

KtRelocatableBlock* KtRelocatableHeap::allocateMovable(uint32_t size, uint32_t alignment, uintptr_t address) {
  KtMutexLock lock(m_mutex);
  return m_movable.allocate(size, alignment, address);
}

KtRelocatableRegion& KtRelocatableHeap::regionOf(const KtRelocatableBlock* block) {
  // Movable blocks lie above the free middle, so one comparison is enough: with edge 0x1000 and
  // used 0x40, 0x1030 is fixed.
  return block->address < m_fixedDescriptor.edge + m_fixedDescriptor.used ? m_fixed : m_movable;
}

KtErrorCode KtRelocatableHeap::free(KtRelocatableBlock* block) {
  if (!block) return 0;
  KtMutexLock lock(m_mutex);
  KtRelocatableRegion& region = regionOf(block);
  // The listener is told first, while the record still describes the block; freeing may merge it
  // into a neighbour.
  if (&region == &m_movable && m_listener) m_listener->blockFreed(block);
  return region.free(block);
}

KtRelocatableBlock* KtRelocatableHeap::reallocate(KtRelocatableBlock* block, uint32_t offset, uint32_t size,
                                                  uint32_t alignment) {
  if (!block) {
    KtLog::outputArgs("memory", "Relocatable heap: reallocate: no block\n");
    return KtError::setLast(KtErr::kInvalid), nullptr;
  }
  KtMutexLock lock(m_mutex);
  return regionOf(block).reallocate(block, offset, size, alignment);
}

void KtRelocatableHeap::setListener(KtDefragmenter* listener) {
  KtMutexLock lock(m_mutex);
  m_listener = listener;
}
