// The "__world" table: starting and stopping the world and asset groups, with Lua callbacks
// for the groups a script waits for.
#include "kt_world_script_table.h"

#include "base/core/kt_string.h"
#include "base/debug/kt_debug_console.h"
#include "base/math/kt_matrix4.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_list.h"
#include "base/value/kt_value_type.h"
#include "world/kt_world_object_module.h"
#include "world/kt_world_object_store.h"
#include "world/loading/kt_world_object_control_module.h"
#include "script/kt_script_binding.h"
#include "logic/script/kt_script_environment_module.h"
#include "world/loading/kt_asset_group_directory.h"
#include "world/loading/kt_world_control_module.h"

extern "C" {
#include <lauxlib.h>
}

namespace {
KtWorldControlModule* checkWorld(lua_State* state) {
  return static_cast<KtWorldControlModule*>(
      KtScriptBinding::checkObject(state, 1, KtScriptEnvironmentModule::kWorldClassName));
}

// The outcomes the script's world operations print (no console command waits for them).
struct Outcomes {
  void manual(KtErrorCode code) { KtDebugConsole::instance().print(code != 0 ? "Manual loading failed.\n" : "Manual loading successful.\n"); }
  void streaming(KtErrorCode code) {
    KtDebugConsole::instance().print(code != 0 ? "Streaming loading failed.\n" : "Streaming loading successful.\n");
  }
  void unloaded(KtErrorCode code) { KtDebugConsole::instance().print(code != 0 ? "Unloading failed.\n" : "Unloading successful.\n"); }
};
Outcomes g_outcomes;

int startGame(lua_State* state) {
  KtWorldControlModule* world = checkWorld(state);
  const char* name = luaL_checkstring(state, 2);
  (void)world->disallowExit();  // a refused post is logged; the start goes on
  if (world->getWorldLifetime() == nullptr) return 0;
  // refusals reach the delegates, which print them
  (void)world->getWorldLifetime()->start(name, KtWorldLoadedCallback::fromMember(&g_outcomes, &Outcomes::manual),
                                         KtWorldLoadedCallback::fromMember(&g_outcomes, &Outcomes::streaming));
  return 0;
}

int stopGame(lua_State* state) {
  KtWorldControlModule* world = checkWorld(state);
  if (world->getWorldLifetime() != nullptr)
    (void)world->getWorldLifetime()->stop(KtWorldLoadedCallback::fromMember(&g_outcomes, &Outcomes::unloaded));
  return 0;
}

// "loadAssetGroup" and "unloadAssetGroup": name, then an optional callback kept in the registry
// until world control runs it once the group's operations have ended.
int groupOperation(lua_State* state, bool load) {
  if (lua_gettop(state) < 2)
    return luaL_error(state, load ? "Too few args to loadAssetGroup. Expecting 2 or 3."
                                  : "Too few args to unloadAssetGroup. Expecting 2 or 3.");
  KtWorldControlModule* world = checkWorld(state);
  const char* name = luaL_checkstring(state, 2);
  if (lua_gettop(state) >= 3) {
    lua_settop(state, 3);
    const int reference = luaL_ref(state, LUA_REGISTRYINDEX);
    const KtErrorCode code =
        load ? world->loadAssetGroupTracked(name, reference) : world->unloadAssetGroupTracked(name, reference);
    if (code != 0) luaL_unref(state, LUA_REGISTRYINDEX, reference);  // never run: the operation was not kept
    return 0;
  }
  if (load) (void)world->loadAssetGroup(name, nullptr);  // failures are logged where they happen
  else if (world->getAssetGroups() != nullptr)
    (void)world->getAssetGroups()->unloadGroup(name, world->getSceneGuid(), nullptr);
  return 0;
}

// The spawn's work, apart from the raising caller so that every container is gone before a
// Lua error unwinds the stack. The transform goes to the root component under both names it
// may have ("WorldObject" as its type, "root" as the sample templates call it).
KtErrorCode spawn(KtWorldControlModule* world, const char* templateName, const KtMatrix4& transform,
                  KtWorldObjectHandle& out) {
  KtWorldObjectControlModule* control = world->getWorldObjectControl();
  KtIAllocPool* pool = world->getObjectBuilderPool();
  if (control == nullptr || pool == nullptr) return KtError::setLast(KtErr::kMissingObject);
  KtValueList root(pool);
  KtErrorCode result = 0;
  for (const char* name : {"WorldObject", "root"}) {
    KtIValueContainer* child = nullptr;
    if (KtErrorCode code = root.createContainer(1, 0, child)) return code;
    if (KtErrorCode code = root.addContainer(KtShortName(name), child)) {
      child->destroy();
      return code;
    }
    KtValueRef value(*KtValueType::findByName(KtShortName("matrix4")), const_cast<KtMatrix4*>(&transform));
    // without the value the spawn is still tried; the script hears of it afterwards
    if (KtErrorCode code = child->addValueCopy(KtShortName("transform"), value)) result = code;
  }
  char name[32];
  KtString::copyBounded(name, templateName, sizeof(name));  // 31 characters at most
  const KtErrorCode spawned = control->spawnInstance(name, out, &root);
  return spawned != 0 ? spawned : result;
}

// A script's handle is only a pointer it was given: one destroyed since, or any other light
// userdata, answers null and is never read.
KtWorldObjectHandle liveObject(KtWorldControlModule* world, void* handle) {
  KtWorldObjectModule* objects = world->getWorldObjects();
  return objects != nullptr ? objects->getGameObject(static_cast<KtWorldObjectHandle>(handle)) : nullptr;
}

int spawnObject(lua_State* state) {
  KtWorldControlModule* world = checkWorld(state);
  const char* templateName = luaL_checkstring(state, 2);
  KtMatrix4 transform;
  transform.col[3] = {static_cast<float>(luaL_checknumber(state, 3)), static_cast<float>(luaL_checknumber(state, 4)),
                      static_cast<float>(luaL_checknumber(state, 5)), 1.0f};
  KtWorldObjectHandle handle = nullptr;
  if (spawn(world, templateName, transform, handle) != 0) return luaL_error(state, "Failed to spawn world object.");
  lua_pushlightuserdata(state, handle);
  return 1;
}

int destroyObject(lua_State* state) {
  KtWorldControlModule* world = checkWorld(state);
  luaL_checktype(state, 2, LUA_TLIGHTUSERDATA);
  KtWorldObjectHandle handle = liveObject(world, lua_touserdata(state, 2));
  KtWorldObjectControlModule* control = world->getWorldObjectControl();
  if (handle == nullptr || control == nullptr || control->destroyInstance(handle) != 0)
    return luaL_error(state, "Failed to destroy world object.");
  return 0;
}

// The global named like the object: its script environment when it has a script.
int getObjectNamespace(lua_State* state) {
  KtWorldControlModule* world = checkWorld(state);
  luaL_checktype(state, 2, LUA_TLIGHTUSERDATA);
  KtWorldObjectHandle handle = liveObject(world, lua_touserdata(state, 2));
  const char* name = handle != nullptr ? handle->getName() : nullptr;
  if (name == nullptr || name[0] == 0) return luaL_error(state, "Failed to get world object from handle.");
  lua_getglobal(state, name);
  if (lua_isnil(state, -1)) return luaL_error(state, "Failed to get world object from handle.");
  return 1;
}

int loadAssetGroup(lua_State* state) { return groupOperation(state, true); }
int unloadAssetGroup(lua_State* state) { return groupOperation(state, false); }
} // namespace

void KtWorldScriptTable::build(lua_State* state, KtWorldControlModule* world) {
  KtScriptBinding::open(state, KtScriptEnvironmentModule::kWorldClassName);
  const struct {
    const char* name;
    lua_CFunction function;
  } methods[] = {{"startGame", &startGame},
                 {"stopGame", &stopGame},
                 {"loadAssetGroup", &loadAssetGroup},
                 {"unloadAssetGroup", &unloadAssetGroup},
                 {"spawnObject", &spawnObject},
                 {"destroyObject", &destroyObject},
                 {"getObjectNamespace", &getObjectNamespace}};
  for (const auto& method : methods) {
    lua_pushstring(state, method.name);
    lua_pushcfunction(state, method.function);
    lua_rawset(state, -3);
  }
  lua_pop(state, 1);
  KtScriptBinding::pushObject(state, KtScriptEnvironmentModule::kWorldClassName, world);
  lua_setglobal(state, "__world");
}
