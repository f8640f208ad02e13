// The run-loop base of objects a KtThread executes: initialise, step while running, shut down.
#pragma once

#include "base/core/kt_error.h"

#include <atomic>
#include <cstdint>

class KtSignal;
class KtThread;

class KtThreadTask {
public:
  KtThreadTask() = default;
  virtual ~KtThreadTask() = default;
  KtThreadTask(const KtThreadTask&) = delete;
  KtThreadTask& operator=(const KtThreadTask&) = delete;

  // 1 when the loop may start.
  virtual int onInitialise() = 0;
  // One round of work, normally a blocking wait and its consequence.
  virtual void onStep() = 0;
  virtual void onShutdown() = 0;
  virtual void onStarted() {}
  virtual void onFinished() {}

  // The loop: 0 when onInitialise refused, else 1 after the last step.
  int32_t run();
  int32_t isRunning() const { return m_running.load(std::memory_order_acquire); }
  void requestStop() { m_running.store(0, std::memory_order_release); }

  // Starts thread with runEntry and this task (37 when the thread is busy, 35 when no argument slot is free).
  [[nodiscard]] KtErrorCode startOn(KtThread& thread);
  // True once startOn has handed the task to a thread.
  bool wasStarted() const { return m_started; }
  // The KtThread entry: runs the task its argument slot carries.
  static int32_t runEntry(KtSignal* stopSignal, int32_t argument);

private:
  std::atomic<int32_t> m_running{0};
  bool m_started = false;
};
