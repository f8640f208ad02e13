// An authored path on a world object: the knots of a spline asset, a parameter from 0 at the
// first knot to 1 at the last, points by parameter and steps along the path by distance.
// Cameras, the weapons' tracker and spline-jumping karts query it; it has no frame work.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/math/kt_vector4.h"
#include "world/kt_game_component.h"

#include <cstdint>

class KtIXmlReader;
class KtXmlAsset;

class SplineAnimationComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  // Knots of the older property form ("knotCount", "knot0"...), read when no asset is named.
  static constexpr uint32_t kMaxPropertyKnots = 16;
  // Straight distances summed per segment, at this many steps.
  static constexpr uint32_t kLengthSteps = 20;

  // pool holds the knots and lengths; the default heap when null.
  explicit SplineAnimationComponent(KtIAllocPool* pool = nullptr);
  ~SplineAnimationComponent() override;
  // "SplineAsset" (the spline document) and "Interpolation", 87 when either is missing (an
  // object without an asset may still give "knotCount" and "knot0"...: then 0); a missing or
  // wrong-typed asset leaves no knots, logged.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // The path from points (tests and tools) with the segment lengths; 12 when they cannot be
  // stored (what could be is kept).
  [[nodiscard]] KtErrorCode setKnots(const KtVector4* points, uint32_t count);
  // The knots of a spline document (the reader is started over) and their segment lengths;
  // the reader's code for a broken document, whose knots read so far are kept.
  [[nodiscard]] KtErrorCode readKnots(KtIXmlReader& reader);
  // "linear", else Catmull-Rom (an empty or unknown name).
  void setInterpolation(const char* name);

  // The point at t in [0, 1] (w = 1); false without two knots.
  bool evaluate(float t, KtVector4& out) const;
  // Steps a signed distance in world units from t: the new t, unclamped past the end, and the
  // point at it clamped to [0, 1]. From t at or past 1 it returns 1 and writes no point;
  // without two knots 0 and no point.
  float advance(float t, float distance, KtVector4& out) const;
  // The sum of the segments' lengths; 0 with fewer than two knots.
  float getTotalLength() const;
  uint32_t getKnotCount() const { return knots.count(); }

  char Interpolation[16] = {};
  uint64_t SplineAsset = 0;
  KtVector<KtVector4> knots;
  KtVector<float> segmentLengths;
  KtXmlAsset* asset = nullptr;
  uint8_t closed = 0;  // from the document; the path itself never closes

private:
  bool isLinear() const;
  KtVector4 evaluateSegment(uint32_t i, float u) const;
  KtErrorCode measure();
  KtErrorCode readPropertyKnots(KtComponentInitContext& ctx);
  void release();
};
