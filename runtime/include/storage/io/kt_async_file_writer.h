// A stdio file opened for writing or appending, with asynchronous positioned writes on the
// I/O thread, retried as its retry handler asks.
#pragma once

#include "base/core/kt_string_ref.h"
#include "base/sync/kt_signal.h"
#include "storage/io/kt_i_async_file.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

class KtAsyncFileWriter : public KtWaitable {
public:
  KtAsyncFileWriter(KtIFileRetryHandler* retryHandler, int32_t retryDelayMs);
  ~KtAsyncFileWriter() override;

  // Waits on the completion alone; 60 (reported) on time-out. The outcome is the byte count.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override;
  void getWaitHandle(KtWaitHandle& out) const override { m_completion.getWaitHandle(out); }
  bool isWaitHandle(const KtWaitHandle& other) const override { return m_completion.isWaitHandle(other); }
  void setLinkedWaitable(KtWaitable* waitable) { m_linked = waitable; }
  KtWaitable* getLinkedWaitable() { return m_linked; }

  // Mode bit 0 appends ("ab"), otherwise the file is created or truncated ("wb").
  [[nodiscard]] KtErrorCode open(const char* path, uint32_t mode);
  // 1 when not open, 37 with a write in flight, 12 when the I/O ring is full.
  [[nodiscard]] KtErrorCode write(const void* data, uint64_t offset, uint32_t length, uint32_t* bytesWritten);
  // 1 when not open; 19 (reported) when a write was still in flight (it is waited for first).
  [[nodiscard]] KtErrorCode close();

  bool isOpen() const { return m_open; }
  // The last write's result: 36 while pending, 0 or 5 after.
  [[nodiscard]] KtErrorCode getStatus() const { return m_status; }

  // fopen errno to the writer's codes: 1, 2, 6, 12, 22, 60, 63, 85 kept, else 5; 0 stays 0.
  [[nodiscard]] static KtErrorCode mapErrno(int error);

private:
  int askHandler(KtErrorCode error, KtFileOperation operation);
  [[nodiscard]] KtErrorCode openOnce();
  [[nodiscard]] KtErrorCode submitWrite();
  static void onComplete(int64_t bytes, void* buffer, void* context);

  KtIFileRetryHandler* m_retryHandler;
  KtWaitable* m_linked = nullptr;
  KtSignal m_cancel{false, false};
  int32_t m_retryDelayMs;
  KtFixedString<1024> m_path;
  bool m_open = false;
  KtErrorCode m_status = 0;
  const void* m_data = nullptr;
  uint64_t m_offset = 0;
  uint32_t m_length = 0;
  uint32_t* m_bytesWritten = nullptr;
  uint32_t m_operationCount = 0;
  bool m_retrying = false;
  uint32_t m_mode = KtFileOpenMode::kDefault;
  FILE* m_file = nullptr;
  KtSignal m_completion{false, true};
  std::atomic<KtErrorCode> m_asyncResult{0};
};
