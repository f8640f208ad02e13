// Retry protocol shared by the stdio reader and content files.
#include "storage/io/kt_retrying_async_file.h"

#include "base/core/kt_clock.h"
#include "base/core/kt_string.h"
#include "storage/io/kt_async_io_thread.h"

KtRetryingAsyncFile::KtRetryingAsyncFile(KtIFileRetryHandler* retryHandler, int32_t retryDelayMs)
    : m_retryHandler(retryHandler ? retryHandler : &KtNoRetryHandler::instance()), m_retryDelayMs(retryDelayMs) {}

int KtRetryingAsyncFile::gatherWaitables(KtWaitable** out) {
  int n = 0;
  out[n++] = &m_cancel;
  if (m_linked) out[n++] = m_linked;
  if (m_extra) out[n++] = m_extra;
  return n;
}

int KtRetryingAsyncFile::askHandler(KtErrorCode error, KtFileOperation operation) {
  KtWaitable* list[3];
  const int n = gatherWaitables(list);
  return m_retryHandler->onFileResult(error, operation, m_path.c_str(), m_operationCount, list, n);
}

bool KtRetryingAsyncFile::stopRequested() {
  return m_cancel.wait(0) == 0 || (m_linked && m_linked->poll() == 0) || (m_extra && m_extra->poll() == 0);
}

void KtRetryingAsyncFile::sleepRetryDelay() const { ktSleepMs(static_cast<uint32_t>(m_retryDelayMs)); }

uint32_t KtRetryingAsyncFile::remainingMs(uint64_t start, uint32_t timeoutMs) {
  if (timeoutMs == KtWaitable::kForever) return KtWaitable::kForever;
  const uint64_t elapsedMs = (KtClock::ticks() - start) / 1000000u;
  return elapsedMs >= timeoutMs ? 0 : timeoutMs - static_cast<uint32_t>(elapsedMs);
}

void KtRetryingAsyncFile::retryFinishedRead() {
  while (askHandler(m_status, KtFileOperation::kReadCompletion) == 1) {
    if (stopRequested()) {
      m_status = KtErr::kCancelled;
      break;
    }
    m_flags |= kInRetry;
    sleepRetryDelay();
    if (m_status == KtErr::kNotSetUp) {
      closeForReopen();
      m_flags |= kReopenPending;
      if (open(m_path.c_str(), m_mode) != 0) continue;
    }
    if (readAsync(m_buffer, m_offset, m_length, m_bytesRead, m_extra) != 0) continue;
    waitReissuedRead();
  }
  m_flags &= ~kInRetry;
  ++m_operationCount;
}

KtErrorCode KtRetryingAsyncFile::open(const char* path, uint32_t mode) {
  if (isOpen()) return KtError::setLast(KtErr::kAlreadyStarted);
  if (KtString::length(path) >= m_path.getCapacity()) return KtError::setLast(KtErr::kNameTooLong);
  if (path != m_path.c_str()) {
    if (!m_path.equals(path)) m_flags &= ~kReopenPending;
    m_path.assign(path);
  }
  m_mode = mode;
  KtErrorCode result;
  for (;;) {
    result = openOnce();
    if (askHandler(result, KtFileOperation::kOpen) != 1) break;
    sleepRetryDelay();
  }
  if (!(m_flags & kInRetry)) ++m_operationCount;
  if (result != 0) {
    onOpenFailed(result);
    return result;
  }
  m_flags = static_cast<uint8_t>((m_flags | kOpen) & ~kReopenPending);
  return 0;
}

KtErrorCode KtRetryingAsyncFile::getSize(uint64_t* outSize) {
  if (!isOpen()) return KtError::setLast(KtErr::kNotAllowed);
  if (outSize) *outSize = m_size;
  return 0;
}
