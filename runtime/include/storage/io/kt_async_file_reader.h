// A read-only stdio file with asynchronous positioned reads on the I/O thread, retried as its
// retry handler asks.
#pragma once

#include "base/core/kt_string_ref.h"
#include "base/sync/kt_signal.h"
#include "storage/io/kt_i_async_file.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

class KtAsyncFileReader : public KtIAsyncFile {
public:
  // The handler is not owned; callers pass a retry delay of 20 ms.
  KtAsyncFileReader(KtIFileRetryHandler* retryHandler, int32_t retryDelayMs);
  // Waits for a read still on the I/O thread before closing the stream.
  ~KtAsyncFileReader() override;

  KtErrorCode wait(uint32_t timeoutMs) override;
  void getWaitHandle(KtWaitHandle& out) const override { m_completion.getWaitHandle(out); }
  bool isWaitHandle(const KtWaitHandle& other) const override { return m_completion.isWaitHandle(other); }
  using KtIAsyncFile::open;
  // 37 when open; 63 for a path over 1023 characters; mapped errno of fopen/fstat.
  [[nodiscard]] KtErrorCode open(const char* path, uint32_t mode) override;
  [[nodiscard]] KtErrorCode getSize(uint64_t* outSize) override;
  // 1 when not open, 37 with a read in flight, 12 when the I/O ring is full.
  [[nodiscard]] KtErrorCode readAsync(void* buffer, uint64_t offset, uint32_t length, uint32_t* bytesRead,
                                      KtWaitable* extraWaitable) override;
  KtErrorCode close() override;
  KtErrorCode cancel() override;
  KtErrorCode getStatus() override { return m_status; }
  void setLinkedWaitable(KtWaitable* waitable) override { m_linked = waitable; }
  KtWaitable* getLinkedWaitable() override { return m_linked; }
  KtErrorCode notifyFileCache(int32_t kind) override;

  bool isOpen() const { return (m_flags & kOpen) != 0; }
  uint32_t getOperationCount() const { return m_operationCount; }

  // fopen/fstat errno to the reader's codes: 2, 6, 22, 85, else 5.
  static KtErrorCode mapErrno(int error);

private:
  static constexpr uint8_t kOpen = 1, kInRetry = 2, kReopenPending = 4;

  int gatherWaitables(KtWaitable** out);
  int askHandler(KtErrorCode error, KtFileOperation operation);
  KtErrorCode openOnce();
  KtErrorCode submitRead();
  void closeStream();
  // Waits on completion plus the stop waitables; a stop waitable's firing cancels and then waits
  // on the completion for what remains of timeoutMs.
  KtErrorCode waitTransfer(uint32_t timeoutMs);
  static void onComplete(int64_t bytes, void* buffer, void* context);

  KtIFileRetryHandler* m_retryHandler;
  KtWaitable* m_linked = nullptr;
  KtWaitable* m_extra = nullptr;
  KtSignal m_cancel{false, false};
  int32_t m_retryDelayMs;
  KtFixedString<1024> m_path;
  uint32_t m_mode = KtFileOpenMode::kDefault;
  KtErrorCode m_status = 0;
  void* m_buffer = nullptr;
  uint64_t m_offset = 0;
  uint32_t m_length = 0;
  uint32_t* m_bytesRead = nullptr;
  uint32_t m_operationCount = 0;
  uint64_t m_size = 0;
  uint8_t m_flags = 0;
  FILE* m_file = nullptr;
  uint32_t m_expected = 0;
  KtSignal m_completion{false, true};
  std::atomic<KtErrorCode> m_asyncResult{0};
};
