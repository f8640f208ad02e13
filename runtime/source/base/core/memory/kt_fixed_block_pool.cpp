// The fixed-block pool: a free-list pop and push per block, the parent for the rest.
#include "base/core/memory/kt_fixed_block_pool.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

#include <cstdio>

#include <cstring>

// Serves blocks from equal slots in one buffer taken from a parent pool, and passes other requests
// on to that parent. The constructor widens slots to at least a pointer and takes the buffer; if
// that fails, the pool goes on without slots. The parent must outlive this pool, because the
// destructor returns the buffer to it.
KtFixedBlockPool::KtFixedBlockPool(KtIAllocPool* parent, uint32_t slotSize, uint32_t capacity, const char* name)
    : KtIAllocPool(KtPoolParams(name)), m_parent(parent),
      m_slotSize(slotSize < sizeof(void*) ? uint32_t(sizeof(void*)) : slotSize) {
  if (capacity == 0 || parent == nullptr) return;
  // Multiplied in 64 bits so the limit check sees the true product: 70000 slots of 65536 bytes
  // make 4587520000, which 32 bits would wrap to a small number.
  const uint64_t bytes = uint64_t(capacity) * m_slotSize;
  if (bytes > 0xFFFFFFF0u) {
    KtLog::outputArgs("ENGINE", "pool %s: %u slots of %u bytes do not fit 32 bits\n", name, capacity, m_slotSize);
    return;
  }
  m_buffer = static_cast<uint8_t*>(parent->allocateAligned(static_cast<uint32_t>(bytes), 16));
  if (m_buffer == nullptr) {
    // Without its buffer the pool still works: every request goes to the parent.
    KtLog::outputArgs("ENGINE", "pool %s: no memory for %u slots; requests go to the parent\n", name, capacity);
    return;
  }
  // Set only once the buffer exists, so the early returns above never announce slots that have no
  // memory.
  m_capacity = capacity;
  m_bufferSize = static_cast<uint32_t>(bytes);
}

KtFixedBlockPool::~KtFixedBlockPool() {
  // tear-down: the buffer goes back and nothing is left to report to
  if (m_buffer != nullptr) (void)m_parent->deallocate(m_buffer);
}

void* KtFixedBlockPool::fromParent(uint32_t size, uint32_t alignment) {
  return m_parent != nullptr ? m_parent->allocateAligned(size, alignment) : nullptr;
}

void* KtFixedBlockPool::allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) {
  // The tag is dropped when a slot serves the request; only the parent receives it.
  if (hasFreeSlot()) return allocateAligned(size, alignment);
  return m_parent != nullptr ? m_parent->allocateAlignedTagged(tag, tagValue, size, alignment) : nullptr;
}

KtErrorCode KtFixedBlockPool::getStatistics(KtPoolStatistics* out) {
  // The slot counters are copied into the shared statistics only when asked for, and the base call
  // then adds the average and copies them out. A peak of 3 carved slots of 64 bytes shows as 192.
  m_statistics.allocationCount = m_slotAllocations;
  m_statistics.freeCount = m_slotFrees;
  m_statistics.liveCount = usedSlots();
  m_statistics.peakUsed = m_carved * m_slotSize;
  return KtIAllocPool::getStatistics(out);
}

KtErrorCode KtFixedBlockPool::toParent(void* block) {
  // Null counts as freed even without a parent.
  if (block == nullptr) return 0;
  return m_parent != nullptr ? m_parent->deallocate(block) : KtError::setLast(KtErr::kNotSetUp);
}

KtErrorCode KtFixedBlockPool::reallocDown(void*, uint32_t) { return KtError::setLast(KtErr::kNotAllowed); }
KtErrorCode KtFixedBlockPool::reset() { return KtError::setLast(KtErr::kNotAllowed); }
KtErrorCode KtFixedBlockPool::checkIntegrity() { return KtError::setLast(KtErr::kNotAllowed); }

void KtFixedBlockPool::appendStatistics(char* sink, uint32_t sinkCapacity) {
  // Names are cut to 19 characters, so the 20-wide column below keeps its width.
  char name[20];
  std::snprintf(name, sizeof(name), "%s", getName());
  const uint32_t slot = getLargestFreeBlock(16);
  char line[128];
  std::snprintf(line, sizeof(line), "  %-20s %5d %6d/%6d %6d\n", name, int(slot), int(getUsedSize() / slot),
                int(getCapacity() / slot), int(getCapacity()));
  (void)KtString::appendBounded(sink, line, sinkCapacity);  // a full sink keeps what fitted
}
