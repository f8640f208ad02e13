// The streaming system module and the bundle map asset.
#include "world/loading/kt_streaming_system_module.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "base/xml/kt_xml_reader.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/manager/kt_storage_system.h"
#include "world/loading/kt_streaming_planner.h"

// Each step updates a planner's set of streaming bundles and then has the planner decide what to
// load and unload, using bounds tables that arrive as bundle map assets. The application module
// must be resolved first, because initialisation takes the pool, the bundle loader and the asset
// type registry from it. The asset factory calls back into the module to add a table when an asset
// is created and to remove it when the asset is destroyed. Shutdown therefore unregisters the
// factory before it deletes the factory and the planner.
KT_DEFINE_TYPE(KtStreamingSystemModule, "StreamingModule", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtStreamingSystemModule);
KT_DEFINE_TYPE(KtBundleMapAsset, "BundleMapAsset", &KtDSTAsset::s_typeInfo);

namespace {
// Memory bytes S, P, S, M.
constexpr KtAssetTypeCode kBundleMapType = 0x4D535053u;
} // namespace

KtDSTAsset* KtBundleMapAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*,
                                                 const KtAssetGuid*, uint32_t*) {
  auto* asset = ktPoolNew<KtBundleMapAsset>(getObjectAllocator());
  if (asset == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "bundle map: no room for the asset");
    return nullptr;
  }
  // An asset without data is still created; it just brings no table.
  if (data != nullptr && data->data != nullptr) {
    KtMemoryReadStream stream(data->data, data->size);
    KtXmlReader reader(&stream, getDataAllocator(), KtStreamingSystemModule::kXmlWorkSize);
    // a refused document is reported by the planner; the asset exists all the same
    (void)m_module->addBounds(reader, &asset->bounds);
  }
  return asset;
}

void KtBundleMapAssetFactory::destroyAsset(KtDSTAsset* base, const KtAssetGuid*) {
  if (KtObjectTypeInfo::isA(base->getType(), &KtBundleMapAsset::s_typeInfo)) {
    auto* asset = static_cast<KtBundleMapAsset*>(base);
    // only this asset's table goes
    if (asset->bounds != nullptr) (void)m_module->removeBounds(asset->bounds);
  }
  ktPoolDelete(getObjectAllocator(), base);
}

// destructor: nobody is left to hear the code
KtStreamingSystemModule::~KtStreamingSystemModule() { (void)shutdown(); }

KtErrorCode KtStreamingSystemModule::resolveModules(KtModuleSystem* system) {
  KtModule* module = system->findModule("Application");
  // The name alone does not prove the type, and the static_cast below relies on it.
  if (module == nullptr || !KtObjectTypeInfo::isA(module->getType(), &KtApplicationModule::s_typeInfo)) {
    m_application = nullptr;
    return KT_FAIL(KtErr::kInvalid, "StreamingSystem: no \"Application\" module");
  }
  m_application = static_cast<KtApplicationModule*>(module);
  return 0;
}

// Needs a successful resolveModules before it, as m_application is used here without a test. A
// missing storage system is accepted: the port then has no loader, and no asset type is
// registered.
KtErrorCode KtStreamingSystemModule::initialise() {
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_STREAMING") : nullptr;
  KT_FAIL_IF(pool == nullptr, KtErr::kFailed, "StreamingSystem: no pool VYR_STREAMING in map UPDATE");
  auto* storage = static_cast<KtStorageSystem*>(m_application->getStorageSystem());
  m_loaderPort = KtDSTBundleLoaderPort(storage != nullptr ? storage->getBundleLoader() : nullptr);
  return initialiseWith(pool, &m_loaderPort, storage != nullptr ? storage->getAssetTypeRegistry() : nullptr);
}

KtErrorCode KtStreamingSystemModule::initialiseWith(KtIAllocPool* pool, KtIBundleLoaderPort* loader,
                                                    KtDSTAssetTypeRegistry* registry) {
  // Stored before anything is built because shutdown frees the planner and the factory with it.
  // When a later step fails, what was already built stays in the members for shutdown to delete.
  m_pool = pool;
  m_planner = ktPoolNew<KtStreamingPlanner>(pool, pool, loader);
  KT_FAIL_IF(m_planner == nullptr, KtErr::kNoMemory, "StreamingSystem: no room for the planner");
  m_factory = ktPoolNew<KtBundleMapAssetFactory>(pool, pool, this);
  KT_FAIL_IF(m_factory == nullptr, KtErr::kNoMemory, "StreamingSystem: no room for the bundle map factory");
  // Without a registry the module still works; tables can then come in through addBounds directly.
  if (registry == nullptr) return 0;
  if (KtErrorCode code = registry->registerAssetType(m_factory, kBundleMapType))
    return KT_FAIL(code, "StreamingSystem: the bundle map type was not registered");
  // Set only once registration has succeeded, so a non-null m_registry tells shutdown that there
  // is a type to unregister.
  m_registry = registry;
  return 0;
}

KtErrorCode KtStreamingSystemModule::addBounds(KtIXmlReader& reader, KtBundleBounds** table) {
  KT_FAIL_IF(m_planner == nullptr, KtErr::kMissingObject, "StreamingSystem: no planner");
  return m_planner->addBounds(reader, table);
}

KtErrorCode KtStreamingSystemModule::removeBounds(KtBundleBounds* table) {
  KT_FAIL_IF(m_planner == nullptr, KtErr::kMissingObject, "StreamingSystem: no planner");
  return m_planner->removeBounds(table);
}

// The set is updated even while planning is disabled, so requests already under way are still
// followed. The streaming requests are dropped in that case; otherwise they would pile up and all
// be served by the first plan after enabling.
void KtStreamingSystemModule::step() {
  if (m_planner == nullptr) return;
  m_planner->getStreamingBundles().update();
  if (m_enabled) (void)m_planner->plan();  // a skipped plan is reported by the planner
  else m_planner->discardRequests();
}

KtErrorCode KtStreamingSystemModule::updateStep(const KtFrameTime&) {
  KT_FAIL_IF(m_planner == nullptr, KtErr::kFailed, "StreamingSystem: no planner");
  step();
  return 0;
}

// If the registry refuses to let go of the factory, nothing is deleted, since the registry may
// still use it; the call can then be repeated. After a success the pointers are null, so a second
// call, such as the destructor's, does nothing and returns 0.
KtErrorCode KtStreamingSystemModule::shutdown() {
  if (m_registry != nullptr) {
    if (KtErrorCode code = m_registry->unregisterAssetType(m_factory))
      return KT_FAIL(code, "StreamingSystem: the bundle map type was not unregistered");
    m_registry = nullptr;
  }
  if (m_factory != nullptr) ktPoolDelete(m_pool, m_factory);
  if (m_planner != nullptr) ktPoolDelete(m_pool, m_planner);
  m_factory = nullptr;
  m_planner = nullptr;
  return 0;
}
