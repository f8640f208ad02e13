// The fixed-block pool that several threads may allocate from and free to: its allocations and
// frees, the parent's forwarded ones included, run under a recursive mutex of its own.
#pragma once

#include "base/core/memory/kt_fixed_block_pool.h"
#include "base/sync/kt_mutex.h"

class KtLockedFixedBlockPool final : public KtFixedBlockPool {
public:
  using KtFixedBlockPool::KtFixedBlockPool;

  void* allocateAligned(uint32_t size, uint32_t alignment) override {
    KtMutexLock lock(m_mutex);
    return KtFixedBlockPool::allocateAligned(size, alignment);
  }
  void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) override {
    KtMutexLock lock(m_mutex);
    return KtFixedBlockPool::allocateAlignedTagged(tag, tagValue, size, alignment);
  }
  [[nodiscard]] KtErrorCode deallocate(void* block) override {
    KtMutexLock lock(m_mutex);
    return KtFixedBlockPool::deallocate(block);
  }
  // Getters and the ownership test read without the mutex: they are statistics, not decisions.
  bool isThreadSafe() override { return true; }

private:
  KtMutex m_mutex;
};
