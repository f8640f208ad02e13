// The one way engine classes reach scripts: a metatable per class under its short name (also
// a global of that name) holding methods by name, getters under "g$" + name and setters under
// "s$" + name, reached through "__index" and "__newindex". Objects are pointer-size userdata.
#pragma once

#include <cstring>

extern "C" {
#include <lua.h>
}

class KtScriptBinding {
public:
  static constexpr size_t kKeyLength = 29;  // of a property name after "g$" or "s$"

  // Pushes the class metatable, made (with its global and dispatchers) when it is new.
  static void open(lua_State* state, const char* className);
  // metatable[name] = dispatcher closed over a userdata copy of member (top is the metatable).
  template <class Member>
  static void addMethod(lua_State* state, const char* name, Member member, lua_CFunction dispatcher) {
    static_assert(sizeof(Member) <= 16, "a member operation fits the closure's userdata");
    lua_pushstring(state, name);
    void* block = lua_newuserdata(state, sizeof(Member));
    std::memcpy(block, &member, sizeof(Member));
    lua_pushcclosure(state, dispatcher, 1);
    lua_rawset(state, -3);
  }
  // The member a dispatcher was closed over.
  template <class Member>
  static Member member(lua_State* state) {
    Member out;
    std::memcpy(&out, lua_touserdata(state, lua_upvalueindex(1)), sizeof(Member));
    return out;
  }
  // Pushes a script object of the class for object (the metatable must be open already).
  static void pushObject(lua_State* state, const char* className, void* object);
  // The engine object of argument index; raises the argument error naming the class otherwise.
  static void* checkObject(lua_State* state, int index, const char* className);
};
