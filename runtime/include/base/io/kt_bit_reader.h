// Reads a bit stream; any failure sets the sticky failed flag, checked once per message.
#pragma once

#include "base/io/kt_bit_stream.h"

namespace KtBitReader {
// Takes the typed flag from bit 0 when sizeBits is above 0.
void init(KtBitStream& stream, const void* buffer, uint32_t sizeBits);
// Fills ceil(bitCount / 8) bytes of out, the unused upper bits of the last one 0.
bool readBits(KtBitStream& stream, void* out, uint32_t bitCount);
// In typed mode reads a tag and fails unless it equals tag.
bool expectTag(KtBitStream& stream, uint32_t tag);
bool readRanged(KtBitStream& stream, uint32_t& out, uint32_t minimum, uint32_t maximum);
bool readInt(KtBitStream& stream, int32_t& out, int32_t minimum, int32_t maximum);
bool readInt32(KtBitStream& stream, int32_t& out);
bool readFloat(KtBitStream& stream, float& out);
bool readVarUInt(KtBitStream& stream, uint32_t& out);
bool readQuantisedFloat(KtBitStream& stream, float& out, float minimum, float maximum, float step);

// bits untagged into out; up to 56 bits from one gathered word of the bytes they touch (inline:
// the schema walks of network messages call it per field). Fails, setting the sticky flag, past
// the end.
inline bool readUInt(KtBitStream& stream, uint64_t& out, uint32_t bits) {
  if (bits == 0 || bits > 56) {
    uint8_t bytes[8] = {};
    if (!readBits(stream, bytes, bits)) return false;
    out = 0;
    for (uint32_t i = 0; i < 8; ++i) out |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return true;
  }
  const uint64_t end = static_cast<uint64_t>(stream.readPosition) + bits;
  if (stream.failed || !stream.readBuffer || end > stream.writePosition || (end - 1) / 8 >= stream.byteSize) {
    stream.failed = 1;
    return false;
  }
  const uint32_t shift = stream.readPosition & 7;
  const uint8_t* source = stream.readBuffer + (stream.readPosition >> 3);
  const uint32_t touched = (shift + bits + 7) / 8;
  uint64_t window = 0;
  for (uint32_t b = 0; b < touched; ++b) window |= static_cast<uint64_t>(source[b]) << (8 * b);
  out = (window >> shift) & ((uint64_t(1) << bits) - 1u);
  stream.readPosition = static_cast<uint32_t>(end);
  return true;
}
} // namespace KtBitReader
