// The slot pool: equal slots over one buffer, handed out in constant time from a stack of
// free indices kept in the array that also marks the taken slots.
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

  void* allocateAligned(uint32_t size, uint32_t alignment) override;  // alignment unused
  void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) override;
  [[nodiscard]] KtErrorCode reallocDown(void* block, uint32_t newSize) override;
  [[nodiscard]] KtErrorCode deallocate(void* block) override;
  [[nodiscard]] KtErrorCode reset() override;
  void* getBaseAddress() override { return m_slots; }
  uint32_t getCapacity() override { return m_totalBytes; }
  uint32_t getFreeSize() override { return m_count * m_slotSize - getUsedSize(); }
  uint32_t getUsedSize() override { return m_statistics.liveCount * m_slotSize; }
  uint32_t getLargestFreeBlock(uint32_t alignment) override { return alignment == 1 ? m_slotSize : 0; }
  uint32_t getAllocationSize(const void* block) override { return contains(block) ? m_slotSize : 0; }
  [[nodiscard]] KtErrorCode checkIntegrity() override;
  bool isThreadSafe() override { return false; }
  bool contains(const void* address) override;

  // Every entry i = i: no slot taken, free stack 0, 1, 2, ...
  virtual void rebuildFreeIndices();
  // Takes the most recently freed slot (slots 0, 1, 2, ... after a reset).
  virtual void* allocateSlot(uint32_t size);

  uint32_t getSlotCount() const { return m_count; }
  uint32_t getSlotSize() const { return m_slotSize; }

private:
  uint32_t* m_indexArray;
  uint32_t* m_stackTop;
  uint8_t* m_slots;
  uint32_t m_totalBytes;
  uint32_t m_count;
  uint32_t m_slotSize;
};
