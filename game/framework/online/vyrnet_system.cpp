// The online system's queue (collection and start passes), the request base and the connection.
#include "framework/online/vyrnet_system.h"

#include "framework/game_data_stores.h"
#include "framework/game_module.h"
#include "framework/message_system.h"
#include "framework/online/vyrnet_requests.h"

#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_debug_console.h"
#include "world/net/kt_vyrnet_sign_in.h"

// Runs the game's calls to the online service as a queue of records, each served by the one
// request object of its kind. Each frame the connection refreshes its state and delivers finished
// calls, then a collection pass destroys the records of finished requests and a start pass hands
// waiting records to idle requests, with at most two in flight. A request ends by failing or
// completing; both run the record's completion delegate and mark the request done, which is what
// the collection pass looks for. Pools, connection and queue must exist before the requests are
// created, and shutdown takes them down with the pools given up last.
KT_DEFINE_TYPE(VyrnetSystem, "VyrnetSystem", &GameSubsystem::s_typeInfo);

namespace {
// The console's commands reach the one system that registered them, while it lives.
VyrnetSystem* g_system = nullptr;

// Only raises the flag; the passes themselves run in the next update, which then skips the frame
// it would otherwise spend noticing a non-empty queue.
int processTasksCommand(const KtConsoleArgs&, const char*) {
  if (g_system != nullptr) g_system->processing = 1;
  return 0;
}

int getSettingsCommand(const KtConsoleArgs&, const char*) {
  if (g_system != nullptr) (void)VyrnetGetSettingsRequest::queueGetSettings(*g_system);
  return 0;
}
} // namespace

// ---- the request base ----

VyrnetRequest::VyrnetRequest(VyrnetSystem* systemIn) : system(systemIn) {
  // Bound to this object's address, which is one reason requests cannot be copied. The target is
  // not virtual, but it calls the virtual fail and complete, so a derived kind's versions are
  // reached.
  taskCallback = VyrnetTaskCallback::fromMember(this, &VyrnetRequest::onTaskFinished);
}

void VyrnetRequest::markStarted() {
  state = kStarted;
  task = nullptr;
  startTime = system != nullptr ? system->getGameTime() : 0.0f;
}

// The base submits nothing: it only marks the request started. Something must later reach finish,
// or the collection pass keeps counting the record as in flight.
KtErrorCode VyrnetRequest::start(VyrnetRequestRecord*) {
  markStarted();
  return 0;
}

// Leaves the record pointer alone, because the collection pass still has to destroy that record;
// it clears the pointer and sets the request idle again itself.
void VyrnetRequest::finish() {
  state = kDone;
  startTime = -1.0f;
}

// Works on the record the request holds, so that must be set before failing. With none, the
// request still finishes and can be collected.
void VyrnetRequest::fail() {
  if (record != nullptr) {
    // Set before the delegate runs, so that the delegate can tell a failure from a success.
    record->failed = 1;
    if (!record->completionDelegate.isEmpty()) record->completionDelegate(record);
  }
  // Done only after the delegate. The delegate must not destroy the record, since the collection
  // pass does that later.
  finish();
}

void VyrnetRequest::complete(uint32_t, KtVyrnetCoordinator::Task*, VyrnetRequestRecord* recordIn) {
  if (recordIn != nullptr && !recordIn->completionDelegate.isEmpty()) recordIn->completionDelegate(recordIn);
  finish();
}

// A null task counts as a failure, so complete gets a task whose result code is 0.
void VyrnetRequest::onTaskFinished(uint32_t value, KtVyrnetCoordinator::Task* taskIn, VyrnetRequestRecord* recordIn) {
  if (taskIn == nullptr || taskIn->getResultCode() != 0) fail();
  else complete(value, taskIn, recordIn);
}

// ---- the connection ----

VyrnetConnection::~VyrnetConnection() { (void)shutdown(); }

// Relies on the system having stored its pools already. A failed allocation of the pending list is
// not reported here; submitRequest then answers false instead.
KtErrorCode VyrnetConnection::initialise() {
  KT_FAIL_IF(system == nullptr || system->networkPool == nullptr || system->gamePool == nullptr, KtErr::kMissingObject,
             "VyrnetConnection: the online pools are missing");
  networkPool = system->networkPool;
  gamePool = system->gamePool;
  log = system->log;
  pending = ktPoolNew<KtPooledList<VyrnetPendingCall>>(gamePool, gamePool);
  if (pending != nullptr) (void)pending->setCapacity(10, KtPooledList<VyrnetPendingCall>::kUnbounded);
  return 0;
}

void VyrnetConnection::attach(KtVyrnetCoordinator* coordinatorIn, KtVyrnetLink* linkIn, KtVyrnetSignIn* signInIn) {
  coordinator = coordinatorIn;
  link = linkIn;
  signIn = signInIn;
}

bool VyrnetConnection::cancelRunningRequest() {
  if (signIn == nullptr) return false;
  const uint32_t running = signIn->getState();
  if (running != KtVyrnetOperation::kRunning && running != KtVyrnetOperation::kRunningAgain) return false;
  (void)signIn->stop();  // running: it answers 0 and is stopping now
  return true;
}

const char* VyrnetConnection::statusLine(uint32_t value) {
  switch (value) {
    case DISCONNECTED: return "VyrNet Connection Status : DISCONNECTED";
    case CONNECTING: return "VyrNet Connection Status : CONNECTING";
    case CONNECTED: return "VyrNet Connection Status : CONNECTED";
    case AUTHENTICATED: return "VyrNet Connection Status : AUTHENTICATED";
    default: return "VyrNet Connection Status : INVALID STATE";
  }
}

// Computes the state without storing it; update does the storing. An established session wins over
// whatever the link says. Otherwise link states are shifted by one: link state 0 gives CONNECTING
// (1) and 2 gives AUTHENTICATED (3), while other values count as DISCONNECTED.
uint32_t VyrnetConnection::evaluateState() {
  if (coordinator == nullptr) return DISCONNECTED;
  if (coordinator->isSessionEstablished() == 1) return AUTHENTICATED;
  if (link == nullptr) return DISCONNECTED;
  switch (link->getLinkState()) {
    case 0: return CONNECTING;
    case 1: return CONNECTED;
    case 2: return AUTHENTICATED;
    default: return DISCONNECTED;
  }
}

void VyrnetConnection::update(float dt) {
  previousState = state;
  state = evaluateState();
  // Both states begin as DISCONNECTED, so a connection that never gets further prints and posts
  // nothing.
  if (state != previousState) {
    KtDebugConsole& console = KtDebugConsole::instance();
    if (console.isInitialised()) console.print("%s\n", statusLine(state));
    KtLog::outputArgs("ONLINE", "%s\n", statusLine(state));
    VyrnetConnectionChanged event;
    event.state = state;
    event.previousState = previousState;
    MessageSystem* bus = MessageSystem::get();
    if (bus != nullptr) bus->post(reinterpret_cast<MessageRecord*>(&event), "VYRNETCONNECTIONCHANGED", sizeof(event));
  }
  if (pending != nullptr) {
    auto* node = pending->first();
    while (node != nullptr) {
      // Taken before the entry can be removed, as the node is gone afterwards. A call appended by
      // the callback of the last entry is first looked at in the next update, because next is
      // already null.
      auto* next = pending->nextOf(node);
      VyrnetPendingCall& call = node->element();
      if (call.task == nullptr) {
        pending->remove(node);
      } else if (call.task->getState() == KtVyrnetRpcHandle::kCompleted) {
        // The callback may queue more calls: the entry is copied out first.
        const VyrnetPendingCall done = call;
        pending->remove(node);
        // The callback runs before the task is released because it reads the result from the task;
        // onTaskFinished asks it for its result code.
        if (done.callback.isCallable()) done.callback(done.value, done.task, done.record);
        if (coordinator != nullptr) (void)coordinator->releaseTask(done.task);
      }
      node = next;
    }
  }
  const double step = dt;
  // The client advances after the pending list was checked, so a call that completes here has its
  // callback run in the next update.
  if (signIn != nullptr) signIn->update(step);
  if (coordinator != nullptr) coordinator->update(step);
}

// Tests the state stored by the last update, not a fresh one. When this check refuses, the out
// pointer is not written, so callers must go by the returned value.
bool VyrnetConnection::createRequest(KtVyrnetCoordinator::Task** out, const char* function) {
  if (out == nullptr || function == nullptr || state != AUTHENTICATED || coordinator == nullptr) return false;
  *out = nullptr;
  if (coordinator->createTask(out, function, 1) == 0) return true;
  (void)coordinator->releaseTask(*out);
  return false;
}

// The value and record are only carried along to the callback. Once the call is listed, update
// releases the task after its callback. After a refused submit or a failed append the task has
// already been released, and the caller must not touch it.
bool VyrnetConnection::submitRequest(uint32_t value, KtVyrnetCoordinator::Task* task, VyrnetRequestRecord* record,
                                     const VyrnetTaskCallback& callback) {
  if (pending == nullptr || task == nullptr || coordinator == nullptr) return false;
  task->setTimeoutSeconds(kTaskTimeoutSeconds);
  const KtErrorCode code = coordinator->submitTask(task, 0);
  if (code != 0) {
    // A refused task would never complete, and would hold a task of the pool until shutdown.
    (void)KT_FAIL(code, "VyrnetConnection: the call %s was refused", task->methodName.c_str());
    (void)coordinator->releaseTask(task);
    return false;
  }
  VyrnetPendingCall call;
  call.value = value;
  call.task = task;
  call.record = record;
  call.callback = callback;
  if (pending->append(call) != 0) {
    // Nobody would ever release it: it goes back now.
    (void)coordinator->cancelTask(task);
    (void)coordinator->releaseTask(task);
    return false;
  }
  return true;
}

// Stops the sign-in only; the pending calls and the client's objects stay, unlike in shutdown.
void VyrnetConnection::reset() {
  if (signIn != nullptr) (void)signIn->stop();
}

// Calls still pending are cancelled and dropped without their callbacks being run from here. The
// coordinator must still exist at this point, as the tasks are released to it.
KtErrorCode VyrnetConnection::shutdown() {
  if (pending != nullptr) {
    for (VyrnetPendingCall& call : *pending) {
      if (call.task == nullptr || coordinator == nullptr) continue;
      (void)coordinator->cancelTask(call.task);
      (void)coordinator->releaseTask(call.task);
    }
    pending->clear();
    ktPoolDelete(gamePool, pending);
    pending = nullptr;
    // The released tasks give their bindings (over fields of records about to go) back now,
    // rather than when the coordinator next runs.
    if (coordinator != nullptr) coordinator->update(0.0);
  }
  ktPoolDelete(networkPool, signIn);
  signIn = nullptr;
  auxiliary = nullptr;
  coordinator = nullptr;
  // The system attaches one object as both link and sign-in, so this pointer would dangle after
  // the deletion above.
  link = nullptr;
  return 0;
}

// ---- the system ----

VyrnetSystem::~VyrnetSystem() { (void)shutdown(); }

VyrnetSystem* VyrnetSystem::get() { return g_system; }

float VyrnetSystem::getGameTime() const { return owner != nullptr ? owner->getClock().gameTime : 0.0f; }

// Each lookup tolerates a missing predecessor, so a missing owner, application or map ends as a
// null pool, which initialiseWith reports as an error.
KtErrorCode VyrnetSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  KtIAllocPool* network = maps != nullptr ? maps->findPool("APPLICATION", "VYR_NETWORK") : nullptr;
  KtIAllocPool* game = maps != nullptr ? maps->findPool("APPLICATION", "VYR_NETWORK_GAME") : nullptr;
  KtFixedString<256> address;
  KtConfigStore* config = application != nullptr ? application->getConfigStore() : nullptr;
  if (config == nullptr || config->getString(kServiceAddressKey, address, "") != 0) address = "";
  if (KtErrorCode code = initialiseWith(network, game, address.c_str())) return code;
  // The news request reaches the news its data store holds.
  GameDataStoreQuorvelNews* store = owner != nullptr ? owner->getGameDataStoreQuorvelNews() : nullptr;
  if (store != nullptr && requests[kVyrnetNews] != nullptr)
    static_cast<VyrnetNewsRequest*>(requests[kVyrnetNews])->news = store->getNews();
  return 0;
}

KtErrorCode VyrnetSystem::initialiseWith(KtIAllocPool* networkPoolIn, KtIAllocPool* gamePoolIn,
                                         const char* serviceAddress) {
  KT_FAIL_IF(networkPoolIn == nullptr || gamePoolIn == nullptr, KtErr::kMissingObject,
             "VyrnetSystem: no pools VYR_NETWORK and VYR_NETWORK_GAME in memory map APPLICATION");
  networkPool = networkPoolIn;
  gamePool = gamePoolIn;
  log = ktPoolNew<KtLog>(networkPool, false);
  connection = ktPoolNew<VyrnetConnection>(gamePool, this);
  // Returning here leaves the pools and log set; shutdown still cleans them up, since it goes by
  // the game pool.
  KT_FAIL_IF(connection == nullptr, KtErr::kNoMemory, "VyrnetSystem: no room for the connection");
  (void)connection->initialise();
  // Without an address, initialisation still succeeds. The connection has no coordinator and stays
  // DISCONNECTED, so the start pass fails the requests it hands records to.
  if (serviceAddress != nullptr && serviceAddress[0] != 0) {
    // The service client: a coordinator with its tasks and a sign-in to the configured address.
    coordinator = ktPoolNew<KtVyrnetCoordinator>(networkPool, networkPool);
    KtVyrnetSignIn* signIn = ktPoolNew<KtVyrnetSignIn>(networkPool, networkPool);
    // The order matters: createTasks is reached only when both objects exist.
    if (coordinator == nullptr || signIn == nullptr || coordinator->createTasks(kTaskPoolSize) != 0) {
      (void)KT_FAIL(KtErr::kNoMemory, "VyrnetSystem: no room for the service client; staying offline");
      ktPoolDelete(networkPool, signIn);
      ktPoolDelete(networkPool, coordinator);
      // Cleared so that shutdown does not delete it a second time.
      coordinator = nullptr;
    } else {
      coordinator->setServiceAddress(serviceAddress);
      signIn->setServiceAddress(serviceAddress);
      coordinator->setSession(signIn->getSession());
      // The sign-in now belongs to the connection; the system keeps only the coordinator.
      connection->attach(coordinator, signIn, signIn);
      KtLog::outputArgs("ONLINE", "VyrnetSystem: the online service is %s\n", serviceAddress);
    }
  }
  queue = ktPoolNew<KtVector<VyrnetRequestRecord*>>(gamePool, gamePool);
  if (queue != nullptr) (void)queue->setCapacity(0, KtVector<VyrnetRequestRecord*>::kUnbounded);
  VyrnetRequests::create(*this);
  for (VyrnetRequest* request : requests) {
    if (request != nullptr) (void)request->initialise();
  }
  enabled = 1;
  g_system = this;
  return 0;
}

void VyrnetSystem::registerConsoleCommands() {
  // The application sets its console up after the modules have initialised: the commands join
  // it on the first frame that finds it.
  static KtDebugConsole* registered = nullptr;
  KtDebugConsole& console = KtDebugConsole::instance();
  // Runs each frame but registers once per console. The commands go through the global pointer, so
  // a later system needs no registration of its own.
  if (!console.isInitialised() || registered == &console) return;
  registered = &console;
  (void)console.registerFunctionCommand("vyrnetprocesstasks", "process all vyrnet tasks", "", &processTasksCommand);
  (void)console.registerFunctionCommand("getsettings", "Retrieve the global game settings the Vyrnet/Quorvel server",
                                        "", &getSettingsCommand);
}

KtErrorCode VyrnetSystem::queueRequest(VyrnetRequestRecord* record) {
  KT_FAIL_IF(record == nullptr || queue == nullptr, KtErr::kInvalid, "VyrnetSystem: no record or no queue");
  return queue->append(record);
}

void VyrnetSystem::destroyRecord(VyrnetRequestRecord* record) { ktPoolDelete(gamePool, record); }

// The connection goes first, so a request finished by a callback can be collected in the same
// frame.
KtErrorCode VyrnetSystem::update(float dt) {
  (void)GameSubsystem::update(dt);
  registerConsoleCommands();
  if (connection != nullptr) connection->update(dt);
  for (VyrnetRequest* request : requests) {
    if (request != nullptr) (void)request->update(dt);
  }
  if (queue == nullptr) return 0;
  if (processing == 0) {
    // The passes begin on the next update, one frame after the queue is first seen filled.
    if (!queue->isEmpty()) processing = 1;
    return 0;
  }
  collect();
  startQueued();
  return 0;
}

void VyrnetSystem::collect() {
  inFlight = 0;
  for (uint32_t i = 0; i < queue->count();) {
    VyrnetRequestRecord* record = (*queue)[i];
    if (record->request == nullptr) {
      ++i;
      continue;
    }
    // A finished request is still counted in this pass. With two in flight and one done, the count
    // stays 2 and startQueued returns at once; the free place is used a frame later.
    ++inFlight;
    VyrnetRequest* request = record->request;
    if (request->state != VyrnetRequest::kDone) {
      ++i;
      continue;
    }
    destroyRecord(record);
    // The index is not advanced, because another record now stands at this place.
    queue->remove(i);
    request->record = nullptr;
    request->reset();
  }
  if (queue->isEmpty()) processing = 0;
}

// Records whose kind is busy are skipped, not waited for. With kinds 0, 0, 1 queued and nothing
// running, the first and third start, and the second waits until request 0 is idle again.
void VyrnetSystem::startQueued() {
  if (inFlight >= kMaxInFlight) return;
  for (uint32_t i = 0; i < queue->count(); ++i) {
    VyrnetRequestRecord* record = (*queue)[i];
    if (record->request != nullptr || record->requestKind >= kRequestKinds) continue;
    VyrnetRequest* request = requests[record->requestKind];
    if (request == nullptr || request->state != VyrnetRequest::kIdle) continue;
    // Linked both ways before anything can fail: fail needs the request's record, and the
    // collection pass finds the request through the record.
    record->request = request;
    request->record = record;
    if (connection == nullptr || connection->state != AUTHENTICATED) {
      // Failed records do not raise the in-flight count, so one pass offline can fail several
      // kinds. The next collection pass removes them.
      request->fail();
      continue;
    }
    if (!record->startDelegate.isEmpty()) record->startDelegate(record);
    // The start delegate has already run, so a call that cannot be made still gets its completion
    // delegate, with the failed mark set.
    if (request->start(record) != 0) {
      request->fail();
      continue;
    }
    if (++inFlight >= kMaxInFlight) return;
  }
}

KtErrorCode VyrnetSystem::shutdown() {
  // Makes a second call harmless, such as the destructor's after an explicit shutdown.
  if (gamePool == nullptr) return 0;
  // A system initialised later may have taken the pointer over, and it must keep it.
  if (g_system == this) g_system = nullptr;
  // The test comes before the decrement, so the unsigned counter visits 4 down to 0 and then
  // stops.
  for (uint32_t kind = kRequestKinds; kind-- > 0;) {
    if (requests[kind] == nullptr) continue;
    (void)requests[kind]->shutdown();
    ktPoolDelete(gamePool, requests[kind]);
    requests[kind] = nullptr;
  }
  if (queue != nullptr) {
    // Records left in the queue are destroyed without running their completion delegates.
    for (VyrnetRequestRecord* record : *queue) destroyRecord(record);
    ktPoolDelete(gamePool, queue);
    queue = nullptr;
  }
  if (connection != nullptr) {
    (void)connection->shutdown();
    ktPoolDelete(gamePool, connection);
    connection = nullptr;
  }
  // Deleted after the connection, whose shutdown still cancels and releases tasks through it.
  ktPoolDelete(networkPool, coordinator);
  coordinator = nullptr;
  ktPoolDelete(networkPool, log);
  log = nullptr;
  gamePool = nullptr;
  networkPool = nullptr;
  enabled = 0;
  return GameSubsystem::shutdown();
}
