// An authored path on a world object: its knots (world positions) read from the object's
// properties into a knot path, which spline-jumping karts follow by distance.
#pragma once

#include "ui/utils/spline_path.h"
#include "world/kt_game_component.h"

#include <cstdint>

class SplineAnimationComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxKnots = 16;

  // pool holds the knots; the default heap when null.
  explicit SplineAnimationComponent(KtIAllocPool* pool = nullptr);
  // "knotCount" (1 to 16) and "knot0"... (vector3, world); 87 when either is missing or the
  // count is out of range, 12 when the path cannot be stored.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // The path from points (tests and tools); 12 when it cannot be stored.
  [[nodiscard]] KtErrorCode setKnots(const KtVector4* points, uint32_t count);

  // The path's point at parameter t (clamped to 0..1); the origin without knots.
  static void pointAt(KtVector4& out, const SplineAnimationComponent* spline, float t);
  // The parameter reached walking distance along the path from t (a negative distance walks
  // back, never before 0; past the end the remainder carries on, so the result can exceed 1),
  // with the point at the result clamped to 0..1. A start at or past 1 returns 1 and writes
  // nothing.
  static float advanceByDistance(const SplineAnimationComponent* spline, float t, float distance, KtVector4& out);
  // The sum of the segments' lengths; 0 for a single knot.
  static float getLength(const SplineAnimationComponent* spline);

  SplinePath path;
};
