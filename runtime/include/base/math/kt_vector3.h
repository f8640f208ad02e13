// Three-component float vector padded to four lanes for SIMD arithmetic.
#pragma once

// The fourth lane carries no meaning; the maths operations write 0 there.
struct alignas(16) KtVector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float pad = 0.0f;
};
static_assert(sizeof(KtVector3) == 16);
