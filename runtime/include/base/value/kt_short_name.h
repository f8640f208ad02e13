// A 16-byte, zero-padded name compared as four 32-bit words.
#pragma once

#include <cstdint>
#include <cstring>

struct alignas(4) KtShortName {
  char text[16] = {};

  KtShortName() = default;
  // Keeps at most 15 characters, so a name made from text always ends in a zero byte.
  explicit KtShortName(const char* source) { set(source); }
  void set(const char* source);

  bool operator==(const KtShortName& other) const { return std::memcmp(text, other.text, 16) == 0; }
  bool operator!=(const KtShortName& other) const { return !(*this == other); }
};
static_assert(sizeof(KtShortName) == 16);
