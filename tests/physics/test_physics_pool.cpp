// The world's block pools: capacity, double release, foreign blocks, and the small-geometry
// multi-pool that makes its sub-pools on demand.
#include "base/core/memory/kt_memory_system.h"
#include "physics/kt_physics_pool.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A pool of capacity 0 is valid, not an error: it initialises with kOk, takes nothing from the
// heap and answers each request with null, so a caller can switch a kind of object off through its
// capacity.
TEST(PhysicsPoolTest, CapacityZeroHandsOutNothingAndAllocatesNothing) {
  KtFailingPool heap(KtMemorySystem::getDefault());
  {
    KtPhysicsPool pool(&heap, 0, 64, 16);
    EXPECT_EQ(pool.getInitResult(), KtErr::kOk);
    EXPECT_EQ(heap.liveBlocks(), 0u);
    EXPECT_EQ(pool.acquire(true), nullptr);
    EXPECT_EQ(pool.getUsed(), 0u);
  }
}

TEST(PhysicsPoolTest, BlocksComeInAddressOrderClearedAndAligned) {
  KtFailingPool heap(KtMemorySystem::getDefault());
  KtPhysicsPool pool(&heap, 3, 40, 16);
  EXPECT_EQ(pool.getStride(), 64u);  // 16-byte header + 40 bytes, padded to 16
  uint8_t* a = static_cast<uint8_t*>(pool.acquire(true));
  // Mixing both values of the flag shows that it does not change which block comes next.
  uint8_t* b = static_cast<uint8_t*>(pool.acquire(false));
  uint8_t* c = static_cast<uint8_t*>(pool.acquire(true));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(b - a, 64);
  EXPECT_EQ(c - b, 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  // Only the 40 bytes asked for are checked; the padding up to the stride is not part of the
  // promise.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(a[i], 0) << i;
  EXPECT_EQ(pool.acquire(true), nullptr) << "full";
  EXPECT_EQ(pool.getUsed(), 3u);
  EXPECT_EQ(pool.getPeak(), 3u);
  // The middle block is released, so its return below shows that a released block is reused from
  // wherever it lies and not just from the end.
  EXPECT_TRUE(pool.release(b, true));
  EXPECT_EQ(pool.acquire(true), b) << "the freed block is the next one out";
}

TEST(PhysicsPoolTest, ASecondReleaseAnswersFalseAndChangesNothing) {
  KtFailingPool heap(KtMemorySystem::getDefault());
  KtPhysicsPool pool(&heap, 4, 32, 16);
  void* a = pool.acquire(true);
  void* b = pool.acquire(true);
  EXPECT_TRUE(pool.release(a, true));
  // Linking the block into the free list twice would make the list point back to itself and hand
  // one block to two owners. The call has to notice that the block is already free and leave the
  // count at 1.
  EXPECT_FALSE(pool.release(a, true));
  EXPECT_EQ(pool.getUsed(), 1u);
  // The free list is intact: three blocks still come out, all distinct from b.
  std::vector<void*> out;
  // Four blocks less the one still held leave three. A damaged list would show here as a different
  // count or as a loop that does not end.
  for (void* p = pool.acquire(true); p != nullptr; p = pool.acquire(true)) out.push_back(p);
  EXPECT_EQ(out.size(), 3u);
  for (void* p : out) EXPECT_NE(p, b);
}

// Blocks are committed on first use: the order out is the released ones (last first), then the
// untouched ones by address, the same as one free list chained in address order would give.
TEST(PhysicsPoolTest, ReleasedBlocksComeOutBeforeUntouchedOnesAndUntouchedOnesAreNotOwned) {
  KtFailingPool heap(KtMemorySystem::getDefault());
  KtPhysicsPool pool(&heap, 6, 32, 16);
  uint8_t* block[6] = {};
  // Half of the six blocks are taken, so index 2 is the last one in use and index 3 has not been
  // touched yet.
  for (int i = 0; i < 3; ++i) block[i] = static_cast<uint8_t*>(pool.acquire(true));
  const ptrdiff_t stride = pool.getStride();
  EXPECT_FALSE(pool.owns(block[2] + stride)) << "never handed out";
  EXPECT_FALSE(pool.release(block[2] + stride, true));
  // A pattern written before the release shows later whether acquire clears a reused block.
  std::memset(block[0], 0x5A, 32);
  EXPECT_TRUE(pool.release(block[0], true));
  EXPECT_TRUE(pool.release(block[1], true));
  // (what comes out, as an index from the first block)
  const int order[] = {1, 0, 3, 4, 5};
  for (int expected : order) EXPECT_EQ(static_cast<uint8_t*>(pool.acquire(true)) - block[0], expected * stride);
  EXPECT_EQ(pool.acquire(true), nullptr);
  // Only a block's first use finds it zeroed. Code that takes a block from a pool with releases
  // must set each field itself.
  EXPECT_EQ(block[0][0], 0x5A) << "a reused block keeps what it held";
  const uint8_t* fresh = block[0] + 5 * stride;
  for (int i = 0; i < 32; ++i) EXPECT_EQ(fresh[i], 0) << i;
}

TEST(PhysicsPoolTest, ForeignPointersAreRefused) {
  KtFailingPool heap(KtMemorySystem::getDefault());
  KtPhysicsPool first(&heap, 2, 32, 16);
  // Both pools have the same shape, so nothing but the address can tell their blocks apart.
  KtPhysicsPool second(&heap, 2, 32, 16);
  void* a = first.acquire(true);
  int local = 0;
  EXPECT_FALSE(second.release(a, true));
  EXPECT_FALSE(first.release(&local, true));
  // Lying within the pool's storage is not enough: the pointer must be the start of a block, or
  // the header would be looked for in the wrong place.
  EXPECT_FALSE(first.release(static_cast<uint8_t*>(a) + 4, true)) << "inside a block";
  EXPECT_FALSE(first.release(nullptr, true));
  EXPECT_EQ(first.getUsed(), 1u);
}

TEST(PhysicsPoolTest, StorageThatCannotBeAllocatedIsReported) {
  // The second argument is the index of the allocation that fails, here the very first. The
  // constructor still completes, and the failure is read from getInitResult().
  KtFailingPool heap(KtMemorySystem::getDefault(), 0);
  KtPhysicsPool pool(&heap, 8, 32, 16);
  EXPECT_EQ(pool.getInitResult(), KtErr::kNoMemory);
  EXPECT_EQ(pool.acquire(true), nullptr);
}

TEST(PhysicsMultiPoolTest, ElevenSubPoolsOfNinetyOneFromAThousandInBlocksOfAHundred) {
  KtFailingPool heap(KtMemorySystem::getDefault());
  const uint32_t maxSmall = 1000;
  const int32_t blockSize = 100;
  // Integer division plus one rounds up to be sure of room: 1000 / 100 + 1 = 11 pools, then 1000 /
  // 11 + 1 = 90 + 1 = 91 blocks in each. The total of 1001 is just above the 1000 asked for.
  const uint32_t count = maxSmall / blockSize + 1;
  const uint32_t capacity = maxSmall / count + 1;
  KtPhysicsMultiPool pool(&heap, count, capacity, 48, 16);
  EXPECT_EQ(pool.getPoolCount(), 11u);
  EXPECT_EQ(pool.getPoolCapacity(), 91u);
  EXPECT_EQ(pool.getTotalCapacity(), 1001u);
  EXPECT_EQ(pool.getLivePools(), 0u) << "no sub-pool before the first block";
  std::vector<void*> blocks;
  for (void* p = pool.acquire(); p != nullptr; p = pool.acquire()) blocks.push_back(p);
  EXPECT_EQ(blocks.size(), 1001u);
  EXPECT_EQ(pool.getLivePools(), 11u);
  EXPECT_EQ(pool.getUsed(), 1001u);
  EXPECT_TRUE(pool.release(blocks[500]));
  EXPECT_FALSE(pool.release(blocks[500]));
  EXPECT_EQ(pool.getUsed(), 1000u);
  // All the other blocks are held, so the released one is the only answer possible; the multi-pool
  // has to find the sub-pool with the gap.
  EXPECT_EQ(pool.acquire(), blocks[500]);
  for (void* p : blocks) EXPECT_TRUE(pool.release(p));
  EXPECT_EQ(pool.getUsed(), 0u);
  // The peak is a high-water mark and stays when the blocks go back.
  EXPECT_EQ(pool.getPeak(), 1001u);
}

TEST(PhysicsMultiPoolTest, NoGrowMakesNoSubPool) {
  KtFailingPool heap(KtMemorySystem::getDefault());
  KtPhysicsMultiPool pool(&heap, 2, 4, 32, 16);
  // With growth off and no sub-pool made yet there is nowhere to take a block from. Switching it
  // on again makes the next request succeed.
  pool.setNoGrow(true);
  EXPECT_EQ(pool.acquire(), nullptr);
  EXPECT_EQ(pool.getLivePools(), 0u);
  pool.setNoGrow(false);
  EXPECT_NE(pool.acquire(), nullptr);
  EXPECT_EQ(pool.getLivePools(), 1u);
}

TEST(PhysicsMultiPoolTest, ASubPoolThatCannotBeMadeGivesNullAndLeavesNothing) {
  // Allocation 0 is the sub-pool array; 1 the sub-pool object, 2 its storage.
  for (int64_t n = 1; n <= 2; ++n) {
    KtFailingPool heap(KtMemorySystem::getDefault(), n);
    {
      KtPhysicsMultiPool pool(&heap, 2, 4, 32, 16);
      EXPECT_EQ(pool.acquire(), nullptr) << n;
      EXPECT_EQ(pool.getLivePools(), 0u) << n;
      EXPECT_EQ(pool.getUsed(), 0u) << n;
      // For n = 2 the sub-pool object was already allocated when its storage failed, so it has to
      // be given back before null is returned.
      EXPECT_EQ(heap.liveBlocks(), 1u) << n << ": only the array is held";
      // Only the allocation with index n fails. The retry uses later indices and gets through,
      // which also shows that the failed attempt left no half-made entry behind.
      EXPECT_NE(pool.acquire(), nullptr) << n << ": a later try succeeds";
    }
    EXPECT_EQ(heap.liveBlocks(), 0u) << n;
  }
}

} // namespace
