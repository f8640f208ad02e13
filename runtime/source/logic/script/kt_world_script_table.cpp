// The "__world" table: starting and stopping the world and asset groups, with Lua callbacks
// for the groups a script waits for.
#include "kt_world_script_table.h"

#include "base/debug/kt_debug_console.h"
#include "logic/script/kt_script_binding.h"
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
                 {"unloadAssetGroup", &unloadAssetGroup}};
  for (const auto& method : methods) {
    lua_pushstring(state, method.name);
    lua_pushcfunction(state, method.function);
    lua_rawset(state, -3);
  }
  lua_pop(state, 1);
  KtScriptBinding::pushObject(state, KtScriptEnvironmentModule::kWorldClassName, world);
  lua_setglobal(state, "__world");
}
