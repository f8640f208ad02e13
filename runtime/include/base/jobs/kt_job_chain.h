// A job chain: a command thread interpreting command lists and worker threads behind a ring.
#pragma once

#include "base/jobs/kt_i_job_chain.h"
#include "base/jobs/kt_job_event.h"
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_semaphore.h"

#include <atomic>
#include <cstdint>

class KtIAllocPool;
class KtJob;
class KtSignal;
class KtThread;

class KtJobChain : public KtIJobChain {
public:
  static constexpr uint32_t kRingSize = 1024;
  static constexpr uint32_t kWorkspaceSize = 0x30000;
  // The system carves every thread's static thread-locals out of its stack: at 16 KiB
  // pthread_create refuses it.
  static constexpr uint32_t kCommandStackSize = 0x10000;

  struct Worker {
    KtThread* thread;
    void* workspace;
    uint32_t index;
    KtJobChain* chain;
  };

  // Threads "jc_<name>_<k>" (stackSize 0 means 0x10000) and "jc_<name>_cmd" are made idle.
  // A pool failure leaves getBuildError non-zero (12) and the chain without threads.
  KtJobChain(KtIAllocPool* pool, uint32_t workerCount, const char* name, uint32_t stackSize);
  // Stops, joins and destroys the threads, then gives the pool its storage back.
  ~KtJobChain() override;

  [[nodiscard]] KtErrorCode kick() override;
  [[nodiscard]] KtErrorCode waitComplete() override { return m_completion.wait(KtWaitable::kForever); }
  [[nodiscard]] KtErrorCode stop() override;
  [[nodiscard]] KtErrorCode join() override;
  [[nodiscard]] KtErrorCode releaseStall() override {
    m_stallEvent.set();
    return 0;
  }
  uint32_t getWorkerCount() const override { return m_workerCount; }
  // For the configuration's cores and priorities; null without worker records.
  KtThread* getWorkerThread(uint32_t index) const;
  KtThread* getCommandThread() const { return m_commandThread; }
  [[nodiscard]] KtErrorCode getBuildError() const { return m_buildError; }

private:
  static int32_t commandEntry(KtSignal* stop, int32_t argument);
  static int32_t workerEntry(KtSignal* stop, int32_t argument);
  void commandLoop();
  void workerLoop(Worker& worker);
  void dispatch(KtJob* job);
  void pushRing(uintptr_t job);
  void waitForKick();
  bool isStopping() const { return m_stopping.load(std::memory_order_acquire); }
  void destroyThreads();

  KtIAllocPool* m_pool;
  void* m_workspaces = nullptr;
  Worker* m_workers = nullptr;
  uint32_t m_workerCount;
  KtThread* m_commandThread = nullptr;
  KtSemaphore m_jobsAvailable{0};
  std::atomic<uintptr_t> m_ring[kRingSize];
  std::atomic<uint32_t> m_writeIndex{0};
  std::atomic<uint32_t> m_readIndex{0};
  bool m_started = false;
  KtSemaphore m_completion{0};
  std::atomic<int32_t> m_kickCount{1};
  KtJobEvent m_kickEvent{false, false};
  std::atomic<int32_t> m_jobsInFlight{0};
  KtJobEvent m_idleEvent{false, true};
  KtMutex m_dispatchMutex;
  KtJobEvent m_stallEvent{false, false};
  std::atomic<bool> m_stopping{false};
  KtErrorCode m_buildError = 0;
};
