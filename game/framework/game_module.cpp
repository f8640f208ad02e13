// GameModule: module resolution, start-up, the frame, race-flow tracking, exit and shutdown.
#include "game_module.h"

#include "logic/flow/kt_flow_state_machine.h"

#include "base/app/kt_application.h"
#include "base/app/kt_frame_time.h"
#include "base/app/kt_time_manager.h"
#include "base/time/kt_timer.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_object_directory.h"
#include "base/module/kt_module_system.h"
#include "logic/flow/kt_flow_state_machine.h"
#include "debug_dashboard.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/asset/kt_xml_asset_factory.h"
#include "storage/manager/kt_storage_system.h"
#include "game_application_states.h"
#include "game_area_systems.h"
#include "framework/gamevalues/game_value_database.h"
#include "game_data_stores.h"
#include "game_profiler.h"
#include "game_profiler_system.h"
#include "game_services.h"
#include "network/network_time_request.h"
#include "network_synchronized_clock.h"

#include <type_traits>

// Runs the game inside the engine from start-up to exit. Initialise builds the data stores and
// then the systems, wires up messages and flow states, and initialises what it built; shutdown
// takes systems and then stores down in reverse order. Stores, systems and the system list live in
// one pool, m_heap, and go back to it. Requests for activation and memory warnings only raise
// pending flags, which updateStep takes once a frame at fixed points. Whether a race flow is
// running is learnt from two messages on the bus that the local-publishers store owns, so
// subscribing has to wait for the stores.
KT_DEFINE_TYPE(GameModule, "GameModule", &KtModule::s_typeInfo);

namespace {
// The wall clock's monotonic seconds while the application steps its frames by real time; -1 on
// the fixed step, paused, or without an application (fixtures step their own time), where the
// synchronised clock counts the frame steps.
double wallSecondsForClock() {
  // With no application the time manager is null too, so the single test below covers both cases.
  const KtApplication* application = KtApplication::get();
  const KtTimeManager* time = application != nullptr ? application->timeManager() : nullptr;
  if (time == nullptr) return -1.0;
  const int32_t mode = time->getMode();
  if (mode != KtTimeManager::kRealtime && mode != KtTimeManager::kRealtimeSmoothed) return -1.0;
  // Both counts become doubles before the division, so fractions of a second survive: 1500 ticks
  // at 1000 a second give 1.5, where integer division would give 1.
  return static_cast<double>(KtTimer::now()) / static_cast<double>(KtTimer::systemTicksPerSecond());
}

// Set by the constructor and cleared by the destructor, so it can be null at any call of
// getInstance.
std::atomic<GameModule*> g_instance{nullptr};
// When set, initialise does not request activation itself; the request then has to come from
// onGameValuesLoaded or from the game-value database's readiness.
std::atomic<bool> g_waitForGameValues{false};

// One row per engine module. Row i fills m_modules[i], so the row order has to agree with the
// index constants, such as kKtDebugOSDModule, that read the array.
struct ModuleLookup {
  const char* name;
  const KtObjectTypeInfo* type;
  bool required;
};
#define GAME_MODULE_LOOKUP(Name, Class, Required) {Name, &Class::s_typeInfo, Required != 0},
const ModuleLookup kModuleLookups[] = {GAME_MODULE_ENGINE_MODULES(GAME_MODULE_LOOKUP)};
#undef GAME_MODULE_LOOKUP

// Turns a state class into a plain function that fits KtFlowStateFactory, which is what
// registerStates hands to the state machine. The caller of the factory supplies the pool.
template <class State>
KtFlowState* makeState(KtIAllocPool* pool) {
  return ktPoolNew<State>(pool);
}

// Keeps the first failure of a sequence that goes on after failures.
void keepFirst(KtErrorCode& first, KtErrorCode code) {
  // Codes 0, 5, 0, 7 in that order leave 5: successes never overwrite, and neither do later
  // failures.
  if (first == 0 && code != 0) first = code;
}
} // namespace

// The delegates are bound here but not yet subscribed, because the bus does not exist before
// createStores.
GameModule::GameModule() {
  m_raceFlowInitialiseDelegate.callback =
      MessageDelegate::Callback::fromMember(this, &GameModule::onRaceFlowInitialise);
  m_raceFlowUninitialiseDelegate.callback =
      MessageDelegate::Callback::fromMember(this, &GameModule::onRaceFlowUninitialise);
  // The latest module constructed becomes the instance, replacing an earlier one.
  g_instance = this;
}

// Calling shutdown here costs nothing if the engine has already done it: it returns at once when
// the system list is gone.
GameModule::~GameModule() {
  (void)shutdown();
  // compare_exchange_strong needs a variable it can write to, since on a mismatch it stores the
  // value it found there.
  GameModule* self = this;
  // Clears the instance only while it is still this module; one constructed later keeps its place.
  g_instance.compare_exchange_strong(self, nullptr);
}

GameModule* GameModule::getInstance() { return g_instance; }

// Has to be called before initialise, which reads the flag once near its end.
void GameModule::setWaitForGameValues(bool wait) { g_waitForGameValues = wait; }

// Null until createStores has made its last store, and again after destroyStores, hence the tests
// at the callers.
MessageSystem* GameModule::getMessageSystem() const {
  return m_storeLocalPublishers != nullptr ? m_storeLocalPublishers->getMessageSystem() : nullptr;
}

// Stops at the first required module that is absent, leaving the later entries unfilled; an absent
// optional module leaves a null entry and the search goes on.
KtErrorCode GameModule::resolveModules(KtModuleSystem* system) {
  for (uint32_t i = 0; i < kModuleCount; ++i) {
    const ModuleLookup& lookup = kModuleLookups[i];
    KtModule* found = system->findModule(lookup.name);
    // A module of the right name but another class counts as missing, so a non-null entry is known
    // to be of the type its row names.
    if (found != nullptr && !KtObjectTypeInfo::isA(found->getType(), lookup.type)) found = nullptr;
    m_modules[i] = found;
    if (found == nullptr && lookup.required)
      return KT_FAIL(KtErr::kInvalid, "GameModule: required module \"%s\" (%s) is missing or of another class",
                     lookup.name, lookup.type->fullName);
  }
  KtLog::outputArgs("GAME", "GameModule: %u engine modules resolved%s%s\n", static_cast<unsigned>(kModuleCount),
                    m_modules[kKtDebugOSDModule] == nullptr ? " (no DebugOSD)" : "",
                    m_modules[kKtPropertiesModule] == nullptr ? " (no Properties)" : "");
  return 0;
}

// The early returns cover what nothing else can do without: the pool and the system list. After
// them each step runs even if an earlier one failed, and the first failure is returned. A non-zero
// result therefore does not mean that nothing was built.
KtErrorCode GameModule::initialise() {
  KtApplicationModule* application = getKtApplicationModule();
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  m_heap = maps != nullptr ? maps->findPool("UPDATE", "UPDATE_TASK") : nullptr;
  KT_FAIL_IF(m_heap == nullptr, KtErr::kNoMemory, "GameModule: no pool UPDATE_TASK in memory map UPDATE");
  // The first m_heap is the pool the vector object is allocated from, the second is its
  // constructor's argument.
  m_systems = ktPoolNew<KtVector<SystemEntry>>(m_heap, m_heap);
  KT_FAIL_IF(m_systems == nullptr, KtErr::kNoMemory, "GameModule: cannot make the system list");
  // Not tested here: registerXmlAssets reports a null factory, and the remaining steps still run.
  m_xmlAssetFactory = ktPoolNew<KtXmlAssetFactory>(m_heap, m_heap, m_heap, kXmlReaderWorkSize);
  KtErrorCode first = m_systems->setCapacity(0, KtVector<SystemEntry>::kUnbounded);
  // The result is judged later, when addExitHandler casts the object behind the handle.
  KtObjectDirectory::findByName(m_worldMessages, "WorldMessages");
  keepFirst(first, registerXmlAssets());
  // Must precede createSystems and subscribeRaceFlow: the systems come after the stores, and the
  // bus is made by the last store.
  keepFirst(first, createStores(maps));
  keepFirst(first, createSystems());
  NetworkTimeRequest::configure(application != nullptr ? application->getConfigStore() : nullptr);
  keepFirst(first, addExitHandler());
  keepFirst(first, registerStates());
  keepFirst(first, subscribeRaceFlow());
  initialiseStoresAndSystems();
  DebugDashboard::get();
  registerMemoryWarningListener();
  // With no game-value database to wait for, activation is requested now and happens in the first
  // updateStep. If a database exists, its readiness makes the request instead.
  if (!g_waitForGameValues && GameValueDatabase::instance() == nullptr) m_activatePending = 1;
  if (first != 0) KtLog::outputArgs("GAME", "GameModule: initialised with failures, first %s\n", KtError::name(first));
  return first;
}

// Gives the storage side the factory for XML assets. Without a registry this is a success, not a
// failure.
KtErrorCode GameModule::registerXmlAssets() {
  KT_FAIL_IF(m_xmlAssetFactory == nullptr, KtErr::kNoMemory, "GameModule: cannot make the XML asset factory");
  KtApplicationModule* application = getKtApplicationModule();
  auto* storage = application != nullptr ? dynamic_cast<KtStorageSystem*>(application->getStorageSystem()) : nullptr;
  KtDSTAssetTypeRegistry* registry = storage != nullptr ? storage->getAssetTypeRegistry() : nullptr;
  if (registry == nullptr) {
    // A game run without the asset side (no bundles can be loaded) needs no factory.
    KtLog::outputArgs("GAME", "GameModule: no asset-type registry, \"KXML\" not registered\n");
    return 0;
  }
  if (KtErrorCode code = registry->registerAssetType(m_xmlAssetFactory, KtXmlAssetFactory::kTypeCode))
    return KT_FAIL(code, "GameModule: cannot register the asset type \"KXML\"");
  // Kept only after a successful registration, so a non-null m_assetTypes tells
  // unregisterXmlAssets that there is something to undo.
  m_assetTypes = registry;
  return 0;
}

// The registry was given the factory's pointer, so the registration is removed before the factory
// is freed. A factory that was never registered is still freed.
void GameModule::unregisterXmlAssets() {
  if (m_assetTypes != nullptr) {
    if (KtErrorCode code = m_assetTypes->unregisterAssetType(m_xmlAssetFactory))
      (void)KT_FAIL(code, "GameModule: cannot unregister the asset type \"KXML\"");
  }
  m_assetTypes = nullptr;
  ktPoolDelete(m_heap, m_xmlAssetFactory);
  m_xmlAssetFactory = nullptr;
}

// Each store is handed m_dataStores, the list that later drives initialise, activation and
// shutdown, so the order of these lines is the order of all those passes.
KtErrorCode GameModule::createStores(KtMemoryMapManager* maps) {
  KtApplicationModule* application = getKtApplicationModule();
  // The application is used without a test because initialise has already returned if it was null:
  // no application means no maps, and no maps means no pool.
  m_storeGvdb = ktPoolNew<GameDataStoreGVDB>(m_heap, this, &m_dataStores, maps, application->getWorkerMap(),
                                             application->getConfigStore());
  m_storeAnalytics = ktPoolNew<GameDataStoreAnalytics>(m_heap, this, &m_dataStores);
  m_storeLocalNotifications = ktPoolNew<LocalNotificationsDataStore>(m_heap, this, &m_dataStores);
  m_storeAppRater = ktPoolNew<GameDataStoreAppRater>(m_heap, this, &m_dataStores);
  m_storePerks = ktPoolNew<GameDataStorePerksDatabase>(m_heap, this, &m_dataStores);
  m_storeDatabases = ktPoolNew<GameDataStoreDatabases>(m_heap, this, &m_dataStores, maps);
  m_storeNews = ktPoolNew<GameDataStoreQuorvelNews>(m_heap, this, &m_dataStores);
  KtIAllocPool* busPool = maps->findPool("UPDATE", "RACE_DATA");
  // Returning here leaves the earlier stores in the list; they are still initialised, and freed at
  // shutdown.
  KT_FAIL_IF(busPool == nullptr, KtErr::kNoMemory, "GameModule: no pool RACE_DATA in memory map UPDATE");
  m_storeLocalPublishers = ktPoolNew<GameDataStoreLocalPublishers>(m_heap, this, &m_dataStores, busPool);
  // One count stands in for a null test of each pointer: seven stores above plus the publishers
  // store make 8. The bus is tested separately, since its store can exist without it.
  KT_FAIL_IF(m_dataStores.count() != 8 || getMessageSystem() == nullptr, KtErr::kNoMemory,
             "GameModule: only %u of 8 data stores made", m_dataStores.count());
  return 0;
}

template <class T>
KtErrorCode GameModule::createSystem(T*& slot, const char* name) {
  // A game area's installed maker makes the system (a system of the framework's type may be the
  // area's refinement of it); else a plain system, or the framework's own, holds its place.
  const GameAreaSystemMaker* maker = GameAreaSystems::find(name);
  // For the plain base type any maker's product fits, so no class check or cast is needed.
  if constexpr (std::is_same_v<T, GameSubsystem>) {
    slot = maker != nullptr ? maker->make(m_heap) : ktPoolNew<GameSubsystem>(m_heap);
  } else if (maker != nullptr) {
    GameSubsystem* made = maker->make(m_heap);
    // The static_cast below is valid only for a T or a class derived from it. A product of another
    // class is freed and the slot is left as it was.
    if (made != nullptr && !KtObjectTypeInfo::isA(made->getType(), &T::s_typeInfo)) {
      ktPoolDelete(m_heap, made);
      return KT_FAIL(KtErr::kInvalid, "GameModule: the maker of system %s made another class", name);
    }
    // A null from the maker passes through here and is reported by the test after the branches.
    slot = static_cast<T*>(made);
  } else {
    slot = ktPoolNew<T>(m_heap);
  }
  KT_FAIL_IF(slot == nullptr, KtErr::kNoMemory, "GameModule: cannot make system %s", name);
  GameSubsystem* system = slot;
  // Set before listing, so a system that fails to be listed has its owner too.
  system->owner = this;
  // A system that cannot be listed stays reachable through its pointer but is never driven.
  KT_FAIL_IF(m_systems->append(SystemEntry{system, name}) != 0, KtErr::kNoMemory,
             "GameModule: cannot list system %s", name);
  return 0;
}

// Appends to the end of the list, so the system is updated after those already there and shut down
// before them. Once listed it belongs to this module, and destroySystems frees it to m_heap, so it
// must have been allocated there. If the append fails, the caller keeps it and its owner is
// unchanged. Initialise is called only by the pass in initialiseStoresAndSystems, so a system
// added later does not get that call from here.
KtErrorCode GameModule::addSystem(GameSubsystem* system, const char* name) {
  KT_FAIL_IF(m_systems == nullptr, KtErr::kInvalid, "GameModule: system %s added before initialise", name);
  if (KtErrorCode code = m_systems->append(SystemEntry{system, name})) return code;
  system->owner = this;
  return 0;
}

KtErrorCode GameModule::createSystems() {
  KtErrorCode first = 0;
// A system goes by its type's name, unless several places share its type (a game area's plain
// GameSubsystem, the race systems' base, the start sequences' base, the unlock system's base):
// then by its own.
#define GAME_MODULE_CREATE(Type, Name)                                                                      \
  keepFirst(first, createSystem(m_##Name, std::is_same_v<Type, GameSubsystem> ||                             \
                                                  std::is_same_v<Type, RaceGameSubsystem> ||                 \
                                                  std::is_same_v<Type, RaceStartSequenceGameSubsystem> ||    \
                                                  std::is_same_v<Type, UnlockSystemBase>                     \
                                              ? #Name                                                        \
                                              : #Type));
  // The order of this list is the order of creation, initialise, activation and update, and in
  // reverse that of shutdown. The chosen name also looks up the area's maker, so it has to match
  // the string passed to GameAreaSystems::install exactly; otherwise the framework makes its own
  // object for that place.
  GAME_MODULE_SYSTEMS(GAME_MODULE_CREATE)
#undef GAME_MODULE_CREATE
  return first;
}

KtErrorCode GameModule::addExitHandler() {
  // An empty handle and an object that is no message target both end as null here and fail the
  // next test.
  auto* target = dynamic_cast<KtMessageTarget*>(m_worldMessages.get());
  KT_FAIL_IF(target == nullptr, KtErr::kFailed, "GameModule: no message target \"WorldMessages\"");
  if (KtErrorCode code = target->addHandler("exitNow", this, &GameModule::onExitNow))
    return KT_FAIL(code, "GameModule: cannot add the \"exitNow\" handler");
  // Tells shutdown that there is a handler to remove.
  m_exitHandlerAdded = true;
  return 0;
}

// A state that cannot be registered does not keep the following ones from being tried; the first
// failure is returned.
KtErrorCode GameModule::registerStates() {
  struct Registration {
    const char* name;
    KtFlowStateFactory factory;
  };
  const Registration states[] = {{"StateApp", &makeState<StateApp>},
                                 {"StateBoot", &makeState<StateBoot>},
                                 {"StateSetup", &makeState<StateSetup>},
                                 {"StateRace", &makeState<StateRace>},
                                 {"StateLoading", &makeState<StateLoading>}};
  KtFlowModule* flow = getKtFlowModule();
  KtFlowStateMachine* machine = flow != nullptr ? flow->getStateMachine() : nullptr;
  KT_FAIL_IF(machine == nullptr, KtErr::kMissingObject, "GameModule: no state machine");
  KtErrorCode first = 0;
  for (const Registration& state : states) {
    if (KtErrorCode code = machine->registerState(KtInternedName::intern(state.name), state.factory))
      keepFirst(first, KT_FAIL(code, "GameModule: cannot register the state %s", state.name));
  }
  return first;
}

// The bus is given pointers to delegates that are members of this module, so shutdown must
// unsubscribe them while both still exist. The second subscription is tried even if the first
// fails.
KtErrorCode GameModule::subscribeRaceFlow() {
  MessageSystem* bus = getMessageSystem();
  KT_FAIL_IF(bus == nullptr, KtErr::kMissingObject, "GameModule: no message bus");
  KtErrorCode first = bus->subscribe("RACE_FLOW_INITIALISE", &m_raceFlowInitialiseDelegate);
  keepFirst(first, bus->subscribe("RACE_FLOW_UNINITIALISE", &m_raceFlowUninitialiseDelegate));
  return first;
}

// Stores go through two full passes, so each store's postInitialise can count on all stores having
// been through initialise. Systems get both calls back to back instead: system 2's initialise runs
// after system 1's postInitialise. Failures are logged and do not reach initialise's result.
void GameModule::initialiseStoresAndSystems() {
  uint32_t index = 0;
  for (GameDataStore* store = m_dataStores.head(); store != nullptr; store = store->next, ++index) {
    if (KtErrorCode code = store->initialise())
      KtLog::outputArgs("GAME", "GameModule: store %u initialise failed (%s)\n", index + 1, KtError::name(code));
    // Set after a failure as well: the flag records that the call was made, not that it succeeded.
    store->flags |= GameDataStore::kInitialised;
  }
  for (GameDataStore* store = m_dataStores.head(); store != nullptr; store = store->next) {
    if (KtErrorCode code = store->postInitialise())
      KtLog::outputArgs("GAME", "GameModule: store postInitialise failed (%s)\n", KtError::name(code));
    store->flags |= GameDataStore::kPostInitialised;
  }
  KtLog::outputArgs("GAME", "GameModule: %u data stores initialised\n", m_dataStores.count());
  for (uint32_t i = 0; i < m_systems->count(); ++i) {
    const SystemEntry& entry = (*m_systems)[i];
    const KtErrorCode init = entry.system->initialise();
    const KtErrorCode post = entry.system->postInitialise();
    KtLog::outputArgs("GAME", "GameModule: system %u %s initialised%s\n", i + 1, entry.name,
                      init != 0 || post != 0 ? " with a failure" : "");
  }
}

void GameModule::memoryWarningTrampoline() {
  if (GameModule* game = getInstance()) game->onMemoryWarning();
}

void GameModule::registerMemoryWarningListener() {
  // The application lists listeners for its lifetime; the trampoline reaches whichever game
  // module exists when a warning comes, so none is ever called after its destruction.
  static bool registered = false;
  // The static flag outlives the module, so a second GameModule in the same process does not add a
  // second listener.
  KtApplication* app = KtApplication::get();
  if (registered || app == nullptr) return;
  // Stays false if adding fails, so the next module's initialise tries again.
  registered = app->addMemoryWarningListener(KtApplication::PlainListener::fromFunction(&memoryWarningTrampoline)) == 0;
}

// Only leaves a request for the next updateStep; several requests before that frame become a
// single activation.
void GameModule::onGameValuesLoaded() { m_activatePending = 1; }

// The systems hear of the warning in updateStep, after their updates, not inside this call.
void GameModule::onMemoryWarning() { m_memoryWarningPending = 1; }

// Stores come first, so systems activate after every store's activate has been called. Results are
// ignored, and kActivated is set whatever the store answered.
void GameModule::activateAll() {
  for (GameDataStore* store = m_dataStores.head(); store != nullptr; store = store->next) {
    (void)store->activate();
    store->flags |= GameDataStore::kActivated;
  }
  for (uint32_t i = 0; i < m_systems->count(); ++i) (*m_systems)[i].system->activate();
  DebugDashboard::get().activate();
  KtLog::outputArgs("GAME", "GameModule: %u stores and %u systems activated\n", m_dataStores.count(),
                    m_systems->count());
}

void GameModule::updateSystems() {
  GameProfiler::beginSample("GameModule");
  // Systems may be added while the pass runs: the end is read again after every call.
  for (uint32_t i = 0; i < m_systems->count(); ++i) {
    // Copied out of the list before the call: a system added during update may make the vector
    // move its entries, and a reference into it would then dangle.
    GameSubsystem* system = (*m_systems)[i].system;
    // While the clock is paused, only enabled systems with runWhenPaused are updated. A failing
    // update does not stop the pass.
    if (system->enabled && (!m_clock.paused || system->runWhenPaused)) (void)system->update(m_clock.dt);
  }
  GameProfiler::endSample();
}

KtErrorCode GameModule::updateStep(const KtFrameTime& time) {
  // Covers frames before initialise and after shutdown, when there is nothing to drive.
  if (m_systems == nullptr) return 0;
  // The game-value database's readiness answers true exactly once.
  GameValueDatabase* values = GameValueDatabase::instance();
  if (values != nullptr && values->getReadiness().takeActivationRequest()) m_activatePending = 1;
  // The exchange clears the flag before activateAll runs, so a request raised during activation is
  // kept for the next frame instead of being wiped.
  if (m_activatePending.exchange(0) != 0) activateAll();
  // Comes before everything that reads m_clock.dt or its pause state, so all of it sees this
  // frame's values.
  m_clock.update(time);
  // Takes the real delta, not the game clock's dt, together with the wall time or -1.
  NetworkSynchronizedClock::get().update(time.realDelta, wallSecondsForClock());
  if (m_NetRateLimitManager != nullptr) m_NetRateLimitManager->tick(m_clock.dt);
  updateSystems();
  // Kart states written this frame leave without waiting for the transport's pace.
  if (m_NetRateLimitManager != nullptr) m_NetRateLimitManager->flushIfRequested();
  DebugDashboard::get().update();
  UiScript::pump();
  MenuPageHistory::instance().driveBootBatches(m_FileGroupSystem);
  // Taken after the update pass; a warning that arrives during the loop raises the flag again for
  // the next frame.
  if (m_memoryWarningPending.exchange(0) != 0) {
    for (uint32_t i = 0; i < m_systems->count(); ++i) (*m_systems)[i].system->onMemoryWarning();
  }
  return 0;
}

KtErrorCode GameModule::synchronise() {
  // The pointer is null if the system was never made and again after destroySystems.
  if (m_GameProfilerSystem != nullptr) (void)m_GameProfilerSystem->synchronise();
  return 0;
}

void GameModule::onRaceFlowInitialise(MessageRecord* record) {
  (void)record;
  m_raceFlowInitialised = 1;
}

void GameModule::onRaceFlowUninitialise(MessageRecord* record) {
  (void)record;
  m_raceFlowInitialised = 0;
}

// Ends a running race flow by posting the same message that onRaceFlowUninitialise listens for.
// Does nothing if no flow is running, so repeated exits post once.
void GameModule::uninitialiseRaceFlow() {
  MessageSystem* bus = getMessageSystem();
  if (!m_raceFlowInitialised || bus == nullptr) return;
  // Cleared before posting, so a handler that comes back into this method returns at once instead
  // of posting again.
  m_raceFlowInitialised = 0;
  // Raised just around the post, which lets a handler running inside it tell an exit from an
  // ordinary end of the flow.
  if (m_RaceManagerSystem != nullptr) m_RaceManagerSystem->raceExit = 1;
  MessageRecord record;
  bus->post(&record, "RACE_FLOW_UNINITIALISE", sizeof(MessageRecord));
  if (m_RaceManagerSystem != nullptr) m_RaceManagerSystem->raceExit = 0;
}

int32_t GameModule::onExitNow(KtMessage* message) {
  (void)message;
  KtLog::outputArgs("GAME", "GameModule: exitNow: unloading batch %d%s\n", kSharedRaceBatch,
                    m_raceFlowInitialised ? ", ending the race flow" : "");
  // The shared batch is unloaded whether or not a race flow is running; the flow is ended
  // afterwards.
  if (m_FileGroupSystem != nullptr) m_FileGroupSystem->unloadBatch(kSharedRaceBatch);
  uninitialiseRaceFlow();
  return 0;
}

// Compares addresses and never looks into the system. The list itself must exist.
bool GameModule::isListed(const GameSubsystem* system) const {
  for (uint32_t i = 0; i < m_systems->count(); ++i)
    if ((*m_systems)[i].system == system) return true;
  return false;
}

void GameModule::destroySystems() {
  // A system that could not be listed was never driven, but it is still freed.
#define GAME_MODULE_FREE_UNLISTED(Type, Name)                                                               \
  if (m_##Name != nullptr && !isListed(m_##Name)) ktPoolDelete(m_heap, m_##Name);
  // Has to run before the loop below: it needs the full list to tell the unlisted systems apart,
  // and the loop frees the listed ones that these members still point to. Unlisted systems are
  // freed without a shutdown call.
  GAME_MODULE_SYSTEMS(GAME_MODULE_FREE_UNLISTED)
#undef GAME_MODULE_FREE_UNLISTED
  for (uint32_t i = m_systems->count(); i-- > 0;) {
    // The reference stays valid through the delete, which frees the system and not the list entry,
    // and entries are dropped together by clear.
    const SystemEntry& entry = (*m_systems)[i];
    if (KtErrorCode code = entry.system->shutdown())
      (void)KT_FAIL(code, "GameModule: system %s shut down with a failure", entry.name);
    KtLog::outputArgs("GAME", "GameModule: system %u %s shut down\n", i + 1, entry.name);
    ktPoolDelete(m_heap, entry.system);
  }
  m_systems->clear();
#define GAME_MODULE_CLEAR(Type, Name) m_##Name = nullptr;
  // Each named pointer is reset, so null tests elsewhere, such as the one in synchronise, hold
  // once the systems are gone.
  GAME_MODULE_SYSTEMS(GAME_MODULE_CLEAR)
#undef GAME_MODULE_CLEAR
}

void GameModule::destroyStores() {
  uint32_t index = m_dataStores.count();
  // Takes the last store each time until the list is empty. This relies on a store leaving the
  // list when it is destroyed; otherwise tail would return the same one again.
  while (GameDataStore* store = m_dataStores.tail()) {
    (void)store->shutdown();
    store->flags &= static_cast<uint8_t>(~GameDataStore::kPostInitialised);
    // After shutdown, so the GVDB store's factory leaves the registry before the database goes.
    if (KtErrorCode code = store->terminate()) (void)KT_FAIL(code, "GameModule: store %u terminate failed", index);
    // Counts down from the number of stores: eight stores are logged as 8 to 1, matching the
    // numbers used at initialise.
    KtLog::outputArgs("GAME", "GameModule: store %u shut down\n", index--);
    ktPoolDelete(m_heap, store);
  }
  m_storeGvdb = nullptr;
  m_storeAnalytics = nullptr;
  m_storeLocalNotifications = nullptr;
  m_storeAppRater = nullptr;
  m_storePerks = nullptr;
  m_storeDatabases = nullptr;
  m_storeNews = nullptr;
  m_storeLocalPublishers = nullptr;
}

KtErrorCode GameModule::shutdown() {
  // A null list means initialise never got that far or shutdown has already run, so a repeated
  // call succeeds without doing anything.
  if (m_systems == nullptr) return 0;
  if (MessageSystem* bus = getMessageSystem()) {
    // Comes before destroyStores, which destroys the bus.
    bus->unsubscribe(m_raceFlowInitialiseDelegate.hash, &m_raceFlowInitialiseDelegate);
    bus->unsubscribe(m_raceFlowUninitialiseDelegate.hash, &m_raceFlowUninitialiseDelegate);
  }
  KtErrorCode result = 0;
  if (m_exitHandlerAdded) {
    auto* target = dynamic_cast<KtMessageTarget*>(m_worldMessages.get());
    if (target != nullptr) target->removeHandler("exitNow", KtMessageHandler::fromMember(this, &GameModule::onExitNow));
    else result = KT_FAIL(KtErr::kFailed, "GameModule: \"WorldMessages\" is gone");
    // Cleared even if the target has gone, as there is then nothing left to remove the handler
    // from.
    m_exitHandlerAdded = false;
  }
  m_worldMessages = KtObjectHandle();
  // the profile is saved as the program ends, while its players still exist
  PlayersSystem* players = getPlayersSystem();
  SaveSystem* saves = SaveSystem::get();
  // Saves only when a lead player exists. It must come before destroySystems, which frees the
  // systems.
  if (saves != nullptr && players != nullptr && players->getLeadPlayer() != nullptr) saves->save();
  // Systems go before stores, so a system's shutdown can still reach them.
  destroySystems();
  destroyStores();
  unregisterXmlAssets();
  ktPoolDelete(m_heap, m_systems);
  // Marks the module as shut down for updateStep and for a second shutdown.
  m_systems = nullptr;
  // Reports only a vanished message target; failures of single systems and stores are raised where
  // they happen and do not change this result.
  return result;
}
