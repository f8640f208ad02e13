// The fixed-block pool: one block area reserved in a parent pool, cut into equal blocks on a
// free list, so objects of one class (renderer proxies and resources, asset buffers, UI
// components) never reach a general heap while the pool has room. A full pool, or a request
// of another size, goes to the parent allocator.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"

#include <cstdint>
#include <cstring>

class KtFixedBlockPool : public KtIAllocPool {
public:
  // capacity slots of slotSize bytes (at least one pointer) from parent, alignment 16; no buffer
  // with capacity 0 or when parent refuses (logged): such a pool serves and frees everything
  // through the parent. Slots never handed out are never written, so a large pool costs
  // resident memory only for what it serves; each is cleared when first handed out.
  KtFixedBlockPool(KtIAllocPool* parent, uint32_t slotSize, uint32_t capacity, const char* name = "unknown");
  ~KtFixedBlockPool() override;

  // A slot when size is the slot size and one is free; otherwise the parent's block. Inline:
  // a pooled create or destroy is a pop or a push and nothing else.
  void* allocateAligned(uint32_t size, uint32_t alignment) override {
    if (size == m_slotSize) [[likely]] {
      if (void* slot = takeSlot()) [[likely]]
        return slot;
    }
    return fromParent(size, alignment);
  }
  void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) override;
  // Slots go back on the free list; anything else to the parent.
  [[nodiscard]] KtErrorCode deallocate(void* block) override {
    if (giveBackSlot(block)) [[likely]]
      return 0;
    return toParent(block);
  }
  // A slot of the area, or null when none is free (the parent is not asked).
  void* takeSlot() {
    void* slot = m_freeHead;
    if (slot != nullptr) [[likely]] {
      std::memcpy(&m_freeHead, slot, sizeof(void*));
    } else {
      // Given back slots first, then the untouched rest in address order, as one list would.
      if (m_carved == m_capacity) return nullptr;
      slot = m_buffer + m_carved++ * m_slotSize;
      std::memset(slot, 0, m_slotSize);
    }
    ++m_slotAllocations;
    return slot;
  }
  // Puts a block of the area back on the free list; false, doing nothing, for any other block.
  bool giveBackSlot(void* block) {
    if (!inArea(block)) [[unlikely]]
      return false;
    std::memcpy(block, &m_freeHead, sizeof(void*));
    m_freeHead = block;
    ++m_slotFrees;
    return true;
  }
  [[nodiscard]] KtErrorCode reallocDown(void* block, uint32_t newSize) override;  // 1
  [[nodiscard]] KtErrorCode reset() override;                                     // 1
  [[nodiscard]] KtErrorCode checkIntegrity() override;                            // 1
  void* getBaseAddress() override { return m_buffer; }
  uint32_t getCapacity() override { return m_bufferSize; }
  uint32_t getFreeSize() override { return (m_capacity - usedSlots()) * m_slotSize; }
  uint32_t getUsedSize() override { return usedSlots() * m_slotSize; }
  uint32_t getLargestFreeBlock(uint32_t) override { return m_slotSize; }
  uint32_t getAllocationSize(const void*) override { return m_slotSize; }
  bool isThreadSafe() override { return false; }
  // The slots' counts, derived when read rather than kept on every call.
  [[nodiscard]] KtErrorCode getStatistics(KtPoolStatistics* out) override;
  bool contains(const void* address) override { return inArea(address); }

  // Appends "  name slot used/capacity bytes" (name cut to 19 characters) within sinkCapacity.
  void appendStatistics(char* sink, uint32_t sinkCapacity);
  uint32_t slotCapacity() const { return m_capacity; }
  // Whether a request of the slot size would be served from the area.
  bool hasFreeSlot() const { return m_freeHead != nullptr || m_carved < m_capacity; }
  uint32_t usedSlots() const { return m_slotAllocations - m_slotFrees; }
  uint32_t slotSize() const { return m_slotSize; }
  KtIAllocPool* parent() const { return m_parent; }

private:
  bool inArea(const void* address) const {
    const auto at = reinterpret_cast<uintptr_t>(address);
    const auto base = reinterpret_cast<uintptr_t>(m_buffer);
    return at - base < m_bufferSize;  // one unsigned comparison; no area: size 0, never true
  }
  void* fromParent(uint32_t size, uint32_t alignment);
  [[nodiscard]] KtErrorCode toParent(void* block);

  KtIAllocPool* m_parent;
  void* m_freeHead = nullptr;  // each given-back slot's first word points to the next
  uint32_t m_capacity = 0;
  // Slots from the area's start ever handed out. The area is carved only when every carved
  // slot is in use, so this is also the peak of slots in use.
  uint32_t m_carved = 0;
  // One counter per call: the slots in use are their difference (both wrap alike).
  uint32_t m_slotAllocations = 0;
  uint32_t m_slotFrees = 0;
  uint8_t* m_buffer = nullptr;
  uint32_t m_bufferSize = 0;
  uint32_t m_slotSize;
};
