// MD5 (RFC 1321), the digest behind the engine's 64-bit name ids.
#pragma once

#include <cstddef>
#include <cstdint>

struct KtMd5 {
  uint64_t bitCount = 0;  // of all bytes fed
  uint32_t state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  uint8_t buffer[64] = {};
  uint8_t digest[16] = {};  // written by finish

  static void update(KtMd5& context, const void* data, size_t length);
  // One 64-byte block into the four state words.
  static void transform(uint32_t state[4], const uint8_t block[64]);
  // Pads, appends the bit count and writes the digest (state words little-endian).
  static void finish(KtMd5& context);
};
