// The thread-task run loop and its thread entry.
#include "base/thread/kt_thread_task.h"

#include "base/thread/kt_thread.h"
#include "base/thread/kt_thread_argument.h"

// startOn parks the task in an argument slot and starts runEntry, which takes it out and calls
// run. run steps while isRunning answers 1; a failed onInitialise skips onStarted and the steps
// but still gets onShutdown and onFinished.
int32_t KtThreadTask::run() {
  m_running.store(1, std::memory_order_release);
  if (onInitialise() != 1) {
    onShutdown();
    onFinished();
    return 0;
  }
  onStarted();
  while (isRunning() == 1) onStep();
  onShutdown();
  onFinished();
  return 1;
}

KtErrorCode KtThreadTask::startOn(KtThread& thread) {
  int32_t slot = KtThreadArgument::put(this);
  if (slot < 0) return KtErr::kOsResourcesExhausted;
  KtErrorCode code = thread.start(&KtThreadTask::runEntry, slot);
  // The entry will not run, so the slot is emptied here.
  if (code != 0) KtThreadArgument::take(slot);
  else m_started = true;
  return code;
}

int32_t KtThreadTask::runEntry(KtSignal*, int32_t argument) {
  auto* task = static_cast<KtThreadTask*>(KtThreadArgument::take(argument));
  return task != nullptr ? task->run() : 0;
}
