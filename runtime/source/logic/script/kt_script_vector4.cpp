// The "Vector4" class: component getters and setters over a bound KtVector4.
#include "logic/script/kt_script_vector4.h"

#include "base/math/kt_vector4.h"
#include "script/kt_script_binding.h"

extern "C" {
#include <lauxlib.h>
}

namespace {
using Component = float KtVector4::*;

// One function serves all four getters: member<Component>(state) gives back the member pointer
// that registerClass() passed to addMethod() for the called name, so getY reads vector->y.
int get(lua_State* state) {
  auto* vector = static_cast<KtVector4*>(KtScriptBinding::checkObject(state, 1, KtScriptVector4::kClassName));
  lua_pushnumber(state, vector->*KtScriptBinding::member<Component>(state));
  return 1;
}

// Script numbers are doubles: the component keeps the nearest float.
int set(lua_State* state) {
  auto* vector = static_cast<KtVector4*>(KtScriptBinding::checkObject(state, 1, KtScriptVector4::kClassName));
  // luaL_checknumber raises a Lua error for an argument that is no number, before the component is
  // written, so a failed call leaves the vector as it was.
  const double value = luaL_checknumber(state, 2);
  vector->*KtScriptBinding::member<Component>(state) = static_cast<float>(value);
  return 0;
}
} // namespace

void KtScriptVector4::registerClass(lua_State* state) {
  KtScriptBinding::open(state, kClassName);
  const struct {
    const char* getter;
    const char* setter;
    Component component;
  } components[] = {{"getX", "setX", &KtVector4::x},
                    {"getY", "setY", &KtVector4::y},
                    {"getZ", "setZ", &KtVector4::z},
                    {"getW", "setW", &KtVector4::w}};
  for (const auto& c : components) {
    KtScriptBinding::addMethod(state, c.getter, c.component, &get);
    KtScriptBinding::addMethod(state, c.setter, c.component, &set);
  }
  // Drops what open() left on the stack for the addMethod() calls, so the caller's stack is level
  // again.
  lua_pop(state, 1);
}
