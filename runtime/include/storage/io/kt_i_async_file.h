// Asynchronous waitable files: the interface, the retry handler they consult after every step,
// and the operation codes that handler receives.
#pragma once

#include "base/core/kt_error.h"
#include "base/sync/kt_waitable.h"

#include <cstdint>

enum class KtFileOperation : int32_t {
  kOpen = 0,
  kReadIssue = 1,
  kReadCompletion = 2,
  kWriteIssue = 3,
  kWriteCompletion = 4,
};

// Bits of an open mode word.
namespace KtFileOpenMode {
inline constexpr uint32_t kAppend = 1;       // writer: "ab" instead of "wb"
inline constexpr uint32_t kBypassCache = 2;  // carried without effect by plain readers and writers
inline constexpr uint32_t kDefault = 2;
} // namespace KtFileOpenMode

class KtIFileRetryHandler {
public:
  virtual ~KtIFileRetryHandler() = default;
  // 1 asks for the step to be repeated after the retry delay; error is the step's code (0 too);
  // waitables are those whose signalling ends a retry.
  virtual int onFileResult(KtErrorCode error, KtFileOperation operation, const char* path, uint32_t operationCount,
                           KtWaitable* const* waitables, int waitableCount) = 0;
};

// Never retries.
class KtNoRetryHandler : public KtIFileRetryHandler {
public:
  int onFileResult(KtErrorCode, KtFileOperation, const char*, uint32_t, KtWaitable* const*, int) override { return 0; }
  static KtNoRetryHandler& instance();
};

// One transfer in flight per file at a time; a file is driven by one thread, while cancel and the
// linked and extra waitables may be signalled from others. Sizes and offsets are 64-bit.
class KtIAsyncFile : public KtWaitable {
public:
  // 0 once the transfer is collected (read the outcome with getStatus), 60 on time-out.
  [[nodiscard]] KtErrorCode wait(uint32_t timeoutMs) override = 0;
  [[nodiscard]] virtual KtErrorCode open(const char* path, uint32_t mode) = 0;
  [[nodiscard]] KtErrorCode open(const char* path) { return open(path, KtFileOpenMode::kDefault); }
  // 1 (reported) when not open.
  [[nodiscard]] virtual KtErrorCode getSize(uint64_t* outSize) = 0;
  // Queues the read and returns at once; bytesRead receives the count on completion.
  [[nodiscard]] virtual KtErrorCode readAsync(void* buffer, uint64_t offset, uint32_t length, uint32_t* bytesRead,
                                              KtWaitable* extraWaitable) = 0;
  [[nodiscard]] virtual KtErrorCode close() = 0;
  [[nodiscard]] virtual KtErrorCode cancel() = 0;
  // 36 while a read is pending, else the last read's result.
  [[nodiscard]] virtual KtErrorCode getStatus() = 0;
  virtual void setLinkedWaitable(KtWaitable* waitable) = 0;
  virtual KtWaitable* getLinkedWaitable() = 0;
  [[nodiscard]] virtual KtErrorCode notifyFileCache(int32_t kind) = 0;
};
