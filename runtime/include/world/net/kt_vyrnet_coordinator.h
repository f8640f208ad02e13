// The online-service layer's coordinator of remote calls, each a task named by a method
// ("Service.Function"), and the operations through which callers drive tasks: take, submit,
// cancel, release, ask for the session, stop an operation. None of them takes a lock: they and
// the coordinator's update run on one thread, and only the HTTP exchanges run on threads of
// their own. Without a service address every submitted task completes with 57.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"
#include "base/core/kt_string_ref.h"
#include "online/kt_vyrnet_rpc_handle.h"

#include <cstdint>

class KtIAllocPool;
class KtVyrnetHttpExchange;

// The online-service session: state 1 signing in, 2 established, 3 closed; id is what the
// service named it.
class KtVyrnetSession {
public:
  virtual ~KtVyrnetSession() = default;
  virtual uint32_t getState() const { return state; }
  uint32_t state = 0;
  KtFixedString<68> id;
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
  // The path of the service's call endpoint under its address.
  static constexpr const char* kCallPath = "/call";

  class Task : public KtVyrnetRpcHandle {
    KT_DECLARE_TYPE()

  public:
    explicit Task(KtIAllocPool* allocator = nullptr) : KtVyrnetRpcHandle(allocator) {}
    ~Task() override;
    virtual void setMethodName(const char* name) { methodName = name != nullptr ? name : ""; }

    uint32_t argument = 0;
    uint8_t release = 0;
    uint8_t sessionRequired = 0;
    uint8_t inUse = 0;
    KtFixedString<64> methodName;
    // The coordinator's side of a call in progress; the task lets go of it when destroyed.
    KtVyrnetHttpExchange* exchange = nullptr;
    KtIAllocPool* exchangePool = nullptr;
    double elapsedSeconds = 0.0;
  };

  explicit KtVyrnetCoordinator(KtIAllocPool* pool);
  // Destroys its own tasks, abandoning their exchanges (waiting for their threads); tasks added
  // from outside stay their owner's and let go of their exchanges when destroyed.
  virtual ~KtVyrnetCoordinator();
  KtVyrnetCoordinator(const KtVyrnetCoordinator&) = delete;
  KtVyrnetCoordinator& operator=(const KtVyrnetCoordinator&) = delete;

  // The current session, or null.
  virtual KtVyrnetSession* getSession() { return m_session; }
  // 1 when the argument of a submitted task is acceptable.
  virtual int32_t checkArgument(uint32_t argument) {
    (void)argument;
    return 1;
  }
  // Runs the calls: a submitted task goes out as one POST, a finished exchange completes its
  // task, a task past its time-out completes with 60, a released task goes back to the pool.
  virtual void update(const double& dt);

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

  // count tasks of its own from the pool: 12 when one cannot be made (those made before stay).
  [[nodiscard]] KtErrorCode createTasks(uint32_t count);
  // The service's side: tasks to hand out and the session.
  [[nodiscard]] KtErrorCode addIdleTask(Task* task);
  void setSession(KtVyrnetSession* session) { m_session = session; }
  // "http://host:port" with no path; empty: no service.
  void setServiceAddress(const char* address) { m_address = address != nullptr ? address : ""; }
  uint32_t getIdleCount() const;
  // True when no exchange is still running after at most timeoutMs.
  bool waitForExchanges(uint32_t timeoutMs);

protected:
  // Sends a submitted task (state 1) on its way, or completes it with the reason it cannot go.
  virtual void start(Task& task);

private:
  void finish(Task& task);
  void complete(Task& task, KtErrorCode code);
  void recycle(Task& task);
  void dropExchange(Task& task);

  KtIAllocPool* m_pool;
  KtVector<Task*> m_tasks;
  KtVector<Task*> m_owned;  // made by createTasks, destroyed with the coordinator
  KtVyrnetSession* m_session = nullptr;
  KtFixedString<256> m_address;
};
