// Reads of numbers at any byte address of a loaded blob, in the machine's byte order.
#pragma once

#include <cstdint>
#include <cstring>

namespace KtUnaligned {
inline uint32_t readU32(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}
} // namespace KtUnaligned
