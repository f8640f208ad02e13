// The caller's side of online-service tasks (state changes and their codes) and the
// coordinator's processing of them over HTTP.
#include "world/net/kt_vyrnet_coordinator.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "online/kt_net_buffered_stream.h"
#include "online/kt_net_http_headers.h"
#include "online/kt_vyrnet_call_payload.h"
#include "world/net/kt_vyrnet_http_exchange.h"

#include <chrono>
#include <vector>

// Runs online calls as reusable tasks, each carried by one HTTP exchange. createTask claims an
// idle task, submitTask queues it, and update does the rest: start writes the arguments and posts
// them, finish reads the answer, and complete stores the code for the caller to find. cancelTask
// and releaseTask just mark the task; update acts on the mark later. A task goes back to the idle
// ones only after it has been released and its exchange is gone.
constinit KtObjectTypeInfo KtVyrnetCoordinator::Task::s_typeInfo{"VyrnetTask", "KtVyrnetCoordinator::Task",
                                                                &KtVyrnetRpcHandle::s_typeInfo};
// Registration runs during dynamic initialisation; s_typeInfo is constinit, so it already holds
// its values by then.
static KtObjectTypeInfo* const kt_typeReg_VyrnetTask = KtObjectTypeInfo::registerType(
    &KtVyrnetCoordinator::Task::s_typeInfo, "VyrnetTask", "KtVyrnetCoordinator::Task", &KtVyrnetRpcHandle::s_typeInfo);

// Deleting an exchange joins its thread, so destroying a task with a call in flight blocks until
// that thread ends.
KtVyrnetCoordinator::Task::~Task() { ktPoolDelete(exchangePool, exchange); }

namespace {
// Checks the object's own type information; null is simply not a task.
bool isTask(const KtVyrnetCoordinator::Task* task) {
  return task != nullptr && KtObjectTypeInfo::isA(task->getType(), &KtVyrnetCoordinator::Task::s_typeInfo);
}

// Where a request body is gathered: every write appends.
class BodySink final : public KtStream {
public:
  // Refuses a write that would pass the limit before anything is appended, so the bytes gathered
  // so far stay as they were.
  [[nodiscard]] KtErrorCode write(const void* data, uint32_t length) override {
    if (bytes.size() + length > KtHttpPost::kMaxAnswerBytes) return KtError::setLast(KtErr::kOverflow);
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    return 0;
  }
  int isOpen() override { return 1; }
  int isWritable() override { return 1; }
  std::vector<uint8_t> bytes;
};
} // namespace

KtVyrnetCoordinator::KtVyrnetCoordinator(KtIAllocPool* pool) : m_pool(pool), m_tasks(pool), m_owned(pool) {
  // No block yet: cannot fail.
  (void)m_tasks.setCapacity(0, KtVector<Task*>::kUnbounded);
  (void)m_owned.setCapacity(0, KtVector<Task*>::kUnbounded);
}

// Frees the tasks made by createTasks. Those handed in through addIdleTask are not in m_owned and
// stay the caller's to free, after the coordinator is done with them.
KtVyrnetCoordinator::~KtVyrnetCoordinator() {
  for (Task* task : m_owned) ktPoolDelete(m_pool, task);
}

// Tasks made before a failure stay usable, so an error can still leave the pool larger than it
// was.
KtErrorCode KtVyrnetCoordinator::createTasks(uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    Task* task = ktPoolNew<Task>(m_pool, m_pool);
    if (task == nullptr) return KtError::setLast(KtErr::kNoMemory);
    if (KtErrorCode code = m_owned.append(task)) {
      ktPoolDelete(m_pool, task);
      return code;
    }
    if (KtErrorCode code = m_tasks.append(task)) {
      // The task was appended to m_owned just above, so it is the last entry; it must leave the
      // list before it is deleted, or the destructor would delete it again.
      m_owned.remove(m_owned.count() - 1);
      ktPoolDelete(m_pool, task);
      return code;
    }
  }
  return 0;
}

KtErrorCode KtVyrnetCoordinator::addIdleTask(Task* task) { return m_tasks.append(task); }

uint32_t KtVyrnetCoordinator::getIdleCount() const {
  uint32_t idle = 0;
  for (const Task* task : m_tasks) idle += task->inUse == 0 ? 1u : 0u;
  return idle;
}

// Claims the first task not in use and leaves it in kIdle for the caller to fill in and submit.
// With sessionRequired at 1, a call without an established session is turned down here; start
// checks again, because the session may end while the task is queued.
KtErrorCode KtVyrnetCoordinator::createTask(Task** out, const char* method, uint32_t sessionRequired) {
  if (method == nullptr || out == nullptr) return KtErr::kInvalid;
  if (sessionRequired == 1 && isSessionEstablished() == 0) {
    const KtVyrnetSession* session = getSession();
    // With no session, or one whose sign-in failed (state 3), the answer is kNoSession; in the
    // other states short of established the caller is told that the session is not ready.
    if (session == nullptr || session->getState() == 3) return kNoSession;
    return kSessionNotReady;
  }
  for (Task* task : m_tasks) {
    if (task->inUse != 0) continue;
    task->setMethodName(method);
    task->sessionRequired = static_cast<uint8_t>(sessionRequired & 0xFFu);
    task->inUse = 1;
    *out = task;
    return 0;
  }
  return KtErr::kBusy;
}

// Nothing is sent here: the task waits in kQueued for the next update. A task that is not in kIdle
// is refused, so one claim cannot be submitted twice.
KtErrorCode KtVyrnetCoordinator::submitTask(Task* task, uint32_t argument) {
  if (checkArgument(argument) != 1) return KtErr::kInvalid;
  if (!isTask(task) || task->state != Task::kIdle) return KtErr::kInvalid;
  task->state = Task::kQueued;
  task->argument = argument;
  return 0;
}

// The code tells how far the call had got: 0 if nothing was sent, kPending if an exchange is still
// winding down, kAlreadyStarted if the result is already in. A second cancel gets kInvalid.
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

// Leaves a mark instead of recycling at once, since an exchange may still be running; update
// recycles the task when none is left.
KtErrorCode KtVyrnetCoordinator::releaseTask(Task* task) {
  if (!isTask(task)) return KtErr::kInvalid;
  task->release = 1;
  return 0;
}

int32_t KtVyrnetCoordinator::isSessionEstablished() {
  const KtVyrnetSession* session = getSession();
  return session != nullptr && session->getState() == 2 ? 1 : 0;
}

// Asks an operation to stop and reports where it stood. A running one returns 0 and goes to
// kStopping, where its owner must keep polling until the exchange is done; a second stop meanwhile
// returns kPending. The idle, waiting and ended states leave it in kIdle with kAlreadyStarted.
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

// Moves the tasks in use on by one step, with dt in seconds. The order inside the loop matters:
// the state step comes first, then a finished exchange is dropped, and then a released task is
// recycled, so all three can happen in one pass.
void KtVyrnetCoordinator::update(const double& dt) {
  for (Task* task : m_tasks) {
    if (task->inUse == 0) continue;
    switch (task->state) {
      case Task::kQueued: start(*task); break;
      case Task::kRunning:
        task->elapsedSeconds += dt;
        if (task->exchange != nullptr && task->exchange->isDone()) {
          finish(*task);
        } else if (task->elapsedSeconds > task->timeoutSeconds) {
          KtLog::outputArgs("ONLINE", "online call %s ran past its %.0f s\n", task->methodName.c_str(),
                            task->timeoutSeconds);
          // The task completes with kTimedOut now, but its exchange stays attached until its
          // thread is done; deleting it here would block update on the join.
          if (task->exchange != nullptr) task->exchange->abort();
          complete(*task, KtErr::kTimedOut);
        }
        break;
      case Task::kCancelled:
        if (task->exchange != nullptr) task->exchange->abort();
        break;
      default: break;
    }
    // An abandoned exchange is let go once its thread is done; until then the task waits.
    if (task->exchange != nullptr && task->state != Task::kRunning && task->exchange->isDone()) dropExchange(*task);
    // A release during a call aborts the exchange and tries again on later updates until it is
    // gone.
    if (task->release != 0) {
      if (task->exchange == nullptr) recycle(*task);
      else task->exchange->abort();
    }
  }
}

// Builds the request and starts its exchange. A failure on the way completes the task with a code,
// so the caller sees it in the same way as a failed call.
void KtVyrnetCoordinator::start(Task& task) {
  if (m_address.isEmpty()) {
    KtLog::outputArgs("ONLINE", "online call %s: no service configured\n", task.methodName.c_str());
    return complete(task, KtErr::kNotConnected);
  }
  if (task.sessionRequired != 0 && isSessionEstablished() == 0) return complete(task, kNoSession);
  BodySink sink;
  uint8_t gather[256];
  KtNetBufferedStream buffered(&sink, gather, sizeof(gather));
  KtErrorCode code = KtVyrnetCallPayload::writeArguments(task, buffered);
  // The last bytes may still sit in gather; finish must pass them on before sink.bytes is taken as
  // the body.
  if (code == 0) code = buffered.finish();
  if (code != 0) {
    KtLog::outputArgs("ONLINE", "online call %s: its arguments cannot be written (%d)\n", task.methodName.c_str(),
                      code);
    return complete(task, code);
  }
  KtHttpPost post;
  post.url = std::string(m_address.c_str()) + kCallPath;
  post.headers.push_back(std::string(KtVyrnetFunctionHttpHeader::kField) + ": " + task.methodName.c_str());
  const KtVyrnetSession* session = getSession();
  if (session != nullptr && !session->id.isEmpty())
    post.headers.push_back(std::string(KtVyrnetSessionIdHttpHeader::kField) + ": " + session->id.c_str());
  post.headers.push_back("Content-Type: application/octet-stream");
  post.body = std::move(sink.bytes);
  // Seconds become milliseconds, so 2.5 gives 2500; a zero or negative timeout becomes 1 ms.
  post.timeoutMs = task.timeoutSeconds > 0 ? static_cast<uint32_t>(task.timeoutSeconds * 1000.0) : 1;
  task.exchange = ktPoolNew<KtVyrnetHttpExchange>(m_pool, std::move(post));
  // Kept for the task's destructor, which has no access to the coordinator's pool.
  task.exchangePool = m_pool;
  if (task.exchange == nullptr) return complete(task, KtError::setLast(KtErr::kNoMemory));
  task.elapsedSeconds = 0.0;
  task.state = Task::kRunning;
}

// Takes the first failure in order: the transport's code, the service's code, then the reading of
// the results. The exchange must be done, because its code and answer are written by its thread.
void KtVyrnetCoordinator::finish(Task& task) {
  KtErrorCode code = task.exchange->getCode();
  if (code == 0) code = KtVyrnetHttpExchange::serviceCode(task.exchange->getAnswer(), task.methodName.c_str());
  if (code == 0) {
    // body refers to memory inside the exchange, so the results have to be read before
    // dropExchange.
    const std::vector<uint8_t>& body = task.exchange->getAnswer().body;
    KtMemoryReadStream stream(body.data(), static_cast<uint32_t>(body.size()));
    code = KtVyrnetCallPayload::readResults(task, stream, m_pool);
    if (code != 0)
      KtLog::outputArgs("ONLINE", "online call %s: its results cannot be read (%d)\n", task.methodName.c_str(), code);
  }
  dropExchange(task);
  complete(task, code);
}

void KtVyrnetCoordinator::complete(Task& task, KtErrorCode code) {
  task.resultCode = code;
  task.state = Task::kCompleted;
}

void KtVyrnetCoordinator::dropExchange(Task& task) {
  ktPoolDelete(m_pool, task.exchange);
  task.exchange = nullptr;
}

// Puts back the defaults that the next createTask relies on, since that sets just the name, the
// session flag and inUse.
void KtVyrnetCoordinator::recycle(Task& task) {
  task.clearMaps();
  task.state = Task::kIdle;
  task.resultCode = 0;
  task.timeoutSeconds = KtVyrnetRpcHandle::kDefaultTimeoutSeconds;
  task.argument = 0;
  task.release = 0;
  task.sessionRequired = 0;
  task.elapsedSeconds = 0.0;
  task.methodName = "";
  task.inUse = 0;
}

// Waits for the HTTP threads only; the tasks still need an update to take in their results. The
// timeout covers all tasks together: with 100 ms, a first wait of 70 leaves 30 for the next.
bool KtVyrnetCoordinator::waitForExchanges(uint32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (Task* task : m_tasks) {
    if (task->exchange == nullptr) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Once the deadline has passed, a wait of 0 still accepts an exchange that is already done.
    if (!task->exchange->waitDone(left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0)) return false;
  }
  return true;
}
