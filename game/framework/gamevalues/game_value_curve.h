// Curve game values: a uniform Catmull-Rom spline through control values, with one extra
// value before the first real point and one after the last (n values, n - 3 segments).
#pragma once

#include "framework/gamevalues/game_value.h"

// The control values of a curve, kept with their count as a float.
struct GameValueControlCurve {
  explicit GameValueControlCurve(KtIAllocPool* pool);

  // Count up by 1.0 and the value pushed; a value that cannot be stored leaves the count (12).
  [[nodiscard]] KtErrorCode append(float value);
  // Count 0, values emptied (the buffer is kept).
  void clear();

  KtIAllocPool* allocator;
  KtVector<float> values;
  float count = 0.0f;
};

class GameValueCurve : public GameValue {
public:
  // Control values from comma-separated text; a value that cannot be stored is skipped.
  GameValueCurve(KtIAllocPool* pool, const char* text);

  // The control values of a Curve value; null when missing or of another kind.
  static const GameValueControlCurve* getControlPoints(const GameValue* value);
  // The spline at t in [0, 1]; t = 1 gives the last real point. t outside [0, 1] is held to
  // it, and a curve of fewer than four control values (no whole segment) answers its first
  // real point (0 when empty): nothing is read outside the control values.
  static float sample(const GameValueControlCurve& curve, float t);

  GameValueControlCurve curve;
};
