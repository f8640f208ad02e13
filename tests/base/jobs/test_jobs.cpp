// Jobs, command lists, the threaded job chain and the inline executor.
#include "base/jobs/kt_job.h"
#include "base/jobs/kt_job_chain.h"
#include "base/jobs/kt_job_command_list.h"
#include "base/jobs/kt_job_executor.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/sync/kt_signal.h"
#include "base/thread/kt_thread.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// 0x40010 is the kind 3 limit of 0x40000 plus 16, so the row above the limit still describes real
// memory. The 16-byte alignment makes the unshifted address acceptable, and only the misaligned
// row breaks that rule.
alignas(16) uint8_t g_buffer[0x40010];

struct BufferCase {
  const char* label;
  // A 0 leaves the descriptor as constructed, which means unused.
  uint32_t kinds[8];
  uint32_t size;        // of every used descriptor
  uintptr_t misalign;   // added to the address of the first
  KtErrorCode expected;
};

// Each failing row breaks one rule while the rest of its values stay valid. Limits are tested from
// both sides where it matters: four of kind 3 pass and five fail, 0x40000 bytes pass and 0x40010
// fail.
const BufferCase kBufferCases[] = {
    {"ordered kinds", {1, 1, 2, 4, 0, 0, 0, 0}, 0x100, 0, 0},
    {"kind 2 before kind 1", {2, 1, 0, 0, 0, 0, 0, 0}, 0x100, 0, KtErr::kInvalid},
    {"five of kind 3", {3, 3, 3, 3, 3, 0, 0, 0}, 0x100, 0, KtErr::kInvalid},
    {"four of kind 3", {3, 3, 3, 3, 0, 0, 0, 0}, 0x100, 0, 0},
    {"kind 3 at its limit", {3, 0, 0, 0, 0, 0, 0, 0}, 0x40000, 0, 0},
    {"kind 3 above its limit", {3, 0, 0, 0, 0, 0, 0, 0}, 0x40010, 0, KtErr::kInvalid},
    {"kind 1 above 0x4000", {1, 0, 0, 0, 0, 0, 0, 0}, 0x4010, 0, KtErr::kInvalid},
    {"address ending in 8", {1, 0, 0, 0, 0, 0, 0, 0}, 0x100, 8, KtErr::kInvalid},
    {"size not a multiple of 16", {1, 0, 0, 0, 0, 0, 0, 0}, 0x108, 0, KtErr::kInvalid},
    {"used after unused", {1, 0, 1, 0, 0, 0, 0, 0}, 0x100, 0, KtErr::kInvalid},
};

// Appends its header word 0 to a shared log under a lock-free index.
struct JobRecorder {
  // Keeps counting past 64, while order only has room for the first 64 entries.
  std::atomic<uint32_t> count{0};
  uint32_t order[64] = {};
};
// Job entries are plain functions, so they reach the state of the running test through these
// globals.
JobRecorder* g_recorder = nullptr;
std::atomic<int> g_running{0};
KtSemaphore* g_done = nullptr;  // counts: frames that finish close together are not merged

// The slot is taken first and the id written after it, so count can already be higher while an
// entry is still 0. Read order only once the jobs are known to have finished.
void record(KtJob* job, void*) {
  uint32_t at = g_recorder->count.fetch_add(1);
  if (at < 64) g_recorder->order[at] = job->getHeader(0);
}

// Slow enough that a missing sync would let the next job overtake it.
void slowRecord(KtJob* job, void* workspace) {
  g_running.fetch_add(1);
  // volatile keeps the compiler from removing the loop, which has no other effect.
  volatile int sink = 0;
  for (int i = 0; i < 200000; ++i) sink = sink ^ i;
  // Recording comes after the loop, so a job that wrongly starts in the meantime takes an earlier
  // slot and shows up in the order.
  record(job, workspace);
  g_running.fetch_sub(1);
}

void setDone(KtJob*, void*) { (void)g_done->signal(1); }

struct JobsTest : ::testing::Test {
  JobRecorder recorder;
  KtSemaphore done{0};
  KtJob doneJob;
  void SetUp() override {
    // Each test gets a fixture object of its own, so the globals must be pointed at the new
    // members every time.
    g_recorder = &recorder;
    g_done = &done;
    (void)doneJob.setEntry(setDone);
  }
  // The id lands in header word 0, the word that record() logs.
  static void makeJob(KtJob& job, uint32_t id, KtJobEntry entry) {
    job.setHeader(id, 0);
    (void)job.setEntry(entry);
  }
};

} // namespace

TEST(JobBuffers, ValidationTable) {
  for (const BufferCase& c : kBufferCases) {
    KtJobBuffer buffers[8];
    for (int i = 0; i < 8; ++i) {
      // Only the first address is shifted. All used descriptors point at the same memory, and the
      // row with ordered kinds still passes, so overlap is not something setBuffers() refuses.
      if (c.kinds[i] != 0) buffers[i] = KtJobBuffer::make(c.kinds[i], g_buffer + (i == 0 ? c.misalign : 0), c.size);
    }
    KtJob job;
    // A new scope for each row keeps the error of one row from being seen in the next.
    KtErrorScope scope;
    EXPECT_EQ(job.setBuffers(buffers), c.expected) << c.label;
    EXPECT_EQ(scope.code, c.expected) << c.label;
  }
}

TEST(JobBuffers, UsedDescriptorsMoveToTheFrontAndIndexEightIsOutOfRange) {
  KtJobBuffer buffers[8];
  buffers[0] = KtJobBuffer::make(1, g_buffer, 0x20);
  buffers[1] = KtJobBuffer::make(4, g_buffer + 0x20, 0x40);
  KtJob job;
  ASSERT_EQ(job.setBuffers(buffers), 0);
  KtJobBuffer out;
  ASSERT_EQ(job.getBuffer(1, &out), 0);
  EXPECT_EQ(out.kind(), 4u);
  EXPECT_EQ(out.size(), 0x40u);
  KtErrorScope scope;
  EXPECT_EQ(job.getBuffer(8, &out), KtErr::kOutOfRange);
  EXPECT_EQ(scope.code, 0);  // answered, not reported
  EXPECT_EQ(job.setWorkspaceSize(0x30000), 0);
  // 0x30000 is the largest size accepted. One byte more is reported as an error and the earlier
  // size stays in force.
  EXPECT_EQ(job.setWorkspaceSize(0x30001), KtErr::kNoMemory);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_EQ(job.getWorkspaceSize(), 0x30000u);
}

TEST(JobCommandList, WritesTheDocumentedWords) {
  KtJobCommand commands[8];
  KtJobCommandList list(commands, 8);
  // A job command is the bare address of the job. Other commands carry tags in the low bits, so
  // those bits of the address must be zero.
  alignas(16) KtJob job;
  list.addJob(&job);
  list.addSync();
  // Returns the address of the command just written, so that a producer can later overwrite the
  // stall with real work.
  KtJobCommand* stall = list.addStall();
  list.addReturn();
  list.addNop();
  EXPECT_EQ(commands[0].low, reinterpret_cast<uintptr_t>(&job));
  EXPECT_EQ(commands[1].low, 2u);
  EXPECT_EQ(stall, &commands[2]);
  EXPECT_EQ(commands[2].low, 18u);
  EXPECT_EQ(commands[2].high, 8u);
  EXPECT_EQ(commands[3].low, 119u);
  EXPECT_EQ(list.getCount(), 5u);
  KtJobExecutor executor(&KtMemorySystem::getDefault());
  EXPECT_EQ(executor.getSignalCommand().low, 0xFFFFFFF0u);
  // The restart command is the start address of the program with bit 0 set as a tag.
  EXPECT_EQ(executor.getRestartCommand().low, reinterpret_cast<uintptr_t>(executor.getProgram()) | 1u);
  KtErrorScope scope;
  EXPECT_EQ(executor.endSubmit(), KtErr::kNotAllowed);
  EXPECT_EQ(executor.beginSubmit(), 0);
  // The second begin is refused but the first one stays open, so the endSubmit() after it
  // succeeds.
  EXPECT_EQ(executor.beginSubmit(), KtErr::kNotAllowed);
  EXPECT_EQ(executor.endSubmit(), 0);
}

TEST(JobChainMainList, AFrameProducerWritesAtTheProgramStartAndEndsWithSignalKickAndRestart) {
  KtJobExecutor executor(&KtMemorySystem::getDefault());
  uint32_t count = 0;
  KtJobCommand* main = executor.getMainListPosition(&count);
  EXPECT_EQ(main, executor.getProgram());
  EXPECT_EQ(count, executor.getProgramCapacity());
  KtJobCommand tail[3];
  executor.getFrameTailCommands(tail);
  EXPECT_EQ(tail[0].low, executor.getSignalCommand().low);
  EXPECT_EQ(tail[1].low, KtJobCommand::kWaitForKick);
  // After the next kick the run goes on behind the wait and jumps back to the start, so the next
  // frame can be written at the same place.
  EXPECT_EQ(tail[2].low, reinterpret_cast<uintptr_t>(main) | KtJobCommand::kTagJump);
  for (int i = 0; i < 3; ++i) main[i] = tail[i];
  ASSERT_EQ(executor.kick(), 0);  // an empty frame: signal, then stop at the kick
  ASSERT_EQ(executor.waitComplete(), 0);
}

TEST_F(JobsTest, InlineCallsReturnInOrderAndStopAtStallsAndKicks) {
  KtJobExecutor executor(&KtMemorySystem::getDefault());
  KtJob jobs[5];
  for (uint32_t i = 0; i < 5; ++i) makeJob(jobs[i], i + 1, record);
  KtJobCommand inner[4], outer[6];
  KtJobCommandList innerList(inner, 4);
  innerList.addJob(&jobs[1]);
  innerList.addReturn();
  KtJobCommandList outerList(outer, 6);
  outerList.addJob(&jobs[0]);
  // The call enters the inner list, and that list's return leads back here, to the job with id 3.
  outerList.addCommand(reinterpret_cast<uintptr_t>(inner) | KtJobCommand::kTagCall, 0);
  outerList.addJob(&jobs[2]);
  KtJobCommand* stall = outerList.addStall();
  outerList.addReturn();
  KtJobCommandList program(executor.getProgram(), executor.getProgramCapacity());
  program.addCommand(reinterpret_cast<uintptr_t>(outer) | KtJobCommand::kTagCall, 0);
  program.addJob(&jobs[4]);
  // waitComplete() waits for this command, so it has to come after the last job of the frame.
  KtJobCommand signal = executor.getSignalCommand();
  program.addCommand(signal.low, signal.high);
  KtJobCommand kick = executor.getWaitForKickCommand();
  program.addCommand(kick.low, kick.high);
  program.addJob(&jobs[3]);  // never reached: the run ends at the wait-for-kick

  // Without workers the jobs run inside kick() itself, which returns when it reaches the stall. By
  // then ids 1, 2 and 3 are recorded.
  ASSERT_EQ(executor.kick(), 0);
  ASSERT_EQ(recorder.count.load(), 3u);  // stopped at the stall
  // The stall must be replaced before it is released, or the run would find the same stall again.
  stall->store(reinterpret_cast<uintptr_t>(&jobs[3]), 0);
  ASSERT_EQ(executor.releaseStall(), 0);
  ASSERT_EQ(executor.waitComplete(), 0);  // the signal command ran
  const uint32_t expected[] = {1, 2, 3, 4, 5};
  // The job with id 4 runs once, from the place of the stall. Had the run gone past the
  // wait-for-kick, the count would be 6.
  ASSERT_EQ(recorder.count.load(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(recorder.order[i], expected[i]);
  EXPECT_EQ(executor.getWorkerCount(), 0u);
}

TEST_F(JobsTest, SyncKeepsLaterJobsBehindEarlierOnesOnSeveralWorkers) {
  KtJobChain chain(&KtMemorySystem::getDefault(), 3, "test", 0);
  ASSERT_EQ(chain.getBuildError(), 0);
  EXPECT_STREQ(chain.getCommandThread()->getName(), "jc_test_cmd");
  EXPECT_STREQ(chain.getWorkerThread(2)->getName(), "jc_test_2");
  // Three workers have the indexes 0 to 2; a higher one gives null.
  EXPECT_EQ(chain.getWorkerThread(3), nullptr);
  KtJob a, b[4];
  // The first job is slow and the four of the batch are quick. Without the sync, the other workers
  // would record a 2 before the 1.
  makeJob(a, 1, slowRecord);
  for (auto& job : b) makeJob(job, 2, record);
  // The command holds only the address of the batch, and the batch points to the jobs, so both
  // must stay alive until the jobs have run.
  KtJobBatch batch{4, b};
  KtJobCommandList program(chain.getProgram(), chain.getProgramCapacity());
  program.addJob(&a);
  program.addSync();
  program.addCommand(reinterpret_cast<uintptr_t>(&batch) | KtJobCommand::kTagBatch, 0);
  // Holds the done job back until the whole batch has finished; otherwise the count could be read
  // before it reaches 5.
  program.addSync();
  program.addJob(&doneJob);
  KtJobCommand kick = chain.getWaitForKickCommand();
  program.addCommand(kick.low, kick.high);
  ASSERT_EQ(chain.kick(), 0);
  ASSERT_EQ(done.wait(10000), 0);
  ASSERT_EQ(recorder.count.load(), 5u);
  EXPECT_EQ(recorder.order[0], 1u);
  // The batch jobs share the id 2 because their order among themselves is not fixed.
  for (int i = 1; i < 5; ++i) EXPECT_EQ(recorder.order[i], 2u);
  EXPECT_EQ(chain.stop(), 0);
  EXPECT_EQ(chain.join(), 0);
}

TEST_F(JobsTest, ThreadedStallWaitsForTheProducerAndKicksRestartFrames) {
  KtJobChain chain(&KtMemorySystem::getDefault(), 2, "frames", 0);
  KtJob job;
  makeJob(job, 7, record);
  KtJobCommand frame[4];
  KtJobCommandList frameList(frame, 4);
  KtJobCommand* stall = frameList.addStall();
  frameList.addReturn();
  KtJobCommandList program(chain.getProgram(), chain.getProgramCapacity());
  program.addCommand(reinterpret_cast<uintptr_t>(frame) | KtJobCommand::kTagCall, 0);
  program.addSync();
  program.addJob(&doneJob);
  // Keeps the signal command behind the done job, so completion is not announced while that job
  // still runs.
  program.addSync();
  KtJobCommand signal = chain.getSignalCommand(), kick = chain.getWaitForKickCommand(),
               restart = chain.getRestartCommand();
  program.addCommand(signal.low, signal.high);
  program.addCommand(kick.low, kick.high);
  program.addCommand(restart.low, restart.high);
  // The kick comes before the store on purpose. The command thread may reach the stall before or
  // after it is replaced, and the frame must complete either way.
  ASSERT_EQ(chain.kick(), 0);
  stall->store(reinterpret_cast<uintptr_t>(&job), 0);
  ASSERT_EQ(chain.releaseStall(), 0);
  // The done job runs just before the signal command, so the unbounded wait after it is short.
  ASSERT_EQ(done.wait(10000), 0);
  ASSERT_EQ(chain.waitComplete(), 0);
  EXPECT_EQ(recorder.count.load(), 1u);
  // Two kicks before the command thread comes back: both frames run.
  ASSERT_EQ(chain.kick(), 0);
  ASSERT_EQ(chain.kick(), 0);
  // One wait for each of the two frames; the semaphore counts, so neither signal is lost if both
  // come before the first wait.
  ASSERT_EQ(done.wait(10000), 0);
  ASSERT_EQ(done.wait(10000), 0);
  ASSERT_EQ(chain.waitComplete(), 0);
  ASSERT_EQ(chain.waitComplete(), 0);
  // The place of the stall still holds the job command, so later frames run the job without a new
  // store: 1 from the first frame and 2 from the two kicks.
  EXPECT_EQ(recorder.count.load(), 3u);
}

TEST(JobChain, EachPoolFailureLeavesAChainThatAnswers12AndGivesEverythingBack) {
  // n is the allocation that fails, from 0 to 4. With two workers each of these breaks the build,
  // so the constructor makes at least five allocations.
  for (int64_t n = 0; n < 5; ++n) {
    KtFailingPool pool(KtMemorySystem::getDefault(), n);
    {
      KtJobChain chain(&pool, 2, "none", 0);
      EXPECT_EQ(chain.getBuildError(), KtErr::kNoMemory) << n;
      KtErrorScope scope;
      // A chain that could not be built can still be called: kick() answers with an error.
      EXPECT_EQ(chain.kick(), KtErr::kNoMemory) << n;
    }
    EXPECT_EQ(pool.liveBlocks(), 0u) << n;
  }
  KtFailingPool pool(KtMemorySystem::getDefault(), 0);
  KtJobExecutor executor(&pool);
  EXPECT_EQ(executor.getBuildError(), KtErr::kNoMemory);
}
