// A thread task that announces its start and its end through two manual-reset signals.
#pragma once

#include "base/sync/kt_signal.h"
#include "base/thread/kt_thread_task.h"

class KtSignalledTask : public KtThreadTask {
public:
  KtSignalledTask() = default;
  // Destroys the finished and then the started signal (member order).
  ~KtSignalledTask() override = default;

  void onStarted() override { m_started.set(); }
  void onFinished() override { m_finished.set(); }

  [[nodiscard]] KtErrorCode waitStarted(uint32_t timeoutMs = KtWaitable::kForever) { return m_started.wait(timeoutMs); }
  [[nodiscard]] KtErrorCode waitFinished(uint32_t timeoutMs = KtWaitable::kForever) { return m_finished.wait(timeoutMs); }
  KtSignal& startedSignal() { return m_started; }
  KtSignal& finishedSignal() { return m_finished; }
  const char* getName() const { return m_name; }

protected:
  KtSignal m_started{false, false};
  KtSignal m_finished{false, false};
  void* m_logTarget = nullptr;  // null in every use: nothing is logged
  const char* m_name = nullptr;
};
