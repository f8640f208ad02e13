// Frames, transform blending, planes, oriented-box overlap, vector text and debug drawing.
#include "ui/utils/utils.h"

#include "base/core/kt_log.h"
#include "base/debug/kt_debug_text.h"
#include "base/math/kt_quaternion.h"
#include "gfx/kt_debug_draw_groups.h"

#include <cmath>
#include <cstdlib>
#include <emmintrin.h>
#include <xmmintrin.h>

namespace Utils {

namespace {

inline __m128 lanes(float x, float y, float z, float w) { return _mm_setr_ps(x, y, z, w); }

// 1 / sqrt of each lane (0 for a zero lane): the hardware estimate and one Newton step, within
// an ulp or two of the correctly rounded 1 / sqrtf.
inline __m128 inverseRoots(__m128 squared) {
  const __m128 r = _mm_rsqrt_ps(squared);
  const __m128 halfSquared = _mm_mul_ps(_mm_set1_ps(0.5f), squared);
  const __m128 step = _mm_sub_ps(_mm_set1_ps(1.5f), _mm_mul_ps(halfSquared, _mm_mul_ps(r, r)));
  return _mm_and_ps(_mm_mul_ps(r, step), _mm_cmpgt_ps(squared, _mm_setzero_ps()));
}

// Sum of the four lanes of a * b, in lane 0.
inline __m128 dot4(__m128 a, __m128 b) {
  const __m128 m = _mm_mul_ps(a, b);
  const __m128 pairs = _mm_add_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs));
}

// Unit quaternion (x, y, z, w lanes) of the rotation with unit axes r, by the largest of
// 4w², 4x², 4y², 4z²: q = v / (2 sqrt(t)) with t that largest term, which is also v's own lane.
[[gnu::always_inline]] inline __m128 quaternionOfAxes(float r00, float r10, float r20, float r01, float r11, float r21,
                                                      float r02, float r12, float r22) {
  const float trace = r00 + r11 + r22;
  float t;
  __m128 v;
  if (trace > 0.0f) {
    t = 1.0f + trace;
    v = lanes(r21 - r12, r02 - r20, r10 - r01, t);
  } else {
    // the floor keeps a sheared or zero frame from taking the root of a negative number
    if (r00 >= r11 && r00 >= r22) {
      t = 1.0f + r00 - r11 - r22;
      t = t > 1e-12f ? t : 1e-12f;
      v = lanes(t, r01 + r10, r02 + r20, r21 - r12);
    } else if (r11 >= r22) {
      t = 1.0f - r00 + r11 - r22;
      t = t > 1e-12f ? t : 1e-12f;
      v = lanes(r01 + r10, t, r12 + r21, r02 - r20);
    } else {
      t = 1.0f - r00 - r11 + r22;
      t = t > 1e-12f ? t : 1e-12f;
      v = lanes(r02 + r20, r12 + r21, t, r10 - r01);
    }
  }
  // t >= 1e-12 here, so the estimate needs no mask
  const __m128 tt = _mm_set1_ps(t);
  const __m128 r = _mm_rsqrt_ps(tt);
  const __m128 step = _mm_sub_ps(_mm_set1_ps(1.5f), _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), tt), _mm_mul_ps(r, r)));
  return _mm_mul_ps(v, _mm_mul_ps(_mm_set1_ps(0.5f), _mm_mul_ps(r, step)));
}

// Quaternion of m's rotation, its axes normalised; axes already unit to within 2^-21 in squared
// length (every rotation the game builds) are taken as they are, as normalising moves them by
// no more than the estimate's own error.
[[gnu::always_inline]] inline __m128 rotationQuaternionOf(const KtMatrix4& m) {
  const __m128 squared = lanes(dot(m.col[0], m.col[0]), dot(m.col[1], m.col[1]), dot(m.col[2], m.col[2]), 1.0f);
  const __m128 offUnit = _mm_sub_ps(squared, _mm_set1_ps(1.0f));
  const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), offUnit);
  if (_mm_movemask_ps(_mm_cmple_ps(magnitude, _mm_set1_ps(0x1p-21f))) == 0xF)
    return quaternionOfAxes(m.col[0].x, m.col[0].y, m.col[0].z, m.col[1].x, m.col[1].y, m.col[1].z, m.col[2].x,
                            m.col[2].y, m.col[2].z);
  alignas(16) float inv[4];
  _mm_store_ps(inv, inverseRoots(squared));
  return quaternionOfAxes(m.col[0].x * inv[0], m.col[0].y * inv[0], m.col[0].z * inv[0], m.col[1].x * inv[1],
                          m.col[1].y * inv[1], m.col[1].z * inv[1], m.col[2].x * inv[2], m.col[2].y * inv[2],
                          m.col[2].z * inv[2]);
}

// sin x for 0 <= x <= pi/2 (theta of the shorter arc, split by t in [0, 1]): the series to
// x^13 leaves under 1e-9 there, below float rounding.
inline __m128 sineUpToQuarterTurn(__m128 x) {
  // pairs of terms first (Estrin), for a shorter dependency chain than Horner's
  const __m128 u = _mm_mul_ps(x, x), u2 = _mm_mul_ps(u, u);
  const __m128 c12 = _mm_add_ps(_mm_set1_ps(-1.0f / 6.0f), _mm_mul_ps(_mm_set1_ps(1.0f / 120.0f), u));
  const __m128 c34 = _mm_add_ps(_mm_set1_ps(-1.0f / 5040.0f), _mm_mul_ps(_mm_set1_ps(1.0f / 362880.0f), u));
  const __m128 c56 = _mm_add_ps(_mm_set1_ps(-1.0f / 39916800.0f), _mm_mul_ps(_mm_set1_ps(1.0f / 6227020800.0f), u));
  const __m128 p = _mm_add_ps(c12, _mm_mul_ps(u2, _mm_add_ps(c34, _mm_mul_ps(u2, c56))));
  return _mm_add_ps(x, _mm_mul_ps(_mm_mul_ps(p, u), x));
}

// acos d for 0 <= d < 1, within about an ulp of acosf: asin's series on [0, 0.5] of d (acos =
// pi/2 - asin d) and of sqrt((1 - d) / 2) (acos = 2 asin), both taken so no branch is mispredicted.
inline float arcCosineOfShortArc(float d) {
  const __m128 x = lanes(d, _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(0.5f * (1.0f - d)))), 0.0f, 0.0f);
  const __m128 z = _mm_mul_ps(x, x);
  const __m128 z2 = _mm_mul_ps(z, z);
  const __m128 c01 = _mm_add_ps(_mm_set1_ps(1.6666752422e-1f), _mm_mul_ps(_mm_set1_ps(7.4953002686e-2f), z));
  const __m128 c23 = _mm_add_ps(_mm_set1_ps(4.5470025998e-2f), _mm_mul_ps(_mm_set1_ps(2.4181311049e-2f), z));
  const __m128 p = _mm_add_ps(c01, _mm_mul_ps(z2, _mm_add_ps(c23, _mm_mul_ps(z2, _mm_set1_ps(4.2163199048e-2f)))));
  alignas(16) float asin[4];
  _mm_store_ps(asin, _mm_add_ps(_mm_mul_ps(_mm_mul_ps(p, z), x), x));
  return d > 0.5f ? 2.0f * asin[1] : 1.5707963267948966f - asin[0];
}

// Rotation matrix of q / |q|: scaling the products by 2 / |q|^2 normalises q without a root.
void rotationFromScaledQuaternion(KtMatrix4& out, const KtQuaternion& q, float twoOverNorm2) {
  const float x2 = q.x * twoOverNorm2, y2 = q.y * twoOverNorm2, z2 = q.z * twoOverNorm2;
  const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2, xy = q.x * y2, xz = q.x * z2, yz = q.y * z2,
              wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  out.col[0] = {1.0f - (yy + zz), xy + wz, xz - wy, 0.0f};
  out.col[1] = {xy - wz, 1.0f - (xx + zz), yz + wx, 0.0f};
  out.col[2] = {xz + wy, yz - wx, 1.0f - (xx + yy), 0.0f};
}

} // namespace

// The slerp's weights sin((1 - t)θ) / sinθ and sin(tθ) / sinθ share the factor 1 / sinθ, and
// the result is normalised anyway: leaving the factor out changes nothing but rounding.
void interpolateTransform(KtMatrix4& out, const KtMatrix4& a, const KtMatrix4& b, float t) {
  const __m128 qa = rotationQuaternionOf(a);
  const __m128 qbAnySign = rotationQuaternionOf(b);
  // q and -q are the same rotation: take the shorter arc (so t = 0 is a), flipping b by d's sign
  const __m128 signedD = dot4(qa, qbAnySign);
  const __m128 signOfD = _mm_and_ps(signedD, _mm_set_ss(-0.0f));
  const __m128 qb = _mm_xor_ps(qbAnySign, _mm_shuffle_ps(signOfD, signOfD, 0));
  const float d = _mm_cvtss_f32(_mm_xor_ps(signedD, signOfD));
  const float s = 1.0f - t;
  float w0 = s, w1 = t;
  if (d < 0.999f) {
    const float theta = arcCosineOfShortArc(d);
    if (t >= 0.0f && t <= 1.0f) {
      alignas(16) float w[4];
      _mm_store_ps(w, sineUpToQuarterTurn(lanes(s * theta, t * theta, 0.0f, 0.0f)));
      w0 = w[0];
      w1 = w[1];
    } else {
      w0 = std::sin(s * theta);
      w1 = std::sin(t * theta);
    }
  }
  const __m128 qv = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(w0), qa), _mm_mul_ps(_mm_set1_ps(w1), qb));
  const float n2 = _mm_cvtss_f32(dot4(qv, qv));
  const KtVector4 origin = {a.col[3].x * s + b.col[3].x * t, a.col[3].y * s + b.col[3].y * t,
                            a.col[3].z * s + b.col[3].z * t, 1.0f};
  if (n2 > 0.0f) {
    KtQuaternion q;
    _mm_store_ps(&q.x, qv);
    rotationFromScaledQuaternion(out, q, 2.0f / n2);
  } else {
    rotationFromQuaternion(out, KtQuaternion{});
  }
  out.col[3] = origin;
}

void rotationFromQuaternion(KtMatrix4& out, const KtQuaternion& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z,
              wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  out.col[0] = {1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f};
  out.col[1] = {2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f};
  out.col[2] = {2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f};
  out.col[3] = {0.0f, 0.0f, 0.0f, 1.0f};
}

void orthonormalise(KtMatrix4& m) {
  KtVector4 x = normalise(m.col[0]), y = normalise(m.col[1]), z = normalise(m.col[2]);
  x = cross(y, z);
  y = cross(z, x);
  z = cross(x, y);
  x = cross(y, z);
  m.col[0] = normalise(x);
  m.col[1] = normalise(y);
  m.col[2] = normalise(z);
  m.col[3].w = 1.0f;
}

void basisFromXAxis(KtMatrix4& out, const KtVector4& x, const KtVector4* up) {
  const KtVector4 u = up != nullptr ? *up : KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
  out.col[0] = {x.x, x.y, x.z, 0.0f};
  out.col[2] = normalise(cross(x, u));
  out.col[1] = normalise(cross(out.col[2], x));
}

void basisFromZAxis(KtMatrix4& out, const KtVector4& z, const KtVector4* up) {
  const KtVector4 u = up != nullptr ? *up : KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
  out.col[2] = {z.x, z.y, z.z, 0.0f};
  out.col[0] = normalise(cross(u, z));
  out.col[1] = normalise(cross(z, out.col[0]));
}

KtVector4 makePlane(const KtVector4& a, const KtVector4& b, const KtVector4& c) {
  KtVector4 n = normalise(cross(sub(b, a), sub(c, a)));
  n.w = dot(n, a);
  return n;
}

void planeFromNormalAndPoint(KtVector4& plane, const KtVector4& point) {
  plane = normalise(plane);
  plane.w = dot(plane, point);
}

float planeDistance(const KtVector4& plane, const KtVector4& p) {
  const float nn = dot(plane, plane);
  // A degenerate face (collinear corners) separates nothing.
  return nn > 0.0f ? (dot(plane, p) - plane.w) / nn : 0.0f;
}

bool isInsidePlanes(const KtVector4& p, const KtVector4* planes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (planeDistance(planes[i], p) > kPlaneTolerance) return false;
  return true;
}

bool isInsidePlanesExcept(const KtVector4& p, const KtVector4* planes, uint32_t count, uint32_t skip) {
  for (uint32_t i = 0; i < count; ++i)
    if (i != skip && planeDistance(planes[i], p) > kPlaneTolerance) return false;
  return true;
}

namespace {
// a * v.x + b * v.y + c * v.z, lane by lane: with a, b, c the x, y, z of three axes, lane i is
// axis i's dot product with v, its terms in dot()'s order.
inline __m128 dotEach(__m128 a, __m128 b, __m128 c, const KtVector4& v) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, _mm_set1_ps(v.x)), _mm_mul_ps(b, _mm_set1_ps(v.y))),
                    _mm_mul_ps(c, _mm_set1_ps(v.z)));
}
} // namespace

bool testBoxOverlap(const KtMatrix4& a, const float ea[3], const KtMatrix4& b, const float eb[3]) {
  // R = A^T B and t = A^T (cb - ca): B's axes and centre in A's frame, four lanes at a time with
  // the terms of the one-by-one products in their order, so every test sees the same values.
  __m128 ax = _mm_loadu_ps(&a.col[0].x), ay = _mm_loadu_ps(&a.col[1].x), az = _mm_loadu_ps(&a.col[2].x);
  __m128 aw = _mm_setzero_ps();
  _MM_TRANSPOSE4_PS(ax, ay, az, aw);  // ax: the x of A's three axes, and so on
  const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  // the epsilon keeps near-parallel edges, whose cross product is almost zero, from separating
  // boxes that touch
  const __m128 epsilon = _mm_set1_ps(1e-6f);
  __m128 r0 = dotEach(ax, ay, az, b.col[0]), r1 = dotEach(ax, ay, az, b.col[1]), r2 = dotEach(ax, ay, az, b.col[2]);
  const __m128 tv = dotEach(ax, ay, az, sub(b.col[3], a.col[3]));
  const __m128 ar0 = _mm_add_ps(_mm_and_ps(r0, signless), epsilon), ar1 = _mm_add_ps(_mm_and_ps(r1, signless), epsilon),
               ar2 = _mm_add_ps(_mm_and_ps(r2, signless), epsilon);
  // A's axes, lane i: |t_i| against ea_i + eb_0 |R_i0| + eb_1 |R_i1| + eb_2 |R_i2|
  const __m128 reachA = _mm_add_ps(_mm_add_ps(_mm_add_ps(lanes(ea[0], ea[1], ea[2], 0.0f),
                                                         _mm_mul_ps(_mm_set1_ps(eb[0]), ar0)),
                                              _mm_mul_ps(_mm_set1_ps(eb[1]), ar1)),
                                   _mm_mul_ps(_mm_set1_ps(eb[2]), ar2));
  if ((_mm_movemask_ps(_mm_cmpgt_ps(_mm_and_ps(tv, signless), reachA)) & 7) != 0) return false;
  // B's axes, lane j: the same with R's rows
  __m128 ar3 = _mm_setzero_ps(), r3 = _mm_setzero_ps();
  float r[4][4], absR[4][4], t[4];
  _mm_storeu_ps(t, tv);
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  __m128 br0 = ar0, br1 = ar1, br2 = ar2;
  _MM_TRANSPOSE4_PS(br0, br1, br2, ar3);
  const __m128 projected = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(t[0]), r0), _mm_mul_ps(_mm_set1_ps(t[1]), r1)),
                                      _mm_mul_ps(_mm_set1_ps(t[2]), r2));
  const __m128 reachB = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(ea[0]), br0),
                                                         _mm_mul_ps(_mm_set1_ps(ea[1]), br1)),
                                              _mm_mul_ps(_mm_set1_ps(ea[2]), br2)),
                                   lanes(eb[0], eb[1], eb[2], 0.0f));
  if ((_mm_movemask_ps(_mm_cmpgt_ps(_mm_and_ps(projected, signless), reachB)) & 7) != 0) return false;
  _mm_storeu_ps(r[0], r0);
  _mm_storeu_ps(r[1], r1);
  _mm_storeu_ps(r[2], r2);
  _mm_storeu_ps(absR[0], br0);
  _mm_storeu_ps(absR[1], br1);
  _mm_storeu_ps(absR[2], br2);
  // A's axis i crossed with B's axis j, written out: |t[i2] r[i1][j] - t[i1] r[i2][j]| against
  // ea[i1] absR[i2][j] + ea[i2] absR[i1][j] + eb[j1] absR[i][j2] + eb[j2] absR[i][j1]
  const auto separates = [&](int i, int i1, int i2, int j, int j1, int j2) {
    const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
    const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
    return std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb;
  };
  return !(separates(0, 1, 2, 0, 1, 2) || separates(0, 1, 2, 1, 2, 0) || separates(0, 1, 2, 2, 0, 1) ||
           separates(1, 2, 0, 0, 1, 2) || separates(1, 2, 0, 1, 2, 0) || separates(1, 2, 0, 2, 0, 1) ||
           separates(2, 0, 1, 0, 1, 2) || separates(2, 0, 1, 1, 2, 0) || separates(2, 0, 1, 2, 0, 1));
}

void parseVector(const char* text, KtVector4& inOut) {
  if (text == nullptr || *text == 0) return;
  float* lanes[3] = {&inOut.x, &inOut.y, &inOut.z};
  const char* part = text;
  for (int i = 0; i < 3; ++i) {
    *lanes[i] = static_cast<float>(std::atof(part));
    while (*part != 0 && *part != ',') ++part;
    if (*part == 0) return;
    ++part;
  }
}

namespace {
DebugLineTarget* s_lineTarget = nullptr;
} // namespace

void setDebugLineTarget(DebugLineTarget* target) { s_lineTarget = target; }
DebugLineTarget* getDebugLineTarget() { return s_lineTarget; }

void debugDrawText(const char* text, float x, float y, uint32_t colour) {
  KtDebugTextTarget* target = KtDebugText::instance().getTarget();
  if (target == nullptr) {
    KtLog::outputArgs("GAME", "%s\n", text);
    return;
  }
  KtDebugTextStyle style;
  style.colour = colour;
  target->drawText(text, x, y, style);
}

void debugDrawRect(const KtVector4& rect, uint32_t colour) { (void)rect, (void)colour; }

void debugDrawLine(const KtVector4& from, const KtVector4& to, uint32_t colour, const char* group) {
  if (s_lineTarget == nullptr || KtDebugDrawGroups::instance().isDisabled(group)) return;
  s_lineTarget->drawLine(from, to, colour, group);
}

void debugDrawSphere(const KtVector4& centre, float radius, uint32_t flag) { (void)centre, (void)radius, (void)flag; }

} // namespace Utils
