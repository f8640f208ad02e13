// The script system module.
#include "logic/script/kt_script_system_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "logic/script/kt_bundle_control_component.h"
#include "logic/script/kt_script_asset.h"
#include "logic/script/kt_script_component.h"
#include "script/kt_script_context.h"
#include "logic/script/kt_script_vector4.h"
#include "storage/manager/kt_storage_system.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"

extern "C" {
#include <lua.h>
}

// Owns the script context shared by all script components, the factories for script components and
// script assets, and the list of active components. initialise finds the pool and the registries,
// and initialiseWith builds the context first because both factories are given it. Components
// enter and leave the list through setComponentActive, which the component factory receives as a
// callback. Each updateStep advances the context and then updates the listed components. shutdown
// unregisters each factory before deleting it and frees the contexts last.
KT_DEFINE_TYPE(KtScriptSystemModule, "ScriptSystem", &KtScriptHostModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtScriptSystemModule);

namespace {
// Runs once on the new context, before the component factory exists, so the classes are there when
// the first component pushes itself to Lua.
int registerEngineClasses(lua_State* state) {
  KtScriptVector4::registerClass(state);
  KtScriptComponent::registerScriptMethods(state);
  KtBundleControlComponent::registerScriptMethods(state);
  return 0;
}
} // namespace

// destructor: nobody is left to hear the code
KtScriptSystemModule::~KtScriptSystemModule() { (void)shutdown(); }

KtErrorCode KtScriptSystemModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "ScriptSystem: no \"Application\" module");
  m_builder = ktFindModule<KtGameObjectBuilderModule>(system, "GameObjectBuilder");
  // The "Script" component factory lives in the builder's definitions: without it no script
  // component could be made.
  KT_FAIL_IF(m_builder == nullptr, KtErr::kInvalid, "ScriptSystem: no \"GameObjectBuilder\" module of its class");
  return 0;
}

KtErrorCode KtScriptSystemModule::initialise() {
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_SCRIPTING") : nullptr;
  // A missing application leaves maps and pool null and ends here, so the next line can use
  // m_application unchecked.
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "ScriptSystem: no pool VYR_SCRIPTING in map UPDATE");
  auto* storage = static_cast<KtStorageSystem*>(m_application->getStorageSystem());
  // No storage system or no builder is accepted: initialiseWith then leaves out the registration
  // that needs it.
  return initialiseWith(pool, storage != nullptr ? storage->getAssetTypeRegistry() : nullptr,
                        m_builder != nullptr ? m_builder->getDefinitions() : nullptr);
}

KtErrorCode KtScriptSystemModule::initialiseWith(KtIAllocPool* pool, KtDSTAssetTypeRegistry* registry,
                                                KtGameObjectDefinitions* definitions) {
  m_pool = pool;
  m_active = ktPoolNew<KtVector<KtScriptComponent*>>(pool, pool);
  KT_FAIL_IF(m_active == nullptr || m_active->setCapacity(32, KtVector<KtScriptComponent*>::kUnbounded) != 0,
             KtErr::kNoMemory, "ScriptSystem: no room for the active components");
  {
    // m_mutex covers the making of the context list here and its deletion in shutdown. It is not
    // the context's own lock, which guards the Lua state.
    KtMutexLock lock(m_mutex);
    m_contexts = ktPoolNew<KtScriptContextList>(pool, pool);
    KT_FAIL_IF(m_contexts == nullptr, KtErr::kNoMemory, "ScriptSystem: no room for the context list");
    m_context = KtScriptContext::create(*m_contexts, 0, nullptr);
    KT_FAIL_IF(m_context == nullptr, KtErr::kNoMemory, "ScriptSystem: no room for the context \"application\"");
    if (KtErrorCode code = m_context->open()) return KT_FAIL(code, "ScriptSystem: the context \"application\" does not open");
    if (KtErrorCode code = m_context->runProtected(&registerEngineClasses, nullptr, "the engine classes"))
      return code;
    if (definitions != nullptr) {
      // The callback is bound to this module, so components that may still activate or deactivate
      // must not outlive it.
      m_componentFactory = ktPoolNew<KtScriptComponentFactory>(
          pool, m_context, KtScriptActivationCallback::fromMember(this, &KtScriptSystemModule::setComponentActive));
      KT_FAIL_IF(m_componentFactory == nullptr, KtErr::kNoMemory, "ScriptSystem: no room for the \"Script\" factory");
      if (KtErrorCode code = definitions->registerComponentFactory(m_componentFactory, pool))
        return KT_FAIL(code, "ScriptSystem: the \"Script\" factory was not registered");
      // Recorded only once the factory is registered; shutdown takes a null here to mean there is
      // nothing to unregister.
      m_definitions = definitions;
    }
  }
  m_assetFactory = ktPoolNew<KtScriptAssetFactory>(pool, pool, m_context);
  KT_FAIL_IF(m_assetFactory == nullptr, KtErr::kNoMemory, "ScriptSystem: no room for the script asset factory");
  // The asset factory stays allocated without being registered, and shutdown deletes it all the
  // same.
  if (registry == nullptr) return 0;
  if (KtErrorCode code = registry->registerAssetType(m_assetFactory, KtScriptAssetFactory::kTypeCode))
    return KT_FAIL(code, "ScriptSystem: \"LUA~\" was not registered");
  m_registry = registry;
  return 0;
}

// Expects the real time step in seconds. Without a context it does nothing and reports success.
KtErrorCode KtScriptSystemModule::updateStep(const KtFrameTime& time) {
  if (m_context == nullptr) return 0;
  // Rounds to the nearest millisecond: 0.0166 s gives 16.6 + 0.5 = 17.1 and so 17, while 0.0002 s
  // gives 0. The components get the unrounded step.
  const auto elapsed = static_cast<uint32_t>(time.realDelta * 1000.0 + 0.5);
  {
    // Held for the context's update only; each component takes the lock again for its own call.
    KtMutexLock lock(m_context->getLock());
    (void)m_context->update(elapsed);  // a failing coroutine is logged and waits for the next frame
  }
  // By position: a script may activate or deactivate components while it runs.
  for (uint32_t i = 0; m_active != nullptr && i < m_active->count(); ++i) (*m_active)[i]->update(time.realDelta);
  return 0;
}

// Switching on returns the new number of active components, so a positive result is a count and
// not an error: the third component gives 3. Switching off returns 0, or kNotFound when the
// component is not listed.
KtErrorCode KtScriptSystemModule::setComponentActive(KtScriptComponent* component, int32_t flag) {
  KT_FAIL_IF(m_active == nullptr, KtErr::kMissingObject, "ScriptSystem: not initialised");
  if (flag != 0) {
    // There is no test for duplicates. A component added twice is updated twice a frame and has to
    // be removed twice.
    if (KtErrorCode code = m_active->append(component)) return KT_FAIL(code, "ScriptSystem: too many active scripts");
    return static_cast<KtErrorCode>(m_active->count());
  }
  for (uint32_t i = 0; i < m_active->count(); ++i) {
    if ((*m_active)[i] != component) continue;
    m_active->remove(i);
    // Leaves at once, because the removal has changed the positions the loop counts by.
    return 0;
  }
  return KtError::setLast(KtErr::kNotFound);
}

// Undoes initialiseWith, including one that stopped halfway, since each part is tested before it
// is released. A second call finds the pointers null and does nothing.
KtErrorCode KtScriptSystemModule::shutdown() {
  if (m_registry != nullptr) {
    // On failure everything stays as it was: the registry still refers to the asset factory, so it
    // must not be deleted.
    if (KtErrorCode code = m_registry->unregisterAssetType(m_assetFactory))
      return KT_FAIL(code, "ScriptSystem: \"LUA~\" was not unregistered");
    m_registry = nullptr;
  }
  if (m_assetFactory != nullptr) ktPoolDelete(m_pool, m_assetFactory);
  m_assetFactory = nullptr;
  if (m_definitions != nullptr) (void)m_definitions->unregisterComponentFactory(m_componentFactory);  // logged there
  m_definitions = nullptr;
  // The factory was given m_context, so it goes before the contexts do.
  if (m_componentFactory != nullptr) ktPoolDelete(m_pool, m_componentFactory);
  m_componentFactory = nullptr;
  if (m_active != nullptr) ktPoolDelete(m_pool, m_active);
  m_active = nullptr;
  KtMutexLock lock(m_mutex);
  // The context was created in this list and is not deleted on its own; m_context is just set to
  // null after it.
  if (m_contexts != nullptr) ktPoolDelete(m_pool, m_contexts);
  m_contexts = nullptr;
  m_context = nullptr;
  return 0;
}

KtErrorCode KtScriptSystemModule::loadScript(const char* text, uint32_t length, const char* environment) {
  // Has to come before the lock, which belongs to the context.
  KT_FAIL_IF(m_context == nullptr, KtErr::kMissingObject, "ScriptSystem: no context to load %s", environment);
  KtMutexLock lock(m_context->getLock());
  return m_context->runChunkInEnvironment(text, length, environment);
}

// With no context there is no environment to remove, so this counts as success, while loadScript
// reports an error.
KtErrorCode KtScriptSystemModule::unloadScript(const char* environment) {
  if (m_context == nullptr) return 0;
  KtMutexLock lock(m_context->getLock());
  return m_context->removeEnvironment(environment);
}
