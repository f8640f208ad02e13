// The display-list buffer: the batch call in the chain's main list, wait entries the chain
// stops on, job records with their overflow path, and the workspace restarting per batch.
#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_job.h"
#include "base/jobs/kt_job_chain.h"
#include "base/jobs/kt_job_executor.h"
#include "base/sync/kt_signal.h"
#include "render/kt_rn_display_list_buffer.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Atomic because the job may run on a thread of the chain while the test thread reads the count.
std::atomic<uint32_t> g_ran{0};
KtSignal* g_done = nullptr;

// The job entry is a plain function, so it reaches the test through the two globals. It counts
// before it signals, so a test woken by the signal already sees the new count.
void countAndSignal(KtJob*, void*) {
  g_ran.fetch_add(1);
  if (g_done != nullptr) (void)g_done->set();
}

// Members are destroyed in reverse order, so the buffer goes while the pool and the executor it
// was given still exist.
class RnDisplayList : public ::testing::Test {
protected:
  void SetUp() override { g_ran = 0; }
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtJobExecutor executor{&KtMemorySystem::getDefault()};
  KtRnDisplayListBuffer buffer;
};

} // namespace

// endBatch puts the return at the end of what was added, here at index 0. The other 15 of the 16
// commands stay pending, so a chain that runs ahead stops there and does not read old commands.
TEST_F(RnDisplayList, AnEmptyBatchIsAReturnFollowedByWaitEntriesCalledFromTheMainList) {
  ASSERT_EQ(buffer.initialise(&pool, &executor, 8, 16, 256), 0);
  KtJobCommandList* list = buffer.beginBatch();
  ASSERT_NE(list, nullptr);
  buffer.endBatch();
  const KtJobCommand* commands = buffer.commands();
  EXPECT_EQ(commands[0].low, KtJobCommand::kReturn);
  EXPECT_EQ(commands[0].high, 0u);
  for (uint32_t i = 1; i < 16; ++i) EXPECT_EQ(commands[i].low, KtJobCommand::kPending) << i;
  uint32_t count = 0;
  const KtJobCommand* main = executor.getMainListPosition(&count);
  // The address and the call tag share the low word. After the call the main list holds a sync,
  // the signal command and a wait for the next kick, in that order.
  EXPECT_EQ(main[0].low, reinterpret_cast<uintptr_t>(commands) | KtJobCommand::kTagCall);
  EXPECT_EQ(main[0].high, 0u);
  EXPECT_EQ(main[1].low, KtJobCommand::kSync);
  EXPECT_EQ(main[2].low, executor.getSignalCommand().low);
  EXPECT_EQ(main[3].low, KtJobCommand::kWaitForKick);
  ASSERT_EQ(executor.kick(), 0);  // runs inline: returns at once from the empty batch
  ASSERT_EQ(executor.waitComplete(), 0);
}

TEST_F(RnDisplayList, JobsAddedToABatchRunOnTheChainEveryFrame) {
  KtJobChain chain(&KtMemorySystem::getDefault(), 2, "rdl", 0);
  ASSERT_EQ(chain.getBuildError(), 0);
  KtSignal done(true, false);
  g_done = &done;
  ASSERT_EQ(buffer.initialise(&pool, &chain, 8, 16, 256), 0);
  for (int frame = 1; frame <= 2; ++frame) {
    KtJobCommandList* list = buffer.beginBatch();
    ASSERT_NE(list, nullptr);
    KtJob* job = buffer.allocateJobDescriptors(1);
    ASSERT_NE(job, nullptr);
    // The entry is set before addJob, because a chain already kicked can take the record as soon
    // as it is in the list.
    ASSERT_EQ(job->setEntry(countAndSignal), 0);
    ASSERT_EQ(chain.kick(), 0);  // the chain may reach the batch before the job is in it
    list->addJob(job);
    buffer.endBatch();
    ASSERT_EQ(done.wait(10000), 0);
    ASSERT_EQ(chain.waitComplete(), 0);  // the job has run, so the signal command follows
    // The count equals the frame number, so a job of the first batch does not run again in the
    // second.
    EXPECT_EQ(g_ran.load(), uint32_t(frame));
  }
  // The global points at a local signal, so it is cleared before that signal goes out of scope.
  g_done = nullptr;
  EXPECT_EQ(chain.stop(), 0);
  EXPECT_EQ(chain.join(), 0);
}

// A request fits while used + count stays below the capacity; reaching it already counts as
// overflow. With 4 records, 3 fit and the fourth makes the array grow.
TEST_F(RnDisplayList, ARequestForExactlyTheRemainingRecordsGrowsWithoutMovingEarlierOnes) {
  ASSERT_EQ(buffer.initialise(&pool, &executor, 4, 8, 64), 0);
  ASSERT_NE(buffer.beginBatch(), nullptr);
  KtJob* first = buffer.allocateJobDescriptors(3);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->setEntry(countAndSignal), 0);
  EXPECT_FALSE(buffer.grown());
  KtErrorScope scope;
  KtJob* next = buffer.allocateJobDescriptors(1);  // 3 + 1 == 4: the overflow path
  ASSERT_NE(next, nullptr);
  // The call succeeds and still reports an error code, so the code tells of the overflow and the
  // returned pointer tells of success.
  EXPECT_EQ(scope.code, KtErr::kNoRoom);
  EXPECT_TRUE(buffer.grown());
  // The new capacity is one more than the 4 records now in use.
  EXPECT_EQ(buffer.jobCapacity(), 5u);
  EXPECT_EQ(buffer.jobsUsed(), 4u);
  EXPECT_EQ(first->getEntry(), countAndSignal);  // still readable by the batch list
  // After a growth the used records exist twice: the old array stays because the batch list may
  // point into it, and the copy keeps the new array complete. Both are gone after the next
  // beginBatch and release.
  EXPECT_EQ((next - 3)->getEntry(), countAndSignal) << "the used records are copied into the larger array";
  ASSERT_NE(buffer.beginBatch(), nullptr);       // the old array goes now
  EXPECT_EQ(buffer.jobsUsed(), 0u);
  buffer.release();
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST_F(RnDisplayList, AGrowthWithoutMemoryAnswersNull) {
  // With 2 records, a request for 2 takes the overflow path at once, since 0 + 2 reaches the
  // capacity.
  ASSERT_EQ(buffer.initialise(&pool, &executor, 2, 8, 64), 0);
  ASSERT_NE(buffer.beginBatch(), nullptr);
  KtCaptureLog log;
  pool.failAt(1);  // the retired-array record passes, the larger array is refused
  KtErrorScope scope;
  EXPECT_EQ(buffer.allocateJobDescriptors(2), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_EQ(buffer.jobsUsed(), 0u);
  // The refused growth leaves the old array in use, and 0 + 1 is below 2, so this request needs no
  // allocation.
  EXPECT_NE(buffer.allocateJobDescriptors(1), nullptr);
}

TEST_F(RnDisplayList, TheWorkspaceStartsAgainAtEachBatch) {
  ASSERT_EQ(buffer.initialise(&pool, &executor, 4, 8, 64), 0);
  ASSERT_NE(buffer.beginBatch(), nullptr);
  void* a = buffer.allocateJobMemory(20);
  void* b = buffer.allocateJobMemory(20);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
  // 20 bytes are rounded up to 32 to keep the next block on a 16-byte boundary. With b at offset
  // 32, a further 64 bytes cannot fit in the workspace of 64, and there is no overflow path here:
  // the answer is null.
  EXPECT_EQ(static_cast<uint8_t*>(b) - static_cast<uint8_t*>(a), 32);
  EXPECT_EQ(buffer.allocateJobMemory(64), nullptr);  // exhausted
  ASSERT_NE(buffer.beginBatch(), nullptr);
  // The first block of the new batch has the address of the old one, so job memory must not be
  // used past the next beginBatch.
  EXPECT_EQ(buffer.allocateJobMemory(16), a);
}

// Initialising makes four allocations, and each is refused in turn. The same buffer is used
// throughout, so release after a failure must also leave it ready for another initialise.
TEST_F(RnDisplayList, EachFailedInitialisationAllocationAnswersNoMemoryAndReleasesCleanly) {
  for (int64_t n = 0; n < 4; ++n) {
    KtCaptureLog log;
    pool.failAt(n);
    EXPECT_EQ(buffer.initialise(&pool, &executor, 4, 8, 64), KtErr::kNoMemory) << n;
    EXPECT_EQ(buffer.beginBatch(), nullptr) << n;
    buffer.release();
    EXPECT_TRUE(ktPoolIsEmpty(pool)) << n;
  }
  pool.failAt(KtFailingPool::kNever);
  EXPECT_EQ(buffer.initialise(&pool, &executor, 4, 8, 64), 0);
}
