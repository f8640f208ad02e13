// Start-up of the application object: system files, configuration, module system, memory
// maps, worker map, graphics, queues, time manager and tasks, in that order.
#include "base/app/kt_application.h"

#include "base/app/kt_app_tasks.h"
#include "base/app/kt_application_module.h"
#include "base/app/kt_igfx_system.h"
#include "base/app/kt_time_manager.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_buffer_stream.h"
#include "base/jobs/kt_worker_map.h"
#include "base/messaging/kt_message_broadcaster.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_object_directory.h"
#include "base/module/kt_module_system.h"
#include "base/thread/kt_thread.h"
#include "kt_system_file_reader.h"

#include <new>

namespace {
std::atomic<KtApplication*> g_application{nullptr};
std::atomic<KtApplication::TierQuery> g_tierQuery{nullptr};
std::atomic<bool> g_fixedStep{false};
std::atomic<bool> g_lockstepLoads{false};
KtEngineAreas g_areas;
KtGfxLaunchOptions g_gfxLaunchOptions;

void writeBanner() {
  char rule[78];
  for (int i = 0; i < 77; ++i) rule[i] = '-';
  rule[77] = 0;
  KtLog::output("%s\n", rule);
  KtLog::output("- Vyr Engine v%s\n", "2.5.0");
  KtLog::output("- Release Build\n");
  KtLog::output("%s\n", rule);
}

} // namespace

std::atomic<uint32_t> KtApplication::s_frameCount{0};
std::atomic<uint32_t> KtApplication::s_renderFrameCount{0};
std::atomic<uint32_t> KtApplication::s_updateFrameCount{0};

KtApplication::KtApplication() : KtMemorySystem(KtPoolParams("unknown")) {
  m_ownLifecycleListener = LifecycleListener::fromMember(this, &KtApplication::onOwnLifecycle);
  g_application = this;
}

KtApplication* KtApplication::get() { return g_application; }

void KtApplication::setTierQuery(TierQuery query) { g_tierQuery = query; }

void KtApplication::installAreas(const KtEngineAreas& areas) { g_areas = areas; }

void KtApplication::setFixedStep(bool on) { g_fixedStep = on; }
bool KtApplication::fixedStep() { return g_fixedStep; }
bool KtApplication::lockstepLoads() { return g_lockstepLoads; }
void KtApplication::setLockstepLoads(bool on) { g_lockstepLoads = on; }

void KtApplication::setGfxLaunchOptions(const KtGfxLaunchOptions& options) { g_gfxLaunchOptions = options; }

const KtGfxLaunchOptions& KtApplication::gfxLaunchOptions() { return g_gfxLaunchOptions; }

const KtEngineAreas& KtApplication::areas() { return g_areas; }

KtErrorCode KtApplication::createMemoryTracker(KtConfigStore* store) {
  if (g_areas.devtools == nullptr) {
    KtLog::outputArgs("ENGINE", "no allocation tracker in this build\n");
    return 0;
  }
  m_memoryTracker = g_areas.devtools->createTracker(*this, store, m_developerHostConnection);
  return m_memoryTracker != nullptr ? 0 : KtError::setLast(KtErr::kNoMemory);
}

int32_t KtApplication::performanceTier() {
  TierQuery query = g_tierQuery.load();
  return query != nullptr ? query() : 0;
}

template <class T>
void KtApplication::destroyFrom(KtIAllocPool* pool, T*& object) {
  ktPoolDelete(pool, object);
  object = nullptr;
}

void KtApplication::releaseStream(Stream*& stream) { destroyFrom<Stream>(this, stream); }

KtErrorCode KtApplication::loadDataFile(const char* path, Stream*& out) {
  KtFixedString<1024> first;
  KtFixedString<1024> second;
  (void)first.format("data_ios/%s", path);
  (void)second.format("data/%s", path);
  Stream* stream = ktPoolNew<Stream>(this, this);
  if (stream == nullptr) return KtError::setLast(KtErr::kNoMemory);
  KtErrorCode code = 0;
  {
    KtErrorScope scope;
    const KtErrorCode firstCode = stream->loadFile(first.c_str(), 1);
    const KtErrorCode secondCode = firstCode != 0 ? stream->loadFile(second.c_str(), 1) : 0;
    // A folder in the file's place is worth saying; everything else is "does not load".
    if (firstCode != 0 && secondCode != 0)
      code = firstCode == KtErr::kIsFolder || secondCode == KtErr::kIsFolder ? KtErr::kIsFolder : KtErr::kIoError;
  }
  if (code != 0) {
    releaseStream(stream);
    return code;
  }
  // The extra byte terminates the text.
  static_cast<uint8_t*>(stream->getData())[stream->getSize() - 1] = 0;
  out = stream;
  return 0;
}

void KtApplication::createListenerLists() {
  m_defaultsChangedListeners = ktPoolNew<KtVector<PlainListener>>(this, this);
  m_lifecycleListeners = ktPoolNew<KtVector<LifecycleListener>>(this, this);
  m_openUrlListeners = ktPoolNew<KtVector<UrlListener>>(this, this);
  m_screenChangeListeners = ktPoolNew<KtVector<ScreenListener>>(this, this);
  m_memoryWarningListeners = ktPoolNew<KtVector<PlainListener>>(this, this);
  // The lists have no maximum.
  // capacity 0 allocates nothing: cannot fail
  if (m_defaultsChangedListeners != nullptr) (void)m_defaultsChangedListeners->setCapacity(0, UINT32_MAX);
  // capacity 0 allocates nothing: cannot fail
  if (m_lifecycleListeners != nullptr) (void)m_lifecycleListeners->setCapacity(0, UINT32_MAX);
  // capacity 0 allocates nothing: cannot fail
  if (m_openUrlListeners != nullptr) (void)m_openUrlListeners->setCapacity(0, UINT32_MAX);
  // capacity 0 allocates nothing: cannot fail
  if (m_screenChangeListeners != nullptr) (void)m_screenChangeListeners->setCapacity(0, UINT32_MAX);
  // capacity 0 allocates nothing: cannot fail
  if (m_memoryWarningListeners != nullptr) (void)m_memoryWarningListeners->setCapacity(0, UINT32_MAX);
  // without it the application never hears that it went inactive
  if (m_lifecycleListeners != nullptr && m_lifecycleListeners->append(m_ownLifecycleListener) != 0)
    KtLog::warning("ENGINE", "no memory for the application's own lifecycle listener\n");
}

KtErrorCode KtApplication::loadSystemFiles() {
  Stream** required[] = {&m_applicationMapFile, &m_updateMapFile, &m_renderMapFile, &m_moduleMapFile};
  const char* requiredNames[] = {"system/memory_map_application.xml", "system/memory_map_update.xml",
                                 "system/memory_map_render.xml", "system/modules.xml"};
  m_moduleMapFile = nullptr;
  for (int i = 0; i < 4; ++i) {
    if (KtErrorCode code = loadDataFile(requiredNames[i], *required[i])) {
      m_stepFile = requiredNames[i];
      KtLog::outputArgs("ENGINE", "cannot load %s (code %d: %s)\n", requiredNames[i], code, KtError::text(code));
      return code;
    }
  }
  m_configFiles = ktPoolNew<KtVector<Stream*>>(this, this);
  if (m_configFiles != nullptr) (void)m_configFiles->setCapacity(0, UINT32_MAX);  // no maximum
  const char* configNames[] = {"system/config.xml", "system/config_platform.xml", "system/config_sku.xml",
                               "system/config_user.xml"};
  for (const char* name : configNames) {
    Stream* stream = nullptr;
    if (loadDataFile(name, stream) != 0) continue;  // configuration files are optional
    if (m_configFiles == nullptr || m_configFiles->append(stream) != 0) {
      KtError::setLast(KtErr::kNoMemory);
      releaseStream(stream);
    }
  }
  // system files are optional
  (void)loadDataFile("system/worker_map.xml", m_workerMapFile);
  // system files are optional
  (void)loadDataFile("system/boot_script.lua", m_bootScriptFile);
  return 0;
}

KtErrorCode KtApplication::buildConfigStore() {
  m_configStore = ktPoolNew<KtConfigStore>(this);
  KtErrorCode result = m_configStore == nullptr ? KtError::setLast(KtErr::kNoMemory) : m_configStore->create(this);
  bool loading = result == 0;
  const uint32_t count = m_configFiles != nullptr ? m_configFiles->count() : 0;
  for (uint32_t i = 0; i < count; ++i) {
    Stream*& file = (*m_configFiles)[i];
    if (loading) {
      KtSystemFileReader reader(file, 16384);
      // Later files override the keys of earlier ones; a failed load ends the loading.
      result = m_configStore->load(reader.reader());
      loading = result == 0;
      if (!loading) KtLog::warning("ENGINE", "configuration file %u does not load (code %d: %s)\n", i, result,
                                   KtError::text(result));
    }
    releaseStream(file);
  }
  destroyFrom(this, m_configFiles);
  return result;
}

void KtApplication::enterStep(int32_t number, const char* what) {
  m_step = number;
  m_stepName = what;
  m_stepFile = "";
  KtLog::outputArgs("ENGINE", "start-up step %d: %s\n", number, what);
}

KtErrorCode KtApplication::failStep(KtErrorCode code) {
  m_failure.step = m_step;
  m_failure.stepName = m_stepName;
  m_failure.file = m_stepFile;
  m_failure.code = code;
  KtLog::outputArgs("ENGINE", "start-up stopped at step %d (%s): code %d: %s\n", m_step, m_stepName, code,
                    KtError::text(code));
  return KtError::setLast(code);
}

KtErrorCode KtApplication::initialise(KtUpdateTask* updateTask, KtRenderTask* renderTask, int argc,
                                      const char* const* argv) {
  writeBanner();
  m_failure = StartupFailure{};
  m_exitRequested = false;
  clearRunFailure();
  enterStep(1, "banner");
  m_updateTask = updateTask;
  m_renderTask = renderTask;
  // a full store keeps the arguments taken so far; setLast has the code
  (void)m_argumentStore.addArguments(argc, argv);
  enterStep(2, "tasks and arguments");
  createListenerLists();
  enterStep(3, "listener lists");
  enterStep(4, "platform early hook");  // nothing to do on this platform
  enterStep(5, "system files");
  if (KtErrorCode code = loadSystemFiles()) return failStep(code);
  enterStep(6, "configuration store");
  // a file that does not load was logged; start-up goes on with the keys read
  (void)buildConfigStore();
  enterStep(7, "update thread");
  if (performanceTier() != 0) {
    bool ownThread = true;
    // a missing or bad key leaves the default
    if (m_configStore != nullptr) (void)m_configStore->getBool("Threads.updateThread", ownThread, true);
    if (ownThread) {
      m_updateThread = ktPoolNew<KtThread>(this, KtThread::kUpdateTaskName, 0x31000u);
    } else {
      m_updateInline = 1;
    }
  }
  enterStep(8, "module system");
  if (KtErrorCode code = createModuleSystem()) return failStep(code);
  enterStep(9, "memory maps");
  if (KtErrorCode code = setUpMemoryMaps()) return failStep(code);
  enterStep(10, "platform hook after the memory maps");  // nothing to do on this platform
  enterStep(11, "trace output");
  if (g_areas.devtools != nullptr && m_applicationPool != nullptr) {
    // A trace output that cannot start leaves the log local; start-up goes on without it.
    (void)g_areas.devtools->initialiseTrace(*m_applicationPool, m_developerHostConnection, moduleConfigStore());
  }
  enterStep(12, "worker map");
  if (KtErrorCode code = buildWorkerMap()) return failStep(code);
  enterStep(13, "graphics system");
  // no graphics leaves the program headless; the cause was already reported
  (void)setUpGfxDevice();
  enterStep(14, "application queue");
  if (KtErrorCode code = setUpMessageQueue()) return failStep(code);
  enterStep(15, "modules");
  if (KtErrorCode code = setUpConsole()) return failStep(code);
  if (KtErrorCode code = startModules()) return failStep(code);
  enterStep(16, "time manager");
  if (KtErrorCode code = createTimeManager()) return failStep(code);
  enterStep(17, "console commands");
  if (KtErrorCode code = registerConsoleCommands()) return failStep(code);
  enterStep(18, "update processor");
  int32_t core = 2;
  // a missing or bad key leaves the default
  if (m_configStore != nullptr) (void)m_configStore->getInt("Threads.updateProcessor", core, 2);
  // placement is a hint: the thread runs wherever the system puts it
  if (m_updateThread != nullptr) (void)m_updateThread->setCore(core);
  enterStep(19, "tasks");
  if (KtErrorCode code = initialiseTasks()) return failStep(code);
  return 0;
}

KtApplication::~KtApplication() {
  if (m_updateThread != nullptr) {
    // The thread's loop ends on its stop signal and shuts the update task down itself.
    // An idle thread has nothing to finish (and may never have run: its finished signal is clear).
    if (m_updateThread->getState() != KtThread::kIdle && m_updateThread->requestStop() == 0) {
      // An endless wait ends only when signalled; an inert object was reported when it was made.
      (void)m_updateThread->wait(UINT32_MAX);  // without a time-out the wait only ends signalled
    }
  } else if (m_updateTask != nullptr && m_updateTask->application() == this) {
    (void)m_updateTask->shutdown();  // tear-down goes on whatever a part answers
  }
  // Tasks handed to a later application are that one's to shut down.
  // tear-down goes on whatever a part answers
  if (m_renderTask != nullptr && m_renderTask->application() == this) (void)m_renderTask->shutdown();
  shutdownConsole();
  // The modules of the update thread are shut down there, so the thread goes after them.
  if (m_moduleSystem != nullptr) (void)m_moduleSystem->shutdown();  // tear-down goes on whatever a part answers
  destroyFrom(this, m_moduleSystem);
  destroyFrom<KtThread>(this, m_updateThread);
  destroyFrom(m_applicationPool, m_workerMap);
  destroyFrom(m_applicationPool, m_timeManager);
  destroyFrom(m_applicationPool, m_messageTarget);
  destroyFrom(m_applicationPool, m_broadcaster);
  if (m_gfxSystem != nullptr) m_gfxSystem->destroy();
  m_gfxSystem = nullptr;
  Stream** streams[] = {&m_applicationMapFile, &m_updateMapFile, &m_renderMapFile, &m_moduleMapFile,
                        &m_workerMapFile, &m_bootScriptFile};
  for (Stream** stream : streams) releaseStream(*stream);
  if (m_configFiles != nullptr) {
    for (Stream*& file : *m_configFiles) releaseStream(file);
    destroyFrom(this, m_configFiles);
  }
  destroyFrom(this, m_configStore);
  destroyFrom(this, m_defaultsChangedListeners);
  destroyFrom(this, m_lifecycleListeners);
  destroyFrom(this, m_openUrlListeners);
  destroyFrom(this, m_screenChangeListeners);
  destroyFrom(this, m_memoryWarningListeners);
  if (m_ownsDirectory && KtObjectDirectory::shutdown() != 0) {
    // Something still holds a name: keep the maps' memory rather than leave the directory dangling.
    KtLog::outputArgs("ENGINE", "objects are still registered at shutdown: the memory maps stay\n");
    m_memoryMapManager = nullptr;
  }
  destroyFrom(this, m_memoryMapManager);
  if (m_memoryTracker != nullptr && g_areas.devtools != nullptr)
    g_areas.devtools->destroyTracker(m_memoryTracker, *this);
  KtApplication* self = this;
  g_application.compare_exchange_strong(self, nullptr);
}
