// Slot pool: LIFO free-index stack sharing the taken-bit array.
#include "base/core/memory/kt_memory_slot.h"

#include <algorithm>

KT_DEFINE_TYPE(KtMemorySlot, "SlotPool", &KtIAllocPool::s_typeInfo);

namespace {
const char kFile[] = "runtime/source/base/core/memory/kt_memory_slot";
} // namespace

KtMemorySlot::KtMemorySlot(const KtSlotPoolParams& params, void* slots, uint32_t totalBytes)
    : KtIAllocPool(params), m_reciprocal(params.slotSize > 1 ? ~uint64_t(0) / params.slotSize + 1 : 0),
      m_indexArray(params.indexArray), m_slots(static_cast<uint8_t*>(slots)),
      m_totalBytes(totalBytes), m_count(params.count),
      m_slotSize(params.slotSize) {
  // reset answers 0
  (void)reset();
}

void KtMemorySlot::rebuildFreeIndices() {
  for (uint32_t i = 0; i < m_count; ++i) m_indexArray[i] = i;
}

KtErrorCode KtMemorySlot::reset() {
  for (uint32_t i = 0; i < m_count; ++i)
    // without a binding this is 0; a bound release failure leaves pages committed, no more
    if (m_indexArray[i] & kTakenBit) (void)releaseAddressSpace(m_slots + i * m_slotSize, m_slotSize);
  m_state = 0;
  m_peakDepth = 0;
  m_inlineDepth = 0;
  m_inlineBytes = 0;
  m_statistics = KtPoolStatistics();
  rebuildFreeIndices();
  return 0;
}

void* KtMemorySlot::refuse(uint32_t size) {
  if (size > m_slotSize) {
    reportError(KtErr::kInvalid, kFile, __LINE__, "allocateAligned", "Invalid allocation size. [request:%d][max:%d]",
                static_cast<int>(size), static_cast<int>(m_slotSize));
    return nullptr;
  }
  reportError(KtErr::kNoMemory, kFile, __LINE__, "allocateAligned", "Not enough free memory to allocate");
  return nullptr;
}

// The inline path's exceptions: a new deepest point, a full pool, a bad size, page commits and
// fill flags. A plain pool lets the inline path serve every depth reached so far.
void* KtMemorySlot::takeSlow(uint32_t size) {
  const uint32_t depth = liveCount();
  if (size > m_slotSize || depth >= m_count) return refuse(size);
  const uint32_t index = m_indexArray[depth] & ~kTakenBit;
  uint8_t* slot = m_slots + index * m_slotSize;
  m_state += kOneAllocation + 1;
  if (depth >= m_peakDepth) m_peakDepth = depth + 1;
  m_indexArray[index] |= kTakenBit;
  const bool plain = !m_addressSpaceBinding && !(m_flags & kFillFlags) && m_slots != nullptr;
  m_inlineDepth = plain ? m_peakDepth : 0;
  const uint64_t span = std::min<uint64_t>(m_totalBytes, uint64_t(m_count) * m_slotSize);
  m_inlineBytes = !m_addressSpaceBinding && m_reciprocal ? static_cast<uint32_t>(span) : 0;
  // without a binding this is 0; a bound commit failure leaves the first touch to fault, no more
  (void)useAddressSpace(slot, m_slotSize);
  if (m_flags & kFillFlags) fillNewBlock(slot, size);
  return slot;
}

void KtMemorySlot::setAddressSpaceBinding(KtAddressSpaceBinding* binding) {
  KtIAllocPool::setAddressSpaceBinding(binding);
  m_inlineDepth = 0;
  m_inlineBytes = 0;
}

void* KtMemorySlot::allocateSlot(uint32_t size) { return take(size); }

KtErrorCode KtMemorySlot::refuseFree(bool slotStart) {
  if (slotStart)
    return reportError(KtErr::kInvalid, kFile, __LINE__, "deallocate", "Can not de-allocate memory. Slot was not allocated");
  return reportError(KtErr::kInvalid, kFile, __LINE__, "deallocate",
                     "Can not de-allocate memory. Do not free if the address is not in the pool or at the start of a slot");
}

KtErrorCode KtMemorySlot::giveSlow(void* block) {
  if (!block) return 0;
  const uint64_t offset = offsetOf(block);
  if (m_slotSize == 0 || offset >= m_totalBytes || offset % m_slotSize != 0) return refuseFree(false);
  const uint64_t index = offset / m_slotSize;
  if (index >= m_count) return refuseFree(false);
  if (!(m_indexArray[index] & kTakenBit)) return refuseFree(true);
  m_indexArray[index] &= ~kTakenBit;
  --m_state;
  uint32_t* const top = m_indexArray + liveCount();
  *top = (*top & kTakenBit) | static_cast<uint32_t>(index);
  // without a binding this is 0; a bound release failure leaves pages committed, no more
  (void)releaseAddressSpace(block, m_slotSize);
  return 0;
}

KtErrorCode KtMemorySlot::getStatistics(KtPoolStatistics* out) {
  if (!out) return 0;
  const uint32_t live = liveCount();
  m_statistics.allocationCount = static_cast<uint32_t>(m_state >> 32);
  m_statistics.liveCount = live;
  m_statistics.freeCount = m_statistics.allocationCount - live;
  m_statistics.peakUsed = m_peakDepth * m_slotSize;
  // The index array is the overhead, counted from the first allocation on.
  m_statistics.wastedBytes = m_statistics.allocationCount ? m_count * 4 : 0;
  *out = m_statistics;
  out->averageSize = live ? m_slotSize : 0;
  return 0;
}

KtErrorCode KtMemorySlot::reallocDown(void*, uint32_t) { return KtError::setLast(KtErr::kNotAllowed); }

KtErrorCode KtMemorySlot::checkIntegrity() { return KtError::setLast(KtErr::kNotAllowed); }
