// The interface of anything submitted to a worker set.
#pragma once

#include <atomic>
#include <cstdint>

class KtWorkerThreadTask;

class KtWorkerJob {
public:
  virtual ~KtWorkerJob() = default;
  // Runs the job; worker is the thread task running it, null when run inline by the submitter.
  virtual void execute(KtWorkerThreadTask* worker) = 0;
  // 1 when the job may run now; a job that answers 0 stays queued.
  virtual int isReady() { return 1; }

  // Waits until the worker that ran the job last has let go of it: a worker clears busy just
  // after a run that set the job's own signal, so a job is resubmitted or destroyed only after.
  void awaitIdle() const;
  // Clears busy once the job has run (or was never queued) and wakes a submitter asleep in awaitIdle.
  void clearBusy();

  // 1 from submission until the job has run; the submitter polls it or uses its own signal.
  std::atomic<int32_t> busy{0};
};
