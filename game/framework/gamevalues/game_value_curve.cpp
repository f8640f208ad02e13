// Curve values: parsing control values and sampling the uniform Catmull-Rom spline.
#include "framework/gamevalues/game_value_curve.h"

#include "framework/gamevalues/game_value_text.h"

#include <cmath>

GameValueControlCurve::GameValueControlCurve(KtIAllocPool* pool) : allocator(pool), values(pool) {
  // A failed first buffer is not fatal: append grows the vector later.
  (void)values.setCapacity(4, KtVector<float>::kUnbounded);
}

KtErrorCode GameValueControlCurve::append(float value) {
  if (KtErrorCode code = values.append(value)) return code;
  count += 1.0f;
  return 0;
}

void GameValueControlCurve::clear() {
  values.clear();
  count = 0.0f;
}

GameValueCurve::GameValueCurve(KtIAllocPool* pool, const char* text) : GameValue(GameValueType::kCurve), curve(pool) {
  curve.clear();
  GameValueText::forEachToken(text, [&](const char* token) { (void)curve.append(GameValueText::toFloat(token)); });
}

const GameValueControlCurve* GameValueCurve::getControlPoints(const GameValue* value) {
  return value && value->getType() == GameValueType::kCurve ? &static_cast<const GameValueCurve*>(value)->curve
                                                            : nullptr;
}

float GameValueCurve::sample(const GameValueControlCurve& curve, float t) {
  // The vector is the truth for what may be read; count mirrors it.
  const uint32_t n = curve.values.count();
  const float* p = curve.values.begin();
  if (n == 0) return 0.0f;
  if (n < 4) return p[n >= 2 ? 1 : 0];
  if (!(t > 0.0f)) t = 0.0f;  // NaN too
  if (t >= 1.0f) return p[n - 2];
  const uint32_t segments = n - 3;
  const float s = t / (1.0f / static_cast<float>(segments));
  uint32_t i = static_cast<uint32_t>(s);
  // Rounding can carry s to the segment count just below t = 1.
  if (i > segments - 1) i = segments - 1;
  const float u = s - std::floor(s);
  const float u2 = u * u;
  const float u3 = u2 * u;
  return 0.5f * (p[i] * (-u3 + 2.0f * u2 - u) + p[i + 1] * (3.0f * u3 - 5.0f * u2 + 2.0f) +
                 p[i + 2] * (-3.0f * u3 + 4.0f * u2 + u) + p[i + 3] * (u3 - u2));
}
