// Worker sets and worker-thread tasks: inline sets, set preference, readiness, a full job pool,
// batches and jobs taken back by their submitter.
#include "base/jobs/kt_worker_set.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_hooks.h"
#include "base/jobs/kt_worker_job.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/thread/kt_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <vector>

namespace {

struct Log {
  std::atomic<uint32_t> count{0};
  int order[32] = {};
  KtWorkerThreadTask* ranBy[32] = {};
};

struct TaggedJob : KtWorkerJob {
  Log* log = nullptr;
  int tag = 0;
  std::atomic<int> ready{1};
  KtSignal* done = nullptr;  // set when the log reaches doneAt entries
  uint32_t doneAt = 0;
  void execute(KtWorkerThreadTask* worker) override {
    uint32_t at = log->count.fetch_add(1);
    if (at < 32) {
      log->order[at] = tag;
      log->ranBy[at] = worker;
    }
    if (done != nullptr && at + 1 == doneAt) done->set();
  }
  int isReady() override { return ready.load(); }
};

// Builds the two sets first, so which of them lies at the lower address is known.
struct TwoSets {
  KtWorkerSet* sets[2];
  alignas(KtWorkerSet) uint8_t storage[2][sizeof(KtWorkerSet)];
  TwoSets() {
    for (int i = 0; i < 2; ++i) sets[i] = new (storage[i]) KtWorkerSet(&KtMemorySystem::getDefault(), 4096);
  }
  ~TwoSets() {
    for (KtWorkerSet* set : sets) set->~KtWorkerSet();
  }
};

} // namespace

TEST(WorkerSet, WithoutWorkersRunsEachJobOnTheSubmittingThread) {
  KtWorkerSet set(&KtMemorySystem::getDefault(), 1024);
  EXPECT_EQ(set.getWorkerCount(), 0u);
  Log log;
  TaggedJob job;
  job.log = &log;
  job.tag = 3;
  ASSERT_EQ(set.submitJob(&job), 0);
  EXPECT_EQ(log.count.load(), 1u);
  EXPECT_EQ(log.ranBy[0], nullptr);
  EXPECT_EQ(job.busy.load(), 0);
}

TEST(WorkerSet, OneThreadRunsTheLowerSetFirstAndLeavesUnreadyJobsQueued) {
  TwoSets two;
  Log log;
  KtSignal fourRun(false, false), allRun(false, false);
  {
    KtThread thread("worker", 0);
    KtWorkerThreadTask task("worker", &KtMemorySystem::getDefault(), 3, 0);
    two.sets[0]->addWorker(&task);
    two.sets[1]->addWorker(&task);
    two.sets[1]->addWorker(&task);  // served once
    EXPECT_EQ(task.getSetCount(), 2u);
    EXPECT_EQ(two.sets[1]->getWorkerCount(), 1u);
    KtWorkerSet* low = std::less<KtWorkerSet*>()(two.sets[0], two.sets[1]) ? two.sets[0] : two.sets[1];
    KtWorkerSet* high = low == two.sets[0] ? two.sets[1] : two.sets[0];
    TaggedJob jobs[5];
    for (int i = 0; i < 5; ++i) {
      jobs[i].log = &log;
      jobs[i].tag = i;
      jobs[i].done = i == 0 ? &allRun : &fourRun;
      jobs[i].doneAt = i == 0 ? 5 : 4;
    }
    jobs[0].ready = 0;  // waits while the job behind it runs
    ASSERT_EQ(high->submitJob(&jobs[3]), 0);
    ASSERT_EQ(high->submitJob(&jobs[4]), 0);
    ASSERT_EQ(low->submitJob(&jobs[0]), 0);
    ASSERT_EQ(low->submitJob(&jobs[1]), 0);
    ASSERT_EQ(low->submitJob(&jobs[2]), 0);
    EXPECT_EQ(jobs[1].busy.load(), 1);
    ASSERT_EQ(task.startOn(thread), 0);
    ASSERT_EQ(task.waitStarted(5000), 0);
    ASSERT_EQ(fourRun.wait(5000), 0);
    const int expected[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(log.order[i], expected[i]);
    EXPECT_EQ(log.ranBy[0], &task);
    EXPECT_EQ(jobs[0].busy.load(), 1);
    jobs[0].ready = 1;
    ASSERT_EQ(allRun.wait(5000), 0);
    EXPECT_EQ(log.order[4], 0);
    while (jobs[0].busy.load() != 0) sched_yield();  // cleared right after execute returns
  }  // the task stops and is waited for before the thread is joined
}

TEST(WorkerSet, AFullJobPoolAnswers12AndTheJobIsNotBusy) {
  KtWorkerSet set(&KtMemorySystem::getDefault(), 64);
  KtWorkerThreadTask task("idle", &KtMemorySystem::getDefault(), 3, 0);  // never started
  set.addWorker(&task);
  Log log;
  std::vector<TaggedJob> jobs(8);
  KtErrorScope scope;
  KtErrorCode last = 0;
  size_t queued = 0;
  for (auto& job : jobs) {
    job.log = &log;
    last = set.submitJob(&job);
    if (last != 0) break;
    ++queued;
  }
  EXPECT_EQ(last, KtErr::kNoMemory);
  EXPECT_EQ(jobs[queued].busy.load(), 0);
  EXPECT_GT(queued, 0u);
  // Taking the jobs gives their space back and resets the signal once the queue is empty.
  for (size_t i = 0; i < queued; ++i) EXPECT_EQ(set.takeReadyJob(), &jobs[i]);
  EXPECT_EQ(set.takeReadyJob(), nullptr);
  EXPECT_EQ(set.getJobsAvailable().poll(), KtErr::kTimedOut);
  EXPECT_EQ(log.count.load(), 0u);
}

// A memory tracker hears of the job pool, built inside the set's pool: once built and once its
// memory went back (the parent's blocks then all free).
namespace {
std::vector<std::pair<KtIAllocPool*, KtIAllocPool*>> g_built, g_gone;
} // namespace

TEST(WorkerSet, TheSubPoolHooksHearOfTheJobPool) {
  g_built.clear(), g_gone.clear();
  KtPoolHooks::install(KtPoolHooks::Hook::fromFunction(+[](KtIAllocPool* parent, KtIAllocPool* pool) { g_built.emplace_back(parent, pool); }),
                       KtPoolHooks::Hook::fromFunction(+[](KtIAllocPool* parent, KtIAllocPool* pool) { g_gone.emplace_back(parent, pool); }));
  KtIAllocPool* parent = &KtMemorySystem::getDefault();
  KtIAllocPool* jobs = nullptr;
  {
    KtWorkerSet set(parent, 64);
    ASSERT_EQ(g_built.size(), 1u);
    EXPECT_EQ(g_built[0].first, parent);
    jobs = g_built[0].second;
    EXPECT_STREQ(jobs->getName(), "WORKER_SET_JOBS");
    EXPECT_TRUE(g_gone.empty());
    KtWorkerSet noPool(parent, 0);
    EXPECT_EQ(g_built.size(), 1u) << "a set without a job pool builds none";
  }
  KtPoolHooks::install(KtPoolHooks::Hook{}, KtPoolHooks::Hook{});
  EXPECT_EQ(g_gone, (std::vector<std::pair<KtIAllocPool*, KtIAllocPool*>>{{parent, jobs}}));
}

// A batch goes in under one wake-up, in order; a full pool stops it and the rest are not busy.
TEST(WorkerSet, ABatchQueuesInOrderUntilThePoolIsFull) {
  KtWorkerSet set(&KtMemorySystem::getDefault(), 64);
  KtWorkerThreadTask task("idle", &KtMemorySystem::getDefault(), 3, 0);  // never started
  set.addWorker(&task);
  Log log;
  std::vector<TaggedJob> jobs(8);
  std::vector<KtWorkerJob*> batch;
  for (auto& job : jobs) {
    job.log = &log;
    batch.push_back(&job);
  }
  KtErrorScope scope;
  const uint32_t queued = set.submitJobs(batch.data(), uint32_t(batch.size()));
  ASSERT_GT(queued, 0u);
  ASSERT_LT(queued, 8u) << "64 bytes of pool hold fewer than eight nodes";
  EXPECT_EQ(set.getJobsAvailable().poll(), 0);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(jobs[i].busy.load(), i < queued ? 1 : 0) << i;
  for (uint32_t i = 0; i < queued; ++i) EXPECT_EQ(set.takeReadyJob(), &jobs[i]);
  EXPECT_EQ(set.takeReadyJob(), nullptr);
  EXPECT_EQ(log.count.load(), 0u);
  KtWorkerSet inlineSet(&KtMemorySystem::getDefault(), 64);
  EXPECT_EQ(inlineSet.submitJobs(batch.data(), 3), 3u) << "without workers each runs at once";
  EXPECT_EQ(log.count.load(), 3u);
  EXPECT_EQ(jobs[2].busy.load(), 0);
}

// A submitter takes back the jobs no worker has started and runs them itself; a job a worker
// took, or one not ready, is left alone.
TEST(WorkerSet, TheSubmitterRunsTheJobsStillQueued) {
  KtWorkerSet set(&KtMemorySystem::getDefault(), 4096);
  KtWorkerThreadTask task("idle", &KtMemorySystem::getDefault(), 3, 0);  // never started
  set.addWorker(&task);
  Log log;
  TaggedJob jobs[4];
  KtWorkerJob* batch[4];
  for (int i = 0; i < 4; ++i) {
    jobs[i].log = &log;
    jobs[i].tag = i;
    batch[i] = &jobs[i];
  }
  jobs[1].ready = 0;
  ASSERT_EQ(set.submitJobs(batch, 4), 4u);
  EXPECT_EQ(set.takeReadyJob(), &jobs[0]);  // as a worker would
  EXPECT_FALSE(set.runIfQueued(&jobs[0])) << "taken by a worker";
  EXPECT_FALSE(set.runIfQueued(&jobs[1])) << "not ready";
  EXPECT_TRUE(set.runIfQueued(&jobs[3]));
  EXPECT_FALSE(set.runIfQueued(&jobs[3])) << "runs once";
  EXPECT_EQ(log.count.load(), 1u);
  EXPECT_EQ(log.order[0], 3);
  EXPECT_EQ(log.ranBy[0], nullptr);
  EXPECT_EQ(jobs[3].busy.load(), 0);
  EXPECT_EQ(jobs[2].busy.load(), 1);
  EXPECT_TRUE(set.runIfQueued(&jobs[2]));
  EXPECT_EQ(set.getJobsAvailable().poll(), 0) << "the unready job is still queued";
  jobs[1].ready = 1;
  EXPECT_TRUE(set.runIfQueued(&jobs[1]));
  EXPECT_EQ(set.getJobsAvailable().poll(), KtErr::kTimedOut) << "an emptied queue resets the signal";
  EXPECT_EQ(log.count.load(), 3u);
}

TEST(WorkerSet, AThreadServesAtMost63Sets) {
  KtWorkerThreadTask task("many", &KtMemorySystem::getDefault(), 3, 0);
  std::vector<std::unique_ptr<KtWorkerSet>> sets;
  for (int i = 0; i < 64; ++i) sets.push_back(std::make_unique<KtWorkerSet>(&KtMemorySystem::getDefault(), 256));
  for (int i = 0; i < 63; ++i) EXPECT_EQ(task.addSet(sets[i].get()), 1);
  KtErrorScope scope;
  EXPECT_EQ(task.addSet(sets[63].get()), 0);
  EXPECT_EQ(scope.code, KtErr::kOutOfDomain);
}
