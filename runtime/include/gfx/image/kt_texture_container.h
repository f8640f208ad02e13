// Texture files read whole into memory: the "JVYR" container (a colour JPEG and an optional
// alpha JPEG) and the native texture file (32-byte header, then ready texture data).
#pragma once

#include "base/io/kt_stream.h"

#include <cstdint>

class KtGfx;
class KtIAllocPool;
struct KtGfxInitialData;
struct KtGfxTexture2DDesc;

// The 32-byte header of a native texture file, little-endian.
struct KtNativeTextureHeader {
  uint32_t unused0;
  uint32_t unused1;
  uint32_t format;
  uint32_t width;
  uint32_t height;
  uint32_t unused2;
  uint32_t levelCount;  // 0: the full chain down to 1 x 1
  uint16_t flags;       // bits 0-3 filter, 4-5 addressU, 6-7 addressV, 9 reduceForDevice
  uint16_t unused3;
};
static_assert(sizeof(KtNativeTextureHeader) == 32, "file layout");

class KtTextureContainer {
public:
  // 1 with desc filled and data.data holding the pixels (from pool; the caller creates the
  // texture, then returns them to pool); 0 on failure with nothing left allocated. desc and data
  // come cleared by the caller. The device only sizes native files.
  [[nodiscard]] static int32_t load(KtGfx& gfx, const KtMemoryBlock& block, KtIAllocPool& pool, KtGfxInitialData& data,
                                    KtGfxTexture2DDesc& desc);
};
