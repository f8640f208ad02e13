// A text with its djb2 hash, and the two key hashes of the engine's hash maps.
#pragma once

#include <cstdint>

namespace KtKeyHash {
// djb2 over the bytes taken as signed 8-bit values, 32-bit arithmetic.
inline uint32_t text(const char* key) {
  uint32_t h = 5381;
  for (const signed char* p = reinterpret_cast<const signed char*>(key); *p; ++p)
    h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(*p));
  return h;
}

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

  explicit KtHashedName(const char* name) : text(name), hash(name ? KtKeyHash::text(name) : 5381u) {}
};
