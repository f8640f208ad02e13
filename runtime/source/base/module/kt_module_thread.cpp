// Manual and independent module threads and the priority names of the module map.
#include "base/module/kt_module_thread.h"

#include "base/core/kt_log.h"
#include "base/jobs/kt_worker_map.h"
#include "base/module/kt_module_update_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr double kMinimumHeartbeat = 0.001;
} // namespace

int KtModuleThread::parsePriority(const char* name) {
  for (int level = 0; level < 7; ++level) {
    if (name != nullptr && std::strcmp(name, KtWorkerMap::kPriorityNames[level]) == 0) return level;
  }
  KtLog::warning("ENGINE",
                 "module map (system/modules.xml): threadPriority=\"%s\" refused: not a thread priority; using normal\n",
                 name ? name : "");
  KtError::setLast(KtErr::kOutOfRange);
  return 3;
}

KtModuleThread::KtModuleThread(const char* name, KtModuleUpdateList* list, int priority, uint32_t stackSize,
                               KtSignalledTask& body)
    : m_list(list), m_thread(name, stackSize), m_body(body) {
  (void)m_thread.setPriority(priority);  // placement is a hint: the thread runs wherever the system puts it
}

KtErrorCode KtModuleThread::start() { return m_body.startOn(m_thread); }

KtErrorCode KtModuleThread::waitStarted() { return m_body.waitStarted(); }

KtErrorCode KtModuleThread::waitFinished() { return m_body.waitFinished(); }

void KtModuleThread::stopAndWait() {
  if (!m_body.wasStarted()) return;
  // tear-down: nobody is left to report to
  (void)requestStop();
  (void)m_body.waitFinished();  // the same: we are stopping for good
}

KtModuleSystemManualThread::KtModuleSystemManualThread(const char* name, KtModuleUpdateList* list, int priority,
                                                       uint32_t stackSize, uint32_t)
    : KtModuleThread(name, list, priority, stackSize, m_task) {
  m_task.list = list;
}

KtModuleSystemManualThread::~KtModuleSystemManualThread() { stopAndWait(); }

KtErrorCode KtModuleSystemManualThread::requestStop() {
  m_task.requestStop();
  m_task.stop.set();
  return 0;
}

KtErrorCode KtModuleSystemManualThread::trigger(const KtFrameTime& time) {
  if (m_task.done.poll() != 0) return KtError::setLast(KtErr::kFailed);
  m_task.done.reset();
  m_task.frameTime = time;
  m_task.go.set();
  return 0;
}

void KtModuleSystemManualThread::Task::onStep() {
  int fired = -1;
  KtErrorCode code = KtWaitable::waitMultiple(waitSet, 2, KtWaitable::kForever, false, &fired);
  // the frame goes on whatever this answers; the next one runs it again
  if (code == 0 && fired == 1) (void)list->update(frameTime);
  done.set();
}

KtModuleSystemIndependentThread::KtModuleSystemIndependentThread(const char* name, KtModuleUpdateList* list,
                                                                 int priority, uint32_t stackSize, uint32_t,
                                                                 double heartbeat)
    : KtModuleThread(name, list, priority, stackSize, m_task) {
  m_task.list = list;
  m_task.heartbeat = heartbeat;
}

KtModuleSystemIndependentThread::~KtModuleSystemIndependentThread() { stopAndWait(); }

KtErrorCode KtModuleSystemIndependentThread::requestStop() {
  m_task.stop.set();
  m_task.requestStop();
  return 0;
}

// Waits on the stop signal for what remains of the heartbeat period, so the thread sleeps
// between runs instead of running its list back to back.
void KtModuleSystemIndependentThread::Task::onStep() {
  double period = std::isfinite(heartbeat) && heartbeat > kMinimumHeartbeat ? heartbeat : kMinimumHeartbeat;
  double remaining = period - stopwatch.getElapsedSeconds();
  // Long periods are waited for in hours; the next step waits for the rest.
  uint32_t timeoutMs = remaining > 0 ? static_cast<uint32_t>(std::ceil(std::min(remaining, 3600.0) * 1000.0)) : 0;
  if (timeoutMs > 0 && stop.wait(timeoutMs) == 0) return;
  if (timeoutMs == 0 && stop.poll() == 0) return;
  double dt = stopwatch.getElapsedSeconds();
  frameTime.gameDelta = frameTime.realDelta = dt;
  frameTime.gameTime += dt;
  frameTime.realTime += dt;
  (void)list->update(frameTime);  // the frame goes on whatever this answers; the next one runs it again
  stopwatch.reset();
}
