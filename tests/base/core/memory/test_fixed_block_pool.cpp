// The fixed-block pool and its locked variant: which requests the blocks serve and which go to
// the parent, what the getters count, which bytes it writes, the area the parent refuses,
// threads on the locked pool.
#include "base/core/memory/kt_fixed_block_pool.h"
#include "base/core/memory/kt_locked_fixed_block_pool.h"
#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {
// Checks which requests a pool of equal 48-byte blocks serves itself and which it passes on,
// mostly by watching its parent. The parents wrap the default pool and count live blocks; one
// variant tells tagged from untagged calls, another fills fresh memory with a pattern. In leak
// checks on a parent that gave an area, the pool sits in an inner scope, because its destructor
// returns the area and the parent must outlive it. The last test runs the locked variant from four
// threads and then recounts its blocks.
constexpr uint32_t kBlock = 48;

// A parent that says which of its two allocation calls was taken.
class TagNotingPool : public KtFailingPool {
public:
  TagNotingPool() : KtFailingPool(KtMemorySystem::getDefault()) {}
  // Raises a flag around the base call so that the tagged override, entered again from it, leaves
  // the count alone. What remains in tagged is the tagged calls made from outside.
  void* allocateAligned(uint32_t size, uint32_t alignment) override {
    m_untagged = true;  // the wrapper's untagged call goes through its tagged one
    void* block = KtFailingPool::allocateAligned(size, alignment);
    m_untagged = false;
    return block;
  }
  void* allocateAlignedTagged(const char* tag, uint32_t tagValue, uint32_t size, uint32_t alignment) override {
    tagged += m_untagged ? 0 : 1;
    return KtFailingPool::allocateAlignedTagged(tag, tagValue, size, alignment);
  }
  int tagged = 0;

private:
  bool m_untagged = false;
};

// One script for every capacity: n blocks of the pool's size, one of another size, then back.
struct CapacityCase {
  uint32_t capacity;
  uint32_t taken;            // allocations of kBlock bytes
  // The excess of taken over capacity: 4 taken from a pool of 3 makes 1.
  uint32_t fromParent;       // how many of them the parent served
};
} // namespace

TEST(FixedBlockPool, BlocksThenTheParentWhateverTheCapacity) {
  const CapacityCase cases[] = {{0, 2, 2}, {1, 2, 1}, {3, 3, 0}, {3, 4, 1}};
  for (const CapacityCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "capacity " << c.capacity << ", taken " << c.taken);
    KtFailingPool parent(KtMemorySystem::getDefault());
    {
      KtFixedBlockPool pool(&parent, kBlock, c.capacity);
      EXPECT_STREQ(pool.getName(), "unknown");
      EXPECT_EQ(parent.liveBlocks(), c.capacity != 0 ? 1u : 0u) << "one area, or none";
      EXPECT_EQ(pool.getBaseAddress() == nullptr, c.capacity == 0);
      auto* base = static_cast<uint8_t*>(pool.getBaseAddress());
      std::vector<void*> blocks;
      // 48 is a multiple of 16, so blocks laid end to end from an aligned base all keep the
      // requested alignment.
      for (uint32_t i = 0; i < c.taken; ++i) blocks.push_back(pool.allocateAligned(kBlock, 16));
      // Stops at the capacity, since later blocks are the parent's and a pool of capacity 0 has no
      // base to compare with.
      for (uint32_t i = 0; i < c.taken && i < c.capacity; ++i)
        EXPECT_EQ(blocks[i], base + i * kBlock) << "ascending from the area's start";
      void* other = pool.allocateAligned(kBlock + 16, 16);  // another size: the parent even while blocks are free
      EXPECT_FALSE(pool.contains(other));
      const uint32_t used = c.taken - c.fromParent;
      // The area, the overflow blocks and other: with capacity 3 and 4 taken this is 1 + 1 + 1 =
      // 3.
      EXPECT_EQ(parent.liveBlocks(), (c.capacity != 0 ? 1u : 0u) + c.fromParent + 1);
      EXPECT_EQ(pool.getUsedSize(), used * kBlock) << "parent memory is not counted";
      EXPECT_EQ(pool.getFreeSize(), (c.capacity - used) * kBlock);
      EXPECT_EQ(pool.getCapacity(), c.capacity * kBlock);
      EXPECT_EQ(pool.getLargestFreeBlock(1), kBlock) << "also when none is free";
      EXPECT_EQ(pool.getAllocationSize(other), kBlock) << "for any pointer";
      EXPECT_EQ(pool.deallocate(other), 0);
      // Overflow starts once the blocks run out, so the back of the vector is a parent block, and
      // freeing it must leave the used slots as they were.
      if (c.fromParent != 0) {
        EXPECT_EQ(pool.deallocate(blocks.back()), 0);
        blocks.pop_back();
        EXPECT_EQ(pool.usedSlots(), used) << "a parent block goes back to the parent";
      }
      for (void* b : blocks) EXPECT_EQ(pool.deallocate(b), 0);
      EXPECT_EQ(pool.usedSlots(), 0u);
      EXPECT_EQ(parent.liveBlocks(), c.capacity != 0 ? 1u : 0u);
    }
    EXPECT_TRUE(ktPoolIsEmpty(parent));
  }
}

// Returned blocks are kept last in, first out: a goes back, then b, so b comes out before a.
TEST(FixedBlockPool, TheLastBlockGivenBackIsTheNextHandedOut) {
  KtFixedBlockPool pool(&KtMemorySystem::getDefault(), kBlock, 4);
  void* a = pool.allocateAligned(kBlock, 16);
  void* b = pool.allocateAligned(kBlock, 16);
  EXPECT_EQ(pool.deallocate(a), 0);
  EXPECT_EQ(pool.deallocate(b), 0);
  EXPECT_EQ(pool.allocateAligned(kBlock, 16), b);
  EXPECT_EQ(pool.allocateAligned(kBlock, 16), a);
  for (void* p : {a, b}) EXPECT_EQ(pool.deallocate(p), 0);
}

namespace {
// A parent whose new blocks hold a pattern, to see which bytes the pool wrote.
class PatternPool : public KtFailingPool {
public:
  PatternPool() : KtFailingPool(KtMemorySystem::getDefault()) {}
  void* allocateAligned(uint32_t size, uint32_t alignment) override {
    void* block = KtFailingPool::allocateAligned(size, alignment);
    if (block != nullptr) std::memset(block, 0xAB, size);
    return block;
  }
};

// Reads kBlock bytes, so the pointer must lead to at least one whole block.
bool holds(const void* block, uint8_t byte) {
  const auto* at = static_cast<const uint8_t*>(block);
  for (uint32_t i = 0; i < kBlock; ++i)
    if (at[i] != byte) return false;
  return true;
}
} // namespace

// A large pool costs resident memory only for the blocks it served: the rest is never written.
TEST(FixedBlockPool, BlocksAreClearedWhenFirstHandedOutAndTheRestIsNeverWritten) {
  PatternPool parent;
  {
    KtFixedBlockPool pool(&parent, kBlock, 4);
    auto* base = static_cast<uint8_t*>(pool.getBaseAddress());
    // The pattern survives construction, which shows that the free blocks are not chained through
    // their own memory at setup.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(holds(base + i * kBlock, 0xAB)) << "block " << i;
    void* a = pool.allocateAligned(kBlock, 16);
    void* b = pool.allocateAligned(kBlock, 16);
    EXPECT_TRUE(holds(a, 0) && holds(b, 0));
    EXPECT_TRUE(holds(base + 2 * kBlock, 0xAB) && holds(base + 3 * kBlock, 0xAB));
    // Dirties the block before it goes back. Zeroes are checked at a first hand-out; nothing is
    // asserted about the bytes of a reused block.
    std::memset(a, 0x11, kBlock);
    EXPECT_EQ(pool.deallocate(a), 0);
    // Given back first, then the untouched ones in address order, then the parent.
    void* taken[4];
    // With b still out, three blocks are free: a, which was returned, and blocks 2 and 3, still
    // untouched. The fourth request overflows to the parent, so the used slots are b plus three.
    for (void*& t : taken) t = pool.allocateAligned(kBlock, 16);
    EXPECT_EQ(taken[0], a);
    EXPECT_EQ(taken[1], base + 2 * kBlock);
    EXPECT_EQ(taken[2], base + 3 * kBlock);
    EXPECT_FALSE(pool.contains(taken[3]));
    EXPECT_EQ(pool.usedSlots(), 4u);
    EXPECT_EQ(pool.getFreeSize(), 0u);
    for (void* t : taken) EXPECT_EQ(pool.deallocate(t), 0);
    EXPECT_EQ(pool.deallocate(b), 0);
    EXPECT_EQ(pool.getFreeSize(), 4 * kBlock);
  }
  EXPECT_TRUE(ktPoolIsEmpty(parent));
}

TEST(FixedBlockPool, TaggedRequestsUseABlockWhileOneIsFreeElseTheParentsTaggedCall) {
  TagNotingPool parent;
  {
    // One block gives both states in turn. The 8-byte request comes while the block is free and
    // reaches the parent without its tag; once the block is taken, the next request reaches the
    // parent with its tag.
    KtFixedBlockPool pool(&parent, kBlock, 1);
    void* other = pool.allocateAlignedTagged("t", 1, 8, 8);
    EXPECT_FALSE(pool.contains(other));
    EXPECT_EQ(parent.tagged, 0) << "a block is free: the parent's untagged call";
    void* block = pool.allocateAlignedTagged("t", 1, kBlock, 16);
    EXPECT_TRUE(pool.contains(block));
    void* over = pool.allocateAlignedTagged("t", 1, kBlock, 16);
    EXPECT_EQ(parent.tagged, 1);
    for (void* p : {other, block, over}) EXPECT_EQ(pool.deallocate(p), 0);
  }
  EXPECT_TRUE(ktPoolIsEmpty(parent));
}

TEST(FixedBlockPool, UnsupportedOperationsAnswer1AndChangeNothing) {
  KtFixedBlockPool pool(&KtMemorySystem::getDefault(), kBlock, 2);
  // Held live so that a reset that did take effect would change the used count from 1.
  void* a = pool.allocateAligned(kBlock, 16);
  KtErrorScope scope;
  EXPECT_EQ(pool.reallocDown(a, 8), KtErr::kNotAllowed);
  EXPECT_EQ(pool.reset(), KtErr::kNotAllowed);
  EXPECT_EQ(pool.checkIntegrity(), KtErr::kNotAllowed);
  EXPECT_EQ(scope.code, KtErr::kNotAllowed);
  EXPECT_EQ(pool.usedSlots(), 1u);
  EXPECT_FALSE(pool.isThreadSafe());
  EXPECT_EQ(pool.deallocate(a), 0);
}

TEST(FixedBlockPool, StatisticsCountTheAreasSlotsOnlyAndItsPeak) {
  KtFixedBlockPool pool(&KtMemorySystem::getDefault(), kBlock, 3);
  void* a = pool.allocateAligned(kBlock, 16);
  void* b = pool.allocateAligned(kBlock, 16);
  ASSERT_EQ(pool.deallocate(a), 0);
  void* c = pool.allocateAligned(kBlock, 16);  // a's slot again: the peak stays 2
  void* d = pool.allocateAligned(kBlock, 16);
  void* e = pool.allocateAligned(kBlock, 16);  // the area is full: the parent's
  EXPECT_FALSE(pool.contains(e));
  KtPoolStatistics stats;
  ASSERT_EQ(pool.getStatistics(&stats), 0);
  // The slots given to a, b, c and d count, the parent's e does not. Frees follow the same rule:
  // the final freeCount is 4 although five pointers were deallocated.
  EXPECT_EQ(stats.allocationCount, 4u);
  EXPECT_EQ(stats.freeCount, 1u);
  EXPECT_EQ(stats.liveCount, 3u);
  // Slots in use go 1, 2, back to 1, then 2 and 3, which makes 3 * 48 = 144 bytes. Freeing
  // everything later does not lower it.
  EXPECT_EQ(stats.peakUsed, 3 * kBlock);
  for (void* p : {b, c, d, e}) EXPECT_EQ(pool.deallocate(p), 0);
  ASSERT_EQ(pool.getStatistics(&stats), 0);
  EXPECT_EQ(stats.liveCount, 0u);
  EXPECT_EQ(stats.freeCount, 4u);
  EXPECT_EQ(stats.peakUsed, 3 * kBlock);
  EXPECT_EQ(pool.getUsedSize(), 0u);
  EXPECT_EQ(pool.getFreeSize(), 3 * kBlock);
}

TEST(FixedBlockPool, ADestroyedPoolReturnsItsAreaWithBlocksStillOut) {
  KtFailingPool parent(KtMemorySystem::getDefault());
  {
    // The area goes back as one allocation whatever is still out, so pointers from the pool end
    // with it.
    KtFixedBlockPool pool(&parent, kBlock, 3);
    EXPECT_NE(pool.allocateAligned(kBlock, 16), nullptr);
    EXPECT_NE(pool.allocateAligned(kBlock, 16), nullptr);
  }
  EXPECT_TRUE(ktPoolIsEmpty(parent));
}

TEST(FixedBlockPool, AnAreaTheParentRefusesLeavesAPoolOfCapacityZero) {
  // The 0 makes the first allocation fail, which is the pool's area; the request further down is a
  // later one and succeeds.
  KtFailingPool parent(KtMemorySystem::getDefault(), 0);
  // Must exist before the pool, whose constructor writes the message.
  KtCaptureLog log;
  KtFixedBlockPool pool(&parent, kBlock, 8, "VYR_TEST");
  EXPECT_TRUE(log.contains("pool VYR_TEST: no memory for 8 slots"));
  EXPECT_EQ(pool.getBaseAddress(), nullptr);
  EXPECT_EQ(pool.getCapacity(), 0u);
  EXPECT_EQ(pool.slotCapacity(), 0u);
  void* p = pool.allocateAligned(kBlock, 16);
  ASSERT_NE(p, nullptr) << "the parent serves it";
  EXPECT_FALSE(pool.contains(p));
  EXPECT_EQ(pool.deallocate(p), 0);
  EXPECT_TRUE(ktPoolIsEmpty(parent));
}

TEST(FixedBlockPool, TheFailureSummaryOfAPoolWithoutBlocksGivesTheBlockAsLargest) {
  // Capacity, used and free are all 0 here, yet the largest block is reported as the fixed block
  // size, so the summary prints 48.
  KtFixedBlockPool pool(&KtMemorySystem::getDefault(), kBlock, 0);
  KtCaptureLog log;
  EXPECT_EQ(pool.reportError(KtErr::kNoMemory, nullptr, 0, nullptr, "full"), KtErr::kNoMemory);
  EXPECT_TRUE(log.contains("full\nPool     : unknown\nCapacity : 0 bytes\nUsed     : 0 bytes\nFree     : 0 bytes\n"
                           "Largest  : 48 bytes"));
}

TEST(LockedFixedBlockPool, CountsHoldUnderSeveralThreadsAllocatingAndFreeing) {
  constexpr uint32_t kThreads = 4;
  constexpr uint32_t kRounds = 2000;
  constexpr uint32_t kHeld = 8;  // each thread holds up to 8 at once: 32 > 24 blocks, so some overflow
  KtFailingPool parent(KtMemorySystem::getDefault());
  {
    KtLockedFixedBlockPool pool(&parent, kBlock, 24);
    EXPECT_TRUE(pool.isThreadSafe());
    std::vector<std::thread> threads;
    // Each thread writes its own element and the test reads them after the joins, so counting
    // needs no lock and no gtest check runs inside a thread.
    std::vector<int> wrong(kThreads, 0);
    // The index is captured by value because the loop variable moves on while the threads run.
    for (uint32_t t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        void* held[kHeld] = {};
        for (uint32_t r = 0; r < kRounds; ++r) {
          void*& slot = held[r % kHeld];
          // From the ninth round on, the slot holds a block taken eight rounds earlier. Its stamp
          // must still be this thread's number; another number means that two threads were given
          // the same block.
          if (slot != nullptr) wrong[t] += *static_cast<uint32_t*>(slot) != t || pool.deallocate(slot) != 0;
          slot = pool.allocateAligned(kBlock, 16);
          wrong[t] += slot == nullptr;
          if (slot != nullptr) *static_cast<uint32_t*>(slot) = t;  // a block handed to two threads shows above
        }
        for (void* p : held) wrong[t] += p != nullptr && pool.deallocate(p) != 0;
      });
    for (std::thread& thread : threads) thread.join();
    for (int w : wrong) EXPECT_EQ(w, 0);
    EXPECT_EQ(pool.usedSlots(), 0u);
    std::vector<void*> all;
    // Nothing is in use now, so 24 requests must be met from the area alone. A block lost in a
    // race would send one of them to the parent, and contains would answer false.
    for (uint32_t i = 0; i < 24; ++i) all.push_back(pool.allocateAligned(kBlock, 16));
    for (void* p : all) EXPECT_TRUE(pool.contains(p)) << "the free list still holds all 24 blocks";
    for (void* p : all) EXPECT_EQ(pool.deallocate(p), 0);
    EXPECT_EQ(parent.liveBlocks(), 1u) << "only the area";
  }
  EXPECT_TRUE(ktPoolIsEmpty(parent));
}
