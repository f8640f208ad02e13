// Four-float vector arithmetic of the collision code: dot products over all four lanes,
// cross products over x, y, z.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace KtPhysicsMath {
inline KtVector4 add(const KtVector4& a, const KtVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline KtVector4 sub(const KtVector4& a, const KtVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline KtVector4 scale(const KtVector4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline float dot(const KtVector4& a, const KtVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float dot3(const KtVector4& a, const KtVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline KtVector4 cross(const KtVector4& a, const KtVector4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline KtVector4 point(float x, float y, float z) { return {x, y, z, 1.0f}; }
inline KtVector4 direction(float x, float y, float z) { return {x, y, z, 0.0f}; }
// |v| over x, y, z as |v|^2 x rsqrt(|v|^2): 0 stays 0.
inline float length3(const KtVector4& v) {
  const float l2 = dot3(v, v);
  return l2 > 0.0f ? l2 / std::sqrt(l2) : 0.0f;
}
// v scaled to length 1 by 1 / sqrt(|v|^2), w = 0; a zero v gives the zero direction.
inline KtVector4 unitDirection(const KtVector4& v) {
  const float l2 = dot3(v, v);
  if (l2 <= 0.0f) return direction(0.0f, 0.0f, 0.0f);
  KtVector4 out = scale(v, 1.0f / std::sqrt(l2));
  out.w = 0.0f;
  return out;
}
// v divided by length3(v), w = 0; a zero v gives the zero vector.
inline KtVector4 normalisedDirection(const KtVector4& v) {
  const float l = length3(v);
  KtVector4 r = l > 0.0f ? scale(v, 1.0f / l) : KtVector4{};
  r.w = 0.0f;
  return r;
}
// d x (rho / |d|) with w = 0, or (rho, 0, 0, 0) for a direction no longer than 1e-6.
inline KtVector4 radialOffset(const KtVector4& d, float rho) {
  const float len = length3(d);
  return len > 1e-6f ? direction(d.x * (rho / len), d.y * (rho / len), d.z * (rho / len)) : direction(rho, 0, 0);
}
// std::fmin and std::fmax without the library call the compiler makes for them (the ray walks
// take several per node): a NaN loses to a number; of two zeros either may come back, as there.
inline float minOf(float a, float b) { return a < b ? a : (b == b ? b : a); }
inline float maxOf(float a, float b) { return a > b ? a : (b == b ? b : a); }
// a x b.
inline KtMatrix4 product(const KtMatrix4& a, const KtMatrix4& b) {
  KtMatrix4 out;
  KtMatrix4::multiply(out, a, b);
  return out;
}
// m x (x, y, z, w) with the matrix's columns as the axes and the translation. The packed form
// gives each lane the portable form's very operations, so the same bits.
inline KtVector4 transform(const KtMatrix4& m, const KtVector4& v) {
#if defined(__SSE2__)
  const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_load_ps(&m.col[0].x), _mm_set1_ps(v.x)),
                               _mm_mul_ps(_mm_load_ps(&m.col[1].x), _mm_set1_ps(v.y)));
  const __m128 zw = _mm_add_ps(_mm_mul_ps(_mm_load_ps(&m.col[2].x), _mm_set1_ps(v.z)),
                               _mm_mul_ps(_mm_load_ps(&m.col[3].x), _mm_set1_ps(v.w)));
  KtVector4 r;
  _mm_store_ps(&r.x, _mm_add_ps(xy, zw));
  return r;
#else
  return add(add(scale(m.col[0], v.x), scale(m.col[1], v.y)), add(scale(m.col[2], v.z), scale(m.col[3], v.w)));
#endif
}
// A world direction taken into the matrix's frame (transpose rotation), w = 0.
inline KtVector4 toLocalDirection(const KtMatrix4& m, const KtVector4& d) {
  return {dot3(m.col[0], d), dot3(m.col[1], d), dot3(m.col[2], d), 0.0f};
}
// A world point taken into the frame of a rigid matrix, w = 1.
inline KtVector4 toLocalPoint(const KtMatrix4& m, const KtVector4& p) {
  const KtVector4 rel = sub(p, m.col[3]);
  return {dot3(m.col[0], rel), dot3(m.col[1], rel), dot3(m.col[2], rel), 1.0f};
}
} // namespace KtPhysicsMath
