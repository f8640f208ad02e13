// The game's side of the maker's online service: the queue of request records, the request
// base the five kinds derive from, and the connection that wraps the service client.
#pragma once

#include "framework/game_subsystem.h"

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_pooled_list.h"
#include "base/containers/kt_vector.h"
#include "world/net/kt_vyrnet_coordinator.h"

#include <cstdint>

class KtIAllocPool;
class KtLog;
class KtVyrnetLink;
class KtVyrnetSignIn;
class VyrnetConnection;
class VyrnetRequest;
class VyrnetSystem;

// A queued call: created by a caller from the system's game pool, owned by the system once
// queued, destroyed by a collection pass after its completion delegate has run.
class VyrnetRequestRecord {
public:
  using Delegate = KtDelegate<void(VyrnetRequestRecord*)>;
  virtual ~VyrnetRequestRecord() = default;

  Delegate startDelegate;       // just before its request starts; empty: none
  Delegate completionDelegate;  // when its request completes or fails; empty: none
  uint8_t failed = 0;
  VyrnetRequest* request = nullptr;  // null while queued
  uint32_t requestKind = 0;
};

// The callback of a submitted task: (value, task, record).
using VyrnetTaskCallback = KtDelegate<void(uint32_t, KtVyrnetCoordinator::Task*, VyrnetRequestRecord*)>;

// The base of the five request objects: one per kind of call, serving one record at a time.
class VyrnetRequest {
public:
  enum State : uint32_t { kIdle = 0, kStarted = 1, kDone = 2 };
  static constexpr float kTimeoutSeconds = 30.0f;

  explicit VyrnetRequest(VyrnetSystem* system);
  virtual ~VyrnetRequest() = default;
  VyrnetRequest(const VyrnetRequest&) = delete;
  VyrnetRequest& operator=(const VyrnetRequest&) = delete;

  [[nodiscard]] virtual KtErrorCode initialise() { return 0; }
  [[nodiscard]] virtual KtErrorCode shutdown() { return 0; }
  // 0 once the call is on its way, 14 when it cannot be made.
  [[nodiscard]] virtual KtErrorCode start(VyrnetRequestRecord* record);
  [[nodiscard]] virtual KtErrorCode update(float dt) {
    (void)dt;
    return 0;
  }
  virtual void reset() { state = kIdle; }
  virtual float getTimeout() const { return timeout; }
  // Marks the record failed and runs its completion delegate.
  virtual void fail();
  // Runs the record's completion delegate; kinds use their results first.
  virtual void complete(uint32_t value, KtVyrnetCoordinator::Task* task, VyrnetRequestRecord* record);

  // The target of taskCallback: fail on a non-zero result code, else complete.
  void onTaskFinished(uint32_t value, KtVyrnetCoordinator::Task* task, VyrnetRequestRecord* record);

  VyrnetTaskCallback taskCallback;
  float timeout = kTimeoutSeconds;  // nothing in this system enforces it: the task's own time-out does
  float startTime = -1.0f;
  KtVyrnetCoordinator::Task* task = nullptr;
  VyrnetSystem* system;
  uint32_t state = kIdle;
  VyrnetRequestRecord* record = nullptr;

protected:
  // The base start's steps: started, no task, the game time.
  void markStarted();
  void finish();
};

enum VyrnetConnectionState : uint32_t {
  DISCONNECTED = 0,
  CONNECTING = 1,
  CONNECTED = 2,
  AUTHENTICATED = 3,
};

struct VyrnetPendingCall {
  uint32_t value = 0;
  KtVyrnetCoordinator::Task* task = nullptr;
  VyrnetRequestRecord* record = nullptr;
  VyrnetTaskCallback callback;
};

// "VYRNETCONNECTIONCHANGED": the header, the new state, the previous state.
struct VyrnetConnectionChanged {
  uint32_t hash = 0;
  uint32_t size = 0;
  uint32_t state = 0;
  uint32_t previousState = 0;
};
static_assert(sizeof(VyrnetConnectionChanged) == 16);

class VyrnetConnection {
public:
  static constexpr int32_t kTaskTimeoutSeconds = 15;

  explicit VyrnetConnection(VyrnetSystem* system) : system(system) {}
  virtual ~VyrnetConnection();
  VyrnetConnection(const VyrnetConnection&) = delete;
  VyrnetConnection& operator=(const VyrnetConnection&) = delete;

  // 14 when the system's pools are missing.
  [[nodiscard]] KtErrorCode initialise();
  // The service client's objects; the sign-in and the auxiliary object become the connection's
  // (destroyed at shutdown into the network pool), the coordinator and the link stay their maker's.
  void attach(KtVyrnetCoordinator* coordinatorIn, KtVyrnetLink* linkIn, KtVyrnetSignIn* signInIn);
  void update(float dt);
  // A task for function when AUTHENTICATED; false (nothing asked) otherwise.
  bool createRequest(KtVyrnetCoordinator::Task** out, const char* function);
  // Submits with the 15-second time-out and lists the call; true only when the submit succeeded.
  bool submitRequest(uint32_t value, KtVyrnetCoordinator::Task* task, VyrnetRequestRecord* record,
                     const VyrnetTaskCallback& callback);
  void reset();
  [[nodiscard]] KtErrorCode shutdown();
  // The player signed out: a running sign-in exchange (states 2 and 4) is stopped (state 3);
  // true when one was.
  bool cancelRunningRequest();

  // The state the client's objects give now.
  uint32_t evaluateState();
  static const char* statusLine(uint32_t state);

  VyrnetSystem* system;
  KtIAllocPool* networkPool = nullptr;
  KtIAllocPool* gamePool = nullptr;
  KtVyrnetCoordinator* coordinator = nullptr;
  KtVyrnetLink* link = nullptr;
  KtVyrnetSignIn* signIn = nullptr;
  void* auxiliary = nullptr;  // nothing here makes one
  KtLog* log = nullptr;
  uint32_t state = DISCONNECTED;
  uint32_t previousState = DISCONNECTED;
  KtPooledList<VyrnetPendingCall>* pending = nullptr;
};

// What the results of calls are handed to; this design keeps none of them.
class VyrnetResults {
public:
  virtual ~VyrnetResults() = default;
  virtual void storePrincipalId(uint32_t player, uint64_t id) {
    (void)player;
    (void)id;
  }
  virtual void storeRaceId(uint64_t id) { (void)id; }
  virtual void beforeChampionshipPoints() {}
  virtual void afterChampionshipPoints() {}
};

class VyrnetSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kRequestKinds = 5;
  static constexpr uint32_t kMaxInFlight = 2;
  // The configuration key of the service's address ("http://host:port"); none: no service.
  static constexpr const char* kServiceAddressKey = "Vyrnet.serviceAddress";
  static constexpr uint32_t kTaskPoolSize = 8;

  VyrnetSystem() { runWhenPaused = 1; }
  ~VyrnetSystem() override;

  [[nodiscard]] KtErrorCode initialise() override;
  // The same with the pools and the service address given (tests; initialise finds them).
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* networkPoolIn, KtIAllocPool* gamePoolIn,
                                           const char* serviceAddress);
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // Appends the record; on failure (12) it stays the caller's.
  [[nodiscard]] KtErrorCode queueRequest(VyrnetRequestRecord* record);
  // Destroys a record into the game pool.
  void destroyRecord(VyrnetRequestRecord* record);
  // The process's online system (the last initialised), null without one.
  static VyrnetSystem* get();
  // The game clock's accumulated game time, 0 without a game module.
  float getGameTime() const;
  VyrnetResults& getResults() { return *results; }
  void setResults(VyrnetResults* resultsIn) { results = resultsIn != nullptr ? resultsIn : &m_noResults; }

  VyrnetRequest* requests[kRequestKinds] = {};
  KtVector<VyrnetRequestRecord*>* queue = nullptr;
  uint32_t inFlight = 0;
  KtIAllocPool* networkPool = nullptr;
  KtIAllocPool* gamePool = nullptr;
  KtLog* log = nullptr;
  VyrnetConnection* connection = nullptr;
  VyrnetResults* results = &m_noResults;
  uint32_t processing = 0;
  // The service client's objects this system made, when an address is configured.
  KtVyrnetCoordinator* coordinator = nullptr;

private:
  void collect();
  void startQueued();
  void registerConsoleCommands();

  VyrnetResults m_noResults;
};
