// Table-driven reading of the current element's attributes into typed destinations.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIXmlReader;

struct KtXmlAttributeBindingEntry {
  enum Type : uint32_t {
    kInt32 = 0, kUInt32 = 1, kInt64 = 2, kUInt64Hex = 3, kFloat = 4, kDouble = 5, kBool = 6,
    kTextPointer = 7, kTextBuffer = 8
  };
  uint32_t type;
  const char* name;
  void* destination;
  uint32_t unused;
  uint32_t size;  // the buffer's capacity for kTextBuffer
};
// How an entry's attribute text is parsed into its destination.
using KtXmlAttributeType = KtXmlAttributeBindingEntry::Type;

namespace KtXmlAttributeBindingReader {
// Each attribute fills the first entry of its name not yet seen. 5 (reported) when a value
// does not convert, 87 (reported) when a required entry was not seen.
[[nodiscard]] KtErrorCode read(KtIXmlReader& reader, KtXmlAttributeBindingEntry* entries, uint32_t count,
                               uint32_t requiredMask, uint32_t* seenMask);
} // namespace KtXmlAttributeBindingReader

template <uint32_t N>
struct KtXmlAttributeBinding {
  KtXmlAttributeBindingEntry entries[N];
  uint32_t requiredMask = 0;
  uint32_t count = 0;  // entries in use; at most 32 take part in the seen mask

  [[nodiscard]] KtErrorCode read(KtIXmlReader& reader, uint32_t* seenMask) {
    return KtXmlAttributeBindingReader::read(reader, entries, count < N ? count : N, requiredMask, seenMask);
  }
};
