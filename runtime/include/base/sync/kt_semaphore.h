// A counting semaphore (a POSIX one) usable wherever a waitable is expected.
#pragma once

#include "base/sync/kt_waitable.h"

#include <semaphore.h>

class KtSemaphore : public KtWaitable {
public:
  explicit KtSemaphore(uint32_t initialCount);
  ~KtSemaphore() override;

  // 0 acquired, 60 timed out, 1 on any other failure (also when the semaphore is not valid).
  // Results are returned, not reported.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override;
  // Adds count; 1 at the first failure.
  [[nodiscard]] KtErrorCode signal(uint32_t count);
  // How long a wait looks for a count before it sleeps (4 us unless set). Kept short: an idle
  // thread that spins takes a processor from the thread that would post to it.
  void setSpinMicroseconds(uint32_t microseconds) { m_spinNs = uint64_t(microseconds) * 1000; }

private:
  sem_t m_sem;
  uint64_t m_spinNs = 4000;
};
