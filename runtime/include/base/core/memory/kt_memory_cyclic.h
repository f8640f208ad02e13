// The cyclic pool: a ring over the creator's buffer; blocks are handed out at the head and
// their space comes back when the oldest live block is freed.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"

class KtMemoryCyclic : public KtIAllocPool {
  KT_DECLARE_TYPE()

public:
  // Each block is preceded by a header of this size at an address that is a multiple of
  // kHeaderAlign: {next header (pointer), alignment (u32)}.
  static constexpr uint32_t kHeaderSize = 16;
  static constexpr uint32_t kHeaderAlign = 8;

  // The buffer stays the creator's; the destructor does not free it.
  KtMemoryCyclic(void* buffer, uint32_t size, const KtPoolParams& params);

  void* allocateAligned(uint32_t size, uint32_t alignment) override;
  void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) override;
  [[nodiscard]] KtErrorCode reallocDown(void* block, uint32_t newSize) override;
  // Frees any live block; space returns when the oldest goes (spans of freed younger
  // blocks join their predecessor's).
  [[nodiscard]] KtErrorCode deallocate(void* block) override;
  [[nodiscard]] KtErrorCode reset() override;
  void* getBaseAddress() override { return m_buffer; }
  uint32_t getCapacity() override { return m_size; }
  uint32_t getFreeSize() override { return getCapacity() - getUsedSize(); }
  uint32_t getUsedSize() override;
  uint32_t getLargestFreeBlock(uint32_t alignment) override;
  uint32_t getAllocationSize(const void* block) override;
  [[nodiscard]] KtErrorCode checkIntegrity() override;
  bool isThreadSafe() override { return false; }
  bool contains(const void* address) override;

private:
  struct Header;
  Header* header(uintptr_t position) const { return reinterpret_cast<Header*>(position); }
  bool isEmpty() const;
  uintptr_t ringEnd() const { return m_ringStart + m_ringSize; }
  void wrap();

  uint8_t* m_buffer;
  uint32_t m_size;
  uintptr_t m_head = 0;
  uintptr_t m_tail = 0;
  bool m_initialised = false;
  uintptr_t m_ringStart = 0;
  uint32_t m_ringSize = 0;
};
