// One character held in both forms (UTF-8 bytes and code point) for table lookups.
#pragma once

#include <cstdint>

struct KtUtf8Char {
  uint8_t bytes[4] = {};         // the UTF-8 sequence, zero-filled after it
  uint32_t codePoint = 0xFFFFFFFFu;  // 0xFFFFFFFF when not valid
  bool valid = false;

  KtUtf8Char() = default;
  // Reads one character (a surrogate pair when it starts one) from a UTF-16 position.
  explicit KtUtf8Char(const uint16_t* position) { setFromUtf16(position); }
  void setFromUtf16(const uint16_t* position);

  // 1 when both are valid with the same code point, or both are not valid.
  static int equals(const KtUtf8Char& a, const KtUtf8Char& b);
};
