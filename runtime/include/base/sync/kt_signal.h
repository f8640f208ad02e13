// Auto- and manual-reset signals, backed by records of a fixed process-wide pool
// (no allocation after start-up, no OS object per signal).
#pragma once

#include "base/sync/kt_waitable.h"

class KtSignal : public KtWaitable {
public:
  static constexpr int kMaxSignals = 1500;
  static constexpr int kMaxWaitItems = 200;
  static constexpr int kMaxListElements = 200;

  // Auto-reset, not set.
  KtSignal();
  // When the pool is full the signal is inert (35 reported); its operations answer 88.
  KtSignal(bool autoReset, bool initiallySet);
  ~KtSignal() override;

  // 0 when set (an auto-reset signal is cleared by the wait that sees it), 60 on time-out,
  // 88 for an inert signal, 35 or 12 when the waiter tables are exhausted.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override;
  // Not [[nodiscard]]: only an inert signal fails (88), and its constructor has already reported
  // that; a thread that signals has nothing else to do about it.
  KtErrorCode set();
  KtErrorCode reset();

  bool isValid() const { return m_handle.kind != KtWaitHandle::kNone; }

  // Pool counters, for diagnostics and tests.
  static int liveSignals();
  static int peakSignals();
  static int waitItemsInUse();

private:
  void claim(bool autoReset, bool initiallySet);
};
