// World control: the bundle sets, the asset groups, the world lifetime and exit permission.
#include "world/loading/kt_world_control_module.h"

#include "base/app/kt_app_messages.h"
#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/messaging/kt_message_queue.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "base/sync/kt_signal.h"
#include "base/xml/kt_xml_reader.h"
#include "storage/bundle/kt_dst_bundle_section_queue.h"
#include "storage/manager/kt_file_request.h"
#include "storage/manager/kt_storage_manager.h"
#include "storage/manager/kt_storage_system.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_world_object_module.h"
#include "world/loading/kt_asset_group_directory.h"
#include "world/loading/kt_bundle_set.h"
#include "world/loading/kt_event_module_base.h"
#include "world/loading/kt_input_module_base.h"
#include "world/loading/kt_streaming_planner.h"
#include "world/loading/kt_streaming_system_module.h"
#include "world/loading/kt_world_object_control_module.h"
#include "world/render/kt_renderer_module.h"

// Owns the world loading machinery: two bundle sets, the asset group directory, one lifetime
// object and a list of tracked operations. The bundle sets are built first, because the lifetime
// and the directory are given pointers to them. Loads and unloads are requested here and advance
// in step(), while the lifetime calls back into this module as its host to load and unload the
// world's group. The flag m_exitDisallowed is shared by the loading calls, which set it, and
// step(), which lifts it once neither a world nor a global bundle is left. resolveModules() must
// run before initialise().
KT_DEFINE_TYPE(KtWorldControlModule, "WorldControl", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtWorldControlModule);

namespace {
// Initialisation blocks for up to this long, 30 seconds, while the asset group file is read.
constexpr uint32_t kGroupsWaitMs = 30000;
constexpr uint32_t kGroupsWorkSize = 768;
// After these 10 seconds the wait ends but the start is not cancelled: it goes on frame by frame
// through updateStep().
constexpr uint32_t kStartupWaitMs = 10000;

} // namespace

// destructor: nobody is left to hear the code
KtWorldControlModule::~KtWorldControlModule() { (void)shutdown(); }

// Looks the partners up in turn and returns at the first required one that is missing, so the
// pointers after it stay as they were.
KtErrorCode KtWorldControlModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "WorldControl: no \"Application\" module");
  m_partners.events = ktFindModule<KtEventModuleBase>(system, "EventSystem");
  KT_FAIL_IF(m_partners.events == nullptr, KtErr::kInvalid, "WorldControl: no \"EventSystem\" module");
  m_partners.builder = ktFindModule<KtGameObjectBuilderModule>(system, "GameObjectBuilder");
  KT_FAIL_IF(m_partners.builder == nullptr, KtErr::kInvalid, "WorldControl: no \"GameObjectBuilder\" module");
  m_partners.worldObjects = ktFindModule<KtWorldObjectModule>(system, "WorldObjects");
  KT_FAIL_IF(m_partners.worldObjects == nullptr, KtErr::kInvalid, "WorldControl: no \"WorldObjects\" module");
  m_partners.input = ktFindModule<KtInputModuleBase>(system, "InputSystem");
  KT_FAIL_IF(m_partners.input == nullptr, KtErr::kInvalid, "WorldControl: no \"InputSystem\" module");
  m_worldObjectControl = ktFindModule<KtWorldObjectControlModule>(system, "WorldObjectControl");
  KT_FAIL_IF(m_worldObjectControl == nullptr, KtErr::kInvalid, "WorldControl: no \"WorldObjectControl\" module");
  // These two are optional and may stay null: without streaming there is no streaming bundle set,
  // and without a renderer the scene guid is 0.
  m_partners.streaming = ktFindModule<KtStreamingSystemModule>(system, "StreamingSystem");
  m_partners.renderer = ktFindModule<KtRendererModule>(system, "RendererModule");
  return 0;
}

// Read anew for each group call, so the same group name can resolve differently after the
// renderer's scene settings change.
uint64_t KtWorldControlModule::getSceneGuid() const {
  return m_partners.renderer != nullptr ? m_partners.renderer->getSceneSettingsGuid() : 0;
}

// Finds the pools, builds the objects through initialiseWith(), reads the group file and then
// starts the configured world. The groups must be read before that start, because a world is
// loaded as an asset group of the same name. Missing pools or failed construction end the call; an
// unreadable group file does not.
KtErrorCode KtWorldControlModule::initialise() {
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  KT_FAIL_IF(maps == nullptr, KtErr::kMissingObject, "WorldControl: no memory maps");
  Pools pools;
  struct Named {
    KtIAllocPool** pool;
    const char* name;
  } const named[] = {{&pools.manualBundles, "VYR_WORLD_CONTROL_MANUAL_BUNDLE"},
                     {&pools.globalBundles, "VYR_WORLD_CONTROL_GLOBAL_BUNDLE"},
                     {&pools.worldLifetime, "VYR_WORLD_CONTROL_WORLD_LIFETIME"},
                     {&pools.objectBuilder, "VYR_WORLD_CONTROL_OBJECT_BUILDER"},
                     {&pools.assetGroupDir, "VYR_WORLD_CONTROL_ASSET_GROUP_DIR"},
                     {&pools.trackedOps, "VYR_WORLD_CONTROL_TRACKED_OPS"}};
  // Writes each pool through the pointer in its table row, so a new pool needs both a field in
  // Pools and a row here.
  for (const Named& entry : named) {
    *entry.pool = maps->findPool("UPDATE", entry.name);
    KT_FAIL_IF(*entry.pool == nullptr, KtErr::kMissingObject, "WorldControl: no pool %s in map UPDATE", entry.name);
  }
  auto* storage = static_cast<KtStorageSystem*>(m_application->getStorageSystem());
  m_loaderPort = KtDSTBundleLoaderPort(storage != nullptr ? storage->getBundleLoader() : nullptr);
  // No XML text is handed over here, so the directory starts empty and readAssetGroups() fills it
  // from storage.
  if (KtErrorCode code = initialiseWith(pools, m_partners, &m_loaderPort, nullptr, 0)) return code;
  // A failed read is reported; the directory keeps what was read.
  (void)readAssetGroups();
  KtConfigStore* config = m_application->getConfigStore();
  char world[KtBundleSetName::kCapacity] = {};
  KtStringRef text(world, sizeof(world));
  // A start is pending only when the key can be read and its value is not empty; a missing store
  // or a failed read means no start-up world.
  m_startupPending = config != nullptr && config->getString(kStartupWorldKey, text, "") == 0 && world[0] != 0;
  KtLog::outputArgs("ENGINE", "WorldControl: initialised (%u asset-group entries%s%s)\n", m_assetGroups->getEntryCount(),
                    m_startupPending ? ", starting world " : "", m_startupPending ? world : "");
  if (m_startupPending) startConfiguredWorld();
  awaitStartupWorld(storage);
  return 0;
}

// The start-up world's bundles load before the first frame, so that the first frame (and the
// first console line) finds them; the storage system is pumped while no frame runs. The pump
// wakes on the loader's answers rather than on a fixed poll, with the poll as the fallback for
// progress made elsewhere and for a pass that leaves messages queued.
void KtWorldControlModule::awaitStartupWorld(KtStorageSystem* storage) {
  // Nothing sets this signal, so waiting on it is a plain pause of up to 1 ms.
  KtSignal never;
  KtDSTBundleSectionQueue* queue = storage != nullptr ? storage->getSystemSectionQueue() : nullptr;
  KtMessageQueue* answers = queue != nullptr ? queue->getTask() : nullptr;
  // Widened to 64 bits before multiplying. At 10,000,000 ticks per second, for example, a
  // millisecond is 10,000 ticks and the limit is 10,000 * 10,000 = 100,000,000 ticks from now.
  const uint64_t deadline = KtClock::ticks() + uint64_t{kStartupWaitMs} * (KtClock::kTicksPerSecond / 1000);
  // Without a start under way the loop does not run at all. It also ends when the start fails,
  // since the lifetime leaves kStarting then too.
  while (m_lifetime->getState() == KtWorldLifetime::kStarting && KtClock::ticks() < deadline) {
    if (storage != nullptr) (void)storage->update();  // its failures are logged where they happen
    // No frame time passes here, so the lifetime's elapsed time stays put while its states still
    // advance.
    step(0.0);
    // Messages left queued keep the signal set: waiting on it then would spin.
    const bool wake = answers != nullptr && !answers->hasMessages();
    (void)(wake ? static_cast<KtWaitable&>(*answers) : never).wait(1);  // the loader runs on its own thread
  }
}

// Builds everything from the given pools and partners, with optional group XML already in memory.
// A failure returns at once and leaves the objects made so far in their members, where shutdown()
// finds and frees them.
KtErrorCode KtWorldControlModule::initialiseWith(const Pools& pools, const Partners& partners,
                                                 KtIBundleLoaderPort* loader, const char* groupsXml,
                                                 uint32_t groupsSize) {
  m_pools = pools;
  m_partners = partners;
  m_manualBundles = ktPoolNew<KtBundleSet>(pools.manualBundles, pools.manualBundles, loader);
  m_globalBundles = ktPoolNew<KtBundleSet>(pools.globalBundles, pools.globalBundles, loader);
  KT_FAIL_IF(m_manualBundles == nullptr || m_globalBundles == nullptr, KtErr::kNoMemory,
             "WorldControl: no room for the bundle sets");
  KtWorldLifetime::Services services;
  services.manual = m_manualBundles;
  KtStreamingPlanner* planner = partners.streaming != nullptr ? partners.streaming->getPlanner() : nullptr;
  // The streaming set belongs to the planner and is only borrowed, so shutdown() does not delete
  // it. Null means that the lifetime skips its streaming steps.
  m_streamingBundles = planner != nullptr ? &planner->getStreamingBundles() : nullptr;
  services.streaming = m_streamingBundles;
  services.worldObjects = partners.worldObjects;
  services.host = this;
  services.input = partners.input;
  services.events = partners.events;
  services.spawner = m_worldObjectControl;
  m_lifetime = ktPoolNew<KtWorldLifetime>(pools.worldLifetime, pools.worldLifetime, services);
  KT_FAIL_IF(m_lifetime == nullptr, KtErr::kNoMemory, "WorldControl: no room for the world lifetime");
  KT_FAIL_IF(partners.builder == nullptr || partners.builder->getDefinitions() == nullptr, KtErr::kMissingObject,
             "WorldControl: the builder has no definitions");
  if (KtErrorCode code = registerConsoleCommands()) return code;
  m_assetGroups = ktPoolNew<KtAssetGroupDirectory>(pools.assetGroupDir, pools.assetGroupDir, m_manualBundles,
                                                   m_globalBundles);
  KT_FAIL_IF(m_assetGroups == nullptr, KtErr::kNoMemory, "WorldControl: no room for the asset groups");
  if (groupsXml != nullptr) {
    KtMemoryReadStream stream(groupsXml, groupsSize);
    KtXmlReader reader(&stream, pools.assetGroupDir, kGroupsWorkSize);
    (void)m_assetGroups->readXml(reader);  // a failed read is reported; what was read stays
  }
  m_trackedOps = ktPoolNew<KtVector<TrackedOp>>(pools.trackedOps, pools.trackedOps);
  KT_FAIL_IF(m_trackedOps == nullptr, KtErr::kNoMemory, "WorldControl: no room for tracked operations");
  (void)m_trackedOps->setCapacity(0, KtVector<TrackedOp>::kUnbounded);  // takes no memory
  return 0;
}

// Starts a group operation and keeps its request list until processTrackedOps() sees it finish.
// The list belongs to m_trackedOps once appended; before that, a failure has to free it here. The
// returned code tells only whether the operation is followed, not whether the group was found.
KtErrorCode KtWorldControlModule::track(const char* name, int32_t callback, bool load) {
  KT_FAIL_IF(m_trackedOps == nullptr, KtErr::kMissingObject, "WorldControl: not set up");
  auto* list = ktPoolNew<KtAsyncRequestList>(m_pools.trackedOps, m_pools.trackedOps);
  KT_FAIL_IF(list == nullptr, KtErr::kNoMemory, "WorldControl: no room to follow %.64s", name);
  // The outcome is not the caller's: an unknown group ends at the next update with no requests.
  (void)(load ? loadAssetGroup(name, list) : unloadAssetGroup(name, list));
  if (KtErrorCode code = m_trackedOps->append(TrackedOp{list, callback})) {
    ktPoolDelete(m_pools.trackedOps, list);
    return KT_FAIL(code, "WorldControl: no room to follow %.64s", name);
  }
  return 0;
}

KtErrorCode KtWorldControlModule::loadAssetGroupTracked(const char* name, int32_t callback) {
  return track(name, callback, true);
}

KtErrorCode KtWorldControlModule::unloadAssetGroupTracked(const char* name, int32_t callback) {
  return track(name, callback, false);
}

// Runs the callback of each operation that is no longer pending, whether it succeeded or failed;
// the callback number is passed on without the outcome.
void KtWorldControlModule::processTrackedOps() {
  for (uint32_t i = 0; m_trackedOps != nullptr && i < m_trackedOps->count();) {
    // A copy, because the entry is removed before its callback is used.
    const TrackedOp op = (*m_trackedOps)[i];
    if (op.list->getStatus() == KtErr::kPending) {
      ++i;
      continue;
    }
    ktPoolDelete(m_pools.trackedOps, op.list);
    // The index stays where it is, since another entry now fills this place. With three entries
    // and the second finished, i stays 1, the count drops to 2 and the former third entry is
    // looked at next.
    m_trackedOps->remove(i);
    // Runs after the entry is gone and its list freed, so a callback that tracks a new operation
    // appends to a consistent vector. The loop reads the count again on each pass and sees the
    // addition.
    if (!m_callbackRunner.isEmpty()) m_callbackRunner(op.callback);
  }
}

// Reads the group file into a buffer from the directory's pool, waits for it and parses it. It
// blocks the calling thread, which is why it belongs in initialisation and not in a frame.
KtErrorCode KtWorldControlModule::readAssetGroups() {
  auto* storage = static_cast<KtStorageSystem*>(m_application->getStorageSystem());
  KtStorageManager* manager = storage != nullptr ? storage->getStorageManager() : nullptr;
  KT_FAIL_IF(manager == nullptr, KtErr::kMissingObject, "WorldControl: no storage to read %s", kAssetGroupsFile);
  KtFileRequestRef request;
  KtStorageBuffer buffer;
  manager->readFile(request, kAssetGroupsFile, m_pools.assetGroupDir, &buffer, 0, 0, 2, 0, 16);
  KT_FAIL_IF(!request, KtErr::kNoMemory, "WorldControl: no request to read %s", kAssetGroupsFile);
  // A wait that does not succeed is reported as kPending; otherwise the request's own status
  // decides whether the buffer is parsed.
  KtErrorCode code = request->wait(kGroupsWaitMs) != 0 ? KtErr::kPending : request->getStatus();
  if (code == 0) {
    KtMemoryReadStream stream(buffer.data, static_cast<uint32_t>(request->getBytes()));
    KtXmlReader reader(&stream, m_pools.assetGroupDir, kGroupsWorkSize);
    code = m_assetGroups->readXml(reader);
  }
  // Freed on both paths, because a failed request may already have been given its buffer. The
  // stream and reader that used it are out of scope by now.
  if (buffer.data != nullptr) ktPoolFree(m_pools.assetGroupDir, buffer.data);
  if (code != 0) return KT_FAIL(code, "WorldControl: %s not read whole", kAssetGroupsFile);
  return 0;
}

// Posts the permission to the application's message queue, found by object name; 0 forbids exit
// and 1 allows it. It leaves m_exitDisallowed alone, so the callers keep the flag in step.
KtErrorCode KtWorldControlModule::postExitAllowed(uint8_t allowed) {
  KtObjectHandle handle;
  KtObjectDirectory::findByName(handle, "application_object");
  // The cast gives null both for an empty handle and for an object that is no message queue, so
  // one check covers the two.
  auto* queue = dynamic_cast<KtMessageQueue*>(handle.get());
  KT_FAIL_IF(queue == nullptr, KtErr::kNotFound, "WorldControl: no \"application_object\"");
  if (KtErrorCode code = queue->post(KtExitAllowedMessage(allowed)))
    return KT_FAIL(code, "WorldControl: \"ExitAllowed\" %u not posted", allowed);
  return 0;
}

// The flag is set before posting, so a failed post is returned once and later calls do nothing.
// The refusal lasts until a step finds no world and an empty global set.
KtErrorCode KtWorldControlModule::disallowExit() {
  if (m_exitDisallowed) return 0;
  m_exitDisallowed = true;
  return postExitAllowed(0);
}

// Serves outside callers and the lifetime alike. The request list collects what has to be waited
// for.
KtErrorCode KtWorldControlModule::loadAssetGroup(const char* name, KtAsyncRequestList* requests) {
  KT_FAIL_IF(m_assetGroups == nullptr, KtErr::kMissingObject, "WorldControl: not set up");
  // Once exit is refused the flag prevents a second message, and step() does not lift it while a
  // world is starting, since the state is not kNoWorld then.
  if (m_globalBundles->isEmpty() && !m_exitDisallowed) {
    m_exitDisallowed = true;
    (void)postExitAllowed(0);  // reported where it failed; the load goes on
  }
  return m_assetGroups->loadGroup(name, getSceneGuid(), requests);
}

// The list may be null when nobody waits for the unload, as when the lifetime gives back a group
// that failed to load.
KtErrorCode KtWorldControlModule::unloadAssetGroup(const char* name, KtAsyncRequestList* requests) {
  KT_FAIL_IF(m_assetGroups == nullptr, KtErr::kMissingObject, "WorldControl: not set up");
  return m_assetGroups->unloadGroup(name, getSceneGuid(), requests);
}

bool KtWorldControlModule::isAssetGroupKnown(const char* name) const {
  return m_assetGroups != nullptr && m_assetGroups->hasGroup(name, getSceneGuid());
}

// Unlike loadAssetGroup(), a refused message stops the load here. The flag is then still false, so
// the next call posts again.
KtErrorCode KtWorldControlModule::loadGlobalBundle(const char* name) {
  KT_FAIL_IF(m_globalBundles == nullptr, KtErr::kMissingObject, "WorldControl: not set up");
  if (m_globalBundles->isEmpty() && !m_exitDisallowed) {
    if (KtErrorCode code = postExitAllowed(0)) return code;
    m_exitDisallowed = true;
  }
  return m_globalBundles->load(name);
}

// Passes on changes only; the wanted value is remembered even without a streaming module.
void KtWorldControlModule::setStreamingEnabled(bool enabled) {
  if (enabled == m_streamingEnabled) return;
  m_streamingEnabled = enabled;
  if (m_partners.streaming != nullptr) m_partners.streaming->setStreamingEnabled(enabled);
}

// Exit is not allowed again here: step() does that after it has updated the set and found it
// empty.
KtErrorCode KtWorldControlModule::unloadGlobalBundle(const char* name) {
  KT_FAIL_IF(m_globalBundles == nullptr, KtErr::kMissingObject, "WorldControl: not set up");
  return m_globalBundles->unload(name);
}

void KtWorldControlModule::onStartupManualDone(KtErrorCode code) {
  KtLog::outputArgs("ENGINE", "WorldControl: world %s %s (code %d: %s)\n", m_lifetime->getWorldName(),
                    code == 0 ? "started" : "not started", code, KtError::text(code));
}

void KtWorldControlModule::startConfiguredWorld() {
  // Cleared before anything can fail, so a refused or unreadable start-up world is not tried again
  // each frame.
  m_startupPending = false;
  char world[KtBundleSetName::kCapacity] = {};
  KtStringRef text(world, sizeof(world));
  KtConfigStore* config = m_application != nullptr ? m_application->getConfigStore() : nullptr;
  if (config == nullptr || config->getString(kStartupWorldKey, text, "") != 0 || world[0] == 0) return;
  // refusals are told to the delegate, which logs them
  (void)m_lifetime->start(world, KtWorldLoadedCallback::fromMember(this, &KtWorldControlModule::onStartupManualDone),
                          KtWorldLoadedCallback());
}

// The bundle sets go first so that the lifetime judges pending loads and unloads by this step's
// progress; tracked operations come last and see the results of both.
void KtWorldControlModule::step(double realDelta) {
  // The lifetime is built after both bundle sets, so this one check vouches for all three.
  if (m_lifetime == nullptr) return;
  m_manualBundles->update();
  m_globalBundles->update();
  // the lifetime reports its failures through its delegates
  (void)m_lifetime->update(realDelta);
  // Both conditions are needed: a global bundle can outlive the world, and exit stays refused
  // until it has gone too.
  if (m_lifetime->getState() == KtWorldLifetime::kNoWorld && m_exitDisallowed && m_globalBundles->isEmpty()) {
    m_exitDisallowed = false;
    (void)postExitAllowed(1);  // reported where it failed
  }
  processTrackedOps();
}

KtErrorCode KtWorldControlModule::updateStep(const KtFrameTime& time) {
  // Every module is up by the first frame: the start-up world can be asked for now.
  if (m_startupPending) startConfiguredWorld();
  // the commands are a developer aid: the module works without them
  if (!m_consoleRegistered) (void)registerConsoleCommands();
  step(time.realDelta);
  return 0;
}

// Takes everything down in order and clears the pointers, so a second call, such as the
// destructor's after an explicit shutdown, finds nothing to do.
KtErrorCode KtWorldControlModule::shutdown() {
  // The world's objects go while the instance definitions they are built from still exist.
  if (m_lifetime != nullptr && m_partners.worldObjects != nullptr) (void)m_partners.worldObjects->destroyAll();
  if (m_trackedOps != nullptr) {
    // operations still pending are dropped without their callbacks
    for (const TrackedOp& op : *m_trackedOps) ktPoolDelete(m_pools.trackedOps, op.list);
    ktPoolDelete(m_pools.trackedOps, m_trackedOps);
    m_trackedOps = nullptr;
  }
  // The directory and the lifetime go before the bundle sets they were given pointers to.
  if (m_assetGroups != nullptr) ktPoolDelete(m_pools.assetGroupDir, m_assetGroups);
  if (m_lifetime != nullptr) ktPoolDelete(m_pools.worldLifetime, m_lifetime);
  if (m_globalBundles != nullptr) ktPoolDelete(m_pools.globalBundles, m_globalBundles);
  if (m_manualBundles != nullptr) ktPoolDelete(m_pools.manualBundles, m_manualBundles);
  m_assetGroups = nullptr;
  m_lifetime = nullptr;
  m_globalBundles = nullptr;
  m_manualBundles = nullptr;
  return 0;
}
