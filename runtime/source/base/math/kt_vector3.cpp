// Horizontal angle, heading and tolerance comparison of three-component vectors.
#include "base/math/kt_vector3.h"

#include "kt_simd4.h"

#include <cmath>

using namespace KtSimd;

float KtVector3::signedHorizontalAngle(const KtVector3& a, const KtVector3& b) {
  F4 ha = F4{a.x, 0.0f, a.z, 0.0f}, hb = F4{b.x, 0.0f, b.z, 0.0f};
  // Normalised by a true division: a zero chord stays a NaN here, as the callers are told.
  ha = ha / splat(std::sqrt(dot3(ha, ha)));
  hb = hb / splat(std::sqrt(dot3(hb, hb)));
  float c = dot3(ha, hb);
  c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
  const float angle = std::acos(c);
  return a.x * b.z - a.z * b.x > 0.0f ? -angle : angle;
}

float KtVector3::heading(const KtVector3& v) { return std::atan2(v.x, v.z); }

bool KtVector3::nearlyEqual(const KtVector3& a, const KtVector3& b) {
  const F4 d = abs(load3(a) - load3(b));
  return d[0] < 0.001f && d[1] < 0.001f && d[2] < 0.001f;
}
