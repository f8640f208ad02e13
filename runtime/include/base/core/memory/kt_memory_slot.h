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
  [[nodiscard]] KtErrorCode deallocate(void* block) override { return give(block); }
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

  // Hides the base's setter: a bound pool commits pages, which the inline paths do not.
  void setAddressSpaceBinding(KtAddressSpaceBinding* binding);

  // True when an allocation of size would succeed.
  bool hasRoomFor(uint32_t size) const { return size <= m_slotSize && liveCount() < m_count; }
  uint32_t getSlotCount() const { return m_count; }
  uint32_t getSlotSize() const { return m_slotSize; }

  // One word holds the free stack's depth (low half, the live count) and the allocations since
  // the last reset (high half), so an allocation counts itself with the same store that pops
  // the stack. The peak is the stack's deepest point and the free count the allocations less
  // the live ones: the statistics are derived when read. The inline allocation serves depths
  // below the peak (so it needs neither a fullness nor a peak check) and the inline free slot
  // starts of taken slots, in plain pools only (no page commits; no fill flags for the
  // allocation). Every field is read before the first store: the build lets any store alias
  // the pool's own fields, which would force reloads.
  //
  // The allocation when the inline path serves it, else null with nothing changed or reported.
  void* takeInline(uint32_t size) {
    const uint64_t state = m_state;
    const uint32_t depth = static_cast<uint32_t>(state);
    uint32_t* const indices = m_indexArray;
    const uint32_t slotSize = m_slotSize;
    if (depth >= m_inlineDepth || size > slotSize) [[unlikely]]
      return nullptr;
    uint8_t* const slots = m_slots;
    const uint32_t index = indices[depth] & ~kTakenBit;
    indices[index] |= kTakenBit;
    m_state = state + kOneAllocation + 1;
    void* const block = slots + index * slotSize;
    // The inline path runs only over a buffer (see takeSlow): callers skip their null test.
    if (block == nullptr) __builtin_unreachable();
    return block;
  }
  // True when the inline path freed block, else false with nothing changed or reported. offset
  // / slotSize is a multiply by the precomputed reciprocal: one product gives the quotient (high
  // half) and says whether the offset is a slot start (Lemire's divisibility test, low half).
  bool giveInline(const void* block) {
    const uint64_t offset = offsetOf(block);
    const uint64_t reciprocal = m_reciprocal;
    const uint64_t state = m_state;
    uint32_t* const indices = m_indexArray;
    if (offset >= m_inlineBytes) return false;  // first: a bucket asks each of its bins in turn
    const unsigned __int128 product = static_cast<unsigned __int128>(reciprocal) * offset;
    const uint32_t index = static_cast<uint32_t>(product >> 64);
    if (static_cast<uint64_t>(product) > reciprocal - 1 || !(indices[index] & kTakenBit)) [[unlikely]]
      return false;
    uint32_t* const top = indices + static_cast<uint32_t>(state) - 1;
    indices[index] &= ~kTakenBit;
    *top = (*top & kTakenBit) | index;
    m_state = state - 1;
    return true;
  }

private:
  static constexpr uint32_t kFillFlags = KtPoolFlags::zeroOnAlloc | KtPoolFlags::trashOnAlloc;
  static constexpr uint64_t kOneAllocation = uint64_t(1) << 32;

  uint64_t offsetOf(const void* address) const {
    return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(m_slots);
  }
  void* take(uint32_t size) {
    void* slot = takeInline(size);
    return slot ? slot : takeSlow(size);
  }
  // Null, slot sizes 0 and 1 and every fault go out of line.
  [[nodiscard]] KtErrorCode give(void* block) { return giveInline(block) ? 0 : giveSlow(block); }
  uint32_t liveCount() const { return static_cast<uint32_t>(m_state); }
  void* takeSlow(uint32_t size);
  void* refuse(uint32_t size);
  [[nodiscard]] KtErrorCode refuseFree(bool slotStart);
  [[nodiscard]] KtErrorCode giveSlow(void* block);

  uint64_t m_reciprocal;  // 2^64 / slotSize rounded up; 0 for slot sizes 0 and 1
  uint64_t m_state = 0;   // allocations << 32 | stack depth
  uint32_t* m_indexArray;
  uint8_t* m_slots;
  uint32_t m_peakDepth = 0;    // the deepest the stack has been since the last reset
  uint32_t m_inlineDepth = 0;  // the peak depth in plain pools, else 0: every allocation out of line
  uint32_t m_inlineBytes = 0;  // the slots' span in plain pools with a reciprocal, else 0: every free out of line
  uint32_t m_totalBytes;
  uint32_t m_count;
  uint32_t m_slotSize;
};