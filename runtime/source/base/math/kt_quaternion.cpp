// Spherical interpolation of rotation quaternions.
#include "base/math/kt_quaternion.h"

#include "kt_simd4.h"

#include <cmath>

using namespace KtSimd;

void KtQuaternion::slerp(KtQuaternion& out, float t, const KtQuaternion& a, const KtQuaternion& b) {
  F4 qa = load(a), qb = load(b);
  float d = dot4(qa, qb);
  // q and -q are the same rotation: turn b round so the arc is the shorter one (and t = 0 is a).
  if (d < 0.0f) {
    qb = -qb;
    d = -d;
  }
  float w0 = 1.0f - t, w1 = t;
  if (d < 0.999f) {
    float theta = std::acos(d);
    F4 s, c;
    sinCos(F4{theta, (1.0f - t) * theta, t * theta, 0.0f}, s, c);
    float inv = reciprocal(splat(s[0]))[0];
    w0 = s[1] * inv;
    w1 = s[2] * inv;
  }
  store(out, splat(w0) * qa + splat(w1) * qb);
}
