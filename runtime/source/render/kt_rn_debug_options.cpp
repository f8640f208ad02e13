// The renderer's debug option table: insertion order, lookup by name without case, and the
// console's text form.
#include "render/kt_rn_debug_options.h"

#include "base/core/kt_string.h"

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
