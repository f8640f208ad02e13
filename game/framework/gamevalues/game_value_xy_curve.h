// X-y curve game values: at most five points in ascending x over [0, 1), with the tangent
// factors and inverse segment widths precomputed for a cubic Hermite blend.
#pragma once

#include "base/math/kt_xy_curve.h"
#include "framework/gamevalues/game_value.h"

using GameValueXYCurveData = KtXYCurveData;

class alignas(16) GameValueXYCurve : public GameValue {
public:
  // Points from text alternating x and y. Only whole pairs are kept (a last x without its y is
  // dropped) and at most the first five.
  explicit GameValueXYCurve(const char* text);

  static const GameValueXYCurveData* getCurve(const GameValue* value);
  // Copies count points (at most five) and precomputes the factors.
  static void buildSlopes(GameValueXYCurveData& curve, const float* xs, const float* ys, uint32_t count, float scale);
  // The curve at x: one point gives its y, none gives 0.
  static float evaluate(const GameValueXYCurveData& curve, float x);

  GameValueXYCurveData curve;
};
