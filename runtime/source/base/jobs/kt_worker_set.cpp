// Worker sets: the locked job queue and the inline path for sets without workers.
#include "base/jobs/kt_worker_set.h"

#include "base/core/kt_log.h"
#include "base/jobs/kt_worker_job.h"
#include "base/jobs/kt_worker_thread_task.h"

#include <new>

KtWorkerSet::KtWorkerSet(KtIAllocPool* pool, uint32_t jobPoolSize) : m_pool(pool) {
  using JobPool = KtLockedPool<KtMemoryCyclic>;
  m_jobBuffer = jobPoolSize > 0 ? pool->allocateAligned(jobPoolSize, 16) : nullptr;
  void* block = pool->allocateAligned(sizeof(JobPool), alignof(JobPool));
  if (m_jobBuffer != nullptr && block != nullptr) {
    m_jobPool = new (block) JobPool(m_jobBuffer, jobPoolSize, KtPoolParams("WORKER_SET_JOBS"));
  } else if (block != nullptr) {
    (void)pool->deallocate(block);
  }
}

KtWorkerSet::~KtWorkerSet() {
  if (m_jobPool != nullptr) {
    m_jobPool->~KtLockedPool<KtMemoryCyclic>();
    (void)m_pool->deallocate(m_jobPool);
  }
  if (m_jobBuffer != nullptr) (void)m_pool->deallocate(m_jobBuffer);
}

void KtWorkerSet::addWorker(KtWorkerThreadTask* task) {
  if (m_workerCount == kMaxWorkers) {
    KtLog::outputArgs("ENGINE", "KtWorkerSet: more than %u workers; %s does not serve the set\n", kMaxWorkers,
                      task->getName() ? task->getName() : "");
    KtError::setLast(KtErr::kEDOM);
    return;
  }
  if (task->addSet(this) == 1) m_workers[m_workerCount++] = task;
}

KtErrorCode KtWorkerSet::submitJob(KtWorkerJob* job) {
  job->busy.store(1, std::memory_order_release);
  if (getWorkerCount() == 0) {
    job->execute(nullptr);
    job->busy.store(0, std::memory_order_release);
    return 0;
  }
  KtMutexLock lock(m_mutex);
  void* block = m_jobPool != nullptr ? m_jobPool->allocateAligned(sizeof(Node), alignof(Node)) : nullptr;
  if (block == nullptr) {
    // Never queued: a submitter polling busy must not wait for it.
    job->busy.store(0, std::memory_order_release);
    return KtError::setLast(KtErr::kENOMEM);
  }
  Node* node = new (block) Node{job, nullptr};
  if (m_tail != nullptr) m_tail->next = node;
  else m_head = node;
  m_tail = node;
  (void)m_jobsAvailable.set();
  return 0;
}

KtWorkerJob* KtWorkerSet::takeReadyJob() {
  KtMutexLock lock(m_mutex);
  Node* previous = nullptr;
  KtWorkerJob* found = nullptr;
  for (Node* node = m_head; node != nullptr; previous = node, node = node->next) {
    if (node->job->isReady() != 1) continue;
    found = node->job;
    (previous != nullptr ? previous->next : m_head) = node->next;
    if (m_tail == node) m_tail = previous;
    (void)m_jobPool->deallocate(node);
    break;
  }
  if (m_head == nullptr) (void)m_jobsAvailable.reset();
  return found;
}
