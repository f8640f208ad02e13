// The inline job chain: the same command lists interpreted on the calling thread, jobs run
// directly; used when the application has no worker threads to spare.
#pragma once

#include "base/jobs/kt_i_job_chain.h"
#include "base/sync/kt_semaphore.h"

class KtIAllocPool;

class KtJobExecutor : public KtIJobChain {
public:
  static constexpr uint32_t kWorkspaceSize = 0x30000;

  // One 128-aligned workspace from pool; getBuildError is 12 when it cannot be had.
  explicit KtJobExecutor(KtIAllocPool* pool);
  ~KtJobExecutor() override;

  // Runs the program from its start until a stall, a wait-for-kick or a stop.
  [[nodiscard]] KtErrorCode kick() override;
  [[nodiscard]] KtErrorCode waitComplete() override { return m_completion.wait(KtWaitable::kForever); }
  [[nodiscard]] KtErrorCode stop() override { return 0; }
  [[nodiscard]] KtErrorCode join() override { return 0; }
  // Once stalled, runs on from the stall entry.
  [[nodiscard]] KtErrorCode releaseStall() override;
  uint32_t getWorkerCount() const override { return 0; }
  [[nodiscard]] KtErrorCode getBuildError() const { return m_buildError; }

private:
  void interpret();

  KtIAllocPool* m_pool;
  void* m_workspace = nullptr;
  bool m_stalled = false;
  KtSemaphore m_completion{0};
  KtErrorCode m_buildError = 0;
};
