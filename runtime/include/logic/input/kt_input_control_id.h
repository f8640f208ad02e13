// A connected input device instance: the library that serves it, the device's name and the
// instance's index within the library.
#pragma once

#include "base/text/kt_interned_name.h"

#include <cstdint>

struct KtInputControlId {
  KtInternedName library;
  KtInternedName device;
  int32_t index = -1;  // -1: none

  // Both names set and an index.
  bool isValid() const { return library.isValid() && device.isValid() && index != -1; }
  bool operator==(const KtInputControlId& other) const {
    return library == other.library && device == other.device && index == other.index;
  }
  bool operator!=(const KtInputControlId& other) const { return !(*this == other); }
};
