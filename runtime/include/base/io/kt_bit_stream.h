// The bit-stream record: bits packed least significant first; bit 0 holds the typed flag.
#pragma once

#include <cstdint>

class KtIAllocPool;

struct KtBitStream {
  KtIAllocPool* pool = nullptr;  // owns the buffer when set; null: the caller owns it
  uint8_t* writeBuffer = nullptr;
  const uint8_t* readBuffer = nullptr;
  uint32_t capacityBits = 0;
  uint32_t byteSize = 0;
  uint32_t writePosition = 0;  // bits written, also the bits valid for reading
  uint32_t readPosition = 0;
  uint8_t failed = 0;          // sticky: once set every read fails
  uint8_t typed = 0;           // every value carries a 5-bit tag

  // Tags of the typed mode.
  enum Tag : uint32_t {
    kTagBool = 1, kTagInt8 = 2, kTagUInt8 = 3, kTagInt16 = 4, kTagUInt16 = 5, kTagInt32 = 6,
    kTagUInt32 = 7, kTagBits64 = 9, kTagRangedInt = 10, kTagRangedUInt = 11, kTagVarUInt = 12,
    kTagFloat = 13, kTagBits64b = 14, kTagQuantisedFloat = 15, kTagText = 16, kTagBytes = 17,
    kMaxTag = 17
  };

  // Frees the buffer to pool when both are set; the record is then empty.
  void release();

  // Number of bits for ranged values: 0 for 0, else the highest set bit's index plus 1.
  static uint32_t bitLength(uint64_t difference) {
    return difference ? 64u - static_cast<uint32_t>(__builtin_clzll(difference)) : 0u;
  }

  // Quantised floats: false when the value travels as a plain float (range above 2^32, or
  // not a number); else the integer part of the range, whose bit length carries the value.
  static bool quantisedRange(float minimum, float maximum, float step, uint64_t& rangeInt) {
    float magnitude = step < 0 ? -step : step;
    float range = (maximum - minimum) / magnitude;
    if (!(range >= 0.0f && range <= 4294967296.0f)) return false;
    rangeInt = static_cast<uint64_t>(range);
    return true;
  }

  // The count a quantised value travels as: round((value - minimum) / |step|), at most rangeInt
  // (a NaN goes as 0; the conversion only ever sees values inside [0, rangeInt]).
  static uint64_t quantise(float value, float minimum, float maximum, float step, uint64_t rangeInt) {
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    float magnitude = step < 0 ? -step : step;
    float q = (value - minimum) / magnitude + 0.5f;
    if (q >= static_cast<float>(rangeInt)) return rangeInt;
    return q > 0.0f ? static_cast<uint64_t>(q) : 0;
  }
  // minimum + |step| * count, limited to [minimum, maximum].
  static float dequantise(uint64_t count, float minimum, float maximum, float step) {
    float magnitude = step < 0 ? -step : step;
    float value = minimum + magnitude * static_cast<float>(count);
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    return value;
  }
};
