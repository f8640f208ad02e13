// The renderer's debug options: named switches, numbers and choices that the console's "dv"
// command sets and the renderer reads each frame.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

// The renderer's debug options: kept in insertion order, found by name.
class KtRnDebugOptions {
public:
  static constexpr uint32_t kMaxOptions = 64;
  static constexpr uint32_t kMaxChoices = 32;
  enum Kind : uint8_t { kBool = 0, kEnum = 1, kInt = 2, kFloat = 3 };
  struct Choice {
    char name[32];
    int32_t index;
  };
  struct Option {
    char name[32];
    char help[64];
    char shaderGlobal[32];
    uint8_t kind;
    uint32_t value;  // float options keep float bits
    uint32_t defaultValue;
    Choice choices[kMaxChoices];
    uint32_t choiceCount;
  };

  // 17 for a name taken, 28 when full.
  [[nodiscard]] KtErrorCode addBool(const char* name, const char* help, const char* shaderGlobal, bool value);
  [[nodiscard]] KtErrorCode addFloat(const char* name, const char* help, float value);
  [[nodiscard]] KtErrorCode addInt(const char* name, const char* help, int32_t value);
  // choices split at "|"; a text without "|" makes no option (22).
  [[nodiscard]] KtErrorCode addEnum(const char* name, const char* help, const char* shaderGlobal, const char* choices);
  // The first option of that name, compared without regard to case; null when none.
  Option* find(const char* name);
  // "name", "name:value" or "name@value": see the renderer module's "dv" command.
  void setFromText(const char* text);
  bool isOn(const char* name);
  float getFloat(const char* name);
  uint32_t count() const { return m_count; }
  uint32_t shaderGlobalBools() const { return m_shaderBools; }
  uint32_t shaderGlobalOthers() const { return m_shaderOthers; }

  // Packs every option with a macro name into the four vectors of "g_debugOption0" onwards:
  // numeric options one component each, then bools 24 to a component as bits 29 down to 6 of
  // the component times 2^30. Other bits of a bool component keep what the block held.
  // Options past the 16th component are not packed.
  void packShaderParameters(float constants[16]);
  // The next pack also prints the shader header that names each option's component.
  void requestHeader() { m_printHeader = true; }

private:
  Option* add(const char* name, const char* help, const char* shaderGlobal, uint8_t kind, KtErrorCode& code);
  void printHeader();
  Option m_options[kMaxOptions] = {};
  uint32_t m_count = 0;
  uint32_t m_shaderBools = 0;
  uint32_t m_shaderOthers = 0;
  bool m_printHeader = false;
};
