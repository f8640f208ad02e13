// The script environment module and the "engine" object.
#include "logic/script/kt_script_environment_module.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/module/kt_find_module.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_module_factory_of.h"
#include "kt_world_script_table.h"
#include "logic/script/kt_bundle_control_component.h"
#include "script/kt_script_binding.h"
#include "script/kt_script_context.h"
#include "logic/script/kt_script_system_module.h"
#include "storage/manager/kt_storage_system.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"
#include "world/loading/kt_world_control_module.h"

extern "C" {
#include <lauxlib.h>
}

// Connects scripts to world control through the Lua global "engine", the factory for bundle
// control components and a runner for Lua callbacks. resolveModules keeps the modules it finds,
// and initialise passes them with the builder's definitions to initialiseWith, which does the
// work. The functions on "engine" reach the module through their first argument and ask it for
// world control at each call. shutdown withdraws the factory and the runner, and the destructor
// calls it as well.
KT_DEFINE_TYPE(KtScriptEnvironmentModule, "ScriptEnvModule", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtScriptEnvironmentModule);

namespace {
// The object is argument 1, so scripts write engine:loadBundle("name") with a colon. A name that
// is not text or a number raises a Lua error and does not return.
KtScriptEnvironmentModule* checkEngine(lua_State* state, const char** name) {
  auto* module = static_cast<KtScriptEnvironmentModule*>(
      KtScriptBinding::checkObject(state, 1, KtScriptEnvironmentModule::kClassName));
  *name = luaL_checkstring(state, 2);
  return module;
}

int loadBundle(lua_State* state) {
  const char* name = nullptr;
  KtScriptEnvironmentModule* module = checkEngine(state, &name);
  // shutdown sets world control to null; a script that still calls then gets no error and nothing
  // is loaded. The script gets no result in either case.
  if (module->getWorldControl() != nullptr) (void)module->getWorldControl()->loadGlobalBundle(name);  // logged there
  return 0;
}

int unloadBundle(lua_State* state) {
  const char* name = nullptr;
  KtScriptEnvironmentModule* module = checkEngine(state, &name);
  if (module->getWorldControl() != nullptr) (void)module->getWorldControl()->unloadGlobalBundle(name);  // logged there
  return 0;
}

// Asks the bundle loader, so a bundle loaded by anyone counts; nothing is loaded.
int isBundleLoaded(lua_State* state) {
  const char* name = nullptr;
  KtScriptEnvironmentModule* module = checkEngine(state, &name);
  KtApplicationModule* application = module->getApplication();
  auto* storage = application != nullptr ? static_cast<KtStorageSystem*>(application->getStorageSystem()) : nullptr;
  // Without an application or a storage system the answer is false, not an error.
  lua_pushboolean(state, storage != nullptr && storage->isBundleLoaded(name) != 0);
  return 1;
}

// Runs inside runProtected, with the module as a light userdata at index 1. The class gets its
// methods before the object is pushed and made global.
int bindEngine(lua_State* state) {
  auto* module = static_cast<KtScriptEnvironmentModule*>(lua_touserdata(state, 1));
  KtScriptBinding::open(state, KtScriptEnvironmentModule::kClassName);
  const struct {
    const char* name;
    lua_CFunction function;
  } methods[] = {{"loadBundle", &loadBundle}, {"unloadBundle", &unloadBundle}, {"isBundleLoaded", &isBundleLoaded}};
  for (const auto& method : methods) {
    lua_pushstring(state, method.name);
    lua_pushcfunction(state, method.function);
    lua_rawset(state, -3);
  }
  lua_pop(state, 1);
  KtScriptBinding::pushObject(state, KtScriptEnvironmentModule::kClassName, module);
  lua_setglobal(state, "engine");
  // Reads world control through the module, so initialiseWith has to set m_worldControl before it
  // runs this function.
  if (module->getWorldControl() != nullptr) KtWorldScriptTable::build(state, module->getWorldControl());
  return 0;
}
} // namespace

// destructor: nobody is left to hear the code
KtScriptEnvironmentModule::~KtScriptEnvironmentModule() { (void)shutdown(); }

// These three modules are required. The object builder is looked up later, in initialise, and may
// be absent.
KtErrorCode KtScriptEnvironmentModule::resolveModules(KtModuleSystem* system) {
  m_moduleSystem = system;
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "ScriptEnv: no \"Application\" module");
  m_scriptSystem = ktFindModule<KtScriptSystemModule>(system, "ScriptSystem");
  KT_FAIL_IF(m_scriptSystem == nullptr, KtErr::kInvalid, "ScriptEnv: no \"ScriptSystem\" module");
  m_worldControl = ktFindModule<KtWorldControlModule>(system, "WorldControl");
  KT_FAIL_IF(m_worldControl == nullptr, KtErr::kInvalid, "ScriptEnv: no \"WorldControl\" module");
  return 0;
}

KtErrorCode KtScriptEnvironmentModule::initialise() {
  // With no builder the definitions are null: "engine" still works, but no bundle control factory
  // is registered.
  auto* builder =
      m_moduleSystem != nullptr ? ktFindModule<KtGameObjectBuilderModule>(m_moduleSystem, "GameObjectBuilder") : nullptr;
  return initialiseWith(m_application, m_scriptSystem, m_worldControl, builder != nullptr ? builder->getDefinitions() : nullptr);
}

// The script system must be initialised first, because its context is made there. The arguments
// replace whatever resolveModules found.
KtErrorCode KtScriptEnvironmentModule::initialiseWith(KtApplicationModule* application, KtScriptSystemModule* scripts,
                                                      KtWorldControlModule* world, KtGameObjectDefinitions* definitions) {
  m_application = application;
  m_scriptSystem = scripts;
  m_worldControl = world;
  KtScriptContext* context = scripts != nullptr ? scripts->getScriptContext() : nullptr;
  // Also covers a null scripts argument, so the uses of scripts->getPool() below need no check of
  // their own.
  KT_FAIL_IF(context == nullptr, KtErr::kMissingObject, "ScriptEnv: no script context");
  if (KtErrorCode code = context->runProtected(&bindEngine, this, "\"engine\" and \"__world\"")) return code;
  // The components load into the manual set: the world waits for those loads and saves them
  // with the world. They are made in world control's object-builder pool.
  if (world != nullptr && definitions != nullptr && world->getManualBundles() != nullptr) {
    KtIAllocPool* components = world->getObjectBuilderPool() != nullptr ? world->getObjectBuilderPool() : scripts->getPool();
    // The factory itself comes from the script pool, whatever pool its components use, and
    // shutdown deletes it there.
    m_bundleFactory = ktPoolNew<KtBundleControlComponentFactory>(scripts->getPool(), world->getManualBundles(), context);
    KT_FAIL_IF(m_bundleFactory == nullptr, KtErr::kNoMemory, "ScriptEnv: no room for the \"BundleControl\" factory");
    if (KtErrorCode code = definitions->registerComponentFactory(m_bundleFactory, components))
      return KT_FAIL(code, "ScriptEnv: the \"BundleControl\" factory was not registered");
    // Set only after registration succeeded, so shutdown unregisters only what was registered. A
    // factory refused above is still deleted by shutdown.
    m_definitions = definitions;
  }
  if (world != nullptr)
    world->setTrackedCallbackRunner(
        KtWorldControlModule::TrackedCallbackRunner::fromMember(this, &KtScriptEnvironmentModule::runTrackedCallback));
  return 0;
}

// Each pointer is set to null once dealt with, so a second call does nothing more. The script
// system has to be alive still, since its pool takes the factory back.
KtErrorCode KtScriptEnvironmentModule::shutdown() {
  // Comes before the delete, so the definitions do not keep a pointer to a freed factory.
  if (m_definitions != nullptr) (void)m_definitions->unregisterComponentFactory(m_bundleFactory);  // logged there
  m_definitions = nullptr;
  if (m_bundleFactory != nullptr) ktPoolDelete(m_scriptSystem->getPool(), m_bundleFactory);
  m_bundleFactory = nullptr;
  // The runner is bound to this object and must be gone before the object is.
  if (m_worldControl != nullptr) m_worldControl->setTrackedCallbackRunner({});
  m_worldControl = nullptr;
  return 0;
}

// Runs a Lua function kept in the registry, once: the reference is given up here and must not be
// used again.
void KtScriptEnvironmentModule::runTrackedCallback(int32_t reference) {
  KtScriptContext* context = m_scriptSystem != nullptr ? m_scriptSystem->getScriptContext() : nullptr;
  if (context == nullptr) return;
  lua_State* state = context->getState();
  lua_rawgeti(state, LUA_REGISTRYINDEX, reference);
  // The function on the stack stays alive without the reference. Releasing it before the call
  // means a failing callback cannot leave it behind.
  luaL_unref(state, LUA_REGISTRYINDEX, reference);
  if (!lua_isfunction(state, -1)) {
    lua_pop(state, 1);
    return;
  }
  // a failing callback is logged under its name; world control goes on
  (void)context->protectedCall(0, 0, "asset group loaded callback");
}
