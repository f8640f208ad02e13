// Counting semaphore over a POSIX semaphore; timed waits run on the monotonic clock.
#include "base/sync/kt_semaphore.h"

#include "base/core/kt_clock.h"

#include <cerrno>
#include <ctime>

KtSemaphore::KtSemaphore(uint32_t initialCount) {
  if (sem_init(&m_sem, 0, initialCount) != 0) return;
  m_handle.kind = KtWaitHandle::kSemaphore;
  m_handle.handle[0] = reinterpret_cast<intptr_t>(&m_sem);
  m_handle.handle[1] = 0;
}

KtSemaphore::~KtSemaphore() {
  if (m_handle.kind == KtWaitHandle::kSemaphore) sem_destroy(&m_sem);
}

KtErrorCode KtSemaphore::wait(uint32_t timeoutMs) {
  if (m_handle.kind != KtWaitHandle::kSemaphore) return KtErr::kNotAllowed;
  int rc;
  if (timeoutMs == kForever) {
    do rc = sem_wait(&m_sem);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : KtErr::kNotAllowed;
  }
  const timespec deadline = KtClock::after(KtClock::now(), timeoutMs);
  do rc = sem_clockwait(&m_sem, CLOCK_MONOTONIC, &deadline);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return 0;
  return errno == ETIMEDOUT ? KtErr::kTimedOut : KtErr::kNotAllowed;
}

KtErrorCode KtSemaphore::signal(uint32_t count) {
  if (m_handle.kind != KtWaitHandle::kSemaphore) return KtErr::kNotAllowed;
  for (uint32_t i = 0; i < count; ++i)
    if (sem_post(&m_sem) != 0) return KtErr::kNotAllowed;
  return 0;
}
