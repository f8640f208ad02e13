// Small vector helpers the driving routines share (header-only: they sit in every inner loop).
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector3.h"
#include "base/math/kt_vector4.h"

#include <cmath>

namespace AIVec {
inline KtVector3 sub(const KtVector3& a, const KtVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline KtVector3 add(const KtVector3& a, const KtVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
inline KtVector3 scale(const KtVector3& a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
inline float dot(const KtVector3& a, const KtVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline KtVector3 cross(const KtVector3& a, const KtVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline KtVector3 normalise(const KtVector3& a) {
  const float l = std::sqrt(dot(a, a));
  return l > 0.0f ? KtVector3{a.x / l, a.y / l, a.z / l, 0.0f} : KtVector3{};
}
inline KtVector3 point(const KtVector4& v) { return {v.x, v.y, v.z, 0.0f}; }
// Each component within 0.001 of zero.
inline bool isZero(const KtVector3& a) { return std::fabs(a.x) < 0.001f && std::fabs(a.y) < 0.001f && std::fabs(a.z) < 0.001f; }
inline bool nearlySame(const KtVector3& a, const KtVector3& b) { return isZero(sub(a, b)); }
// The signed horizontal angle from a to b; 0 when either has no horizontal length.
inline float horizontalAngle(const KtVector3& a, const KtVector3& b) {
  if (a.x * a.x + a.z * a.z <= 0.0f || b.x * b.x + b.z * b.z <= 0.0f) return 0.0f;
  return KtVector3::signedHorizontalAngle(a, b);
}
// m x (p, 1).
inline KtVector3 transformPoint(const KtMatrix4& m, const KtVector3& p) {
  return {m.col[0].x * p.x + m.col[1].x * p.y + m.col[2].x * p.z + m.col[3].x,
          m.col[0].y * p.x + m.col[1].y * p.y + m.col[2].y * p.z + m.col[3].y,
          m.col[0].z * p.x + m.col[1].z * p.y + m.col[2].z * p.z + m.col[3].z, 0.0f};
}
} // namespace AIVec
