// The cache-consulting wrapper: every operation goes to the active file.
#include "storage/content/kt_cached_async_file.h"

#include "storage/content/kt_file_cache.h"

// Serves a file either from a cached copy through m_reader or from the wrapped file. open() makes
// the choice and records it in m_active, and later calls are forwarded there until close() clears
// it. A null m_active means nothing is open, and size, read and close requests then fail with
// kNotAllowed.
KtCachedAsyncFile::KtCachedAsyncFile(KtIAsyncFile* wrapped, KtIFileRetryHandler* retryHandler, int32_t retryDelayMs)
    : m_reader(retryHandler, retryDelayMs), m_wrapped(wrapped) {}

KtCachedAsyncFile::~KtCachedAsyncFile() {
  // A destructor has no caller to tell: a failure here was reported when it happened.
  if (m_active) (void)close();
}

void KtCachedAsyncFile::getWaitHandle(KtWaitHandle& out) const {
  if (m_active) m_active->getWaitHandle(out);
  else out = KtWaitHandle();
}

KtErrorCode KtCachedAsyncFile::open(const char* path, uint32_t mode) {
  KtFileCache& cache = KtFileCache::instance();
  if (!(mode & KtFileOpenMode::kBypassCache)) {
    char cached[1024];
    if (cache.isEnabled() && cache.lookup(path, cached, sizeof(cached))) {
      // A hit commits to the cached copy: if its open fails, that code is returned and the wrapped
      // file is not tried.
      m_active = &m_reader;
      return m_reader.open(cached, mode | KtFileOpenMode::kBypassCache);
    }
    mode |= KtFileOpenMode::kBypassCache;
  }
  m_active = m_wrapped;
  const KtErrorCode code = m_wrapped->open(path, mode);
  // Raised even when the open failed, since m_active is already set and close() will lower it
  // again.
  cache.setWrappedFileOpen(true);
  if (code != 0) return code;
  if (cache.isEnabled()) cache.notify(cache.getKind(), path);
  return 0;
}

KtErrorCode KtCachedAsyncFile::getSize(uint64_t* outSize) {
  return m_active ? m_active->getSize(outSize) : KtError::setLast(KtErr::kNotAllowed);
}

KtErrorCode KtCachedAsyncFile::readAsync(void* buffer, uint64_t offset, uint32_t length, uint32_t* bytesRead,
                                         KtWaitable* extraWaitable) {
  if (!m_active) return KtError::setLast(KtErr::kNotAllowed);
  return m_active->readAsync(buffer, offset, length, bytesRead, extraWaitable);
}

KtErrorCode KtCachedAsyncFile::close() {
  if (!m_active) return KtError::setLast(KtErr::kNotAllowed);
  const KtErrorCode code = m_active->close();
  // Has to be tested before m_active is cleared. The state is dropped even if the close failed, so
  // it cannot be retried.
  if (m_active == m_wrapped) KtFileCache::instance().setWrappedFileOpen(false);
  m_active = nullptr;
  return code;
}

void KtCachedAsyncFile::setLinkedWaitable(KtWaitable* waitable) {
  m_linked = waitable;
  m_reader.setLinkedWaitable(waitable);
}

KtErrorCode KtCachedAsyncFile::notifyFileCache(int32_t) { return KtError::setLast(KtErr::kFailed); }
