// The flow module, the flow asset and the script object "__StateMachine".
#include "logic/flow/kt_flow_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "logic/flow/kt_flow_state_machine.h"
#include "script/kt_script_binding.h"
#include "script/kt_script_context.h"
#include "logic/script/kt_script_system_module.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/manager/kt_storage_manager.h"
#include "storage/manager/kt_storage_system.h"

extern "C" {
#include <lauxlib.h>
}

KT_DEFINE_TYPE(KtFlowModule, "FlowSystem", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtFlowModule);
KT_DEFINE_TYPE(KtFlowAsset, "FlowAsset", &KtDSTAsset::s_typeInfo);

namespace {
constexpr KtAssetTypeCode kFlowType = ktFourCC("FLOW");

using LoadMember = KtErrorCode (KtFlowModule::*)(const char*);

// "initialiseSystem"(self, path): answers the load's code to the script (0 when loaded).
int initialiseSystem(lua_State* state) {
  // Argument 1 is the object itself, so scripts have to call this with the colon form.
  auto* module = static_cast<KtFlowModule*>(KtScriptBinding::checkObject(state, 1, KtFlowModule::kClassName));
  // Raises a Lua error when the argument is neither a string nor a number, in which case the lines
  // below do not run.
  const char* path = luaL_checkstring(state, 2);
  // This is the member pointer that bindScriptObject passed to addMethod, so LoadMember must keep
  // the signature of loadFile.
  const LoadMember load = KtScriptBinding::member<LoadMember>(state);
  lua_pushnumber(state, (module->*load)(path));
  return 1;
}

// Started by runProtected in initialiseWith, which passes the module as argument 1. The global set
// here refers to the module itself, not to its state machine, so loads from scripts go through
// loadFile.
int bindScriptObject(lua_State* state) {
  auto* module = static_cast<KtFlowModule*>(lua_touserdata(state, 1));
  KtScriptBinding::open(state, KtFlowModule::kClassName);
  KtScriptBinding::addMethod(state, "initialiseSystem", &KtFlowModule::loadFile, &initialiseSystem);
  lua_pop(state, 1);
  KtScriptBinding::pushObject(state, KtFlowModule::kClassName, module);
  lua_setglobal(state, "__StateMachine");
  return 0;
}
} // namespace

// The document goes into the machine that the module shares with loadFile, and the asset returned
// receives nothing from it. Loading comes first, so if the asset then cannot be allocated the
// machine has already taken the document.
KtDSTAsset* KtFlowAssetFactory::createAsset(const KtDSTDataBuffer*, const KtDSTDataBuffer* info, const KtAssetGuid*,
                                            uint32_t*) {
  if (m_machine == nullptr || info == nullptr ||
      m_machine->load(info->data, info->size) != 0) {  // the load logged its reason
    (void)KT_FAIL(KtErr::kMissingObject, "flow: the flow asset's document does not load");
    return nullptr;
  }
  auto* asset = ktPoolNew<KtFlowAsset>(getObjectAllocator());
  if (asset == nullptr) (void)KT_FAIL(KtErr::kNoMemory, "flow: no room for the flow asset");
  return asset;
}

// Frees the asset object only; the state machine is not told.
void KtFlowAssetFactory::destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) { ktPoolDelete(getObjectAllocator(), asset); }

// destructor: nobody is left to hear the code
KtFlowModule::~KtFlowModule() { (void)shutdown(); }

KtErrorCode KtFlowModule::resolveModules(KtModuleSystem* system) {
  // Kept because initialiseWith hands it to the state machine.
  m_moduleSystem = system;
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "StateMachine: no \"Application\" module");
  m_scriptSystem = ktFindModule<KtScriptSystemModule>(system, "ScriptSystem");
  KT_FAIL_IF(m_scriptSystem == nullptr, KtErr::kInvalid, "StateMachine: no \"ScriptSystem\" module");
  return 0;
}

KtErrorCode KtFlowModule::initialise() {
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_FLOW") : nullptr;
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "StateMachine: no pool VYR_FLOW in map UPDATE");
  // m_application needs no test here: without it the pool would be null and the check above would
  // have returned.
  auto* storage = static_cast<KtStorageSystem*>(m_application->getStorageSystem());
  return initialiseWith(pool, storage != nullptr ? storage->getAssetTypeRegistry() : nullptr);
}

// Builds the machine, offers the module to scripts and registers the asset type, in that order. A
// null registry is accepted and leaves loadFile as the way to bring in a document.
KtErrorCode KtFlowModule::initialiseWith(KtIAllocPool* pool, KtDSTAssetTypeRegistry* registry) {
  m_pool = pool;
  m_stateMachine = ktPoolNew<KtFlowStateMachine>(pool, pool, m_moduleSystem);
  // A missing machine is logged and not returned as an error. createAsset, updateStep and loadFile
  // each test for null.
  if (m_stateMachine == nullptr) KtLog::outputArgs("ENGINE", "StateMachine: no room for the machine\n");
  KtScriptContext* context = m_scriptSystem != nullptr ? m_scriptSystem->getScriptContext() : nullptr;
  if (context != nullptr) (void)context->runProtected(&bindScriptObject, this, "\"__StateMachine\"");  // logged
  m_assetFactory = ktPoolNew<KtFlowAssetFactory>(pool, pool, m_stateMachine);
  KT_FAIL_IF(m_assetFactory == nullptr, KtErr::kNoMemory, "StateMachine: no room for the flow asset factory");
  if (registry == nullptr) return 0;
  if (KtErrorCode code = registry->registerAssetType(m_assetFactory, kFlowType))
    return KT_FAIL(code, "StateMachine: \"FLOW\" was not registered");
  // Set only once registration succeeded, so shutdown does not try to withdraw a type that was
  // never entered.
  m_registry = registry;
  return 0;
}

KtErrorCode KtFlowModule::updateStep(const KtFrameTime& time) {
  // The machine advances by realDelta, whereas the event module ticks its delay nodes by
  // gameDelta.
  if (m_stateMachine != nullptr) m_stateMachine->update(time.realDelta);
  return 0;
}

KtErrorCode KtFlowModule::shutdown() {
  if (m_registry != nullptr) {
    // On failure everything is kept, since the registry may still refer to the factory. m_registry
    // stays set too, so a later call tries again.
    if (KtErrorCode code = m_registry->unregisterAssetType(m_assetFactory))
      return KT_FAIL(code, "StateMachine: \"FLOW\" was not unregistered");
    m_registry = nullptr;
  }
  // The factory holds a pointer to the machine, so it is deleted first.
  if (m_assetFactory != nullptr) ktPoolDelete(m_pool, m_assetFactory);
  m_assetFactory = nullptr;
  if (m_stateMachine != nullptr) ktPoolDelete(m_pool, m_stateMachine);
  m_stateMachine = nullptr;
  return 0;
}

// Reads a whole file and gives it to the state machine, blocking the caller for up to kFileWaitMs.
// Scripts reach it as initialiseSystem and receive its code as a number.
KtErrorCode KtFlowModule::loadFile(const char* path) {
  auto* storage = m_application != nullptr ? static_cast<KtStorageSystem*>(m_application->getStorageSystem()) : nullptr;
  KtStorageManager* manager = storage != nullptr ? storage->getStorageManager() : nullptr;
  KT_FAIL_IF(manager == nullptr || m_stateMachine == nullptr, KtErr::kMissingObject,
             "StateMachine: nothing to read %s with", path);
  // The device fills the buffer record when the read ends: a record the wait gave up on is
  // left to it rather than freed under it.
  auto* buffer = ktPoolNew<KtStorageBuffer>(m_pool);
  KT_FAIL_IF(buffer == nullptr, KtErr::kNoMemory, "StateMachine: no room to read %s", path);
  KtFileRequestRef request;
  manager->readFile(request, path, m_pool, buffer, 0, 0, 2, 0, 16);
  if (!request) {
    // Without a request there is no read that could still write to the record, so it can be freed
    // at once, unlike after a timeout.
    ktPoolDelete(m_pool, buffer);
    return KT_FAIL(KtErr::kNoMemory, "StateMachine: no request to read %s", path);
  }
  if (request->wait(kFileWaitMs) != 0) return KT_FAIL(KtErr::kPending, "StateMachine: %s was not read in time", path);
  KtErrorCode code = request->getStatus();
  // The length comes from the request, not from the record. The bytes are freed right after this
  // call, so load must not keep pointers into them.
  if (code == 0) code = m_stateMachine->load(buffer->data, static_cast<uint32_t>(request->getBytes()));
  // Runs after a failed read or load as well; the data pointer may be null when nothing was read.
  if (buffer->data != nullptr) ktPoolFree(m_pool, buffer->data);
  ktPoolDelete(m_pool, buffer);
  if (code != 0) return KT_FAIL(code, "StateMachine: %s was not loaded", path);
  return 0;
}
