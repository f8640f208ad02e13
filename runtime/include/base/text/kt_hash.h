// The engine's name hashes: djb2 over signed bytes, its XOR variant, and 64-bit MD5 name ids.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KtHash {
// h = h * 33 + c from 5381, characters sign-extended (a byte 0xE9 counts as -23).
inline uint32_t djb2(const char* text) {
  uint32_t h = 5381;
  if (text)
    for (const signed char* p = reinterpret_cast<const signed char*>(text); *p; ++p)
      h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(*p));
  return h;
}
uint32_t djb2Bytes(const void* data, size_t length);
// h = (h * 33) ^ c from 5381, characters sign-extended; the interned-name table's hash.
inline uint32_t djb2Xor(const char* text) {
  uint32_t h = 5381;
  if (text)
    for (const signed char* p = reinterpret_cast<const signed char*>(text); *p; ++p)
      h = (h * 33) ^ static_cast<uint32_t>(static_cast<int32_t>(*p));
  return h;
}
// First eight MD5 digest bytes, big-endian (digest byte 0 most significant); 0 for null.
uint64_t md5Id64(const char* text);
uint64_t md5Id64Bytes(const void* data, size_t length);
} // namespace KtHash
