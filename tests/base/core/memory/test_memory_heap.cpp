// Heap pool: placement and merging, parked small blocks, forwarding records, guards, failure
// reports, the statistics report and a long randomized run with integrity checks throughout.
#include "base/core/memory/kt_memory_heap.h"

#include "base/core/kt_error.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

KtPoolParams heapParams(uint32_t flags, uint32_t minimumFragment = 32) {
  KtPoolParams params(flags, "test", 0);
  params.kindWord = minimumFragment;
  return params;
}

// 1024-aligned: the alignment cases expect the heap's first aligned address at buf + 1024.
struct alignas(1024) Arena {
  uint8_t bytes[1 << 20];
};

class HeapTest : public ::testing::Test {
protected:
  std::unique_ptr<Arena> arena = std::make_unique<Arena>();
  uint8_t* buf = arena->bytes;
  KtPoolStatistics stats(KtMemoryHeap& heap) {
    KtPoolStatistics s;
    (void)heap.getStatistics(&s);
    return s;
  }
};

TEST_F(HeapTest, FirstAllocationOfFreshHeapMatchesWorkedExample) {
  KtMemoryHeap heap(buf, 4096, heapParams(0));
  EXPECT_EQ(heap.getFreeSize(), 4096u);
  EXPECT_EQ(heap.getLargestFreeBlock(1), 4096u - 16 - 16);  // the first query sets the heap up
  EXPECT_EQ(heap.getFreeBlockCount(), 1u);
  void* p = heap.allocateAligned(100, 16);
  EXPECT_EQ(p, buf + 16);  // header at the buffer start
  EXPECT_EQ(heap.getUsedSize(), 128u);
  EXPECT_EQ(stats(heap).wastedBytes, 28u);
  EXPECT_EQ(heap.getFreeSize(), 3968u);
  EXPECT_EQ(heap.getFreeBlockCount(), 1u);
  EXPECT_EQ(heap.getAllocationSize(p), 100u);
  EXPECT_EQ(heap.getLargestFreeBlock(16), 3968u - 16 - 16);
  EXPECT_EQ(heap.deallocate(p), 0);
  EXPECT_EQ(heap.getUsedSize(), 0u);
  EXPECT_EQ(heap.getFreeSize(), 4096u);
  EXPECT_EQ(heap.getParkedBlockCount(), 1u);  // the 128-byte block waits for its size
  EXPECT_EQ(heap.allocateAligned(97, 16), p);  // same class: the parked block, no search
  EXPECT_EQ(heap.getUsedSize(), 128u);
  EXPECT_EQ(stats(heap).wastedBytes, 31u);
  EXPECT_EQ(heap.deallocate(p), 0);
  EXPECT_EQ(heap.getFreeBlockCount(), 1u);  // back in the tree, merged
  EXPECT_EQ(heap.getParkedBlockCount(), 0u);
}

TEST_F(HeapTest, ParkedBlocksServeTheirSizeOnly) {
  KtMemoryHeap heap(buf, 4096, heapParams(0));
  void* a = heap.allocateAligned(40, 16);  // 64-byte block
  void* keep = heap.allocateAligned(16, 16);
  ASSERT_EQ(heap.deallocate(a), 0);
  EXPECT_NE(heap.allocateAligned(64, 16), a);   // another class takes from the tree
  EXPECT_NE(heap.allocateAligned(40, 64), a);   // wider alignment takes from the tree
  EXPECT_EQ(heap.getParkedBlockCount(), 1u);
  EXPECT_EQ(heap.allocateAligned(33, 1), a);
  EXPECT_EQ(heap.getAllocationSize(a), 33u);
  EXPECT_EQ(heap.checkIntegrity(), 0);
  EXPECT_EQ(heap.deallocate(keep), 0);
}

TEST_F(HeapTest, FailedAllocationReturnsParkedBlocksToTheTree) {
  KtMemoryHeap heap(buf, 4096, heapParams(0));
  std::vector<void*> blocks;
  for (void* p; (p = heap.allocateAligned(112, 16)) != nullptr;) blocks.push_back(p);
  ASSERT_EQ(blocks.size(), 32u);  // 32 blocks of 128 bytes fill the heap
  for (void* p : blocks) ASSERT_EQ(heap.deallocate(p), 0);
  EXPECT_EQ(heap.getParkedBlockCount(), 32u);
  KtErrorScope scope;
  void* big = heap.allocateAligned(4000, 16);  // only fits once they merge again
  EXPECT_EQ(big, buf + 16);
  EXPECT_EQ(scope.code, KtErr::kOk);
  EXPECT_EQ(heap.getParkedBlockCount(), 0u);
  EXPECT_EQ(heap.deallocate(big), 0);
}

TEST_F(HeapTest, EachSizeClassParksAtMostItsCap) {
  KtMemoryHeap heap(buf, 65536, heapParams(0));
  std::vector<void*> blocks;
  for (uint32_t i = 0; i < KtMemoryHeap::kParkedPerClass + 10; ++i) blocks.push_back(heap.allocateAligned(48, 16));
  for (void* p : blocks) ASSERT_EQ(heap.deallocate(p), 0);
  EXPECT_EQ(heap.getParkedBlockCount(), KtMemoryHeap::kParkedPerClass);
  EXPECT_EQ(heap.getFreeSize(), 65536u);
  EXPECT_EQ(heap.checkIntegrity(), 0);
}

// Everything that reads the free space as a whole sees parked blocks back in the tree.
TEST_F(HeapTest, ParkedBlocksRejoinTheTreeForEveryWholeView) {
  struct Case {
    const char* name;
    void (*view)(KtMemoryHeap&);
  };
  const Case cases[] = {
      {"statistics", [](KtMemoryHeap& h) { KtPoolStatistics s; (void)h.getStatistics(&s); }},
      {"integrity walk", [](KtMemoryHeap& h) { EXPECT_EQ(h.checkIntegrity(), 0); }},
      {"statistics report", [](KtMemoryHeap& h) { KtCaptureLog log; h.printStatistics(); }},
      {"largest free block", [](KtMemoryHeap& h) { EXPECT_EQ(h.getLargestFreeBlock(1), 4096u - 32); }},
      {"reset", [](KtMemoryHeap& h) { EXPECT_EQ(h.reset(), 0); }},
  };
  for (const Case& c : cases) {
    KtMemoryHeap heap(buf, 4096, heapParams(0));
    void* a = heap.allocateAligned(10, 16);
    void* b = heap.allocateAligned(200, 16);
    ASSERT_EQ(heap.deallocate(b), 0);
    ASSERT_EQ(heap.deallocate(a), 0);
    ASSERT_EQ(heap.getParkedBlockCount(), 2u) << c.name;
    c.view(heap);
    EXPECT_EQ(heap.getParkedBlockCount(), 0u) << c.name;
    EXPECT_EQ(heap.getFreeSize(), 4096u) << c.name;
    EXPECT_EQ(heap.getFreeBlockCount(), 1u) << c.name;
    EXPECT_EQ(stats(heap).wastedBytes, 0u) << c.name;
  }
}

TEST_F(HeapTest, ParkedBlockFreedTwiceIsRefusedWithoutChange) {
  for (uint32_t flags : {0u, KtPoolFlags::verifyUsedList}) {
    KtMemoryHeap heap(buf, 4096, heapParams(flags));
    void* a = heap.allocateAligned(208, 16);        // ends at +224
    void* aligned = heap.allocateAligned(24, 256);  // 16-byte gap absorbed: a forwarding record
    ASSERT_EQ(heap.deallocate(a), 0);
    ASSERT_EQ(heap.deallocate(aligned), 0);
    ASSERT_EQ(heap.getParkedBlockCount(), 2u);
    KtErrorScope scope;
    EXPECT_EQ(heap.deallocate(a), KtErr::kInvalid);  // the report's summary may unpark them
    EXPECT_EQ(heap.deallocate(aligned), KtErr::kInvalid);
    EXPECT_EQ(heap.getUsedSize(), 0u);
    EXPECT_EQ(heap.getFreeSize(), 4096u);
    EXPECT_EQ(heap.getFreeBlockCount(), 1u);
    EXPECT_EQ(heap.checkIntegrity(), 0);
  }
}

TEST_F(HeapTest, HeaderOnlyBlockIsNeverParked) {
  KtMemoryHeap heap(buf, 4096, heapParams(0));
  void* empty = heap.allocateAligned(0, 16);  // 16 bytes: its payload is the next header
  void* next = heap.allocateAligned(100, 16);
  ASSERT_EQ(next, static_cast<uint8_t*>(empty) + 16);
  ASSERT_EQ(heap.deallocate(empty), 0);
  EXPECT_EQ(heap.getParkedBlockCount(), 0u);
  EXPECT_EQ(heap.getAllocationSize(next), 100u);
  EXPECT_EQ(heap.deallocate(next), 0);
  EXPECT_EQ(heap.checkIntegrity(), 0);
}

TEST_F(HeapTest, GuardedHeapParksNothing) {
  KtMemoryHeap heap(buf, 4096, heapParams(KtPoolFlags::boundsChecking));
  ASSERT_EQ(heap.deallocate(heap.allocateAligned(40, 16)), 0);
  EXPECT_EQ(heap.getParkedBlockCount(), 0u);
}

TEST_F(HeapTest, FreeingInAnyOrderLeavesOneFreeBlock) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    KtMemoryHeap heap(buf + 4, 65536, heapParams(0));  // unaligned buffer: start rounds up
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i) blocks.push_back(heap.allocateAligned(rng() % 300 + 1, 16u << (rng() % 3)));
    std::shuffle(blocks.begin(), blocks.end(), rng);
    for (void* b : blocks) ASSERT_EQ(heap.deallocate(b), 0);
    EXPECT_EQ(heap.getFreeBlockCount(), 1u);
    EXPECT_EQ(heap.getFreeSize(), 65536u - 16);
    EXPECT_EQ(heap.checkIntegrity(), 0);
  }
}

TEST_F(HeapTest, SmallAlignmentGapIsAbsorbedThroughForwardingRecord) {
  KtMemoryHeap heap(buf, 4096, heapParams(0));
  void* first = heap.allocateAligned(208, 16);  // ends at +224
  ASSERT_EQ(first, buf + 16);
  void* aligned = heap.allocateAligned(64, 256);
  ASSERT_EQ(aligned, buf + 256);                 // 16-byte gap before the nominal header
  EXPECT_EQ(heap.getFreeBlockCount(), 1u);       // the gap did not become a free block
  EXPECT_EQ(heap.getUsedSize(), 224u + 96);  // the gap is part of the block
  EXPECT_EQ(heap.getAllocationSize(aligned), 64u);
  EXPECT_EQ(heap.checkIntegrity(), 0);
  EXPECT_EQ(heap.deallocate(aligned), 0);
  EXPECT_EQ(heap.deallocate(first), 0);
  EXPECT_EQ(heap.getFreeBlockCount(), 1u);
  EXPECT_EQ(heap.getUsedSize(), 0u);
}

TEST_F(HeapTest, LargeAlignmentGapBecomesFreeBlock) {
  KtMemoryHeap heap(buf, 4096, heapParams(0));
  void* first = heap.allocateAligned(16, 16);   // ends at +32
  void* aligned = heap.allocateAligned(16, 1024);
  ASSERT_EQ(aligned, buf + 1024);
  EXPECT_EQ(heap.getFreeBlockCount(), 2u);      // [32, 1008) and the rest
  EXPECT_EQ(heap.getUsedSize(), 32u + 32);
  EXPECT_EQ(heap.deallocate(first), 0);
  EXPECT_EQ(heap.deallocate(aligned), 0);
  EXPECT_EQ(heap.getFreeBlockCount(), 1u);
}

TEST_F(HeapTest, CorruptedGuardIsReportedAndBlockStaysAllocated) {
  struct Case {
    int offset;  // relative to the payload; the asked size is 40
    const char* message;
  };
  const Case cases[] = {{40, "End bounding check buffer corrupt"}, {-1, "Start bounding check buffer corrupt"}};
  for (const Case& c : cases) {
    KtMemoryHeap heap(buf, 4096, heapParams(KtPoolFlags::boundsChecking));
    auto* p = static_cast<uint8_t*>(heap.allocateAligned(40, 16));
    void* other = heap.allocateAligned(64, 16);
    uint32_t used = heap.getUsedSize();
    uint8_t saved = p[c.offset];
    p[c.offset] = 'X';
    KtCaptureLog log;
    KtErrorScope scope;
    EXPECT_EQ(heap.deallocate(p), KtErr::kGuardCorrupt) << c.message;
    EXPECT_EQ(scope.code, KtErr::kGuardCorrupt);
    EXPECT_TRUE(log.contains("### FATAL ERROR"));
    EXPECT_TRUE(log.contains(c.message));
    EXPECT_EQ(heap.getUsedSize(), used);
    EXPECT_EQ(heap.getUsedBlockCount(), 2u);
    EXPECT_EQ(heap.checkIntegrity(), KtErr::kGuardCorrupt);
    EXPECT_TRUE(log.contains("Bounding check buffer and/or allocation tags appear to be corrupt"));
    p[c.offset] = saved;  // repaired, the block frees normally
    EXPECT_EQ(heap.checkIntegrity(), 0);
    EXPECT_EQ(heap.deallocate(p), 0);
    EXPECT_EQ(heap.deallocate(other), 0);
    EXPECT_EQ(heap.getUsedSize(), 0u);
  }
}

TEST_F(HeapTest, BadAddressesAreRefusedWithoutChange) {
  for (uint32_t flags : {0u, KtPoolFlags::verifyUsedList, KtPoolFlags::boundsChecking}) {
    KtMemoryHeap heap(buf, 4096, heapParams(flags));
    auto* p = static_cast<uint8_t*>(heap.allocateAligned(100, 16));
    uint32_t used = heap.getUsedSize();
    KtErrorScope scope;
    EXPECT_EQ(heap.deallocate(p + 16), KtErr::kInvalid);
    EXPECT_EQ(heap.deallocate(p + 3), KtErr::kInvalid);
    EXPECT_EQ(heap.deallocate(buf + 8192), KtErr::kMissingObject);
    EXPECT_EQ(heap.reallocDown(buf + 8192, 4), KtErr::kMissingObject);
    EXPECT_EQ(heap.reallocDown(p + 32, 4), KtErr::kInvalid);
    EXPECT_EQ(heap.deallocate(nullptr), 0);
    EXPECT_EQ(heap.getUsedSize(), used);
    EXPECT_EQ(heap.deallocate(p), 0);
    EXPECT_EQ(heap.deallocate(p), KtErr::kInvalid);  // second free
    EXPECT_EQ(heap.getUsedSize(), 0u);
    EXPECT_EQ(heap.checkIntegrity(), 0);
  }
}

TEST_F(HeapTest, ReallocDownShrinksInPlace) {
  struct Case {
    uint32_t flags;
    uint32_t from, to;
    uint32_t askedAfter;
    uint32_t usedAfter;
    KtErrorCode code;
  };
  const Case cases[] = {
      {0, 100, 97, 100, 128, 0},                                   // same rounding: nothing changes
      {KtPoolFlags::boundsChecking, 100, 97, 97, 192, 0},          // guard moves with the size
      {0, 1000, 100, 100, 128, 0},                                 // split off 896 bytes
      {0, 100, 90, 100, 128, 0},                                   // 16 freed: below minimumFragment
      {KtPoolFlags::boundsChecking, 100, 90, 90, 192, 0},          // forwarding record at the new end
      {0, 100, 200, 100, 128, KtErr::kWouldGrow},
  };
  for (const Case& c : cases) {
    KtMemoryHeap heap(buf, 8192, heapParams(c.flags));
    auto* p = static_cast<uint8_t*>(heap.allocateAligned(c.from, 16));
    EXPECT_EQ(heap.reallocDown(p, c.to), c.code) << c.from << "->" << c.to;
    EXPECT_EQ(heap.getAllocationSize(p), c.askedAfter);
    EXPECT_EQ(heap.getUsedSize(), c.usedAfter);
    EXPECT_EQ(heap.checkIntegrity(), 0);
    if (c.flags & KtPoolFlags::boundsChecking) {
      p[c.askedAfter] = 0;  // the end guard now starts at the new size
      EXPECT_EQ(heap.deallocate(p), KtErr::kGuardCorrupt);
      std::memcpy(p + c.askedAfter, KtMemoryHeap::kEndGuard, 1);
    }
    EXPECT_EQ(heap.deallocate(p), 0);
    EXPECT_EQ(heap.getUsedSize(), 0u);
    EXPECT_EQ(stats(heap).wastedBytes, 0u);
  }
}

TEST_F(HeapTest, ExhaustionReportsTwelveAndCanPrintStatistics) {
  KtMemoryHeap heap(buf, 4096, heapParams(KtPoolFlags::printStatisticsOnFail));
  void* p = heap.allocateAligned(1000, 16);
  KtCaptureLog log;
  KtErrorScope scope;
  EXPECT_EQ(heap.allocateAligned(5000, 64), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_TRUE(log.contains("--- Vosk KtMemoryHeap Statistics"));
  EXPECT_TRUE(log.contains("Block Count:\t\t\t1 used blocks, 1 free blocks\n"));
  EXPECT_EQ(heap.getUsedBlockCount(), 1u);
  EXPECT_EQ(heap.allocateAligned(3100, 16), nullptr);  // 4096 - 1024 left, header included
  EXPECT_NE(heap.allocateAligned(3040, 16), nullptr);
  EXPECT_EQ(heap.deallocate(p), 0);
}

TEST_F(HeapTest, StatisticsReportDescribesTheHeap) {
  KtMemoryHeap heap(buf, 4096, heapParams(0));
  void* p = heap.allocateAligned(100, 16);
  KtCaptureLog log;
  heap.printStatistics();
  const char* expected[] = {
      "Heap Name:\t\t\t\t\"test\"\n",
      "Usage:\t\t\t\t\t3.12% (",
      "(21.88% of usage)\n",
      "Block Count:\t\t\t1 used blocks, 1 free blocks\n",
      "-------------------------------------------------------------------\n\n",
  };
  for (const char* line : expected) EXPECT_TRUE(log.contains(line)) << line;
  EXPECT_EQ(heap.deallocate(p), 0);
}

// Random sizes and alignments, random frees, contents checked for overlap, the integrity
// walk run throughout; the heap must end empty in one piece.
class HeapStressTest : public HeapTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(HeapStressTest, MixedTraceKeepsHeapConsistent) {
  const uint32_t flags = GetParam();
  KtMemoryHeap heap(buf, sizeof(Arena), heapParams(flags));
  std::mt19937 rng(12345);
  struct Live {
    uint8_t* p;
    uint32_t size;
    uint8_t tag;
  };
  std::vector<Live> live;
  auto check = [](const Live& b) {
    for (uint32_t i = 0; i < b.size; ++i)
      if (b.p[i] != b.tag) return false;
    return true;
  };
  for (int op = 0; op < 40000; ++op) {
    bool allocate = live.empty() || rng() % 100 < 55;
    if (allocate) {
      uint32_t size = rng() % 8 == 0 ? rng() % 16384 : rng() % 256;
      uint32_t alignment = 1u << (rng() % 10);
      auto* p = static_cast<uint8_t*>(heap.allocateAligned(size, alignment));
      if (!p) continue;  // full: the trace keeps freeing
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % std::max(alignment, 16u), 0u);
      ASSERT_EQ(heap.getAllocationSize(p), size);
      Live b{p, size, static_cast<uint8_t>(rng())};
      std::memset(p, b.tag, size);
      live.push_back(b);
    } else {
      size_t i = rng() % live.size();
      ASSERT_TRUE(check(live[i])) << "block overwritten at op " << op;
      if (rng() % 4 == 0 && live[i].size > 0) {
        uint32_t smaller = rng() % live[i].size;
        ASSERT_EQ(heap.reallocDown(live[i].p, smaller), 0);
        live[i].size = smaller;
      } else {
        ASSERT_EQ(heap.deallocate(live[i].p), 0);
        live[i] = live.back();
        live.pop_back();
      }
    }
    ASSERT_EQ(heap.getUsedSize() + heap.getFreeSize(), sizeof(Arena)) << "op " << op;
    if (op % 200 == 0) {
      ASSERT_EQ(heap.checkIntegrity(), 0) << "op " << op;
    }
  }
  for (const Live& b : live) {
    ASSERT_TRUE(check(b));
    ASSERT_EQ(heap.deallocate(b.p), 0);
  }
  EXPECT_EQ(heap.checkIntegrity(), 0);
  EXPECT_EQ(heap.getUsedSize(), 0u);
  EXPECT_EQ(heap.getFreeBlockCount(), 1u);
  KtPoolStatistics s = stats(heap);
  EXPECT_EQ(s.liveCount, 0u);
  EXPECT_EQ(s.wastedBytes, 0u);
  EXPECT_EQ(s.allocationCount, s.freeCount);
}

INSTANTIATE_TEST_SUITE_P(Flags, HeapStressTest,
                         ::testing::Values(0u, KtPoolFlags::boundsChecking | KtPoolFlags::trashOnFree,
                                           KtPoolFlags::verifyUsedList | KtPoolFlags::trashOnAlloc));

} // namespace
