// The text forms of game values: comma-separated tokens and the C number readers they use.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace GameValueText {
inline constexpr uint32_t kMaxToken = 63;

// Calls visit(token) for each comma-separated token, the last one always (so "" gives one
// empty token and "1,2," three). A token is cut at kMaxToken characters; nothing is trimmed.
template <class Visit>
void forEachToken(const char* text, Visit&& visit) {
  const char* p = text ? text : "";
  for (;;) {
    char token[kMaxToken + 1];
    uint32_t n = 0;
    while (*p && *p != ',') {
      if (n < kMaxToken) token[n++] = *p;
      ++p;
    }
    token[n] = 0;
    visit(static_cast<const char*>(token));
    if (*p != ',') return;
    ++p;
  }
}

// atoi's reading (signed decimal, leading space skipped), wrapped to 32 bits as glibc does.
inline int32_t toInt(const char* text) { return static_cast<int32_t>(std::strtol(text, nullptr, 10)); }
// atof narrowed to a 32-bit float.
inline float toFloat(const char* text) { return static_cast<float>(std::strtod(text, nullptr)); }
// strtoul in base 0 (decimal, "0x" hexadecimal, leading "0" octal), kept to its low 32 bits.
inline uint32_t toUnsigned(const char* text) { return static_cast<uint32_t>(std::strtoul(text, nullptr, 0)); }
} // namespace GameValueText
