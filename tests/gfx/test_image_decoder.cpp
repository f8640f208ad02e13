// Downloaded pictures into premultiplied BGRA: each format, the stretch to the target size, the
// refusals, and every work buffer back in the pool, also when an allocation fails.
#include "gfx/image/kt_image_decoder.h"

#include "base/core/memory/kt_memory_system.h"
#include "gfx/image/kt_jpeg_reader.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "jpeg_test_images.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

namespace {

// Straight BGRA pixels as a PNG.
std::vector<uint8_t> png(uint32_t width, uint32_t height, const std::vector<uint8_t>& bgra) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width, image.height = height, image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // Called without a buffer, libpng only reports the size needed. The second call fills the buffer
  // and sets size to the bytes written, to which the vector is then cut.
  EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, bgra.data(), 0, nullptr), 0);
  std::vector<uint8_t> out(size);
  EXPECT_NE(png_image_write_to_memory(&image, out.data(), &size, 0, bgra.data(), 0, nullptr), 0);
  out.resize(size);
  return out;
}

// An uncompressed 32-bit TGA, rows top first.
std::vector<uint8_t> tga(uint16_t width, uint16_t height, const std::vector<uint8_t>& bgra) {
  // The 18 header bytes start at zero, which means no identifier and no colour map, so the pixels
  // follow the header directly. Width and height are stored low byte first: 258 would become 2, 1.
  std::vector<uint8_t> out(18, 0);
  out[2] = 2, out[12] = uint8_t(width), out[13] = uint8_t(width >> 8), out[14] = uint8_t(height), out[15] = uint8_t(height >> 8);
  out[16] = 32, out[17] = 0x28;  // top-left origin, 8 alpha bits
  out.insert(out.end(), bgra.begin(), bgra.end());
  return out;
}

// Gives the tests a device that issues no real GL calls and a separate pool for the decoder. The
// device lives in the default memory system, so the pool's live count covers the decoder's work
// buffers alone.
class ImageDecoder : public ::testing::Test {
protected:
  ImageDecoder() { device = KtGfxIOS::create(&KtMemorySystem::getDefault(), shell, KtGlCalls::null()); }
  ~ImageDecoder() override { (void)KtGfxIOS::destroy(device); }
  // Decodes into a buffer one byte longer than the target and checks that this last byte keeps its
  // 0xEE: a 2 x 2 target takes 16 bytes and the guard is the 17th. The guard and the empty pool
  // are checked on failures too, so each refusal is also a leak test.
  KtErrorCode decode(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height, std::vector<uint8_t>& out) {
    out.assign(size_t(width) * height * 4 + 1, 0xEE);
    const KtErrorCode code = KtImageDecoder::decodeToFill(*device, pool, bytes.data(), uint32_t(bytes.size()), width, height, out.data());
    EXPECT_EQ(out.back(), 0xEE) << "nothing written past the target";
    out.pop_back();
    EXPECT_EQ(pool.liveBlocks(), 0u);
    return code;
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtGfxViewShell shell{nullptr, 3};
  KtGfxIOS* device = nullptr;
};

TEST_F(ImageDecoder, EachFormatArrivesPremultipliedAtItsOwnSize) {
  // Colour is multiplied by alpha / 255: at alpha 128, 10, 20, 30 become 5, 10, 15. The third
  // pixel has alpha 0 and loses its red entirely, while the opaque ones stay as they are.
  const std::vector<uint8_t> straight = {10, 20, 30, 128, 255, 255, 255, 255, 0, 0, 255, 0, 40, 80, 120, 255};
  const std::vector<uint8_t> premultiplied = {5, 10, 15, 128, 255, 255, 255, 255, 0, 0, 0, 0, 40, 80, 120, 255};
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {{"png", png(2, 2, straight)}, {"tga", tga(2, 2, straight)}};
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    ASSERT_EQ(decode(c.file, 2, 2, out), 0) << c.name;
    EXPECT_EQ(out, premultiplied) << c.name;
  }
  // JPEG: the engine's own decoder, opaque, so the pixels are its BGRA as they are.
  const std::vector<uint8_t> file = jpegEncode(JpegEncodeParams(), jpegTestPattern(16, 16, 3, 7));
  int32_t w = 0, h = 0, components = 0;
  // JPEG is lossy, so the source pattern cannot serve as the expected result. The reference comes
  // from the default memory system, outside the counted pool, and is given back by hand at the
  // end.
  uint8_t* expected = KtJpegReader::decodeMemory(KtMemorySystem::getDefault(), 16, file.data(), uint32_t(file.size()), &w, &h, &components, 4);
  ASSERT_NE(expected, nullptr);
  std::vector<uint8_t> out;
  ASSERT_EQ(decode(file, 16, 16, out), 0);
  EXPECT_EQ(out, std::vector<uint8_t>(expected, expected + 16 * 16 * 4));
  (void)KtMemorySystem::getDefault().deallocate(expected);
}

TEST_F(ImageDecoder, ThePictureIsStretchedToFillTheTarget) {
  std::vector<uint8_t> out;
  ASSERT_EQ(decode(png(1, 1, {1, 2, 3, 255}), 3, 2, out), 0);
  // One source pixel has to fill all six target pixels unchanged, alpha included.
  for (size_t i = 0; i < out.size(); i += 4) EXPECT_EQ(std::vector<uint8_t>(out.begin() + i, out.begin() + i + 4), (std::vector<uint8_t>{1, 2, 3, 255}));
  // Black to white across: the ends keep the source's pixels, the middle blends upwards.
  ASSERT_EQ(decode(png(2, 1, {0, 0, 0, 255, 255, 255, 255, 255}), 8, 1, out), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[7 * 4], 255);
  for (int x = 1; x < 8; ++x) EXPECT_GE(out[x * 4], out[(x - 1) * 4]) << x;
  // Only loose bounds are set, leaving the exact blend weights free: pixel 4 may no longer be
  // fully black, and pixel 3 may not yet be fully white.
  EXPECT_GT(out[4 * 4], 0);
  EXPECT_LT(out[3 * 4], 255);
}

TEST_F(ImageDecoder, BadPicturesAndTargetsAreRefused) {
  std::vector<uint8_t> cut = png(4, 4, std::vector<uint8_t>(64, 9));
  cut.resize(cut.size() / 2);
  std::vector<uint8_t> tall = png(1, 4097, std::vector<uint8_t>(4 * 4097, 9));
  std::vector<uint8_t> cutTga = tga(2, 2, std::vector<uint8_t>(16, 1));
  // Four bytes are one pixel, so the header still promises 2 x 2 while only three pixels follow.
  cutTga.resize(cutTga.size() - 4);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    // Only the width varies, the height being 1 throughout. With width 0 the buffer holds nothing
    // but the guard byte, so any write at all would show.
    uint32_t width;
    KtErrorCode code;
  } cases[] = {
      {"no known format", std::vector<uint8_t>(64, 7), 4, KtErr::kNotSupported},
      {"empty", {}, 4, KtErr::kInvalid},
      {"a cut PNG", cut, 4, KtErr::kMalformed},
      {"a PNG over the largest side", tall, 4, KtErr::kOutOfRange},
      {"a cut TGA", cutTga, 4, KtErr::kOverflow},
      {"a JPEG of noise", {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3}, 4, KtErr::kMalformed},
      {"a zero target", png(1, 1, {1, 2, 3, 4}), 0, KtErr::kOutOfRange},
      {"a target over the largest side", png(1, 1, {1, 2, 3, 4}), 4097, KtErr::kOutOfRange},
  };
  KtCaptureLog log;
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(decode(c.file, c.width, 1, out), c.code) << c.name;
  }
}

TEST_F(ImageDecoder, AFailedAllocationReturnsTwelveAndKeepsNothing) {
  // The PNG and the TGA already have the target's size, while the 16 x 16 JPEG has to be shrunk to
  // 2 x 2, so its run covers the allocations of scaling as well.
  const std::vector<std::vector<uint8_t>> files = {png(2, 2, std::vector<uint8_t>(16, 200)), tga(2, 2, std::vector<uint8_t>(16, 200)),
                                                   jpegEncode(JpegEncodeParams(), jpegTestPattern(16, 16, 3, 1))};
  KtCaptureLog log;
  for (size_t f = 0; f < files.size(); ++f) {
    // Refuses the first allocation, then the second, and so on, until a decode succeeds because it
    // never reaches the refused one. A decode making three allocations would fail for n = 0, 1 and
    // 2 and end the loop at n = 3.
    for (int64_t n = 0;; ++n) {
      pool.failAt(n);
      std::vector<uint8_t> out;
      const KtErrorCode code = decode(files[f], 2, 2, out);
      if (code == 0) break;
      EXPECT_EQ(code, KtErr::kNoMemory) << "file " << f << ", allocation " << n;
      // Keeps the loop from running for ever if the decode never succeeds.
      ASSERT_LT(n, 64);
    }
  }
  pool.failAt(KtFailingPool::kNever);
}

} // namespace
