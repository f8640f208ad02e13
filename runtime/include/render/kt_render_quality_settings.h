// The renderer's level-of-detail tuning that game code adjusts per place on the track; the
// defaults are the neutral values that change nothing.
#pragma once

#include <cstdint>

struct KtRenderQualitySettings {
  float lodScaleDistanceMultiplier = 1.0f;
  float lodScaleDistanceRange = 0.0f;
  float meshLodRangeMultiplier = 1.0f;
  int32_t droppedMeshLods = 0;
  float droppedMeshLodRangeSquared = 0.0f;
  float shaderLodRangeMultiplier = 1.0f;

  void resetToNeutral() { *this = KtRenderQualitySettings{}; }
};
