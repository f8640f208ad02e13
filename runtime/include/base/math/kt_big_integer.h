// Signed multi-precision integer over a caller-owned buffer of 16-bit limbs; never allocates.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtStream;

class KtBigInteger {
public:
  // Clears the limbs; bit length 0 until a value is set.
  KtBigInteger(uint16_t* buffer, uint32_t bitCapacity);
  virtual ~KtBigInteger() {}
  KtBigInteger(const KtBigInteger&) = default;
  KtBigInteger& operator=(const KtBigInteger&) = delete;

  [[nodiscard]] KtErrorCode setInt(int32_t value);
  // Copies limbs and signed bit length from a number with at least this many limbs.
  void assign(const KtBigInteger& source);
  // Recomputes the bit length from the limbs, as a non-negative value.
  [[nodiscard]] KtErrorCode updateBitLength();

  // Reads {u32 byte count, limb bytes, sign byte (0 negative)}; bigEndian != 0 swaps the count and
  // every limb. 84 when the count exceeds the buffer or the stream ends early (nothing kept then).
  [[nodiscard]] KtErrorCode read(KtStream& stream, int bigEndian);

  int isZero() const;
  int isEven() const;
  int32_t getSignedBitLength() const { return signedBitLength; }
  uint32_t getByteLength() const;
  static uint32_t getLimbBits() { return 16; }

  // 1 when a >= b as signed values; zero equals zero whatever its sign.
  static int isGreaterOrEqual(const KtBigInteger& a, const KtBigInteger& b);
  // out = a * b; 84 (out = 0) when a's capacity cannot hold the product. out must not alias a or b.
  [[nodiscard]] static KtErrorCode multiply(const KtBigInteger& a, const KtBigInteger& b, KtBigInteger& out);
  // Magnitude division; the remainder takes a's sign. 22 for a zero or negative divisor.
  // The quotient is scratch: only its limbs up to its own capacity are written.
  [[nodiscard]] static KtErrorCode divide(const KtBigInteger& a, const KtBigInteger& b, KtBigInteger& quotient,
                                          KtBigInteger& remainder);
  // out = |a| >> bits with a's sign; out may be a.
  static void shiftRight(const KtBigInteger& a, uint32_t bits, KtBigInteger& out);
  // out = base^exponent mod modulus (exponent >= 0, 0 < modulus of at most kMaxModPowBits); a negative
  // base is taken mod modulus first. Odd moduli use Montgomery products with a sliding window, even ones
  // square-and-multiply with a division per step; temporaries live on the stack. out may alias an input.
  [[nodiscard]] static KtErrorCode modPow(const KtBigInteger& base, const KtBigInteger& exponent,
                                          const KtBigInteger& modulus, KtBigInteger& out);
  static constexpr uint32_t kMaxModPowBits = 2048;

  uint16_t* limbs;
  uint32_t bitCapacity;
  uint32_t limbCount;
  int32_t signedBitLength;

private:
  void clear();
  void setBitLength(bool negative);
  uint32_t usedLimbs() const;
};

KtBigInteger KtBigIntegerFromInt(uint16_t* buffer, uint32_t bitCapacity, int32_t value);
// Bytes are little-endian limbs, least significant first; the number is negative unless sign is 1.
KtBigInteger KtBigIntegerFromBytes(uint16_t* buffer, uint32_t bitCapacity, int sign, const uint8_t* bytes,
                                   uint32_t length);
KtBigInteger KtBigIntegerCopy(uint16_t* buffer, uint32_t bitCapacity, const KtBigInteger& source);
