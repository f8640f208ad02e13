// The easing curves and their two tables.
#include "camera_audio/cameras/camera_easing.h"

#include "base/math/kt_math.h"

#include <cmath>

namespace {

// Holds eight scalar curves, each built from two halves that meet at 0.5 or from a single formula,
// and wraps them in templates that apply a curve to a float or a vector. Callers reach them
// through the two tables at the end.
float linear(float t) { return t; }
float quadratic(float t) {
  const float s = 2.0f * t;
  // For t = 0.25 the first half gives 0.125; for t = 0.75 the second gives 0.875, its mirror
  // image.
  return s < 1.0f ? s * s / 2.0f : -((s - 1.0f) * (s - 3.0f) - 1.0f) / 2.0f;
}
float cubic(float t) {
  const float s = 2.0f * t;
  return s < 1.0f ? s * s * s / 2.0f : ((s - 2.0f) * (s - 2.0f) * (s - 2.0f) + 2.0f) / 2.0f;
}
float quartic(float t) {
  const float s = 2.0f * t, r = s - 2.0f;
  return s < 1.0f ? s * s * s * s / 2.0f : -(r * r * r * r - 2.0f) / 2.0f;
}
float quintic(float t) {
  const float s = 2.0f * t, r = s - 2.0f;
  return s < 1.0f ? s * s * s * s * s / 2.0f : (r * r * r * r * r + 2.0f) / 2.0f;
}
float sine(float t) { return -(std::cos(KtMath::kPi * t) - 1.0f) / 2.0f; }
// Never exactly 0 or 1 at the ends: 2^-10 / 2 short of each.
float exponential(float t) {
  const float s = 2.0f * t;
  return s < 1.0f ? std::exp2(10.0f * (s - 1.0f)) / 2.0f : (2.0f - std::exp2(-10.0f * (s - 1.0f))) / 2.0f;
}
float circular(float t) {
  const float s = 2.0f * t;
  // The roots are real only for t from -0.5 to 1.5; beyond that the result is NaN.
  return s < 1.0f ? -(std::sqrt(1.0f - s * s) - 1.0f) / 2.0f : (std::sqrt(1.0f - (s - 2.0f) * (s - 2.0f)) + 1.0f) / 2.0f;
}

template <float (*E)(float)>
float ease(const float* a, const float* b, float t) {
  return *a + (*b - *a) * E(t);
}

template <float (*E)(float)>
void easeVector(KtVector4* out, const KtVector4* a, const KtVector4* b, float t) {
  // The curve is evaluated once for all axes, and the new vector is complete before it is stored,
  // so out may be a or b.
  const float e = E(t);
  *out = {a->x + (b->x - a->x) * e, a->y + (b->y - a->y) * e, a->z + (b->z - a->z) * e, 0.0f};
}
} // namespace

// Both tables keep the same order, so one index picks the same curve in either.
const CameraEasingFunction CameraEasing[kEasingCount] = {&ease<linear>,  &ease<quadratic>, &ease<cubic>,       &ease<quartic>,
                                                         &ease<quintic>, &ease<sine>,      &ease<exponential>, &ease<circular>};
const Vec3EasingFunction Vec3Easing[kEasingCount] = {
    &easeVector<linear>,  &easeVector<quadratic>, &easeVector<cubic>,       &easeVector<quartic>,
    &easeVector<quintic>, &easeVector<sine>,      &easeVector<exponential>, &easeVector<circular>};
