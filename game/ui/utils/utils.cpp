// Frames, transform blending, planes, oriented-box overlap, vector text and debug drawing.
#include "ui/utils/utils.h"

#include "base/core/kt_log.h"
#include "base/debug/kt_debug_text.h"
#include "base/math/kt_quaternion.h"
#include "gfx/kt_debug_draw_groups.h"

#include <cmath>
#include <cstdlib>
#include <xmmintrin.h>

namespace Utils {

float length(const KtVector4& a) { return std::sqrt(dot(a, a)); }

KtVector4 normalise(const KtVector4& a) {
  const float l = length(a);
  return l > 0.0f ? scale(a, 1.0f / l) : KtVector4{};
}

namespace {

// Four lanes at once: sqrtps and divps round each lane as sqrtf and a division do, so the
// results are those of the scalar code, bit for bit.
inline __m128 lanes(float x, float y, float z, float w) { return _mm_setr_ps(x, y, z, w); }

// 1 / |column| for the three axis columns of m (0 for a zero column), as normalise takes it.
__m128 inverseAxisLengths(const KtMatrix4& m) {
  const __m128 squared = lanes(dot(m.col[0], m.col[0]), dot(m.col[1], m.col[1]), dot(m.col[2], m.col[2]), 1.0f);
  const __m128 length = _mm_sqrt_ps(squared);
  const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), length);
  return _mm_and_ps(inverse, _mm_cmpgt_ps(length, _mm_setzero_ps()));
}

KtQuaternion quatOf(__m128 v, float s) {
  alignas(16) float q[4];
  _mm_store_ps(q, _mm_div_ps(v, _mm_set1_ps(s)));
  return {q[0], q[1], q[2], q[3]};
}

// Quaternion of m's rotation (its axes normalised), by the largest diagonal term.
KtQuaternion quatOf(const KtMatrix4& m) {
  alignas(16) float inv[4];
  _mm_store_ps(inv, inverseAxisLengths(m));
  const float r00 = m.col[0].x * inv[0], r10 = m.col[0].y * inv[0], r20 = m.col[0].z * inv[0];
  const float r01 = m.col[1].x * inv[1], r11 = m.col[1].y * inv[1], r21 = m.col[1].z * inv[1];
  const float r02 = m.col[2].x * inv[2], r12 = m.col[2].y * inv[2], r22 = m.col[2].z * inv[2];
  const float trace = r00 + r11 + r22;
  if (trace > 0.0f) {
    const float s = std::sqrt(1.0f + trace) * 2.0f;
    KtQuaternion q = quatOf(lanes(r21 - r12, r02 - r20, r10 - r01, 0.0f), s);
    q.w = 0.25f * s;
    return q;
  }
  // fmax keeps a sheared or zero frame from taking the root of a negative number
  if (r00 >= r11 && r00 >= r22) {
    const float s = std::sqrt(std::fmax(1.0f + r00 - r11 - r22, 1e-12f)) * 2.0f;
    KtQuaternion q = quatOf(lanes(0.0f, r01 + r10, r02 + r20, r21 - r12), s);
    q.x = 0.25f * s;
    return q;
  }
  if (r11 >= r22) {
    const float s = std::sqrt(std::fmax(1.0f - r00 + r11 - r22, 1e-12f)) * 2.0f;
    KtQuaternion q = quatOf(lanes(r01 + r10, 0.0f, r12 + r21, r02 - r20), s);
    q.y = 0.25f * s;
    return q;
  }
  const float s = std::sqrt(std::fmax(1.0f - r00 - r11 + r22, 1e-12f)) * 2.0f;
  KtQuaternion q = quatOf(lanes(r02 + r20, r12 + r21, 0.0f, r10 - r01), s);
  q.z = 0.25f * s;
  return q;
}

} // namespace

void interpolateTransform(KtMatrix4& out, const KtMatrix4& a, const KtMatrix4& b, float t) {
  KtQuaternion q;
  KtQuaternion::slerp(q, t, quatOf(a), quatOf(b));
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (n > 0.0f) q = quatOf(lanes(q.x, q.y, q.z, q.w), n);
  else q = {0.0f, 0.0f, 0.0f, 1.0f};
  const float s = 1.0f - t;
  const KtVector4 origin = {a.col[3].x * s + b.col[3].x * t, a.col[3].y * s + b.col[3].y * t,
                            a.col[3].z * s + b.col[3].z * t, 1.0f};
  rotationFromQuaternion(out, q);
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

bool boxesOverlap(const KtMatrix4& a, const float ea[3], const KtMatrix4& b, const float eb[3]) {
  // R = A^T B and t = A^T (cb - ca): B's axes and centre in A's frame. Row i is made just before
  // A's axis i is tried, so a pair that axis separates costs no more rows.
  const float a0 = ea[0], a1 = ea[1], a2 = ea[2], b0 = eb[0], b1 = eb[1], b2 = eb[2];
  const KtVector4 d = sub(b.col[3], a.col[3]);
  float r[3][3], absR[3][3], t[3];
  for (int i = 0; i < 3; ++i) {
    t[i] = dot(a.col[i], d);
    for (int j = 0; j < 3; ++j) {
      r[i][j] = dot(a.col[i], b.col[j]);
      // the epsilon keeps near-parallel edges, whose cross product is almost zero, from
      // separating boxes that touch
      absR[i][j] = std::fabs(r[i][j]) + 1e-6f;
    }
    if (std::fabs(t[i]) > ea[i] + b0 * absR[i][0] + b1 * absR[i][1] + b2 * absR[i][2]) return false;  // A's axis i
  }
  for (int j = 0; j < 3; ++j)  // B's axes
    if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) >
        a0 * absR[0][j] + a1 * absR[1][j] + a2 * absR[2][j] + eb[j])
      return false;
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

void parseVector3(const char* text, KtVector4& inOut) {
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
