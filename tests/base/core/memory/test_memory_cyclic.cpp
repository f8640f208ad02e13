// Cyclic pool: ring order, joined spans, wrap, empty and full states, bad frees.
#include "base/core/memory/kt_memory_cyclic.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
struct alignas(16) Ring {
  uint8_t bytes[256];
};
} // namespace

TEST(Cyclic, SpaceReturnsWhenTheOldestIsFreed) {
  Ring ring;
  KtMemoryCyclic pool(ring.bytes, sizeof(ring.bytes), KtPoolParams("queue"));
  void* a = pool.allocateAligned(16, 4);
  void* b = pool.allocateAligned(16, 4);
  void* c = pool.allocateAligned(16, 4);
  ASSERT_TRUE(a && b && c);
  const uint32_t used = pool.getUsedSize();
  EXPECT_EQ(used, 3u * 32u);
  EXPECT_EQ(pool.deallocate(b), 0);
  EXPECT_EQ(pool.getUsedSize(), used);  // B's span joined A's
  EXPECT_EQ(pool.deallocate(a), 0);
  EXPECT_EQ(pool.getUsedSize(), 32u);  // tail moved past B to C
  EXPECT_EQ(pool.deallocate(c), 0);
  EXPECT_EQ(pool.getUsedSize(), 0u);

  KtPoolStatistics stats;
  (void)pool.getStatistics(&stats);
  EXPECT_EQ(stats.allocationCount, 3u);  // counters survive the return to empty
  EXPECT_EQ(stats.freeCount, 3u);
  EXPECT_TRUE(ktPoolIsEmpty(pool));
  EXPECT_EQ(pool.allocateAligned(8, 4), a);  // empty again at the ring start
}

TEST(Cyclic, WrapsAroundAndFillsExactly) {
  Ring ring;
  KtMemoryCyclic pool(ring.bytes, sizeof(ring.bytes), KtPoolParams("queue"));
  std::vector<void*> blocks;
  for (int i = 0; i < 8; ++i) blocks.push_back(pool.allocateAligned(16, 4));  // 8 x 32 = the whole ring
  for (void* b : blocks) ASSERT_NE(b, nullptr);
  EXPECT_EQ(pool.getUsedSize(), 256u);
  EXPECT_EQ(pool.getFreeSize(), 0u);
  EXPECT_EQ(pool.allocateAligned(1, 1), nullptr);

  EXPECT_EQ(pool.deallocate(blocks[0]), 0);
  EXPECT_EQ(pool.deallocate(blocks[1]), 0);
  void* wrapped = pool.allocateAligned(40, 8);  // fits in the 64 bytes freed at the start
  EXPECT_EQ(wrapped, ring.bytes + 16);
  EXPECT_EQ(pool.getUsedSize(), 256u - 8u);  // head at 56, tail at 64
  for (size_t i = 2; i < blocks.size(); ++i) EXPECT_EQ(pool.deallocate(blocks[i]), 0);
  EXPECT_EQ(pool.deallocate(wrapped), 0);
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST(Cyclic, NoWrapWhileTheOldestIsAtTheStart) {
  Ring ring;
  KtMemoryCyclic pool(ring.bytes, sizeof(ring.bytes), KtPoolParams("queue"));
  void* first = pool.allocateAligned(16, 4);
  void* big = pool.allocateAligned(150, 4);
  ASSERT_TRUE(first && big);
  EXPECT_EQ(pool.deallocate(big), 0);  // joins the first span: the ring end stays taken
  KtErrorScope scope;
  EXPECT_EQ(pool.allocateAligned(100, 4), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_EQ(pool.deallocate(first), 0);
  EXPECT_NE(pool.allocateAligned(100, 4), nullptr);
}

TEST(Cyclic, BadFreesReportAndChangeNothing) {
  Ring ring;
  KtMemoryCyclic pool(ring.bytes, sizeof(ring.bytes), KtPoolParams("queue"));
  uint8_t* a = static_cast<uint8_t*>(pool.allocateAligned(16, 4));
  const uint32_t used = pool.getUsedSize();
  KtCaptureLog log;
  struct Case {
    void* address;
    KtErrorCode code;
    const char* text;
  };
  static uint8_t outside[4];
  const Case cases[] = {
      {a - KtMemoryCyclic::kHeaderSize, KtErr::kInvalid, "Memory not found in pool"},
      {a + 4, KtErr::kInvalid, "Memory not found in pool"},
      {outside, KtErr::kMissingObject, "Invalid address for this pool"},
  };
  for (const Case& c : cases) {
    KtErrorScope scope;
    EXPECT_EQ(pool.deallocate(c.address), c.code);
    EXPECT_EQ(scope.code, c.code);
    EXPECT_TRUE(log.contains(c.text));
    EXPECT_EQ(pool.getUsedSize(), used);
  }
  EXPECT_EQ(pool.deallocate(a), 0);
  EXPECT_EQ(pool.deallocate(a), KtErr::kInvalid);  // double free
  EXPECT_EQ(pool.deallocate(nullptr), 0);
}

TEST(Cyclic, AlignmentAndLargestBlock) {
  Ring ring;
  KtMemoryCyclic pool(ring.bytes, sizeof(ring.bytes), KtPoolParams("queue"));
  EXPECT_EQ(pool.getLargestFreeBlock(1), 256u - KtMemoryCyclic::kHeaderSize);
  void* a = pool.allocateAligned(3, 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
  EXPECT_EQ(pool.deallocate(a), 0);
}

TEST(Cyclic, EachFailingAllocationLeavesTheRingAsItWas) {
  Ring ring;
  KtMemoryCyclic pool(ring.bytes, sizeof(ring.bytes), KtPoolParams("queue"));
  ktRunWithEachAllocationFailing(
      pool,
      [](KtIAllocPool& p) -> KtErrorCode {
        void* blocks[4] = {};
        KtErrorCode code = 0;
        for (void*& b : blocks)
          if (!(b = p.allocateAligned(24, 8))) {
            code = KtErr::kNoMemory;
            break;
          }
        for (void* b : blocks)
          if (b) (void)p.deallocate(b);
        return code;
      },
      [&] { return ktPoolIsEmpty(pool); });
}
