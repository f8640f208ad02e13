// A text with its djb2 hash, and the two key hashes of the engine's hash maps.
#pragma once

#include "base/text/kt_hash.h"

#include <cstdint>

namespace KtKeyHash {
// The engine's djb2 (signed bytes, 32-bit arithmetic); 5381 for null.
inline uint32_t text(const char* key) { return KtHash::djb2(key); }

// Bob Jenkins' lookup3 hashword over one word with initial value 0.
inline uint32_t word(uint32_t key) {
  auto rot = [](uint32_t x, int k) { return (x << k) | (x >> (32 - k)); };
  uint32_t a = 0xdeadbeefu + (1u << 2);
  uint32_t b = a;
  uint32_t c = a;
  a += key;
  c ^= b; c -= rot(b, 14);
  a ^= c; a -= rot(c, 11);
  b ^= a; b -= rot(a, 25);
  c ^= b; c -= rot(b, 16);
  a ^= c; a -= rot(c, 4);
  b ^= a; b -= rot(a, 14);
  c ^= b; c -= rot(b, 24);
  return c;
}
} // namespace KtKeyHash

struct KtHashedName {
  const char* text;  // not owned
  uint32_t hash;

  explicit KtHashedName(const char* name) : text(name), hash(KtKeyHash::text(name)) {}
};
