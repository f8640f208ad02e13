// Redirect pool (limits, accounting by the parent's measure, negative usage) and the
// physical-alloc pool that refuses everything.
#include "base/core/memory/kt_memory_cyclic.h"
#include "base/core/memory/kt_memory_physical_alloc.h"
#include "base/core/memory/kt_memory_redirect.h"
#include "base/core/memory/kt_memory_slot.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

namespace {
// A slot parent measures every block as its slot size, so usage is easy to predict.
struct SlotParent {
  // Both buffers belong to this struct and stand before pool, so they are still alive when pool is
  // destroyed: members go in reverse order of declaration.
  uint32_t index[16];
  // Slot i starts at byte 100 * i. That is a multiple of 4, which is the alignment the tests ask
  // for, but a multiple of 16 just for every fourth slot.
  alignas(16) uint8_t slots[16 * 100];
  KtMemorySlot pool;
  SlotParent() : pool(params(index), slots, sizeof(slots)) {}
  // Static because it runs in the initializer list, before pool exists. The params carry a pointer
  // to index, not a copy of it.
  static KtSlotPoolParams params(uint32_t* index) {
    KtSlotPoolParams p("parent");
    p.count = 16;
    p.slotSize = 100;
    p.indexArray = index;
    return p;
  }
};
} // namespace

TEST(Redirect, EnforcesItsLimitAndCountsTheParentsMeasure) {
  SlotParent parent;
  // The limit of 250 lies between two slots (200) and three (300), so the third allocation has to
  // fail on the budget while the parent still has 14 free slots.
  KtMemoryRedirect redirect(&parent.pool, 250, KtPoolParams(0, "BUDGET", 0));
  EXPECT_STREQ(redirect.getName(), "BUDGET");
  EXPECT_STREQ(redirect.getType()->shortName, "MemoryRedirect");
  void* a = redirect.allocateAligned(60, 4);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(redirect.getUsedSize(), 100u);  // the slot, not the asked 60
  void* b = redirect.allocateAlignedTagged("t", 1, 100, 4);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(redirect.getFreeSize(), 50u);

  // Created after the two good allocations, so the code and text below can come from the refused
  // one alone. It asks for 60 with 50 left.
  KtCaptureLog log;
  KtErrorScope scope;
  EXPECT_EQ(redirect.allocateAligned(60, 4), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_TRUE(log.contains("Exceeded redirect pool's limits.\nPool     : BUDGET"));
  EXPECT_EQ(redirect.getLargestFreeBlock(1), 50u);

  KtPoolStatistics stats;
  (void)redirect.getStatistics(&stats);
  EXPECT_EQ(stats.liveCount, 2u);
  EXPECT_EQ(stats.averageSize, 100u);
  EXPECT_EQ(stats.peakUsed, 200u);
  EXPECT_EQ(redirect.deallocate(a), 0);
  EXPECT_EQ(redirect.deallocate(b), 0);
  EXPECT_TRUE(ktPoolIsEmpty(redirect));
  EXPECT_TRUE(ktPoolIsEmpty(parent.pool));
}

TEST(Redirect, ParentFailureIsReportedAndChangesNothing) {
  SlotParent parent;
  // The limit is far above the parent's 1600 bytes, so the refusal below has to come from the
  // parent.
  KtMemoryRedirect redirect(&parent.pool, 10000, KtPoolParams("BUDGET"));
  KtCaptureLog log;
  EXPECT_EQ(redirect.allocateAligned(101, 4), nullptr);  // bigger than a slot
  EXPECT_TRUE(log.contains("Failed to allocate in parent pool."));
  EXPECT_EQ(redirect.getUsedSize(), 0u);
}

TEST(Redirect, NegativeUsageIsReportedAndClampedAtZero) {
  SlotParent parent;
  KtMemoryRedirect redirect(&parent.pool, 1000, KtPoolParams("BUDGET"));
  // Taken straight from the parent, so the redirect has no record of these 100 bytes. Freeing them
  // through it would bring its usage to 0 - 100, which wraps to 4294967196 in unsigned 32-bit
  // arithmetic unless it is clamped.
  void* direct = parent.pool.allocateAligned(10, 4);
  KtCaptureLog log;
  KtErrorScope scope;
  // The call returns 0 although it records an error, so a caller sees the mismatch in the error
  // scope and the log, not in the result.
  EXPECT_EQ(redirect.deallocate(direct), 0);  // the parent still frees it
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_TRUE(log.contains("Negative usage, things are being freed from a different pool to the allocation."));
  EXPECT_EQ(redirect.getUsedSize(), 0u);
  EXPECT_EQ(redirect.getFreeSize(), 1000u);
  KtPoolStatistics stats;
  (void)redirect.getStatistics(&stats);
  EXPECT_EQ(stats.liveCount, 0u);
}

TEST(Redirect, AnswersOfItsOwnAndOfTheParent) {
  SlotParent parent;
  KtMemoryRedirect redirect(&parent.pool, 1000, KtPoolParams(KtPoolFlags::trashOnAlloc, "BUDGET", 5));
  KtErrorScope scope;
  EXPECT_EQ(redirect.reset(), KtErr::kNotAllowed);
  EXPECT_EQ(redirect.checkIntegrity(), KtErr::kNotAllowed);
  // The 5 passed in the params is not kept.
  EXPECT_EQ(redirect.getUserData(), 0u);
  EXPECT_EQ(redirect.getFlags(), 0u);  // the base part is built with flags 0
  EXPECT_EQ(redirect.getBaseAddress(), parent.slots);
  EXPECT_EQ(redirect.getCapacity(), 1000u);
  // The name has 34 characters and is cut to 31, yet the result is 0. KtMemorySystem answers
  // kOverflow for a name that is too long.
  EXPECT_EQ(redirect.setName("0123456789012345678901234567890123"), 0);
  EXPECT_STREQ(redirect.getName(), "0123456789012345678901234567890");
  // Answered from the parent's range: the redirect has handed out nothing, and the address lies in
  // the middle of a slot.
  EXPECT_TRUE(redirect.contains(parent.slots + 5));
  EXPECT_FALSE(redirect.isThreadSafe());
}

TEST(Redirect, EachFailingAllocationLeavesUsageAsItWas) {
  SlotParent parent;
  ktRunWithEachAllocationFailing(
      parent.pool,
      [&](KtIAllocPool& p) -> KtErrorCode {
        // Built anew on p in each run, so usage starts at 0 and the injected failure reaches the
        // redirect as a parent failure.
        KtMemoryRedirect redirect(&p, 1000, KtPoolParams("BUDGET"));
        void* a = redirect.allocateAligned(50, 4);
        void* b = a ? redirect.allocateAligned(50, 4) : nullptr;
        const KtErrorCode code = (a && b) ? 0 : KtErr::kNoMemory;
        // A success adds one slot of 100 and a failure adds nothing, so the sum is 0, 100 or 200.
        EXPECT_EQ(redirect.getUsedSize(), (a ? 100u : 0u) + (b ? 100u : 0u));
        (void)redirect.deallocate(a);
        (void)redirect.deallocate(b);
        // Either pointer may be null by now, so freeing null must leave the count alone.
        EXPECT_EQ(redirect.getUsedSize(), 0u);
        return code;
      },
      [&] { return ktPoolIsEmpty(parent.pool); });
}

TEST(PhysicalAlloc, AnswersSizesAndRefusesEverything) {
  KtPoolParams params("PHYS");
  // For this kind of pool kindWord is the capacity, and all three size queries below return it.
  params.kindWord = 1048576;
  KtMemoryPhysicalAlloc pool(params);
  EXPECT_EQ(pool.getCapacity(), 1048576u);
  EXPECT_EQ(pool.getFreeSize(), 1048576u);
  EXPECT_EQ(pool.getLargestFreeBlock(16), 1048576u);
  EXPECT_TRUE(pool.contains(reinterpret_cast<void*>(0x1234)));
  EXPECT_EQ(pool.checkIntegrity(), 0);
  {
    KtErrorScope scope;
    EXPECT_EQ(pool.allocateAligned(16, 4), nullptr);
    EXPECT_EQ(scope.code, KtErr::kNotSupported);
  }
  EXPECT_EQ(pool.allocateAlignedTagged("x", 0, 16, 4), nullptr);
  // Even null is refused here, whereas the slot and system pools answer 0 for it.
  EXPECT_EQ(pool.deallocate(nullptr), KtErr::kNotSupported);
  KtCaptureLog log;
  EXPECT_EQ(pool.reallocDown(nullptr, 1), KtErr::kNotSupported);
  EXPECT_TRUE(log.contains("Support not implemented"));
  EXPECT_EQ(pool.reset(), 0);
}
