// The world-object control module: message handlers under a time budget, spawned objects with
// fresh names and ids, and the game-object asset factories.
#include "world/loading/kt_world_object_control_module.h"

#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/app/kt_time_manager.h"
#include "base/app/kt_frame_time.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_clock.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/jobs/kt_worker_map.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_object_directory.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/manager/kt_storage_system.h"
#include "world/kt_world_object_store.h"
#include "world/loading/kt_game_object_instances_asset.h"
#include "world/loading/kt_game_object_templates_asset.h"
#include "world/loading/kt_instance_messages.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

// Turns instance messages into created and destroyed world objects, and lets other code spawn
// objects directly. Setup runs in order: resolveModules finds the modules, initialise collects
// their services, and initialiseWith builds the state that shutdown later takes down. Each message
// handler brackets its work with resumeTimer and pauseTimer, which add up the time spent since
// updateStep last cleared it and tell the dispatcher whether to go on. Directly spawned objects
// use definitions allocated here, and the spawn map ties each handle to its definition so that
// both can be released later.
KT_DEFINE_TYPE(KtWorldObjectControlModule, "WOControlModule", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtWorldObjectControlModule);

// Both the handler budget and the spawn names read time through this pointer. A replacement must
// count in KtClock::kTicksPerSecond units, because pauseTimer converts with that constant.
KtWorldObjectControlModule::Clock KtWorldObjectControlModule::s_clock = &KtClock::ticks;

namespace {
// The process-wide counter of spawned ids: first half all ones, second half 0 at the start;
// used on the update thread only.
struct SpawnCounter {
  uint64_t first = ~0ull;
  uint64_t second = 0;
};

KtWorldObjectId nextSpawnId() {
  // One counter serves the whole process, so a second module instance continues the ids instead of
  // repeating them.
  static SpawnCounter counter;
  KtWorldObjectId id;
  std::memcpy(id.bytes, &counter.first, 8);
  std::memcpy(id.bytes + 8, &counter.second, 8);
  if (++counter.second == 0 && ++counter.first == 0) counter = SpawnCounter{};  // all 128 bits used: start over
  return id;
}

// "!" and the last 14 of the clock reading's 16 hexadecimal digits. Two spawns in one tick
// would share a name, which the property store refuses for the second: a reading that did not
// move on is taken one tick later than the last. Without the clock the names count the spawns.
void spawnName(char (&out)[16], bool readClock) {
  // Shared by both naming modes, so names keep rising when the mode changes between two spawns.
  static uint64_t last = 0;
  uint64_t now = readClock ? KtWorldObjectControlModule::s_clock() : 0;
  // Without the clock now is 0, which is never above last, so this line alone produces the count:
  // 1, 2, 3 and so on.
  if (now <= last) now = last + 1;
  last = now;
  char text[24];
  // A reading of 0x1234 prints as 0000000000001234. Overwriting the second digit and copying from
  // there gives !00000000001234, which is 15 characters and fills the 16-byte name together with
  // its terminator. The top eight bits of the reading are dropped.
  std::snprintf(text, sizeof(text), "%016" PRIx64, now);
  text[1] = '!';
  std::memcpy(out, text + 1, 15);
  out[15] = 0;
}

} // namespace

// destructor: nobody is left to hear the code
KtWorldObjectControlModule::~KtWorldObjectControlModule() { (void)shutdown(); }

// Must succeed before initialise, which uses m_application without checking it.
KtErrorCode KtWorldObjectControlModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "WorldObjectControl: no \"Application\" module");
  m_worldObjects = ktFindModule<KtWorldObjectModule>(system, "WorldObjects");
  KT_FAIL_IF(m_worldObjects == nullptr, KtErr::kInvalid, "WorldObjectControl: no \"WorldObjects\" module");
  return 0;
}

KtErrorCode KtWorldObjectControlModule::initialise() {
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  // A missing map manager and a missing pool end in the same error, since nothing below can be
  // allocated without the pool.
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_WORLD_OBJECT_CONTROL") : nullptr;
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "WorldObjectControl: no pool VYR_WORLD_OBJECT_CONTROL");
  auto* storage = static_cast<KtStorageSystem*>(m_application->getStorageSystem());
  KtWorkerMap* workers = m_application->getWorkerMap();
  if (KtErrorCode code = initialiseWith(pool, m_worldObjects, m_application->getConfigStore(),
                                       storage != nullptr ? storage->getAssetTypeRegistry() : nullptr,
                                       workers != nullptr ? workers->findWorkerSet("generic_workers") : nullptr))
    return code;
  KtLog::outputArgs("ENGINE", "WorldObjectControl: initialised (budget %.1f ms, \"TPLT\" and \"INST\" registered)\n",
                    static_cast<double>(m_budgetMs));
  return 0;
}

// Only the pool is mandatory. Without a config the default budget holds, without a registry the
// factories are built but not registered, and without a world-object module the create handler
// reports each message as failed. An error return leaves the members built so far in place for
// shutdown to release.
KtErrorCode KtWorldObjectControlModule::initialiseWith(KtIAllocPool* pool, KtWorldObjectModule* worldObjects,
                                                       KtConfigStore* config, KtDSTAssetTypeRegistry* registry,
                                                       KtWorkerSet* workers) {
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "WorldObjectControl: no pool");
  m_pool = pool;
  m_worldObjects = worldObjects;
  m_worldMessages = ktPoolNew<KtObjectHandle>(pool);
  KT_FAIL_IF(m_worldMessages == nullptr, KtErr::kNoMemory, "WorldObjectControl: no room for a handle");
  KtObjectDirectory::findByName(*m_worldMessages, "WorldMessages");
  m_budgetMs = kDefaultBudgetMs;
  if (config != nullptr) (void)config->getFloat(kBudgetKey, m_budgetMs, kDefaultBudgetMs);  // never fails
  KtMessageTarget* target = KtMessageTarget::fromHandle(m_worldMessages);
  // A target that takes no handlers is reported but does not fail the setup: spawning and the
  // asset factories work without messages.
  if (target == nullptr || !target->isAccepting()) {
    (void)KT_FAIL(KtErr::kFailed, "WorldObjectControl: \"WorldMessages\" does not accept handlers");
  } else {
    KtErrorCode code = target->addHandler("CreateInstance", this, &KtWorldObjectControlModule::onCreateInstance);
    if (code == 0) code = target->addHandler("DestroyInstance", this, &KtWorldObjectControlModule::onDestroyInstance);
    if (code != 0) (void)KT_FAIL(code, "WorldObjectControl: the instance handlers were not added");
    // Set even if one of the two adds failed, so that shutdown removes whichever handler did get
    // in.
    m_handlersAdded = true;
  }
  m_spawnMap = ktPoolNew<KtHashMap<KtWorldObjectHandle, KtComponentInitContext*>>(pool, pool);
  KT_FAIL_IF(m_spawnMap == nullptr, KtErr::kNoMemory, "WorldObjectControl: no room for the spawn map");
  // An insert refused by the map does not fail a spawn; spawnInstance only logs that the object is
  // not recorded.
  m_spawnMap->setMaxCount(65535);
  return registerFactories(registry, workers);
}

KtErrorCode KtWorldObjectControlModule::registerFactories(KtDSTAssetTypeRegistry* registry, KtWorkerSet* workers) {
  KtGameObjectBuilderModule* builder = m_worldObjects != nullptr ? m_worldObjects->getBuilder() : nullptr;
  // Both factories are stored in members before the check, so if just one allocation succeeds
  // shutdown still frees it.
  m_templatesFactory = ktPoolNew<KtGameObjectTemplatesAssetFactory>(m_pool, m_pool, m_pool, builder);
  m_instancesFactory = ktPoolNew<KtGameObjectInstancesAssetFactory>(m_pool, m_pool, m_pool, "WorldMessages", workers);
  KT_FAIL_IF(m_templatesFactory == nullptr || m_instancesFactory == nullptr, KtErr::kNoMemory,
             "WorldObjectControl: no room for the asset factories");
  if (registry == nullptr) return 0;
  // Stored before the first registration, as shutdown takes a set m_registry as the sign that
  // there are types to unregister.
  m_registry = registry;
  if (KtErrorCode code = registry->registerAssetType(m_templatesFactory, ktFourCC("TPLT")))
    return KT_FAIL(code, "WorldObjectControl: \"TPLT\" not registered");
  if (KtErrorCode code = registry->registerAssetType(m_instancesFactory, ktFourCC("INST")))
    return KT_FAIL(code, "WorldObjectControl: \"INST\" not registered");
  return 0;
}

KtErrorCode KtWorldObjectControlModule::updateStep(const KtFrameTime&) {
  // The time manager is made after the modules start, and the console may switch its mode.
  const KtApplication* application = KtApplication::get();
  // Read again each frame. In kFixed mode handlers are not stopped by the clock and spawn names
  // count up, so neither depends on how fast the machine runs.
  if (const KtTimeManager* time = application != nullptr ? application->timeManager() : nullptr)
    setCountsGameTime(time->getMode() == KtTimeManager::kFixed);
  if (m_createdThisFrame != 0)
    KtLog::outputArgs("ENGINE", "WorldObjectControl: %u objects created in a frame (budget %.1f ms)\n",
                      m_createdThisFrame, static_cast<double>(m_budgetMs));
  m_createdThisFrame = 0;
  // Clearing the sum gives the handlers a fresh budget; without it, once the budget was passed,
  // every later message would stop the dispatch.
  m_elapsedTicks = 0;
  m_resumedAt = 0;
  if (m_instancesFactory != nullptr) m_instancesFactory->collectUnplugged();
  return 0;
}

void KtWorldObjectControlModule::resumeTimer() { m_resumedAt = s_clock(); }

// Adds the time since resumeTimer to the frame's sum and compares the sum with the budget. With a
// budget of 2 ms, a first handler of 1.5 ms continues and a second of 0.8 ms brings 2.3 ms and
// stops. The check follows the work, so no message is cut short and the last one may overrun; a
// sum exactly equal to the budget continues.
int32_t KtWorldObjectControlModule::pauseTimer() {
  if (m_countsGameTime) return KtDispatch::kContinue;
  m_elapsedTicks += s_clock() - m_resumedAt;
  const double elapsedMs = static_cast<double>(m_elapsedTicks) * 1000.0 / static_cast<double>(KtClock::kTicksPerSecond);
  return elapsedMs > static_cast<double>(m_budgetMs) ? KtDispatch::kStop : KtDispatch::kContinue;
}

// Creates the object of one message, either fresh or restored from saved state. Every path lowers
// the outstanding count exactly once, failures and filtered instances included; a path that missed
// it would leave the count above zero for good.
int32_t KtWorldObjectControlModule::onCreateInstance(KtMessage* base) {
  resumeTimer();
  auto* message = static_cast<KtInstanceMessage*>(base);
  KtWorldObjectHandle handle = nullptr;
  KtErrorCode code = 0;
  if (message->instance == nullptr || m_worldObjects == nullptr) {
    code = KT_FAIL(KtErr::kNotFound, "WorldObjectControl: \"CreateInstance\" without an instance");
  } else if (m_creationFilter != nullptr && !m_creationFilter(m_creationContext, *message->instance)) {
    // Left out on purpose: nothing to report, nothing for the asset to wait for.
    if (message->outstanding != nullptr) message->outstanding->fetch_sub(1, std::memory_order_acq_rel);
    return pauseTimer();
  } else if ((message->flags & KtInstanceMessage::kHasState) != 0) {
    // The stream reads the message's own state bytes and the reader works on the stream, so both
    // live just for this branch.
    KtMemoryReadStream stream(message->stateData, message->stateSize);
    KtArchiveReader reader(&stream);
    code = m_worldObjects->createAndRestore(*message->instance, reader, handle);
  } else {
    code = m_worldObjects->create(*message->instance, handle);
  }
  if (code != 0) {
    // The instance may be null here, as that is one of the failures that lead to this report.
    const char* name = message->instance != nullptr && message->instance->name != nullptr ? message->instance->name : "?";
    KtLog::warning("ENGINE", "WorldObjectControl: %s not created (code %d: %s)\n", name, code, KtError::text(code));
    (void)m_lastFailure.name.format("%.63s", name);
    // Holds one failure only: a later one overwrites it, and a success does not clear it.
    m_lastFailure.code = code;
  } else {
    ++m_createdThisFrame;
    // A failed creation is not followed, so its asset is not kept waiting for it.
    if (message->spawned != nullptr && message->spawned->append(handle) != 0)
      (void)KT_FAIL(KtErr::kNoMemory, "WorldObjectControl: no room to follow %s", message->instance->name);
  }
  // Lowered after the handle was appended, so that a thread which sees the new count with acquire
  // ordering also sees the followed handle.
  if (message->outstanding != nullptr) message->outstanding->fetch_sub(1, std::memory_order_acq_rel);
  return pauseTimer();
}

// Looks the object up by the id in its definition, since the message carries no handle. An object
// that is not found is no error: the outstanding count still goes down.
int32_t KtWorldObjectControlModule::onDestroyInstance(KtMessage* base) {
  resumeTimer();
  auto* message = static_cast<KtInstanceMessage*>(base);
  KtWorldObjectHandle handle =
      message->instance != nullptr && m_worldObjects != nullptr ? m_worldObjects->findById(message->instance->id) : nullptr;
  if (handle != nullptr) {
    bool followed = false;
    // Takes the handle off the followed list before the object is destroyed, so the list does not
    // keep a handle to a dead object. The loop ends at the first match, so the index shift after
    // the removal does no harm.
    for (uint32_t i = 0; message->spawned != nullptr && i < message->spawned->count() && !followed; ++i) {
      if ((*message->spawned)[i] != handle) continue;
      message->spawned->remove(i);
      followed = true;
    }
    if (!followed) (void)KT_FAIL(KtErr::kNotFound, "WorldObjectControl: %s was not followed", message->instance->name);
    // A persistent object built from this very definition cannot outlive it.
    const bool ownDefinition = handle->definition == message->instance && (handle->flags & KtWorldObjectRecord::kPersist) != 0;
    // The other case goes through destroyInstance, which also drops a spawn map entry if the
    // object has one.
    if (KtErrorCode code = ownDefinition ? m_worldObjects->destroyWithDefinition(handle) : destroyInstance(handle))
      KtLog::outputArgs("ENGINE", "WorldObjectControl: %s not destroyed (code %d: %s)\n", message->instance->name, code,
                        KtError::text(code));
  }
  if (message->outstanding != nullptr) message->outstanding->fetch_sub(1, std::memory_order_acq_rel);
  return pauseTimer();
}

// Builds a definition in the module's pool, creates the object from it and records the pair. The
// definition must stay allocated while the object lives, so it is freed here only when naming or
// creation fails.
KtErrorCode KtWorldObjectControlModule::spawnInstance(const char* templateName, KtWorldObjectHandle& out,
                                                      KtIValueContainer* overrides) {
  // Cleared first, so that the early failures leave the caller with null and not an old handle.
  out = nullptr;
  KT_FAIL_IF(m_worldObjects == nullptr, KtErr::kMissingObject, "WorldObjectControl: not set up");
  char name[16];
  spawnName(name, !m_countsGameTime);
  auto* def = ktPoolNew<KtComponentInitContext>(m_pool, m_pool);
  KT_FAIL_IF(def == nullptr, KtErr::kNoMemory, "WorldObjectControl: no room to spawn %.31s", templateName);
  if (KtErrorCode code = def->setName(name)) {
    ktPoolDelete(m_pool, def);
    return KT_FAIL(code, "WorldObjectControl: no room to spawn %.31s", templateName);
  }
  (void)KtString::copyBounded(def->templateName, templateName != nullptr ? templateName : "", sizeof(def->templateName));
  def->id = nextSpawnId();
  def->spawnOverrides = overrides;
  const KtErrorCode code = m_worldObjects->create(*def, out);
  // Cleared before the result is checked, because the definition outlives this call while the
  // caller's container need not.
  def->spawnOverrides = nullptr;  // borrowed for the creation only
  if (code != 0) {
    ktPoolDelete(m_pool, def);
    return code;
  }
  // Unrecorded, the definition stays with its object until the module's pool goes.
  if (m_spawnMap == nullptr || m_spawnMap->insert(out, def) != 0)
    KtLog::outputArgs("ENGINE", "WorldObjectControl: spawned %s is not recorded\n", name);
  return 0;
}

KtErrorCode KtWorldObjectControlModule::destroyInstance(KtWorldObjectHandle handle) {
  KT_FAIL_IF(m_worldObjects == nullptr, KtErr::kMissingObject, "WorldObjectControl: not set up");
  // Read before the destroy call, after which the record behind the handle may no longer be there.
  const bool stays = handle != nullptr && (handle->flags & KtWorldObjectRecord::kPersist) != 0;
  const KtErrorCode code = m_worldObjects->destroy(handle);
  KtComponentInitContext** def = m_spawnMap != nullptr ? m_spawnMap->find(handle) : nullptr;
  // The definition outlives the object: destroying it reads the definition's name.
  if (def != nullptr && !stays) {
    // Freed before the erase, because def points into the map entry that the erase removes.
    ktPoolDelete(m_pool, *def);
    (void)m_spawnMap->erase(handle);
  }
  return code;
}

// Destroys what is left of the recorded spawns and frees all their definitions. One failure does
// not stop the loop; the last error code is returned.
KtErrorCode KtWorldObjectControlModule::destroySpawned() {
  if (m_spawnMap == nullptr || m_worldObjects == nullptr) return 0;
  KtErrorCode result = 0;
  for (auto& pair : *m_spawnMap) {
    // A world stop or load may have destroyed the object already: only a live one is destroyed.
    if (isLive(pair.value->id, pair.key)) {
      // Used whatever the persist flag says, because the definition is freed right below and no
      // object may go on using it.
      if (KtErrorCode code = m_worldObjects->destroyWithDefinition(pair.key)) result = code;
    }
    ktPoolDelete(m_pool, pair.value);
  }
  // Emptied in one go after the loop, as erasing entries inside it would disturb the iteration.
  m_spawnMap->clear();
  return result;
}

// Looks up by id and compares the result with the handle, without reading through the handle. It
// can therefore be asked about an object that is already gone, and an id now held by another
// object does not count as a match.
bool KtWorldObjectControlModule::isLive(const KtWorldObjectId& id, KtWorldObjectHandle handle) const {
  if (handle == nullptr || m_worldObjects == nullptr) return false;
  if (m_worldObjects->findById(id) == handle) return true;
  // Spawned while the world loads, an object waits among the pending ones until the world activates it.
  const KtWorldObjectStore* store = m_worldObjects->getStore();
  return store != nullptr && store->findPendingById(id) == handle;
}

// The slot comes from the lookup among active objects, so a pending object also returns true but
// without a slot of its own.
bool KtWorldObjectControlModule::isLive(const KtWorldObjectId& id, KtWorldObjectHandle handle, uint32_t& slot) const {
  if (handle == nullptr || m_worldObjects == nullptr) return false;
  if (m_worldObjects->findById(id, slot) == handle) return true;
  const KtWorldObjectStore* store = m_worldObjects->getStore();
  return store != nullptr && store->findPendingById(id) == handle;
}

// The definition stays the caller's: nothing is recorded in the spawn map, so destroySpawned does
// not touch the object. It must remain valid as long as the object uses it.
KtErrorCode KtWorldObjectControlModule::createInstance(KtComponentInitContext& def, KtWorldObjectHandle& out) {
  KT_FAIL_IF(m_worldObjects == nullptr, KtErr::kMissingObject, "WorldObjectControl: not set up");
  return m_worldObjects->create(def, out);
}

// Releases everything in an order that keeps each step possible. Members are set to null as they
// go, so a second call, such as the one from the destructor, finds nothing left to do.
KtErrorCode KtWorldObjectControlModule::shutdown() {
  if (m_registry != nullptr) {
    // Unregistering comes before the factories are deleted, as the registry was given pointers to
    // them. A refusal returns with both factories still allocated and m_registry still set.
    if (KtErrorCode code = m_registry->unregisterAssetType(m_templatesFactory))
      return KT_FAIL(code, "WorldObjectControl: \"TPLT\" not unregistered");
    if (KtErrorCode code = m_registry->unregisterAssetType(m_instancesFactory))
      return KT_FAIL(code, "WorldObjectControl: \"INST\" not unregistered");
    m_registry = nullptr;
  }
  if (m_templatesFactory != nullptr) ktPoolDelete(m_pool, m_templatesFactory);
  if (m_instancesFactory != nullptr) ktPoolDelete(m_pool, m_instancesFactory);
  m_templatesFactory = nullptr;
  m_instancesFactory = nullptr;
  if (m_spawnMap != nullptr) ktPoolDelete(m_pool, m_spawnMap);  // definitions still in it stay with their objects
  m_spawnMap = nullptr;
  if (m_handlersAdded) {
    if (KtMessageTarget* target = KtMessageTarget::fromHandle(m_worldMessages)) {
      // The handlers are bound to this module, so they must be gone before it is. Removal names
      // the same object and method that were added.
      target->removeHandler("CreateInstance", KtMessageHandler::fromMember(this, &KtWorldObjectControlModule::onCreateInstance));
      target->removeHandler("DestroyInstance",
                            KtMessageHandler::fromMember(this, &KtWorldObjectControlModule::onDestroyInstance));
    }
    m_handlersAdded = false;
  }
  // Released last, because the handler removal above needs it to reach the target.
  if (m_worldMessages != nullptr) ktPoolDelete(m_pool, m_worldMessages);  // releases the handle
  m_worldMessages = nullptr;
  return 0;
}
