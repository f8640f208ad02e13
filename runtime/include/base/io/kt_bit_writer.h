// Writes ranged, tagged, variable-length and quantised values into a bit stream.
// Every operation answers true when all its bits fit; there is no sticky flag on writing.
#pragma once

#include "base/io/kt_bit_stream.h"

namespace KtBitWriter {
// Stores the typed flag in bit 0 when the buffer holds at least one byte.
void init(KtBitStream& stream, void* buffer, uint32_t byteSize, bool typed);
// Bits least significant first from data's bytes in memory order.
bool writeBits(KtBitStream& stream, const void* data, uint32_t bitCount);
bool writeTag(KtBitStream& stream, uint32_t tag);
bool writeRanged(KtBitStream& stream, uint32_t value, uint32_t minimum, uint32_t maximum);
bool writeInt(KtBitStream& stream, int32_t value, int32_t minimum, int32_t maximum);
bool writeInt32(KtBitStream& stream, int32_t value);
bool writeFloat(KtBitStream& stream, float value);
bool writeVarUInt(KtBitStream& stream, uint32_t value);
bool writeQuantisedFloat(KtBitStream& stream, float value, float minimum, float maximum, float step);

// The low bits of value, untagged: up to 56 bits as one shifted word, each target byte merged
// once (inline: the schema walks of network messages call it per field).
inline bool writeUInt(KtBitStream& stream, uint64_t value, uint32_t bits) {
  if (bits == 0 || bits > 56 || !stream.writeBuffer) {
    uint8_t bytes[8];
    for (uint32_t i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return writeBits(stream, bytes, bits);
  }
  const uint64_t end = static_cast<uint64_t>(stream.writePosition) + bits;
  if ((end - 1) / 8 >= stream.byteSize) return false;
  const uint32_t shift = stream.writePosition & 7;
  const uint64_t mask = ((uint64_t(1) << bits) - 1u) << shift;
  const uint64_t shifted = (value << shift) & mask;
  uint8_t* target = stream.writeBuffer + (stream.writePosition >> 3);
  const uint32_t touched = (shift + bits + 7) / 8;
  for (uint32_t b = 0; b < touched; ++b)
    target[b] = static_cast<uint8_t>((target[b] & ~(mask >> (8 * b))) | (shifted >> (8 * b)));
  stream.writePosition = static_cast<uint32_t>(end);
  return true;
}
} // namespace KtBitWriter
