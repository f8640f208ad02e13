// The system pool: every allocation goes to the C heap. One process-wide default instance is
// the allocator of last resort.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"

class KtMemorySystem : public KtIAllocPool {
  KT_DECLARE_TYPE()

public:
  // threadSafe: the default and fake-virtual pools claim it; map-built plain pools do not.
  // wholePages: blocks aligned to at most a page are whole pages of their own (the fake-virtual
  // pools, whose blocks are pool reservations: nothing is committed until the pool uses it).
  explicit KtMemorySystem(const KtPoolParams& params, bool threadSafe = false, bool wholePages = false);

  // Built on first use (thread-safe), named "unknown", flags 0; lives until process exit.
  static KtMemorySystem& getDefault();

  void* allocateAligned(uint32_t size, uint32_t alignment) override;
  void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) override;
  [[nodiscard]] KtErrorCode reallocDown(void* block, uint32_t newSize) override;
  [[nodiscard]] KtErrorCode deallocate(void* block) override;
  [[nodiscard]] KtErrorCode reset() override;
  void* getBaseAddress() override { return nullptr; }
  uint32_t getCapacity() override { return kKtPoolUnbounded; }
  uint32_t getFreeSize() override { return kKtPoolUnbounded; }
  uint32_t getUsedSize() override { return 0; }  // sizes are not measured
  uint32_t getLargestFreeBlock(uint32_t) override { return kKtPoolUnbounded; }
  uint32_t getAllocationSize(const void* block) override;
  [[nodiscard]] KtErrorCode checkIntegrity() override;
  [[nodiscard]] KtErrorCode getStatistics(KtPoolStatistics* out) override;
  bool isThreadSafe() override { return m_threadSafe; }
  bool contains(const void* address) override;

private:
  bool m_threadSafe;
  bool m_wholePages;
};
