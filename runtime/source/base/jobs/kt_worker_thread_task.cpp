// Worker-thread bodies: one ready job per wake-up from the sets they serve.
#include "base/jobs/kt_worker_thread_task.h"

#include "base/core/kt_log.h"
#include "base/jobs/kt_worker_job.h"
#include "base/jobs/kt_worker_set.h"

#include <functional>

KtWorkerThreadTask::KtWorkerThreadTask(const char* name, KtIAllocPool* pool, int32_t priority, uint32_t stackSize)
    : m_pool(pool), m_priority(priority), m_stackSize(stackSize) {
  m_name = name;
  // Slot 0 is the exit signal; onStep tells a stop from work by that index.
  m_waitList[0] = &m_exitSignal;
}

KtWorkerThreadTask::~KtWorkerThreadTask() {
  // Must come before the wait: onStep blocks without a timeout, so an idle worker would otherwise
  // never finish.
  m_exitSignal.set();
  // tear-down: nobody is left to report to
  if (wasStarted()) (void)waitFinished();
}

int KtWorkerThreadTask::addSet(KtWorkerSet* set) {
  uint32_t at = 0;
  while (at < m_setCount && std::less<KtWorkerSet*>()(m_sets[at], set)) ++at;
  // The 0 keeps KtWorkerSet::addWorker from recording this worker twice.
  if (at < m_setCount && m_sets[at] == set) return 0;
  if (m_waitCount == kMaxWaitables) {
    KtLog::outputArgs("ENGINE", "KtWorkerThreadTask %s: already serves %u sets\n", m_name ? m_name : "", m_setCount);
    KtError::setLast(KtErr::kOutOfDomain);
    return 0;
  }
  for (uint32_t i = m_setCount; i > at; --i) m_sets[i] = m_sets[i - 1];
  m_sets[at] = set;
  ++m_setCount;
  // Signals are appended in call order but m_sets is sorted by address, so a fired index does not
  // identify a set.
  m_waitList[m_waitCount++] = &set->getJobsAvailable();
  return 1;
}

void KtWorkerThreadTask::onStep() {
  int fired = -1;
  if (KtWaitable::waitMultiple(m_waitList, m_waitCount, KtWaitable::kForever, false, &fired) != 0) return;
  if (fired == 0) {
    requestStop();
    return;
  }
  // Hence the scan, lowest address first; it may find nothing if another worker took the job.
  for (uint32_t i = 0; i < m_setCount; ++i) {
    KtWorkerJob* job = m_sets[i]->takeReadyJob();
    if (job == nullptr) continue;
    job->execute(this);
    job->clearBusy();
    return;
  }
}
