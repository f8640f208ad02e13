// Four-character chunk tags of the binary archive and the name hash it stores.
#pragma once

#include "base/value/kt_short_name.h"

#include <cstdint>

// The u32 whose little-endian bytes are the four characters in order ("wobj" is w, o, b, j).
constexpr uint32_t ktArchiveTag(const char (&c)[5]) {
  return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
         uint32_t(uint8_t(c[3])) << 24;
}

// djb2 over all 16 bytes of the name, the zero padding included.
uint32_t ktArchiveNameHash(const KtShortName& name);
