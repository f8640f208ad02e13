// Slot pool (layout, LIFO reuse, bad frees) and the bucket pool's routing.
#include "base/core/memory/kt_address_space.h"
#include "base/core/memory/kt_locked_pool.h"
#include "base/core/memory/kt_memory_bucket.h"
#include "base/core/memory/kt_memory_slot.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {
// A slot pool in the memory-map layout: slots, then the index array at the next multiple of 4.
struct MappedSlots {
  std::vector<uint32_t> storage;
  std::unique_ptr<KtMemorySlot> pool;
  MappedSlots(uint32_t size, uint32_t slotSize, uint32_t flags = 0) : storage((size + 3) / 4) {
    const uint32_t count = KtMemorySlot::slotCountFor(size, slotSize);
    auto* base = reinterpret_cast<uint8_t*>(storage.data());
    KtSlotPoolParams params(flags, "slots", 0);
    params.count = count;
    params.slotSize = slotSize;
    params.indexArray = reinterpret_cast<uint32_t*>(base + (count * slotSize + 3) / 4 * 4);
    pool = std::make_unique<KtMemorySlot>(params, base, count * slotSize);
  }
  uint8_t* slot(uint32_t i) const { return static_cast<uint8_t*>(pool->getBaseAddress()) + i * pool->getSlotSize(); }
};
} // namespace

TEST(SlotPool, LayoutGivesTheSlotCount) {
  MappedSlots s(1024, 60);
  EXPECT_EQ(s.pool->getSlotCount(), 15u);
  EXPECT_EQ(s.pool->getCapacity(), 900u);
  EXPECT_STREQ(s.pool->getType()->shortName, "SlotPool");
}

TEST(SlotPool, HandsOutInOrderAndReusesTheLastFreed) {
  MappedSlots s(1024, 60);
  KtMemorySlot& pool = *s.pool;
  EXPECT_EQ(pool.allocateAligned(10, 16), s.slot(0));
  EXPECT_EQ(pool.allocateAligned(60, 1), s.slot(1));  // a full slot fits
  EXPECT_EQ(pool.allocateAlignedTagged("t", 0, 1, 1), s.slot(2));
  EXPECT_EQ(pool.deallocate(s.slot(1)), 0);
  EXPECT_EQ(pool.allocateAligned(5, 4), s.slot(1));
  EXPECT_EQ(pool.getUsedSize(), 180u);
  EXPECT_EQ(pool.getAllocationSize(s.slot(2)), 60u);
  KtPoolStatistics stats;
  (void)pool.getStatistics(&stats);
  EXPECT_EQ(stats.wastedBytes, 15u * 4u);
  EXPECT_EQ(stats.peakUsed, 180u);
  EXPECT_EQ(pool.reset(), 0);
  EXPECT_TRUE(ktPoolIsEmpty(pool));
  EXPECT_EQ(pool.allocateAligned(1, 1), s.slot(0));
}

// The counts are derived from the free stack when read: they must match what a caller did,
// failed calls included, and start again at a reset.
TEST(SlotPool, StatisticsFollowAllocationsFreesFailuresAndReset) {
  MappedSlots s(200, 60);  // 3 slots
  KtMemorySlot& pool = *s.pool;
  KtCaptureLog log;
  KtPoolStatistics stats;
  (void)pool.getStatistics(&stats);
  EXPECT_EQ(stats.allocationCount + stats.freeCount + stats.liveCount + stats.peakUsed + stats.wastedBytes, 0u);
  void* a = pool.allocateAligned(8, 4);
  void* b = pool.allocateAligned(8, 4);
  void* c = pool.allocateAligned(8, 4);
  EXPECT_EQ(pool.allocateAligned(8, 4), nullptr);  // full: not counted
  EXPECT_EQ(pool.deallocate(b), 0);
  EXPECT_NE(pool.deallocate(b), 0);  // twice: not counted
  EXPECT_EQ(pool.deallocate(a), 0);
  b = pool.allocateAligned(8, 4);
  (void)pool.getStatistics(&stats);
  EXPECT_EQ(stats.allocationCount, 4u);
  EXPECT_EQ(stats.freeCount, 2u);
  EXPECT_EQ(stats.liveCount, 2u);
  EXPECT_EQ(stats.peakUsed, 180u);
  EXPECT_EQ(stats.averageSize, 60u);
  EXPECT_EQ(stats.wastedBytes, 3u * 4u);
  EXPECT_EQ(pool.getUsedSize(), 120u);
  EXPECT_EQ(pool.getFreeSize(), 60u);
  EXPECT_EQ(pool.deallocate(b), 0);
  EXPECT_EQ(pool.deallocate(c), 0);
  EXPECT_EQ(pool.reset(), 0);
  (void)pool.getStatistics(&stats);
  EXPECT_EQ(stats.allocationCount + stats.freeCount + stats.liveCount + stats.peakUsed, 0u);
}

TEST(SlotPool, FailuresReportAndLeaveThePoolAsItWas) {
  MappedSlots s(200, 60);  // 3 slots
  KtMemorySlot& pool = *s.pool;
  KtCaptureLog log;
  struct Case {
    void* block;
    const char* text;
  };
  void* a = pool.allocateAligned(8, 1);
  const Case cases[] = {
      {s.slot(0) + 1, "Do not free if the address is not in the pool or at the start of a slot"},
      {s.slot(3), "Do not free if the address is not in the pool"},
      {s.slot(1), "Slot was not allocated"},
  };
  for (const Case& c : cases) {
    KtErrorScope scope;
    EXPECT_EQ(pool.deallocate(c.block), KtErr::kInvalid);
    EXPECT_EQ(scope.code, KtErr::kInvalid);
    EXPECT_TRUE(log.contains(c.text)) << c.text;
    EXPECT_EQ(pool.getUsedSize(), 60u);
  }
  {
    KtErrorScope scope;
    EXPECT_EQ(pool.allocateAligned(61, 1), nullptr);
    EXPECT_EQ(scope.code, KtErr::kInvalid);
    EXPECT_TRUE(log.contains("Invalid allocation size. [request:61][max:60]"));
  }
  EXPECT_NE(pool.allocateAligned(1, 1), nullptr);
  EXPECT_NE(pool.allocateAligned(1, 1), nullptr);
  {
    KtErrorScope scope;
    EXPECT_EQ(pool.allocateAligned(1, 1), nullptr);
    EXPECT_EQ(scope.code, KtErr::kNoMemory);
  }
  EXPECT_EQ(pool.getLargestFreeBlock(1), 60u);  // full, still the slot size
  EXPECT_EQ(pool.getLargestFreeBlock(4), 0u);
  EXPECT_EQ(pool.deallocate(a), 0);
  EXPECT_EQ(pool.deallocate(a), KtErr::kInvalid);
  EXPECT_EQ(pool.deallocate(nullptr), 0);
}

TEST(SlotPool, FillsAndLockedVariant) {
  MappedSlots s(200, 8, KtPoolFlags::trashOnAlloc);
  auto* block = static_cast<uint8_t*>(s.pool->allocateAligned(6, 1));
  const uint8_t expected[6] = {0xef, 0xbe, 0x80, 0x7f, 0xef, 0xbe};
  EXPECT_EQ(memcmp(block, expected, 6), 0);

  uint32_t index[4];
  alignas(8) uint8_t slots[4 * 8];
  KtSlotPoolParams params("locked");
  params.count = 4;
  params.slotSize = 8;
  params.indexArray = index;
  KtLockedPool<KtMemorySlot> locked(params, slots, sizeof(slots));
  EXPECT_TRUE(locked.isThreadSafe());
  EXPECT_EQ(locked.allocateAligned(8, 1), slots);
}

TEST(BucketPool, RoutesBySizeAndOverflowsToTheDefault) {
  MappedSlots small(204, 16);  // 10 slots
  MappedSlots medium(400, 64);
  MappedSlots fallback(2000, 200);
  KtMemoryBucket::Bin bins[2];
  bins[0].pool = small.pool.get();
  bins[0].min = 1;
  bins[0].max = 16;
  bins[1].pool = medium.pool.get();
  bins[1].min = 17;
  bins[1].max = 64;
  KtMemoryBucket bucket(KtPoolParams("bucket"), bins, 2, fallback.pool.get());
  void* a = bucket.allocateAligned(16, 4);
  void* b = bucket.allocateAligned(17, 4);
  void* c = bucket.allocateAligned(100, 4);
  EXPECT_TRUE(small.pool->contains(a));
  EXPECT_TRUE(medium.pool->contains(b));
  EXPECT_TRUE(fallback.pool->contains(c));
  EXPECT_EQ(bucket.getAllocationSize(b), 64u);
  EXPECT_EQ(bucket.getAllocationSize(c), 200u);

  std::vector<void*> more;
  for (int i = 0; i < 9; ++i) more.push_back(bucket.allocateAligned(8, 4));
  void* spilled = bucket.allocateAligned(16, 4);
  EXPECT_TRUE(fallback.pool->contains(spilled));
  EXPECT_TRUE(bucket.getBin(0).overflowed);
  EXPECT_EQ(bucket.getBin(0).overflowCount, 1u);

  for (void* p : more) EXPECT_EQ(bucket.deallocate(p), 0);
  EXPECT_EQ(bucket.deallocate(a), 0);
  EXPECT_EQ(bucket.deallocate(b), 0);
  EXPECT_EQ(bucket.deallocate(spilled), 0);
  int elsewhere = 0;
  EXPECT_EQ(bucket.deallocate(&elsewhere), KtErr::kNotSetUp);
  EXPECT_EQ(bucket.reallocDown(&elsewhere, 1), KtErr::kNotSetUp);
  EXPECT_TRUE(ktPoolIsEmpty(*small.pool));
  EXPECT_TRUE(ktPoolIsEmpty(*medium.pool));

  EXPECT_EQ(bucket.reset(), 0);
  EXPECT_EQ(fallback.pool->getUsedSize(), 200u);  // the default pool is left alone
  KtPoolStatistics stats;
  (void)bucket.getStatistics(&stats);
  EXPECT_EQ(stats.allocationCount, 0u);
  KtErrorScope scope;
  EXPECT_EQ(bucket.getCapacity(), 0u);
  EXPECT_EQ(scope.code, KtErr::kNotAllowed);
}

TEST(BucketPool, ReportRecordsWithoutSummary) {
  KtMemoryBucket bucket(KtPoolParams(KtPoolFlags::trapOnFail, "bucket", 0), nullptr, 0, nullptr);
  KtCaptureLog log;
  KtErrorScope scope;
  EXPECT_EQ(bucket.reportError(KtErr::kNoMemory, "f", 1, "g", "text"), KtErr::kNoMemory);  // no trap either
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_FALSE(log.contains("Pool     :"));
  EXPECT_EQ(bucket.allocateAligned(8, 4), nullptr);
}

TEST(SlotPool, OneByteSlotsFreeByOffset) {
  MappedSlots s(64, 1);  // 12 one-byte slots: no reciprocal, the plain path
  KtMemorySlot& pool = *s.pool;
  void* a = pool.allocateAligned(1, 1);
  void* b = pool.allocateAligned(1, 1);
  EXPECT_EQ(b, s.slot(1));
  KtErrorScope scope;
  EXPECT_EQ(pool.deallocate(s.slot(5)), KtErr::kInvalid);  // not taken
  EXPECT_EQ(pool.deallocate(b), 0);
  EXPECT_EQ(pool.deallocate(a), 0);
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

// The factory sets a bin's pool after the bucket is built, and a locked slot pool must keep
// its lock: the bucket follows the bin's pool as it changes.
TEST(BucketPool, FollowsBinPoolsSetOrChangedAfterConstruction) {
  MappedSlots first(204, 16);
  MappedSlots second(204, 16);
  std::vector<uint32_t> storage(64);
  KtSlotPoolParams params("locked");
  params.count = 8;
  params.slotSize = 16;
  params.indexArray = storage.data() + 32;
  KtLockedPool<KtMemorySlot> locked(params, storage.data(), 8 * 16);
  MappedSlots fallback(2000, 200);
  KtMemoryBucket::Bin bins[1];
  bins[0].min = 1;
  bins[0].max = 16;
  KtMemoryBucket bucket(KtPoolParams("bucket"), bins, 1, fallback.pool.get());
  EXPECT_TRUE(fallback.pool->contains(bucket.allocateAligned(8, 4)));  // no pool yet
  KtIAllocPool* pools[] = {first.pool.get(), second.pool.get(), &locked};
  for (KtIAllocPool* pool : pools) {
    bins[0].pool = pool;
    void* block = bucket.allocateAligned(8, 4);
    EXPECT_TRUE(pool->contains(block));
    EXPECT_EQ(bucket.deallocate(block), 0);
    EXPECT_TRUE(ktPoolIsEmpty(*pool));
  }
}

// The same walk on a plain pool (served inline after the first round), a pool with fill flags
// and one given a page binding: every variant hands out the same slots, refuses the same
// frees and reports the same statistics.
TEST(SlotPool, InlineAndOutOfLinePathsGiveTheSameResults) {
  struct Variant {
    const char* name;
    uint32_t flags;
    bool bound;
  };
  const Variant variants[] = {{"plain", 0, false}, {"trash", KtPoolFlags::trashOnAlloc, false}, {"bound", 0, true}};
  KtCaptureLog log;
  std::vector<std::vector<uint32_t>> walks;
  for (const Variant& v : variants) {
    MappedSlots s(340, 48, v.flags);  // 6 slots
    KtAddressSpace outside;  // a space that holds none of the slots: each commit records 22
    KtAddressSpaceBinding binding{&outside};
    if (v.bound) s.pool->setAddressSpaceBinding(&binding);
    KtMemorySlot& pool = *s.pool;
    std::vector<uint32_t> walk;
    auto slotOf = [&](void* p) { return p ? uint32_t((static_cast<uint8_t*>(p) - s.slot(0)) / 48) : 99u; };
    for (int round = 0; round < 3; ++round) {
      std::vector<void*> blocks;
      for (int i = 0; i < 4 + round; ++i) {
        KtErrorScope scope;
        blocks.push_back(pool.allocateAligned(48, 16));
        walk.push_back(slotOf(blocks.back()));
        EXPECT_EQ(scope.code, v.bound ? KtErr::kInvalid : 0) << v.name;  // the commit ran
        uint32_t word = 0;
        memcpy(&word, blocks.back(), 4);
        EXPECT_EQ(word == kKtPoolAllocPattern, v.flags != 0) << "filled in round " << round;
        memset(blocks.back(), 0, 48);
      }
      void* extra = pool.allocateAligned(48, 16);  // the pool is full in the last round
      walk.push_back(slotOf(extra));
      walk.push_back(pool.allocateAligned(49, 16) == nullptr);
      for (size_t i = 1; i < blocks.size(); i += 2) walk.push_back(pool.deallocate(blocks[i]));
      walk.push_back(pool.deallocate(blocks[1]));  // twice
      walk.push_back(pool.deallocate(s.slot(0) + 8));
      walk.push_back(pool.deallocate(s.slot(6)));
      blocks[1] = pool.allocateAligned(1, 1);
      walk.push_back(slotOf(blocks[1]));
      KtPoolStatistics stats;
      (void)pool.getStatistics(&stats);
      walk.insert(walk.end(), {stats.allocationCount, stats.freeCount, stats.liveCount, stats.peakUsed});
      walk.push_back(pool.deallocate(blocks[1]));
      walk.push_back(pool.deallocate(extra));
      for (size_t i = 0; i < blocks.size(); i += 2) walk.push_back(pool.deallocate(blocks[i]));
      walk.push_back(pool.getUsedSize());
    }
    walks.push_back(walk);
  }
  EXPECT_EQ(walks[1], walks[0]);
  EXPECT_EQ(walks[2], walks[0]);
  EXPECT_EQ(walks[0][0], 0u);
}

// Each size goes to the first bin whose range holds it, whatever the ranges: adjacent ones
// on step boundaries, ones that split a step, overlapping ones, and ranges changed after the
// bucket was built; sizes no bin holds go to the default pool.
TEST(BucketPool, EverySizeGoesToTheFirstBinThatHoldsIt) {
  struct Range {
    uint32_t min, max;
  };
  struct Case {
    const char* name;
    Range first[3];
    Range later[3];  // set after the first walk, through binsChanged
  };
  const Case cases[] = {
      {"steps", {{1, 32}, {33, 48}, {49, 80}}, {{1, 16}, {17, 64}, {65, 80}}},
      {"split", {{1, 20}, {21, 45}, {46, 80}}, {{0, 7}, {9, 9}, {300, 600}}},
      {"overlap", {{1, 64}, {16, 32}, {8, 80}}, {{40, 80}, {1, 48}, {1, 80}}},
  };
  KtCaptureLog log;  // sizes above the slots are refused by the bin's pool before the fallback
  for (const Case& c : cases) {
    MappedSlots pools[3] = {MappedSlots(2000, 80), MappedSlots(2000, 80), MappedSlots(2000, 80)};
    MappedSlots fallback(7000, 600);
    KtMemoryBucket::Bin bins[3];
    for (int i = 0; i < 3; ++i) {
      bins[i].pool = pools[i].pool.get();
      bins[i].min = c.first[i].min;
      bins[i].max = c.first[i].max;
    }
    KtMemoryBucket bucket(KtPoolParams("bucket"), bins, 3, fallback.pool.get());
    auto walk = [&](const Range* ranges) {
      for (uint32_t size = 0; size <= 600; ++size) {
        int expected = -1;
        for (int i = 0; i < 3 && expected < 0; ++i)
          if (size >= ranges[i].min && size <= ranges[i].max) expected = i;
        KtIAllocPool* holder = expected >= 0 && size <= 80 ? pools[expected].pool.get() : fallback.pool.get();
        for (int twice = 0; twice < 2; ++twice) {  // the second time the bin is known
          void* block = bucket.allocateAligned(size, 4);
          ASSERT_TRUE(holder->contains(block)) << c.name << " size " << size;
          ASSERT_EQ(bucket.deallocate(block), 0) << c.name << " size " << size;
        }
      }
    };
    walk(c.first);
    for (int i = 0; i < 3; ++i) {
      bins[i].min = c.later[i].min;
      bins[i].max = c.later[i].max;
    }
    bucket.binsChanged();
    walk(c.later);
    for (MappedSlots& p : pools) EXPECT_TRUE(ktPoolIsEmpty(*p.pool));
    EXPECT_TRUE(ktPoolIsEmpty(*fallback.pool));
  }
}
