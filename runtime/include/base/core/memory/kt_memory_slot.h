// The slot pool: equal slots over one buffer, handed out in constant time from a stack of
// free indices kept in the array that also marks the taken slots. The allocation and free
// paths are inline: a caller that knows the pool's type pays no call.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"

// A slot pool's params continue after the kind word (which it does not read).
struct KtSlotPoolParams : KtPoolParams {
  uint32_t count = 0;
  uint32_t slotSize = 0;
  uint32_t* indexArray = nullptr;  // count entries, the caller's memory
  using KtPoolParams::KtPoolParams;
};

class KtMemorySlot : public KtIAllocPool {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kTakenBit = 0x80000000u;

  // Slots of the memory-map layout for a block of size bytes: slots, then the index array.
  static uint32_t slotCountFor(uint32_t size, uint32_t slotSize) { return size < 4 ? 0 : (size - 4) / (slotSize + 4); }

  // Ready after construction (it runs a reset). slots holds totalBytes = count x slotSize.
  KtMemorySlot(const KtSlotPoolParams& params, void* slots, uint32_t totalBytes);

  void* allocateAligned(uint32_t size, uint32_t) override { return take(size); }  // alignment unused
  void* allocateAlignedTagged(const char*, uint32_t, uint32_t size, uint32_t) override { return take(size); }
  [[nodiscard]] KtErrorCode reallocDown(void* block, uint32_t newSize) override;
  [[nodiscard]] KtErrorCode deallocate(void* block) override { return block ? give(block) : 0; }
  [[nodiscard]] KtErrorCode reset() override;
  void* getBaseAddress() override { return m_slots; }
  uint32_t getCapacity() override { return m_totalBytes; }
  uint32_t getFreeSize() override { return m_count * m_slotSize - getUsedSize(); }
  uint32_t getUsedSize() override { return liveCount() * m_slotSize; }
  uint32_t getLargestFreeBlock(uint32_t alignment) override { return alignment == 1 ? m_slotSize : 0; }
  uint32_t getAllocationSize(const void* block) override { return contains(block) ? m_slotSize : 0; }
  [[nodiscard]] KtErrorCode checkIntegrity() override;
  [[nodiscard]] KtErrorCode getStatistics(KtPoolStatistics* out) override;
  bool isThreadSafe() override { return false; }
  bool contains(const void* address) override { return offsetOf(address) < m_totalBytes; }

  // Every entry i = i: no slot taken, free stack 0, 1, 2, ...
  virtual void rebuildFreeIndices();
  // Takes the most recently freed slot (slots 0, 1, 2, ... after a reset).
  virtual void* allocateSlot(uint32_t size);

  // True when an allocation of size would succeed.
  bool hasRoomFor(uint32_t size) const { return size <= m_slotSize && m_stackTop < m_indexArray + m_count; }
  uint32_t getSlotCount() const { return m_count; }
  uint32_t getSlotSize() const { return m_slotSize; }

private:
  static constexpr uint32_t kFillFlags = KtPoolFlags::zeroOnAlloc | KtPoolFlags::trashOnAlloc;

  uint64_t offsetOf(const void* address) const {
    return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(m_slots);
  }
  // The live count is the free stack's depth, the peak its deepest point and the free count
  // the allocations less the live ones, so the statistics are derived when read: an allocation
  // stores the stack top, one counter and the taken bit, a free no counter at all. Every field is read before the first store: the build allows any store through
  // a uint32_t pointer to alias the pool's own fields, which would force reloads.
  void* take(uint32_t size) {
    uint32_t* const top = m_stackTop;
    uint32_t* const indices = m_indexArray;
    uint32_t* const peak = m_peakTop;
    const uint32_t slotSize = m_slotSize;
    const uint32_t count = m_count;
    const uint32_t allocations = m_statistics.allocationCount + 1;
    const uint32_t flags = m_flags;
    if (size > slotSize || top >= indices + count) [[unlikely]]
      return refuse(size);
    const uint32_t index = *top & ~kTakenBit;
    uint8_t* slot = m_slots + index * slotSize;
    m_stackTop = top + 1;
    if (top >= peak) [[unlikely]]
      m_peakTop = top + 1;
    m_statistics.allocationCount = allocations;
    indices[index] |= kTakenBit;
    (void)useAddressSpace(slot, slotSize);
    if (flags & kFillFlags) [[unlikely]]
      fillNewBlock(slot, size);
    return slot;
  }
  [[nodiscard]] KtErrorCode give(void* block) {
    // offset / slotSize as a multiply by the precomputed reciprocal; an offset is a slot start
    // exactly when offset x reciprocal wraps below it (Lemire's divisibility test).
    const uint64_t offset = offsetOf(block);
    if (m_reciprocal == 0) [[unlikely]]
      return giveSlow(block);
    if (offset >= m_totalBytes || offset * m_reciprocal > m_reciprocal - 1) [[unlikely]]
      return refuseFree(false);
    const uint32_t index = static_cast<uint32_t>((static_cast<unsigned __int128>(m_reciprocal) * offset) >> 64);
    uint32_t* const indices = m_indexArray;
    uint32_t* const top = m_stackTop - 1;
    const uint32_t count = m_count;
    if (index >= count || !(indices[index] & kTakenBit)) [[unlikely]]
      return refuseFree(index < count);
    m_stackTop = top;
    indices[index] &= ~kTakenBit;
    *top = (*top & kTakenBit) | index;
    (void)releaseAddressSpace(block, m_slotSize);
    return 0;
  }
  uint32_t liveCount() const { return static_cast<uint32_t>(m_stackTop - m_indexArray); }
  void* refuse(uint32_t size);
  [[nodiscard]] KtErrorCode refuseFree(bool slotStart);
  [[nodiscard]] KtErrorCode giveSlow(void* block);  // slot sizes 0 and 1, which have no reciprocal

  uint64_t m_reciprocal;  // 2^64 / slotSize rounded up; 0 for slot sizes 0 and 1
  uint32_t* m_indexArray;
  uint32_t* m_stackTop;
  uint32_t* m_peakTop;  // the deepest the stack has been since the last reset
  uint8_t* m_slots;
  uint32_t m_totalBytes;
  uint32_t m_count;
  uint32_t m_slotSize;
};
