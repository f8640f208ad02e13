// Private four-lane float arithmetic for the maths unit (GCC vector extensions).
// Estimates are built from integer seeds and IEEE multiply/add only, so results are the same
// on every x86-64 host (unlike rcpps/rsqrtps, whose estimates differ between vendors).
#pragma once

#include "base/math/kt_quaternion.h"
#include "base/math/kt_vector3.h"
#include "base/math/kt_vector4.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace KtSimd {
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

// Whole 16-byte moves: lane by lane, the compiler loads and stores each float on its own.
static_assert(sizeof(KtVector4) == 16 && sizeof(KtVector3) == 16 && sizeof(KtQuaternion) == 16);
static_assert(std::is_trivially_copyable_v<KtVector4> && std::is_trivially_copyable_v<KtVector3> &&
              std::is_trivially_copyable_v<KtQuaternion>);
template <class T> inline F4 load16(const T& v) {
  F4 r;
  std::memcpy(&r, &v, 16);
  return r;
}
template <class T> inline void store16(T& out, F4 v) { std::memcpy(static_cast<void*>(&out), &v, 16); }
inline F4 load(const KtVector4& v) { return load16(v); }
inline F4 load(const KtVector3& v) { return load16(v); }
inline F4 load(const KtQuaternion& q) { return load16(q); }
inline F4 load3(const KtVector3& v) {
  F4 r = load16(v);
  r[3] = 0.0f;
  return r;
}
inline void store(KtVector4& out, F4 v) { store16(out, v); }
inline void store(KtQuaternion& out, F4 v) { store16(out, v); }
inline void store3(KtVector3& out, F4 v) {
  v[3] = 0.0f;
  store16(out, v);
}
inline F4 splat(float f) { return F4{f, f, f, f}; }

inline I4 bits(F4 v) { I4 i; std::memcpy(&i, &v, 16); return i; }
inline F4 fromBits(I4 i) { F4 v; std::memcpy(&v, &i, 16); return v; }
inline F4 select(I4 mask, F4 a, F4 b) { return fromBits((bits(a) & mask) | (bits(b) & ~mask)); }
inline F4 abs(F4 v) { return fromBits(bits(v) & I4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff}); }

// 1/d: seeded estimate, then the two refinement steps r <- r (2 - d r). Zero gives infinity.
inline F4 reciprocal(F4 d) {
  I4 seed = I4{0x7EF311C3, 0x7EF311C3, 0x7EF311C3, 0x7EF311C3} - bits(abs(d));
  F4 r = fromBits(seed | (bits(d) & I4{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}));
  F4 two = splat(2.0f);
  r = r * (two - d * r);  // these two bring the seed to the precision of a hardware estimate
  r = r * (two - d * r);
  r = r * (two - d * r);  // refinement
  r = r * (two - d * r);
  I4 signedInf = bits(splat(__builtin_inff())) | (bits(d) & I4{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN});
  r = select(d == splat(0.0f), fromBits(signedInf), r);
  return r;
}

// 1/sqrt(x) for x > 0; the caller masks x == 0.
inline F4 rsqrtRaw(F4 x) {
  F4 r = fromBits(I4{0x5F375A86, 0x5F375A86, 0x5F375A86, 0x5F375A86} - (bits(x) >> 1));
  F4 half = splat(0.5f) * x, three = splat(1.5f);
  r = r * (three - half * r * r);  // estimate
  r = r * (three - half * r * r);  // refinement
  r = r * (three - half * r * r);
  return r;
}

// Length of v's lanes 0-2 times rsqrt, with a zero length giving 0 (not NaN).
inline F4 sqrtOrZero(F4 x) {
  F4 r = x * rsqrtRaw(x);
  return select(x > splat(0.0f), r, splat(0.0f));
}

inline float dot3(F4 a, F4 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float dot4(F4 a, F4 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }
inline F4 cross(F4 a, F4 b) {
  F4 a1 = __builtin_shufflevector(a, a, 1, 2, 0, 3), b1 = __builtin_shufflevector(b, b, 1, 2, 0, 3);
  F4 a2 = __builtin_shufflevector(a, a, 2, 0, 1, 3), b2 = __builtin_shufflevector(b, b, 2, 0, 1, 3);
  F4 c = a1 * b2 - a2 * b1;
  c[3] = 0.0f;
  return c;
}
// v scaled to unit length over lanes 0-2; a zero vector stays zero.
inline F4 normalise3(F4 v) {
  float l2 = dot3(v, v);
  F4 s = splat(l2);
  F4 r = select(s > splat(0.0f), rsqrtRaw(s), splat(0.0f));
  return v * r;
}

// sin and cos of four angles: quadrant reduction by pi/2 in three parts, then single-precision
// polynomials on [-pi/4, pi/4].
inline void sinCos(F4 x, F4& s, F4& c) {
  F4 q = x * splat(0.636619772367581343f);
  I4 qi = __builtin_convertvector(q + select(q < splat(0.0f), splat(-0.5f), splat(0.5f)), I4);
  F4 qf = __builtin_convertvector(qi, F4);
  F4 r = x - qf * splat(1.5703125f);
  r = r - qf * splat(4.837512969970703125e-4f);
  r = r - qf * splat(7.54978995489188216e-8f);
  F4 r2 = r * r;
  F4 ps = ((splat(-1.9515295891e-4f) * r2 + splat(8.3321608736e-3f)) * r2 + splat(-1.6666654611e-1f)) * r2 * r + r;
  F4 pc = ((splat(2.443315711809948e-5f) * r2 + splat(-1.388731625493765e-3f)) * r2 + splat(4.166664568298827e-2f)) *
              r2 * r2 - splat(0.5f) * r2 + splat(1.0f);
  I4 swap = (qi & 1) != 0;
  F4 sv = select(swap, pc, ps), cv = select(swap, ps, pc);
  const I4 sign = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
  I4 sinNeg = ((qi & 2) != 0) & sign, cosNeg = (((qi + 1) & 2) != 0) & sign;
  s = fromBits(bits(sv) ^ sinNeg);
  c = fromBits(bits(cv) ^ cosNeg);
}
} // namespace KtSimd
