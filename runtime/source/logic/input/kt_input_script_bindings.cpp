// The input classes' methods. Every method checks all its arguments before it makes anything:
// a Lua error unwinds past C++ without running destructors.
#include "logic/input/kt_input_script_bindings.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_interned_name.h"
#include "logic/input/kt_input_component.h"
#include "logic/input/kt_input_system.h"
#include "logic/input/kt_input_system_module.h"
#include "script/kt_script_binding.h"
#include "script/kt_script_context.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {
// The "ActionID" userdata: pointer-sized, holding the interned action name (empty when new)
// taken from the input module's pool.
struct KtInputActionIdWrapper {
  // Null until actionIdNew has made the name and again after actionIdCollect has freed it.
  KtInternedName* name;
};
// checkObject reads this userdata as one object pointer, as it does for the module and the
// component, so the struct must not grow.
static_assert(sizeof(KtInputActionIdWrapper) == sizeof(void*));
using Bindings = KtInputScriptBindings;

// Returns argument 1 as the module, never null. uninstall empties the pointer inside the userdata,
// so a script that kept a copy of it gets a Lua error here. luaL_error does not return, which is
// why the callers use the result without a test.
KtInputSystemModule* checkModule(lua_State* state) {
  auto* module = static_cast<KtInputSystemModule*>(KtScriptBinding::checkObject(state, 1, Bindings::kModuleClass));
  if (module == nullptr) luaL_error(state, "%s: the input module has shut down", Bindings::kModuleClass);
  return module;
}

// A new ActionID whose name could not be made holds null: it reads as the empty name.
KtInternedName actionName(lua_State* state, int index) {
  auto* name = static_cast<KtInternedName*>(KtScriptBinding::checkObject(state, index, Bindings::kActionIdClass));
  return name != nullptr ? *name : KtInternedName();
}

// Raises a Lua error when the argument cannot be read as an integer. Wider values are narrowed to
// 32 bits.
int32_t checkInt(lua_State* state, int index) { return static_cast<int32_t>(luaL_checkinteger(state, index)); }

int moduleGetActionValue(lua_State* state) {
  KtInputSystemModule* module = checkModule(state);
  const int32_t context = checkInt(state, 2);
  const KtInternedName action = actionName(state, 3);
  KtInputSystem* input = module->getInputSystem();
  // The result is 0 without an input system, and the system also answers 0 for an unknown player
  // or action, so a script cannot tell these from an action at rest. A context of -1 reaches the
  // system as 0xFFFFFFFF.
  lua_pushnumber(state, input != nullptr ? input->getActionValue(static_cast<uint32_t>(context), action) : 0.0);
  return 1;
}

int moduleSetActionString(lua_State* state) {
  // Called for its checks alone: the module must be argument 1 and still be running.
  checkModule(state);
  auto* name = static_cast<KtInternedName*>(KtScriptBinding::checkObject(state, 2, Bindings::kActionIdClass));
  const char* text = luaL_checkstring(state, 3);
  // Changes the ActionID in place, so each script variable that refers to this userdata sees the
  // new name. An ActionID holding null is left as it is.
  if (name != nullptr) *name = KtInternedName::intern(text);
  return 0;
}

int moduleAssignInput(lua_State* state) {
  KtInputSystemModule* module = checkModule(state);
  const int32_t player = checkInt(state, 2);
  // The text belongs to Lua and lasts while the argument is on the stack, so the module may use it
  // during the call but must not keep the pointer.
  const char* instance = luaL_checkstring(state, 3);
  const char* preset = luaL_checkstring(state, 4);
  const int32_t device = checkInt(state, 5);
  (void)module->assignInput(player, instance, preset, device);  // logged; scripts carry on
  return 0;
}

int moduleUnAssignInput(lua_State* state) {
  KtInputSystemModule* module = checkModule(state);
  const int32_t player = checkInt(state, 2);
  const char* instance = luaL_checkstring(state, 3);
  (void)module->unAssignInput(player, instance);  // as above
  return 0;
}

// Upvalue 1: the pool names come from (light userdata).
int actionIdNew(lua_State* state) {
  auto* pool = static_cast<KtIAllocPool*>(lua_touserdata(state, lua_upvalueindex(1)));
  // The userdata first: when Lua cannot make it, no name is left behind.
  auto* wrapper = static_cast<KtInputActionIdWrapper*>(lua_newuserdata(state, sizeof(KtInputActionIdWrapper)));
  // Set before the metatable goes on: from then on __gc can run for this userdata, and
  // lua_newuserdata does not clear the memory, so actionIdCollect would otherwise read a stray
  // pointer.
  wrapper->name = nullptr;
  luaL_getmetatable(state, Bindings::kActionIdClass);
  lua_setmetatable(state, -2);
  // By now the userdata has its __gc, so the name has an owner as soon as it exists.
  wrapper->name = ktPoolNew<KtInternedName>(pool);
  if (wrapper->name == nullptr) return luaL_error(state, "Failed to create (object) %s", Bindings::kActionIdClass);
  return 1;
}

// Returns the name to the pool in upvalue 1, the same pool installClasses gives to actionIdNew.
int actionIdCollect(lua_State* state) {
  auto* pool = static_cast<KtIAllocPool*>(lua_touserdata(state, lua_upvalueindex(1)));
  auto* wrapper = static_cast<KtInputActionIdWrapper*>(luaL_checkudata(state, 1, Bindings::kActionIdClass));
  if (wrapper->name != nullptr) ktPoolDelete(pool, wrapper->name);
  wrapper->name = nullptr;  // freed once, whatever calls it again
  return 0;
}

int componentGetActionValue(lua_State* state) {
  auto* component = static_cast<KtInputComponent*>(KtScriptBinding::checkObject(state, 1, Bindings::kComponentClass));
  const KtInternedName action = actionName(state, 2);
  // A component userdata may hold null. It then reads as 0, and as not pressed in
  // componentGetActionPressed, where a module in that state raises an error.
  lua_pushnumber(state, component != nullptr ? component->getActionValue(action) : 0.0);
  return 1;
}

int componentGetActionPressed(lua_State* state) {
  auto* component = static_cast<KtInputComponent*>(KtScriptBinding::checkObject(state, 1, Bindings::kComponentClass));
  const KtInternedName action = actionName(state, 2);
  lua_pushboolean(state, component != nullptr && component->isActionPressed(action) ? 1 : 0);
  return 1;
}

// Expects the target table on top of the stack. With the name and the function pushed, the table
// is at -3; lua_rawset pops both and leaves the table on top for the next call.
void addFunction(lua_State* state, const char* name, lua_CFunction function) {
  lua_pushstring(state, name);
  lua_pushcfunction(state, function);
  lua_rawset(state, -3);
}

// Leaves the stack as addFunction does: lua_pushcclosure takes the light userdata off as upvalue
// 1, so the table is again at -3.
void addPoolClosure(lua_State* state, const char* name, lua_CFunction function, KtIAllocPool* pool) {
  lua_pushstring(state, name);
  lua_pushlightuserdata(state, pool);
  lua_pushcclosure(state, function, 1);
  lua_rawset(state, -3);
}

// Argument 1: the module (light userdata).
int installClasses(lua_State* state) {
  auto* module = static_cast<KtInputSystemModule*>(lua_touserdata(state, 1));
  // open leaves the class's table on the stack for the calls that follow, and the lua_pop after
  // them removes it. Each of the three classes keeps to this pairing.
  KtScriptBinding::open(state, Bindings::kModuleClass);
  addFunction(state, "getActionValue", &moduleGetActionValue);
  addFunction(state, "setActionString", &moduleSetActionString);
  addFunction(state, "assignInput", &moduleAssignInput);
  addFunction(state, "unAssignInput", &moduleUnAssignInput);
  lua_pop(state, 1);
  // Both closures get the same pool, so an ActionID is freed where it was made. Lua holds the pool
  // as a bare pointer, so it must outlive the last ActionID.
  KtIAllocPool* pool = module->getActionIdFactory()->allocator;
  KtScriptBinding::open(state, Bindings::kActionIdClass);
  addPoolClosure(state, "new", &actionIdNew, pool);
  addPoolClosure(state, "__gc", &actionIdCollect, pool);
  lua_pop(state, 1);
  // Scripts reach the module through this userdata in the global __input, and uninstall later
  // looks it up by the same name.
  KtScriptBinding::pushObject(state, Bindings::kModuleClass, module);
  lua_setglobal(state, "__input");
  KtScriptBinding::open(state, Bindings::kComponentClass);
  addFunction(state, "getActionValue", &componentGetActionValue);
  addFunction(state, "getActionPressed", &componentGetActionPressed);
  lua_pop(state, 1);
  return 0;
}
} // namespace

// Filling the tables can raise Lua errors, for example when memory runs out, so the work is done
// in installClasses under runProtected and a failure comes back as a code.
KtErrorCode KtInputScriptBindings::install(KtScriptContext* context, KtInputSystemModule* module) {
  return context->runProtected(&installClasses, module, "the input classes");
}

// Call this before the module goes. Removing the global is not enough, since scripts may have
// stored the userdata elsewhere, so the pointer inside it is emptied too and checkModule then
// refuses it.
void KtInputScriptBindings::uninstall(KtScriptContext* context, KtInputSystemModule* module) {
  lua_State* state = context->getState();
  if (state == nullptr) return;
  lua_getglobal(state, "__input");
  if (lua_isuserdata(state, -1) && lua_touserdata(state, -1) != nullptr) {
    auto** slot = static_cast<KtInputSystemModule**>(lua_touserdata(state, -1));
    // Compared first, so that userdata pointing to a different module is not emptied.
    if (*slot == module) *slot = nullptr;
  }
  lua_pop(state, 1);
  lua_pushnil(state);
  lua_setglobal(state, "__input");
}
