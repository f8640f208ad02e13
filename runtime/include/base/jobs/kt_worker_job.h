// The least of the job system that stream chains need: a job interface and a worker-set
// interface. Without a worker set a job runs inline on the submitting thread.
#pragma once

#include "base/core/kt_error.h"

#include <atomic>
#include <cstdint>

class KtWorkerJob {
public:
  virtual ~KtWorkerJob() = default;
  virtual void run() = 0;
  virtual void execute(uint32_t workerIndex) {
    (void)workerIndex;
    run();
  }
  virtual const char* getName() const = 0;
  virtual uint32_t getSize() const = 0;
  virtual int isReady() const { return 1; }

  std::atomic<int32_t> busy{0};
};

class KtWorkerSet {
public:
  virtual ~KtWorkerSet() = default;
  // Marks the job busy and queues it for the set's workers, which call execute and clear busy.
  [[nodiscard]] virtual KtErrorCode submitJob(KtWorkerJob* job) = 0;
};
