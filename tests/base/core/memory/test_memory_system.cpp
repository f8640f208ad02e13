// The system pool and the process-wide default pool.
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_system_alloc.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace {
// Per page of [block, block + bytes): 1 when resident, 0 when never written; empty when the
// range is no longer mapped.
std::vector<int> residentPages(void* block, size_t bytes) {
  const size_t page = KtSystemAlloc::pageSize();
  // Rounds up, since mincore fills one byte for each page the range touches. With 4096-byte pages,
  // 4097 bytes need (4097 + 4095) / 4096 = 2 entries.
  std::vector<unsigned char> bits((bytes + page - 1) / page);
  // Any failure gives the empty result. mincore also fails when block is not page-aligned, so
  // callers must pass the start of a page or "unmapped" would be a false answer.
  if (mincore(block, bytes, bits.data()) != 0) return {};
  std::vector<int> out;
  // Linux defines just the lowest bit of each byte, so the others are masked off.
  for (unsigned char b : bits) out.push_back(b & 1);
  return out;
}
} // namespace

TEST(SystemAlloc, HonoursAlignment) {
  // 24 is not a multiple of 16, 64 or 4096, so the alignment has to hold for sizes that do not
  // divide by it.
  for (uint32_t alignment : {1u, 2u, 4u, 16u, 64u, 4096u}) {
    void* block = KtSystemAlloc::allocate(24, alignment);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << alignment;
    KtSystemAlloc::free(block);
  }
  KtSystemAlloc::free(nullptr);
}

// Pool reservations: whole pages with no header beside them, committed only where written, and
// given back to the kernel whole.
TEST(SystemAlloc, WholePagesAreCommittedOnlyWhereWritten) {
  const size_t page = KtSystemAlloc::pageSize();
  // One byte past five pages rounds up to six, which is why the checks below cover 6 * page.
  auto* block = static_cast<char*>(KtSystemAlloc::allocatePages(5 * page + 1));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % page, 0u);
  // Must come before the writes, because the first write to a page makes it resident.
  EXPECT_EQ(residentPages(block, 6 * page), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  // Offset 2 * page + 7 falls in page 2, and 6 * page - 1 is the last byte of page 5. These are
  // the two entries expected to turn to 1.
  block[2 * page + 7] = 1;
  block[6 * page - 1] = 1;  // the rounded-up tail is the block's too
  EXPECT_EQ(residentPages(block, 6 * page), (std::vector<int>{0, 0, 1, 0, 0, 1}));
  EXPECT_TRUE(KtSystemAlloc::freePages(block));
  // The stale address may still be passed, as mincore looks up the mapping and does not read the
  // memory.
  EXPECT_TRUE(residentPages(block, 6 * page).empty()) << "unmapped whole";
  EXPECT_FALSE(KtSystemAlloc::freePages(block)) << "given back once";

  // Page-aligned on purpose: freePages cannot tell the two kinds of block apart by alignment.
  // After the refusal the block is still owned here and has to go back through free.
  void* heapBlock = KtSystemAlloc::allocate(2 * static_cast<uint32_t>(page), static_cast<uint32_t>(page));
  ASSERT_NE(heapBlock, nullptr);
  EXPECT_FALSE(KtSystemAlloc::freePages(heapBlock)) << "a C-heap block is not a page block";
  KtSystemAlloc::free(heapBlock);
  EXPECT_FALSE(KtSystemAlloc::freePages(nullptr));
  EXPECT_EQ(KtSystemAlloc::allocatePages(0), nullptr);
}

TEST(SystemPool, WholePagePoolsLeaveTheirBlocksUntouched) {
  const size_t page = KtSystemAlloc::pageSize();
  KtMemorySystem pool(KtPoolParams("pages"), true, true);
  void* reserved = pool.allocateAligned(static_cast<uint32_t>(16 * page), 16);
  ASSERT_NE(reserved, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(reserved) % page, 0u);
  // Sixteen zeros mean the pool itself wrote nothing into the block, neither a header nor a fill.
  // A single stray byte would turn one entry to 1.
  EXPECT_EQ(residentPages(reserved, 16 * page), std::vector<int>(16, 0));
  // alignments past a page's go to the C heap, which can honour them
  const uint32_t wide = static_cast<uint32_t>(4 * page);
  void* aligned = pool.allocateAligned(100, wide);
  ASSERT_NE(aligned, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % wide, 0u);
  // Blocks of both kinds are live at this point and deallocate gets just a pointer, so the pool
  // has to find out for itself where each one goes back.
  EXPECT_EQ(pool.deallocate(aligned), 0);
  EXPECT_EQ(pool.deallocate(reserved), 0);
  EXPECT_TRUE(residentPages(reserved, 16 * page).empty());
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST(SystemPool, AnswersUnboundedSizesWhateverItHolds) {
  KtMemorySystem pool(KtPoolParams("sys"));
  void* a = pool.allocateAligned(1000, 8);
  void* b = pool.allocateAlignedTagged("test", 3, 50, 64);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
  // The largest 32-bit value stands for "no bound". It does not shrink although two blocks are
  // held, and the used size stays 0.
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
  // Freeing null succeeds but is not counted, so freeCount is 2 below, not 3.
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
    // The 0 is no measured size: the code in the scope is what marks the question as refused. The
    // same goes for the false from contains below.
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
  // Fetched before the threads start, so they share an instance that already exists.
  KtMemorySystem& first = KtMemorySystem::getDefault();
  // Sized up front so that each thread writes its own element without a lock and the vector does
  // not move while they run.
  std::vector<KtMemorySystem*> seen(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // t is captured by value because the loop goes on changing it; the rest is captured by
      // reference and outlives the threads, which are joined below.
      seen[t] = &KtMemorySystem::getDefault();
      for (int i = 0; i < 200; ++i) (void)seen[t]->deallocate(seen[t]->allocateAligned(16, 4));
    });
  for (auto& t : threads) t.join();
  for (KtMemorySystem* p : seen) EXPECT_EQ(p, &first);
  EXPECT_TRUE(first.isThreadSafe());
  EXPECT_STREQ(first.getName(), "unknown");
  EXPECT_EQ(first.getFlags(), 0u);
}
