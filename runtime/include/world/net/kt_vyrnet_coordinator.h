// The online-service layer's coordinator of remote calls, each a task named by a method
// ("Service.Function"), and the operations through which callers drive tasks: take, submit,
// cancel, release, ask for the session, stop an operation. None of them takes a lock: they run
// on the thread of the coordinator's own processing. This platform has no online service, so
// the coordinator only keeps its idle tasks; what runs and completes them is the service's.
#pragma once

#include "base/containers/kt_pooled_list.h"
#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"
#include "base/core/kt_string_ref.h"

#include <cstdint>

class KtIAllocPool;

// The online-service session: state 2 is established.
class KtVyrnetSession {
public:
  virtual ~KtVyrnetSession() = default;
  virtual uint32_t getState() const { return state; }
  uint32_t state = 0;
};

// An online-service exchange in flight; its inner exchange can be aborted.
class KtVyrnetExchange {
public:
  virtual ~KtVyrnetExchange() = default;
  virtual void abort() = 0;
};

struct KtVyrnetOperation {
  enum State : uint32_t { kIdle = 0, kWaiting = 1, kRunning = 2, kStopping = 3, kRunningAgain = 4, kEnded = 5 };
  KtVyrnetExchange* exchange = nullptr;
  uint32_t pending[2] = {};
  uint32_t auxiliary = 0;
  uint32_t state = kIdle;
  uint8_t flag = 0;
};

class KtVyrnetCoordinator {
public:
  // The online service's own answers to a call that needs a session.
  static constexpr KtErrorCode kNoSession = 80;         // none, or one being closed (state 3)
  static constexpr KtErrorCode kSessionNotReady = 81;   // one in any other state but established
  class Task {
    KT_DECLARE_ROOT_TYPE()

  public:
    enum State : uint32_t { kIdle = 0, kQueued = 1, kRunning = 2, kCancelled = 3, kCompleted = 4 };
    Task() = default;
    virtual ~Task() = default;
    virtual void setMethodName(const char* name) { methodName = name != nullptr ? name : ""; }

    uint32_t state = kIdle;
    uint32_t argument = 0;
    uint8_t release = 0;
    uint8_t sessionRequired = 0;
    KtFixedString<64> methodName;
  };

  explicit KtVyrnetCoordinator(KtIAllocPool* pool);
  virtual ~KtVyrnetCoordinator() = default;

  // The current session, or null.
  virtual KtVyrnetSession* getSession() { return m_session; }
  // 1 when the argument of a submitted task is acceptable.
  virtual int32_t checkArgument(uint32_t argument) {
    (void)argument;
    return 1;
  }

  // Takes the first idle task for method: 22 for a null name or out, 80/81 when a session is
  // required (sessionRequired 1) and not established, 16 without an idle task; out untouched
  // on failure.
  [[nodiscard]] KtErrorCode createTask(Task** out, const char* method, uint32_t sessionRequired);
  // Queues an idle task: 22 for a refused argument, a null or foreign task, or a task not idle.
  [[nodiscard]] KtErrorCode submitTask(Task* task, uint32_t argument);
  // 0 for an idle or queued task, 36 for a running one (both cancelled), 37 for a completed
  // one (unchanged), 22 otherwise.
  [[nodiscard]] KtErrorCode cancelTask(Task* task);
  // Hands the task back for recycling: 22 for a null or foreign task.
  [[nodiscard]] KtErrorCode releaseTask(Task* task);
  int32_t isSessionEstablished();

  // Stops an operation: 0 when a running exchange was aborted, 36 when already stopping, 37
  // when idle, waiting or ended (each back to idle). The auxiliary word is always cleared.
  static KtErrorCode stopOperation(KtVyrnetOperation& operation);

  // The service's side: tasks to hand out and the session.
  [[nodiscard]] KtErrorCode addIdleTask(Task* task);
  void setSession(KtVyrnetSession* session) { m_session = session; }
  uint32_t getIdleCount() const { return m_idle.count(); }

private:
  KtPooledList<Task*> m_idle;
  KtVyrnetSession* m_session = nullptr;
};
