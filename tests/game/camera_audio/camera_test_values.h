// Game values for the camera tests: chase sets, blends and shakes written as collections, on top
// of the AI tests' value builder.
#pragma once

#include "game/ai/ai_test_values.h"

#include <string>

class CameraTestValues : public AiTestValues {
public:
  static constexpr const char* kLinear = "-1,0,1,2";  // 0 at 0, 1 at 1, straight between

  // One named instance per entry of collection path/type, fields set by the caller's closure.
  void chaseSet(const char* path, int slot, const char* field, const char* kind, const char* text) {
    set(key(path, "chaseparams2", slot, field).c_str(), codeOf(kind), text);
  }
  void blend(int slot, const char* curve, float duration) {
    setCurve(key("camera.blends", "blend", slot, "blendGraph").c_str(), curve);
    setFloat(key("camera.blends", "blend", slot, "timeDuration").c_str(), duration);
  }
  void shake(int slot, const char* field, const char* kind, const char* text) {
    set(key("camera.shake", "shake", slot, field).c_str(), codeOf(kind), text);
  }
  static std::string key(const char* path, const char* type, int slot, const char* field) {
    return std::string(path) + "." + type + "_" + std::to_string(slot) + "." + field;
  }
  static uint8_t codeOf(const char* kind) {
    const std::string k = kind;
    return k == "float" ? GameValueCode::kFloat : k == "bool" ? GameValueCode::kBool : k == "curve" ? GameValueCode::kCurve
                                                                                                    : GameValueCode::kString;
  }
};
