// Content file: the stdio reader's protocol over content-manager handles. Without a retry handler
// every step runs once.
#include "storage/content/kt_content_file.h"

#include "base/core/kt_clock.h"
#include "storage/content/kt_content_manager.h"
#include "storage/content/kt_file_cache.h"
#include "storage/io/kt_async_io_thread.h"

KtContentFile::KtContentFile(KtContentManager* manager, const KtContentId& id, int32_t retryDelayMs)
    : KtRetryingAsyncFile(nullptr, retryDelayMs), m_manager(manager), m_id(id) {}

KtContentFile::~KtContentFile() {
  // A destructor has no caller to tell: a failure here was reported when it happened.
  if (isOpen()) (void)close();
}

KtErrorCode KtContentFile::open(const char* path, uint32_t mode) {
  if (!isOpen()) {
    KtIFileRetryHandler* handler = m_manager->getRetryHandler(m_id);
    m_retryHandler = handler ? handler : &KtNoRetryHandler::instance();
  }
  return KtRetryingAsyncFile::open(path, mode);
}

KtErrorCode KtContentFile::openOnce() {
  const KtErrorCode result = m_manager->openFile(m_path.c_str(), m_id, m_handle, m_mode);
  if (result != 0) {
    m_handle.reset();
    return result;
  }
  m_size = m_handle->getSize();
  return 0;
}

KtErrorCode KtContentFile::readAsync(void* buffer, uint64_t offset, uint32_t length, uint32_t* bytesRead,
                                     KtWaitable* extraWaitable) {
  if (!(m_flags & (kOpen | kReopenPending))) return KtError::setLast(KtErr::kNotAllowed);
  if (readPending()) return KtError::setLast(KtErr::kAlreadyStarted);
  m_extra = extraWaitable;
  m_cancel.reset();
  m_buffer = buffer;
  m_offset = offset;
  m_length = length;
  m_bytesRead = bytesRead;
  if (m_flags & kReopenPending) {
    if (isOpen()) (void)close();  // the reopen below reports what matters
    m_flags |= kReopenPending;
    (void)open(m_path.c_str(), m_mode);  // the read below reports a failed reopen
  }
  KtErrorCode r;
  for (;;) {
    r = m_manager->readFile(m_handle.get(), buffer, offset, length, bytesRead);
    if (r == 0 || askHandler(r, KtFileOperation::kReadIssue) != 1) break;
    sleepRetryDelay();
  }
  m_status = r == 0 ? KtErr::kPending : r;
  return r;
}

KtErrorCode KtContentFile::waitTransfer(uint32_t timeoutMs) {
  const uint64_t start = KtClock::ticks();
  KtWaitable* list[3];
  const int n = gatherWaitables(list);
  KtErrorCode status = 0;
  int index = -1;
  KtErrorCode r = m_manager->waitFileAny(m_handle.get(), &status, list, n, &index, timeoutMs);
  if (r != 0) return r;
  if (index >= 0) {
    if (list[index] != &m_cancel) (void)cancel();  // a refused cancel means the read ended; the wait below sees it
    r = m_manager->waitFile(m_handle.get(), &status, remainingMs(start, timeoutMs));
    if (r != 0) return r;
  }
  m_status = status;
  return 0;
}

KtErrorCode KtContentFile::wait(uint32_t timeoutMs) {
  if (!isOpen()) return KtError::setLast(KtErr::kNotAllowed);
  if (!readPending()) {
    m_extra = nullptr;
    return 0;
  }
  const KtErrorCode r = waitTransfer(timeoutMs);
  if (r != 0) return r;
  retryFinishedRead();
  m_extra = nullptr;
  return 0;
}

KtErrorCode KtContentFile::close() {
  if (!isOpen()) return KtError::setLast(KtErr::kNotAllowed);
  // A refused cancel means the read ended; the reset waits for it.
  if (m_handle && m_handle->poll() != 0) (void)cancel();
  m_handle.reset();  // the handle's destructor waits for a read in flight
  if (readPending()) m_status = KtErr::kCancelled;
  m_flags &= ~(kOpen | kReopenPending);
  return 0;
}

KtErrorCode KtContentFile::cancel() {
  m_cancel.set();
  KtErrorCode status = 0;
  return m_manager->cancelFile(m_handle.get(), &status);
}

KtErrorCode KtContentFile::notifyFileCache(int32_t kind) {
  if (KtContentManager::getDeviceIndex(m_id) == 0) KtFileCache::instance().notify(kind, m_path.c_str());
  return 0;
}
