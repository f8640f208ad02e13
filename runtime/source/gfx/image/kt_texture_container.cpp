// The "JVYR" container and native texture file loader.
#include "gfx/image/kt_texture_container.h"

#include "base/core/kt_error.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/io/kt_memory_read_stream.h"
#include "gfx/image/kt_jpeg_reader.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_types.h"

#include <cstring>

namespace {

uint8_t* decode(KtIAllocPool& pool, const uint8_t* bytes, uint32_t size, int32_t* width, int32_t* height,
                const char* which) {
  int32_t components = 0;
  KtJpegStatus status;
  uint8_t* pixels = KtJpegReader::decodeMemory(pool, 16, bytes, size, width, height, &components, 4, &status);
  if (!pixels)
    // records the cause for the caller; the null result says it failed
    (void)KT_FAIL(status.error == KtJpegError::kNoMemory ? KtErr::kNoMemory : KtErr::kMalformed,
                  "texture container: %s image does not decode (%d)", which, status.error);
  return pixels;
}

int32_t loadContainer(const KtMemoryBlock& block, KtIAllocPool& pool, KtGfxInitialData& data,
                      KtGfxTexture2DDesc& desc) {
  KtMemoryReadStream stream(block);
  uint32_t magic = 0, colourSize = 0, alphaSize = 0;
  if (stream.readExact(&magic, 4) || stream.readExact(&colourSize, 4) || stream.readExact(&alphaSize, 4)) {
    // records the cause for the caller; the null result says it failed
    (void)KT_FAIL(KtErr::kOverflow, "texture container: header shorter than 12 bytes");
    return 0;
  }
  // Sizes that reach past the block would make the decoder read foreign memory.
  uint64_t room = block.size - 12u;
  if (uint64_t(colourSize) + alphaSize > room) {
    // records the cause for the caller; the null result says it failed
    (void)KT_FAIL(KtErr::kMalformed, "texture container: images of %u + %u bytes in %u", colourSize, alphaSize,
                  uint32_t(room));
    return 0;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(block.data) + 12;
  int32_t width = 0, height = 0;
  uint8_t* colour = decode(pool, bytes, colourSize, &width, &height, "colour");
  if (!colour) return 0;
  if (alphaSize != 0) {
    int32_t alphaWidth = 0, alphaHeight = 0;
    uint8_t* alpha = decode(pool, bytes + colourSize, alphaSize, &alphaWidth, &alphaHeight, "alpha");
    if (alpha && (alphaWidth != width || alphaHeight != height)) {
      // records the cause for the caller; the null result says it failed
      (void)KT_FAIL(KtErr::kMalformed, "texture container: alpha %dx%d for colour %dx%d", alphaWidth, alphaHeight,
                    width, height);
      (void)pool.deallocate(alpha);  // our own block
      alpha = nullptr;
    }
    if (!alpha) {
      (void)pool.deallocate(colour);  // our own block
      return 0;
    }
    for (uint32_t i = 0; i < uint32_t(width) * uint32_t(height); ++i) colour[i * 4 + 3] = alpha[i * 4];
    (void)pool.deallocate(alpha);  // our own block
  }
  desc.width = uint32_t(width);
  desc.height = uint32_t(height);
  desc.levelCount = 1;
  desc.format = kGfxFormatBGRA8;
  desc.word = 0;
  desc.filter = 7;
  desc.addressU = desc.addressV = 3;
  desc.byte = 0;
  desc.reduceForDevice = 1;
  data.data = colour;
  return 1;
}

int32_t loadNative(KtGfx& gfx, const KtMemoryBlock& block, KtIAllocPool& pool, KtGfxInitialData& data,
                   KtGfxTexture2DDesc& desc) {
  KtMemoryReadStream stream(block);
  KtNativeTextureHeader header;
  if (stream.readExact(&header, sizeof(header))) {
    // records the cause for the caller; the null result says it failed
    (void)KT_FAIL(KtErr::kOverflow, "native texture: header shorter than 32 bytes");
    return 0;
  }
  desc.format = header.format;
  desc.width = header.width;
  desc.height = header.height;
  desc.levelCount = header.levelCount;
  desc.word = 0;
  desc.filter = header.flags & 15u;
  desc.addressU = (header.flags >> 4) & 3u;
  desc.addressV = (header.flags >> 6) & 3u;
  desc.byte = 0;
  desc.reduceForDevice = uint8_t((header.flags >> 9) & 1u);
  KtGfxMemoryRequirements need = gfx.getTexture2DRequirements(desc);
  // Never allocate for bytes the block does not hold.
  if (need.size == 0 || need.size > block.size - sizeof(header)) {
    // records the cause for the caller; the null result says it failed
    (void)KT_FAIL(KtErr::kOverflow, "native texture: %u data bytes wanted, %u held", need.size,
                  uint32_t(block.size - sizeof(header)));
    return 0;
  }
  void* pixels = pool.allocateAligned(need.size, need.alignment ? need.alignment : 16);
  if (!pixels) {
    // records the cause for the caller; the null result says it failed
    (void)KT_FAIL(KtErr::kNoMemory, "native texture: no memory for %u bytes", need.size);
    return 0;
  }
  if (stream.readExact(pixels, need.size)) {
    (void)pool.deallocate(pixels);  // our own block
    (void)KT_FAIL(KtErr::kOverflow, "native texture: data shorter than %u bytes", need.size);
    return 0;
  }
  data.data = pixels;
  return 1;
}

} // namespace

int32_t KtTextureContainer::load(KtGfx& gfx, const KtMemoryBlock& block, KtIAllocPool& pool, KtGfxInitialData& data,
                                 KtGfxTexture2DDesc& desc) {
  data.data = nullptr;
  if (!block.data) {
    // records the cause for the caller; the null result says it failed
    (void)KT_FAIL(KtErr::kInvalid, "texture container: no data");
    return 0;
  }
  if (block.size >= 4 && std::memcmp(block.data, "JVYR", 4) == 0) return loadContainer(block, pool, data, desc);
  return loadNative(gfx, block, pool, data, desc);
}
