// Sign, view cone and moving-sphere contact times.
#include "base/math/kt_math.h"

#include "kt_simd4.h"

#include <cmath>

using namespace KtSimd;

namespace KtMath {

// Small scalar and vector queries that share no state. sign never gives 0: both zeros count as
// positive and give 1.
float sign(float x) { return x >= 0.0f ? 1.0f : -1.0f; }

bool inViewCone(const KtVector3& apex, const KtVector3& direction, const KtVector3& target, float range, float angle) {
  const F4 toTarget = load3(target) - load3(apex);
  if (dot3(toTarget, toTarget) > range * range) return false;
  // direction must already be unit length, as only toTarget is normalised here; angle is the full
  // opening of the cone, hence the half.
  return dot3(normalise3(toTarget), load3(direction)) >= std::cos(angle * 0.5f);
}

bool sphereSweepTimes(const KtVector3& positionA, const KtVector3& positionB, const KtVector3& velocityA,
                      const KtVector3& velocityB, float radius, float& t1, float& t2) {
  t1 = t2 = 1e38f;
  const F4 d = load3(positionB) - load3(positionA), w = load3(velocityB) - load3(velocityA);
  const float c = dot3(d, d) - radius * radius;
  if (c < 0.0f) {
    t1 = t2 = 0.0f;
    return true;
  }
  const float a = dot3(w, w), b = 2.0f * dot3(d, w);
  const float disc = b * b - 4.0f * a * c;
  if (disc < 0.0f || a == 0.0f) return false;  // no relative motion: never reaches the radius
  const float root = std::sqrt(disc), inv = 0.5f / a;
  // With d = 10 and w = -2 along one axis and radius 2, root is 8, giving t1 = 4 and t2 = 6.
  // Spheres moving apart can give negative times.
  t1 = (-b - root) * inv;
  t2 = (-b + root) * inv;
  return true;
}

} // namespace KtMath
