// Alloc-only pool: bump allocation, alignment waste, failure without change, reset.
#include "base/core/memory/kt_memory_alloc_only.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Checks a pool that moves one offset forward through a caller's buffer and takes memory back just
// by a full reset. The aligned backing makes the padding in the first test predictable, so offsets
// and waste can be compared with fixed numbers. The last test fails the allocations of a small
// scenario in turn and resets the pool between runs.
struct alignas(16) Backing {
  uint8_t bytes[128];
};
} // namespace

TEST(AllocOnly, AlignsCountsWasteAndFailsWithoutChange) {
  Backing backing;
  uint8_t* buffer = backing.bytes + 4;  // 4 bytes after a 16-byte boundary
  KtMemoryAllocOnly pool(buffer, 100, KtPoolParams("scratch"));
  void* a = pool.allocateAligned(10, 16);
  // Offset 12 is byte 16 of the backing. The block ends at 22, and the 12 skipped bytes count both
  // as used and as waste.
  EXPECT_EQ(a, buffer + 12);
  KtPoolStatistics stats;
  (void)pool.getStatistics(&stats);
  EXPECT_EQ(stats.wastedBytes, 12u);
  EXPECT_EQ(pool.getUsedSize(), 22u);
  EXPECT_EQ(stats.peakUsed, 22u);

  KtCaptureLog log;
  KtErrorScope scope;
  // From 22, alignment 4 moves the start to 24, and 24 + 80 = 104 passes the capacity of 100.
  EXPECT_EQ(pool.allocateAligned(80, 4), nullptr);  // would end at offset 104
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_TRUE(log.contains("Not enough free memory to allocate 80 byes (alignment 4)"));
  EXPECT_EQ(pool.getUsedSize(), 22u);
  // Added to 22 in 32 bits, this size wraps to 6, which a plain end check would accept.
  EXPECT_EQ(pool.allocateAligned(0xFFFFFFF0u, 1), nullptr);  // no wrap-around past the end

  EXPECT_EQ(pool.getLargestFreeBlock(1), 78u);
  // The next 16-byte boundary is offset 28, so 72 bytes remain.
  EXPECT_EQ(pool.getLargestFreeBlock(16), 100u - 28u);
  EXPECT_EQ(pool.reset(), 0);
  (void)pool.getStatistics(&stats);
  EXPECT_EQ(stats.allocationCount, 0u);
  EXPECT_EQ(pool.allocateAligned(100, 1), buffer);
}

TEST(AllocOnly, UnsupportedOperationsAnswerOneAndChangeNothing) {
  uint8_t buffer[64];
  KtMemoryAllocOnly pool(buffer, sizeof(buffer), KtPoolParams("scratch"));
  void* a = pool.allocateAligned(8, 4);
  KtErrorScope scope;
  EXPECT_EQ(pool.deallocate(a), KtErr::kNotAllowed);
  EXPECT_EQ(pool.reallocDown(a, 4), KtErr::kNotAllowed);
  EXPECT_EQ(pool.getAllocationSize(a), 0u);
  EXPECT_EQ(pool.checkIntegrity(), KtErr::kNotAllowed);
  EXPECT_EQ(scope.code, KtErr::kNotAllowed);
  // The array may start at any address, so the expected use is taken from where the block landed,
  // padding included.
  EXPECT_EQ(pool.getUsedSize(), static_cast<uint32_t>(static_cast<uint8_t*>(a) + 8 - buffer));
  EXPECT_TRUE(pool.contains(buffer + 63));
  EXPECT_FALSE(pool.contains(buffer + 64));
  EXPECT_EQ(pool.getBaseAddress(), buffer);
  EXPECT_EQ(pool.getCapacity(), 64u);
}

TEST(AllocOnly, ScenarioOverAFailingPoolReturns12EachTime) {
  uint8_t buffer[256];
  KtMemoryAllocOnly pool(buffer, sizeof(buffer), KtPoolParams("scratch"));
  (void)pool.reset();
  const int64_t total = ktRunWithEachAllocationFailing(
      pool,
      [](KtIAllocPool& p) -> KtErrorCode {
        for (int i = 0; i < 3; ++i)
          if (!p.allocateAligned(16, 8)) return KtErr::kNoMemory;
        return 0;
      },
      [&] {
        // the scenario's blocks stay in an alloc-only pool; forget them for the next run
        (void)pool.reset();
        return ::testing::AssertionSuccess();
      },
      false);
  EXPECT_EQ(total, 3);
}
