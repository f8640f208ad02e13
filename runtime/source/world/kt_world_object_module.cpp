// The world-object module: store, tag index, spawn and destroy rules, start-up bundles.
#include "world/kt_world_object_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_string_ref.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "storage/bundle/kt_async_request.h"
#include "storage/bundle/kt_dst_bundle_loader.h"
#include "storage/manager/kt_storage_system.h"
#include "world/kt_properties_module.h"
#include "world/kt_tag_index.h"
#include "world/kt_world_object_store.h"

#include <cstring>

KT_DEFINE_TYPE(KtWorldObjectModule, "WorldObjects", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtWorldObjectModule);

namespace {
template <class T>
T* findTyped(KtModuleSystem* system, const char* name) {
  KtModule* module = system->findModule(name);
  if (module == nullptr || !KtObjectTypeInfo::isA(module->getType(), &T::s_typeInfo)) return nullptr;
  return static_cast<T*>(module);
}
} // namespace

// destructor: nobody is left to hear the code
KtWorldObjectModule::~KtWorldObjectModule() { (void)shutdown(); }

KtErrorCode KtWorldObjectModule::resolveModules(KtModuleSystem* system) {
  m_application = findTyped<KtApplicationModule>(system, "Application");
  m_builder = findTyped<KtGameObjectBuilderModule>(system, "GameObjectBuilder");
  m_properties = findTyped<KtPropertiesModule>(system, "Properties");
  KT_FAIL_IF(m_application == nullptr || m_builder == nullptr || m_properties == nullptr, KtErr::kInvalid,
             "WorldObjects: needs the modules \"Application\", \"GameObjectBuilder\" and \"Properties\"");
  return 0;
}

KtErrorCode KtWorldObjectModule::initialise() {
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_WORLD_OBJECTS") : nullptr;
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "WorldObjects: no pool VYR_WORLD_OBJECTS in map UPDATE");
  if (KtErrorCode code = initialiseWith(pool, m_builder, m_properties->getPropertyStore())) return code;
  loadStartupBundles();
  return 0;
}

KtErrorCode KtWorldObjectModule::initialiseWith(KtIAllocPool* pool, KtGameObjectBuilderModule* builder,
                                                KtPropertyStore* properties) {
  m_pool = pool;
  m_builder = builder;
  KtGameObjectDefinitions* definitions = builder != nullptr ? builder->getDefinitions() : nullptr;
  KT_FAIL_IF(definitions == nullptr, KtErr::kMissingObject, "WorldObjects: the builder has no definitions");
  m_store = ktPoolNew<KtWorldObjectStore>(pool, pool, definitions, properties);
  m_tags = ktPoolNew<KtTagIndex>(pool, pool);
  m_arrived = ktPoolNew<KtVector<KtInstancesAsset*>>(pool, pool);
  KT_FAIL_IF(m_store == nullptr || m_tags == nullptr || m_arrived == nullptr, KtErr::kNoMemory,
             "WorldObjects: no room for the store");
  (void)m_arrived->setCapacity(4, KtVector<KtInstancesAsset*>::kUnbounded);  // grows on demand
  (void)definitions->registerComponentFactory(&m_factory, pool);
  builder->setInstancesListener(this);
  return 0;
}

// Until world control loads worlds, the configured bundles load here, before the first frame, so
// that their objects exist from the start; the storage system is pumped while no frame runs.
void KtWorldObjectModule::loadStartupBundles() {
  KtConfigStore* config = m_application->getConfigStore();
  auto* storage = static_cast<KtStorageSystem*>(m_application->getStorageSystem());
  KtDSTBundleLoader* loader = storage != nullptr ? storage->getBundleLoader() : nullptr;
  char names[1024] = {};
  KtStringRef out(names, sizeof(names));
  if (config == nullptr || loader == nullptr || config->getString(kStartupBundlesKey, out, "") != 0) return;
  char* cursor = nullptr;
  for (char* name = strtok_r(names, ", ", &cursor); name != nullptr; name = strtok_r(nullptr, ", ", &cursor)) {
    KtAsyncRequest* request = nullptr;
    KtErrorCode code = loader->loadBundle(request, name);
    for (uint32_t i = 0; code == 0 && i < kStartupWaitMs && request->getStatus() == KtErr::kPending; ++i) {
      (void)storage->update();  // the update's own failures are logged where they happen
      (void)request->wait(1);
    }
    if (code == 0) code = request->getStatus();
    KtLog::outputArgs("ENGINE", "WorldObjects: start-up bundle %s %s (code %d: %s)\n", name,
                      code == 0 ? "loaded" : "not loaded", code, KtError::text(code));
    if (request != nullptr) request->release();
  }
  // spawns what the bundles brought; the step has no failure of its own
  (void)updateStep(KtFrameTime{});
}

KtErrorCode KtWorldObjectModule::updateStep(const KtFrameTime&) {
  if (m_arrived == nullptr) return 0;
  // Spawning waits for the update so that templates from the same bundles are in place.
  while (!m_arrived->isEmpty()) {
    KtInstancesAsset* asset = (*m_arrived)[0];
    m_arrived->remove(0);
    spawnInstances(asset);
  }
  return 0;
}

void KtWorldObjectModule::spawnInstances(KtInstancesAsset* asset) {
  if (!asset->instances.autoSpawn) return;
  uint32_t spawned = 0;
  for (uint32_t i = 0; i < asset->instances.getCount(); ++i) {
    KtComponentInitContext* def = asset->instances.getDefinition(i);
    KtWorldObjectRecord* record = nullptr;
    if (KtErrorCode code = spawn(*def, record))
      KtLog::outputArgs("ENGINE", "WorldObjects: %s not spawned (code %d: %s)\n", def->name, code, KtError::text(code));
    else
      ++spawned;
  }
  KtLog::outputArgs("ENGINE", "WorldObjects: %u of %u instances spawned\n", spawned, asset->instances.getCount());
}

KtErrorCode KtWorldObjectModule::spawn(KtComponentInitContext& def, KtWorldObjectRecord*& out) {
  out = nullptr;
  KT_FAIL_IF(m_store == nullptr, KtErr::kNotSetUp, "WorldObjects: not set up");
  if ((def.flags & KtComponentInitContext::kPersist) != 0) {
    if ((out = m_store->findActiveById(def.id)) != nullptr) return 0;
  } else if (KtWorldObjectRecord* archived = m_store->findArchivedById(def.id)) {
    if (KtErrorCode code = m_store->revive(archived, def, 0)) return code;
    out = archived;
    return 0;
  }
  return m_store->create(def.id, def, out, 0);
}

KtErrorCode KtWorldObjectModule::destroyObject(KtWorldObjectRecord* record) {
  if ((record->flags & KtWorldObjectRecord::kPersist) != 0) return 0;
  if ((record->flags & KtWorldObjectRecord::kArchive) != 0) return m_store->archive(record);
  return m_store->destroy(record);
}

KtErrorCode KtWorldObjectModule::listObjects(KtVector<KtWorldObjectRecord*>& out) const {
  return m_store != nullptr ? m_store->listActive(out) : 0;
}

void KtWorldObjectModule::onInstancesLoaded(KtInstancesAsset* asset) {
  if (m_arrived == nullptr || m_arrived->append(asset) != 0)
    KtLog::outputArgs("ENGINE", "WorldObjects: instances left unspawned (no room)\n");
}

void KtWorldObjectModule::onInstancesUnplugged(KtInstancesAsset* asset) {
  if (m_arrived != nullptr) {
    for (uint32_t i = m_arrived->count(); i > 0; --i)
      if ((*m_arrived)[i - 1] == asset) m_arrived->remove(i - 1);
  }
  if (m_store == nullptr) return;
  // Objects built from the asset's definitions go with them: nothing may point into freed definitions.
  for (uint32_t i = 0; i < asset->instances.getCount(); ++i) {
    const KtComponentInitContext* def = asset->instances.getDefinition(i);
    // the definition is going anyway; its object is released as far as it can be
    if (KtWorldObjectRecord* record = m_store->findByDefinition(def)) (void)m_store->destroy(record);
  }
}

KtErrorCode KtWorldObjectModule::shutdown() {
  if (m_store != nullptr) ktPoolDelete(m_pool, m_store);  // destroys every object first
  m_store = nullptr;
  if (m_builder != nullptr && m_builder->getDefinitions() != nullptr) {
    // shutting down: a factory already gone is fine
    (void)m_builder->getDefinitions()->unregisterComponentFactory(&m_factory);
    m_builder->setInstancesListener(nullptr);
  }
  if (m_tags != nullptr) ktPoolDelete(m_pool, m_tags);
  if (m_arrived != nullptr) ktPoolDelete(m_pool, m_arrived);
  m_tags = nullptr;
  m_arrived = nullptr;
  return 0;
}
