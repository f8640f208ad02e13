// Failure injection and zero-usage checks for pool scenarios.
#include "support/kt_failing_pool.h"

// Wraps a real pool and refuses one chosen allocation, so a test can see how code copes with
// running out of memory. Allocations pass through refuse() first and are then forwarded to the
// target, while successful ones and their frees are counted here. The sweep at the end re-arms one
// such pool for each position in turn.
KtFailingPool::KtFailingPool(KtIAllocPool& target, int64_t failAt)
    : KtIAllocPool(KtPoolParams("failing")), m_target(target), m_failAt(failAt) {}

void KtFailingPool::failAt(int64_t n) {
  m_failAt = n;
  m_seen = 0;
  m_injected = false;
  m_statistics = KtPoolStatistics();
}

bool KtFailingPool::refuse() {
  // Positions count from zero, and the counter moves on after a refusal, so just one request fails
  // per arming.
  const bool now = m_seen == m_failAt;
  ++m_seen;
  if (now) m_injected = true;
  return now;
}

void* KtFailingPool::allocateAligned(uint32_t size, uint32_t alignment) {
  return allocateAlignedTagged("unknown", 0, size, alignment);
}

void* KtFailingPool::allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) {
  if (refuse()) {
    KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  void* block = m_target.allocateAlignedTagged(tag, tagValue, size, alignment);
  if (block) countAllocation();
  return block;
}

KtErrorCode KtFailingPool::reallocDown(void* block, uint32_t newSize) { return m_target.reallocDown(block, newSize); }

KtErrorCode KtFailingPool::deallocate(void* block) {
  KtErrorCode code = m_target.deallocate(block);
  // A null block or a failed free is not counted, which keeps the live count true.
  if (block && code == 0) countFree();
  return code;
}

KtErrorCode KtFailingPool::reset() {
  m_statistics = KtPoolStatistics();
  return m_target.reset();
}

::testing::AssertionResult ktPoolIsEmpty(KtIAllocPool& pool) {
  KtPoolStatistics stats;
  (void)pool.getStatistics(&stats);
  if (stats.liveCount != 0)
    return ::testing::AssertionFailure() << pool.getName() << " still holds " << stats.liveCount << " blocks";
  if (pool.getUsedSize() != 0)
    return ::testing::AssertionFailure() << pool.getName() << " still uses " << pool.getUsedSize() << " bytes";
  if (stats.allocationCount != stats.freeCount)
    return ::testing::AssertionFailure() << pool.getName() << " made " << stats.allocationCount << " allocations but "
                                         << stats.freeCount << " frees";
  return ::testing::AssertionSuccess();
}

// A scenario with two allocations runs three times: refused at 0, refused at 1, then complete. The
// complete run ends the sweep and gives the result.
int64_t ktRunWithEachAllocationFailing(KtIAllocPool& target, const std::function<KtErrorCode(KtIAllocPool&)>& scenario,
                                       const std::function<::testing::AssertionResult()>& unchanged, bool mustFree,
                                       int64_t limit) {
  KtFailingPool failing(target);
  for (int64_t n = 0; n < limit; ++n) {
    failing.failAt(n);
    KtErrorCode code = scenario(failing);
    if (!failing.injected()) {
      EXPECT_EQ(code, 0) << "the run without a refusal failed";
      return failing.allocationsSeen();
    }
    EXPECT_EQ(code, KtErr::kNoMemory) << "allocation " << n << " refused";
    EXPECT_TRUE(unchanged()) << "allocation " << n << " refused";
    if (mustFree) {
      EXPECT_EQ(failing.liveBlocks(), 0u) << "allocation " << n << " refused: blocks not given back";
    }
    // HasFailure covers the whole current test, so an earlier failure also stops the sweep here.
    if (::testing::Test::HasFailure()) return -1;
  }
  ADD_FAILURE() << "scenario still allocating after " << limit << " allocations";
  return -1;
}
