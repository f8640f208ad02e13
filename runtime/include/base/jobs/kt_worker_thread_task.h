// The body of a worker thread: waits on its exit signal and the job signals of the sets it
// serves, and runs one ready job per wake-up, preferring the set at the lower address.
#pragma once

#include "base/sync/kt_signal.h"
#include "base/thread/kt_signalled_task.h"

#include <cstdint>

class KtIAllocPool;
class KtWorkerSet;

class KtWorkerThreadTask : public KtSignalledTask {
public:
  static constexpr int kMaxWaitables = KtWaitable::kMaxWaitObjects;

  KtWorkerThreadTask(const char* name, KtIAllocPool* pool, int32_t priority, uint32_t stackSize);
  // Sets the exit signal and, when the task was started, waits for it to finish.
  ~KtWorkerThreadTask() override;

  int onInitialise() override { return 1; }
  void onStep() override;
  void onShutdown() override {}

  // 1 when the set was new and is now served; 0 when already served or (33 reported) when
  // the wait list is full.
  int addSet(KtWorkerSet* set);
  uint32_t getSetCount() const { return m_setCount; }
  int32_t getPriority() const { return m_priority; }
  uint32_t getStackSize() const { return m_stackSize; }

private:
  KtIAllocPool* m_pool;
  KtWorkerSet* m_sets[kMaxWaitables - 1] = {};
  uint32_t m_setCount = 0;
  KtSignal m_exitSignal{false, false};
  KtWaitable* m_waitList[kMaxWaitables] = {};
  int m_waitCount = 1;
  int32_t m_priority;
  uint32_t m_stackSize;
};
