// The waitable recursive mutex: OS results mapped onto the engine's codes.
#include "base/sync/kt_mutex_object.h"

#include <cerrno>

// Maps pthread results of the wrapped mutex to engine codes; only an unlimited wait is accepted,
// since the lock call takes no timeout.
KtErrorCode KtMutexObject::wait(uint32_t timeoutMs) {
  if (timeoutMs != kForever) return KtErr::kInvalid;
  switch (m_mutex.lock()) {
  case 0:
    return 0;
  case EDEADLK:
  case EAGAIN:
    return KtErr::kAccessDenied;
  case EBUSY:
  case ETIMEDOUT:
    return KtErr::kTimedOut;
  case EINVAL:
    return KtErr::kInvalid;
  default:
    return 0;
  }
}

// EPERM, the answer when the caller is not the owner, becomes kAccessDenied.
KtErrorCode KtMutexObject::unlock() {
  switch (m_mutex.unlock()) {
  case EPERM:
  case EAGAIN:
    return KtErr::kAccessDenied;
  case EINVAL:
    return KtErr::kInvalid;
  default:
    return 0;
  }
}
