// The locked ("shared") variant of a pool kind: the plain kind's operations serialised on
// a recursive mutex of the pool's own.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/sync/kt_mutex.h"

#include <utility>

template <class Pool>
class KtLockedPool : public Pool {
public:
  template <class... Args>
  explicit KtLockedPool(Args&&... args) : Pool(std::forward<Args>(args)...) {}

  void* allocateAligned(uint32_t size, uint32_t alignment) override {
    KtMutexLock lock(m_mutex);
    return Pool::allocateAligned(size, alignment);
  }
  void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) override {
    KtMutexLock lock(m_mutex);
    return Pool::allocateAlignedTagged(tag, tagValue, size, alignment);
  }
  [[nodiscard]] KtErrorCode reallocDown(void* block, uint32_t newSize) override {
    KtMutexLock lock(m_mutex);
    return Pool::reallocDown(block, newSize);
  }
  [[nodiscard]] KtErrorCode deallocate(void* block) override {
    KtMutexLock lock(m_mutex);
    return Pool::deallocate(block);
  }
  [[nodiscard]] KtErrorCode reset() override {
    KtMutexLock lock(m_mutex);
    return Pool::reset();
  }
  void* getBaseAddress() override {
    KtMutexLock lock(m_mutex);
    return Pool::getBaseAddress();
  }
  uint32_t getCapacity() override {
    KtMutexLock lock(m_mutex);
    return Pool::getCapacity();
  }
  uint32_t getUsedSize() override {
    KtMutexLock lock(m_mutex);
    return Pool::getUsedSize();
  }
  uint32_t getLargestFreeBlock(uint32_t alignment) override {
    KtMutexLock lock(m_mutex);
    return Pool::getLargestFreeBlock(alignment);
  }
  uint32_t getAllocationSize(const void* block) override {
    KtMutexLock lock(m_mutex);
    return Pool::getAllocationSize(block);
  }
  [[nodiscard]] KtErrorCode checkIntegrity() override {
    KtMutexLock lock(m_mutex);
    return Pool::checkIntegrity();
  }
  [[nodiscard]] KtErrorCode getStatistics(KtPoolStatistics* out) override {
    KtMutexLock lock(m_mutex);
    return Pool::getStatistics(out);
  }
  bool isThreadSafe() override { return true; }
  // The report runs under the held mutex: it is recursive, so the getters the report calls
  // take it again. Releasing it here would be wrong when the caller never held it.

private:
  KtMutex m_mutex;
};
