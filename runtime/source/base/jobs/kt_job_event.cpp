// Job events over a recursive POSIX mutex and a condition variable timed by the time of day.
#include "base/jobs/kt_job_event.h"

#include <cerrno>
#include <ctime>

// Lets threads sleep until a flag is set, with the mutex guarding the flag and the condition
// variable waking the sleepers. A set event stays set until reset or, in auto-reset mode, until
// one successful wait consumes it, so a set that comes before the wait is not lost.
KtJobEvent::KtJobEvent(bool autoReset, bool initiallySet) : m_isSet(initiallySet), m_autoReset(autoReset) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  pthread_cond_init(&m_condition, nullptr);
}

KtJobEvent::~KtJobEvent() {
  pthread_cond_destroy(&m_condition);
  pthread_mutex_destroy(&m_mutex);
}

void KtJobEvent::set() {
  pthread_mutex_lock(&m_mutex);
  m_isSet = true;
  pthread_mutex_unlock(&m_mutex);
  // One set satisfies one auto-reset wait, so a single waiter is woken; otherwise all may pass.
  if (m_autoReset) pthread_cond_signal(&m_condition);
  else pthread_cond_broadcast(&m_condition);
}

void KtJobEvent::reset() {
  pthread_mutex_lock(&m_mutex);
  m_isSet = false;
  pthread_mutex_unlock(&m_mutex);
}

bool KtJobEvent::isSet() {
  pthread_mutex_lock(&m_mutex);
  bool set = m_isSet;
  pthread_mutex_unlock(&m_mutex);
  return set;
}

KtErrorCode KtJobEvent::wait(int32_t timeoutMs) {
  timespec deadline{};
  // Zero and negative time-outs both wait without a deadline.
  bool limited = timeoutMs > 0;
  if (limited) {
    clock_gettime(CLOCK_REALTIME, &deadline);
    // Carries into seconds: 1500 ms from a clock at 0.7 s gives 1200000000 ns, so 2 s are added
    // and 200000000 ns remain.
    long long ns = deadline.tv_nsec + static_cast<long long>(timeoutMs % 1000) * 1000000LL;
    deadline.tv_sec += timeoutMs / 1000 + static_cast<time_t>(ns / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(ns % 1000000000LL);
  }
  pthread_mutex_lock(&m_mutex);
  int rc = 0;
  // Rechecks the flag because a condition wait can wake spuriously.
  while (!m_isSet && rc == 0) {
    rc = limited ? pthread_cond_timedwait(&m_condition, &m_mutex, &deadline) : pthread_cond_wait(&m_condition, &m_mutex);
  }
  if (rc == 0 && m_autoReset) m_isSet = false;
  pthread_mutex_unlock(&m_mutex);
  if (rc == ETIMEDOUT) return KtErr::kTimedOut;
  return rc == 0 ? 0 : KtError::setLastFromOs(rc);
}
