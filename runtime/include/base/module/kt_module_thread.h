// Module threads: a manual thread runs its update list once per tick when triggered; an
// independent thread runs its list on its own, paced by its heartbeat.
#pragma once

#include "base/app/kt_frame_time.h"
#include "base/sync/kt_signal.h"
#include "base/thread/kt_signalled_task.h"
#include "base/thread/kt_thread.h"
#include "base/time/kt_timer.h"

#include <cstdint>

class KtModuleUpdateList;

class KtModuleThread {
public:
  virtual ~KtModuleThread() = default;
  // Starts the thread with the body; 0.
  [[nodiscard]] KtErrorCode start();
  [[nodiscard]] KtErrorCode waitStarted();
  [[nodiscard]] virtual KtErrorCode requestStop() = 0;
  [[nodiscard]] KtErrorCode waitFinished();
  // True once start handed the body to the thread: only then do the waits end.
  bool wasStarted() const { return m_body.wasStarted(); }
  KtThread& getThread() { return m_thread; }

  // The module map's "threadPriority" names, exact case: "idle" 0 ... "timeCritical" 6; any
  // other text reports 34 and gives 3.
  static int parsePriority(const char* name);

protected:
  KtModuleThread(const char* name, KtModuleUpdateList* list, int priority, uint32_t stackSize, KtSignalledTask& body);
  // Stops a running body and waits for it, so the members can go.
  void stopAndWait();

  KtModuleUpdateList* m_list;
  KtThread m_thread;
  KtSignalledTask& m_body;
};

class KtModuleSystemManualThread : public KtModuleThread {
public:
  // The core is accepted and has no effect on this platform.
  KtModuleSystemManualThread(const char* name, KtModuleUpdateList* list, int priority, uint32_t stackSize,
                             uint32_t core);
  ~KtModuleSystemManualThread() override;

  [[nodiscard]] KtErrorCode requestStop() override;
  // Hands the frame over and lets the thread run its list; 88 (reported) when the previous run
  // has not finished.
  [[nodiscard]] KtErrorCode trigger(const KtFrameTime& time);
  [[nodiscard]] KtErrorCode waitDone() { return m_task.done.wait(KtWaitable::kForever); }

private:
  struct Task : KtSignalledTask {
    int onInitialise() override { return 1; }
    void onStep() override;
    void onShutdown() override {}
    KtModuleUpdateList* list = nullptr;
    KtSignal go{true, false};
    KtSignal done{false, true};
    KtSignal stop{true, false};
    KtWaitable* waitSet[2] = {&stop, &go};
    KtFrameTime frameTime;
  };
  Task m_task;
};

class KtModuleSystemIndependentThread : public KtModuleThread {
public:
  // heartbeat: seconds from the end of one run to the start of the next (at least 1 ms).
  KtModuleSystemIndependentThread(const char* name, KtModuleUpdateList* list, int priority, uint32_t stackSize,
                                  uint32_t core, double heartbeat);
  ~KtModuleSystemIndependentThread() override;

  [[nodiscard]] KtErrorCode requestStop() override;

private:
  struct Task : KtSignalledTask {
    int onInitialise() override { return 1; }
    void onStep() override;
    void onShutdown() override {}
    KtModuleUpdateList* list = nullptr;
    KtSignal stop{true, false};
    KtTimer stopwatch;
    double heartbeat = 0;
    KtFrameTime frameTime;
  };
  Task m_task;
};
