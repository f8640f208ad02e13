// X-y curve values: parsing points, precomputing the Hermite factors and evaluating.
#include "framework/gamevalues/game_value_xy_curve.h"

#include "framework/gamevalues/game_value_text.h"


// Reads alternating x and y numbers from text into two arrays and has buildSlopes fill the curve
// from them. Slope building and evaluation are both passed on to KtXYCurve.
GameValueXYCurve::GameValueXYCurve(const char* text) : GameValue(GameValueType::kXYCurve) {
  float xs[GameValueXYCurveData::kMaxPoints] = {};
  float ys[GameValueXYCurveData::kMaxPoints] = {};
  uint32_t numbers = 0;
  GameValueText::forEachToken(text, [&](const char* token) {
    const uint32_t point = numbers / 2;
    // Tokens past the last slot are counted but not stored, which keeps the writes inside the
    // arrays.
    if (point < GameValueXYCurveData::kMaxPoints) (numbers % 2 == 0 ? xs : ys)[point] = GameValueText::toFloat(token);
    ++numbers;
  });
  // "0,1,0.5" counts three numbers and gives one point. Empty text yields one empty token, so 1 /
  // 2 leaves no points.
  uint32_t points = numbers / 2;  // a last x without its y is not a point
  if (points > GameValueXYCurveData::kMaxPoints) points = GameValueXYCurveData::kMaxPoints;
  buildSlopes(curve, xs, ys, points, 1.0f);
}

const GameValueXYCurveData* GameValueXYCurve::getCurve(const GameValue* value) {
  // The type is tested before the cast. The result points into value and lives only as long as it
  // does.
  return value && value->getType() == GameValueType::kXYCurve ? &static_cast<const GameValueXYCurve*>(value)->curve
                                                              : nullptr;
}

void GameValueXYCurve::buildSlopes(GameValueXYCurveData& curve, const float* xs, const float* ys, uint32_t count,
                                   float scale) {
  KtXYCurve::buildSlopes(curve, xs, ys, count, scale);
}

float GameValueXYCurve::evaluate(const GameValueXYCurveData& curve, float x) { return KtXYCurve::evaluate(curve, x); }
