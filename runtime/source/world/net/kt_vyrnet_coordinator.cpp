// The caller's side of online-service tasks: state changes and their codes.
#include "world/net/kt_vyrnet_coordinator.h"

KtObjectTypeInfo KtVyrnetCoordinator::Task::s_typeInfo;
static KtObjectTypeInfo* const kt_typeReg_VyrnetTask = KtObjectTypeInfo::registerType(
    &KtVyrnetCoordinator::Task::s_typeInfo, "VyrnetTask", "KtVyrnetCoordinator::Task", &KtOtiNullClass);

KtVyrnetCoordinator::KtVyrnetCoordinator(KtIAllocPool* pool) : m_idle(pool) {
  (void)m_idle.setCapacity(0, KtPooledList<Task*>::kUnbounded);  // no block yet: cannot fail
}

namespace {
bool isTask(const KtVyrnetCoordinator::Task* task) {
  return task != nullptr && KtObjectTypeInfo::isA(task->getType(), &KtVyrnetCoordinator::Task::s_typeInfo);
}
} // namespace

KtErrorCode KtVyrnetCoordinator::createTask(Task** out, const char* method, uint32_t sessionRequired) {
  if (method == nullptr || out == nullptr) return KtErr::kInvalid;
  if (sessionRequired == 1 && isSessionEstablished() == 0) {
    const KtVyrnetSession* session = getSession();
    if (session == nullptr || session->getState() == 3) return kNoSession;
    return kSessionNotReady;
  }
  auto* node = m_idle.first();
  if (node == nullptr) return KtErr::kBusy;
  Task* task = node->element();
  task->setMethodName(method);
  task->sessionRequired = static_cast<uint8_t>(sessionRequired & 0xFFu);
  m_idle.remove(node);
  *out = task;
  return 0;
}

KtErrorCode KtVyrnetCoordinator::submitTask(Task* task, uint32_t argument) {
  if (checkArgument(argument) != 1) return KtErr::kInvalid;
  if (!isTask(task) || task->state != Task::kIdle) return KtErr::kInvalid;
  task->state = Task::kQueued;
  task->argument = argument;
  return 0;
}

KtErrorCode KtVyrnetCoordinator::cancelTask(Task* task) {
  if (task == nullptr) return KtErr::kInvalid;
  switch (task->state) {
    case Task::kIdle:
    case Task::kQueued: task->state = Task::kCancelled; return 0;
    case Task::kRunning: task->state = Task::kCancelled; return KtErr::kPending;
    case Task::kCompleted: return KtErr::kAlreadyStarted;
    default: return KtErr::kInvalid;
  }
}

KtErrorCode KtVyrnetCoordinator::releaseTask(Task* task) {
  if (!isTask(task)) return KtErr::kInvalid;
  task->release = 1;
  return 0;
}

int32_t KtVyrnetCoordinator::isSessionEstablished() {
  const KtVyrnetSession* session = getSession();
  return session != nullptr && session->getState() == 2 ? 1 : 0;
}

KtErrorCode KtVyrnetCoordinator::stopOperation(KtVyrnetOperation& operation) {
  operation.flag = 0;
  KtErrorCode code = 0;
  switch (operation.state) {
    case KtVyrnetOperation::kIdle: code = KtErr::kAlreadyStarted; break;
    case KtVyrnetOperation::kWaiting:
      operation.pending[0] = operation.pending[1] = 0;
      operation.state = KtVyrnetOperation::kIdle;
      code = KtErr::kAlreadyStarted;
      break;
    case KtVyrnetOperation::kRunning:
    case KtVyrnetOperation::kRunningAgain:
      if (operation.exchange != nullptr) operation.exchange->abort();
      operation.state = KtVyrnetOperation::kStopping;
      break;
    case KtVyrnetOperation::kStopping: code = KtErr::kPending; break;
    case KtVyrnetOperation::kEnded:
      operation.state = KtVyrnetOperation::kIdle;
      code = KtErr::kAlreadyStarted;
      break;
    default: break;
  }
  operation.auxiliary = 0;
  return code;
}

KtErrorCode KtVyrnetCoordinator::addIdleTask(Task* task) { return m_idle.insert(m_idle.sentinel(), task); }
