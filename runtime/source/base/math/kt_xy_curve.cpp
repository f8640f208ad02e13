// Knot factors and the Hermite evaluation of small x-y curves.
#include "base/math/kt_xy_curve.h"

#include <cmath>

// Stores a curve's knots with factors worked out once, then evaluates it as a cubic between
// neighbouring knots. buildSlopes must fill the data before evaluate reads it, with xs ascending,
// since the segment is found by binary search.
void KtXYCurve::buildSlopes(KtXYCurveData& curve, const float* xs, const float* ys, uint32_t count,
                          float scale) {
  if (count > KtXYCurveData::kMaxPoints) count = KtXYCurveData::kMaxPoints;
  curve.xScale = scale;
  curve.count = count;
  for (uint32_t k = 0; k < count; ++k) {
    curve.xs[k] = xs[k];
    curve.ys[k] = ys[k];
  }
  const float* x = curve.xs;
  for (uint32_t k = 0; k < count; ++k) {
    // The missing neighbour before the first knot is taken to sit at x = 0, and those past the
    // last knot at x = 1.
    const float prev = k == 0 ? 0.0f : x[k - 1];
    const float next = k + 1 > count - 1 ? 1.0f : x[k + 1];
    const float next2 = k + 2 > count - 1 ? 1.0f : x[k + 2];
    const float h = next - x[k];
    curve.tangentFactors[2 * k] = next - prev > 1e-6f ? 2.0f * h / (next - prev) : 1.0f;
    curve.tangentFactors[2 * k + 1] = next2 - x[k] > 1e-6f ? 2.0f * h / (next2 - x[k]) : 1.0f;
    const uint32_t m = k + 1 < count - 1 ? k + 1 : count - 1;
    const float width = x[m] - x[k];
    curve.inverseWidths[k] = width > 1e-4f ? 1.0f / width : 1.0f;
  }
}

float KtXYCurve::evaluate(const KtXYCurveData& curve, float x) {
  const uint32_t n = curve.count < KtXYCurveData::kMaxPoints ? curve.count : KtXYCurveData::kMaxPoints;
  if (n == 0) return 0.0f;
  if (n == 1) return curve.ys[0];
  // Capping before the scale keeps x = 1 at the curve's end; with xScale 1 the floor below would
  // otherwise wrap it to 0.
  if (!(x < 0.999999f)) x = 0.999999f;  // NaN too
  x *= curve.xScale;
  x -= std::floor(x);
  // The last knot at or below x; positions before the first knot use the first segment.
  uint32_t lo = 0;
  uint32_t hi = n - 1;
  while (lo < hi) {
    // Rounding up makes lo = mid advance; with lo 0 and hi 1, rounding down could loop forever.
    const uint32_t mid = (lo + hi + 1) / 2;
    if (curve.xs[mid] <= x) lo = mid;
    else hi = mid - 1;
  }
  const uint32_t k = lo;
  float t = (x - curve.xs[k]) * curve.inverseWidths[k];
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  // Indices are clamped, so end segments reuse the end values. The index is signed because k - 1
  // is -1 on the first segment.
  auto y = [&](int64_t i) { return curve.ys[i < 0 ? 0 : (i > n - 1 ? n - 1 : i)]; };
  const float m0 = 0.5f * curve.tangentFactors[2 * k] * (y(k + 1) - y(int64_t(k) - 1));
  const float m1 = 0.5f * curve.tangentFactors[2 * k + 1] * (y(k + 2) - y(k));
  const float t2 = t * t;
  const float t3 = t2 * t;
  return (2.0f * t3 - 3.0f * t2 + 1.0f) * y(k) + (t3 - 2.0f * t2 + t) * m0 + (-2.0f * t3 + 3.0f * t2) * y(k + 1) +
         (t3 - t2) * m1;
}
