// Command decoding, the call stack and the submission pairing shared by both chain kinds.
#include "base/jobs/kt_i_job_chain.h"

#include "base/core/kt_log.h"

// Holds what both chain kinds share: decoding a pair of command words, moving m_current through
// the program and keeping return addresses. Their interpreters load the entry at m_current, pass
// it to decode, and leave jumps, gotos and calls to branch; a return takes its target from
// popCall. Separately, beginSubmit and endSubmit pair up through one flag, refusing a second begin
// or an end without a begin.
KtIJobChain::KtIJobChain() { m_current = m_program; }

KtErrorCode KtIJobChain::beginSubmit() {
  if (m_submitting) return KtError::setLast(KtErr::kNotAllowed);
  m_submitting = true;
  return 0;
}

KtErrorCode KtIJobChain::endSubmit() {
  if (!m_submitting) return KtError::setLast(KtErr::kNotAllowed);
  m_submitting = false;
  return 0;
}

KtIJobChain::Op KtIJobChain::decode(uintptr_t low, uintptr_t high, uintptr_t* address) {
  *address = low & ~uintptr_t{7};
  if (low == KtJobCommand::kStallLow && high == KtJobCommand::kStallHigh) return Op::kStall;
  if (low == 0 && high == 0) return Op::kNop;
  // The low three bits carry the tag, so addresses must be multiples of 8: 0x1005 splits into
  // address 0x1000 and tag 5.
  switch (low & 7u) {
  case KtJobCommand::kTagJob:
    if (low == KtJobCommand::kSignalLow) return Op::kSignal;
    // A job entry without an address is stepped over, so no null job is run.
    return *address == 0 ? Op::kNop : Op::kJob;
  case KtJobCommand::kTagJump: return Op::kJump;
  case KtJobCommand::kTagSync: return Op::kSync;
  case KtJobCommand::kTagGoto: return Op::kGoto;
  case KtJobCommand::kTagCall: return Op::kCall;
  case KtJobCommand::kTagNop: return Op::kNop;
  case KtJobCommand::kTagBatch: return Op::kBatch;
  default: break;
  }
  switch (low & 0x7Fu) {
  case KtJobCommand::kWaitForKick: return Op::kWaitForKick;
  case KtJobCommand::kNop: return Op::kNop;
  case KtJobCommand::kReturn: return Op::kReturn;
  case KtJobCommand::kStop: return Op::kStop;
  default: return Op::kPending;  // 7 and every unknown code: read again until it changes
  }
}

void KtIJobChain::branch(Op op, uintptr_t address) {
  const auto* target = reinterpret_cast<const KtJobCommand*>(address);
  switch (op) {
  case Op::kJump:
    m_current = target;
    m_callDepth = 0;  // a jump leaves every call
    break;
  // When the stack is full, execution continues after the call as if it were a no-op.
  case Op::kCall: m_current = pushCall(m_current + 1) ? target : m_current + 1; break;
  default: m_current = target; break;
  }
}

bool KtIJobChain::pushCall(const KtJobCommand* returnTo) {
  // Tested before storing, so the index stays inside the stack.
  if (m_callDepth == kCallDepth) {
    KtLog::outputArgs("ENGINE", "KtJobChain: calls nested deeper than %u; call skipped\n", kCallDepth);
    KtError::setLast(KtErr::kOutOfRange);
    return false;
  }
  m_callStack[m_callDepth++] = returnTo;
  return true;
}

const KtJobCommand* KtIJobChain::popCall() {
  if (m_callDepth == 0) {
    KtLog::outputArgs("ENGINE", "KtJobChain: return without a call\n");
    KtError::setLast(KtErr::kOutOfRange);
    return nullptr;
  }
  // Both interpreters test m_callDepth first, so they never load a command through the null above.
  return m_callStack[--m_callDepth];
}
