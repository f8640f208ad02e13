// Matrix product, inverse, decomposition and Euler rotation in four-lane arithmetic.
#include "base/math/kt_matrix4.h"

#include "base/math/kt_transform_trs.h"
#include "kt_simd4.h"

#include <cmath>

using namespace KtSimd;

namespace {
struct Cols3 {
  F4 c[3];
};

inline F4 mulCols(const F4 a[4], F4 v) {
  return a[0] * splat(v[0]) + a[1] * splat(v[1]) + a[2] * splat(v[2]) + a[3] * splat(v[3]);
}

// Inverse transpose of a 3x3 column set: columns c1 x c2, c2 x c0, c0 x c1 over the determinant.
inline Cols3 inverseTranspose(const Cols3& m) {
  F4 x0 = cross(m.c[1], m.c[2]), x1 = cross(m.c[2], m.c[0]), x2 = cross(m.c[0], m.c[1]);
  F4 inv = reciprocal(splat(dot3(m.c[0], x0)));
  return {{x0 * inv, x1 * inv, x2 * inv}};
}

inline float maxDiff(const Cols3& a, const Cols3& b) {
  F4 d0 = abs(a.c[0] - b.c[0]), d1 = abs(a.c[1] - b.c[1]), d2 = abs(a.c[2] - b.c[2]);
  F4 m = d0 > d1 ? d0 : d1;
  m = m > d2 ? m : d2;
  float r = m[0] > m[1] ? m[0] : m[1];
  return r > m[2] ? r : m[2];
}

// Quaternion of a proper rotation; Rij = lane i of column j. Ties go to the earlier axis.
KtQuaternion quaternionOf(const Cols3& r) {
  float r00 = r.c[0][0], r11 = r.c[1][1], r22 = r.c[2][2];
  float r01 = r.c[1][0], r10 = r.c[0][1], r02 = r.c[2][0], r20 = r.c[0][2], r12 = r.c[2][1], r21 = r.c[1][2];
  float trace = r00 + r11 + r22;
  F4 q;
  if (trace > 0.0f) {
    float w = 0.5f * sqrtOrZero(splat(1.0f + trace))[0];
    float k = reciprocal(splat(4.0f * w))[0];
    q = F4{(r21 - r12) * k, (r02 - r20) * k, (r10 - r01) * k, w};
  } else if (r00 >= r11 && r00 >= r22) {
    float x = 0.5f * sqrtOrZero(splat(1.0f + r00 - r11 - r22))[0];
    float k = reciprocal(splat(4.0f * x))[0];
    q = F4{x, (r01 + r10) * k, (r02 + r20) * k, (r21 - r12) * k};
  } else if (r11 >= r22) {
    float y = 0.5f * sqrtOrZero(splat(1.0f - r00 + r11 - r22))[0];
    float k = reciprocal(splat(4.0f * y))[0];
    q = F4{(r01 + r10) * k, y, (r12 + r21) * k, (r02 - r20) * k};
  } else {
    float z = 0.5f * sqrtOrZero(splat(1.0f - r00 - r11 + r22))[0];
    float k = reciprocal(splat(4.0f * z))[0];
    q = F4{(r02 + r20) * k, (r12 + r21) * k, z, (r10 - r01) * k};
  }
  KtQuaternion out;
  store(out, q);
  return out;
}
} // namespace

void KtMatrix4::multiply(KtMatrix4& out, const KtMatrix4& a, const KtMatrix4& b) {
  const F4 ac[4] = {load(a.col[0]), load(a.col[1]), load(a.col[2]), load(a.col[3])};
  const F4 bc[4] = {load(b.col[0]), load(b.col[1]), load(b.col[2]), load(b.col[3])};
  for (int j = 0; j < 4; ++j) store(out.col[j], mulCols(ac, bc[j]));
}

void KtMatrix4::transformVector4(KtVector4& out, const KtMatrix4& m, const KtVector4& v) {
  const F4 mc[4] = {load(m.col[0]), load(m.col[1]), load(m.col[2]), load(m.col[3])};
  store(out, mulCols(mc, load(v)));
}

KtErrorCode KtMatrix4::invert(KtMatrix4& out, const KtMatrix4& m) {
  // col[j] lane i is row i, column j; r[i] lane j is row i, column j.
  const F4 col[4] = {load(m.col[0]), load(m.col[1]), load(m.col[2]), load(m.col[3])};
  F4 t0 = __builtin_shufflevector(col[0], col[1], 0, 4, 1, 5), t1 = __builtin_shufflevector(col[2], col[3], 0, 4, 1, 5);
  F4 t2 = __builtin_shufflevector(col[0], col[1], 2, 6, 3, 7), t3 = __builtin_shufflevector(col[2], col[3], 2, 6, 3, 7);
  const F4 r0 = __builtin_shufflevector(t0, t1, 0, 1, 4, 5), r1 = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
  const F4 r2 = __builtin_shufflevector(t2, t3, 0, 1, 4, 5), r3 = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
  // 2x2 sub-determinants of the upper two rows (S0-S5) and the lower two (C0-C5), each lane the
  // same products in the same order as written out one by one.
  const F4 s0 = __builtin_shufflevector(r0, r0, 0, 0, 0, 1) * __builtin_shufflevector(r1, r1, 1, 2, 3, 2) -
                __builtin_shufflevector(r1, r1, 0, 0, 0, 1) * __builtin_shufflevector(r0, r0, 1, 2, 3, 2);
  const F4 s1 = __builtin_shufflevector(r0, r0, 1, 2, 1, 2) * __builtin_shufflevector(r1, r1, 3, 3, 3, 3) -
                __builtin_shufflevector(r1, r1, 1, 2, 1, 2) * __builtin_shufflevector(r0, r0, 3, 3, 3, 3);
  const F4 c0 = __builtin_shufflevector(r2, r2, 0, 0, 0, 1) * __builtin_shufflevector(r3, r3, 1, 2, 3, 2) -
                __builtin_shufflevector(r3, r3, 0, 0, 0, 1) * __builtin_shufflevector(r2, r2, 1, 2, 3, 2);
  const F4 c1 = __builtin_shufflevector(r2, r2, 1, 2, 1, 2) * __builtin_shufflevector(r3, r3, 3, 3, 3, 3) -
                __builtin_shufflevector(r3, r3, 1, 2, 1, 2) * __builtin_shufflevector(r2, r2, 3, 3, 3, 3);
  float S0 = s0[0], S1 = s0[1], S2 = s0[2], S3 = s0[3], S4 = s1[0], S5 = s1[1];
  float C0 = c0[0], C1 = c0[1], C2 = c0[2], C3 = c0[3], C4 = c1[0], C5 = c1[1];
  float det = S0 * C5 - S1 * C4 + S2 * C3 + S3 * C2 - S4 * C1 + S5 * C0;
  float r = reciprocal(splat(det))[0];
  // Callers place with the result: an identity keeps them finite where a singular m would not.
  if (det == 0.0f || !std::isfinite(r)) {
    out = KtMatrix4();
    return KtError::setLast(KtErr::kInvalid);
  }
  // Rows of the inverse (the transposed cofactors). Lane k of row i is (u x - v y) + w z, the
  // u, v, w from column j's rows 1, 0, 3, 2 with alternating signs (negating a factor is exact, so
  // each lane equals its cofactor written out), x, y, z from {Ck, Ck, Sk, Sk}.
  const F4 m0 = __builtin_shufflevector(col[0], col[0], 1, 0, 3, 2), m1 = __builtin_shufflevector(col[1], col[1], 1, 0, 3, 2);
  const F4 m2 = __builtin_shufflevector(col[2], col[2], 1, 0, 3, 2), m3 = __builtin_shufflevector(col[3], col[3], 1, 0, 3, 2);
  const I4 oddNeg = {0, INT32_MIN, 0, INT32_MIN}, evenNeg = {INT32_MIN, 0, INT32_MIN, 0};
  auto neg = [](F4 v, I4 mask) { return fromBits(bits(v) ^ mask); };
  const F4 cs0 = __builtin_shufflevector(c0, s0, 0, 0, 4, 4), cs1 = __builtin_shufflevector(c0, s0, 1, 1, 5, 5);
  const F4 cs2 = __builtin_shufflevector(c0, s0, 2, 2, 6, 6), cs3 = __builtin_shufflevector(c0, s0, 3, 3, 7, 7);
  const F4 cs4 = __builtin_shufflevector(c1, s1, 0, 0, 4, 4), cs5 = __builtin_shufflevector(c1, s1, 1, 1, 5, 5);
  F4 row0 = neg(m1, oddNeg) * cs5 - neg(m2, oddNeg) * cs4 + neg(m3, oddNeg) * cs3;
  F4 row1 = neg(m0, evenNeg) * cs5 - neg(m2, evenNeg) * cs2 + neg(m3, evenNeg) * cs1;
  F4 row2 = neg(m0, oddNeg) * cs4 - neg(m1, oddNeg) * cs2 + neg(m3, oddNeg) * cs0;
  F4 row3 = neg(m0, evenNeg) * cs3 - neg(m1, evenNeg) * cs1 + neg(m2, evenNeg) * cs0;
  F4 rr = splat(r);
  row0 *= rr;
  row1 *= rr;
  row2 *= rr;
  row3 *= rr;
  // Row i of the inverse holds element (i, j) in lane j.
  t0 = __builtin_shufflevector(row0, row1, 0, 4, 1, 5);
  t1 = __builtin_shufflevector(row2, row3, 0, 4, 1, 5);
  t2 = __builtin_shufflevector(row0, row1, 2, 6, 3, 7);
  t3 = __builtin_shufflevector(row2, row3, 2, 6, 3, 7);
  store(out.col[0], __builtin_shufflevector(t0, t1, 0, 1, 4, 5));
  store(out.col[1], __builtin_shufflevector(t0, t1, 2, 3, 6, 7));
  store(out.col[2], __builtin_shufflevector(t2, t3, 0, 1, 4, 5));
  store(out.col[3], __builtin_shufflevector(t2, t3, 2, 3, 6, 7));
  return 0;
}

void KtMatrix4::decompose(KtTransformTRS& out, const KtMatrix4& m) {
  F4 t = load(m.col[3]);
  t[3] = 0.0f;
  Cols3 m3 = {{load(m.col[0]), load(m.col[1]), load(m.col[2])}};
  for (F4& c : m3.c) c[3] = 0.0f;

  Cols3 r = m3;
  for (int it = 0; it < 20; ++it) {
    Cols3 it3 = inverseTranspose(r);
    Cols3 next = {{splat(0.5f) * (r.c[0] + it3.c[0]), splat(0.5f) * (r.c[1] + it3.c[1]),
                   splat(0.5f) * (r.c[2] + it3.c[2])}};
    float diff = maxDiff(next, r);
    r = next;
    if (diff <= 1e-6f) break;
  }
  for (F4& c : r.c) c = normalise3(c);
  if (dot3(cross(r.c[0], r.c[1]), r.c[2]) < 0.0f) r.c[2] = -r.c[2];

  // R^-1 = transpose of the inverse transpose; scale_j = row j of R^-1 dotted with column j of m.
  Cols3 rit = inverseTranspose(r);
  F4 s = {dot3(rit.c[0], m3.c[0]), dot3(rit.c[1], m3.c[1]), dot3(rit.c[2], m3.c[2]), 0.0f};

  store3(out.translation, t);
  out.rotation = quaternionOf(r);
  store3(out.scale, s);
}

void KtMatrix4::makeRotationFromEuler(KtMatrix4& out, const KtVector4& angles) {
  F4 s, c;
  sinCos(F4{angles.x, angles.y, angles.z, 0.0f}, s, c);
  float sx = s[0], sy = s[1], sz = s[2], cx = c[0], cy = c[1], cz = c[2];
  // Rx Ry Rz, written column by column.
  store(out.col[0], F4{cy * cz, cx * sz + sx * sy * cz, sx * sz - cx * sy * cz, 0.0f});
  store(out.col[1], F4{-cy * sz, cx * cz - sx * sy * sz, sx * cz + cx * sy * sz, 0.0f});
  store(out.col[2], F4{sy, -sx * cy, cx * cy, 0.0f});
}
