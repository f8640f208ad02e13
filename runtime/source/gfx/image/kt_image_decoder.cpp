// Format by signature, decode to straight BGRA, premultiply, then a bilinear stretch to the
// target so the whole picture fills it.
#include "gfx/image/kt_image_decoder.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/io/kt_memory_read_stream.h"
#include "gfx/image/kt_jpeg_reader.h"
#include "gfx/image/kt_tga_texture.h"
#include "gfx/kt_gfx_types.h"

#include <png.h>

#include <cstring>

namespace {
// Straight BGRA pixels of one decoded picture, owned by the pool.
struct Picture {
  KtIAllocPool& pool;
  uint8_t* pixels = nullptr;
  uint32_t width = 0, height = 0;
  // Runs on every way out of decodeToFill, so a decoder may fail after storing its block here
  // without freeing it.
  ~Picture() {
    if (pixels != nullptr) (void)pool.deallocate(pixels);
  }
};

KtErrorCode decodeJpeg(KtIAllocPool& pool, const uint8_t* data, uint32_t size, Picture& picture) {
  int32_t width = 0, height = 0, components = 0;
  KtJpegStatus status;
  // Asking for four channels makes grey and colour files both arrive as BGRA; packLine gives grey
  // pixels an alpha of 255.
  picture.pixels = KtJpegReader::decodeMemory(pool, 16, data, size, &width, &height, &components, 4, &status);
  // a sound stream whose pixels found no room reports no error of its own
  const bool noRoom = status.error == KtJpegError::kNoMemory || status.error == KtJpegError::kNone;
  KT_FAIL_IF(picture.pixels == nullptr, noRoom ? KtErr::kNoMemory : KtErr::kMalformed, "Image: a JPEG that does not decode (%d)",
             status.error);
  picture.width = static_cast<uint32_t>(width), picture.height = static_cast<uint32_t>(height);
  return 0;
}

KtErrorCode decodePng(KtIAllocPool& pool, const uint8_t* data, uint32_t size, Picture& picture) {
  png_image image;
  // The simplified libpng API wants the struct zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, data, size) == 0)
    return KT_FAIL(KtErr::kMalformed, "Image: a PNG that does not decode (%s)", image.message);
  if (image.width == 0 || image.height == 0 || image.width > KtImageDecoder::kMaxSide || image.height > KtImageDecoder::kMaxSide) {
    // png_image_finish_read releases libpng's state itself, so the exits ahead of it have to call
    // png_image_free.
    png_image_free(&image);
    return KT_FAIL(KtErr::kOutOfRange, "Image: a PNG of %ux%u", image.width, image.height);
  }
  image.format = PNG_FORMAT_BGRA;
  picture.pixels = static_cast<uint8_t*>(pool.allocateAligned(PNG_IMAGE_SIZE(image), 16));
  if (picture.pixels == nullptr) {
    png_image_free(&image);
    return KT_FAIL(KtErr::kNoMemory, "Image: no memory for a %ux%u PNG", image.width, image.height);
  }
  picture.width = image.width, picture.height = image.height;
  if (png_image_finish_read(&image, nullptr, picture.pixels, 0, nullptr) == 0)
    return KT_FAIL(KtErr::kMalformed, "Image: a PNG that does not decode (%s)", image.message);
  return 0;
}

KtErrorCode decodeTga(KtGfx& gfx, KtIAllocPool& pool, const uint8_t* data, uint32_t size, Picture& picture) {
  KtMemoryReadStream stream(data, size);
  KtGfxTexture2DDesc desc;
  uint32_t bytes = 0;
  // The block goes straight into the picture, which then owns it even if a later step here fails.
  if (KtErrorCode code = KtTgaTexture::load(gfx, stream, pool, 0, 0, desc, picture.pixels, bytes)) return code;
  picture.width = desc.width, picture.height = desc.height;
  KT_FAIL_IF(bytes < picture.width * picture.height * 4, KtErr::kMalformed, "Image: a TGA of %u bytes", bytes);
  return 0;
}

// A source pixel's channel with its colour premultiplied by its alpha.
inline uint32_t premultiplied(const uint8_t* p, int channel) {
  // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) / 255 =
  // 100. Alpha itself passes through unchanged.
  return channel == 3 ? p[3] : (p[channel] * p[3] + 127) / 255;
}
} // namespace

// Width and height scale separately, so a picture of another aspect ratio is stretched rather than
// cropped. The caller provides width * height * 4 bytes in out, with no gap between rows; they
// receive premultiplied BGRA and stay untouched when decoding fails.
KtErrorCode KtImageDecoder::decodeToFill(KtGfx& gfx, KtIAllocPool& pool, const uint8_t* data, uint32_t size,
                                         uint32_t width, uint32_t height, uint8_t* out) {
  KT_FAIL_IF(data == nullptr || out == nullptr, KtErr::kInvalid, "Image: nothing to decode");
  KT_FAIL_IF(width == 0 || height == 0 || width > kMaxSide || height > kMaxSide, KtErr::kOutOfRange,
             "Image: a target of %ux%u", width, height);
  Picture picture{pool};
  KtErrorCode code = 0;
  // A TGA has no signature at its start, so it is tried last and recognised by header fields: no
  // colour map and image type 2, uncompressed true colour.
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) code = decodeJpeg(pool, data, size, picture);
  else if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) code = decodePng(pool, data, size, picture);
  else if (size >= 18 && data[2] == 2 && data[1] == 0) code = decodeTga(gfx, pool, data, size, picture);
  else return KT_FAIL(KtErr::kNotSupported, "Image: %u bytes of no known format", size);
  if (code != 0) return code;
  KT_FAIL_IF(picture.width == 0 || picture.height == 0 || picture.width > kMaxSide || picture.height > kMaxSide,
             KtErr::kOutOfRange, "Image: a picture of %ux%u", picture.width, picture.height);
  // Bilinear, sampling at pixel centres, fixed point with 8 bits of fraction; edges clamp.
  const uint32_t sw = picture.width, sh = picture.height;
  for (uint32_t y = 0; y < height; ++y) {
    // Maps the centre of a target row to source rows in 1/256 steps; the 128 taken off is half a
    // source row. Stretching 2 rows to 4, row 0 gives 64 - 128, clamped to 0, and row 1 gives 192
    // - 128 = 64, a quarter of the way from source row 0 to row 1.
    int32_t fy = static_cast<int32_t>((uint64_t(2 * y + 1) * sh * 256) / (2 * height)) - 128;
    if (fy < 0) fy = 0;
    // In the same stretch row 3 gives 320, so y0 is 1; there is no row 2, and y1 stays at 1.
    const uint32_t y0 = static_cast<uint32_t>(fy) >> 8, y1 = y0 + 1 < sh ? y0 + 1 : y0, wy = static_cast<uint32_t>(fy) & 255;
    for (uint32_t x = 0; x < width; ++x) {
      int32_t fx = static_cast<int32_t>((uint64_t(2 * x + 1) * sw * 256) / (2 * width)) - 128;
      if (fx < 0) fx = 0;
      const uint32_t x0 = static_cast<uint32_t>(fx) >> 8, x1 = x0 + 1 < sw ? x0 + 1 : x0, wx = static_cast<uint32_t>(fx) & 255;
      const uint8_t* a = picture.pixels + (size_t(y0) * sw + x0) * 4;
      const uint8_t* b = picture.pixels + (size_t(y0) * sw + x1) * 4;
      const uint8_t* c = picture.pixels + (size_t(y1) * sw + x0) * 4;
      const uint8_t* d = picture.pixels + (size_t(y1) * sw + x1) * 4;
      uint8_t* target = out + (size_t(y) * width + x) * 4;
      for (int channel = 0; channel < 4; ++channel) {
        // Premultiplying before blending keeps the colour of transparent pixels from bleeding into
        // their neighbours. Both weight pairs add up to 256, so the sum is at most 255 * 65536
        // plus the rounding half and fits 32 bits.
        const uint32_t top = premultiplied(a, channel) * (256 - wx) + premultiplied(b, channel) * wx;
        const uint32_t bottom = premultiplied(c, channel) * (256 - wx) + premultiplied(d, channel) * wx;
        target[channel] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
      }
    }
  }
  return 0;
}
