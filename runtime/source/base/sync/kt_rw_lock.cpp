// Reader-writer lock: listed OS results pass through as the engine's numbers, others are translated.
#include "base/sync/kt_rw_lock.h"

#include <cerrno>

namespace {

// The engine's number for an OS result, or -1 when it has no direct counterpart.
[[nodiscard]] KtErrorCode engineCode(int os) {
  switch (os) {
  case EPERM:
    return KtErr::kNotAllowed;
  case ENOMEM:
    return KtErr::kNoMemory;
  case EBUSY:
    return KtErr::kBusy;
  case EINVAL:
    return KtErr::kInvalid;
  case EAGAIN:
    return KtErr::kOsResourcesExhausted;
  case EDEADLK:
    return KtErr::kWouldDeadlock;
  default:
    return -1;
  }
}

template <size_t N>
KtErrorCode report(int os, const KtErrorCode (&passed)[N]) {
  if (os == 0) return 0;
  KtErrorCode code = engineCode(os);
  for (KtErrorCode p : passed)
    if (p == code) return KtError::setLast(code);
  return KtError::setLastFromOs(os);
}

} // namespace

KtErrorCode KtRWLock::init() {
  if (m_live) return 0;
  int os = pthread_rwlock_init(&m_lock, nullptr);
  m_live = os == 0;
  return report(os, {1, 12, 16, 22, 35});
}

KtErrorCode KtRWLock::destroy() {
  if (!m_live) return 0;
  int os = pthread_rwlock_destroy(&m_lock);
  if (os == 0) m_live = false;
  return report(os, {1, 16, 22});
}

KtErrorCode KtRWLock::readLock() { return report(pthread_rwlock_rdlock(&m_lock), {11, 12, 16, 22, 35}); }

KtErrorCode KtRWLock::readUnlock() { return report(pthread_rwlock_unlock(&m_lock), {1, 22}); }

KtErrorCode KtRWLock::writeLock() { return report(pthread_rwlock_wrlock(&m_lock), {11, 12, 16, 22}); }

KtErrorCode KtRWLock::writeUnlock() { return report(pthread_rwlock_unlock(&m_lock), {1, 22}); }
