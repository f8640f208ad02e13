// Four-lane float vector.
#pragma once

struct alignas(16) KtVector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;
};
static_assert(sizeof(KtVector4) == 16);

// v in all four lanes.
inline KtVector4 ktVector4Splat(float v) { return {v, v, v, v}; }
