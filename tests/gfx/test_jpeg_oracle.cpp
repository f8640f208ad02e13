// The decoder against libjpeg-turbo: its integer slow transform runs its first pass over
// columns, ours over rows, so the exact reference is libjpeg-turbo's decode of the transposed
// stream, transposed back.
#include "gfx/image/kt_jpeg_reader.h"

#include "base/core/memory/kt_memory_system.h"
#include "jpeg_test_images.h"

#include <gtest/gtest.h>

namespace {

// Each row drives one encode. The test encodes a pattern with it, decodes that file directly,
// sends a transposed copy through the oracle and compares the two results. Sizes such as 37 x 23
// are not multiples of 8, so the last column and row of blocks are only partly visible and the
// cropping is checked too.
struct OracleCase {
  const char* name;
  int components, lumaH, lumaV;
  bool progressive;
  int width, height, restartInterval;
};

const OracleCase kCases[] = {
    {"grey", 1, 1, 1, false, 37, 23, 0},
    {"grey_progressive", 1, 1, 1, true, 45, 31, 0},
    {"colour_444", 3, 1, 1, false, 41, 29, 0},
    {"colour_444_progressive", 3, 1, 1, true, 33, 40, 0},
    {"colour_2x1", 3, 2, 1, false, 50, 19, 0},
    {"colour_2x1_progressive", 3, 2, 1, true, 47, 26, 0},
    {"colour_1x2", 3, 1, 2, false, 27, 45, 0},
    {"colour_1x2_progressive", 3, 1, 2, true, 30, 37, 0},
    {"colour_444_restarts", 3, 1, 1, false, 64, 24, 3},
    {"grey_progressive_restarts", 1, 1, 1, true, 70, 20, 5},
    {"colour_2x1_low_quality", 3, 2, 1, false, 64, 32, 0},
};

class JpegOracleTest : public testing::TestWithParam<OracleCase> {};

TEST_P(JpegOracleTest, EqualsTransposedLibjpegTurboByteForByte) {
  const OracleCase& c = GetParam();
  JpegEncodeParams params;
  params.width = c.width;
  params.height = c.height;
  params.components = c.components;
  params.lumaH = c.lumaH;
  params.lumaV = c.lumaV;
  params.progressive = c.progressive;
  params.restartInterval = c.restartInterval;
  // The quality comes from the case name: a name containing "low" encodes at 20, any other at 90.
  // Renaming a case can therefore change what it tests.
  params.quality = std::string(c.name).find("low") != std::string::npos ? 20 : 90;
  std::vector<uint8_t> file = jpegEncode(params, jpegTestPattern(c.width, c.height, c.components, 7));
  std::vector<uint8_t> transposed = jpegTranspose(file);
  ASSERT_FALSE(transposed.empty()) << "jpegtran failed";
  int tw = 0, th = 0, tc = 0;
  std::vector<uint8_t> reference = jpegOracleDecode(transposed, &tw, &th, &tc);
  // Transposing swaps the sides, so the oracle's width must be our height. The index into the
  // reference below depends on this.
  ASSERT_EQ(tw, c.height);
  ASSERT_EQ(th, c.width);

  int32_t w = 0, h = 0, comps = 0;
  KtJpegStatus status;
  int channels = c.components == 1 ? 1 : 4;
  uint8_t* pixels = KtJpegReader::decodeMemory(KtMemorySystem::getDefault(), 16, file.data(), uint32_t(file.size()),
                                               &w, &h, &comps, channels, &status);
  ASSERT_NE(pixels, nullptr) << "error " << status.error;
  EXPECT_EQ(status.warnings, 0u);
  ASSERT_EQ(w, c.width);
  ASSERT_EQ(h, c.height);
  EXPECT_EQ(comps, c.components);
  // Pixel (x, y) lies at row x, column y of the reference. For the 37 x 23 grey case tw is 23, so
  // pixel (2, 1) is byte 1 * 37 + 2 = 39 here and 2 * 23 + 1 = 47 there. Differences are counted,
  // so a failure shows how many bytes differ.
  size_t mismatches = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < channels; ++k)
        mismatches += pixels[(size_t(y) * w + x) * channels + k] != reference[(size_t(x) * tw + y) * tc + k];
  EXPECT_EQ(mismatches, 0u);
  (void)KtMemorySystem::getDefault().deallocate(pixels);  // the default pool frees its own blocks
}

INSTANTIATE_TEST_SUITE_P(Layouts, JpegOracleTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OracleCase>& info) { return std::string(info.param.name); });

} // namespace
