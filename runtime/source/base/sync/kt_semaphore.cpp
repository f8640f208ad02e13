// Counting semaphore over a POSIX semaphore; timed waits run on the monotonic clock.
#include "base/sync/kt_semaphore.h"

#include "base/core/kt_clock.h"

#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace {

// Takes a count without entering the kernel; false when none is there.
bool tryTake(sem_t& sem) {
  int rc;
  do rc = sem_trywait(&sem);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// A short spin before sleeping, as signal waits do: a worker handed its next job (the next chunk
// of a transfer, say) a few microseconds after finishing the last one takes it without falling
// asleep and being woken through the kernel. Never on one processor, where spinning only delays
// the thread that would post. The clock is read once per 64 looks.
bool spinTake(sem_t& sem, uint64_t spinNs) {
  static const bool spinning = sysconf(_SC_NPROCESSORS_ONLN) > 1;
  if (!spinning || spinNs == 0) return false;
  const uint64_t end = KtClock::ticks() + spinNs;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      // A plain read first: a spinning waiter must not keep taking the line from the poster.
      int value = 0;
      if (sem_getvalue(&sem, &value) == 0 && value > 0 && tryTake(sem)) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#elif defined(__aarch64__)
      asm volatile("yield");
#endif
    }
    // Bounded and never yielding: past the spin the waiter sleeps in the kernel.
    if (KtClock::ticks() >= end) return false;
  }
}

} // namespace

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
  if (tryTake(m_sem)) return 0;
  if (timeoutMs == 0) return errno == EAGAIN ? KtErr::kTimedOut : KtErr::kNotAllowed;
  int rc;
  if (timeoutMs == kForever) {
    if (spinTake(m_sem, m_spinNs)) return 0;
    do rc = sem_wait(&m_sem);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : KtErr::kNotAllowed;
  }
  // The spin is part of the time allowed, never added to it.
  const timespec start = KtClock::now();
  const uint64_t timeoutNs = uint64_t(timeoutMs) * 1000000;
  if (spinTake(m_sem, m_spinNs < timeoutNs ? m_spinNs : timeoutNs)) return 0;
  const timespec deadline = KtClock::after(start, timeoutMs);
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
