// Relocatable heap and defragmenter: placement from the top, holes and their reuse, partial
// keeps, the failure codes, and moves that close holes over several steps.
#include "base/core/memory/kt_defragmenter.h"
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_relocatable_heap.h"

#include "base/core/kt_error.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

// 16 MiB, which is 16777216 bytes. The free count of an empty heap must equal this number exactly.
constexpr uint32_t kRange = 16u << 20;

// With the start on a 4096 boundary and a length that is a multiple of 4096, the range end is on
// such a boundary too. The tests work out addresses and gap sizes downward from that end, so they
// hold wherever the memory lands.
struct alignas(4096) Range {
  uint8_t bytes[kRange];
};

// Backing store for the pool that holds the heap's record tables. It is kept apart from the
// managed range, so table memory does not count in the free and used sums.
struct alignas(128) TableArena {
  uint8_t bytes[1 << 20];
};

// An owner that lets its block move unless told otherwise and follows it when it does.
struct TestOwner : KtRelocatableBlockOwner {
  KtRelocatableBlock* block = nullptr;
  int allowMove = 1;
  int takeMove = 1;
  int prepared = 0;
  int moved = 0;

  // Links both ways: the owner finds its block and the block names its owner. A fresh block has a
  // null owner, so the defragmenter leaves it in place until this has run. b is dereferenced
  // unchecked and must not be null.
  void own(KtRelocatableBlock* b) {
    block = b;
    b->owner = this;
  }
  // Counts the call even when it refuses, so a test can tell an owner that said no from one that
  // was not asked.
  int prepareMove() override {
    ++prepared;
    return allowMove;
  }
  // A refusal returns before anything changes, so block still points at the old record and moved
  // counts accepted moves only.
  int blockMoved(KtRelocatableBlock* b) override {
    if (!takeMove) return 0;
    block = b;
    ++moved;
    return 1;
  }
};

class RelocatableHeapTest : public ::testing::Test {
protected:
  // The order of these members matters. tables is built on the arena's bytes and heap takes its
  // tables and range from the members above it, so each must be constructed before, and destroyed
  // after, what uses it.
  std::unique_ptr<TableArena> tableArena = std::make_unique<TableArena>();
  KtMemoryHeap tables{tableArena->bytes, sizeof(TableArena), KtPoolParams("reloc tables")};
  std::unique_ptr<Range> range = std::make_unique<Range>();
  KtRelocatableHeap heap;
  KtCaptureLog log;

  // 256 is the record limit of this heap. isSound() uses the same number to stop its walk, so the
  // two have to change together.
  void SetUp() override { ASSERT_EQ(heap.init(&tables, 256, range->bytes, kRange), 0); }
  uintptr_t top() const { return reinterpret_cast<uintptr_t>(range->bytes) + kRange; }

  // Covers b->size, which is the rounded size: a request for 100 bytes has 112 filled and later
  // checked.
  static void fill(const KtRelocatableBlock* b, uint8_t tag) { std::memset(b->getAddress(), tag, b->size); }
  static bool holds(const KtRelocatableBlock* b, uint8_t tag) {
    for (uint32_t i = 0; i < b->size; ++i)
      if (b->getAddress()[i] != tag) return false;
    return true;
  }

  // The list covers the used area exactly, in address order, with no hole at the bottom, no
  // two holes side by side, every hole indexed, and the byte counts adding up.
  ::testing::AssertionResult isSound() {
    KtRelocatableRegion& region = heap.getMovableRegion();
    if (heap.getFreeCount() + heap.getMovableUsed() != heap.getRangeSize())
      return ::testing::AssertionFailure() << "free and used do not add up";
    // The first block is the highest one. The list is circular and next leads upward, so
    // head->next wraps round to the lowest record.
    KtRelocatableBlock* head = region.getFirstBlock();
    if (!head) {
      return heap.getMovableUsed() == 0 ? ::testing::AssertionSuccess()
                                        : ::testing::AssertionFailure() << "empty list, used bytes left";
    }
    // Used bytes include the holes between blocks, so the used area is one stretch from here to
    // the range end.
    uintptr_t at = top() - heap.getMovableUsed();
    KtRelocatableBlock* lowest = head->next;
    // A hole at this place belongs to the free middle. Leaving it in the list would keep the used
    // area larger than its blocks need.
    if (lowest->isHole()) return ::testing::AssertionFailure() << "hole at the bottom of the used area";
    bool previousHole = false;
    uint32_t records = 0;
    uint32_t holes = 0;
    KtRelocatableBlock* b = lowest;
    // Each record must start where the one before it ended, which rules out gaps and overlaps in
    // one pass. The bound on records ends the walk if broken links do not lead back to the lowest
    // record.
    do {
      if (b->address != at) return ::testing::AssertionFailure() << "gap or overlap at record " << records;
      if (b->isHole()) {
        if (previousHole) return ::testing::AssertionFailure() << "two holes side by side";
        // The node repeats the address and size of its hole. A split or merge that updates only
        // one of the two would make the index answer for memory the hole does not cover.
        if (b->freeNode->address != b->address || b->freeNode->size != b->size || b->freeNode->block != b)
          return ::testing::AssertionFailure() << "hole node does not describe its hole";
        ++holes;
      }
      previousHole = b->isHole();
      at += b->size;
      ++records;
      b = b->next;
    } while (b != lowest && records <= 256);
    if (at != top()) return ::testing::AssertionFailure() << "list does not end at the range end";
    if (records != region.getUsedRecordCount()) return ::testing::AssertionFailure() << "records lost";
    if (holes != region.getHoleCount()) return ::testing::AssertionFailure() << "index and list disagree";
    return ::testing::AssertionSuccess();
  }

  // The highest hole that fits, found by walking the list: what the index must answer.
  KtRelocatableBlock* scanFit(uint32_t size, uint32_t alignment) {
    KtRelocatableBlock* head = heap.getMovableRegion().getFirstBlock();
    if (!head) return nullptr;
    KtRelocatableBlock* b = head;
    do {
      if (b->isHole()) {
        // A hole aligned less than the request may lose bytes to padding. For 64 bytes at
        // alignment 256 in a hole aligned to 16, it must have 64 + 256 - 16 = 304 bytes. With
        // enough alignment the padding term is zero. The sum is done in 64 bits so that it can't
        // wrap.
        uint32_t ha = b->freeNode->alignment();
        if ((b->size >= size && ha >= alignment) || b->size >= uint64_t(size) + alignment - std::min(alignment, ha))
          return b;
      }
      b = b->prev;
    } while (b != head);
    return nullptr;
  }
};

TEST_F(RelocatableHeapTest, BlocksComeFromTheTopAndTheLowestGoesBackAtOnce) {
  KtRelocatableBlock* a = heap.allocateMovable(100, 16);
  ASSERT_NE(a, nullptr);
  // Sizes round up to a multiple of 16, so 100 becomes 112.
  EXPECT_EQ(a->size, 112u);
  EXPECT_EQ(a->address, top() - 112);
  EXPECT_EQ(a->owner, nullptr);
  EXPECT_EQ(heap.getFreeCount(), kRange - 112);
  EXPECT_TRUE(isSound());
  EXPECT_EQ(heap.free(a), 0);
  EXPECT_EQ(heap.getFreeCount(), kRange);
  // The only block was also the lowest, so freeing it leaves no hole behind and the list ends up
  // empty.
  EXPECT_EQ(heap.getMovableRegion().getFirstBlock(), nullptr);
  EXPECT_EQ(heap.getMovableRegion().getUsedRecordCount(), 0u);
}

TEST_F(RelocatableHeapTest, AlignmentsFollowTheRules) {
  struct Case {
    uint32_t alignment;
    uint32_t used;  // 0: refused with 22
  };
  // Values below 16 are raised to 16 before the power of two test, which is why 3 passes while 24
  // and 48 do not. 1 << 28 is a power of two but is refused as well; it is 256 MiB against a range
  // of 16.
  const Case cases[] = {{24, 0}, {8, 16}, {0, 16}, {3, 16}, {16, 16}, {48, 0}, {1u << 28, 0}};
  for (const Case& c : cases) {
    KtErrorScope scope;
    KtRelocatableBlock* b = heap.allocateMovable(16, c.alignment);
    if (!c.used) {
      EXPECT_EQ(b, nullptr) << c.alignment;
      EXPECT_EQ(scope.code, KtErr::kInvalid) << c.alignment;
      continue;
    }
    ASSERT_NE(b, nullptr) << c.alignment;
    EXPECT_EQ(b->alignment, c.used);
    EXPECT_EQ(heap.free(b), 0);
  }
  // A block aligned past the top leaves the gap above it as a hole of its own.
  KtRelocatableBlock* small = heap.allocateMovable(16, 16);
  // small takes the top 16 bytes. The next 4096 boundary below is top() - 4096, so the 64 bytes
  // end at top() - 4032 and a hole of 4016 bytes is left up to small.
  KtRelocatableBlock* wide = heap.allocateMovable(64, 4096);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->address % 4096, 0u);
  EXPECT_TRUE(wide->next->isHole());
  EXPECT_EQ(wide->next->size, 4096u - 16 - 64);
  EXPECT_TRUE(isSound());
  EXPECT_EQ(heap.free(wide), 0);
  EXPECT_EQ(heap.free(small), 0);
  EXPECT_EQ(heap.getFreeCount(), kRange);
}

TEST_F(RelocatableHeapTest, HolesMergeAndAreReusedFromTheirTop) {
  KtRelocatableBlock* a = heap.allocateMovable(256, 16);
  KtRelocatableBlock* b = heap.allocateMovable(256, 16);
  KtRelocatableBlock* c = heap.allocateMovable(256, 16);
  KtRelocatableBlock* d = heap.allocateMovable(256, 16);
  ASSERT_NE(d, nullptr);
  // Read before the free, because from then on the record is the heap's to reuse or merge.
  uintptr_t bAddress = b->address;
  EXPECT_EQ(heap.free(b), 0);
  EXPECT_EQ(heap.free(c), 0);  // merges with b's hole above it
  EXPECT_TRUE(isSound());
  KtRelocatableBlock* hole = heap.getMovableRegion().findLargestFree();
  ASSERT_NE(hole, nullptr);
  EXPECT_EQ(hole->size, 512u);
  // c lies directly under b, so the merged hole starts at c's old address and spans both blocks.
  EXPECT_EQ(hole->address, bAddress - 256);
  KtRelocatableBlock* e = heap.allocateMovable(64, 16);
  ASSERT_NE(e, nullptr);
  // The hole ends at bAddress + 256, so 64 bytes cut from its top start at bAddress + 192 and 448
  // bytes stay as a hole beneath.
  EXPECT_EQ(e->address, bAddress + 256 - 64);  // the top of the hole
  EXPECT_TRUE(isSound());
  // Freeing the bottom block gives back everything down to the next block.
  EXPECT_EQ(heap.free(d), 0);
  EXPECT_EQ(heap.free(e), 0);
  // The used area was 1024 bytes. Freeing d returned its 256 and the 448 byte hole above it, and
  // freeing e its own 64, which leaves the 256 of a.
  EXPECT_EQ(heap.getMovableUsed(), 256u);
  EXPECT_EQ(heap.free(a), 0);
  EXPECT_EQ(heap.getFreeCount(), kRange);
  EXPECT_TRUE(isSound());
}

TEST_F(RelocatableHeapTest, ReallocateKeepsARangeOfTheBlock) {
  KtRelocatableBlock* block = heap.allocateMovable(256, 16);
  // Keeps block away from the bottom of the used area. Without it the front cut off below would go
  // to the free middle and not become a hole.
  KtRelocatableBlock* below = heap.allocateMovable(64, 16);
  ASSERT_NE(below, nullptr);
  uintptr_t start = block->address;
  // Keeps 64 bytes from offset 64 on. The 256 bytes split into a 64 byte hole, the kept 64 under a
  // new record, and a tail of 128 that stays with the old record. A caller must go on with the
  // returned pointer, since block now describes the tail.
  KtRelocatableBlock* kept = heap.reallocate(block, 64, 64, 16);
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept, block);
  EXPECT_EQ(kept->address, start + 64);
  EXPECT_EQ(kept->size, 64u);
  EXPECT_TRUE(kept->prev->isHole());
  EXPECT_EQ(kept->prev->address, start);
  EXPECT_EQ(kept->prev->size, 64u);
  EXPECT_EQ(block->address, start + 128);
  EXPECT_EQ(block->size, 128u);
  EXPECT_EQ(kept->next, block);
  EXPECT_TRUE(isSound());
  // Without a tail the record itself describes the range.
  EXPECT_EQ(heap.reallocate(block, 0, 128, 16), block);
  EXPECT_EQ(block->size, 128u);
  // The bottom block's front goes straight back to the free middle.
  uint32_t used = heap.getMovableUsed();
  // Keeps the upper 32 of 64 bytes. There is no tail, so the record stays the same, and the front
  // 32 leave the used area since nothing lies under them.
  EXPECT_EQ(heap.reallocate(below, 32, 32, 16), below);
  EXPECT_EQ(heap.getMovableUsed(), used - 32);
  EXPECT_TRUE(isSound());
}

TEST_F(RelocatableHeapTest, BadRequestsAreRefusedWithTheirCodesAndChangeNothing) {
  // The alignment of 64 matters to two cases below: a tail must start on it, and a request for 128
  // would raise it.
  KtRelocatableBlock* block = heap.allocateMovable(256, 64);
  KtRelocatableBlock* below = heap.allocateMovable(64, 16);
  ASSERT_NE(below, nullptr);
  uint32_t freeCount = heap.getFreeCount();
  struct Case {
    const char* what;
    std::function<bool()> call;
    KtErrorCode code;
  };
  // The numbers behind the cases: 128 + 192 = 320 runs past 256 bytes; offset 16 is no multiple of
  // 32; keeping 16 bytes would start a tail at offset 16, off the block's alignment of 64; and 64
  // bytes placed 32 below a block would run 32 bytes into it.
  const Case cases[] = {
      {"reallocate past the end", [&] { return heap.reallocate(block, 128, 192, 16) == nullptr; }, KtErr::kInvalid},
      {"reallocate unaligned range", [&] { return heap.reallocate(block, 16, 16, 32) == nullptr; }, KtErr::kInvalid},
      {"reallocate tail off the block alignment", [&] { return heap.reallocate(block, 0, 16, 16) == nullptr; }, KtErr::kInvalid},
      {"reallocate bad alignment", [&] { return heap.reallocate(block, 0, 64, 48) == nullptr; }, KtErr::kInvalid},
      {"address at the range end", [&] { return heap.allocateMovable(16, 16, top()) == nullptr; }, KtErr::kInvalid},
      {"address below the range", [&] { return heap.allocateMovable(16, 16, top() - kRange - 16) == nullptr; }, KtErr::kInvalid},
      {"address inside a block", [&] { return heap.allocateMovable(16, 16, block->address) == nullptr; }, KtErr::kInvalid},
      {"address crossing into the used area", [&] { return heap.allocateMovable(64, 16, below->address - 32) == nullptr; }, KtErr::kInvalid},
      {"size zero", [&] { return heap.allocateMovable(0, 16) == nullptr; }, KtErr::kInvalid},
      {"alignment raised", [&] { return block->setAlignment(128) == KtErr::kInvalid; }, KtErr::kInvalid},
      {"alignment not a power of two", [&] { return block->setAlignment(48) == KtErr::kInvalid; }, KtErr::kInvalid},
  };
  for (const Case& c : cases) {
    // A new scope for each case, so a code left by the case before can't pass for this one.
    KtErrorScope scope;
    EXPECT_TRUE(c.call()) << c.what;
    EXPECT_EQ(scope.code, c.code) << c.what;
    EXPECT_EQ(heap.getFreeCount(), freeCount) << c.what;
    EXPECT_TRUE(isSound()) << c.what;
  }
  // Lowering is allowed, and the value goes through the same rounding as in an allocation: 8
  // becomes 16.
  EXPECT_EQ(block->setAlignment(8), 0);
  EXPECT_EQ(block->alignment, 16u);
  // Freeing twice: the second free finds a hole (or a record no longer linked).
  EXPECT_EQ(heap.free(block), 0);
  {
    KtErrorScope scope;
    EXPECT_EQ(heap.free(block), KtErr::kInvalid);
  }
  EXPECT_TRUE(isSound());
  EXPECT_TRUE(log.contains("Relocatable heap"));
}

TEST_F(RelocatableHeapTest, RecordTablesRunOutWithTwelve) {
  KtRelocatableHeap small;
  // Manages the same bytes as the fixture's heap. That works because this test allocates nothing
  // from the other one.
  ASSERT_EQ(small.init(&tables, 4, range->bytes, kRange), 0);
  std::vector<KtRelocatableBlock*> blocks;
  KtErrorScope scope;
  // The loop ends at the first refusal. After three blocks one of the four records is free, fewer
  // than the two an allocation needs at hand, so the fourth call returns null.
  for (KtRelocatableBlock* b; (b = small.allocateMovable(16, 16)) != nullptr;) blocks.push_back(b);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_EQ(blocks.size(), 3u);  // two records stay in reserve for the next allocation
  for (KtRelocatableBlock* b : blocks) EXPECT_EQ(small.free(b), 0);
  EXPECT_EQ(small.getFreeCount(), kRange);
  small.shutdown();
  // After shutdown an allocation is refused with null.
  EXPECT_EQ(small.allocateMovable(16, 16), nullptr);
}

// Tables sized for thousands of records are written only where records were taken, and a
// record given back is the next one taken.
TEST_F(RelocatableHeapTest, RecordTablesAreTouchedOnlyWhereRecordsWereTaken) {
  constexpr uint8_t kMark = 0xA5;
  auto arena = std::make_unique<TableArena>();
  // Marks the whole arena before any table is taken from it, so bytes written later stand out.
  std::memset(arena->bytes, kMark, sizeof(TableArena));
  KtMemoryHeap bigTables{arena->bytes, sizeof(TableArena), KtPoolParams("big reloc tables")};
  KtRelocatableHeap big;
  constexpr uint32_t kRecords = 4096;
  ASSERT_EQ(big.init(&bigTables, kRecords, range->bytes, kRange), 0);
  std::vector<KtRelocatableBlock*> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(big.allocateMovable(64, 16));
  for (KtRelocatableBlock* b : blocks) ASSERT_NE(b, nullptr);
  EXPECT_LT(blocks[0], blocks[1]) << "the table is taken in order";
  KtRelocatableBlock* const given = blocks[3];
  EXPECT_EQ(big.free(given), 0);
  EXPECT_EQ(big.allocateMovable(64, 16), given) << "the record given back goes out first";
  const auto written = std::count_if(arena->bytes, arena->bytes + sizeof(TableArena), [](uint8_t b) { return b != kMark; });
  // The limit comes to less than one byte per record, so an init that cleared or linked all 4096
  // records up front would exceed it.
  EXPECT_LT(written, 4096) << "of tables over " << kRecords << " records";
  big.shutdown();
}

TEST_F(RelocatableHeapTest, InitGivesBackWhatItTookWhenATableIsRefused) {
  uint32_t usedBefore = tables.getUsedSize();
  // The run must take its tables from the pool it is handed and not from tables directly, or a
  // refused allocation would not reach it. The last function then compares the used size with the
  // one from before.
  int64_t allocations = ktRunWithEachAllocationFailing(
      tables,
      [&](KtIAllocPool& pool) -> KtErrorCode {
        KtRelocatableHeap other;
        if (KtErrorCode code = other.init(&pool, 32, range->bytes, kRange)) return code;
        KtRelocatableBlock* b = other.allocateMovable(1000, 16);
        // A failed allocation has to come back as an error code here, since returning 0 would make
        // the run look like a success.
        KtErrorCode code = b ? other.free(b) : KtErr::kNotAllowed;
        other.shutdown();
        return code;
      },
      [&] { return tables.getUsedSize() == usedBefore ? ::testing::AssertionSuccess() : ::testing::AssertionFailure(); });
  // Tied to how many allocations init and the first block make, so adding or merging a table
  // changes this number.
  EXPECT_EQ(allocations, 8);
}

TEST_F(RelocatableHeapTest, IndexAnswersLikeAScanOverARandomTrace) {
  // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing op
  // number can be reproduced.
  std::mt19937 rng(2024);
  std::vector<KtRelocatableBlock*> live;
  for (int op = 0; op < 4000; ++op) {
    // At most 40 blocks are live. Every hole has a block under it and no two holes touch, so 80
    // records are the most in use, well below 256.
    if (live.size() < 40 && (live.empty() || rng() % 100 < 55)) {
      uint32_t size = 16 + rng() % 4000;
      uint32_t alignment = 16u << (rng() % 6);
      // Uses the rounded size, as the allocation will: 17 becomes 32. The scan and the index must
      // both be asked before allocateMovable changes the list, and they have to agree on null too
      // when no hole fits.
      KtRelocatableBlock* expected = scanFit((size + 15) & ~15u, alignment);
      ASSERT_EQ(heap.getMovableRegion().findFreeFit((size + 15) & ~15u, alignment), expected) << "op " << op;
      KtRelocatableBlock* b = heap.allocateMovable(size, alignment);
      ASSERT_NE(b, nullptr);
      ASSERT_EQ(b->address % alignment, 0u);
      // The tag comes from the address, without its low four bits, which are zero at 16 byte
      // alignment. Nothing moves blocks in this test, so the check can work the tag out again.
      fill(b, static_cast<uint8_t>(b->address >> 4));
      live.push_back(b);
    } else {
      size_t i = rng() % live.size();
      ASSERT_TRUE(holds(live[i], static_cast<uint8_t>(live[i]->address >> 4))) << "op " << op;
      ASSERT_EQ(heap.free(live[i]), 0);
      // Order in live has no meaning, so the last entry fills the gap.
      live[i] = live.back();
      live.pop_back();
    }
    ASSERT_TRUE(isSound()) << "op " << op;
  }
  for (KtRelocatableBlock* b : live) ASSERT_EQ(heap.free(b), 0);
  EXPECT_EQ(heap.getFreeCount(), kRange);
}

class DefragmenterTest : public RelocatableHeapTest {
protected:
  KtDefragmenter defrag;
  // The base goes first, so that the heap has its range and tables when the defragmenter attaches.
  void SetUp() override {
    RelocatableHeapTest::SetUp();
    defrag.attach(&heap);
  }
};

TEST_F(DefragmenterTest, LowerBlockMovesIntoTheHoleAboveAndTheRegionShrinks) {
  TestOwner a;
  TestOwner b;
  a.own(heap.allocateMovable(4096, 16));
  b.own(heap.allocateMovable(4096, 16));
  fill(b.block, 0xB0);
  uintptr_t aAddress = a.block->address;
  EXPECT_EQ(heap.free(a.block), 0);
  // b is lowest, so the space of a stays inside the used area as a hole.
  EXPECT_EQ(heap.getMovableUsed(), 8192u);
  defrag.step();
  // 4096 bytes are copied and handed over within a single step. The old place of b was the lowest,
  // so it leaves the used area at once and 4096 bytes remain.
  EXPECT_EQ(b.moved, 1);
  EXPECT_EQ(b.block->address, aAddress);
  EXPECT_EQ(b.block->owner, &b);
  EXPECT_TRUE(holds(b.block, 0xB0));
  EXPECT_EQ(heap.getMovableUsed(), 4096u);
  EXPECT_FALSE(defrag.isMoving());
  EXPECT_TRUE(isSound());
  defrag.step();  // compact: nothing left to do
  // Still 1: with no hole to fill, the second step did not ask the owner.
  EXPECT_EQ(b.prepared, 1);
}

TEST_F(DefragmenterTest, BlockWithoutOwnerOrRefusingStaysWhereItIs) {
  KtRelocatableBlock* upper = heap.allocateMovable(256, 16);
  KtRelocatableBlock* pinned = heap.allocateMovable(256, 16);
  EXPECT_EQ(heap.free(upper), 0);
  uintptr_t at = pinned->address;
  defrag.step();
  EXPECT_EQ(pinned->address, at);
  // 256 bytes of block and 256 of hole. The same total after each refusal below shows that no
  // destination was left allocated.
  EXPECT_EQ(heap.getMovableUsed(), 512u);
  // An owner that refuses now: the destination taken for it is freed again.
  TestOwner owner;
  owner.allowMove = 0;
  owner.own(pinned);
  defrag.step();
  EXPECT_EQ(owner.prepared, 1);
  EXPECT_EQ(owner.block, pinned);
  EXPECT_EQ(heap.getMovableUsed(), 512u);
  EXPECT_TRUE(isSound());
  // An owner that refuses the new block keeps the old one.
  owner.allowMove = 1;
  // This refusal comes after the copy, at the handover, so the new block has to be given up while
  // the old one stays valid for its owner.
  owner.takeMove = 0;
  defrag.step();
  EXPECT_EQ(owner.block, pinned);
  EXPECT_EQ(pinned->address, at);
  EXPECT_EQ(heap.getMovableUsed(), 512u);
  EXPECT_TRUE(isSound());
}

TEST_F(DefragmenterTest, HolesCloseOverSeveralStepsWithContentsIntact) {
  // From the top down; every kept block is above 1 MiB, so each move spans two steps.
  struct Layout {
    uint32_t size;
    bool keep;
  };
  const Layout layout[] = {{3u << 20, false}, {3u << 19, true}, {3u << 19, false}, {3u << 19, true}, {3u << 19, true}};
  // Blocks keep raw pointers to their owners, so each owner is allocated on its own and stays put
  // when the vector grows.
  std::vector<std::unique_ptr<TestOwner>> owners;
  std::vector<KtRelocatableBlock*> dropped;
  uint32_t keptBytes = 0;
  for (const Layout& l : layout) {
    owners.push_back(std::make_unique<TestOwner>());
    owners.back()->own(heap.allocateMovable(l.size, 16));
    ASSERT_NE(owners.back()->block, nullptr);
    // size() is already one more than the index here, so owner i gets 0x41 + i, the value checked
    // at the end.
    fill(owners.back()->block, static_cast<uint8_t>(0x40 + owners.size()));
    if (l.keep) keptBytes += l.size;
    else dropped.push_back(owners.back()->block);
  }
  for (KtRelocatableBlock* b : dropped) EXPECT_EQ(heap.free(b), 0);
  // The 3 MiB at the top and the 1.5 MiB between kept blocks.
  EXPECT_EQ(heap.getMovableRegion().getHoleCount(), 2u);
  TestOwner& lowest = *owners.back();
  defrag.step();
  EXPECT_TRUE(defrag.isMoving());  // 1 MiB of 1.5 MiB copied, the owner not told yet
  EXPECT_EQ(lowest.moved, 0);
  int steps = 1;
  for (; steps < 16 && heap.getMovableUsed() != keptBytes; ++steps) {
    defrag.step();
    ASSERT_TRUE(isSound()) << "step " << steps;
  }
  // The two lowest blocks move, 3 MiB in all at 1 MiB a step. Step one copies 1 MiB of the first,
  // step two its last half and half of the second, step three the rest. A step that ended with
  // each block would take four.
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(heap.getMovableUsed(), keptBytes);
  EXPECT_EQ(heap.getMovableRegion().getHoleCount(), 0u);
  EXPECT_EQ(lowest.moved, 1);
  EXPECT_EQ(lowest.block->address, top() - lowest.block->size);  // the top of the highest hole
  for (size_t i = 0; i < owners.size(); ++i) {
    if (!layout[i].keep) continue;
    EXPECT_EQ(owners[i]->block->owner, owners[i].get());
    EXPECT_TRUE(holds(owners[i]->block, static_cast<uint8_t>(0x41 + i))) << i;
    EXPECT_EQ(heap.free(owners[i]->block), 0);
  }
  EXPECT_EQ(heap.getFreeCount(), kRange);
}

// Allocations, frees and steps interleaved at random: every block keeps its contents
// wherever it is moved, and stepping at the end leaves no hole the lowest block could fill.
TEST_F(DefragmenterTest, RandomTraceWithStepsKeepsEveryBlockIntact) {
  // The tag is stored because a moved block has a new address, so it can't be derived from that.
  struct Tagged : TestOwner {
    uint8_t tag = 0;
  };
  std::mt19937 rng(77);
  std::vector<std::unique_ptr<Tagged>> live;
  int moves = 0;
  for (int op = 0; op < 3000; ++op) {
    uint32_t pick = rng() % 100;
    if (pick < 40 && live.size() < 60) {
      auto owner = std::make_unique<Tagged>();
      // One block in eight has 200000 to 1399999 bytes. Those above 1 MiB take more than one step,
      // so allocations and frees can fall in the middle of a move.
      uint32_t size = rng() % 8 == 0 ? 200000 + rng() % 1200000 : 16 + rng() % 8000;
      KtRelocatableBlock* b = heap.allocateMovable(size, 16u << (rng() % 4));
      if (!b) continue;  // full: frees and steps make room
      owner->own(b);
      owner->tag = static_cast<uint8_t>(rng());
      owner->allowMove = rng() % 8 != 0;
      fill(b, owner->tag);
      live.push_back(std::move(owner));
    } else if (pick < 70 && !live.empty()) {
      size_t i = rng() % live.size();
      ASSERT_TRUE(holds(live[i]->block, live[i]->tag)) << "op " << op;
      // The block may be the source of a move under way; the free then has to end that move as
      // well.
      ASSERT_EQ(heap.free(live[i]->block), 0);
      moves += live[i]->moved;
      // The old owner is destroyed here or by the pop, after its block was freed, so no live block
      // is left naming it.
      live[i] = std::move(live.back());
      live.pop_back();
    } else {
      defrag.step();
    }
    ASSERT_TRUE(isSound()) << "op " << op;
  }
  // Owners that refused so far would stop the closing loop at the lowest block.
  for (auto& o : live) o->allowMove = 1;
  for (int i = 0; i < 1000 && (defrag.isMoving() || heap.getMovableRegion().getHoleCount() != 0); ++i) {
    uint32_t used = heap.getMovableUsed();
    defrag.step();
    // Used bytes also stand still while a large block is being copied, so the loop gives up only
    // when no move is under way either.
    if (!defrag.isMoving() && heap.getMovableUsed() == used) break;  // the lowest block fits no hole
  }
  for (auto& o : live) {
    EXPECT_EQ(o->block->owner, o.get());
    ASSERT_TRUE(holds(o->block, o->tag));
    ASSERT_EQ(heap.free(o->block), 0);
    moves += o->moved;
  }
  // Guards the test itself: a trace with hardly any moves would pass the content checks without
  // proving much.
  EXPECT_GT(moves, 50);
  EXPECT_EQ(heap.getFreeCount(), kRange);
  EXPECT_TRUE(isSound());
}

// A worker allocates and frees while this thread steps: each side holds the heap's mutex
// while it touches a block, the owners learn of moves under it.
TEST_F(DefragmenterTest, StepsAndAllocationsOnTwoThreadsKeepTheHeapSound) {
  std::atomic<bool> done{false};
  std::atomic<int> corrupt{0};
  std::thread worker([&] {
    std::mt19937 rng(5);
    std::vector<std::unique_ptr<TestOwner>> live;
    for (int op = 0; op < 3000; ++op) {
      // Held for the whole operation. Once own() has run, a step could move the block between
      // reading its address and writing to it.
      KtMutexLock lock(heap.getMutex());
      if (live.size() < 30 && rng() % 2 == 0) {
        KtRelocatableBlock* b = heap.allocateMovable(16 + rng() % 60000, 16);
        if (!b) continue;
        live.push_back(std::make_unique<TestOwner>());
        live.back()->own(b);
        fill(b, static_cast<uint8_t>(live.size()));
        // One fixed byte is enough to check later, as the fill value is not stored anywhere.
        b->getAddress()[0] = 0x5A;
      } else if (!live.empty()) {
        size_t i = rng() % live.size();
        if (live[i]->block->getAddress()[0] != 0x5A) corrupt.fetch_add(1);
        (void)heap.free(live[i]->block);
        live[i] = std::move(live.back());
        live.pop_back();
      }
    }
    // The lock in the loop ended with its last pass, so the final frees need their own.
    KtMutexLock lock(heap.getMutex());
    for (auto& o : live) (void)heap.free(o->block);
    done = true;
  });
  while (!done) defrag.step();
  // The checks below read the heap without its mutex, so the worker must have ended first.
  worker.join();
  EXPECT_EQ(corrupt.load(), 0);
  EXPECT_FALSE(defrag.isMoving());
  EXPECT_EQ(heap.getFreeCount(), kRange);
  EXPECT_TRUE(isSound());
}

TEST_F(DefragmenterTest, FreedSourceOrCancelEndsTheMoveAndFreesTheDestination) {
  TestOwner big;
  KtRelocatableBlock* upper = heap.allocateMovable(3u << 20, 16);
  big.own(heap.allocateMovable(3u << 20, 16));
  EXPECT_EQ(heap.free(upper), 0);
  defrag.step();
  ASSERT_TRUE(defrag.isMoving());
  // The hole of 3 MiB is taken in full by the destination, next to a source of the same size.
  EXPECT_EQ(heap.getMovableUsed(), 6u << 20);  // source and destination both held
  // The heap reports the free to the defragmenter, which drops the destination. Otherwise 3 MiB
  // would stay allocated with no owner.
  EXPECT_EQ(heap.free(big.block), 0);
  EXPECT_FALSE(defrag.isMoving());
  EXPECT_EQ(heap.getFreeCount(), kRange);
  EXPECT_TRUE(isSound());

  TestOwner other;
  upper = heap.allocateMovable(3u << 20, 16);
  other.own(heap.allocateMovable(3u << 20, 16));
  EXPECT_EQ(heap.free(upper), 0);
  defrag.step();
  ASSERT_TRUE(defrag.isMoving());
  // Cancel also detaches, so both sides forget each other and later frees on the heap reach no
  // listener.
  defrag.cancel();
  EXPECT_EQ(defrag.getHeap(), nullptr);
  EXPECT_EQ(heap.getListener(), nullptr);
  EXPECT_EQ(heap.getMovableUsed(), 6u << 20);  // the old hole is back, the block unmoved
  EXPECT_EQ(other.moved, 0);
  defrag.step();  // detached: nothing
  EXPECT_EQ(heap.free(other.block), 0);
  EXPECT_EQ(heap.getFreeCount(), kRange);
}

TEST_F(DefragmenterTest, OwnerDroppedDuringTheMoveEndsIt) {
  TestOwner big;
  KtRelocatableBlock* upper = heap.allocateMovable(2u << 20, 16);
  big.own(heap.allocateMovable(2u << 20, 16));
  EXPECT_EQ(heap.free(upper), 0);
  defrag.step();
  ASSERT_TRUE(defrag.isMoving());
  KtRelocatableBlock* source = big.block;
  // 1 of 2 MiB is copied by now. The next step must notice the missing owner and give the
  // destination back, since there is no one to tell of a new address.
  source->owner = nullptr;
  defrag.step();
  EXPECT_FALSE(defrag.isMoving());
  EXPECT_EQ(big.moved, 0);
  // The source and the hole above it, as before the move.
  EXPECT_EQ(heap.getMovableUsed(), 4u << 20);
  EXPECT_TRUE(isSound());
}

} // namespace
