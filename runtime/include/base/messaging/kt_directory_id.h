// The id of a registered object: the directory's own copy of its name.
#pragma once

#include "base/core/kt_string.h"

struct KtDirectoryId {
  const char* name = nullptr;  // null: no id

  // By text; a null name orders before every other name.
  static bool less(const char* a, const char* b) {
    if (!a || !b) return !a && b;
    return KtString::compare(a, b) < 0;
  }
  bool operator<(const KtDirectoryId& other) const { return less(name, other.name); }
};
