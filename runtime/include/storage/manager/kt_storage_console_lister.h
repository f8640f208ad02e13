// File-path completion for the console over the storage manager's mounted devices.
#pragma once

#include "base/debug/kt_console_completer.h"

class KtIAllocPool;
class KtStorageManager;

class KtStorageConsolePathLister final : public KtConsolePathLister {
public:
  // heap holds each listing while it is read; timeoutMs bounds the wait for a device.
  KtStorageConsolePathLister(KtStorageManager& manager, KtIAllocPool* heap, uint32_t timeoutMs = 5000)
      : m_manager(manager), m_heap(heap), m_timeoutMs(timeoutMs) {}

  // The listing's status, 60 when the device did not finish in time, 12 without a request.
  [[nodiscard]] KtErrorCode list(const char* pattern, KtConsolePathEntries& out) override;

private:
  KtStorageManager& m_manager;
  KtIAllocPool* m_heap;
  uint32_t m_timeoutMs;
};
