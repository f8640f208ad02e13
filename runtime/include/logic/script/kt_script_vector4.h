// "Vector4": the engine's four-lane vector seen by scripts through the class binding.
#pragma once

struct lua_State;

class KtScriptVector4 {
public:
  static constexpr const char* kClassName = "Vector4";
  // Opens the class with getX..getW and setX..setW; raises on memory errors (run protected).
  static void registerClass(lua_State* state);
};
