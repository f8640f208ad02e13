// The JPEG sample stage: DC fills, the pruned transform against the full formulas, DCT-domain
// chroma upsampling and the colour tables.
#include "gfx/image/kt_jpeg_transform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using namespace KtJpegTransform;

TEST(JpegTransform, DcOnlyBlocksFillWithTheLevelShiftedValue) {
  // The samples follow ((dc + 4) >> 3) + 128, limited to 0..255. For -1020 that is (-1016 >> 3) +
  // 128 = 1, for -1028 it is exactly 0, and for 1020 it is 256, which is limited to 255.
  const struct {
    int16_t dc;
    uint8_t sample;
  } cases[] = {{0, 128}, {-1028, 0}, {-1020, 1}, {1020, 255}, {8, 129}, {-4000, 0}, {4000, 255}};
  for (const auto& c : cases) {
    int16_t block[64] = {};
    block[0] = c.dc;
    uint8_t fill[64], full[64];
    // An extent of 1 promises that only DC can be nonzero. The reference takes no extent and
    // always works on the whole block.
    inverseBlock(block, 1, fill);
    inverseBlockReference(block, full);
    for (int i = 0; i < 64; ++i) {
      ASSERT_EQ(fill[i], c.sample) << "DC " << c.dc;
      ASSERT_EQ(full[i], c.sample) << "DC " << c.dc << " through both passes";
    }
  }
}

// Random coefficients in the first e zigzag positions; big values too, to reach the limits.
void randomBlock(std::mt19937& rng, uint32_t extent, int16_t* block) {
  // Only the first extent positions are written below, so the rest must be zero for the extent to
  // be true.
  std::memset(block, 0, 64 * sizeof(int16_t));
  std::uniform_int_distribution<int> small(-300, 300), large(-2048, 2047), pick(0, 9);
  for (uint32_t k = 0; k < extent; ++k) {
    // Of ten draws, on average one gives zero, one a large value and eight a small one.
    int p = pick(rng);
    // kZigzag turns a scan position into an index in the block, which is stored row by row.
    block[kZigzag[k]] = int16_t(p == 0 ? 0 : (p == 1 ? large(rng) : small(rng)));
  }
}

TEST(JpegTransform, PrunedRoutinesEqualTheFullFormulasForEveryExtent) {
  // The fixed seed makes a failing extent and trial repeatable.
  std::mt19937 rng(1234);
  for (uint32_t extent = 1; extent <= 64; ++extent) {
    for (int trial = 0; trial < 200; ++trial) {
      int16_t block[64];
      randomBlock(rng, extent, block);
      uint8_t pruned[64], full[64];
      inverseBlock(block, extent, pruned);
      inverseBlockReference(block, full);
      ASSERT_EQ(0, std::memcmp(pruned, full, 64)) << "extent " << extent << " trial " << trial;
    }
  }
}

TEST(JpegTransform, ExtremeCoefficientsTakeTheWidePathAndStillMatch) {
  std::mt19937 rng(99);
  // Covers the whole int16_t range, far beyond the -2048..2047 of randomBlock. Any position may be
  // nonzero, hence the extent of 64.
  std::uniform_int_distribution<int> extreme(-32768, 32767);
  for (int trial = 0; trial < 500; ++trial) {
    int16_t block[64];
    for (int16_t& c : block) c = int16_t(extreme(rng));
    uint8_t pruned[64], full[64];
    inverseBlock(block, 64, pruned);
    inverseBlockReference(block, full);
    ASSERT_EQ(0, std::memcmp(pruned, full, 64)) << "trial " << trial;
  }
}

TEST(JpegTransform, ExtentShapesFollowTheZigzagOrder) {
  // The high digit counts the rows that can hold a coefficient, the low digit the columns. Extent
  // 2 covers (0,0) and (0,1), so 0x12; extent 3 adds (1,0) and gives 0x22.
  EXPECT_EQ(extentShape(1).rowsAndColumns, 0x11);
  EXPECT_EQ(extentShape(2).rowsAndColumns, 0x12);
  EXPECT_EQ(extentShape(3).rowsAndColumns, 0x22);
  EXPECT_EQ(extentShape(64).rowsAndColumns, 0x88);
  EXPECT_EQ(extentShape(3).columnCount[1], 1);
  const uint8_t expected[] = {0x11, 0x12, 0x22, 0x32, 0x33, 0x34, 0x44, 0x54, 0x55, 0x56, 0x66, 0x76, 0x77, 0x78, 0x88};
  bool seen[256] = {};
  // The number of distinct shapes is compared first and then each expected one is looked up, so
  // together they prove that exactly these 15 occur.
  for (uint32_t e = 1; e <= 64; ++e) seen[extentShape(e).rowsAndColumns] = true;
  int count = 0;
  for (int v = 0; v < 256; ++v) count += seen[v];
  EXPECT_EQ(count, int(sizeof(expected)));
  for (uint8_t v : expected) EXPECT_TRUE(seen[v]) << std::hex << int(v);
}

TEST(JpegUpsample, FirstHorizontalCoefficientSplitsLeftFromRight) {
  int16_t block[64] = {};
  block[1] = 64;  // X[0][1]
  int16_t quadrants[4][16];
  upsampleCoefficients(block, 2, quadrants);
  // The coefficient's cosine averages 0.3204 over the left four samples, and one unit of DC is
  // worth 0.3536 per sample. The left DC is therefore 64 * 0.3204 / 0.3536 = 58, and the right
  // half mirrors it with the opposite sign.
  EXPECT_EQ(quadrants[0][0], 58);
  EXPECT_EQ(quadrants[2][0], 58);
  EXPECT_EQ(quadrants[1][0], -58);
  EXPECT_EQ(quadrants[3][0], -58);
  // Nothing varies vertically, so upper and lower quadrants must match in all 16 coefficients, not
  // just in DC.
  EXPECT_EQ(0, std::memcmp(quadrants[0], quadrants[2], sizeof(quadrants[0])));
  EXPECT_EQ(0, std::memcmp(quadrants[1], quadrants[3], sizeof(quadrants[1])));
}

TEST(JpegUpsample, DcOnlyChromaIsFlatOverTheMcu) {
  int16_t block[64] = {};
  block[0] = -200;
  uint8_t samples[256];
  upsampleChroma(block, 1, samples);
  for (int i = 1; i < 256; ++i) ASSERT_EQ(samples[i], samples[0]);
  // The shift rounds down: -196 >> 3 is -25, so every sample is 103.
  EXPECT_EQ(samples[0], ((-200 + 4) >> 3) + 128);
}

TEST(JpegUpsample, PruningByExtentKeepsTheQuadrants) {
  std::mt19937 rng(99);
  for (uint32_t extent = 1; extent <= 64; ++extent) {
    for (int trial = 0; trial < 50; ++trial) {
      int16_t block[64];
      randomBlock(rng, extent, block);
      int16_t pruned[4][16], full[4][16];
      upsampleCoefficients(block, extent, pruned);
      // An extent of 64 skips nothing, so the routine itself serves as the reference for its
      // pruned runs.
      upsampleCoefficients(block, 64, full);
      ASSERT_EQ(0, std::memcmp(pruned, full, sizeof(full))) << "extent " << extent;
    }
  }
}

TEST(JpegColour, EightAtATimeEqualsTheTables) {
  ColourTables tables;
  tables.build();
  for (uint32_t y : {0u, 1u, 37u, 128u, 200u, 254u, 255u}) {
    for (uint32_t cb = 0; cb < 256; ++cb) {
      // Steps of 8 with cr + i in the eight lanes cover every cr, so each luma value is tested
      // with all 65536 chroma pairs. The differing lanes would also expose a swapped order.
      for (uint32_t cr = 0; cr < 256; cr += 8) {
        uint8_t ys[8], cbs[8], crs[8], eight[32], one[32];
        for (uint32_t i = 0; i < 8; ++i) {
          ys[i] = uint8_t(y), cbs[i] = uint8_t(cb), crs[i] = uint8_t(cr + i);
          tables.convert(ys[i], cbs[i], crs[i], one + i * 4);
        }
        convertEight(ys, cbs, crs, eight);
        ASSERT_EQ(0, std::memcmp(eight, one, 32)) << y << "," << cb << "," << cr;
      }
    }
  }
}

TEST(JpegColour, TablesGiveTheDocumentedPixels) {
  ColourTables tables;
  tables.build();
  // With all three inputs 0, blue and red fall below zero and are limited, while green gains 0.344
  // * 128 + 0.714 * 128, about 135.
  const struct {
    uint8_t y, cb, cr;
    uint8_t bgra[4];
  } cases[] = {
      {128, 128, 128, {128, 128, 128, 255}},
      {0, 0, 0, {0, 135, 0, 255}},
      {255, 255, 255, {255, 121, 255, 255}},  // blue and red limited, green 255 - 134
  };
  for (const auto& c : cases) {
    uint8_t out[4];
    tables.convert(c.y, c.cb, c.cr, out);
    EXPECT_EQ(0, std::memcmp(out, c.bgra, 4)) << int(c.y) << "," << int(c.cb) << "," << int(c.cr) << " gave "
                                              << int(out[0]) << " " << int(out[1]) << " " << int(out[2]);
  }
}

} // namespace
