// The redirect pool: forwards to the pool it is nested in under a byte limit of its own, so a
// part of a larger pool can be budgeted and measured separately.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"

class KtMemoryRedirect : public KtIAllocPool {
  KT_DECLARE_TYPE()

public:
  // The parent must outlive this pool. Name and flags from params are the ones reported.
  KtMemoryRedirect(KtIAllocPool* parent, uint32_t limit, const KtPoolParams& params);

  void* allocateAligned(uint32_t size, uint32_t alignment) override;
  void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) override;
  [[nodiscard]] KtErrorCode reallocDown(void* block, uint32_t newSize) override;
  [[nodiscard]] KtErrorCode deallocate(void* block) override;
  [[nodiscard]] KtErrorCode reset() override;  // 1: the parent's blocks cannot be forgotten from here
  void* getBaseAddress() override { return m_parent->getBaseAddress(); }
  uint32_t getCapacity() override { return m_limit; }
  uint32_t getFreeSize() override { return m_usedBytes < m_limit ? m_limit - m_usedBytes : 0; }
  uint32_t getUsedSize() override { return m_usedBytes; }
  uint32_t getLargestFreeBlock(uint32_t alignment) override;
  uint32_t getAllocationSize(const void* block) override { return m_parent->getAllocationSize(block); }
  [[nodiscard]] KtErrorCode checkIntegrity() override;
  [[nodiscard]] KtErrorCode getStatistics(KtPoolStatistics* out) override;
  const char* getName() override { return m_redirectName; }
  [[nodiscard]] KtErrorCode setName(const char* text) override;  // cuts silently
  uintptr_t getUserData() override;
  uint32_t getFlags() override { return m_flags; }
  bool isThreadSafe() override { return m_parent->isThreadSafe(); }
  bool contains(const void* address) override { return m_parent->contains(address); }
  KtErrorCode reportErrorArgs(KtErrorCode code, const char* file, uint32_t line, const char* function,
                              const char* format, va_list args) override;

private:
  // Whether size fits under the limit; reported when it does not.
  bool withinLimit(uint32_t size);
  // The parent's answer, counted; a null one is reported.
  void* counted(void* block);
  void addAllocation(void* block);
  void removeAllocation(void* block);

  KtIAllocPool* m_parent;
  uint32_t m_limit;
  uint32_t m_usedBytes = 0;
  KtPoolStatistics m_redirectStatistics;
  char m_redirectName[32];
  uint32_t m_redirectFlags;
};
