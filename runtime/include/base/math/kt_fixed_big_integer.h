// A 2048-bit big integer that carries its own limbs, for keys and the numbers worked out from
// them: nothing to allocate and nothing to free.
#pragma once

#include "base/math/kt_big_integer.h"

#include <cstdint>

class KtFixedBigInteger : public KtBigInteger {
public:
  static constexpr uint32_t kBits = 2048;
  static constexpr uint32_t kLimbs = kBits / 16;

  // Value 0. The base is handed the member limbs, which are cleared once they exist.
  KtFixedBigInteger() : KtBigInteger(m_limbs, kBits) {
    for (uint16_t& limb : m_limbs) limb = 0;
  }
  ~KtFixedBigInteger() override = default;
  // The base would copy the limb pointer; a copy must own limbs of its own, so none is made.
  KtFixedBigInteger(const KtFixedBigInteger&) = delete;
  KtFixedBigInteger& operator=(const KtFixedBigInteger&) = delete;

private:
  uint16_t m_limbs[kLimbs];
};
