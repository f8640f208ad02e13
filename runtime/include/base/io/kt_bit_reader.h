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
} // namespace KtBitReader
