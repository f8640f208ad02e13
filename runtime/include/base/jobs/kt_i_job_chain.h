// What a job chain offers whether it runs on its own threads or inline on the caller's.
#pragma once

#include "base/core/kt_error.h"
#include "base/jobs/kt_job_command_list.h"

#include <cstdint>

class KtIJobChain {
public:
  static constexpr uint32_t kProgramCapacity = 62;
  static constexpr uint32_t kCallDepth = 16;

  virtual ~KtIJobChain() = default;

  // Threaded: the first call starts the threads, later calls release one wait-for-kick.
  // Inline: runs the program from its start on the calling thread.
  [[nodiscard]] virtual KtErrorCode kick() = 0;
  // Waits without limit for one signal command.
  [[nodiscard]] virtual KtErrorCode waitComplete() = 0;
  [[nodiscard]] virtual KtErrorCode stop() = 0;
  [[nodiscard]] virtual KtErrorCode join() = 0;
  KtJobCommand* getProgram() { return m_program; }
  uint32_t getProgramCapacity() const { return kProgramCapacity; }
  KtJobCommand getWaitForKickCommand() const { return {KtJobCommand::kWaitForKick, 0}; }
  // A jump to the program's start.
  KtJobCommand getRestartCommand() const {
    return {reinterpret_cast<uintptr_t>(m_program) | KtJobCommand::kTagJump, 0};
  }
  KtJobCommand getSignalCommand() const { return {KtJobCommand::kSignalLow, 0xFFFFFFFFu}; }
  // Where a frame producer writes its part of the main list, and how many entries are there;
  // the chain restarts there after each frame's tail.
  KtJobCommand* getMainListPosition(uint32_t* count) {
    *count = kProgramCapacity;
    return m_program;
  }
  // The three commands that end a frame in the main list: signal the waiter, wait for the next
  // kick, restart at the main-list position.
  void getFrameTailCommands(KtJobCommand out[3]) const {
    out[0] = getSignalCommand();
    out[1] = getWaitForKickCommand();
    out[2] = getRestartCommand();
  }
  // 1 reported when already submitting / when not submitting.
  [[nodiscard]] KtErrorCode beginSubmit();
  [[nodiscard]] KtErrorCode endSubmit();
  // Lets an interpreter waiting at a stall read the entry again.
  [[nodiscard]] virtual KtErrorCode releaseStall() = 0;
  virtual uint32_t getWorkerCount() const = 0;

  enum class Op { kStall, kNop, kJob, kSignal, kJump, kSync, kGoto, kCall, kBatch, kPending, kWaitForKick, kReturn,
                  kStop };
  // What an entry asks; address gets the entry's address part.
  static Op decode(uintptr_t low, uintptr_t high, uintptr_t* address);

protected:
  KtIJobChain();
  // Moves m_current for a jump (which also empties the call stack), a goto or a call.
  void branch(Op op, uintptr_t address);
  // Call stack: push the entry after current and continue at target; false when full (34 reported).
  bool pushCall(const KtJobCommand* returnTo);
  // The popped address, or null when the stack is empty (34 reported).
  const KtJobCommand* popCall();

  bool m_submitting = false;
  const KtJobCommand* m_current = nullptr;
  const KtJobCommand* m_callStack[kCallDepth] = {};
  uint32_t m_callDepth = 0;
  KtJobCommand m_program[kProgramCapacity];
};
