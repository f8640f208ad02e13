// The blitter on the real device in both ES modes: runs, textures, plain quads, buffers, limits;
// frames are read back pixel by pixel and left as PNG files under the build folder.
#include "gfx/kt_blitter.h"
#include "gfx/kt_frame_dumper.h"
#include "gfx_fixture.h"
#include "support/kt_capture_log.h"

#include <filesystem>

namespace {

// Queues quads on a small blitter, flushes them to a real device and checks both the draw counts
// and the pixels that come back. Tests choose a texture, add quads and then call drawFrame, which
// clears, flushes, copies the statistics, presents and reads the frame. Quads queued under one
// texture form a run, and the runs and quads of a batch are limited. The fixture owns the blitter
// and the textures, and gives both back before the device closes.
constexpr KtGfxTestColour kBlack{0, 0, 0, 255};

// An axis-aligned quad in normalised screen units, one colour at every corner.
KtBlitQuad quad(float x0, float y0, float x1, float y1, float r = 1, float g = 1, float b = 1, float a = 1) {
  KtBlitQuad q{};
  // Corners go round the outline, not in rows, and the texture coordinates follow the same order,
  // so corner k of one matches corner k of the other.
  const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    q.position[k][0] = corners[k][0];
    q.position[k][1] = corners[k][1];
    q.texCoord[k][0] = uvs[k][0];
    q.texCoord[k][1] = uvs[k][1];
    const float colour[4] = {r, g, b, a};
    for (int c = 0; c < 4; ++c) q.colour[k][c] = colour[c];
  }
  return q;
}

} // namespace

class GfxBlitter : public GfxDevice {
protected:
  void SetUp() override {
    GfxDevice::SetUp();
    // The last three numbers are the limits the tests count on: 64 + 16 = 80 quads in a batch, and
    // 4 runs.
    blitter = std::make_unique<KtBlitter>(pool.get(), device, 64, 16, 4);
    ASSERT_TRUE(blitter->isReady());
  }
  void TearDown() override {
    // The blitter goes first, while its device and pool still exist; closing the screen then
    // expects the pool to hold no live blocks.
    blitter.reset();
    for (KtGfxTexture2D* t : textures) EXPECT_EQ(device->destroyTexture2D(t), 0);
    GfxDevice::TearDown();
  }

  // A 2 x 2 texture of one colour, given as red, green, blue, alpha (stored B, G, R, A).
  KtGfxTexture2D* solid(KtGfxTestColour c) {
    uint8_t texels[16];
    for (int i = 0; i < 4; ++i) {
      texels[4 * i] = c.b;
      texels[4 * i + 1] = c.g;
      texels[4 * i + 2] = c.r;
      texels[4 * i + 3] = c.a;
    }
    KtGfxTexture2DDesc desc;
    desc.width = desc.height = 2;
    desc.levelCount = 1;
    desc.format = kGfxFormatBGRA8;
    KtGfxInitialData data;
    data.data = texels;
    KtGfxTexture2D* texture = device->createTexture2D(&desc, &data);
    // Remembered so that TearDown can destroy it; tests must not destroy these textures
    // themselves.
    textures.push_back(texture);
    return texture;
  }

  // Clears, flushes the blitter, presents and reads the frame back (kept as a PNG).
  std::vector<uint8_t> drawFrame(const char* name) {
    useScreen();
    const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
    EXPECT_EQ(device->clear(kGfxClearColour, &black, 1.0f, 0), 0);
    // Reset after the clear and copied before the present, so stats describes the flush alone.
    EXPECT_EQ(device->resetFrameStatistics(), 0);
    EXPECT_EQ(blitter->flush(device), 0);
    stats = *device->getFrameStatistics();
    EXPECT_EQ(device->present(), 0);
    std::vector<uint8_t> rgba = frame();
    std::filesystem::create_directories(KOVA_TEST_OUTPUT_DIR);
    const std::string path = std::string(KOVA_TEST_OUTPUT_DIR) + "/blit_" + name + "_" + esName() + ".png";
    EXPECT_EQ(KtFrameDumper::writePng(path.c_str(), rgba.data(), kWidth, kHeight), 0);
    return rgba;
  }

  // Four bytes per pixel in rows of kWidth: pixel (10, 10) starts at byte (10 * 64 + 10) * 4 =
  // 2600. The frame must come from a view of the default size.
  static KtGfxTestColour at(const std::vector<uint8_t>& rgba, int32_t x, int32_t y) {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  std::unique_ptr<KtBlitter> blitter;
  std::vector<KtGfxTexture2D*> textures;
  // Filled by drawFrame, so it describes the latest frame drawn and says nothing before the first.
  KtGfxFrameStatistics stats;
};

TEST_P(GfxBlitter, OneTextureTwiceIsOneRunDrawnWithOneCall) {
  KtGfxTexture2D* a = solid({255, 0, 0, 255});
  // These three quads and the two below tile the whole screen without a gap, which is why every
  // pixel can be checked for red.
  const KtBlitQuad first[] = {quad(0, 0, 0.25f, 0.5f), quad(0.25f, 0, 0.5f, 0.5f), quad(0.5f, 0, 0.75f, 0.5f)};
  const KtBlitQuad second[] = {quad(0.75f, 0, 1, 0.5f), quad(0, 0.5f, 1, 1)};
  ASSERT_EQ(blitter->setTexture(a), 0);
  ASSERT_EQ(blitter->addQuads(first, 3), 0);
  // Choosing the current texture again must not open a second run.
  ASSERT_EQ(blitter->setTexture(a), 0);
  ASSERT_EQ(blitter->addQuads(second, 2), 0);
  const std::vector<uint8_t> rgba = drawFrame("one_run");
  EXPECT_EQ(stats.drawCalls, 1u);
  // Five quads of two triangles each.
  EXPECT_EQ(stats.primitives, 10u);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) ASSERT_EQ(at(rgba, x, y), (KtGfxTestColour{255, 0, 0, 255})) << x << "," << y;
  }
  EXPECT_EQ(device->gl().errors(), 0u);
}

TEST_P(GfxBlitter, ATextureChosenWithoutQuadsIsReplacedByTheNext) {
  KtGfxTexture2D* a = solid({255, 0, 0, 255});
  KtGfxTexture2D* b = solid({0, 0, 255, 255});
  const KtBlitQuad left = quad(0, 0, 0.5f, 1);
  ASSERT_EQ(blitter->setTexture(a), 0);
  // The first texture has no quads yet, so its run is taken over and costs no draw call.
  ASSERT_EQ(blitter->setTexture(b), 0);
  ASSERT_EQ(blitter->addQuads(&left, 1), 0);
  const std::vector<uint8_t> rgba = drawFrame("replaced");
  EXPECT_EQ(stats.drawCalls, 1u);
  EXPECT_EQ(at(rgba, 10, 10), (KtGfxTestColour{0, 0, 255, 255}));
  // The quad ends at x = 32 of 64, so column 50 keeps the clear colour.
  EXPECT_EQ(at(rgba, 50, 10), kBlack);
}

TEST_P(GfxBlitter, PlainQuadsTakeTheirVertexColourAndBindNoTexture) {
  KtGfxTexture2D* a = solid({255, 0, 0, 255});
  const KtBlitQuad textured = quad(0, 0, 0.5f, 1);
  const KtBlitQuad plain = quad(0.5f, 0, 1, 1, 0, 1, 0, 1);
  ASSERT_EQ(blitter->setTexture(a), 0);
  ASSERT_EQ(blitter->addQuads(&textured, 1), 0);
  // A null texture starts a run that is drawn from vertex colours alone.
  ASSERT_EQ(blitter->setTexture(nullptr), 0);
  ASSERT_EQ(blitter->addQuads(&plain, 1), 0);
  // Reset after the texture was made, so that only the calls of the frame itself are counted.
  device->gl().resetCounts();
  const std::vector<uint8_t> rgba = drawFrame("plain");
  EXPECT_EQ(stats.drawCalls, 2u);
  EXPECT_EQ(at(rgba, 10, 10), (KtGfxTestColour{255, 0, 0, 255}));
  EXPECT_EQ(at(rgba, 50, 10), (KtGfxTestColour{0, 255, 0, 255}));
  // Only the textured run bound a texture, after the state reset emptied every unit.
  EXPECT_EQ(device->gl().count(KtGlCalls::kBindTexture), KtGfxIOS::kTextureUnits + 1);
}

TEST_P(GfxBlitter, PositionsAreClampedToTheScreen) {
  KtBlitVertex vertices[4];
  // Positions are held to 0..1 and scaled by 32767, colours by 255, and fractions are cut off: 0.5
  // gives 16383 and 127, 1.5 gives 32767, -0.2 gives 0 and an alpha of 2 gives 255.
  KtBlitter::writeQuad(quad(-0.2f, 0.5f, 1.5f, 1.0f, 0.5f, 1, 0, 2), vertices);
  EXPECT_EQ(vertices[0].x, 0);
  EXPECT_EQ(vertices[1].x, 32767);
  EXPECT_EQ(vertices[0].y, 16383);
  EXPECT_EQ(vertices[2].y, 32767);
  EXPECT_EQ(vertices[0].colour[0], 127);
  EXPECT_EQ(vertices[0].colour[3], 255);
  const KtBlitQuad everywhere = quad(-0.2f, -0.2f, 1.5f, 1.5f, 1, 1, 1, 1);
  ASSERT_EQ(blitter->setTexture(nullptr), 0);
  ASSERT_EQ(blitter->addQuads(&everywhere, 1), 0);
  const std::vector<uint8_t> rgba = drawFrame("clamped");
  EXPECT_EQ(at(rgba, 0, 0), (KtGfxTestColour{255, 255, 255, 255}));
  EXPECT_EQ(at(rgba, kWidth - 1, kHeight - 1), (KtGfxTestColour{255, 255, 255, 255}));
}

TEST_P(GfxBlitter, FramesAlternateVertexBuffers) {
  const KtBlitQuad q = quad(0, 0, 1, 1);
  for (uint32_t frame = 0; frame < 3; ++frame) {
    // The buffer changes at each flush that draws: 0, 1, 0 in the loop, then 1 after the third
    // frame.
    EXPECT_EQ(blitter->currentBuffer(), frame % 2);
    // No texture is chosen here; a fresh batch takes quads without one.
    ASSERT_EQ(blitter->addQuads(&q, 1), 0);
    (void)drawFrame("alternate");
    EXPECT_EQ(stats.drawCalls, 1u);
  }
  EXPECT_EQ(blitter->currentBuffer(), 1u);
}

TEST_P(GfxBlitter, AnEmptyFlushDrawsNothingAndSetsNoState) {
  device->gl().resetCounts();
  EXPECT_EQ(blitter->flush(device), 0);
  EXPECT_EQ(device->gl().total(), 0u);
  // A flush with nothing queued does not move on to the other buffer either.
  EXPECT_EQ(blitter->currentBuffer(), 0u);
}

TEST_P(GfxBlitter, QuadsForAnotherTextureAreRefusedOnceEveryRunIsUsed) {
  KtGfxTexture2D* t[5] = {solid({255, 0, 0, 255}), solid({0, 255, 0, 255}), solid({0, 0, 255, 255}),
                          solid({255, 255, 0, 255}), solid({0, 255, 255, 255})};
  for (int i = 0; i < 4; ++i) {
    // Each quad is a quarter of the width, 16 pixels, so column 60 checked below lies in the
    // fourth, yellow one.
    const KtBlitQuad q = quad(i * 0.25f, 0, (i + 1) * 0.25f, 1);
    ASSERT_EQ(blitter->setTexture(t[i]), 0);
    ASSERT_EQ(blitter->addQuads(&q, 1), 0);
  }
  const KtBlitQuad extra = quad(0, 0, 1, 1);
  EXPECT_EQ(blitter->setTexture(t[4]), KtErr::kNoMemory);
  // After the refused texture the quads are refused too, so they cannot end up in the run of the
  // texture before.
  EXPECT_EQ(blitter->addQuads(&extra, 1), KtErr::kNoMemory);
  const std::vector<uint8_t> rgba = drawFrame("runs_full");
  EXPECT_EQ(stats.drawCalls, 4u);
  EXPECT_EQ(at(rgba, 60, 20), (KtGfxTestColour{255, 255, 0, 255}));
  // The next frame starts with every run free again.
  EXPECT_EQ(blitter->setTexture(t[4]), 0);
  EXPECT_EQ(blitter->addQuads(&extra, 1), 0);
  (void)drawFrame("runs_again");
  EXPECT_EQ(stats.drawCalls, 1u);
}

TEST_P(GfxBlitter, AFullBatchRefusesTheWholeCall) {
  std::vector<KtBlitQuad> quads(81, quad(0, 0, 0.1f, 0.1f));
  // One more than 64 + 16 = 80; the call is refused as a whole and not filled up to the limit, as
  // the zero count shows.
  EXPECT_EQ(blitter->addQuads(quads.data(), 81), KtErr::kNoMemory);
  EXPECT_EQ(blitter->queuedQuads(), 0u);
  EXPECT_EQ(blitter->addQuads(quads.data(), 80), 0);
  EXPECT_EQ(blitter->addQuads(quads.data(), 1), KtErr::kNoMemory);
  EXPECT_EQ(blitter->queuedQuads(), 80u);
}

TEST_P(GfxBlitter, CapacitiesAreClampedToWhatSixteenBitIndicesReach) {
  KtCaptureLog log;
  // Four vertices per quad and 65536 values of a 16-bit index allow 65536 / 4 = 16384 quads, below
  // the 20000 asked for.
  KtBlitter big(pool.get(), device, 20000, 512, 64);
  EXPECT_TRUE(big.isReady());
  EXPECT_EQ(big.capacity(), KtBlitter::kMaxQuads);
  EXPECT_TRUE(log.contains("clamped to 16384")) << log.text();
}

// Runs every test of the fixture once per mode; the parameter reaches openScreen through GetParam.
INSTANTIATE_TEST_SUITE_P(Modes, GfxBlitter, ::testing::Values(3, 2), ktGfxEsName);
