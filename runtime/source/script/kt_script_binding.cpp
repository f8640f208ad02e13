// The class metatables' "__index" and "__newindex" dispatch.
#include "script/kt_script_binding.h"

extern "C" {
#include <lauxlib.h>
}

namespace {
// prefix + the key as text, cut to 29 characters; false for a key with no text form.
bool propertyName(lua_State* state, int keyIndex, char prefix, char (&out)[32]) {
  lua_pushvalue(state, keyIndex);  // a copy: converting a number key in place would change it
  const char* key = lua_tostring(state, -1);
  lua_pop(state, 1);
  if (key == nullptr) return false;
  out[0] = prefix;
  out[1] = '$';
  size_t n = 0;
  // With prefix g, the key position becomes g$position. Two prefix characters, 29 of the key and
  // the terminator fill the 32 bytes exactly; longer keys that share their first 29 characters
  // share one accessor.
  for (; n < KtScriptBinding::kKeyLength && key[n] != 0; ++n) out[2 + n] = key[n];
  out[2 + n] = 0;
  return true;
}

int index(lua_State* state) {
  lua_pushvalue(state, 2);
  lua_rawget(state, lua_upvalueindex(1));
  // Upvalue 1 is the class metatable. A plain member found there wins over a getter of the same
  // name.
  if (!lua_isnil(state, -1)) return 1;
  char name[32];
  if (!propertyName(state, 2, 'g', name)) return 0;
  lua_pushstring(state, name);
  lua_rawget(state, lua_upvalueindex(1));
  // No getter means no result, which the script sees as nil; only writes raise an error.
  if (!lua_isfunction(state, -1)) return 0;
  lua_pushvalue(state, 1);
  lua_call(state, 1, 1);
  return 1;
}

int newIndex(lua_State* state) {
  char name[32];
  if (propertyName(state, 2, 's', name)) {
    lua_pushstring(state, name);
    lua_rawget(state, lua_upvalueindex(1));
  } else {
    // Leaves one value on either path, so the function test below always has something to look at.
    lua_pushnil(state);
  }
  if (!lua_isfunction(state, -1)) {
    lua_pushvalue(state, 2);
    const char* key = lua_tostring(state, -1);
    // A key with no text form, such as a boolean, is reported by its type name.
    return luaL_error(state, "Property not found: %s", key != nullptr ? key : luaL_typename(state, 2));
  }
  lua_pushvalue(state, 1);
  lua_pushvalue(state, 3);
  lua_call(state, 2, 0);
  return 0;
}
} // namespace

void KtScriptBinding::open(lua_State* state, const char* className) {
  // The metatable is left on top of the stack whether it is new or already there.
  if (luaL_newmetatable(state, className) == 0) return;  // the first one stays
  lua_pushvalue(state, -1);
  lua_setglobal(state, className);
  lua_pushstring(state, "__index");
  lua_pushvalue(state, -2);
  // The closure takes the metatable copy as its upvalue, which is where index finds members and
  // getters.
  lua_pushcclosure(state, &index, 1);
  lua_rawset(state, -3);
  lua_pushstring(state, "__newindex");
  lua_pushvalue(state, -2);
  lua_pushcclosure(state, &newIndex, 1);
  lua_rawset(state, -3);
}

void KtScriptBinding::pushObject(lua_State* state, const char* className, void* object) {
  *static_cast<void**>(lua_newuserdata(state, sizeof(void*))) = object;
  // open must have run for this class; otherwise this pushes nil and the object gets no metatable.
  luaL_getmetatable(state, className);
  lua_setmetatable(state, -2);
}

// A value of another class raises a Lua error instead of returning, so this belongs inside a
// protected call.
void* KtScriptBinding::checkObject(lua_State* state, int index, const char* className) {
  return *static_cast<void**>(luaL_checkudata(state, index, className));
}
