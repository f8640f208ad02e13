// The threaded job chain: command interpreter, job ring and worker loop.
#include "base/jobs/kt_job_chain.h"

#include "base/core/kt_string.h"
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_job.h"
#include "base/thread/kt_thread.h"
#include "base/thread/kt_thread_argument.h"

#include <sched.h>
#include <unistd.h>

KtJobChain::KtJobChain(KtIAllocPool* pool, uint32_t workerCount, const char* name, uint32_t stackSize)
    : m_pool(pool), m_workerCount(workerCount) {
  for (auto& slot : m_ring) slot.store(0, std::memory_order_relaxed);
  KtFixedString<32> threadName;
  if (workerCount > 0) {
    // Counts from a file: the product must not wrap into a small block.
    uint64_t bytes = static_cast<uint64_t>(workerCount) * kWorkspaceSize;
    m_workspaces = bytes <= 0xFFFFFFFFu ? pool->allocateAligned(static_cast<uint32_t>(bytes), 128) : nullptr;
    m_workers = static_cast<Worker*>(pool->allocateAligned(workerCount * sizeof(Worker), alignof(Worker)));
  }
  if (workerCount > 0 && (m_workspaces == nullptr || m_workers == nullptr)) {
    m_buildError = KtErr::kNoMemory;
    m_workerCount = 0;
    return;
  }
  for (uint32_t k = 0; k < workerCount; ++k) {
    KtString::format(threadName.data(), 32, "jc_%s_%u", name, k);
    m_workers[k] = {ktPoolNew<KtThread>(pool, threadName.c_str(), stackSize),
                    static_cast<uint8_t*>(m_workspaces) + static_cast<size_t>(k) * kWorkspaceSize, k, this};
    if (m_workers[k].thread == nullptr) m_buildError = KtErr::kNoMemory;
  }
  KtString::format(threadName.data(), 32, "jc_%s_cmd", name);
  m_commandThread = ktPoolNew<KtThread>(pool, threadName.c_str(), kCommandStackSize);
  if (m_commandThread == nullptr) m_buildError = KtErr::kNoMemory;
}

KtJobChain::~KtJobChain() {
  // Tear-down goes on whatever stop and join answer: nobody is left to report to.
  (void)stop();
  // a join that fails leaves nothing more to do here
  (void)join();
  destroyThreads();
}

void KtJobChain::destroyThreads() {
  ktPoolDelete(m_pool, m_commandThread);
  m_commandThread = nullptr;
  if (m_workers != nullptr) {
    for (uint32_t k = 0; k < m_workerCount; ++k) ktPoolDelete(m_pool, m_workers[k].thread);
    ktPoolFree(m_pool, m_workers);
    m_workers = nullptr;
  }
  if (m_workspaces != nullptr) ktPoolFree(m_pool, m_workspaces);
  m_workspaces = nullptr;
}

KtThread* KtJobChain::getWorkerThread(uint32_t index) const {
  return (m_workers == nullptr || index >= m_workerCount) ? nullptr : m_workers[index].thread;
}

KtErrorCode KtJobChain::kick() {
  if (m_started) {
    m_kickCount.fetch_sub(1, std::memory_order_acq_rel);
    m_kickEvent.set();
    return 0;
  }
  if (m_buildError != 0) return KtError::setLast(m_buildError);
  m_current = m_program;
  m_callDepth = 0;
  for (uint32_t k = 0; k < m_workerCount; ++k) {
    int32_t slot = KtThreadArgument::put(&m_workers[k]);
    if (slot < 0 || m_workers[k].thread->start(&KtJobChain::workerEntry, slot) != 0) KtThreadArgument::take(slot);
  }
  int32_t slot = KtThreadArgument::put(this);
  if (slot < 0 || m_commandThread->start(&KtJobChain::commandEntry, slot) != 0) KtThreadArgument::take(slot);
  m_started = true;
  return 0;
}

KtErrorCode KtJobChain::stop() {
  m_stopping.store(true, std::memory_order_release);
  if (!m_started) return 0;
  m_kickCount.fetch_sub(1, std::memory_order_acq_rel);
  m_kickEvent.set();
  // A command thread waiting at a sync would otherwise wait for jobs no worker will take.
  m_idleEvent.set();
  m_stallEvent.set();
  for (uint32_t k = 0; k < m_workerCount; ++k) pushRing(0);
  return 0;
}

KtErrorCode KtJobChain::join() {
  if (!m_started) return 0;
  // An endless wait ends only when signalled; an inert object was reported when it was made.
  // without a time-out the wait only ends signalled
  for (uint32_t k = 0; k < m_workerCount; ++k) (void)m_workers[k].thread->wait(KtWaitable::kForever);
  // An endless wait ends only when signalled; an inert object was reported when it was made.
  (void)m_commandThread->wait(KtWaitable::kForever);  // without a time-out the wait only ends signalled
  m_started = false;
  return 0;
}

int32_t KtJobChain::commandEntry(KtSignal*, int32_t argument) {
  auto* chain = static_cast<KtJobChain*>(KtThreadArgument::take(argument));
  if (chain != nullptr) chain->commandLoop();
  return 0;
}

int32_t KtJobChain::workerEntry(KtSignal*, int32_t argument) {
  auto* worker = static_cast<Worker*>(KtThreadArgument::take(argument));
  if (worker != nullptr) worker->chain->workerLoop(*worker);
  return 0;
}

void KtJobChain::pushRing(uintptr_t job) {
  uint32_t w = m_writeIndex.load(std::memory_order_relaxed);
  while (!m_writeIndex.compare_exchange_weak(w, (w + 1) % kRingSize, std::memory_order_acq_rel)) {
  }
  // A full ring waits for a worker to free a slot; nothing is dropped.
  while (m_ring[(w + 1) % kRingSize].load(std::memory_order_acquire) != 0 && !(job == 0 && isStopping())) usleep(1000);
  m_ring[w].store(job, std::memory_order_release);
  (void)m_jobsAvailable.signal(1);  // the semaphore exists from construction: posting one is refused only on overflow
}

void KtJobChain::dispatch(KtJob* job) {
  m_dispatchMutex.lock();
  m_jobsInFlight.fetch_add(1, std::memory_order_acq_rel);
  m_idleEvent.reset();
  m_dispatchMutex.unlock();
  pushRing(reinterpret_cast<uintptr_t>(job));
}

void KtJobChain::workerLoop(Worker& worker) {
  while (!isStopping()) {
    if (m_jobsAvailable.wait(KtWaitable::kForever) != 0) return;
    uint32_t r = m_readIndex.load(std::memory_order_relaxed);
    while (!m_readIndex.compare_exchange_weak(r, (r + 1) % kRingSize, std::memory_order_acq_rel)) {
    }
    uintptr_t job = m_ring[r].exchange(0, std::memory_order_acq_rel);
    if (job == 0) return;  // a stop token
    reinterpret_cast<KtJob*>(job)->run(worker.workspace);
    m_dispatchMutex.lock();
    if (m_jobsInFlight.fetch_sub(1, std::memory_order_acq_rel) == 1) m_idleEvent.set();
    m_dispatchMutex.unlock();
  }
}

void KtJobChain::waitForKick() {
  m_kickEvent.reset();
  // Kicks that came early leave the count below 0, so later waits pass at once: none is lost.
  // without a time-out the wait only ends signalled
  while (m_kickCount.load(std::memory_order_acquire) > 0 && !isStopping()) (void)m_kickEvent.wait(-1);
  m_kickCount.fetch_add(1, std::memory_order_acq_rel);
}

void KtJobChain::commandLoop() {
  while (!isStopping()) {
    uintptr_t low = 0, high = 0, address = 0;
    m_current->load(low, high);
    const Op op = decode(low, high, &address);
    switch (op) {
    case Op::kStall:
      m_stallEvent.reset();
      // a stall wakes on the event or the 1 ms timeout alike
      (void)m_stallEvent.wait(1);
      break;
    case Op::kJob: dispatch(reinterpret_cast<KtJob*>(address)); ++m_current; break;
    case Op::kBatch: {
      const auto* batch = reinterpret_cast<const KtJobBatch*>(address);
      for (uint32_t i = 0; i < batch->count; ++i) dispatch(&batch->jobs[i]);
      ++m_current;
      break;
    }
    // the semaphore exists from construction: posting one is refused only on overflow
    case Op::kSignal: (void)m_completion.signal(1); ++m_current; break;
    case Op::kSync:
      (void)m_idleEvent.wait(-1);  // without a time-out the wait only ends signalled
      ++m_current;
      break;
    case Op::kJump:
    case Op::kGoto:
    case Op::kCall: branch(op, address); break;
    case Op::kReturn:
      // A return without a call holds the interpreter there until it is stopped.
      if (m_callDepth == 0) sched_yield();
      else m_current = popCall();
      break;
    case Op::kWaitForKick: waitForKick(); ++m_current; break;
    case Op::kStop:
    case Op::kPending: sched_yield(); break;
    case Op::kNop: ++m_current; break;
    }
  }
}
