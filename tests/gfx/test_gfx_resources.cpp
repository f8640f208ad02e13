// Textures, render targets, shaders, constant blocks, buffers, layouts, states and mappings of
// the OpenGL ES device, on Mesa in both ES modes; drawn results are read back pixel by pixel.
#include "gfx/kt_blitter.h"
#include "gfx/kt_frame_dumper.h"
#include "gfx_fixture.h"
#include "platform/host/kt_device.h"
#include "support/kt_capture_log.h"

#include <filesystem>

namespace {

// One row of the requirements table: a texture description and the bytes it must need. A
// levelCount of 0 stands for the full chain down to 1 x 1.
struct RequirementCase {
  uint32_t width, height, levelCount, format, size;
};

// A quad covering pixels [x0, x1) x [y0, y1) of the test screen.
KtBlitQuad pixelQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t height) {
  // Zeroed first, so nothing in the quad is left undefined beyond what the loop fills in.
  KtBlitQuad q{};
  // Pixel edges become fractions of the screen: on a screen 64 wide, x1 = 4 gives 0.0625. Edges,
  // not centres, are what make the quad cover whole pixels.
  const float xs[2] = {float(x0) / float(width), float(x1) / float(width)};
  const float ys[2] = {float(y0) / float(height), float(y1) / float(height)};
  // The corners go round the quad, not in rows, so the third is the one diagonally opposite the
  // first.
  const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    q.position[k][0] = xs[corner[k][0]];
    q.position[k][1] = ys[corner[k][1]];
    // The coordinates run from 0 to 1 whatever the quad's size, so the whole texture is stretched
    // over the given pixels.
    q.texCoord[k][0] = float(corner[k][0]);
    q.texCoord[k][1] = float(corner[k][1]);
    // White at full alpha leaves the texel colours as they are, which the exact comparisons rely
    // on.
    for (float& c : q.colour[k]) c = 1.0f;
  }
  return q;
}

} // namespace

// Fixture for resource tests: it makes textures from a short parameter list and shows them on the
// screen through the blitter, so that a test can judge an upload by its pixels.
class GfxResources : public GfxDevice {
protected:
  void TearDown() override {
    // The override is static and would outlive the test. Clearing it here also covers a test that
    // stopped early at a failed ASSERT.
    KtDevice::setMachineNameOverride(nullptr);
    GfxDevice::TearDown();
  }

  // The bytes hold the levels one after another, largest first. A null pointer is still passed on
  // inside the initial data, which is how the missing data case is made. The caller destroys the
  // texture.
  KtGfxTexture2D* texture(uint32_t w, uint32_t h, uint32_t levels, uint32_t format, const void* bytes,
                          uint32_t filter = 1, uint8_t reduce = 0) {
    KtGfxTexture2DDesc desc;
    desc.width = w;
    desc.height = h;
    desc.levelCount = levels;
    desc.format = format;
    desc.filter = filter;
    // Clamping keeps texels of the opposite edge from being sampled at the border of the quad.
    desc.addressU = desc.addressV = kGfxAddressClamp;
    desc.reduceForDevice = reduce;
    KtGfxInitialData data;
    data.data = bytes;
    return device->createTexture2D(&desc, &data);
  }

  // Draws the texture over the given pixels with the blitter and reads the frame back.
  std::vector<uint8_t> blit(KtGfxTexture2D* tex, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const char* name) {
    // A new blitter for each call, gone again on return, so no quads or texture carry over from
    // one case to the next.
    KtBlitter blitter(pool.get(), device, 4, 0, 1);
    EXPECT_TRUE(blitter.isReady());
    const KtBlitQuad q = pixelQuad(x0, y0, x1, y1, kWidth, kHeight);
    EXPECT_EQ(blitter.setTexture(tex), 0);
    EXPECT_EQ(blitter.addQuads(&q, 1), 0);
    // Adding the quad only queues it; flush draws it. The screen must therefore be bound and
    // cleared before the flush, or the clear would wipe the quad.
    useScreen();
    const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
    EXPECT_EQ(device->clear(kGfxClearColour, &black, 1.0f, 0), 0);
    EXPECT_EQ(blitter.flush(device), 0);
    EXPECT_EQ(device->present(), 0);
    std::vector<uint8_t> rgba = frame();
    std::filesystem::create_directories(KOVA_TEST_OUTPUT_DIR);
    // A test that calls this in a loop with one name overwrites the picture each time, so the file
    // left behind shows its last case.
    const std::string path = std::string(KOVA_TEST_OUTPUT_DIR) + "/" + name + "_" + esName() + ".png";
    EXPECT_EQ(KtFrameDumper::writePng(path.c_str(), rgba.data(), kWidth, kHeight), 0);
    return rgba;
  }

  // Reads from the copy of the frame, so it works after the device has moved on. Row 0 is the
  // bottom row.
  static KtGfxTestColour at(const std::vector<uint8_t>& rgba, int32_t x, int32_t y) {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

TEST_P(GfxResources, TextureRequirementsFollowTheFormatTableAndTheLevelChain) {
  // The first size is 4 bytes times 43691 texels, the sum from 256 x 128 through 2 x 1 to 1 x 1. A
  // side that reaches 1 stays there while the other goes on halving. Rows are not padded: a 3 x 1
  // level of one-byte texels takes 3 bytes, and 3 halves to 1 for the next.
  const RequirementCase cases[] = {
      {256, 128, 0, kGfxFormatBGRA8, 174764},  // nine levels down to 1 x 1
      {4, 4, 1, kGfxFormatPVRTC4, 32},         // the 8 x 8 minimum
      {4, 4, 1, kGfxFormatPVRTC2, 32},         // the 16 x 8 minimum at 2 bits
      {4, 2, 0, kGfxFormatRGB565, 16 + 4 + 2},
      {3, 1, 0, kGfxFormatL8, 3 + 1},
  };
  for (const RequirementCase& c : cases) {
    KtGfxTexture2DDesc desc;
    desc.width = c.width;
    desc.height = c.height;
    desc.levelCount = c.levelCount;
    desc.format = c.format;
    const KtGfxMemoryRequirements r = device->getTexture2DRequirements(desc);
    EXPECT_EQ(r.size, c.size) << std::hex << c.format;
    EXPECT_EQ(r.alignment, 1u);
  }
  KtGfxTexture2DDesc bad;
  bad.width = bad.height = 4;
  bad.format = 0x1234;
  // The scope has to exist before the failing call to pick up its code. The size of 0 alone would
  // not say why.
  KtErrorScope scope;
  EXPECT_EQ(device->getTexture2DRequirements(bad).size, 0u);
  EXPECT_EQ(scope.code, KtErr::kInvalid);
}

TEST_P(GfxResources, AFullChainUploadsEveryLevel) {
  std::vector<uint8_t> bytes(174764, 0x80);
  // Zeroed before the upload, so the count below is the levels of this one texture: nine, for 256
  // x 128 down to 1 x 1.
  device->gl().resetCounts();
  auto* tex = static_cast<KtGfxTexture2DIOS*>(texture(256, 128, 0, kGfxFormatBGRA8, bytes.data(), 7));
  ASSERT_NE(tex, nullptr);
  EXPECT_NE(tex->texture, 0u);
  EXPECT_EQ(tex->byteSize, 174764u);
  EXPECT_EQ(device->gl().count(KtGlCalls::kTexImage2D), 9u);
  EXPECT_EQ(device->destroyTexture2D(tex), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
}

TEST_P(GfxResources, PvrtcAndMissingDataGiveATextureWithoutGlName) {
  uint8_t bytes[32] = {};
  // Formats the device does not upload, the last of them unknown to it, still give an object.
  // Callers cannot take a non-null texture as proof of a GL name, and destroying such an object
  // must succeed too.
  for (uint32_t format : {uint32_t(kGfxFormatPVRTC4), uint32_t(kGfxFormatPVRTC2), 0x1234u}) {
    auto* tex = static_cast<KtGfxTexture2DIOS*>(texture(4, 4, 1, format, bytes));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->texture, 0u);
    EXPECT_EQ(device->destroyTexture2D(tex), 0);
  }
  auto* empty = static_cast<KtGfxTexture2DIOS*>(texture(4, 4, 1, kGfxFormatBGRA8, nullptr));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->texture, 0u);
  EXPECT_EQ(device->destroyTexture2D(empty), 0);
}

TEST_P(GfxResources, AnUploadedTextureIsDrawnPixelExact) {
  // 4 x 4 texels, each its own colour, stored B, G, R, A; nearest filtering.
  uint8_t texels[64];
  // The largest i is 15, giving 240, 15 and 105, so no channel wraps and all sixteen colours
  // differ.
  for (int i = 0; i < 16; ++i) {
    texels[4 * i] = static_cast<uint8_t>(16 * i);
    texels[4 * i + 1] = static_cast<uint8_t>(255 - 16 * i);
    texels[4 * i + 2] = static_cast<uint8_t>(i * 7);
    texels[4 * i + 3] = 255;
  }
  KtGfxTexture2D* tex = texture(4, 4, 1, kGfxFormatBGRA8, texels);
  ASSERT_NE(tex, nullptr);
  // Four texels over four pixels in each direction: every pixel centre falls on a texel centre, so
  // the comparison can be exact.
  const std::vector<uint8_t> rgba = blit(tex, 0, 0, 4, 4, "texture_exact");
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      // The blitter's texture coordinates run top-down: the first texel row is the top pixel row.
      const int i = (3 - y) * 4 + x;
      // Blue and red change places against the stored order. Pixel (0, 0) shows texel 12, which is
      // red 84, green 63 and blue 192.
      const KtGfxTestColour want{static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - 16 * i),
                                 static_cast<uint8_t>(16 * i), 255};
      EXPECT_EQ(at(rgba, x, y), want) << x << "," << y;
    }
  }
  // Just outside the quad the cleared black must remain, so the quad is not larger than asked.
  EXPECT_EQ(at(rgba, 5, 5), (KtGfxTestColour{0, 0, 0, 255}));
  EXPECT_EQ(device->destroyTexture2D(tex), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
}

TEST_P(GfxResources, SixteenBitFormatsUploadTheirColours) {
  struct Case {
    uint32_t format;
    uint16_t texel;
    KtGfxTestColour want;
  };
  // Each texel fills one channel: 0xF800 is the top five bits, red; 0x07C1 is the five green bits
  // plus the single alpha bit; 0x00FF is the blue and alpha nibbles. A wrong bit layout would give
  // another colour.
  const Case cases[] = {{kGfxFormatRGB565, 0xF800, {255, 0, 0, 255}},
                        {kGfxFormatRGBA5551, 0x07C1, {0, 255, 0, 255}},
                        {kGfxFormatRGBA4444, 0x00FF, {0, 0, 255, 255}}};
  for (const Case& c : cases) {
    // All four texels are equal, so neither the row order nor the filter can affect the probe.
    const uint16_t texels[4] = {c.texel, c.texel, c.texel, c.texel};
    KtGfxTexture2D* tex = texture(2, 2, 1, c.format, texels);
    ASSERT_NE(tex, nullptr);
    const std::vector<uint8_t> rgba = blit(tex, 0, 0, 8, 8, "sixteen_bit");
    EXPECT_EQ(at(rgba, 3, 3), c.want) << std::hex << c.format;
    EXPECT_EQ(device->destroyTexture2D(tex), 0);
  }
  EXPECT_EQ(device->gl().errors(), 0u);
}

TEST_P(GfxResources, ReduceForDeviceUploadsOneLevelChosenByTierAndScreen) {
  // Levels of 8 x 8 down to 1 x 1, each its own grey.
  std::vector<uint8_t> bytes;
  // The sizes are 8, 4, 2 and 1 with greys 40, 80, 120 and 160, so the grey on the screen names
  // the level uploaded. Halving 1 gives 0 and ends the loop.
  for (uint32_t size = 8, level = 0; size >= 1; size /= 2, ++level) {
    for (uint32_t i = 0; i < size * size; ++i) {
      const uint8_t grey = static_cast<uint8_t>(40 * (level + 1));
      bytes.insert(bytes.end(), {grey, grey, grey, 255});
    }
  }
  struct Case {
    const char* machine;
    uint32_t levels;
    uint8_t grey;
  };
  // The test screen is 48 pixels high: a slow device drops two levels.
  const Case cases[] = {{"iPhone6,1", 0, 40}, {"iPhone4,1", 0, 120}, {"iPhone4,1", 2, 80}, {"iPhone4,1", 1, 40}};
  for (const Case& c : cases) {
    // Set before the texture is made, since the level is chosen at its creation.
    KtDevice::setMachineNameOverride(c.machine);
    auto* tex = static_cast<KtGfxTexture2DIOS*>(texture(8, 8, c.levels, kGfxFormatBGRA8, bytes.data(), 1, 1));
    ASSERT_NE(tex, nullptr);
    const std::vector<uint8_t> rgba = blit(tex, 0, 0, 8, 8, "reduced");
    EXPECT_EQ(at(rgba, 4, 4), (KtGfxTestColour{c.grey, c.grey, c.grey, 255})) << c.machine << " " << c.levels;
    EXPECT_EQ(device->destroyTexture2D(tex), 0);
  }
}

TEST_P(GfxResources, RenderTargetFormatAndResize) {
  KtGfxRenderTarget2DDesc desc;
  desc.width = 32;
  desc.height = 16;
  desc.format = kGfxFormatRGB10A2;
  auto* target = static_cast<KtGfxRenderTarget2DIOS*>(device->createRenderTarget2D(&desc));
  ASSERT_NE(target, nullptr);
  // ES 3 has a sized ten-bit format; in ES 2 the same request falls back to plain RGBA.
  EXPECT_EQ(target->internalFormat, GetParam() == 3 ? GL_RGB10_A2 : GL_RGBA);
  device->gl().resetCounts();
  // Asking for the current size succeeds without a single GL call, so a caller may repeat it
  // freely.
  EXPECT_EQ(target->resize(32, 16), 0);
  EXPECT_EQ(device->gl().total(), 0u);
  EXPECT_EQ(target->resize(16, 8), 0);
  EXPECT_EQ(target->desc.width, 16u);
  // The set is made after the resize and takes its width from the target, so 16 shows that the
  // target's new size is the one in use.
  KtGfxRenderTargetSetupDesc setupDesc;
  setupDesc.colour[0] = target;
  KtGfxRenderTargetSetup* setup = device->createRenderTargetSetup(&setupDesc);
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(static_cast<KtGfxRenderTargetSetupIOS*>(setup)->width, 16);
  EXPECT_EQ(device->destroyRenderTargetSetup(setup), 0);
  EXPECT_EQ(device->destroyRenderTarget2D(target), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
}

TEST_P(GfxResources, EveryTargetKindMakesACompleteSetup) {
  KtGfxRenderTarget2DDesc colourDesc;
  colourDesc.width = 16;
  colourDesc.height = 16;
  KtGfxRenderTarget2D* colour = device->createRenderTarget2D(&colourDesc);
  KtGfxRenderTargetCubeDesc cubeDesc;
  cubeDesc.edge = 16;
  KtGfxRenderTargetCube* cube = device->createRenderTargetCube(&cubeDesc);
  KtGfxMSAARenderTargetDesc msaaDesc;
  msaaDesc.width = msaaDesc.height = 16;
  msaaDesc.sampleCount = 4;
  msaaDesc.format = kGfxFormatRGB10A2;
  auto* msaa = static_cast<KtGfxMSAARenderTargetIOS*>(device->createMSAARenderTarget(&msaaDesc));
  ASSERT_TRUE(colour && cube && msaa);
  // The target's own description reads 0x4000 after creation, in both ES modes.
  EXPECT_EQ(msaa->desc.format, 0x4000u);
  for (uint32_t format : {uint32_t(kGfxFormatDepth16), uint32_t(kGfxFormatDepth24Stencil8)}) {
    KtGfxDepthStencilTargetDesc depthDesc;
    depthDesc.width = depthDesc.height = 16;
    depthDesc.format = format;
    KtGfxDepthStencilTarget* depth = device->createDepthStencilTarget(&depthDesc);
    KtGfxMSAADepthStencilTargetDesc msaaDepthDesc;
    msaaDepthDesc.width = msaaDepthDesc.height = 16;
    // A multisample depth format is the plain one plus 0x1000.
    msaaDepthDesc.format = format + 0x1000;
    KtGfxMSAADepthStencilTarget* msaaDepth = device->createMSAADepthStencilTarget(&msaaDepthDesc);
    ASSERT_TRUE(depth && msaaDepth);
    KtGfxRenderTargetSetupDesc plain;
    plain.colour[0] = colour;
    plain.depth = depth;
    // The plain set and the cube set share one depth target, which works because both colour
    // images are 16 x 16 like it.
    KtGfxRenderTargetSetupDesc cubeFace;
    cubeFace.colour[0] = cube;
    cubeFace.depth = depth;
    cubeFace.cubeFace = 1;
    KtGfxRenderTargetSetupDesc multisample;
    multisample.colour[0] = msaa;
    multisample.depth = msaaDepth;
    KtGfxRenderTargetSetup* setups[] = {device->createRenderTargetSetup(&plain),
                                        device->createRenderTargetSetupCube(&cubeFace),
                                        device->createMSAARenderTargetSetup(&multisample)};
    for (KtGfxRenderTargetSetup* s : setups) {
      EXPECT_NE(s, nullptr) << std::hex << format;
      EXPECT_EQ(device->destroyRenderTargetSetup(s), 0);
    }
    // The sets of this round are gone by now, so their depth targets can go. The colour targets
    // stay for the next format and are destroyed after the loop.
    EXPECT_EQ(device->destroyMSAADepthStencilTarget(msaaDepth), 0);
    EXPECT_EQ(device->destroyDepthStencilTarget(depth), 0);
  }
  // A description without any target gives a set with no framebuffer and a width of -1, not a
  // failure.
  KtGfxMultiRenderTargetDesc none;
  auto* sizeOnly = static_cast<KtGfxRenderTargetSetupIOS*>(device->createMultiRenderTargetSetup(&none));
  ASSERT_NE(sizeOnly, nullptr);
  EXPECT_EQ(sizeOnly->framebuffer, 0u);
  EXPECT_EQ(sizeOnly->width, -1);
  EXPECT_EQ(device->destroyRenderTargetSetup(sizeOnly), 0);
  EXPECT_EQ(device->destroyMSAARenderTarget(msaa), 0);
  EXPECT_EQ(device->destroyRenderTargetCube(cube), 0);
  EXPECT_EQ(device->destroyRenderTarget2D(colour), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
}

// Shadow maps: a depth target of a depth format (the device's, or the scripts' D24, EX_D16_COMPARE
// and EX_D24_COMPARE) is a depth texture with a framebuffer of its own that binds as a
// pixel-stage texture; another format stays a record whose set has only a size.
TEST_P(GfxResources, ADepthTargetIsASampledDepthTextureWithADepthOnlySetup) {
  if (!device->hasDepthTextures()) GTEST_SKIP() << "no depth textures on this ES 2 host";
  // The closing 0 is the format that is no depth format: it must give no texture and no
  // framebuffer, yet its set still reports 32 x 16.
  for (uint32_t format : {uint32_t(kGfxFormatDepth16), uint32_t(kGfxFormatDepth24Stencil8), 0x3000u, 0x1003002u,
                          0x1003003u, 0u}) {
    KtGfxRenderTargetDepthDesc desc;
    desc.width = 32;
    desc.height = 16;
    desc.format = format;
    auto* depth = static_cast<KtGfxRenderTargetDepthIOS*>(device->createRenderTargetDepth(&desc));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->texture != 0, format != 0) << std::hex << format;
    KtGfxRenderTargetSetupDesc only;
    only.depth = depth;
    auto* setup = static_cast<KtGfxRenderTargetSetupIOS*>(device->createRenderTargetSetup(&only));
    ASSERT_NE(setup, nullptr) << std::hex << format;
    EXPECT_EQ(setup->framebuffer != 0, format != 0);
    EXPECT_EQ(setup->width, 32);
    EXPECT_EQ(setup->height, 16);
    // Without a framebuffer there is nothing to clear, so the record case skips this.
    if (format != 0) {
      ASSERT_EQ(device->setRenderTargetSetup(setup, 1), 0);
      EXPECT_EQ(device->clear(kGfxClearDepth, nullptr, 0.5f, 0), 0);
      // The screen is bound again before the depth is set as a texture, so it is not render target
      // and texture at once.
      useScreen();
    }
    EXPECT_EQ(device->setPSRenderTargetDepth(0, depth), 0);
    EXPECT_EQ(device->destroyRenderTargetSetup(setup), 0);
    EXPECT_EQ(device->destroyRenderTargetDepth(depth), 0);
  }
  EXPECT_EQ(device->gl().errors(), 0u);
}

// A scene's depth that a later pass samples: the depth texture sits beside the colour target in
// one set, and follows the display's size as the colour target does.
TEST_P(GfxResources, ADepthTextureBesideColourResizesWithTheDisplay) {
  if (!device->hasDepthTextures()) GTEST_SKIP() << "no depth textures on this ES 2 host";
  KtGfxRenderTarget2DDesc colourDesc;
  colourDesc.width = 32;
  colourDesc.height = 16;
  auto* colour = static_cast<KtGfxRenderTarget2DIOS*>(device->createRenderTarget2D(&colourDesc));
  KtGfxRenderTargetDepthDesc depthDesc;
  depthDesc.width = 32;
  depthDesc.height = 16;
  depthDesc.format = 0x3000;  // the scripts' D24
  auto* depth = static_cast<KtGfxRenderTargetDepthIOS*>(device->createRenderTargetDepth(&depthDesc));
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(depth, nullptr);
  device->gl().resetCounts();
  EXPECT_EQ(depth->resize(32, 16), 0);
  EXPECT_EQ(device->gl().total(), 0u) << "the same size makes no call";
  // Both targets are resized before the set is made, so that its two attachments agree in size.
  ASSERT_EQ(colour->resize(16, 8), 0);
  ASSERT_EQ(depth->resize(16, 8), 0);
  EXPECT_EQ(depth->desc.width, 16u);
  EXPECT_EQ(depth->desc.height, 8u);
  KtGfxRenderTargetSetupDesc both;
  both.colour[0] = colour;
  both.depth = depth;
  KtGfxRenderTargetSetup* setup = device->createRenderTargetSetup(&both);
  ASSERT_NE(setup, nullptr) << "complete at the new size";
  ASSERT_EQ(device->setRenderTargetSetup(setup, 1), 0);
  const uint32_t black = 0xff000000u;
  // One call clears colour and depth together, which exercises both attachments of the set.
  EXPECT_EQ(device->clear(kGfxClearColour | kGfxClearDepth, &black, 0.5f, 0), 0);
  useScreen();
  EXPECT_EQ(device->setPSRenderTargetDepth(0, depth), 0);
  EXPECT_EQ(device->destroyRenderTargetSetup(setup), 0);
  EXPECT_EQ(device->destroyRenderTargetDepth(depth), 0);
  EXPECT_EQ(device->destroyRenderTarget2D(colour), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
}

// Both modes again, so expectations that differ between them have to ask GetParam() or
// hasDepthTextures().
INSTANTIATE_TEST_SUITE_P(Modes, GfxResources, ::testing::Values(3, 2), ktGfxEsName);
