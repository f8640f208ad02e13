// Bit packing, least significant bit first; writes never touch bytes past byteSize.
#include "base/io/kt_bit_writer.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <bit>
#include <cstring>

// The bulk paths move bytes as little-endian words: bit 0 of byte 0 is bit 0 of the word.
static_assert(std::endian::native == std::endian::little);

void KtBitStream::release() {
  // A stream set up for reading has just readBuffer, hence the fallback and the cast. Borrowed
  // buffers have no pool and are not freed.
  uint8_t* buffer = writeBuffer ? writeBuffer : const_cast<uint8_t*>(readBuffer);
  if (pool && buffer) ktPoolFree(pool, buffer);
  *this = KtBitStream{};
}

namespace KtBitWriter {

// Starts a stream over a borrowed buffer and writes the typed flag as its first bit. Reading
// therefore starts at bit 1, and the first value written lands there too.
void init(KtBitStream& stream, void* buffer, uint32_t byteSize, bool typed) {
  stream.pool = nullptr;
  stream.writeBuffer = static_cast<uint8_t*>(buffer);
  stream.readBuffer = static_cast<uint8_t*>(buffer);
  stream.capacityBits = byteSize * 8u;
  stream.byteSize = byteSize;
  stream.writePosition = 0;
  stream.readPosition = 1;
  stream.failed = 0;
  stream.typed = typed ? 1 : 0;
  if (buffer && byteSize) {
    uint8_t flag = stream.typed;
    // This call needs the buffer, size and position set above, so it has to come last.
    writeBits(stream, &flag, 1);
  }
}

// Appends bits from data, lowest bit first. A refused write changes neither the buffer nor the
// position, and does not set the failed flag, so the return value is the one sign of it.
bool writeBits(KtBitStream& stream, const void* data, uint32_t bitCount) {
  if (!stream.writeBuffer) return false;
  if (bitCount == 0) return true;
  uint64_t lastBit = static_cast<uint64_t>(stream.writePosition) + bitCount - 1;
  // With 2 bytes and position 10, six bits end at bit 15 and fit; a seventh would need byte 2 and
  // the whole write is refused.
  if (lastBit / 8 >= stream.byteSize) return false;
  const uint8_t* source = static_cast<const uint8_t*>(data);
  uint32_t position = stream.writePosition;
  // Whole source bytes in bulk (a byte run is most of a fragment's payload); the bits below the
  // position in its first byte and above the run in its last stay as they were.
  const uint32_t whole = bitCount / 8;
  if (whole != 0) {
    const uint32_t shift = position & 7;
    uint8_t* target = stream.writeBuffer + (position >> 3);
    if (shift == 0) {
      std::memcpy(target, source, whole);
    } else {
      const uint32_t low = (1u << shift) - 1u;
      // The carry holds the bits that belong below shift in the next target byte: first those
      // already in the buffer, then the ones pushed out of the previous word or byte.
      uint64_t carry = target[0] & low;
      uint32_t i = 0;
      for (; i + 8 <= whole; i += 8) {
        uint64_t word;
        std::memcpy(&word, source + i, 8);
        const uint64_t out = carry | word << shift;
        std::memcpy(target + i, &out, 8);
        carry = word >> (64 - shift);
      }
      for (; i < whole; ++i) {
        target[i] = static_cast<uint8_t>(carry | static_cast<uint32_t>(source[i]) << shift);
        carry = static_cast<uint32_t>(source[i]) >> (8 - shift);
      }
      // The final carry falls into one more byte, whose upper bits are kept. Writing 0xFF at shift
      // 3 sets the top five bits of the first byte and the low three of this one.
      target[whole] = static_cast<uint8_t>((target[whole] & ~low) | carry);
    }
    position += whole * 8;
  }
  // the last bits, if any: they land in at most two target bytes, the others untouched
  for (uint32_t i = whole * 8; i < bitCount; i += 8) {
    const uint32_t n = bitCount - i < 8 ? bitCount - i : 8;
    const uint32_t shift = position & 7;
    const uint32_t keep = (1u << n) - 1u;
    const uint32_t value = (source[i >> 3] & keep) << shift;
    const uint32_t mask = keep << shift;
    uint8_t* target = stream.writeBuffer + (position >> 3);
    // The target bits are cleared before the new ones are set, so the buffer need not be zeroed
    // beforehand.
    target[0] = static_cast<uint8_t>((target[0] & ~mask) | value);
    // With shift 6 and 5 bits, two go into the first byte and three into the second. When the run
    // ends within the first byte, the second may lie outside the buffer and is not touched.
    if (shift + n > 8) target[1] = static_cast<uint8_t>((target[1] & ~(mask >> 8)) | (value >> 8));
    position += n;
  }
  stream.writePosition = position;
  return true;
}

namespace {
// Tags and bounds travel untagged.
bool writeRawTag(KtBitStream& stream, uint32_t tag) { return writeUInt(stream, tag, KtBitStream::bitLength(KtBitStream::kMaxTag)); }
} // namespace

// Succeeds without writing anything in an untyped stream, which lets the writers below chain it
// with &&.
bool writeTag(KtBitStream& stream, uint32_t tag) {
  if (!stream.typed) return true;
  return writeRawTag(stream, tag);
}

// Stores the value as an offset from minimum after limiting it to the range: 20 in 10 to 14 is
// written as 4. A typed stream first gets the range tag and two tagged bounds, the sequence
// readRanged skips.
bool writeRanged(KtBitStream& stream, uint32_t value, uint32_t minimum, uint32_t maximum) {
  bool ok = true;
  if (stream.typed) {
    ok = writeRawTag(stream, KtBitStream::kTagRangedUInt) && writeRawTag(stream, KtBitStream::kTagUInt32) &&
         writeUInt(stream, minimum, 32) && writeRawTag(stream, KtBitStream::kTagUInt32) && writeUInt(stream, maximum, 32);
  }
  if (value < minimum) value = minimum;
  if (value > maximum) value = maximum;
  return ok && writeUInt(stream, value - minimum, KtBitStream::bitLength(maximum - minimum));
}

bool writeInt(KtBitStream& stream, int32_t value, int32_t minimum, int32_t maximum) {
  bool ok = true;
  if (stream.typed) {
    // writeInt32 puts a tag before each bound, which gives the layout that readInt passes over
    // with skipBound.
    ok = writeRawTag(stream, KtBitStream::kTagRangedInt) && writeInt32(stream, minimum) && writeInt32(stream, maximum);
  }
  if (value < minimum) value = minimum;
  if (value > maximum) value = maximum;
  uint32_t span = static_cast<uint32_t>(maximum) - static_cast<uint32_t>(minimum);
  // Unsigned subtraction avoids signed overflow: in -5 to 10, the value 0 has offset 5 and the
  // span is 15.
  uint32_t offset = static_cast<uint32_t>(value) - static_cast<uint32_t>(minimum);
  return ok && writeUInt(stream, offset, KtBitStream::bitLength(span));
}

bool writeInt32(KtBitStream& stream, int32_t value) {
  return writeTag(stream, KtBitStream::kTagInt32) && writeUInt(stream, static_cast<uint32_t>(value), 32);
}

bool writeFloat(KtBitStream& stream, float value) {
  return writeTag(stream, KtBitStream::kTagFloat) && writeBits(stream, &value, 32);
}

// Writes the index of the highest bit in five bits, then the value in index + 1 bits. The value 5
// takes 5 + 3 bits and the largest takes 5 + 32. Both 0 and 1 use index 0 and a single bit.
bool writeVarUInt(KtBitStream& stream, uint32_t value) {
  uint32_t high = value > 1 ? KtBitStream::bitLength(value) - 1 : 0;
  return writeTag(stream, KtBitStream::kTagVarUInt) && writeUInt(stream, high, 5) && writeUInt(stream, value, high + 1);
}

// In a typed stream the minimum, maximum and step precede the value, each as a tagged float. The
// reader skips them and relies on its own arguments.
bool writeQuantisedFloat(KtBitStream& stream, float value, float minimum, float maximum, float step) {
  bool ok = true;
  if (stream.typed) {
    ok = writeTag(stream, KtBitStream::kTagQuantisedFloat) && writeFloat(stream, minimum) &&
         writeFloat(stream, maximum) && writeFloat(stream, step);
  }
  uint64_t rangeInt = 0;
  // A range that cannot be quantised falls back to a full float. readQuantisedFloat makes the same
  // test, so no marker for the choice is stored.
  if (!KtBitStream::quantisedRange(minimum, maximum, step, rangeInt)) return ok && writeFloat(stream, value);
  const uint64_t quantised = KtBitStream::quantise(value, minimum, maximum, step, rangeInt);
  return ok && writeUInt(stream, quantised, KtBitStream::bitLength(rangeInt));
}

} // namespace KtBitWriter
