// A counting, limited pool for codec links in tests: live blocks must be 0 after a test, and
// blocks larger than the limit are refused as a pool of that size would.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"

struct KtTestCodecHeap : KtFailingPool {
  uint32_t limit = 1u << 26;

  KtTestCodecHeap() : KtFailingPool(KtMemorySystem::getDefault()) {}

  void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) override {
    if (size > limit) {
      KtError::setLast(KtErr::kNoMemory);
      return nullptr;
    }
    return KtFailingPool::allocateAlignedTagged(tag, tagValue, size, alignment);
  }
  KtIAllocPool* allocator() { return this; }
};
