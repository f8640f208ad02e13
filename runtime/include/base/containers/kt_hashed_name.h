// A text with its djb2 hash, and the two key hashes of the engine's hash maps.
#pragma once

#include "base/text/kt_hash.h"

#include <cstdint>

namespace KtKeyHash {
// The engine's djb2 (signed bytes, 32-bit arithmetic); 5381 for null.
inline uint32_t text(const char* key) { return KtHash::djb2(key); }

inline uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

// lookup3's final mix of its three lanes; the hash is c.
inline uint32_t finalMix(uint32_t a, uint32_t b, uint32_t c) {
  c ^= b; c -= rotl(b, 14);
  a ^= c; a -= rotl(c, 11);
  b ^= a; b -= rotl(a, 25);
  c ^= b; c -= rotl(b, 16);
  a ^= c; a -= rotl(c, 4);
  b ^= a; b -= rotl(a, 14);
  c ^= b; c -= rotl(b, 24);
  return c;
}

// Bob Jenkins' lookup3 hashword over one word with initial value 0.
inline uint32_t word(uint32_t key) {
  const uint32_t init = 0xdeadbeefu + (1u << 2);
  return finalMix(init + key, init, init);
}
} // namespace KtKeyHash

struct KtHashedName {
  const char* text;  // not owned
  uint32_t hash;

  explicit KtHashedName(const char* name) : text(name), hash(KtKeyHash::text(name)) {}
};
