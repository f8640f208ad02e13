// Uncompressed true-colour TGA images into 32-bit textures, with an optional chain of levels
// made by a fixed 6 x 6 filter.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtGfx;
class KtGfxTexture2D;
class KtIAllocPool;
class KtStream;
struct KtGfxTexture2DDesc;

class KtTgaTexture {
public:
  // The texture, or null: an image type other than 2, a short stream, a zero size or an
  // exhausted pool (each with a log line; nothing left allocated). wideFormat selects 0x100c
  // over 0x1001; levels 1 stores the full chain down to 1 x 1.
  static KtGfxTexture2D* create(KtGfx& gfx, KtStream& stream, KtIAllocPool& pool, int32_t wideFormat, int32_t levels);
  // The work of create short of the device call: desc filled and the texture data (bytes long,
  // from pool, the caller returns it) on success; the code and nothing allocated on failure.
  [[nodiscard]] static KtErrorCode load(KtGfx& gfx, KtStream& stream, KtIAllocPool& pool, int32_t wideFormat,
                                        int32_t levels, KtGfxTexture2DDesc& desc, uint8_t*& texels, uint32_t& bytes);

  // One level of the chain: (max(1, w/2) x max(1, h/2)) from w x h BGRA pixels.
  static void reduce(const uint8_t* source, uint32_t width, uint32_t height, uint8_t* out);
};
