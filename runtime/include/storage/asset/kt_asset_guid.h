// Asset identifiers and four-character type codes, and how tables keyed by them hash.
#pragma once

#include "base/containers/kt_hash_map.h"

#include <cstdint>

// Four characters stored in memory order: "KXML" is the bytes 'K','X','M','L' read as one
// little-endian word.
using KtAssetTypeCode = uint32_t;

constexpr KtAssetTypeCode ktFourCC(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

// 64-bit asset identifier kept as two words, low first. Made from a name it is
// KtHash::md5Id64 of the name; bundles carry theirs ready-made.
struct KtAssetGuid {
  uint32_t low = 0;
  uint32_t high = 0;

  static KtAssetGuid fromU64(uint64_t id) { return {static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32)}; }
  uint64_t toU64() const { return static_cast<uint64_t>(high) << 32 | low; }
  bool operator==(const KtAssetGuid& other) const { return low == other.low && high == other.high; }
  bool operator!=(const KtAssetGuid& other) const { return !(*this == other); }
};

// lookup3 hashword over {low, high} with initial value 0; buckets ordered by (high, low).
template <>
struct KtHashKey<KtAssetGuid> {
  static uint32_t hash(const KtAssetGuid& g) {
    const uint32_t init = 0xdeadbeefu + 8u;
    return KtKeyHash::finalMix(init + g.low, init + g.high, init);
  }
  static int compare(const KtAssetGuid& a, const KtAssetGuid& b) {
    const uint64_t x = a.toU64(), y = b.toU64();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
};
