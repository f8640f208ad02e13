// The game-object builder module: the definitions and the TPLT and INST asset factories.
#include "world/kt_game_object_builder_module.h"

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

#include <cstring>

namespace {
// A compiled value package; anything else is read as text or binary XML.
bool isValuePackage(const void* data, uint32_t size) { return size >= 4 && std::memcmp(data, "!pkg", 4) == 0; }
} // namespace

KT_DEFINE_TYPE(KtGameObjectBuilderModule, "GameObjModule", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtGameObjectBuilderModule);
KT_DEFINE_TYPE(KtTemplatesAsset, "TemplatesAsset", &KtDSTAsset::s_typeInfo);
KT_DEFINE_TYPE(KtInstancesAsset, "InstancesAsset", &KtDSTAsset::s_typeInfo);

class KtGameObjectBuilderModule::TemplateFactory : public KtDSTAssetFactory {
public:
  TemplateFactory(KtGameObjectBuilderModule* module, KtIAllocPool* pool)
      : KtDSTAssetFactory(pool, pool), m_module(module) {}
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*, const KtAssetGuid*, uint32_t*) override {
    return data == nullptr ? nullptr : m_module->createTemplates(data->data, data->size);
  }
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) override {
    m_module->destroyTemplates(static_cast<KtTemplatesAsset*>(asset));
  }

private:
  KtGameObjectBuilderModule* m_module;
};

class KtGameObjectBuilderModule::InstancesFactory : public KtDSTAssetFactory {
public:
  InstancesFactory(KtGameObjectBuilderModule* module, KtIAllocPool* pool)
      : KtDSTAssetFactory(pool, pool), m_module(module) {}
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*, const KtAssetGuid*, uint32_t*) override {
    return data == nullptr ? nullptr : m_module->createInstances(data->data, data->size);
  }
  void unplugAsset(KtDSTAsset* asset, const KtAssetGuid*) override {
    m_module->unplugInstances(static_cast<KtInstancesAsset*>(asset));
  }
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) override {
    m_module->destroyInstances(static_cast<KtInstancesAsset*>(asset));
  }

private:
  KtGameObjectBuilderModule* m_module;
};

KtGameObjectBuilderModule::KtGameObjectBuilderModule() = default;

// destructor: nobody is left to hear the code
KtGameObjectBuilderModule::~KtGameObjectBuilderModule() { (void)shutdown(); }

KtErrorCode KtGameObjectBuilderModule::resolveModules(KtModuleSystem* system) {
  KtModule* module = system->findModule("Application");
  if (module == nullptr || !KtObjectTypeInfo::isA(module->getType(), &KtApplicationModule::s_typeInfo))
    return KT_FAIL(KtErr::kInvalid, "GameObjectBuilder: no \"Application\" module");
  m_application = static_cast<KtApplicationModule*>(module);
  // Optional: without it templates are built the same, only nothing is drawn for debugging.
  m_debugDraw = system->findModule("DebugDraw");
  return 0;
}

KtErrorCode KtGameObjectBuilderModule::initialise() {
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_GAME_OBJECT_DEFS") : nullptr;
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "GameObjectBuilder: no pool VYR_GAME_OBJECT_DEFS in map UPDATE");
  // Only the storage library supplies the application's storage system.
  auto* storage = static_cast<KtStorageSystem*>(m_application->getStorageSystem());
  if (KtErrorCode code = initialiseWith(pool, storage != nullptr ? storage->getAssetTypeRegistry() : nullptr,
                                       storage != nullptr ? storage->getAssetManager() : nullptr))
    return code;
  KtLog::outputArgs("ENGINE", "GameObjectBuilder: initialised (definitions in pool VYR_GAME_OBJECT_DEFS%s)\n",
                    m_debugDraw != nullptr ? ", debug draw" : "");
  return 0;
}

KtErrorCode KtGameObjectBuilderModule::initialiseWith(KtIAllocPool* pool, KtDSTAssetTypeRegistry* registry,
                                                      KtDSTAssetManager* assets) {
  m_pool = pool;
  m_definitions = ktPoolNew<KtGameObjectDefinitions>(pool, pool);
  KT_FAIL_IF(m_definitions == nullptr, KtErr::kNoMemory, "GameObjectBuilder: no room for the definitions");
  m_definitions->setAssetManager(assets);
  if (registry == nullptr) return 0;
  m_templateFactory = ktPoolNew<TemplateFactory>(pool, this, pool);
  m_instancesFactory = ktPoolNew<InstancesFactory>(pool, this, pool);
  KT_FAIL_IF(m_templateFactory == nullptr || m_instancesFactory == nullptr, KtErr::kNoMemory,
             "GameObjectBuilder: no room for the asset factories");
  m_registry = registry;
  if (KtErrorCode code = registry->registerAssetType(m_templateFactory, ktFourCC("TPLT"))) return code;
  return registry->registerAssetType(m_instancesFactory, ktFourCC("INST"));
}

KtErrorCode KtGameObjectBuilderModule::shutdown() {
  if (m_registry != nullptr) {
    // Assets still loaded after this are left to their pools: nothing may call into a gone module.
    (void)m_registry->unregisterTypeCode(ktFourCC("TPLT"));
    // shutting down: a type code already gone is fine
    (void)m_registry->unregisterTypeCode(ktFourCC("INST"));
    m_registry = nullptr;
  }
  if (m_templateFactory != nullptr) ktPoolDelete(m_pool, m_templateFactory);
  if (m_instancesFactory != nullptr) ktPoolDelete(m_pool, m_instancesFactory);
  m_templateFactory = nullptr;
  m_instancesFactory = nullptr;
  if (m_definitions != nullptr) ktPoolDelete(m_pool, m_definitions);
  m_definitions = nullptr;
  return 0;
}

KtTemplatesAsset* KtGameObjectBuilderModule::createTemplates(const void* data, uint32_t size) {
  auto* asset = ktPoolNew<KtTemplatesAsset>(m_pool, m_pool);
  if (asset == nullptr || m_definitions == nullptr) {
    ktPoolDelete(m_pool, asset);
    return nullptr;
  }
  KtErrorCode code = 0;
  if (isValuePackage(data, size)) {
    // Read in place: the package reader never writes the image.
    code = m_definitions->readTemplatesPackage(const_cast<void*>(data), size, asset->names);
  } else {
    KtMemoryReadStream stream(data, size);
    KtXmlReader reader(&stream, m_pool, kXmlWorkSize);
    code = reader.begin();
    if (code == 0) code = m_definitions->readTemplatesXml(reader, asset->names);
    if (code == 0) code = reader.end();
    else (void)reader.end();  // the read's failure is the one reported
  }
  if (code != 0) {
    KtLog::outputArgs("ENGINE", "templates asset refused (code %d: %s)\n", code, KtError::text(code));
    // unloading: templates already gone are fine
    (void)m_definitions->removeTemplates(asset->names);
    ktPoolDelete(m_pool, asset);
    return nullptr;
  }
  return asset;
}

KtInstancesAsset* KtGameObjectBuilderModule::createInstances(const void* data, uint32_t size) {
  auto* asset = ktPoolNew<KtInstancesAsset>(m_pool, m_pool);
  if (asset == nullptr) return nullptr;
  KtErrorCode code = 0;
  if (isValuePackage(data, size)) {
    code = asset->instances.readPackage(const_cast<void*>(data), size);  // never written
  } else {
    KtMemoryReadStream stream(data, size);
    KtXmlReader reader(&stream, m_pool, kXmlWorkSize);
    code = reader.begin();
    if (code == 0) code = asset->instances.readXml(reader);
    if (code == 0) code = reader.end();
    else (void)reader.end();  // the read's failure is the one reported
  }
  if (code != 0) {
    KtLog::outputArgs("ENGINE", "instances asset refused (code %d: %s)\n", code, KtError::text(code));
    ktPoolDelete(m_pool, asset);
    return nullptr;
  }
  if (m_listener != nullptr) m_listener->onInstancesLoaded(asset);
  return asset;
}

void KtGameObjectBuilderModule::unplugInstances(KtInstancesAsset* asset) {
  if (m_listener != nullptr) m_listener->onInstancesUnplugged(asset);
}

void KtGameObjectBuilderModule::destroyTemplates(KtTemplatesAsset* asset) {
  // unloading: templates already gone are fine
  if (m_definitions != nullptr) (void)m_definitions->removeTemplates(asset->names);
  ktPoolDelete(m_pool, asset);
}

void KtGameObjectBuilderModule::destroyInstances(KtInstancesAsset* asset) {
  if (m_listener != nullptr) m_listener->onInstancesUnplugged(asset);  // never leave objects on freed definitions
  ktPoolDelete(m_pool, asset);
}
