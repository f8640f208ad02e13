// Slot pool: LIFO free-index stack sharing the taken-bit array.
#include "base/core/memory/kt_memory_slot.h"

KT_DEFINE_TYPE(KtMemorySlot, "SlotPool", &KtIAllocPool::s_typeInfo);

namespace {
const char kFile[] = "runtime/source/base/core/memory/kt_memory_slot";
} // namespace

KtMemorySlot::KtMemorySlot(const KtSlotPoolParams& params, void* slots, uint32_t totalBytes)
    : KtIAllocPool(params), m_indexArray(params.indexArray), m_stackTop(params.indexArray),
      m_slots(static_cast<uint8_t*>(slots)), m_totalBytes(totalBytes), m_count(params.count),
      m_slotSize(params.slotSize) {
  (void)reset();
}

void KtMemorySlot::rebuildFreeIndices() {
  for (uint32_t i = 0; i < m_count; ++i) m_indexArray[i] = i;
}

KtErrorCode KtMemorySlot::reset() {
  for (uint32_t i = 0; i < m_count; ++i)
    if (m_indexArray[i] & kTakenBit) (void)releaseAddressSpace(m_slots + i * m_slotSize, m_slotSize);
  m_stackTop = m_indexArray;
  m_statistics = KtPoolStatistics();
  rebuildFreeIndices();
  return 0;
}

void* KtMemorySlot::allocateSlot(uint32_t size) {
  if (size > m_slotSize) {
    reportError(KtErr::kInvalid, kFile, __LINE__, "allocateAligned", "Invalid allocation size. [request:%d][max:%d]",
                static_cast<int>(size), static_cast<int>(m_slotSize));
    return nullptr;
  }
  if (m_stackTop >= m_indexArray + m_count) {
    reportError(KtErr::kNoMemory, kFile, __LINE__, "allocateAligned", "Not enough free memory to allocate");
    return nullptr;
  }
  const uint32_t index = *m_stackTop & ~kTakenBit;
  m_indexArray[index] |= kTakenBit;
  ++m_stackTop;
  uint8_t* slot = m_slots + index * m_slotSize;
  (void)useAddressSpace(slot, m_slotSize);
  // the common step, written out: used size is liveCount x slotSize
  m_statistics.allocationCount += 1;
  m_statistics.liveCount += 1;
  const uint32_t used = m_statistics.liveCount * m_slotSize;
  if (used > m_statistics.peakUsed) m_statistics.peakUsed = used;
  m_statistics.wastedBytes = m_count * 4;
  if (m_flags & (KtPoolFlags::zeroOnAlloc | KtPoolFlags::trashOnAlloc)) fillNewBlock(slot, size);
  return slot;
}

void* KtMemorySlot::allocateAligned(uint32_t size, uint32_t) { return allocateSlot(size); }

void* KtMemorySlot::allocateAlignedTagged(const char*, uint32_t, uint32_t size, uint32_t) {
  return allocateSlot(size);
}

KtErrorCode KtMemorySlot::reallocDown(void*, uint32_t) { return KtError::setLast(KtErr::kNotAllowed); }

KtErrorCode KtMemorySlot::deallocate(void* block) {
  if (!block) return 0;
  const uintptr_t offset = reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(m_slots);
  if (offset >= m_totalBytes || m_slotSize == 0 || offset % m_slotSize != 0 || offset / m_slotSize >= m_count)
    return reportError(KtErr::kInvalid, kFile, __LINE__, "deallocate",
                       "Can not de-allocate memory. Do not free if the address is not in the pool or at the start of a slot");
  const uint32_t index = static_cast<uint32_t>(offset / m_slotSize);
  if (!(m_indexArray[index] & kTakenBit))
    return reportError(KtErr::kInvalid, kFile, __LINE__, "deallocate", "Can not de-allocate memory. Slot was not allocated");
  m_indexArray[index] &= ~kTakenBit;
  --m_stackTop;
  *m_stackTop = (*m_stackTop & kTakenBit) | index;
  (void)releaseAddressSpace(block, m_slotSize);
  m_statistics.freeCount += 1;
  m_statistics.liveCount -= 1;  // peakUsed cannot grow on a free
  m_statistics.wastedBytes = m_count * 4;
  return 0;
}

KtErrorCode KtMemorySlot::checkIntegrity() { return KtError::setLast(KtErr::kNotAllowed); }

bool KtMemorySlot::contains(const void* address) {
  auto* a = static_cast<const uint8_t*>(address);
  return a >= m_slots && a < m_slots + m_totalBytes;
}
