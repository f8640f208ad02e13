// A recursive mutex that can be passed where a waitable is expected.
#pragma once

#include "base/sync/kt_mutex.h"
#include "base/sync/kt_waitable.h"

class KtMutexObject : public KtWaitable {
public:
  KtMutexObject() = default;

  // Only kForever is accepted (22 otherwise, so poll always answers 22). Codes are returned, not reported.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override;
  [[nodiscard]] KtErrorCode unlock();

private:
  KtMutex m_mutex;  // destroyed with KtMutex's retry rule
};
