// The public-key record "PUBK": modulus and exponent on fixed 2048-bit storage, read in either
// byte order.
#pragma once

#include "base/math/kt_fixed_big_integer.h"

#include <cstdint>

class KtStream;

class KtPublicKey {
public:
  static constexpr uint32_t kBits = KtFixedBigInteger::kBits;
  static constexpr uint32_t kLimbs = KtFixedBigInteger::kLimbs;

  // Zero modulus and exponent, no magic.
  KtPublicKey();
  // The numbers carry their own storage: a key is never copied.
  KtPublicKey(const KtPublicKey&) = delete;
  KtPublicKey& operator=(const KtPublicKey&) = delete;

  // "PUBK" then n and e as big-integer records; the magic reversed means the whole record is
  // big-endian. 79 for any other magic, 84 for a short record or a number beyond the storage.
  // On failure the key is left zero, never half read.
  [[nodiscard]] KtErrorCode read(KtStream& stream);

  uint8_t magic[4] = {};  // "PUBK" in memory order once read
  KtFixedBigInteger modulus;
  KtFixedBigInteger exponent;

private:
  void clear();
};
