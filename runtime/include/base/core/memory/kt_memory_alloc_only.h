// The alloc-only pool: a bump pointer over the creator's buffer, emptied all at once by reset.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"

class KtMemoryAllocOnly : public KtIAllocPool {
  KT_DECLARE_TYPE()

public:
  // The buffer stays the creator's; the destructor does not free it.
  KtMemoryAllocOnly(void* buffer, uint32_t size, const KtPoolParams& params);

  void* allocateAligned(uint32_t size, uint32_t alignment) override;
  void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) override;
  [[nodiscard]] KtErrorCode reallocDown(void* block, uint32_t newSize) override;
  [[nodiscard]] KtErrorCode deallocate(void* block) override;  // 1: single blocks are never freed
  [[nodiscard]] KtErrorCode reset() override;
  void* getBaseAddress() override { return m_buffer; }
  uint32_t getCapacity() override { return m_size; }
  uint32_t getFreeSize() override { return getCapacity() - getUsedSize(); }
  uint32_t getUsedSize() override { return static_cast<uint32_t>(m_top - m_buffer); }
  uint32_t getLargestFreeBlock(uint32_t alignment) override;
  uint32_t getAllocationSize(const void* block) override;
  [[nodiscard]] KtErrorCode checkIntegrity() override;
  bool isThreadSafe() override { return false; }
  bool contains(const void* address) override;

private:
  uint8_t* m_buffer;
  uint32_t m_size;
  uint8_t* m_top;
  bool m_initialised = false;
};
