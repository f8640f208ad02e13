// Asynchronous stdio reader: open with retries, positioned reads on the I/O thread, and the
// collecting wait that re-issues a read when the retry handler asks.
#include "storage/io/kt_async_file_reader.h"

#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "storage/io/kt_async_io_thread.h"

#include <cerrno>
#include <sys/stat.h>

KtNoRetryHandler& KtNoRetryHandler::instance() {
  static KtNoRetryHandler handler;
  return handler;
}

KtAsyncFileReader::KtAsyncFileReader(KtIFileRetryHandler* retryHandler, int32_t retryDelayMs)
    : KtRetryingAsyncFile(retryHandler, retryDelayMs) {}

KtAsyncFileReader::~KtAsyncFileReader() {
  // A destructor has no caller to tell: a failure here was reported when it happened.
  if (isOpen()) (void)close();
}

KtErrorCode KtAsyncFileReader::mapErrno(int error) {
  switch (error) {
    case ENOENT: return KtErr::kNotFound;
    case EBADF: return KtErr::kNotSetUp;
    case EINVAL: return KtErr::kInvalid;
    case ECANCELED: return KtErr::kCancelled;
    default: return KtErr::kIoError;
  }
}

KtErrorCode KtAsyncFileReader::openOnce() {
  FILE* file = fopen(m_path.c_str(), "rb");
  if (!file) return KtError::setLast(mapErrno(errno));
  struct stat info;
  if (fstat(fileno(file), &info) != 0) {
    const KtErrorCode code = mapErrno(errno);
    fclose(file);
    return KtError::setLast(code);
  }
  m_file = file;
  m_size = static_cast<uint64_t>(info.st_size);
  return 0;
}

void KtAsyncFileReader::onOpenFailed(KtErrorCode code) {
  KtLog::outputArgs("storage", "cannot open %s for reading (%d)", m_path.c_str(), code);
}

void KtAsyncFileReader::onComplete(int64_t bytes, void*, void* context) {
  auto* self = static_cast<KtAsyncFileReader*>(context);
  const KtErrorCode result = bytes >= 0 && static_cast<uint64_t>(bytes) == self->m_expected ? 0 : KtErr::kIoError;
  if (result != 0) KtError::setLast(result);
  if (self->m_bytesRead) *self->m_bytesRead = bytes > 0 ? static_cast<uint32_t>(bytes) : 0;
  self->m_asyncResult.exchange(result, std::memory_order_acq_rel);
  self->m_completion.set();
}

KtErrorCode KtAsyncFileReader::submitRead() {
  // A read past the end expects only the bytes up to the end.
  const uint64_t available = m_offset < m_size ? m_size - m_offset : 0;
  m_expected = static_cast<uint32_t>(m_length < available ? m_length : available);
  KtAsyncIoRequest request;
  request.file = m_file;
  request.kind = KtAsyncIoRequest::kRead;
  request.buffer = m_buffer;
  request.length = m_length;
  request.offset = m_offset;
  request.context = this;
  request.callback = &KtAsyncFileReader::onComplete;
  return KtAsyncIoThread::instance().submit(request);
}

KtErrorCode KtAsyncFileReader::readAsync(void* buffer, uint64_t offset, uint32_t length, uint32_t* bytesRead,
                                         KtWaitable* extraWaitable) {
  if (!(m_flags & (kOpen | kReopenPending))) return KtError::setLast(KtErr::kNotAllowed);
  if (m_completion.wait(0) != 0) return KtError::setLast(KtErr::kAlreadyStarted);
  m_extra = extraWaitable;
  m_cancel.reset();
  m_status = KtErr::kPending;
  m_buffer = buffer;
  m_offset = offset;
  m_length = length;
  m_bytesRead = bytesRead;
  m_completion.reset();
  m_asyncResult.store(0, std::memory_order_relaxed);

  KtErrorCode r = (m_flags & kReopenPending) ? KtErr::kNotSetUp : 0;
  bool setRetry = false;
  for (bool first = true;; first = false) {
    if (r == KtErr::kNotSetUp || !first) {
      ktSleepMs(first ? 0u : static_cast<uint32_t>(m_retryDelayMs));
      if (!(m_flags & kInRetry)) {
        m_flags |= kInRetry;
        setRetry = true;
      }
    }
    if (r == KtErr::kNotSetUp) {
      closeStream();
      m_flags |= kReopenPending;
      r = open(m_path.c_str(), m_mode);
    }
    if (isOpen()) r = submitRead();
    // A queued read is never queued twice, whatever the handler answers.
    if (askHandler(r, KtFileOperation::kReadIssue) != 1 || r == 0) break;
  }
  if (setRetry) m_flags &= ~kInRetry;
  if (r != 0) {
    m_completion.set();  // nothing was queued, so nobody may wait for it
    m_status = r;
    return KtError::setLast(r);
  }
  return 0;
}

KtErrorCode KtAsyncFileReader::waitTransfer(uint32_t timeoutMs) {
  const uint64_t start = KtClock::ticks();
  KtWaitable* list[4] = {&m_completion};
  const int n = 1 + gatherWaitables(list + 1);
  int index = -1;
  const KtErrorCode r = KtWaitable::waitMultiple(list, n, timeoutMs, false, &index);
  if (r != 0) return r;
  if (index < 0 || index >= n) return KtError::setLast(KtErr::kBadNumber);
  if (list[index] == &m_completion) return 0;
  if (list[index] != &m_cancel) (void)cancel();  // a refused cancel means the read ended; the wait below sees it
  // The transfer still runs on the I/O thread: it stays pending until its completion arrives.
  return m_completion.wait(remainingMs(start, timeoutMs));
}

KtErrorCode KtAsyncFileReader::wait(uint32_t timeoutMs) {
  const KtErrorCode r = waitTransfer(timeoutMs);
  if (r != 0) return r;
  if (m_status != KtErr::kPending) return 0;
  m_status = m_asyncResult.load(std::memory_order_acquire);
  retryFinishedRead();
  return 0;
}

void KtAsyncFileReader::waitReissuedRead() {
  (void)m_completion.wait(KtWaitable::kForever);  // no time-out, so the wait cannot fail
  m_status = m_asyncResult.load(std::memory_order_acquire);
}

void KtAsyncFileReader::closeStream() {
  if (!m_file) return;
  // The I/O thread may still hold the stream: let it finish first.
  (void)m_completion.wait(KtWaitable::kForever);  // no time-out, so the wait cannot fail
  fclose(m_file);
  m_file = nullptr;
  m_flags &= ~kOpen;
}

KtErrorCode KtAsyncFileReader::close() {
  if (!isOpen()) return KtError::setLast(KtErr::kNotAllowed);
  if (m_completion.wait(0) != 0) (void)cancel();  // a refused cancel means the read ended; closeStream waits for it
  closeStream();
  m_flags &= ~(kOpen | kReopenPending);
  return 0;
}

KtErrorCode KtAsyncFileReader::cancel() {
  if (!isOpen()) return KtError::setLast(KtErr::kNotAllowed);
  m_cancel.set();
  return 0;
}

KtErrorCode KtAsyncFileReader::notifyFileCache(int32_t kind) {
  (void)kind;  // the file cache keeps nothing on this platform
  return 0;
}
