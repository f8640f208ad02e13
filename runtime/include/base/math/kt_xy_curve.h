// Curves of at most five knots in ascending x over [0, 1), with the tangent factors and inverse
// segment widths precomputed for a cubic Hermite blend; shared by game values and particles.
#pragma once

#include <cstdint>

struct KtXYCurveData {
  static constexpr uint32_t kMaxPoints = 5;

  float tangentFactors[2 * kMaxPoints] = {};  // two per point: 2k and 2k + 1
  float ys[kMaxPoints] = {};
  float xs[kMaxPoints] = {};  // knots, ascending
  float inverseWidths[kMaxPoints] = {};
  float xScale = 1.0f;
  uint32_t count = 0;
};

class KtXYCurve {
public:
  // Copies count points (at most five) and precomputes the factors: 1.0 where the knots are
  // at most 0.000001 apart, a width of 1.0 where a segment is at most 0.0001 wide.
  static void buildSlopes(KtXYCurveData& curve, const float* xs, const float* ys, uint32_t count, float scale);
  // The curve at x: one point gives its y, none gives 0.
  static float evaluate(const KtXYCurveData& curve, float x);
};
