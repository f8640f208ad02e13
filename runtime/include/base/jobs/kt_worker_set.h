// A worker set: a job queue served by some worker threads; without workers each job runs at
// once on the submitting thread.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/memory/kt_locked_pool.h"
#include "base/core/memory/kt_memory_cyclic.h"
#include "base/messaging/kt_locked_queue.h"
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_signal.h"

#include <cstdint>

class KtIAllocPool;
class KtWorkerJob;
class KtWorkerThreadTask;

class KtWorkerSet {
public:
  static constexpr uint32_t kMaxWorkers = 64;

  // The job queue's nodes come from a locked cyclic pool "WORKER_SET_JOBS" over jobPoolSize
  // bytes of pool; when those cannot be had every submission answers 12.
  KtWorkerSet(KtIAllocPool* pool, uint32_t jobPoolSize);
  ~KtWorkerSet();
  KtWorkerSet(const KtWorkerSet&) = delete;
  KtWorkerSet& operator=(const KtWorkerSet&) = delete;

  // Serves the set with task when the task takes it (1 from KtWorkerThreadTask::addSet).
  void addWorker(KtWorkerThreadTask* task);
  uint32_t getWorkerCount() const { return m_accepting ? m_workerCount : 0; }
  // Marks the job busy and queues it (12 when the job pool is full; the submitter keeps the
  // job, no longer busy); without workers runs it here, clears busy and answers 0.
  [[nodiscard]] KtErrorCode submitJob(KtWorkerJob* job);
  // Queues jobs in order under one lock and one wake-up for the lot; answers how many were
  // queued (a full job pool stops it: the submitter keeps the rest, not busy). Without workers
  // runs each here, as submitJob does, and answers count.
  uint32_t submitJobs(KtWorkerJob* const* jobs, uint32_t count);
  // A submitter that would otherwise wait helps: when job is still queued (no worker took it
  // yet) it is taken back and run here, busy cleared; true then.
  bool runIfQueued(KtWorkerJob* job);
  // The first queued job that is ready, removed, or null; an emptied queue resets the signal.
  KtWorkerJob* takeReadyJob();
  KtSignal& getJobsAvailable() { return m_jobsAvailable; }

private:

  KtIAllocPool* m_pool;
  bool m_accepting = true;
  void* m_jobBuffer = nullptr;
  KtLockedPool<KtMemoryCyclic>* m_jobPool = nullptr;
  KtWorkerThreadTask* m_workers[kMaxWorkers] = {};
  uint32_t m_workerCount = 0;
  // Submitted jobs in order; its nodes come from the job pool.
  KtLockedQueue m_queue;
  KtSignal m_jobsAvailable{false, false};
  KtMutex m_mutex;
};
