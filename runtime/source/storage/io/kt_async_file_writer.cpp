// Asynchronous stdio writer: open with retries, positioned writes on the I/O thread.
#include "storage/io/kt_async_file_writer.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "storage/io/kt_async_io_thread.h"

#include <cerrno>

// A null handler is replaced by the shared no-retry one, so askHandler can call it without a
// check.
KtAsyncFileWriter::KtAsyncFileWriter(KtIFileRetryHandler* retryHandler, int32_t retryDelayMs)
    : m_retryHandler(retryHandler ? retryHandler : &KtNoRetryHandler::instance()), m_retryDelayMs(retryDelayMs) {}

KtAsyncFileWriter::~KtAsyncFileWriter() {
  // A destructor has no caller to tell: a failure here was reported when it happened.
  if (m_open) (void)close();
}

// Codes not listed, EACCES for one, come out as kIoError.
KtErrorCode KtAsyncFileWriter::mapErrno(int error) {
  switch (error) {
    case 0: return 0;
    case EPERM: return KtErr::kNotAllowed;
    case ENOENT: return KtErr::kNotFound;
    case ENXIO: return KtErr::kNotSetUp;
    case ENOMEM: return KtErr::kNoMemory;
    case EINVAL: return KtErr::kInvalid;
    case ETIMEDOUT: return KtErr::kTimedOut;
    case ENAMETOOLONG: return KtErr::kNameTooLong;
    case ECANCELED: return KtErr::kCancelled;
    default: return KtErr::kIoError;
  }
}

// Asked after successes as well as failures. An answer of 1 means try again. The linked waitable
// is counted only when there is one, so the handler never sees a null entry.
int KtAsyncFileWriter::askHandler(KtErrorCode error, KtFileOperation operation) {
  KtWaitable* list[2] = {&m_cancel, m_linked};
  return m_retryHandler->onFileResult(error, operation, m_path.c_str(), m_operationCount, list, m_linked ? 2 : 1);
}

// Without kAppend, "wb" cuts an existing file to zero length on each open.
KtErrorCode KtAsyncFileWriter::openOnce() {
  m_file = fopen(m_path.c_str(), (m_mode & KtFileOpenMode::kAppend) ? "ab" : "wb");
  return m_file ? 0 : KtError::setLast(mapErrno(errno));
}

KtErrorCode KtAsyncFileWriter::open(const char* path, uint32_t mode) {
  if (m_open) return KtError::setLast(KtErr::kAlreadyStarted);
  // Equal is refused too, which leaves room for the terminator: a capacity of 1024 takes 1023
  // characters.
  if (KtString::length(path) >= m_path.getCapacity()) return KtError::setLast(KtErr::kNameTooLong);
  // The reopen in wait() passes m_path's own text, which must not be assigned onto itself.
  if (path != m_path.c_str()) m_path.assign(path);
  m_mode = mode;
  KtErrorCode result;
  for (;;) {
    result = openOnce();
    if (askHandler(result, KtFileOperation::kOpen) != 1) break;
    ktSleepMs(static_cast<uint32_t>(m_retryDelayMs));
  }
  // A reopen inside wait() belongs to a write that is counted there, so it is not counted again. A
  // failed open counts as well.
  if (!m_retrying) ++m_operationCount;
  if (result != 0) {
    KtLog::outputArgs("storage", "cannot open %s for writing (%d)", m_path.c_str(), result);
    return result;
  }
  m_open = true;
  return 0;
}

// Runs when the I/O thread has finished. A short write is a failure: 1000 of 4096 bytes gives
// kIoError, with 1000 in m_bytesWritten.
void KtAsyncFileWriter::onComplete(int64_t bytes, void*, void* context) {
  auto* self = static_cast<KtAsyncFileWriter*>(context);
  const KtErrorCode result = bytes >= 0 && static_cast<uint64_t>(bytes) == self->m_length ? 0 : KtErr::kIoError;
  if (self->m_bytesWritten) *self->m_bytesWritten = bytes > 0 ? static_cast<uint32_t>(bytes) : 0;
  self->m_asyncResult.exchange(result, std::memory_order_acq_rel);
  // Signalled last: once it is set, wait() reads the result and the caller may start another
  // write.
  self->m_completion.set();
}

KtErrorCode KtAsyncFileWriter::submitWrite() {
  KtAsyncIoRequest request;
  request.file = m_file;
  request.kind = KtAsyncIoRequest::kWrite;
  request.buffer = const_cast<void*>(m_data);
  request.length = m_length;
  request.offset = m_offset;
  request.context = this;
  request.callback = &KtAsyncFileWriter::onComplete;
  return KtAsyncIoThread::instance().submit(request);
}

// Allows one write at a time. The data must stay valid until wait() has returned 0, because a
// retry there submits the same memory again.
KtErrorCode KtAsyncFileWriter::write(const void* data, uint64_t offset, uint32_t length, uint32_t* bytesWritten) {
  if (!m_open) return KtError::setLast(KtErr::kNotAllowed);
  if (m_completion.wait(0) != 0) return KtError::setLast(KtErr::kAlreadyStarted);
  m_cancel.reset();
  m_status = 0;
  m_data = data;
  m_offset = offset;
  m_length = length;
  m_bytesWritten = bytesWritten;
  // Must come before the submit: the write may complete at once, and a later reset would wipe out
  // its signal.
  m_completion.reset();
  m_asyncResult.store(0, std::memory_order_relaxed);
  // Only a refused submit is repeated. Once queued, a write is not queued again, whatever the
  // handler answers.
  do {
    m_status = submitWrite();
  } while (askHandler(m_status, KtFileOperation::kWriteIssue) == 1 && m_status != 0);
  if (m_status == 0) {
    m_status = KtErr::kPending;
    return 0;
  }
  // Nothing was queued, so no completion will come; without this the next write or close would
  // take a write to be still running.
  m_completion.set();
  return KtError::setLast(m_status);
}

// Returning 0 means that the write has ended, not that it succeeded; the outcome is in m_status.
// After a time-out the write goes on and wait() can be called again.
KtErrorCode KtAsyncFileWriter::wait(uint32_t timeoutMs) {
  if (m_completion.wait(timeoutMs) != 0) return KtError::setLast(KtErr::kTimedOut);
  // Nothing is left to collect, so a second wait() does not ask the handler or count again.
  if (m_status != KtErr::kPending) return 0;
  m_status = m_asyncResult.load(std::memory_order_acquire);
  while (askHandler(m_status, KtFileOperation::kWriteCompletion) == 1) {
    m_retrying = true;
    ktSleepMs(static_cast<uint32_t>(m_retryDelayMs));
    if (m_status == KtErr::kNotSetUp) {
      fclose(m_file);
      m_file = nullptr;
      m_open = false;
      if (open(m_path.c_str(), m_mode) != 0) continue;
    }
    // A refused write leaves its code in m_status, and continue puts that code to the handler.
    if (write(m_data, m_offset, m_length, m_bytesWritten) != 0) continue;
    (void)m_completion.wait(KtWaitable::kForever);  // no time-out, so the wait cannot fail
    m_status = m_asyncResult.load(std::memory_order_acquire);
  }
  m_retrying = false;
  // One count for the whole write, however many retries it took.
  ++m_operationCount;
  return 0;
}

KtErrorCode KtAsyncFileWriter::close() {
  if (!m_open) return KtError::setLast(KtErr::kNotAllowed);
  KtErrorCode result = 0;
  if (m_completion.wait(0) != 0) {
    m_cancel.set();
    // The stream must outlive the write the I/O thread is doing with it.
    (void)m_completion.wait(KtWaitable::kForever);  // no time-out, so it cannot fail
    // The result of the interrupted write is not collected, so close reports kDeviceFailed even if
    // all its bytes went out. The file is closed all the same.
    result = KtError::setLast(KtErr::kDeviceFailed);
  }
  fclose(m_file);
  m_file = nullptr;
  m_open = false;
  return result;
}
