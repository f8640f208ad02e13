// TGA loading: pixel conversion to BGRA, orientation, and the filtered level chain.
#include "gfx/image/kt_tga_texture.h"

#include "base/core/kt_error.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/io/kt_stream.h"
#include "gfx/kt_gfx.h"

#include <cstring>
#include <utility>

namespace {

// Both formats take the same path through load: the choice changes the descriptor, and with it the
// size the device asks for, but the texels written are four bytes each either way.
constexpr uint32_t kFormatBgra8 = 0x1001;
constexpr uint32_t kFormatWide = 0x100c;
// The bound also protects the 32-bit sizes in load. The first level takes at most 2^28 bytes and
// the whole chain stays under twice that, so pixelCount * 4 and the running offset cannot wrap.
constexpr uint64_t kLargestImage = 1u << 28;  // bytes of 32-bit pixels: 8192 x 8192

// Rows from the top; every row and column is used once per output pixel, so the sum is 82.
constexpr uint8_t kWeights[6][6] = {{0, 1, 1, 1, 1, 0}, {1, 2, 3, 3, 2, 1}, {1, 3, 9, 9, 3, 1},
                                    {1, 3, 9, 9, 3, 1}, {1, 2, 2, 2, 2, 1}, {0, 1, 1, 1, 1, 0}};

// Pixels come out as B, G, R, A bytes. A depth other than 16, 24 or 32 writes nothing, so the
// output keeps what it held; load clears it to zero beforehand.
void convert(const uint8_t* raw, uint32_t count, uint32_t bits, uint8_t* out) {
  for (uint32_t i = 0; i < count; ++i, out += 4) {
    if (bits == 16) {
      // Low byte first, five bits per channel, top bit ignored. Repeating the upper bits below
      // widens 5 bits to the full 8: 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
      uint32_t word = raw[i * 2] | (uint32_t(raw[i * 2 + 1]) << 8);
      uint32_t r = (word >> 10) & 31, g = (word >> 5) & 31, b = word & 31;
      out[0] = uint8_t((b << 3) | (b >> 2));
      out[1] = uint8_t((g << 3) | (g >> 2));
      out[2] = uint8_t((r << 3) | (r >> 2));
      out[3] = 255;
    } else if (bits == 24) {
      // The file already stores blue, green, red, so the bytes need no swapping; only the opaque
      // alpha is added.
      std::memcpy(out, raw + i * 3, 3);
      out[3] = 255;
    } else if (bits == 32) {
      std::memcpy(out, raw + i * 4, 4);
    }
  }
}

// Brings the image to top row first, left column first. Bit 0x10 marks rows stored right to left;
// bit 0x20 marks top-down storage, so rows are flipped when it is clear.
void orient(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t descriptor) {
  if (descriptor & 0x10) {
    for (uint32_t y = 0; y < height; ++y) {
      // Swapping 32-bit words moves whole pixels at once. It needs four-byte alignment, which the
      // 16-byte alignment of load's image buffer gives.
      uint32_t* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * width * 4);
      for (uint32_t a = 0, b = width - 1; a < b; ++a, --b) std::swap(row[a], row[b]);
    }
  }
  if (!(descriptor & 0x20)) {
    // For a height of 0, height - 1 wraps to the largest value; the second test keeps the loop
    // from running then.
    for (uint32_t a = 0, b = height - 1; a < b && height > 0; ++a, --b)
      for (uint32_t x = 0; x < width * 4; ++x) std::swap(pixels[size_t(a) * width * 4 + x], pixels[size_t(b) * width * 4 + x]);
  }
}

// Frees its non-null blocks on each way out of load, so error returns need no clean-up. A block
// that outlives load must have its slot set to null first.
struct Buffers {
  KtIAllocPool& pool;
  void* blocks[4] = {};
  ~Buffers() {
    for (void* b : blocks)
      if (b) (void)pool.deallocate(b);  // our own blocks
  }
};

} // namespace

// Halves each side, never below 1, by weighting a 6x6 window around each 2x2 source block. The
// weight 9 falls on columns 2x and 2x + 1. Later pixels read their neighbours' sources again, so
// out must not overlap source.
void KtTgaTexture::reduce(const uint8_t* source, uint32_t width, uint32_t height, uint8_t* out) {
  uint32_t outWidth = width / 2 ? width / 2 : 1, outHeight = height / 2 ? height / 2 : 1;
  for (uint32_t y = 0; y < outHeight; ++y) {
    for (uint32_t x = 0; x < outWidth; ++x) {
      uint32_t sums[4] = {};
      for (int r = 0; r < 6; ++r) {
        int64_t sy = int64_t(2 * y) - 2 + r;
        // Samples beyond an edge repeat the edge row: output row 0 reads source rows 0, 0, 0, 1,
        // 2, 3. On an image one row high, all six land on row 0.
        sy = sy < 0 ? 0 : (sy > int64_t(height) - 1 ? int64_t(height) - 1 : sy);
        for (int c = 0; c < 6; ++c) {
          int64_t sx = int64_t(2 * x) - 2 + c;
          sx = sx < 0 ? 0 : (sx > int64_t(width) - 1 ? int64_t(width) - 1 : sx);
          const uint8_t* p = source + (size_t(sy) * width + size_t(sx)) * 4;
          for (int k = 0; k < 4; ++k) sums[k] += kWeights[r][c] * p[k];
        }
      }
      for (int k = 0; k < 4; ++k) {
        // Dividing by the sum of the weights keeps flat areas unchanged: 200 * 82 / 82 = 200.
        // Other results round down.
        uint32_t v = sums[k] / 82;
        out[(size_t(y) * outWidth + x) * 4 + k] = uint8_t(v > 255 ? 255 : v);
      }
    }
  }
}

// On success texelsOut belongs to the caller, who must return it to the same pool. On failure it
// is null and bytesOut is 0. A zero levels value stores the full-size image alone.
KtErrorCode KtTgaTexture::load(KtGfx& gfx, KtStream& stream, KtIAllocPool& pool, int32_t wideFormat, int32_t levels,
                               KtGfxTexture2DDesc& desc, uint8_t*& texelsOut, uint32_t& bytesOut) {
  texelsOut = nullptr;
  bytesOut = 0;
  uint8_t idLength = 0, mapType = 0, imageType = 0, bits = 0, descriptor = 0;
  uint16_t width = 0, height = 0;
  if (stream.readByte(idLength) || stream.readByte(mapType) || stream.readByte(imageType)) {
    return KT_FAIL(KtErr::kOverflow, "TGA: header cut short");
  }
  if (imageType != 2) {
    return KT_FAIL(KtErr::kNotSupported, "TGA: image type %u is not uncompressed true colour", imageType);
  }
  // The 3 bytes read, 9 skipped and 6 read here make up the 18-byte header; the identification
  // field follows it. The sizes are read straight into 16-bit variables, which relies on a
  // little-endian host.
  if (stream.skip(9) || stream.readExact(&width, 2) || stream.readExact(&height, 2) || stream.readByte(bits) ||
      stream.readByte(descriptor) || stream.skip(idLength)) {
    return KT_FAIL(KtErr::kOverflow, "TGA: header cut short");
  }
  if (width == 0 || height == 0) {
    return KT_FAIL(KtErr::kMalformed, "TGA: size %ux%u", width, height);
  }
  // 65535 x 65535 x 4 does not fit 32 bits: refuse sizes no texture of this engine reaches.
  if (uint64_t(width) * height * 4 > kLargestImage)
    return KT_FAIL(KtErr::kOutOfRange, "TGA: size %ux%u too large", width, height);
  Buffers buffers{pool};
  uint32_t pixelCount = uint32_t(width) * height;
  // Cannot wrap: at most 2^26 pixels pass the size check, and even a bits value of 255 gives just
  // 31 bytes per pixel.
  uint32_t rawBytes = pixelCount * (bits / 8u);
  // A depth under 8 bits gives zero bytes; one byte is asked for instead, so that null can only
  // mean a lack of memory.
  uint8_t* raw = static_cast<uint8_t*>(pool.allocateAligned(rawBytes ? rawBytes : 1, 1));
  buffers.blocks[0] = raw;
  if (!raw) {
    return KT_FAIL(KtErr::kNoMemory, "TGA: no memory for %u pixel bytes", rawBytes);
  }
  if (rawBytes && stream.readExact(raw, rawBytes)) {
    return KT_FAIL(KtErr::kOverflow, "TGA: pixel section shorter than %u bytes", rawBytes);
  }
  desc = KtGfxTexture2DDesc();
  desc.width = width;
  desc.height = height;
  desc.levelCount = levels ? 0 : 1;
  desc.format = wideFormat ? kFormatWide : kFormatBgra8;
  desc.filter = 6;
  desc.addressU = desc.addressV = 1;
  KtGfxMemoryRequirements need = gfx.getTexture2DRequirements(desc);
  uint8_t* texels = static_cast<uint8_t*>(pool.allocateAligned(need.size, need.alignment ? need.alignment : 16));
  uint8_t* imageA = static_cast<uint8_t*>(pool.allocateAligned(pixelCount * 4, 16));
  uint8_t* imageB = static_cast<uint8_t*>(pool.allocateAligned(pixelCount * 4, 16));
  // The guard takes the blocks before the null test, so if one allocation fails the others are
  // still freed.
  buffers.blocks[1] = texels, buffers.blocks[2] = imageA, buffers.blocks[3] = imageB;
  if (!texels || !imageA || !imageB) {
    return KT_FAIL(KtErr::kNoMemory, "TGA: no memory for a %ux%u texture", width, height);
  }
  std::memset(texels, 0, need.size);
  std::memset(imageA, 0, pixelCount * 4);
  std::memset(imageB, 0, pixelCount * 4);
  convert(raw, pixelCount, bits, imageA);
  orient(imageA, width, height, descriptor);
  // Levels lie back to back, largest first. A 4x4 image puts 64 bytes at offset 0, 16 at 64 and 4
  // at 80, 84 in all.
  uint32_t w = width, h = height, offset = 0;
  for (;;) {
    uint32_t bytes = w * h * 4;
    if (offset + bytes > need.size) break;  // the device sized fewer levels than the chain
    std::memcpy(texels + offset, imageA, bytes);
    if (!levels || (w == 1 && h == 1)) break;
    offset += bytes;
    // The filter cannot work in place, so it writes to imageB and the result is copied back; each
    // pass then starts from imageA.
    reduce(imageA, w, h, imageB);
    w = w / 2 ? w / 2 : 1;
    h = h / 2 ? h / 2 : 1;
    std::memcpy(imageA, imageB, size_t(w) * h * 4);
  }
  // Without this the guard would free the texels as load returns.
  buffers.blocks[1] = nullptr;  // handed to the caller
  texelsOut = texels;
  bytesOut = need.size;
  return KtErr::kOk;
}

KtGfxTexture2D* KtTgaTexture::create(KtGfx& gfx, KtStream& stream, KtIAllocPool& pool, int32_t wideFormat,
                                     int32_t levels) {
  KtGfxTexture2DDesc desc;
  uint8_t* texels = nullptr;
  uint32_t bytes = 0;
  if (load(gfx, stream, pool, wideFormat, levels, desc, texels, bytes) != KtErr::kOk) return nullptr;
  KtGfxInitialData initial;
  initial.data = texels;
  // The texels are freed right after this call whether or not it succeeds, so createTexture2D must
  // be done with them when it returns. Its null result is passed on.
  KtGfxTexture2D* texture = gfx.createTexture2D(&desc, &initial);
  (void)pool.deallocate(texels);  // our own block
  return texture;
}
