// Start-up steps of the application that build on the system files: module system, memory
// maps, worker map, graphics system, queues, time manager, console and tasks.
#include "base/app/kt_application.h"

#include "base/app/kt_app_messages.h"
#include "base/app/kt_app_tasks.h"
#include "base/app/kt_application_module.h"
#include "base/app/kt_igfx_system.h"
#include "base/app/kt_time_manager.h"
#include "base/app/kt_world_message_dispatcher_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_buffer_stream.h"
#include "base/jobs/kt_worker_map.h"
#include "base/messaging/kt_message_broadcaster.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_object_directory.h"
#include "base/module/kt_boot_script_module.h"
#include "base/module/kt_module.h"
#include "base/module/kt_module_system.h"
#include "base/thread/kt_thread.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "kt_system_file_reader.h"

#include <new>

namespace {
alignas(16) uint8_t g_fakeVirtualRegion[16];

// The "UPDATE" map's load, handed to the update thread (its entry takes only an integer).
struct UpdateMapJob {
  KtMemoryMapManager* manager = nullptr;
  KtIXmlReader* reader = nullptr;
  uintptr_t trackingHook = 0;
  const char* source = nullptr;
  KtErrorCode result = 0;
};
UpdateMapJob g_updateMapJob;


} // namespace

KtApplicationModule* KtApplication::findApplicationModule() const {
  KtModule* module = m_moduleSystem != nullptr ? m_moduleSystem->findModule("Application") : nullptr;
  if (module == nullptr || !KtObjectTypeInfo::isA(module->getType(), &KtApplicationModule::s_typeInfo)) return nullptr;
  return static_cast<KtApplicationModule*>(module);
}

KtConfigStore* KtApplication::moduleConfigStore() const {
  KtApplicationModule* module = findApplicationModule();
  return module != nullptr ? module->getConfigStore() : nullptr;
}

KtErrorCode KtApplication::parseModuleMap() {
  KtSystemFileReader file(m_moduleMapFile, 8192);
  KtXmlDocument document(file.pool(), file.reader(), 8192);
  if (KtErrorCode code = document.getLoadResult()) return code;
  return m_moduleSystem->parse(document.getRootElement());
}

KtErrorCode KtApplication::createModuleSystem() {
  m_moduleSystem = ktPoolNew<KtModuleSystem>(this, this);
  if (m_moduleSystem == nullptr) return KtError::setLast(KtErr::kNoMemory);
  m_stepFile = "system/modules.xml";
  const KtErrorCode parsed = parseModuleMap();
  if (parsed != 0) {
    // Start-up goes on with whatever modules were read.
    KtLog::outputArgs("ENGINE", "the module map does not parse (code %d: %s)\n", parsed, KtError::text(parsed));
    // setLast answers the code it was given
    (void)KtError::setLast(KtErr::kFailed);
    m_moduleMapFailed = true;
  }
  releaseStream(m_moduleMapFile);
  if (KtErrorCode code = m_moduleSystem->start(m_updateThread)) {
    KtLog::outputArgs("ENGINE", "the module system does not start cleanly (code %d: %s)\n", code, KtError::text(code));
    // 1 only says that a module named by the map was not made (its type unknown, already
    // reported as 88): the others run, as they do after a broken map.
    if (code != KtErr::kNotAllowed) return code;
  }
  uint32_t made = 0;
  for (const KtModuleSystem::ModulePlan& plan : m_moduleSystem->getModulePlans()) made += plan.module != nullptr ? 1 : 0;
  if (made == 0) {
    // Nothing would run: a map that yields no module stops start-up here.
    KtLog::outputArgs("ENGINE", "the module map yields no module\n");
    return KtError::setLast(parsed != 0 ? parsed : KtErr::kMissingObject);
  }
  if (KtApplicationModule* module = findApplicationModule()) {
    module->setConfigStore(m_configStore);
    module->setArguments(&m_argumentStore);
  }
  return 0;
}

int32_t KtApplication::loadUpdateMapOnThread(KtSignal* stopSignal, int32_t argument) {
  (void)stopSignal;
  (void)argument;
  UpdateMapJob& job = g_updateMapJob;
  job.result = job.manager->loadMap(*job.reader, job.trackingHook, 1, job.source);
  return 0;
}

KtErrorCode KtApplication::loadMemoryMaps() {
  KtErrorCode result = 0;
  struct Load {
    Stream*& file;
    uint32_t index;
    const char* name;
  } loads[] = {{m_applicationMapFile, 0, "system/memory_map_application.xml"},
               {m_renderMapFile, 2, "system/memory_map_render.xml"},
               {m_updateMapFile, 1, "system/memory_map_update.xml"}};
  for (Load& load : loads) {
    KtSystemFileReader file(load.file, 16384);
    KtXmlReader& reader = file.reader();
    const uintptr_t hook = reinterpret_cast<uintptr_t>(m_memoryTracker);
    KtErrorCode code = 0;
    if (load.index == 1 && m_updateThread != nullptr) {
      // The update thread owns the pools of its map, so they are made there.
      g_updateMapJob = {m_memoryMapManager, &reader, hook, load.name, 0};
      code = m_updateThread->start(&KtApplication::loadUpdateMapOnThread, 0);
      if (code == 0) {
        // An endless wait ends only when signalled; an inert object was reported when it was made.
        (void)m_updateThread->wait(UINT32_MAX);  // without a time-out the wait only ends signalled
        code = g_updateMapJob.result;
      }
    } else {
      code = m_memoryMapManager->loadMap(reader, hook, load.index, load.name);
    }
    if (code != 0) {
      // Every map is attempted; the last failure wins.
      result = code;
      m_stepFile = load.name;
      KtLog::outputArgs("ENGINE", "%s does not load (code %d: %s)\n", load.name, code, KtError::text(code));
    }
    releaseStream(load.file);
  }
  return result;
}

KtErrorCode KtApplication::setUpMemoryMaps() {
  KtConfigStore* store = moduleConfigStore();
  m_memoryTracker = nullptr;
  bool trackerActive = false;
  bool discConfig = false;
  if (store != nullptr) {
    (void)store->getBool("MemoryTracker.active", trackerActive, false);  // a missing or bad key leaves the default
    // a missing or bad key leaves the default
    (void)store->getBool("Storage.StorageManager.discConfig", discConfig, false);
  }
  if (trackerActive && !discConfig) {
    if (KtErrorCode code = createMemoryTracker(store)) return code;
  }
  KtErrorCode result = 0;
  m_memoryMapManager = ktPoolNew<KtMemoryMapManager>(this);
  if (m_memoryMapManager == nullptr) {
    result = KtError::setLast(KtErr::kNoMemory);
  } else {
    if (KtApplicationModule* module = findApplicationModule()) module->setMemoryMapManager(m_memoryMapManager);
    m_memoryMapManager->setCallbacks({}, {});
    result = m_memoryMapManager->init(g_fakeVirtualRegion, 1);
    if (KtErrorCode code = loadMemoryMaps()) result = code;
  }
  KtIAllocPool* generic = nullptr;
  KtIAllocPool* storage = nullptr;
  if (m_memoryMapManager != nullptr) {
    generic = m_memoryMapManager->findPool("APPLICATION", "VYR_INTERTHREAD_DIRECTORY_GENERIC");
    storage = m_memoryMapManager->findPool("APPLICATION", "VYR_INTERTHREAD_DIRECTORY_STORAGE");
  }
  // Set up once per process; later applications (tests) find it made.
  if (generic != nullptr && storage != nullptr && KtObjectDirectory::getStore() == nullptr) {
    m_ownsDirectory = KtObjectDirectory::init(generic, storage) == 0;
  }
  if (result != 0) return result;
  m_applicationPool = m_memoryMapManager->findPool("APPLICATION", "VYR_APPLICATION");
  return 0;
}

KtErrorCode KtApplication::buildWorkerMap() {
  if (m_workerMapFile == nullptr) return 0;  // no worker map in this package
  if (m_applicationPool == nullptr) return KtError::setLast(KtErr::kNoMemory);
  KtSystemFileReader file(m_workerMapFile, 16384);
  KtXmlDocument document(file.pool(), file.reader(), 8192);
  // Without an update thread the job chains run inline on the calling thread.
  m_workerMap = ktPoolNew<KtWorkerMap>(m_applicationPool, document.getRootElement(), m_applicationPool,
                                     m_updateThread == nullptr);
  releaseStream(m_workerMapFile);
  if (m_workerMap == nullptr) return KtError::setLast(KtErr::kNoMemory);
  if (KtErrorCode code = m_workerMap->getBuildResult()) {
    KtLog::outputArgs("ENGINE", "the worker map has faults (code %d: %s)\n", code, KtError::text(code));
  }
  if (KtApplicationModule* module = findApplicationModule()) module->setWorkerMap(m_workerMap);
  return 0;
}

KtErrorCode KtApplication::setUpGfxDevice() {
  KtApplicationModule* module = findApplicationModule();
  KtIAllocPool* renderer = module != nullptr && m_memoryMapManager != nullptr
                               ? m_memoryMapManager->findPool("RENDER", "VYR_RENDERER")
                               : nullptr;
  m_rendererPool = renderer != nullptr ? renderer : m_applicationPool;
  KtIGfxArea* gfx = areas().gfx;
  if (gfx == nullptr) return 0;  // a program without the graphics area
  m_gfxSystem = m_rendererPool != nullptr ? gfx->createSystem(*m_rendererPool) : nullptr;
  if (m_gfxSystem == nullptr) return KtError::setLast(KtErr::kNoMemory);
  KtGfxSettings settings;
  settings.launch = gfxLaunchOptions();
  settings.backBufferFormat = "R8G8B8A8_SRGB";
  if (m_configStore != nullptr) {
    // a missing or bad key leaves the default
    (void)m_configStore->getString("Window.backBufferFormat", settings.backBufferFormat, "R8G8B8A8_SRGB");
    for (int i = 0; i < KtGfxSettings::kLimitCount; ++i) {
      // a missing or bad key leaves the default
      (void)m_configStore->getInt(KtGfxSettings::kLimitKeys[i], settings.limits[i], 16);
    }
  }
  const KtErrorCode code = m_gfxSystem->initialise(settings);
  if (module != nullptr) module->setGfxDevice(m_gfxSystem);
  m_gfxSystem->notificationDelegate = KtDelegate<void()>::fromMember(this, &KtApplication::postExitNow);
  return code;
}

void KtApplication::postExitNow() {
  // a post to our own queue: its pool was sized for it
  if (m_messageTarget != nullptr) (void)m_messageTarget->post(KtExitNowMessage(0));
}

KtErrorCode KtApplication::setUpMessageQueue() {
  KtMemoryMapManager* maps = m_memoryMapManager;
  KtIAllocPool* app = maps->findPool("APPLICATION", "VYR_APPLICATION");
  KtIAllocPool* queue = maps->findPool("APPLICATION", "VYR_APPLICATION_MESSAGE_QUEUE");
  KtIAllocPool* handlers = maps->findPool("APPLICATION", "VYR_APPLICATION_MESSAGE_HANDLERMAP");
  if (queue == nullptr || handlers == nullptr) return KtError::setLast(KtErr::kNoMemory);
  m_messageTarget = ktPoolNew<KtMessageTarget>(app, queue, handlers, "application_object");
  if (m_messageTarget == nullptr) return KtError::setLast(KtErr::kNoMemory);
  KtIAllocPool* messages = maps->findPool("APPLICATION", "VYR_BROADCASTER_MESSAGES");
  KtIAllocPool* broadcastQueue = maps->findPool("APPLICATION", "VYR_BROADCASTER_QUEUE");
  if (messages == nullptr || broadcastQueue == nullptr) return KtError::setLast(KtErr::kNoMemory);
  m_broadcaster = ktPoolNew<KtMessageBroadcaster>(app, "game broadcaster", messages, broadcastQueue);
  if (m_broadcaster == nullptr) return KtError::setLast(KtErr::kNoMemory);
  using Handler = int32_t (KtApplication::*)(KtMessage*);
  const struct {
    const char* name;
    Handler handler;
  } table[] = {{"fence", &KtApplication::onFence},
               {"exitNow", &KtApplication::onExitNow},
               {"ExitAllowed", &KtApplication::onExitAllowed},
               {"pause", &KtApplication::onPause},
               {"windowsizechange", &KtApplication::onWindowSizeChange},
               {"brightnesschange", &KtApplication::onBrightnessChange}};
  // A handler that cannot be added is reported by the target and left out.
  for (const auto& entry : table) (void)m_messageTarget->addHandler(entry.name, this, entry.handler);
  return 0;
}

KtErrorCode KtApplication::startModules() {
  if (KtApplicationModule* module = findApplicationModule()) module->setDnetConnection(m_developerHostConnection);
  if (m_moduleSystem->resolveAllModules() != 0 || m_moduleSystem->initialiseAllModules() != 0) {
    // The failure names the module, as system/modules.xml declares it.
    (void)m_stepFile.format("system/modules.xml, module \"%s\"", m_moduleSystem->getFailedModule());
    return KT_FAIL(KtErr::kMissingObject, "the modules do not resolve or initialise");
  }
  // The world's dispatcher says when "exitNow" has reached the world; the run ends then.
  KtModule* dispatcher = m_moduleSystem->findModule("WorldMsgDisp");
  if (dispatcher != nullptr && KtObjectTypeInfo::isA(dispatcher->getType(), &KtWorldMessageDispatcherModule::s_typeInfo)) {
    static_cast<KtWorldMessageDispatcherModule*>(dispatcher)->setExitListener(
        KtWorldMessageDispatcherModule::ExitListener::fromMember(this, &KtApplication::requestExit));
  }
  if (m_bootScriptFile == nullptr) return 0;
  KtModule* module = m_moduleSystem->findModule("BootScript");
  KtErrorCode code = 0;
  if (module != nullptr && KtObjectTypeInfo::isA(module->getType(), &KtBootScriptModule::s_typeInfo)) {
    code = static_cast<KtBootScriptModule*>(module)->setScript(static_cast<const char*>(m_bootScriptFile->getData()));
  }
  releaseStream(m_bootScriptFile);
  return code;
}

KtErrorCode KtApplication::createTimeManager() {
  m_timeManager = ktPoolNew<KtTimeManager>(m_applicationPool, KtTimeManager::kRealtime);
  if (m_timeManager == nullptr) return KtError::setLast(KtErr::kNoMemory);
  KtFixedString<32> mode;
  float smoothing = 0.05f;
  if (m_configStore != nullptr) {
    // a missing or bad key leaves the default
    (void)m_configStore->getString("TimeManager.mode", mode, "realtime_smoothed");
    (void)m_configStore->getFloat("TimeManager.smoothing", smoothing, 0.05f);  // a missing or bad key leaves the default
  }
  m_timeManager->setMode(fixedStep() ? KtTimeManager::kFixed
                                     : KtTimeManager::modeFromName(m_configStore != nullptr ? mode.c_str() : nullptr));
  setLockstepLoads(m_timeManager->getMode() == KtTimeManager::kFixed);
  m_timeManager->setSmoothing(static_cast<double>(smoothing));
  m_timeManager->setClampEnabled(0);
  return 0;
}

KtErrorCode KtApplication::initialiseTasks() {
  KtTaskInit render;
  render.arguments = &m_argumentStore;
  render.configStore = moduleConfigStore();
  render.moduleSystem = m_moduleSystem;
  render.updateList = m_moduleSystem != nullptr ? m_moduleSystem->getMainThreadList() : nullptr;
  render.gfxSystem = m_gfxSystem;
  render.application = this;
  if (m_updateThread != nullptr) {
    if (KtErrorCode code = m_updateThread->start(&KtApplication::runUpdateThread, 0)) return code;
    // An endless wait ends only when signalled; an inert object was reported when it was made.
    (void)m_doneSignal.wait(UINT32_MAX);  // without a time-out the wait only ends signalled
  } else {
    KtTaskInit update;
    update.arguments = &m_argumentStore;
    update.configStore = render.configStore;
    update.moduleSystem = m_moduleSystem;
    update.updateList = m_moduleSystem != nullptr ? m_moduleSystem->getUpdateThreadList() : nullptr;
    update.developerHostConnection = m_developerHostConnection;
    update.application = this;
    if (KtErrorCode code = m_updateTask->initialise(update)) return code;
  }
  return m_renderTask->initialise(render);
}
