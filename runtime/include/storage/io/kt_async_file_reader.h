// A read-only stdio file with asynchronous positioned reads on the I/O thread, retried as its
// retry handler asks.
#pragma once

#include "base/sync/kt_signal.h"
#include "storage/io/kt_retrying_async_file.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

class KtAsyncFileReader : public KtRetryingAsyncFile {
public:
  // The handler is not owned; callers pass a retry delay of 20 ms.
  KtAsyncFileReader(KtIFileRetryHandler* retryHandler, int32_t retryDelayMs);
  // Waits for a read still on the I/O thread before closing the stream.
  ~KtAsyncFileReader() override;

  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override;
  void getWaitHandle(KtWaitHandle& out) const override { m_completion.getWaitHandle(out); }
  bool isWaitHandle(const KtWaitHandle& other) const override { return m_completion.isWaitHandle(other); }
  // open: 37 when open; 63 for a path over 1023 characters; mapped errno of fopen/fstat.
  // 1 when not open, 37 with a read in flight, 12 when the I/O ring is full.
  [[nodiscard]] KtErrorCode readAsync(void* buffer, uint64_t offset, uint32_t length, uint32_t* bytesRead,
                                      KtWaitable* extraWaitable) override;
  [[nodiscard]] KtErrorCode close() override;
  [[nodiscard]] KtErrorCode cancel() override;
  [[nodiscard]] KtErrorCode notifyFileCache(int32_t kind) override;

  uint32_t getOperationCount() const { return m_operationCount; }

  // fopen/fstat errno to the reader's codes: 2, 6, 22, 85, else 5.
  [[nodiscard]] static KtErrorCode mapErrno(int error);

private:
  [[nodiscard]] KtErrorCode openOnce() override;
  void onOpenFailed(KtErrorCode code) override;
  [[nodiscard]] KtErrorCode submitRead();
  void closeStream();
  void closeForReopen() override { closeStream(); }
  void waitReissuedRead() override;
  // Waits on completion plus the stop waitables; a stop waitable's firing cancels and then waits
  // on the completion for what remains of timeoutMs.
  [[nodiscard]] KtErrorCode waitTransfer(uint32_t timeoutMs);
  static void onComplete(int64_t bytes, void* buffer, void* context);

  FILE* m_file = nullptr;
  uint32_t m_expected = 0;
  KtSignal m_completion{false, true};
  std::atomic<KtErrorCode> m_asyncResult{0};
};
