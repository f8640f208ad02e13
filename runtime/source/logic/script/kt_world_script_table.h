// "__world": world control's operations for scripts, a userdata of the module whose metatable
// ("StreamingSystem") holds the methods; no properties, so assigning any field raises.
#pragma once

struct lua_State;
class KtWorldControlModule;

struct KtWorldScriptTable {
  // Raises on memory errors (run protected); the stack is left as it was.
  static void build(lua_State* state, KtWorldControlModule* world);
};
