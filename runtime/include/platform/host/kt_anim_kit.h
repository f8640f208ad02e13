// Stand-in for the phone's animation-runtime kit, the part the network assets use first: the
// object registry with reference counts and the reader of its runtime bundles. A bundle (our own
// format) is "KAKB", an entry count, then entries {type, id, size, alignment, size bytes padded
// to four}.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

namespace KtAnimKit {

constexpr uint32_t kBundleMagic = 0x424B414Bu;  // "KAKB"
constexpr uint32_t kMaxObjects = 1024;

struct BundleEntry {
  uint32_t type = 0;
  uint32_t id = 0;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t alignment = 0;
};

// Walks a bundle's entries: each header and its bytes must lie inside the bundle; else 22 with a
// log line. visit answers non-zero to stop with that code.
using EntryVisitor = KtErrorCode (*)(const BundleEntry& entry, void* user);
[[nodiscard]] KtErrorCode readBundle(const uint8_t* bundle, uint32_t size, EntryVisitor visit, void* user);

// The registry: an object per id, with a reference count. 17 when the id is taken, 28 when full.
[[nodiscard]] KtErrorCode registerObject(uint32_t id, uint32_t type, void* object);
// The object of id (null when none) and its type.
void* findObject(uint32_t id, uint32_t* type = nullptr);
// The new count; 0 when the id is absent.
uint32_t addRef(uint32_t id);
// The count left; at 0 the entry is removed and the object handed back through out.
uint32_t release(uint32_t id, void** out);
uint32_t getObjectCount();

} // namespace KtAnimKit
