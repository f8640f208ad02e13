// The run loop of the storage threads (file streams, storage devices), announcing its start and
// its end through two manual-reset signals.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_signal.h"

#include <atomic>
#include <cstdint>

class KtThread;

class KtStreamTask {
public:
  KtStreamTask() = default;
  // Destroys the finished and then the started signal (member order).
  virtual ~KtStreamTask() = default;
  KtStreamTask(const KtStreamTask&) = delete;
  KtStreamTask& operator=(const KtStreamTask&) = delete;

  // 1 lets the loop run.
  virtual int initialise() { return 1; }
  virtual void step() = 0;
  virtual void cleanup() {}
  virtual void onStarted() { m_started.set(); }
  virtual void onFinished() { m_finished.set(); }

  // Steps while running, then cleanup and onFinished; 0 when initialise refused.
  int32_t run();
  // Runs the task on thread; 37 when the thread is busy, 35 when no argument slot is free.
  [[nodiscard]] KtErrorCode startOn(KtThread& thread);
  bool isRunning() const { return m_running.load(std::memory_order_acquire) != 0; }
  void stop() { m_running.store(0, std::memory_order_release); }

  KtSignal& startedSignal() { return m_started; }
  KtSignal& finishedSignal() { return m_finished; }

private:
  static int32_t entry(KtSignal* stopSignal, int32_t slot);

  KtSignal m_started{false, false};
  KtSignal m_finished{false, false};
  std::atomic<int32_t> m_running{0};
};
