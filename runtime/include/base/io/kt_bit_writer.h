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
} // namespace KtBitWriter
