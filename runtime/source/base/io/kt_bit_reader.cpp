// Bit unpacking with a sticky failure flag; reads never look past writePosition or byteSize.
#include "base/io/kt_bit_reader.h"

#include <bit>
#include <cstring>

// The bulk paths move bytes as little-endian words: bit 0 of byte 0 is bit 0 of the word.
static_assert(std::endian::native == std::endian::little);

namespace KtBitReader {

// Sets up a read-only view. The buffer is borrowed and must outlive the stream: with no pool,
// release frees nothing, and with no writeBuffer, writeBits refuses.
void init(KtBitStream& stream, const void* buffer, uint32_t sizeBits) {
  stream.pool = nullptr;
  stream.writeBuffer = nullptr;
  stream.readBuffer = static_cast<const uint8_t*>(buffer);
  stream.capacityBits = sizeBits;
  stream.writePosition = sizeBits;
  // Rounds up to whole bytes, so 9 bits give 2. The sum is made in 64 bits because adding 7 to a
  // size near the 32-bit limit would wrap.
  stream.byteSize = static_cast<uint32_t>((static_cast<uint64_t>(sizeBits) + 7) / 8);
  stream.readPosition = 0;
  stream.failed = 0;
  stream.typed = 0;
  if (sizeBits > 0 && buffer) {
    // The first bit is the flag that KtBitWriter::init puts there. It decides whether tags are
    // expected, and the payload starts at bit 1.
    stream.typed = stream.readBuffer[0] & 1u;
    stream.readPosition = 1;
  }
}

// Copies bitCount bits to out, lowest bit first, and moves the position on success. Out needs room
// for the count rounded up to bytes, and unused high bits of the last byte are set to zero. The
// first failure makes all later reads of one or more bits fail; a read of zero bits still
// succeeds.
bool readBits(KtBitStream& stream, void* out, uint32_t bitCount) {
  if (bitCount == 0) return true;
  uint64_t end = static_cast<uint64_t>(stream.readPosition) + bitCount;
  // The byte test uses the last bit wanted, end - 1: with 2 bytes, an end of 16 reaches bit 15 in
  // byte 1 and passes, while 17 needs byte 2 and fails.
  if (stream.failed || !stream.readBuffer || end > stream.writePosition || (end - 1) / 8 >= stream.byteSize) {
    stream.failed = 1;
    return false;
  }
  uint8_t* target = static_cast<uint8_t*>(out);
  uint32_t position = stream.readPosition;
  // Whole output bytes in bulk; with an offset, output byte i takes source bytes i and i + 1,
  // both inside the bits being read.
  const uint32_t whole = bitCount / 8;
  if (whole != 0) {
    const uint32_t shift = position & 7;
    const uint8_t* source = stream.readBuffer + (position >> 3);
    // The aligned case needs its own branch: with a shift of 0, the loop below would shift a
    // 64-bit value by 64, which is undefined.
    if (shift == 0) {
      std::memcpy(target, source, whole);
    } else {
      uint32_t i = 0;
      for (; i + 8 <= whole; i += 8) {
        uint64_t word;
        std::memcpy(&word, source + i, 8);
        // A 64-bit word loses its low shift bits, so the top ones come from the ninth byte. At
        // shift 3, the word gives 61 bits and this byte the other 3.
        const uint64_t next = source[i + 8];
        const uint64_t value = word >> shift | next << (64 - shift);
        std::memcpy(target + i, &value, 8);
      }
      for (; i < whole; ++i)
        target[i] = static_cast<uint8_t>(static_cast<uint32_t>(source[i]) >> shift |
                                         static_cast<uint32_t>(source[i + 1]) << (8 - shift));
    }
    position += whole * 8;
  }
  // the last bits from at most two source bytes (the second only when the bits reach into it,
  // so never past the end)
  for (uint32_t i = whole * 8; i < bitCount; i += 8) {
    const uint32_t n = bitCount - i < 8 ? bitCount - i : 8;
    const uint32_t shift = position & 7;
    const uint8_t* source = stream.readBuffer + (position >> 3);
    uint32_t window = source[0];
    // With shift 6 and 5 bits left, 11 exceeds 8 and the second byte is needed. With shift 3 the
    // same 5 bits end exactly at the byte's edge, and source[1] is left alone.
    if (shift + n > 8) window |= static_cast<uint32_t>(source[1]) << 8;
    target[i >> 3] = static_cast<uint8_t>((window >> shift) & ((1u << n) - 1u));
    position += n;
  }
  stream.readPosition = position;
  return true;
}

namespace {
// Reads a tag whether or not the stream is typed; callers test that first. A mismatch sets the
// failure flag, since from there on the reader and the data disagree on the layout.
bool readRawTag(KtBitStream& stream, uint32_t tag) {
  uint64_t found = 0;
  if (!readUInt(stream, found, KtBitStream::bitLength(KtBitStream::kMaxTag))) return false;
  if (found != tag) {
    stream.failed = 1;
    return false;
  }
  return true;
}

// A tagged 32-bit bound that the reader checks for its tag but does not use.
bool skipBound(KtBitStream& stream, uint32_t tag) {
  uint64_t ignored = 0;
  return readRawTag(stream, tag) && readUInt(stream, ignored, 32);
}
} // namespace

// In an untyped stream this consumes nothing and succeeds, so callers can chain it without testing
// the flag.
bool expectTag(KtBitStream& stream, uint32_t tag) {
  if (!stream.typed) return true;
  return readRawTag(stream, tag);
}

// Reads an offset from minimum. The bounds found in a typed stream are skipped and the arguments
// are used, so both ends have to pass the same range.
bool readRanged(KtBitStream& stream, uint32_t& out, uint32_t minimum, uint32_t maximum) {
  if (stream.typed && !(readRawTag(stream, KtBitStream::kTagRangedUInt) &&
                        skipBound(stream, KtBitStream::kTagUInt32) && skipBound(stream, KtBitStream::kTagUInt32)))
    return false;
  // The equal-bounds case below reads nothing, so without this test it would report success on a
  // stream that has already failed.
  if (stream.failed) return false;
  if (minimum == maximum) {
    out = minimum;
    return true;
  }
  uint64_t v = 0;
  if (!readUInt(stream, v, KtBitStream::bitLength(maximum - minimum))) return false;
  // The bits can hold more than the range. For 10 to 14 the span 4 needs three bits, and a stored
  // 7 gives 17, which is cut to 14. A sum below minimum has wrapped and becomes minimum.
  uint32_t sum = minimum + static_cast<uint32_t>(v);
  if (sum < minimum) sum = minimum;
  out = sum > maximum ? maximum : sum;
  return true;
}

bool readInt(KtBitStream& stream, int32_t& out, int32_t minimum, int32_t maximum) {
  if (stream.typed && !(readRawTag(stream, KtBitStream::kTagRangedInt) &&
                        skipBound(stream, KtBitStream::kTagInt32) && skipBound(stream, KtBitStream::kTagInt32)))
    return false;
  if (stream.failed) return false;
  if (minimum == maximum) {
    out = minimum;
    return true;
  }
  // Subtracting as unsigned gives the right span even where the signed result would overflow: the
  // full int32 range yields 0xFFFFFFFF.
  uint32_t span = static_cast<uint32_t>(maximum) - static_cast<uint32_t>(minimum);
  uint64_t v = 0;
  if (!readUInt(stream, v, KtBitStream::bitLength(span))) return false;
  // Computed in 64 bits: minimum + v cannot overflow, then limited to the maximum.
  int64_t sum = static_cast<int64_t>(minimum) + static_cast<int64_t>(v);
  out = sum > maximum ? maximum : static_cast<int32_t>(sum);
  return true;
}

bool readInt32(KtBitStream& stream, int32_t& out) {
  uint64_t v = 0;
  if (!expectTag(stream, KtBitStream::kTagInt32) || !readUInt(stream, v, 32)) return false;
  out = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

// The 32 bits are copied unchanged, with no conversion of the number.
bool readFloat(KtBitStream& stream, float& out) {
  uint8_t bytes[4];
  if (!expectTag(stream, KtBitStream::kTagFloat) || !readBits(stream, bytes, 32)) return false;
  memcpy(&out, bytes, sizeof(out));
  return true;
}

// Five bits give the index of the highest bit, and then that many bits plus one follow: for 5, the
// index is 2 and three bits are read. Out is cleared first, so a failed read leaves 0.
bool readVarUInt(KtBitStream& stream, uint32_t& out) {
  out = 0;
  uint64_t high = 0;
  uint64_t v = 0;
  if (!expectTag(stream, KtBitStream::kTagVarUInt) || !readUInt(stream, high, 5) ||
      !readUInt(stream, v, static_cast<uint32_t>(high) + 1))
    return false;
  out = static_cast<uint32_t>(v);
  return true;
}

bool readQuantisedFloat(KtBitStream& stream, float& out, float minimum, float maximum, float step) {
  if (stream.typed) {
    float ignored = 0;
    // The three values are the writer's minimum, maximum and step. Each is a float with its own
    // tag, read to move past it and otherwise unused.
    if (!(expectTag(stream, KtBitStream::kTagQuantisedFloat) && readFloat(stream, ignored) &&
          readFloat(stream, ignored) && readFloat(stream, ignored)))
      return false;
  }
  if (stream.failed) return false;
  uint64_t rangeInt = 0;
  // When the range cannot be quantised, a plain float is stored instead. Writer and reader make
  // this choice from their own arguments, so these have to agree or the two will read different
  // layouts.
  if (!KtBitStream::quantisedRange(minimum, maximum, step, rangeInt)) return readFloat(stream, out);
  uint64_t q = 0;
  if (!readUInt(stream, q, KtBitStream::bitLength(rangeInt))) return false;
  const float value = KtBitStream::dequantise(q, minimum, maximum, step);
  out = value;
  return true;
}

} // namespace KtBitReader
