// Downloaded pictures into texture pixels: JPEG (the engine's decoder), PNG (libpng) or TGA,
// drawn scaled to fill the requested size as premultiplied BGRA.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtGfx;
class KtIAllocPool;

class KtImageDecoder {
public:
  // Larger pictures are refused before anything is allocated for them.
  static constexpr uint32_t kMaxSide = 4096;

  // Decodes data and fills out (width x height pixels, width x 4 bytes a row, top row first,
  // bytes B, G, R, A with colour premultiplied by alpha). The work buffers come from pool and
  // are returned before this ends. 0; 45 an unknown format, 86 a picture that does not decode,
  // 34 one over kMaxSide or a target of 0 or over kMaxSide, 12 no memory (each logged).
  [[nodiscard]] static KtErrorCode decodeToFill(KtGfx& gfx, KtIAllocPool& pool, const uint8_t* data, uint32_t size,
                                                uint32_t width, uint32_t height, uint8_t* out);
};
