// The storage threads' run loop; threads take a 32-bit argument, so the task travels in a slot.
#include "storage/stream/kt_stream_task.h"

#include "base/thread/kt_thread.h"

namespace {
constexpr int32_t kSlots = 64;
std::atomic<KtStreamTask*> g_slots[kSlots];

int32_t putTask(KtStreamTask* task) {
  for (int32_t i = 0; i < kSlots; ++i) {
    KtStreamTask* expected = nullptr;
    if (g_slots[i].compare_exchange_strong(expected, task)) return i;
  }
  return -1;
}
} // namespace

int32_t KtStreamTask::run() {
  m_running.store(1, std::memory_order_release);
  if (initialise() != 1) {
    cleanup();
    onFinished();
    return 0;
  }
  onStarted();
  while (isRunning()) step();
  cleanup();
  onFinished();
  return 1;
}

KtErrorCode KtStreamTask::startOn(KtThread& thread) {
  int32_t slot = putTask(this);
  if (slot < 0) return KtError::setLast(KtErr::kOsResourcesExhausted);
  KtErrorCode code = thread.start(&KtStreamTask::entry, slot);
  if (code != KtErr::kOk) g_slots[slot].store(nullptr);
  return code;
}

int32_t KtStreamTask::entry(KtSignal*, int32_t slot) {
  KtStreamTask* task = slot >= 0 && slot < kSlots ? g_slots[slot].exchange(nullptr) : nullptr;
  return task != nullptr ? task->run() : 0;
}
