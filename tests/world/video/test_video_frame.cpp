// The video surface on a real OpenGL ES device: a decoded frame of known Y, U and V planes is
// uploaded and drawn over the whole target, and its grey and red halves come out as those colours.
#include "gfx/gfx_fixture.h"
#include "gfx/kt_frame_dumper.h"
#include "world/video/kt_video_player.h"
#include "world/video/kt_video_surface.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A 4:2:0 frame of 8x8 luma: the upper half grey 180 (chroma 128), the lower half BT.601 red
// (Y 76, U 85, V 255); rows lie a stride apart that is wider than the row.
class KnownFrame : public KtIVideoDecoder {
public:
  static constexpr uint32_t kLuma = 8, kChroma = 4, kStride = 12;
  KnownFrame() {
    const uint8_t upper[3] = {180, 128, 128}, lower[3] = {76, 85, 255};
    for (uint32_t p = 0; p < 3; ++p) {
      const uint32_t size = p == 0 ? kLuma : kChroma;
      bytes[p].assign(size_t(kStride) * size, 7);  // the stride's padding is never drawn
      for (uint32_t row = 0; row < size; ++row)
        for (uint32_t x = 0; x < size; ++x) bytes[p][row * kStride + x] = row < size / 2 ? upper[p] : lower[p];
    }
  }
  KtErrorCode openMemory(const void*, uint32_t) override { return 0; }
  KtErrorCode openLoaded(const char*) override { return 0; }
  KtErrorCode close() override { return 0; }
  KtErrorCode start() override { return 0; }
  uint32_t getState() const override { return kKtVideoDecoding; }
  KtErrorCode decodeFrame() override { return 0; }
  KtErrorCode getPlane(uint32_t plane, KtVideoPlane& out) override {
    const uint32_t size = plane == 0 ? kLuma : kChroma;
    out.pixels = bytes[plane].data();
    out.rowBytes = size;
    out.rows = size;
    out.stride = kStride;
    return 0;
  }
  std::vector<uint8_t> bytes[3];
};

::testing::AssertionResult near(const KtGfxTestColour& got, const KtGfxTestColour& want, int tolerance) {
  const int d[3] = {got.r - want.r, got.g - want.g, got.b - want.b};
  for (int v : d)
    if (std::abs(v) > tolerance) return ::testing::AssertionFailure() << got << " is not near " << want;
  return ::testing::AssertionSuccess();
}

class VideoFrame : public GfxDevice {};

} // namespace

TEST_P(VideoFrame, AFrameOfKnownPlanesIsDrawnInItsColours) {
  KnownFrame decoder;
  {
    KtGfxVideoTextureDevice planes(device, pool.get());
    KtVideoSurface surface(&planes, &decoder);
    ASSERT_EQ(surface.createTextures(), 0);
    for (uint32_t p = 0; p < 3; ++p) ASSERT_NE(KtGfxVideoTextureDevice::deviceTexture(surface.getTexture(p)), nullptr);
    ASSERT_EQ(surface.uploadFrame(), 0);
    useScreen();
    const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
    ASSERT_EQ(device->clear(kGfxClearColour, &black, 1.0f, 0), 0);
    ASSERT_EQ(device->resetFrameStatistics(), 0);
    EXPECT_EQ(surface.draw(), 0);
    EXPECT_EQ(device->getFrameStatistics()->drawCalls, 1u);
    ASSERT_EQ(device->present(), 0);
    const std::vector<uint8_t> rgba = frame();
    std::filesystem::create_directories(KOVA_TEST_OUTPUT_DIR);
    const std::string path = std::string(KOVA_TEST_OUTPUT_DIR) + "/video_frame_" + esName() + ".png";
    EXPECT_EQ(KtFrameDumper::writePng(path.c_str(), rgba.data(), kWidth, kHeight), 0);
    // Read-back rows count from the bottom: the frame's first rows are at the top.
    for (int32_t x : {4, 32, 60}) {
      EXPECT_TRUE(near(pixel(x, kHeight - 4), {180, 180, 180, 255}, 2)) << "upper half at x " << x;
      EXPECT_TRUE(near(pixel(x, 3), {255, 0, 0, 255}, 4)) << "lower half at x " << x;
    }
    EXPECT_EQ(device->gl().errors(), 0u);
  }
  // closing the screen checks that the planes and the nine draw resources went back
}

INSTANTIATE_TEST_SUITE_P(Modes, VideoFrame, ::testing::Values(3, 2), ktGfxEsName);
