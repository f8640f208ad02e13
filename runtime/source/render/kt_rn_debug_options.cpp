// The renderer's debug option table: insertion order, lookup by name without case, and the
// console's text form.
#include "render/kt_rn_debug_options.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

KtRnDebugOptions::Option* KtRnDebugOptions::add(const char* name, const char* help, const char* shaderGlobal,
                                                uint8_t kind, KtErrorCode& code) {
  code = 0;
  if (find(name) != nullptr) {
    code = KtError::setLast(KtErr::kAlreadyExists);
    return nullptr;
  }
  if (m_count == kMaxOptions) {
    code = KtError::setLast(KtErr::kNoRoom);
    return nullptr;
  }
  Option& o = m_options[m_count++];
  o = Option{};
  KtString::copyBounded(o.name, name, sizeof(o.name));
  KtString::copyBounded(o.help, help, sizeof(o.help));
  KtString::copyBounded(o.shaderGlobal, shaderGlobal, sizeof(o.shaderGlobal));
  o.kind = kind;
  if (o.shaderGlobal[0] != '\0') ++(kind == kBool ? m_shaderBools : m_shaderOthers);
  return &o;
}

KtErrorCode KtRnDebugOptions::addBool(const char* name, const char* help, const char* shaderGlobal, bool value) {
  KtErrorCode code = 0;
  if (Option* o = add(name, help, shaderGlobal, kBool, code)) o->value = o->defaultValue = value ? 1 : 0;
  return code;
}

KtErrorCode KtRnDebugOptions::addFloat(const char* name, const char* help, float value) {
  KtErrorCode code = 0;
  if (Option* o = add(name, help, "", kFloat, code)) {
    std::memcpy(&o->value, &value, 4);
    o->defaultValue = o->value;
  }
  return code;
}

KtErrorCode KtRnDebugOptions::addInt(const char* name, const char* help, int32_t value) {
  KtErrorCode code = 0;
  if (Option* o = add(name, help, "", kInt, code)) o->value = o->defaultValue = static_cast<uint32_t>(value);
  return code;
}

KtErrorCode KtRnDebugOptions::addEnum(const char* name, const char* help, const char* shaderGlobal,
                                      const char* choices) {
  if (choices == nullptr || std::strchr(choices, '|') == nullptr) return KtError::setLast(KtErr::kInvalid);
  KtErrorCode code = 0;
  Option* o = add(name, help, shaderGlobal, kEnum, code);
  if (o == nullptr) return code;
  const char* p = choices;
  while (*p != '\0' && o->choiceCount < kMaxChoices) {
    const char* bar = std::strchr(p, '|');
    const size_t length = bar != nullptr ? static_cast<size_t>(bar - p) : std::strlen(p);
    Choice& c = o->choices[o->choiceCount];
    const size_t kept = length < sizeof(c.name) - 1 ? length : sizeof(c.name) - 1;
    std::memcpy(c.name, p, kept);
    c.name[kept] = '\0';
    c.index = static_cast<int32_t>(o->choiceCount++);
    if (bar == nullptr) break;
    p = bar + 1;
  }
  return 0;
}

KtRnDebugOptions::Option* KtRnDebugOptions::find(const char* name) {
  if (name == nullptr) return nullptr;
  for (uint32_t i = 0; i < m_count; ++i)
    if (strcasecmp(m_options[i].name, name) == 0) return &m_options[i];
  return nullptr;
}

bool KtRnDebugOptions::isOn(const char* name) {
  const Option* o = find(name);
  return o != nullptr && o->value != 0;
}

float KtRnDebugOptions::getFloat(const char* name) {
  const Option* o = find(name);
  float value = 0.0f;
  if (o != nullptr) std::memcpy(&value, &o->value, 4);
  return value;
}

void KtRnDebugOptions::setFromText(const char* text) {
  char argument[32] = {};
  KtString::copyBounded(argument, text, sizeof(argument));
  char* separator = std::strpbrk(argument, ":@");
  const char* value = nullptr;
  if (separator != nullptr) {
    *separator = '\0';
    value = separator + 1;
  }
  Option* o = find(argument);
  if (o == nullptr) return;
  const bool hasValue = value != nullptr && value[0] != '\0';
  switch (o->kind) {
  case kBool:
    if (hasValue && (std::strcmp(value, "true") == 0 || std::strcmp(value, "1") == 0))
      o->value = 1;
    else if (hasValue && (std::strcmp(value, "false") == 0 || std::strcmp(value, "0") == 0))
      o->value = 0;
    else
      o->value = o->value != 0 ? 0 : 1;
    break;
  case kInt:
    if (hasValue) o->value = static_cast<uint32_t>(std::strtol(value, nullptr, 0));
    break;
  case kFloat:
    if (hasValue) {
      const float f = std::strtof(value, nullptr);
      std::memcpy(&o->value, &f, 4);
    }
    break;
  case kEnum:
    for (uint32_t i = 0; hasValue && i < o->choiceCount; ++i)
      if (strcasecmp(o->choices[i].name, value) == 0) {
        o->value = static_cast<uint32_t>(o->choices[i].index);
        break;
      }
    break;
  default:
    break;
  }
}

namespace {
constexpr uint32_t kComponents = 16;
// A float carries 24 significant bits: with more bools a component rounds (30 set bits give
// 1.0, which reads as all off), so bits 29 down to 6 are used.
constexpr uint32_t kBoolsPerComponent = 24;
constexpr double kBoolScale = 1073741824.0;  // 2^30
const char* const kComponentNames[4] = {".x", ".y", ".z", ".w"};
const char* const kKindWords[4] = {"bool", "enum", "int", "float"};

bool isPacked(const KtRnDebugOptions::Option& o) { return o.shaderGlobal[0] != '\0'; }

float numericValue(const KtRnDebugOptions::Option& o) {
  switch (o.kind) {
  case KtRnDebugOptions::kInt: return static_cast<float>(static_cast<int32_t>(o.value));
  case KtRnDebugOptions::kFloat: {
    float f = 0.0f;
    std::memcpy(&f, &o.value, 4);
    return f;
  }
  default: return static_cast<float>(o.value);  // enum: position of the chosen value
  }
}

// Fixed lines share one width so the generated file lines up.
void fixedLine(const char* text) { KtLog::output("%-100s\n", text); }
}  // namespace

void KtRnDebugOptions::packShaderParameters(float constants[16]) {
  if (m_shaderBools == 0 && m_shaderOthers == 0) return;
  uint32_t component = 0;
  for (uint32_t i = 0; i < m_count; ++i) {
    const Option& o = m_options[i];
    if (o.kind == kBool || !isPacked(o) || component == kComponents) continue;
    constants[component++] = numericValue(o);
  }
  const uint32_t firstBoolComponent = component;
  uint32_t b = 0;
  for (uint32_t i = 0; i < m_count; ++i) {
    const Option& o = m_options[i];
    if (o.kind != kBool || !isPacked(o)) continue;
    const uint32_t c = firstBoolComponent + b / kBoolsPerComponent;
    const uint32_t bit = 29 - b % kBoolsPerComponent;
    ++b;
    if (c >= kComponents) break;
    // Out-of-range contents (negative, >= 1) are read as their low 30 bits.
    const double scaled = std::floor(static_cast<double>(constants[c]) * kBoolScale);
    uint32_t bits = scaled > 0.0 && scaled < kBoolScale ? static_cast<uint32_t>(scaled) : 0;
    if (o.value != 0)
      bits |= 1u << bit;
    else
      bits &= ~(1u << bit);
    constants[c] = static_cast<float>(bits / kBoolScale);
  }
  if (m_printHeader) {
    m_printHeader = false;
    printHeader();
  }
}

void KtRnDebugOptions::printHeader() {
  KtLog::output("\n......Start Generating Debug Parameter Shader File "
                "([VYR2_ROOT]/include/low_level/renderer/shader/debug/kt_rn_debug_params)......\n\n");
  fixedLine("//=================================================================================");
  fixedLine("// Generated by the renderer from its debug options: do not edit by hand.");
  fixedLine("//=================================================================================");
  fixedLine("#ifndef KT_RN_DEBUG_PARAMETERS_H_INCLUDED");
  fixedLine("#define KT_RN_DEBUG_PARAMETERS_H_INCLUDED");
  fixedLine("#ifndef DEV_SHADER_BUILD");
  fixedLine("#define DEV_SHADER_BUILD 0");
  fixedLine("#endif");
  fixedLine("#if DEV_SHADER_BUILD == 1");
  fixedLine("// Includes");
  fixedLine("#include \"kt_gfx_constant_block.fxh\"");
  fixedLine("#include \"kt_gfx_instancing.fxh\"");
  fixedLine("#include \"kt_gfx_dx11_helpers.fxh\"");
  fixedLine("// Shader parameters");
  const struct {
    const char* test;
    int reg;
  } stages[2] = {{"#if defined(KT_SHADER_TYPE_VERTEX)", 2}, {"#elif defined(KT_SHADER_TYPE_PIXEL)", 10}};
  for (const auto& stage : stages) {
    fixedLine(stage.test);
    KtLog::output("KT_GFX_CBLOCK_BEGIN( cbDebug, %d )\n", stage.reg);
    for (int v = 0; v < 4; ++v) KtLog::output("   KT_GFX_CBLOCK_VAR( cbDebug, KtFloat4, g_debugOption%d , %d ) \n", v, v);
    fixedLine("KT_GFX_CBLOCK_END( cbDebug )");
  }
  fixedLine("#else");
  fixedLine("#   error \"KT_SHADER_TYPE_* not defined.\"");
  fixedLine("#endif");
  fixedLine("// Option variable mapping");
  uint32_t component = 0;
  auto block = [&](const Option& o, uint32_t c, float multiplier) {
    KtLog::output("/*\n");
    KtLog::output("@[Option]:%s\n", o.name);
    KtLog::output("@[Desc]:%s\n", o.help);
    KtLog::output("@[Type]:%s\n", kKindWords[o.kind & 3]);
    if (o.kind == kEnum) {
      KtLog::output("@[Enum Name/Value List]:\n");
      for (uint32_t k = 0; k < o.choiceCount; ++k)
        KtLog::output("    [Name]%s: [Shader Value]%d\n", o.choices[k].name, o.choices[k].index);
    }
    KtLog::output("*/\n");
    const char* comp = kComponentNames[c % 4];
    if (o.kind == kBool)
      KtLog::output("#define %s ( frac(g_debugOption%u%s * %f) >= 0.5 )\n", o.shaderGlobal, c / 4, comp,
                    static_cast<double>(multiplier));
    else if (o.kind == kFloat)
      KtLog::output("#define %s g_debugOption%u%s\n", o.shaderGlobal, c / 4, comp);
    else
      KtLog::output("#define %s ((int)g_debugOption%u%s)\n", o.shaderGlobal, c / 4, comp);
    KtLog::output("\n");
  };
  for (uint32_t i = 0; i < m_count; ++i) {
    const Option& o = m_options[i];
    if (o.kind == kBool || !isPacked(o) || component == kComponents) continue;
    block(o, component++, 1.0f);
  }
  const uint32_t firstBoolComponent = component;
  uint32_t b = 0;
  for (uint32_t i = 0; i < m_count; ++i) {
    const Option& o = m_options[i];
    if (o.kind != kBool || !isPacked(o)) continue;
    const uint32_t c = firstBoolComponent + b / kBoolsPerComponent;
    const uint32_t shift = b % kBoolsPerComponent;
    ++b;
    if (c >= kComponents) break;
    block(o, c, static_cast<float>(1u << shift));
  }
  fixedLine("// Macros");
  fixedLine("#if defined(KT_GFX_SHADER_MODEL_5)");
  fixedLine("#define KT_RN_DEBUG_GET_MIPLEVEL_COLOUR(_inout_, _sampler_, _uv_) \\");
  fixedLine("    _inout_ = _sampler_.CalculateLevelOfDetail(_uv_)");
  fixedLine("#else");
  fixedLine("#define KT_RN_DEBUG_GET_MIPLEVEL_COLOUR(_inout_, _sampler_, _uv_)");
  fixedLine("#endif");
  fixedLine("#else");
  fixedLine("#endif //DEV_SHADER_BUILD");
  fixedLine("#endif //KT_RN_DEBUG_PARAMETERS_H_INCLUDED");
  KtLog::output("\n......Finish Generating Debug Parameter Shader File......\n\n");
}
