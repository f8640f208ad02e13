// The system pool and the process-wide default pool.
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_system_alloc.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

TEST(SystemAlloc, HonoursAlignment) {
  for (uint32_t alignment : {1u, 2u, 4u, 16u, 64u, 4096u}) {
    void* block = KtSystemAlloc::allocate(24, alignment);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << alignment;
    KtSystemAlloc::free(block);
  }
  KtSystemAlloc::free(nullptr);
}

TEST(SystemPool, AnswersUnboundedSizesWhateverItHolds) {
  KtMemorySystem pool(KtPoolParams("sys"));
  void* a = pool.allocateAligned(1000, 8);
  void* b = pool.allocateAlignedTagged("test", 3, 50, 64);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
  EXPECT_EQ(pool.getCapacity(), 0xFFFFFFFFu);
  EXPECT_EQ(pool.getFreeSize(), 0xFFFFFFFFu);
  EXPECT_EQ(pool.getLargestFreeBlock(16), 0xFFFFFFFFu);
  EXPECT_EQ(pool.getUsedSize(), 0u);
  EXPECT_EQ(pool.getBaseAddress(), nullptr);
  EXPECT_EQ(pool.reallocDown(a, 10), 0);
  EXPECT_FALSE(pool.isThreadSafe());

  KtPoolStatistics stats;
  (void)pool.getStatistics(&stats);
  EXPECT_EQ(stats.allocationCount, 2u);
  EXPECT_EQ(stats.liveCount, 2u);
  EXPECT_EQ(stats.peakUsed, 0u);  // no sizes measured

  EXPECT_EQ(pool.deallocate(a), 0);
  EXPECT_EQ(pool.deallocate(b), 0);
  EXPECT_EQ(pool.deallocate(nullptr), 0);
  EXPECT_TRUE(ktPoolIsEmpty(pool));
  (void)pool.getStatistics(&stats);
  EXPECT_EQ(stats.freeCount, 2u);
}

TEST(SystemPool, UnsupportedQueriesAnswerOne) {
  KtMemorySystem pool(KtPoolParams("sys"));
  int local = 0;
  struct Case {
    const char* what;
    KtErrorCode code;
  };
  {
    KtErrorScope scope;
    EXPECT_EQ(pool.getAllocationSize(&local), 0u);
    EXPECT_EQ(scope.code, KtErr::kNotAllowed);
  }
  {
    KtErrorScope scope;
    EXPECT_FALSE(pool.contains(&local));
    EXPECT_EQ(scope.code, KtErr::kNotAllowed);
  }
  EXPECT_EQ(pool.checkIntegrity(), KtErr::kNotAllowed);
  EXPECT_EQ(pool.reset(), 0);
}

TEST(SystemPool, DefaultIsOneThreadSafeInstance) {
  KtMemorySystem& first = KtMemorySystem::getDefault();
  std::vector<KtMemorySystem*> seen(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      seen[t] = &KtMemorySystem::getDefault();
      for (int i = 0; i < 200; ++i) (void)seen[t]->deallocate(seen[t]->allocateAligned(16, 4));
    });
  for (auto& t : threads) t.join();
  for (KtMemorySystem* p : seen) EXPECT_EQ(p, &first);
  EXPECT_TRUE(first.isThreadSafe());
  EXPECT_STREQ(first.getName(), "unknown");
  EXPECT_EQ(first.getFlags(), 0u);
}
