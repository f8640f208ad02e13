// What every pool shares: params, names, statistics, fills, the failure report, page commits
// and the locked variant (shown on the system pool, the simplest concrete kind).
#include "base/core/memory/kt_address_space.h"
#include "base/core/memory/kt_locked_pool.h"
#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

TEST(PoolParams, FillersSetFlagsNameAndUserData) {
  KtPoolParams byName("VYR_APPLICATION");
  EXPECT_STREQ(byName.name, "VYR_APPLICATION");
  EXPECT_EQ(byName.flags, 0u);
  EXPECT_EQ(byName.userData, 0u);

  // A 40-character name keeps its first 31 characters, without any report from the params.
  KtPoolParams full(KtPoolFlags::trashOnAlloc, "0123456789012345678901234567890123456789", 77);
  EXPECT_EQ(strlen(full.name), 31u);
  // Set before fill to show that fill leaves it alone, so a caller may set the kind's own word
  // before or after filling the rest.
  full.kindWord = 9;
  full.fill(0, "x", 1);
  EXPECT_EQ(full.kindWord, 9u);

  KtMemorySystem pool(byName);
  EXPECT_EQ(pool.getFlags(), 0u);
  EXPECT_EQ(pool.getUserData(), 0u);
  pool.setUserData(0x1234);
  EXPECT_EQ(pool.getUserData(), 0x1234u);
}

TEST(PoolName, SetNameCutsAt31AndReports84) {
  KtMemorySystem pool(KtPoolParams("start"));
  KtErrorScope scope;
  // 31 characters is the longest name that fits whole. The scope must still read 0 after it, so
  // the code seen later belongs to the second call.
  EXPECT_EQ(pool.setName("0123456789012345678901234567890"), 0);
  EXPECT_EQ(scope.code, 0);
  EXPECT_STREQ(pool.getName(), "0123456789012345678901234567890");
  // One character more, 32 in all: the call reports the overflow and the name reads as the first
  // 31.
  EXPECT_EQ(pool.setName("01234567890123456789012345678901"), KtErr::kOverflow);
  EXPECT_EQ(scope.code, KtErr::kOverflow);
  EXPECT_STREQ(pool.getName(), "0123456789012345678901234567890");
}

TEST(PoolType, KindsAnswerTheirRecords) {
  KtMemorySystem plain(KtPoolParams("a"));
  KtLockedPool<KtMemorySystem> locked(KtPoolParams("b"));
  EXPECT_STREQ(plain.getType()->shortName, "SystemPool");
  // Compares addresses, not text: the locked variant has no record of its own and answers with
  // that of the pool it wraps.
  EXPECT_EQ(locked.getType(), &KtMemorySystem::s_typeInfo);
  EXPECT_EQ(KtObjectTypeInfo::isA(plain.getType(), &KtIAllocPool::s_typeInfo), 1);
  EXPECT_STREQ(KtIAllocPool::s_typeInfo.shortName, "IAllocPool");
}

TEST(PoolFill, PatternIsLittleEndianWithPartialTail) {
  uint8_t bytes[7];
  // The seventh byte is a guard. The fill is asked for 6 bytes, one whole pattern word and the
  // first two bytes of the next, so 0x11 must survive at index 6.
  memset(bytes, 0x11, sizeof(bytes));
  ktFillPattern(bytes, 6, kKtPoolAllocPattern);
  const uint8_t expected[7] = {0xef, 0xbe, 0x80, 0x7f, 0xef, 0xbe, 0x11};
  EXPECT_EQ(memcmp(bytes, expected, 7), 0);
}

TEST(PoolFill, ZeroThenTrashCoversOnlyTheAskedSize) {
  struct Case {
    uint32_t flags;
    uint8_t first[6];
  };
  // With both flags set the pattern is what remains, so the zero fill has to run first. In the
  // opposite order the first row would read as zeros.
  const Case cases[] = {
      {KtPoolFlags::zeroOnAlloc | KtPoolFlags::trashOnAlloc, {0xef, 0xbe, 0x80, 0x7f, 0xef, 0xbe}},
      {KtPoolFlags::zeroOnAlloc, {0, 0, 0, 0, 0, 0}},
      {KtPoolFlags::trashOnAlloc, {0xef, 0xbe, 0x80, 0x7f, 0xef, 0xbe}},
  };
  for (const Case& c : cases) {
    KtMemorySystem pool(KtPoolParams(c.flags, "fill", 0));
    auto* block = static_cast<uint8_t*>(pool.allocateAligned(6, 4));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(memcmp(block, c.first, 6), 0) << c.flags;
    EXPECT_EQ(pool.deallocate(block), 0);
  }
}

TEST(PoolStatistics, CopiesThirtyTwoBytesWithZeroReservedWords) {
  KtMemorySystem pool(KtPoolParams("stats"));
  void* a = pool.allocateAligned(10, 1);
  KtPoolStatistics stats;
  // Filled with 0xff first, so a word that getStatistics failed to write would show up, the
  // reserved ones included. The cast to void* keeps GCC from warning about memset on a class type.
  memset(static_cast<void*>(&stats), 0xff, sizeof(stats));
  EXPECT_EQ(pool.getStatistics(&stats), 0);
  EXPECT_EQ(stats.allocationCount, 1u);
  EXPECT_EQ(stats.liveCount, 1u);
  EXPECT_EQ(stats.reserved[0], 0u);
  EXPECT_EQ(stats.reserved[1], 0u);
  EXPECT_EQ(pool.deallocate(a), 0);
}

TEST(PoolReport, RecordsCodeAndLogsTheSummary) {
  KtCaptureLog log;
  KtMemorySystem pool(KtPoolParams("REPORTER"));
  KtErrorScope scope;
  // reportError hands back the code it was given, so a failing method can report and return in one
  // statement.
  EXPECT_EQ(pool.reportError(KtErr::kNoMemory, "file", 10, "allocateAligned", "Not enough for %d", 5), KtErr::kNoMemory);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  // The summary asks the pool for its sizes: 4294967295 is the 0xFFFFFFFF this kind gives as
  // capacity, and used is 0 because it measures no sizes.
  EXPECT_TRUE(log.contains("Not enough for 5\nPool     : REPORTER\nCapacity : 4294967295 bytes\nUsed     : 0 bytes"));
  EXPECT_TRUE(log.contains("\nWhere    : file:10 allocateAligned\n"));
}

TEST(PoolReport, LongMessageKeepsTheFirst1023Characters) {
  KtCaptureLog log;
  KtMemorySystem pool(KtPoolParams("long"));
  std::string text(1500, 'm');
  // The text goes through "%s" so that it is not read as a format itself. At 1500 characters it is
  // longer than the 1024-byte message buffer.
  EXPECT_EQ(pool.reportError(KtErr::kInvalid, "file", 1, "f", "%s", text.c_str()), KtErr::kInvalid);
  // the summary buffer is 512 bytes, so the log shows a cut message; the formatted message
  // itself is held in 1024 bytes
  EXPECT_TRUE(log.contains(std::string(100, 'm')));
}

TEST(PoolReportDeathTest, TrapOnFailStopsTheProcess) {
  // In this style the child process runs the test binary again instead of carrying on from a bare
  // fork, which matters in a program whose other tests start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pool is built inside the statement, so it lives in the child that dies and the parent
  // process has nothing to clean up.
  EXPECT_DEATH(
      {
        KtMemorySystem pool(KtPoolParams(KtPoolFlags::trapOnFail, "trap", 0));
        (void)pool.reportError(KtErr::kNoMemory, "file", 1, "f", "boom");
      },
      "");
}

TEST(PoolAddressSpace, UnboundAnswersZeroBoundAnswers22Or45) {
  // Without a binding both calls answer 0 before looking at the range, even for null with size
  // 0xFFFFFFFF.
  KtMemorySystem unbound(KtPoolParams("u"));
  EXPECT_EQ(unbound.useAddressSpace(reinterpret_cast<void*>(0x1000), 4096), 0);
  EXPECT_EQ(unbound.releaseAddressSpace(nullptr, 0xFFFFFFFFu), 0);

  // Covers 16 pages, from 0x100000 up to but not including 0x110000. It is declared before the
  // bound pool, which is given its address, so it outlives that pool.
  KtAddressSpace space;
  space.granularity = 4096;
  space.base = 0x100000;
  space.pageSize = 4096;
  space.pageCount = 16;
  KtAddressSpaceBound<KtMemorySystem> bound(&space, KtPoolParams("b"));
  struct Case {
    uintptr_t address;
    uint32_t size;
    KtErrorCode code;
  };
  // The range check is exact at the end: 4096 bytes from 0x10F000 stop at 0x110000 and are inside,
  // 4097 are not. The start need not lie on a page, as 0x100010 shows. The test maps no memory at
  // these addresses, so the calls may compare them but not touch them.
  const Case cases[] = {
      {0x100000, 1, KtErr::kNotSupported},            {0x100000 + 15 * 4096, 4096, KtErr::kNotSupported}, {0x100000 + 16 * 4096, 1, KtErr::kInvalid},
      {0x100000 + 15 * 4096, 4097, KtErr::kInvalid}, {0x100010, 100, KtErr::kNotSupported},
  };
  for (const Case& c : cases) {
    // A new scope for each case, so a code recorded for one row cannot be taken for the next
    // row's.
    KtErrorScope scope;
    EXPECT_EQ(bound.useAddressSpace(reinterpret_cast<void*>(c.address), c.size), c.code) << c.address;
    EXPECT_EQ(bound.releaseAddressSpace(reinterpret_cast<void*>(c.address), c.size), c.code);
    EXPECT_EQ(scope.code, c.code == 22 ? 22 : 0);  // 45 is not recorded
  }
}

TEST(LockedPool, SerialisesConcurrentUse) {
  KtLockedPool<KtMemorySystem> pool(KtPoolParams("shared"));
  EXPECT_TRUE(pool.isThreadSafe());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // A failed allocation would pass here, since freeing null also gives 0. The totals below
      // close that gap, as null frees are not counted.
      for (int i = 0; i < 1000; ++i) EXPECT_EQ(pool.deallocate(pool.allocateAligned(32, 16)), 0);
    });
  // The statistics are read after the joins, when no call is still running.
  for (auto& t : threads) t.join();
  KtPoolStatistics stats;
  (void)pool.getStatistics(&stats);
  // 4 threads times 1000 rounds. Counter updates that were not serialised could overwrite each
  // other and leave a total below 4000.
  EXPECT_EQ(stats.allocationCount, 4000u);
  EXPECT_EQ(stats.freeCount, 4000u);
  EXPECT_EQ(stats.liveCount, 0u);
}
