// The name of one content source: a 32-character name and its hash. "0" is the application's package.
#pragma once

#include "base/core/kt_string_ref.h"

#include <cstdint>

struct KtContentId {
  KtFixedString<32> name;  // "" for the empty id
  int32_t hash = -1;

  bool isEmpty() const { return name.isEmpty() && hash == -1; }
  // Numeric ids: the name is the number in "%x", the hash the number itself.
  void setNumber(int32_t number) {
    name.format("%x", static_cast<unsigned>(number));
    hash = number;
  }
  // True only when both the hash and the "%x" name match.
  bool isNumber(int32_t number) const {
    KtFixedString<32> text;
    text.format("%x", static_cast<unsigned>(number));
    return hash == number && name.equals(text.c_str());
  }
};
