// Worker sets: the locked job queue and the inline path for sets without workers.
#include "base/jobs/kt_worker_set.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_hooks.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_worker_job.h"
#include "base/jobs/kt_worker_thread_task.h"


KtWorkerSet::KtWorkerSet(KtIAllocPool* pool, uint32_t jobPoolSize) : m_pool(pool) {
  using JobPool = KtLockedPool<KtMemoryCyclic>;
  m_jobBuffer = jobPoolSize > 0 ? pool->allocateAligned(jobPoolSize, 16) : nullptr;
  if (m_jobBuffer != nullptr)
    m_jobPool = ktPoolNew<JobPool>(pool, m_jobBuffer, jobPoolSize, KtPoolParams("WORKER_SET_JOBS"));
  if (m_jobPool != nullptr) {
    m_queue.init(m_jobPool);
    KtPoolHooks::subPoolCreated(pool, m_jobPool);
  }
}

KtWorkerSet::~KtWorkerSet() {
  // Queued jobs are dropped (their submitters keep them); the nodes go back first.
  void* dropped = nullptr;
  while (m_jobPool != nullptr && m_queue.pop(&dropped)) {
  }
  KtIAllocPool* jobPool = m_jobPool;
  ktPoolDelete(m_pool, m_jobPool);
  if (m_jobBuffer != nullptr) ktPoolFree(m_pool, m_jobBuffer);
  if (jobPool != nullptr) KtPoolHooks::subPoolDestroyed(m_pool, jobPool);  // told by address only: it is gone
}

void KtWorkerSet::addWorker(KtWorkerThreadTask* task) {
  if (m_workerCount == kMaxWorkers) {
    KtLog::outputArgs("ENGINE", "KtWorkerSet: more than %u workers; %s does not serve the set\n", kMaxWorkers,
                      task->getName() ? task->getName() : "");
    KtError::setLast(KtErr::kOutOfDomain);
    return;
  }
  if (task->addSet(this) == 1) m_workers[m_workerCount++] = task;
}

KtErrorCode KtWorkerSet::submitJob(KtWorkerJob* job) {
  job->busy.store(1, std::memory_order_release);
  if (getWorkerCount() == 0) {
    job->execute(nullptr);
    job->clearBusy();
    return 0;
  }
  KtMutexLock lock(m_mutex);
  KtErrorCode code = m_jobPool != nullptr ? m_queue.push(job) : KtError::setLast(KtErr::kNoMemory);
  if (code != 0) {
    // Never queued: a submitter polling busy must not wait for it.
    job->clearBusy();
    return code;
  }
  m_jobsAvailable.set();
  return 0;
}

uint32_t KtWorkerSet::submitJobs(KtWorkerJob* const* jobs, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) jobs[i]->busy.store(1, std::memory_order_release);
  if (getWorkerCount() == 0) {
    for (uint32_t i = 0; i < count; ++i) {
      jobs[i]->execute(nullptr);
      jobs[i]->clearBusy();
    }
    return count;
  }
  uint32_t queued = 0;
  {
    KtMutexLock lock(m_mutex);
    if (m_jobPool == nullptr) KtError::setLast(KtErr::kNoMemory);
    while (m_jobPool != nullptr && queued < count && m_queue.push(jobs[queued]) == 0) ++queued;
    if (queued != 0) m_jobsAvailable.set();
  }
  // Never queued: a submitter polling busy must not wait for these.
  for (uint32_t i = queued; i < count; ++i) jobs[i]->clearBusy();
  return queued;
}

bool KtWorkerSet::runIfQueued(KtWorkerJob* job) {
  {
    KtMutexLock lock(m_mutex);
    KtLockedQueue::Node* node = m_queue.head();
    while (node != nullptr && node->value != job) node = node->next;
    if (node == nullptr || job->isReady() != 1) return false;
    m_queue.remove(node);
    if (m_queue.head() == nullptr) m_jobsAvailable.reset();
  }
  job->execute(nullptr);
  job->clearBusy();
  return true;
}

KtWorkerJob* KtWorkerSet::takeReadyJob() {
  KtMutexLock lock(m_mutex);
  KtWorkerJob* found = nullptr;
  for (KtLockedQueue::Node* node = m_queue.head(); node != nullptr; node = node->next) {
    auto* job = static_cast<KtWorkerJob*>(node->value);
    if (job->isReady() != 1) continue;
    found = job;
    m_queue.remove(node);
    break;
  }
  if (m_queue.head() == nullptr) m_jobsAvailable.reset();
  return found;
}

// The job's one out-of-line operation lives with the queue that sets busy. The worker clears
// busy a few instructions after the job's own signal, so a short spin nearly always sees it; a
// worker descheduled in between is waited for asleep, never with a yield loop.
void KtWorkerJob::awaitIdle() const {
  for (int i = 0; i < 256; ++i) {
    if (busy.load(std::memory_order_acquire) == 0) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  for (int32_t seen = busy.load(std::memory_order_acquire); seen != 0; seen = busy.load(std::memory_order_acquire))
    busy.wait(seen, std::memory_order_acquire);
}

void KtWorkerJob::clearBusy() {
  busy.store(0, std::memory_order_release);
  busy.notify_all();  // no system call unless someone sleeps in awaitIdle
}
