// The modal developer alert with "OK", "Retry" and "Cancel" buttons. It answers at once and
// logs its text; while a render task is attached the text also shows on screen for a while.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_signal.h"
#include "base/sync/kt_waitable.h"

#include <cstdint>

struct KtDebugAlertLayout {
  const char* const* labels = nullptr;
  float metrics[10] = {0.2f, 0.8f, 0.65f, 0.35f, 0.002f, 0.204f, 0.796f, 0.4f, 0.36f, 0.01f};
  uint32_t colours[5] = {0xffff0000u, 0xff800000u, 0x80ffff00u, 0x40202020u, 0xffff8000u};
  float buttonMetrics[5] = {0.21f, 0.61f, 0.06f, 0.21f, 0.55f};
  int32_t sizes[2] = {76, 6};
  const char* label[3] = {nullptr, nullptr, nullptr};
};

class KtDebugAlert : public KtWaitable {
public:
  // With no screen the box answers its last button at once: "Cancel" (2) on the full box, and
  // never an index the box does not have.
  static constexpr int32_t kHeadlessAnswer = 2;
  static constexpr double kShownSeconds = 10.0;
  static constexpr uint32_t kFirstRow = 12;  // rows count up from the bottom
  static int32_t headlessAnswer(int32_t buttonCount) { return buttonCount - 1 < kHeadlessAnswer ? buttonCount - 1 : kHeadlessAnswer; }

  KtDebugAlert();
  ~KtDebugAlert() override = default;

  // The process's alert, made on first use and destroyed at exit.
  static KtDebugAlert& instance() {
    static KtDebugAlert alert;
    return alert;
  }

  // The answer signal's waitable operations.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override { return m_answer.wait(timeoutMs); }
  [[nodiscard]] KtErrorCode poll() override { return m_answer.poll(); }
  void getWaitHandle(KtWaitHandle& out) const override { m_answer.getWaitHandle(out); }
  bool isWaitHandle(const KtWaitHandle& other) const override { return m_answer.isWaitHandle(other); }
  // Waits for the answer or other, until other is the one signalled or the wait fails.
  [[nodiscard]] virtual KtErrorCode waitWith(KtWaitable* other, uint32_t timeoutMs);

  // Buttons by flag bits: 0 or bit 0 "OK", bit 1 "Retry", bit 2 "Cancel"; the chosen index.
  int32_t showButtons(const char* title, const char* message, uint32_t flags);
  // 0 with 22 recorded for a count outside 1 to 4; else the 0-based index of the chosen button.
  int32_t show(const KtDebugAlertLayout& layout, const char* title, const char* message, int32_t buttonCount);
  // The render task that draws the box; 88 for a null owner.
  [[nodiscard]] KtErrorCode setOwner(void* owner);
  [[nodiscard]] KtErrorCode detach() {
    m_owner = nullptr;
    return 0;
  }
  void* getOwner() const { return m_owner; }
  // What the last showButtons asked for, for the box and for tests.
  const KtDebugAlertLayout& lastLayout() const { return m_lastLayout; }

private:
  KtSignal m_answer;
  KtMutex m_mutex;
  void* m_owner = nullptr;
  KtDebugAlertLayout m_lastLayout;
};
