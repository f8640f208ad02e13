// The record the renderer module builds from a scene-settings ("REND") asset and hands the renderer.
#pragma once

#include <cstdint>

// 296 bytes.
struct KtSceneSettings {
  uint8_t flags[6] = {};  // A0, A1, B0, B1, B value, list flag
  uint8_t count8 = 0;
  uint8_t count28 = 0;
  uint8_t items8[8][8] = {};
  uint8_t items28[8][28] = {};
};
static_assert(sizeof(KtSceneSettings) == 296);
