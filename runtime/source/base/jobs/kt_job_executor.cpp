// The inline job chain's interpreter.
#include "base/jobs/kt_job_executor.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_job.h"

#include <sched.h>

KtJobExecutor::KtJobExecutor(KtIAllocPool* pool) : m_pool(pool) {
  m_workspace = pool->allocateAligned(kWorkspaceSize, 128);
  if (m_workspace == nullptr) m_buildError = KtErr::kNoMemory;
}

KtJobExecutor::~KtJobExecutor() {
  if (m_workspace != nullptr) ktPoolFree(m_pool, m_workspace);
}

KtErrorCode KtJobExecutor::kick() {
  m_current = m_program;
  m_callDepth = 0;
  interpret();
  return 0;
}

KtErrorCode KtJobExecutor::releaseStall() {
  // The stalled flag stays set: every later release runs on from wherever the list stopped.
  if (m_stalled) interpret();
  return 0;
}

void KtJobExecutor::interpret() {
  for (;;) {
    uintptr_t low = 0, high = 0, address = 0;
    m_current->load(low, high);
    const Op op = decode(low, high, &address);
    switch (op) {
    case Op::kStall: m_stalled = true; return;
    case Op::kJob: reinterpret_cast<KtJob*>(address)->run(m_workspace); ++m_current; break;
    case Op::kBatch: {
      const auto* batch = reinterpret_cast<const KtJobBatch*>(address);
      for (uint32_t i = 0; i < batch->count; ++i) batch->jobs[i].run(m_workspace);
      ++m_current;
      break;
    }
    // a signal's count never overflows here: cannot fail
    case Op::kSignal: (void)m_completion.signal(1); ++m_current; break;
    case Op::kSync:
    case Op::kNop: ++m_current; break;
    case Op::kJump:
    case Op::kGoto:
    case Op::kCall: branch(op, address); break;
    case Op::kReturn:
      if (m_callDepth == 0) return;  // nothing to return to: end this run
      m_current = popCall();
      break;
    case Op::kWaitForKick: ++m_current; return;
    case Op::kStop: return;
    case Op::kPending: sched_yield(); break;  // another thread must change the entry
    }
  }
}
