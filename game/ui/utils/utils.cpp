// Frames, transform blending, planes, oriented-box overlap, vector text and debug drawing.
#include "ui/utils/utils.h"

#include "base/core/kt_log.h"
#include "base/debug/kt_debug_text.h"
#include "base/math/kt_quaternion.h"
#include "gfx/kt_debug_draw_groups.h"

#include <cmath>
#include <cstdlib>

namespace Utils {

float length(const KtVector4& a) { return std::sqrt(dot(a, a)); }

KtVector4 normalise(const KtVector4& a) {
  const float l = length(a);
  return l > 0.0f ? scale(a, 1.0f / l) : KtVector4{};
}

namespace {

// Quaternion of the rotation whose columns are c0, c1, c2, by the largest diagonal term.
KtQuaternion quatOf(const KtVector4& c0, const KtVector4& c1, const KtVector4& c2) {
  const float r00 = c0.x, r10 = c0.y, r20 = c0.z, r01 = c1.x, r11 = c1.y, r21 = c1.z, r02 = c2.x, r12 = c2.y,
              r22 = c2.z;
  const float trace = r00 + r11 + r22;
  if (trace > 0.0f) {
    const float s = std::sqrt(1.0f + trace) * 2.0f;
    return {(r21 - r12) / s, (r02 - r20) / s, (r10 - r01) / s, 0.25f * s};
  }
  // fmax keeps a sheared or zero frame from taking the root of a negative number
  if (r00 >= r11 && r00 >= r22) {
    const float s = std::sqrt(std::fmax(1.0f + r00 - r11 - r22, 1e-12f)) * 2.0f;
    return {0.25f * s, (r01 + r10) / s, (r02 + r20) / s, (r21 - r12) / s};
  }
  if (r11 >= r22) {
    const float s = std::sqrt(std::fmax(1.0f - r00 + r11 - r22, 1e-12f)) * 2.0f;
    return {(r01 + r10) / s, 0.25f * s, (r12 + r21) / s, (r02 - r20) / s};
  }
  const float s = std::sqrt(std::fmax(1.0f - r00 - r11 + r22, 1e-12f)) * 2.0f;
  return {(r02 + r20) / s, (r12 + r21) / s, 0.25f * s, (r10 - r01) / s};
}

} // namespace

void interpolateTransform(KtMatrix4& out, const KtMatrix4& a, const KtMatrix4& b, float t) {
  const KtQuaternion qa = quatOf(normalise(a.col[0]), normalise(a.col[1]), normalise(a.col[2]));
  const KtQuaternion qb = quatOf(normalise(b.col[0]), normalise(b.col[1]), normalise(b.col[2]));
  KtQuaternion q;
  KtQuaternion::slerp(q, t, qa, qb);
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (n > 0.0f) q = {q.x / n, q.y / n, q.z / n, q.w / n};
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
  // R = A^T B and t = A^T (cb - ca): B's axes and centre in A's frame.
  float r[3][3], absR[3][3], t[3];
  const KtVector4 d = sub(b.col[3], a.col[3]);
  for (int i = 0; i < 3; ++i) {
    t[i] = dot(a.col[i], d);
    for (int j = 0; j < 3; ++j) {
      r[i][j] = dot(a.col[i], b.col[j]);
      // the epsilon keeps near-parallel edges, whose cross product is almost zero, from
      // separating boxes that touch
      absR[i][j] = std::fabs(r[i][j]) + 1e-6f;
    }
  }
  for (int i = 0; i < 3; ++i)  // A's axes
    if (std::fabs(t[i]) > ea[i] + eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2]) return false;
  for (int j = 0; j < 3; ++j)  // B's axes
    if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) >
        ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j] + eb[j])
      return false;
  for (int i = 0; i < 3; ++i) {  // A's axis i crossed with B's axis j
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
      const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
      if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
    }
  }
  return true;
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
