// The read-side state and retry protocol shared by asynchronous files that consult a retry
// handler: open with retries, the stop waitables, and the remaining part of a time-out.
#pragma once

#include "base/core/kt_string_ref.h"
#include "base/sync/kt_signal.h"
#include "storage/io/kt_i_async_file.h"

#include <cstdint>

class KtRetryingAsyncFile : public KtIAsyncFile {
public:
  using KtIAsyncFile::open;
  // 37 when open; 63 for a path over 1023 characters; else the last attempt's code.
  [[nodiscard]] KtErrorCode open(const char* path, uint32_t mode) override;
  [[nodiscard]] KtErrorCode getSize(uint64_t* outSize) override;
  [[nodiscard]] KtErrorCode getStatus() override { return m_status; }
  void setLinkedWaitable(KtWaitable* waitable) override { m_linked = waitable; }
  KtWaitable* getLinkedWaitable() override { return m_linked; }

  bool isOpen() const { return (m_flags & kOpen) != 0; }

protected:
  static constexpr uint8_t kOpen = 1, kInRetry = 2, kReopenPending = 4;

  // A null handler never retries.
  KtRetryingAsyncFile(KtIFileRetryHandler* retryHandler, int32_t retryDelayMs);

  // One open attempt of m_path; on success sets m_size.
  [[nodiscard]] virtual KtErrorCode openOnce() = 0;
  // Called once after the last failed attempt.
  virtual void onOpenFailed(KtErrorCode code) { (void)code; }
  // Lets go of the file before a reopen (the transfer has finished).
  virtual void closeForReopen() = 0;
  // Waits for a re-issued read and takes its result into m_status.
  virtual void waitReissuedRead() = 0;

  // The cancel signal, then the linked and extra waitables that are set; out holds three.
  int gatherWaitables(KtWaitable** out);
  int askHandler(KtErrorCode error, KtFileOperation operation);
  // A retry ends once cancel, the linked or the extra waitable has fired.
  bool stopRequested();
  void sleepRetryDelay() const;
  // What is left of timeoutMs since start (clock ticks); forever stays forever.
  static uint32_t remainingMs(uint64_t start, uint32_t timeoutMs);
  // After a transfer finished with m_status: reopens and re-reads while the handler asks for a
  // repeat and nothing stops it, then counts the operation.
  void retryFinishedRead();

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
};
