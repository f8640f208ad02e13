// Real pixels through the OpenGL ES device in both ES modes: a clear, a triangle of a known
// colour, a scissored clear, instanced indexed draws and multisample resolves, compared pixel by
// pixel; each frame is also left as a PNG file.
#include "gfx/kt_frame_dumper.h"
#include "gfx_fixture.h"

#include <filesystem>
#include <functional>
#include <iterator>
#include <vector>

namespace {

using Expect = std::function<KtGfxTestColour(int32_t x, int32_t y)>;

// Every pixel of the frame against the expectation; stops at the first few differences.
::testing::AssertionResult frameMatches(const std::vector<uint8_t>& rgba, int32_t width, int32_t height,
                                        const Expect& expect) {
  // wrong counts every differing pixel, while result keeps the text. The scan runs to the last
  // pixel, so the closing total is complete even though only the first five differences are
  // spelled out.
  int wrong = 0;
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Rows are packed with no padding, four bytes to a pixel, so rgba must hold width * height *
      // 4 bytes. Row 0 is the bottom row of the picture, as in GL. The cast keeps the index
      // arithmetic in size_t.
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      const KtGfxTestColour got{p[0], p[1], p[2], p[3]};
      const KtGfxTestColour want = expect(x, y);
      if (got == want) continue;
      // The first difference swaps the success for a failure. Later ones must not, because a fresh
      // AssertionFailure would drop the text gathered so far.
      if (wrong++ == 0) result = ::testing::AssertionFailure();
      if (wrong <= 5) result << "pixel (" << x << ", " << y << ") is " << got << ", expected " << want << "; ";
    }
  }
  if (wrong > 0) result << wrong << " pixels differ";
  return result;
}

} // namespace

// Fixture of the tests that read whole frames or single pixels back. Each test runs once per ES
// mode, and what it adds to GfxDevice is the saving of a frame as a picture.
class GfxReadBack : public GfxDevice {
protected:
  void keepFrame(const char* name, const std::vector<uint8_t>& rgba) {
    // A directory that already exists is no error here. Any other failure throws, which ends the
    // test as failed.
    std::filesystem::create_directories(KOVA_TEST_OUTPUT_DIR);
    // The ES name is part of the file name, so the run in one mode does not overwrite the picture
    // of the other.
    const std::string path = std::string(KOVA_TEST_OUTPUT_DIR) + "/" + name + "_" + esName() + ".png";
    // EXPECT rather than ASSERT: a picture that cannot be written fails the test, but the pixel
    // comparison after it still runs.
    EXPECT_EQ(KtFrameDumper::writePng(path.c_str(), rgba.data(), kWidth, kHeight), 0);
  }
};

TEST_P(GfxReadBack, ClearFillsEveryPixelWithThePackedColour) {
  useScreen();
  // Red, green and blue all differ, so a packing that swapped two channels would show up in the
  // comparison.
  const uint32_t colour = ktGfxPackColour(10, 200, 30, 255);
  ASSERT_EQ(device->clear(kGfxClearColour, &colour, 1.0f, 0), 0);
  ASSERT_EQ(device->present(), 0);
  const std::vector<uint8_t> rgba = frame();
  // The picture is written before the comparison, so it is there to look at when the pixels do not
  // match.
  keepFrame("clear", rgba);
  EXPECT_TRUE(frameMatches(rgba, kWidth, kHeight, [](int32_t, int32_t) { return KtGfxTestColour{10, 200, 30, 255}; }));
  EXPECT_EQ(device->gl().errors(), 0u);
}

TEST_P(GfxReadBack, TriangleCoversExactlyItsHalfInItsColour) {
  // The lower-left half of the target: pixel centres with x/32 + y/24 < 2 in pixels.
  const KtGfxTestVertex vertices[] = {
      {-1.0f, -1.0f, {255, 128, 0, 255}}, {1.0f, -1.0f, {255, 128, 0, 255}}, {-1.0f, 1.0f, {255, 128, 0, 255}}};
  // The triangle has one colour at all three corners, so interpolation cannot change it and an
  // exact comparison is possible.
  KtGfxTestDrawing drawing(*device, vertices, 3);
  ASSERT_TRUE(drawing.ready());
  useScreen();
  const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
  ASSERT_EQ(device->clear(kGfxClearColour, &black, 1.0f, 0), 0);
  drawing.bind();
  ASSERT_EQ(device->draw(0, 1), 0);
  ASSERT_EQ(device->present(), 0);
  const std::vector<uint8_t> rgba = frame();
  keepFrame("triangle", rgba);
  EXPECT_TRUE(frameMatches(rgba, kWidth, kHeight, [](int32_t x, int32_t y) {
    // The edge (x + 0.5) / 64 + (y + 0.5) / 48 < 1, multiplied by 384 to stay in integers. The
    // left side is odd plus even, hence odd, and never equals 384: no pixel centre lies on the
    // edge, and the fill rule for ties does not matter. In row 47, x = 0 gives 383 and is inside,
    // x = 1 gives 389 and is outside.
    const bool inside = (2 * x + 1) * 3 + (2 * y + 1) * 4 < 2 * 192;
    return inside ? KtGfxTestColour{255, 128, 0, 255} : KtGfxTestColour{0, 0, 0, 255};
  }));
  // The statistics are read after present, so they must outlast it. The clear does not count as a
  // draw call.
  EXPECT_EQ(device->getFrameStatistics()->drawCalls, 1u);
  EXPECT_EQ(device->getFrameStatistics()->primitives, 1u);
  EXPECT_EQ(device->gl().errors(), 0u);
}

TEST_P(GfxReadBack, ScissoredClearTouchesOnlyTheRectangleGivenFromTheTop) {
  useScreen();
  const uint32_t blue = ktGfxPackColour(0, 0, 255, 255);
  const uint32_t green = ktGfxPackColour(0, 255, 0, 255);
  // This clear comes before the scissor is enabled and so paints the whole target blue; whatever
  // the second clear misses stays blue.
  ASSERT_EQ(device->clear(kGfxClearColour, &blue, 1.0f, 0), 0);
  KtGfxRasteriserDesc desc;
  desc.scissorEnable = 1;
  KtGfxRasteriserState* scissored = device->createRasteriserState(&desc);
  ASSERT_NE(scissored, nullptr);
  // The rectangle takes effect through a rasteriser state with the scissor enabled, so both the
  // state and the rectangle are set before the green clear.
  ASSERT_EQ(device->setRasteriserState(scissored), 0);
  // Left 10, top 20, right 30, bottom 40 of a 48-high target: GL rows 8 to 27.
  ASSERT_EQ(device->setScissorRect(10, 20, 30, 40), 0);
  ASSERT_EQ(device->clear(kGfxClearColour, &green, 1.0f, 0), 0);
  ASSERT_EQ(device->present(), 0);
  const std::vector<uint8_t> rgba = frame();
  keepFrame("scissor", rgba);
  EXPECT_TRUE(frameMatches(rgba, kWidth, kHeight, [](int32_t x, int32_t y) {
    // Right and bottom are exclusive, and the rows are flipped: 48 - 40 = 8 is the first row and
    // 48 - 20 = 28 the first one past the end. That makes 20 by 20 green pixels.
    const bool inside = x >= 10 && x < 30 && y >= 8 && y < 28;
    return inside ? KtGfxTestColour{0, 255, 0, 255} : KtGfxTestColour{0, 0, 255, 255};
  }));
  // The state is unbound before it is destroyed, so the device is not left with a destroyed state
  // as its current one.
  EXPECT_EQ(device->setRasteriserState(nullptr), 0);
  EXPECT_EQ(device->destroyRasteriserState(scissored), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
}

TEST_P(GfxReadBack, DrawFirstPrimitiveOnlyDrawsTheFirstTriangleUncounted) {
  // Two triangles making the whole target; only the lower-left one may appear.
  const KtGfxTestVertex vertices[] = {{-1.0f, -1.0f, {255, 255, 255, 255}},
                                      {1.0f, -1.0f, {255, 255, 255, 255}},
                                      {-1.0f, 1.0f, {255, 255, 255, 255}},
                                      {1.0f, 1.0f, {255, 255, 255, 255}}};
  KtGfxTestDrawing drawing(*device, vertices, 4);
  ASSERT_TRUE(drawing.ready());
  // Both triangles share the diagonal from vertex 1 to vertex 2: 0, 1, 2 is the lower-left half
  // and 2, 1, 3 the upper-right.
  const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
  KtGfxIndexBufferDesc desc;
  desc.byteSize = sizeof(indices);
  desc.indexFormat = kGfxIndex16;
  KtGfxInitialData data;
  data.data = indices;
  KtGfxIndexBuffer* ib = device->createIndexBuffer(&desc, &data);
  ASSERT_NE(ib, nullptr);
  useScreen();
  const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
  ASSERT_EQ(device->clear(kGfxClearColour, &black, 1.0f, 0), 0);
  drawing.bind();
  ASSERT_EQ(device->setIndexBuffer(ib), 0);
  // The call below asks for two primitives. With this switch on, one is rasterised and the draw
  // call count stays at 0.
  device->setDrawFirstPrimitiveOnly(true);
  ASSERT_EQ(device->drawIndexed(0, 2, 0), 0);
  EXPECT_EQ(device->getFrameStatistics()->drawCalls, 0u);
  ASSERT_EQ(device->present(), 0);
  // One probe near each of two opposite corners, well away from the shared diagonal, tells which
  // of the triangles was drawn.
  EXPECT_EQ(pixel(2, 2), (KtGfxTestColour{255, 255, 255, 255}));
  EXPECT_EQ(pixel(kWidth - 3, kHeight - 3), (KtGfxTestColour{0, 0, 0, 255}));
  device->setDrawFirstPrimitiveOnly(false);
  // The same draw with the switch off. No clear is needed: the upper-right probe was black a
  // moment ago and turns white only through the second triangle. The count of 1 also shows that
  // the first draw left nothing behind in it.
  useScreen();
  drawing.bind();
  ASSERT_EQ(device->setIndexBuffer(ib), 0);
  ASSERT_EQ(device->drawIndexed(0, 2, 0), 0);
  EXPECT_EQ(device->getFrameStatistics()->drawCalls, 1u);
  EXPECT_EQ(device->getFrameStatistics()->primitives, 2u);
  ASSERT_EQ(device->present(), 0);
  EXPECT_EQ(pixel(kWidth - 3, kHeight - 3), (KtGfxTestColour{255, 255, 255, 255}));
  EXPECT_EQ(device->destroyIndexBuffer(ib), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
}

// A headless run that keeps every fifth frame rasterises only those and the two before each
// (what carries from frame to frame settles there); the others issue no draw call, yet count
// their draws as the frame's statistics would.
TEST_P(GfxReadBack, ASinkKeepingSomeFramesLeavesTheOthersUndrawnButCounted) {
  struct EveryFifth final : KtGfxFrameSink {
    bool wantsFrame(uint64_t index) override { return index % 5 == 0; }
    // Only the index is kept; the pixels are checked in the loop itself.
    void takeFrame(uint64_t index, const uint8_t*, int32_t, int32_t) override { taken.push_back(index); }
    std::vector<uint64_t> taken;
  } sink;
  const KtGfxTestVertex vertices[] = {
      {-1.0f, -1.0f, {255, 128, 0, 255}}, {1.0f, -1.0f, {255, 128, 0, 255}}, {-1.0f, 1.0f, {255, 128, 0, 255}}};
  KtGfxTestDrawing drawing(*device, vertices, 3);
  ASSERT_TRUE(drawing.ready());
  device->setFrameSink(&sink, true);
  // Frames 0 and 5 are kept, and 3 and 4 are drawn because they lead up to 5. Frame 6 is not
  // drawn, as the next kept frame is 10 and its lead-up starts at 8.
  const bool drawn[] = {true, false, false, true, true, true, false};
  for (uint64_t frame = 0; frame < std::size(drawn); ++frame) {
    useScreen();
    const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
    ASSERT_EQ(device->clear(kGfxClearColour, &black, 1.0f, 0), 0);
    // Without this reset the count would add up over the loop, and the check for one draw call per
    // frame would fail from the second frame on.
    ASSERT_EQ(device->resetFrameStatistics(), 0);
    drawing.bind();
    ASSERT_EQ(device->draw(0, 1), 0);
    // The pixel is read before present, while the frame is still being made. An undrawn frame must
    // show the black of its clear, not orange left by an earlier frame.
    EXPECT_EQ(pixel(2, 2), drawn[frame] ? (KtGfxTestColour{255, 128, 0, 255}) : (KtGfxTestColour{0, 0, 0, 255}))
        << "frame " << frame;
    EXPECT_EQ(device->getFrameStatistics()->drawCalls, 1u) << "frame " << frame;
    ASSERT_EQ(device->present(), 0);
  }
  // The sink lives on this test's stack, so the device has to let go of it before the test
  // returns.
  device->setFrameSink(nullptr);
  EXPECT_EQ(sink.taken, (std::vector<uint64_t>{0, 5}));
  EXPECT_EQ(device->gl().errors(), 0u);
}

// Each instance is one indexed draw from the bound index buffer, from the first index given; the
// client pointer of the device is no state at all.
TEST_P(GfxReadBack, DrawIndexedInstancedDrawsEachInstanceAsAnIndexedDraw) {
  const KtGfxTestVertex vertices[] = {{-1.0f, -1.0f, {0, 255, 255, 255}},
                                      {1.0f, -1.0f, {0, 255, 255, 255}},
                                      {-1.0f, 1.0f, {0, 255, 255, 255}},
                                      {1.0f, 1.0f, {0, 255, 255, 255}}};
  KtGfxTestDrawing drawing(*device, vertices, 4);
  ASSERT_TRUE(drawing.ready());
  const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
  KtGfxIndexBufferDesc desc;
  desc.byteSize = sizeof(indices);
  desc.indexFormat = kGfxIndex16;
  KtGfxInitialData data;
  data.data = indices;
  KtGfxIndexBuffer* ib = device->createIndexBuffer(&desc, &data);
  ASSERT_NE(ib, nullptr);
  int client = 0;
  // The counts are zeroed right before setClient, so any GL call it made would show in the total.
  device->gl().resetCounts();
  device->setClient(&client);
  EXPECT_EQ(device->gl().total(), 0u) << "setting the client touches no GL state";
  // Inputs first, then the expected code, statistics and lit corners. Three instances of two
  // triangles give 3 calls and 6 primitives; first index 3 selects 2, 1, 3, the upper-right half.
  // Zero instances succeed and draw nothing, while a base vertex other than 0 is refused with
  // nothing drawn or counted.
  const struct {
    uint32_t firstIndex, primitives;
    int32_t baseVertex;
    uint32_t instances;
    KtErrorCode code;
    uint32_t drawCalls, drawnPrimitives;
    bool lowerLeft, upperRight;
  } cases[] = {
      {0, 2, 0, 3, 0, 3, 6, true, true},
      {3, 1, 0, 2, 0, 2, 2, false, true},
      {0, 1, 0, 1, 0, 1, 1, true, false},
      {0, 2, 0, 0, 0, 0, 0, false, false},
      {0, 2, 1, 2, KtErr::kInvalid, 0, 0, false, false},
  };
  const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
  const KtGfxTestColour cyan{0, 255, 255, 255};
  const KtGfxTestColour dark{0, 0, 0, 255};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "first " << c.firstIndex << ", instances " << c.instances
                                      << ", base vertex " << c.baseVertex);
    useScreen();
    ASSERT_EQ(device->clear(kGfxClearColour, &black, 1.0f, 0), 0);
    ASSERT_EQ(device->resetFrameStatistics(), 0);
    drawing.bind();
    ASSERT_EQ(device->setIndexBuffer(ib), 0);
    EXPECT_EQ(device->drawIndexedInstanced(c.firstIndex, c.primitives, c.baseVertex, c.instances), c.code);
    EXPECT_EQ(device->getFrameStatistics()->drawCalls, c.drawCalls);
    EXPECT_EQ(device->getFrameStatistics()->primitives, c.drawnPrimitives);
    ASSERT_EQ(device->present(), 0);
    EXPECT_EQ(pixel(2, 2), c.lowerLeft ? cyan : dark);
    EXPECT_EQ(pixel(kWidth - 3, kHeight - 3), c.upperRight ? cyan : dark);
  }
  // client is a local variable, so its address is taken back before it goes out of scope.
  device->setClient(nullptr);
  EXPECT_EQ(device->destroyIndexBuffer(ib), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
}

// A multisample target cleared in one colour, with a triangle over its lower-left half, resolves
// into a 2D target and into the back buffer pixel for pixel; ES 2 has no multisampling and
// answers both resolves as unsupported, leaving the targets as they were.
TEST_P(GfxReadBack, ResolvesCopyTheMultisampleColourIntoATargetAndTheBackBuffer) {
  KtGfxMSAARenderTargetDesc msaaDesc;
  msaaDesc.width = kWidth;
  msaaDesc.height = kHeight;
  msaaDesc.sampleCount = 4;
  // Creating the multisample target, its set and the draw into it must succeed in ES 2 as well;
  // only the resolves differ between the modes.
  KtGfxMSAARenderTarget* msaa = device->createMSAARenderTarget(&msaaDesc);
  ASSERT_NE(msaa, nullptr);
  KtGfxRenderTargetSetupDesc msaaSetupDesc;
  msaaSetupDesc.colour[0] = msaa;
  KtGfxRenderTargetSetup* msaaSetup = device->createMSAARenderTargetSetup(&msaaSetupDesc);
  KtGfxRenderTarget2DDesc colourDesc;
  colourDesc.width = kWidth;
  colourDesc.height = kHeight;
  KtGfxRenderTarget2D* colour = device->createRenderTarget2D(&colourDesc);
  KtGfxRenderTargetSetupDesc colourSetupDesc;
  colourSetupDesc.colour[0] = colour;
  KtGfxRenderTargetSetup* colourSetup = device->createRenderTargetSetup(&colourSetupDesc);
  ASSERT_TRUE(msaaSetup && colour && colourSetup);
  // A missing source or destination is reported as such in both modes, so this check comes ahead
  // of the one for multisample support.
  EXPECT_EQ(device->resolveToRenderTarget2D(nullptr, colour, 0), KtErr::kMissingObject);
  EXPECT_EQ(device->resolveToBackBuffer(msaa, nullptr), KtErr::kMissingObject);

  const KtGfxTestVertex vertices[] = {
      {-1.0f, -1.0f, {255, 0, 255, 255}}, {1.0f, -1.0f, {255, 0, 255, 255}}, {-1.0f, 1.0f, {255, 0, 255, 255}}};
  KtGfxTestDrawing drawing(*device, vertices, 3);
  ASSERT_TRUE(drawing.ready());
  // Opaque black in both destinations, a colour that neither the triangle nor the multisample
  // clear uses, so a resolve that did nothing is told apart from one that worked.
  const uint32_t grey = ktGfxPackColour(0, 0, 0, 255);
  const uint32_t green = ktGfxPackColour(20, 160, 40, 255);
  ASSERT_EQ(device->setRenderTargetSetup(colourSetup, 1), 0);
  ASSERT_EQ(device->clear(kGfxClearColour, &grey, 1.0f, 0), 0);
  useScreen();
  ASSERT_EQ(device->clear(kGfxClearColour, &grey, 1.0f, 0), 0);
  // The multisample set is bound last, so the green clear and the triangle go there and leave both
  // destinations black.
  ASSERT_EQ(device->setRenderTargetSetup(msaaSetup, 1), 0);
  ASSERT_EQ(device->clear(kGfxClearColour, &green, 1.0f, 0), 0);
  drawing.bind();
  ASSERT_EQ(device->draw(0, 1), 0);

  const bool es3 = GetParam() == 3;
  const KtErrorCode answer = es3 ? 0 : KtGfxCode::kUnsupported;
  EXPECT_EQ(device->resolveToRenderTarget2D(msaa, colour, 0), answer);
  EXPECT_EQ(device->resolveToBackBuffer(msaa, device->getBackBuffer(0)), answer);
  const KtGfxTestColour magenta{255, 0, 255, 255};
  const KtGfxTestColour lime{20, 160, 40, 255};
  const KtGfxTestColour dark{0, 0, 0, 255};
  // pixel() reads from the bound target, so the 2D set is bound for these two probes and the
  // screen for the later ones.
  ASSERT_EQ(device->setRenderTargetSetup(colourSetup, 1), 0);
  EXPECT_EQ(pixel(2, 2), es3 ? magenta : dark) << "the 2D target";
  EXPECT_EQ(pixel(kWidth - 3, kHeight - 3), es3 ? lime : dark) << "the 2D target";
  useScreen();
  ASSERT_EQ(device->present(), 0);
  const std::vector<uint8_t> rgba = frame();
  keepFrame("resolve", rgba);
  EXPECT_EQ(pixel(2, 2), es3 ? magenta : dark) << "the back buffer";
  EXPECT_EQ(pixel(kWidth - 3, kHeight - 3), es3 ? lime : dark) << "the back buffer";

  // Sets go before the targets they were made from.
  EXPECT_EQ(device->destroyRenderTargetSetup(colourSetup), 0);
  EXPECT_EQ(device->destroyRenderTarget2D(colour), 0);
  EXPECT_EQ(device->destroyRenderTargetSetup(msaaSetup), 0);
  EXPECT_EQ(device->destroyMSAARenderTarget(msaa), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
}

// Every test above runs twice, with GetParam() giving 3 and then 2.
INSTANTIATE_TEST_SUITE_P(Modes, GfxReadBack, ::testing::Values(3, 2), ktGfxEsName);
