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
  // a[i][j]: row i, column j.
  float a[4][4];
  for (int j = 0; j < 4; ++j) {
    F4 c = load(m.col[j]);
    for (int i = 0; i < 4; ++i) a[i][j] = c[i];
  }
  // 2x2 sub-determinants of the lower two and upper two rows.
  F4 s0 = F4{a[0][0] * a[1][1] - a[1][0] * a[0][1], a[0][0] * a[1][2] - a[1][0] * a[0][2],
             a[0][0] * a[1][3] - a[1][0] * a[0][3], a[0][1] * a[1][2] - a[1][1] * a[0][2]};
  F4 s1 = F4{a[0][1] * a[1][3] - a[1][1] * a[0][3], a[0][2] * a[1][3] - a[1][2] * a[0][3], 0.0f, 0.0f};
  F4 c0 = F4{a[2][0] * a[3][1] - a[3][0] * a[2][1], a[2][0] * a[3][2] - a[3][0] * a[2][2],
             a[2][0] * a[3][3] - a[3][0] * a[2][3], a[2][1] * a[3][2] - a[3][1] * a[2][2]};
  F4 c1 = F4{a[2][1] * a[3][3] - a[3][1] * a[2][3], a[2][2] * a[3][3] - a[3][2] * a[2][3], 0.0f, 0.0f};
  float S0 = s0[0], S1 = s0[1], S2 = s0[2], S3 = s0[3], S4 = s1[0], S5 = s1[1];
  float C0 = c0[0], C1 = c0[1], C2 = c0[2], C3 = c0[3], C4 = c1[0], C5 = c1[1];
  float det = S0 * C5 - S1 * C4 + S2 * C3 + S3 * C2 - S4 * C1 + S5 * C0;
  float r = reciprocal(splat(det))[0];
  // Callers place with the result: an identity keeps them finite where a singular m would not.
  if (det == 0.0f || !std::isfinite(r)) {
    out = KtMatrix4();
    return KtError::setLast(KtErr::kInvalid);
  }
  // Rows of the inverse (the transposed cofactors), written out as columns.
  F4 row0 = {a[1][1] * C5 - a[1][2] * C4 + a[1][3] * C3, -a[0][1] * C5 + a[0][2] * C4 - a[0][3] * C3,
             a[3][1] * S5 - a[3][2] * S4 + a[3][3] * S3, -a[2][1] * S5 + a[2][2] * S4 - a[2][3] * S3};
  F4 row1 = {-a[1][0] * C5 + a[1][2] * C2 - a[1][3] * C1, a[0][0] * C5 - a[0][2] * C2 + a[0][3] * C1,
             -a[3][0] * S5 + a[3][2] * S2 - a[3][3] * S1, a[2][0] * S5 - a[2][2] * S2 + a[2][3] * S1};
  F4 row2 = {a[1][0] * C4 - a[1][1] * C2 + a[1][3] * C0, -a[0][0] * C4 + a[0][1] * C2 - a[0][3] * C0,
             a[3][0] * S4 - a[3][1] * S2 + a[3][3] * S0, -a[2][0] * S4 + a[2][1] * S2 - a[2][3] * S0};
  F4 row3 = {-a[1][0] * C3 + a[1][1] * C1 - a[1][2] * C0, a[0][0] * C3 - a[0][1] * C1 + a[0][2] * C0,
             -a[3][0] * S3 + a[3][1] * S1 - a[3][2] * S0, a[2][0] * S3 - a[2][1] * S1 + a[2][2] * S0};
  F4 rr = splat(r);
  row0 *= rr;
  row1 *= rr;
  row2 *= rr;
  row3 *= rr;
  // Row i of the inverse holds element (i, j) in lane j.
  for (int j = 0; j < 4; ++j) store(out.col[j], F4{row0[j], row1[j], row2[j], row3[j]});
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
