// The physical-alloc pool: stands for physical memory this platform cannot hand out; it
// answers sizes and refuses every allocation.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"

// Keeps just a capacity and a used count and derives its size answers from them; the per-block
// queries return constants without looking at the pointer.
class KtMemoryPhysicalAlloc : public KtIAllocPool {
  KT_DECLARE_TYPE()

public:
  // The capacity comes from params.kindWord.
  explicit KtMemoryPhysicalAlloc(const KtPoolParams& params);

  void* allocateAligned(uint32_t size, uint32_t alignment) override;
  void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) override;
  [[nodiscard]] KtErrorCode reallocDown(void* block, uint32_t newSize) override;
  [[nodiscard]] KtErrorCode deallocate(void* block) override;
  [[nodiscard]] KtErrorCode reset() override;
  void* getBaseAddress() override { return nullptr; }
  uint32_t getCapacity() override { return m_capacity; }
  // Needs m_usedBytes to stay at or below m_capacity, since the unsigned difference would wrap to
  // a huge size.
  uint32_t getFreeSize() override { return m_capacity - m_usedBytes; }
  uint32_t getUsedSize() override { return m_usedBytes; }
  // Ignores the alignment and counts all free bytes as one piece; a non-zero answer does not
  // promise that an allocation succeeds.
  uint32_t getLargestFreeBlock(uint32_t) override { return getFreeSize(); }
  uint32_t getAllocationSize(const void*) override { return 0; }
  [[nodiscard]] KtErrorCode checkIntegrity() override { return 0; }
  bool isThreadSafe() override { return false; }
  // True for every pointer, null included, so it cannot tell whose block it is.
  bool contains(const void*) override { return true; }

private:
  uint32_t m_capacity;
  uint32_t m_usedBytes = 0;
};
