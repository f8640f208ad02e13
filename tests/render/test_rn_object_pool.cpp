// The renderer's object pools: slots for objects of the pooled size, the parent for everything
// else, releases back where the block came from, and the sizes the pool reports.
#include "base/core/memory/kt_memory_system.h"
#include "render/kt_rn_object_pool.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the size matters to the pool: each slot takes 24 bytes, so 16 slots need 384 bytes and slot
// i starts at byte i * 24.
struct Proxy24 {
  uint8_t bytes[24];
};

class RnObjectPool : public ::testing::Test {
protected:
  // Counts the blocks that the pools built over it hold. As a fixture member it outlives pools
  // declared inside a test, so they can still give their buffers back to it.
  KtFailingPool parent{KtMemorySystem::getDefault()};
};

} // namespace

TEST_F(RnObjectPool, ANewPoolOfSixteenSlotsOfTwentyFourBytesHasThemAllFree) {
  KtRnObjectPool<Proxy24> pool(&parent, 16, "KtRnProxyObject");
  EXPECT_STREQ(pool.getName(), "KtRnProxyObject");
  EXPECT_EQ(pool.getFreeSize(), 384u);
  EXPECT_EQ(pool.getUsedSize(), 0u);
  EXPECT_EQ(pool.getCapacity(), 384u);
  // All 384 bytes are free, but one allocation gets at most one slot, so the largest block is 24
  // and not the free total.
  EXPECT_EQ(pool.getLargestFreeBlock(16), 24u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pool.getBaseAddress()) % 16, 0u);
  EXPECT_EQ(parent.liveBlocks(), 1u);  // the slot buffer, one allocation
}

TEST_F(RnObjectPool, SlotsAreHandedOutInAddressOrderAndReused) {
  KtRnObjectPool<Proxy24> pool(&parent, 4, "pool");
  auto* base = static_cast<uint8_t*>(pool.getBaseAddress());
  std::vector<void*> slots;
  for (int i = 0; i < 4; ++i) {
    slots.push_back(pool.allocateAligned(24, 4));
    EXPECT_EQ(slots.back(), base + i * 24);
    EXPECT_TRUE(pool.contains(slots.back()));
  }
  EXPECT_EQ(pool.usedSlots(), 4u);
  EXPECT_EQ(pool.getFreeSize(), 0u);
  ASSERT_EQ(pool.deallocate(slots[2]), 0);
  EXPECT_EQ(pool.allocateAligned(24, 4), slots[2]);  // the last released comes back first
  for (void* s : slots) ASSERT_EQ(pool.deallocate(s), 0);
  EXPECT_EQ(pool.usedSlots(), 0u);
  KtPoolStatistics stats;
  ASSERT_EQ(pool.getStatistics(&stats), 0);
  // Four slots and then slot 2 again make 5 allocations; the early release of slot 2 and the
  // loop's four make 5 releases.
  EXPECT_EQ(stats.allocationCount, 5u);
  EXPECT_EQ(stats.freeCount, 5u);
}

TEST_F(RnObjectPool, OtherSizesAndAFullPoolGoToTheParentAndBackThere) {
  KtRnObjectPool<Proxy24> pool(&parent, 1, "pool");
  void* other = pool.allocateAligned(32, 8);  // free slots do not serve another size
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(pool.contains(other));
  EXPECT_EQ(parent.liveBlocks(), 2u);
  void* slot = pool.allocateAligned(24, 8);
  void* overflow = pool.allocateAligned(24, 8);  // the pool is full now
  ASSERT_NE(overflow, nullptr);
  EXPECT_TRUE(pool.contains(slot));
  EXPECT_FALSE(pool.contains(overflow));
  // Taking the slot added nothing here: the three blocks are the slot buffer, the 32-byte block
  // and the overflow.
  EXPECT_EQ(parent.liveBlocks(), 3u);
  ASSERT_EQ(pool.deallocate(overflow), 0);  // to the parent, not the free list
  ASSERT_EQ(pool.deallocate(other), 0);
  EXPECT_EQ(parent.liveBlocks(), 1u);
  EXPECT_EQ(pool.usedSlots(), 1u);
  ASSERT_EQ(pool.deallocate(slot), 0);
  EXPECT_EQ(pool.usedSlots(), 0u);
}

TEST_F(RnObjectPool, CapacityZeroSendsEverythingToTheParent) {
  KtRnObjectPool<Proxy24> pool(&parent, 0, "empty");
  // With no slots the pool asks its parent for no buffer, so the live count starts at 0 and then
  // follows the caller's blocks alone.
  EXPECT_EQ(pool.getBaseAddress(), nullptr);
  EXPECT_EQ(parent.liveBlocks(), 0u);
  void* block = pool.allocateAligned(24, 8);
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(pool.contains(block));
  EXPECT_EQ(parent.liveBlocks(), 1u);
  ASSERT_EQ(pool.deallocate(block), 0);
  EXPECT_EQ(parent.liveBlocks(), 0u);
}

TEST_F(RnObjectPool, UnsupportedOperationsAnswerOneAndARefusedBufferLeavesAParentOnlyPool) {
  KtRnObjectPool<Proxy24> pool(&parent, 2, "pool");
  EXPECT_EQ(pool.reset(), KtErr::kNotAllowed);
  EXPECT_EQ(pool.reallocDown(pool.getBaseAddress(), 8), KtErr::kNotAllowed);
  EXPECT_EQ(pool.checkIntegrity(), KtErr::kNotAllowed);
  KtCaptureLog log;
  KtFailingPool refusing(KtMemorySystem::getDefault(), 0);
  KtRnObjectPool<Proxy24> starved(&refusing, 8, "starved");
  // A refused buffer leaves the pool as if it had been made with capacity 0, and construction
  // itself does not fail.
  EXPECT_EQ(starved.getCapacity(), 0u);
  EXPECT_TRUE(log.contains("no memory for 8 slots")) << log.text();
  void* block = starved.allocateAligned(24, 8);  // only the parent's first allocation failed
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(starved.contains(block));
  ASSERT_EQ(starved.deallocate(block), 0);
  // The starved pool is still alive here, so a count of 0 also shows that it holds no slot buffer.
  EXPECT_EQ(refusing.liveBlocks(), 0u);
}

TEST_F(RnObjectPool, EveryBlockIsBackWhenThePoolGoes) {
  {
    // The inner block ends the pool's life before the count is read, so its destructor must have
    // returned the slot buffer by then.
    KtRnObjectPool<Proxy24> pool(&parent, 8, "pool");
    void* a = pool.allocateAligned(24, 8);
    ASSERT_EQ(pool.deallocate(a), 0);
  }
  EXPECT_EQ(parent.liveBlocks(), 0u);
}
