// A pool that forwards to a target the test can change, so that a structure built earlier can
// have its later allocations refused by an allocation-failure walk.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"

class KtSwitchPool : public KtIAllocPool {
public:
  explicit KtSwitchPool(KtIAllocPool* target) : KtIAllocPool(KtPoolParams("switch")), target(target) {}

  void* allocateAligned(uint32_t size, uint32_t alignment) override { return target->allocateAligned(size, alignment); }
  void* allocateAlignedTagged(const char* tag, uint32_t value, uint32_t size, uint32_t alignment) override {
    return target->allocateAlignedTagged(tag, value, size, alignment);
  }
  [[nodiscard]] KtErrorCode reallocDown(void* block, uint32_t newSize) override { return target->reallocDown(block, newSize); }
  // Frees go to the pool the block came from: every target forwards to one heap.
  [[nodiscard]] KtErrorCode deallocate(void* block) override { return target->deallocate(block); }
  [[nodiscard]] KtErrorCode reset() override { return target->reset(); }
  void* getBaseAddress() override { return target->getBaseAddress(); }
  uint32_t getCapacity() override { return target->getCapacity(); }
  uint32_t getFreeSize() override { return target->getFreeSize(); }
  uint32_t getUsedSize() override { return target->getUsedSize(); }
  uint32_t getLargestFreeBlock(uint32_t alignment) override { return target->getLargestFreeBlock(alignment); }
  uint32_t getAllocationSize(const void* block) override { return target->getAllocationSize(block); }
  [[nodiscard]] KtErrorCode checkIntegrity() override { return target->checkIntegrity(); }
  bool isThreadSafe() override { return false; }
  bool contains(const void* address) override { return target->contains(address); }

  KtIAllocPool* target;
};
