// The job chain's event: a recursive mutex and a condition variable over a set flag.
#pragma once

#include "base/core/kt_error.h"

#include <pthread.h>

class KtJobEvent {
public:
  KtJobEvent(bool autoReset, bool initiallySet);
  ~KtJobEvent();
  KtJobEvent(const KtJobEvent&) = delete;
  KtJobEvent& operator=(const KtJobEvent&) = delete;

  // Sets the flag, then wakes one waiter (auto-reset) or all.
  void set();
  void reset();
  // 0 or -1: no limit. 0 when set (an auto-reset event is cleared by this wait), 60 on time-out.
  [[nodiscard]] KtErrorCode wait(int32_t timeoutMs);
  bool isSet();

private:
  pthread_mutex_t m_mutex;
  pthread_cond_t m_condition;
  bool m_isSet;
  bool m_autoReset;
};
