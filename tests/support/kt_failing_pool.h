// Test fixture support for pools: a wrapper pool that forwards to another pool and refuses
// allocation N (Lua memerr style), and the check that a pool is back to zero usage.
#pragma once

#include "base/core/memory/kt_ialloc_pool.h"

#include <gtest/gtest.h>

#include <functional>

// Forwards every operation to its target and counts its own live blocks, so it also shows
// that a scenario gave back everything it took through it.
class KtFailingPool : public KtIAllocPool {
public:
  static constexpr int64_t kNever = -1;

  explicit KtFailingPool(KtIAllocPool& target, int64_t failAt = kNever);

  // Allocation number n (0-based, counted since the last arm) answers null with 12.
  void failAt(int64_t n);  // also clears the wrapper's own counts
  int64_t allocationsSeen() const { return m_seen; }
  bool injected() const { return m_injected; }
  // Blocks taken through this wrapper and not yet given back.
  uint32_t liveBlocks() const { return m_statistics.liveCount; }

  void* allocateAligned(uint32_t size, uint32_t alignment) override;
  void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) override;
  [[nodiscard]] KtErrorCode reallocDown(void* block, uint32_t newSize) override;
  [[nodiscard]] KtErrorCode deallocate(void* block) override;
  [[nodiscard]] KtErrorCode reset() override;
  void* getBaseAddress() override { return m_target.getBaseAddress(); }
  uint32_t getCapacity() override { return m_target.getCapacity(); }
  uint32_t getFreeSize() override { return m_target.getFreeSize(); }
  uint32_t getUsedSize() override { return m_target.getUsedSize(); }
  uint32_t getLargestFreeBlock(uint32_t alignment) override { return m_target.getLargestFreeBlock(alignment); }
  uint32_t getAllocationSize(const void* block) override { return m_target.getAllocationSize(block); }
  [[nodiscard]] KtErrorCode checkIntegrity() override { return m_target.checkIntegrity(); }
  bool isThreadSafe() override { return false; }
  bool contains(const void* address) override { return m_target.contains(address); }

private:
  bool refuse();

  KtIAllocPool& m_target;
  int64_t m_failAt;
  int64_t m_seen = 0;
  bool m_injected = false;
};

// Success when the pool holds no live block (and measures no used bytes).
::testing::AssertionResult ktPoolIsEmpty(KtIAllocPool& pool);

// Runs scenario with allocation 0, 1, 2, ... refused until a run sees no refusal. Each
// refused run must return 12 and leave state as it was (checked by unchanged), and must give
// back every block it took (unless mustFree is false, for pools that only free by reset).
// Answers the number of allocations of the full run, -1 after a failed expectation.
int64_t ktRunWithEachAllocationFailing(KtIAllocPool& target, const std::function<KtErrorCode(KtIAllocPool&)>& scenario,
                                       const std::function<::testing::AssertionResult()>& unchanged,
                                       bool mustFree = true, int64_t limit = 10000);
