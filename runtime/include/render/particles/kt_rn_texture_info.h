// What a texture resource tells the particle system: its frames, each with one value and a pair
// of coordinates, which emitters copy when they take the resource.
#pragma once

#include <cstdint>

struct KtRnTextureFrame {
  float value;
  float u;
  float v;
};

struct KtRnTextureInfo {
  static constexpr uint32_t kMaxFrames = 16;
  uint32_t frameCount;  // at most kMaxFrames
  KtRnTextureFrame frames[kMaxFrames];
};
