// The game-object builder module: the definitions and the template reads of the templates asset.
#include "world/kt_game_object_builder_module.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "base/xml/kt_i_xml_reader.h"
#include "storage/manager/kt_storage_system.h"
#include "world/debug/kt_debug_console_module.h"

KT_DEFINE_TYPE(KtGameObjectBuilderModule, "GameObjModule", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtGameObjectBuilderModule);

KtGameObjectBuilderModule::KtGameObjectBuilderModule() = default;

// destructor: nobody is left to hear the code
KtGameObjectBuilderModule::~KtGameObjectBuilderModule() { (void)shutdown(); }

KtErrorCode KtGameObjectBuilderModule::resolveModules(KtModuleSystem* system) {
  m_debugDraw = nullptr;
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "GameObjectBuilder: no \"Application\" module");
  // Optional: without it templates are built the same, only nothing is drawn for debugging.
  m_debugDraw = ktFindModule<KtDebugDrawModule>(system, "DebugDraw");
  return 0;
}

KtErrorCode KtGameObjectBuilderModule::initialise() {
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_GAME_OBJECT_DEFS") : nullptr;
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "GameObjectBuilder: no pool VYR_GAME_OBJECT_DEFS in map UPDATE");
  // Only the storage library supplies the application's storage system.
  auto* storage = static_cast<KtStorageSystem*>(m_application->getStorageSystem());
  if (KtErrorCode code = initialiseWith(pool, storage != nullptr ? storage->getAssetManager() : nullptr)) return code;
  KtLog::outputArgs("ENGINE", "GameObjectBuilder: initialised (definitions in pool VYR_GAME_OBJECT_DEFS%s)\n",
                    m_debugDraw != nullptr ? ", debug draw" : "");
  return 0;
}

KtErrorCode KtGameObjectBuilderModule::initialiseWith(KtIAllocPool* pool, KtDSTAssetManager* assets) {
  m_pool = pool;
  m_definitions = ktPoolNew<KtGameObjectDefinitions>(pool, pool);
  KT_FAIL_IF(m_definitions == nullptr, KtErr::kNoMemory, "GameObjectBuilder: no room for the definitions");
  m_definitions->setAssetManager(assets);
  return 0;
}

KtErrorCode KtGameObjectBuilderModule::shutdown() {
  if (m_definitions != nullptr) ktPoolDelete(m_pool, m_definitions);
  m_definitions = nullptr;
  return 0;
}

KtErrorCode KtGameObjectBuilderModule::loadTemplatesXml(KtIXmlReader& reader, KtVector<KtTemplateName>& added) {
  KT_FAIL_IF(m_definitions == nullptr, KtErr::kMissingObject, "GameObjectBuilder: no definitions for templates");
  (void)reader.begin();  // a reader begun already reads on; a broken one fails the read below
  const KtErrorCode code = m_definitions->readTemplatesXml(reader, added);
  if (code != 0) return code;
  // the document was read whole; trailing faults are the reader's to report
  (void)reader.end();
  return 0;
}

KtErrorCode KtGameObjectBuilderModule::loadTemplatesPackage(void* image, uint32_t size, KtVector<KtTemplateName>& added) {
  KT_FAIL_IF(m_definitions == nullptr, KtErr::kMissingObject, "GameObjectBuilder: no definitions for templates");
  return m_definitions->readTemplatesPackage(image, size, added);
}

KtErrorCode KtGameObjectBuilderModule::removeTemplates(KtVector<KtTemplateName>& names) {
  // removing: templates already gone are fine
  if (m_definitions != nullptr) (void)m_definitions->removeTemplates(names);
  return 0;
}
