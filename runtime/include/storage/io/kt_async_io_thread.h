// The process-wide thread that performs every background positioned stdio read and write,
// strictly one at a time in submission order.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>
#include <cstdio>

// Runs on the I/O thread after the transfer; bytes is the count moved (0 when the seek failed).
using KtAsyncIoCallback = void (*)(int64_t bytes, void* buffer, void* context);

// Copied into the ring: the caller may reuse its own copy at once.
struct KtAsyncIoRequest {
  static constexpr int32_t kRead = 1;
  static constexpr int32_t kWrite = 2;

  FILE* file = nullptr;
  int32_t kind = 0;  // any other value is dropped without a callback
  void* buffer = nullptr;
  uint32_t length = 0;
  uint64_t offset = 0;  // the full 64-bit position
  void* context = nullptr;
  KtAsyncIoCallback callback = nullptr;
};

class KtAsyncIoThread {
public:
  static constexpr uint32_t kRingSlots = 16;
  static constexpr uint32_t kMaxWaiting = kRingSlots - 1;

  // Started on first use, never destroyed.
  static KtAsyncIoThread& instance();

  // 0, or 12 (returned, not reported) when 15 requests already wait.
  [[nodiscard]] KtErrorCode submit(const KtAsyncIoRequest& request);
  // Requests queued and not yet taken by the thread.
  uint32_t getWaitingCount();

private:
  struct State;
  KtAsyncIoThread();
  static int32_t body(class KtSignal* stop, int32_t argument);
  void serveOne();

  State* m_state;
};

// Sleeps the calling thread for ms milliseconds (retry delays).
void ktSleepMs(uint32_t ms);
