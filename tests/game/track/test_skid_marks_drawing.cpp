// Skid marks and blobs on a real OpenGL ES device: a strip and a blob drawn with the sample
// data's plain skid-mark and blob materials (the tools' pack), read back from the screen.
#include "gfx/gfx_fixture.h"
#include "effect_materials_fixture.h"
#include "base/text/kt_hash.h"
#include "track/effects/skid_marks_drawing.h"
#include "track/effects/skid_marks_pass.h"
#include "track/effects/skid_marks_renderer.h"

#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

class SkidMarksOnScreen : public GfxDevice {
protected:
  void TearDown() override {
    drawing.reset();
    materials.close();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();  // while the driver's threads idle
#endif
    GfxDevice::TearDown();
  }
  void start() {
    materials.open(device);
    ASSERT_FALSE(HasFatalFailure());
    drawing = std::make_unique<SkidMarksDrawing>(*device);
    ASSERT_EQ(drawing->create(materials.material(EffectMaterial::kSkidMark), materials.material(EffectMaterial::kBlob),
                              materials.material(EffectMaterial::kBlobSc)),
              0);
    useScreen();
    const uint32_t white = 0xFFFFFFFFu;
    ASSERT_EQ(device->clear(kGfxClearColour | kGfxClearDepth, &white, 1.0f, 0), 0);
  }
  // A strip along x above the middle (0.55 high) and a red-tinted blob below it, in screen space
  // (identity projection) at depth z.
  void drawStripAndBlob(float z) {
    SkidMarksRenderer marks;
    const int32_t strip = marks.allocateStrip(0);
    for (float x : {-0.8f, -0.2f, 0.4f, 1.0f})
      (void)marks.addStripPoint(strip, {x, 0.1f, z, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 1.0f);
    ASSERT_EQ(marks.strips[strip].pointCount, 4u);
    AOBlobRecord blob;
    blob.freeFlag = 0;
    blob.visible = 1;
    blob.center = {0.0f, -0.5f, z, 0.0f};
    blob.tangent = {1.0f, 0.0f, 0.0f, 0.3f};
    blob.binormal = {0.0f, 1.0f, 0.0f, 0.3f};
    blob.tintColour = {1.0f, 0.0f, 0.0f, 1.0f};
    blob.mapping = {0.0f, 0.0f, 0.0f, 1.0f};
    const KtMatrix4 identity;
    ASSERT_EQ(drawing->drawStrip(marks.strips[strip], identity), 0);
    ASSERT_EQ(drawing->drawBlob(blob, identity), 0);
    EXPECT_EQ(device->gl().errors(), 0u);
  }
  track_test::EffectMaterials materials;
  std::unique_ptr<SkidMarksDrawing> drawing;
};

TEST_P(SkidMarksOnScreen, AStripAndABlobReachThePixels) {
  start();
  drawStripAndBlob(0.0f);
  ASSERT_FALSE(HasFatalFailure());
  // Clip (0.1, 0.4) lies between the strip's two inner points, both at full alpha: a film of
  // rubber, the white beneath showing through at a little over half.
  const KtGfxTestColour rubber = pixel(35, 33);
  EXPECT_GT(rubber.r, 120) << rubber;
  EXPECT_LT(rubber.r, 170) << rubber;
  EXPECT_EQ(rubber.r, rubber.g);
  const KtGfxTestColour shadow = pixel(32, 12);
  EXPECT_GT(shadow.r, 200) << "the tinted blob at its centre: " << shadow;
  EXPECT_LT(shadow.g, 60) << shadow;
  EXPECT_EQ(pixel(2, 2), (KtGfxTestColour{255, 255, 255, 255})) << "outside both";
  EXPECT_EQ(pixel(2, 33), (KtGfxTestColour{255, 255, 255, 255})) << "the strip's faded start";
}

// The marks lie under whatever stands on the ground: where the depth buffer holds something
// nearer (a kart), neither a strip nor a blob shows.
TEST_P(SkidMarksOnScreen, MarksUnderSomethingNearerAreHidden) {
  start();
  // the screen with a depth buffer, all of it nearer than the marks
  KtGfxDepthStencilTargetDesc depthDesc;
  depthDesc.width = KtGfxTestScreen::kWidth, depthDesc.height = KtGfxTestScreen::kHeight;
  depthDesc.format = kGfxFormatDepth24Stencil8;
  KtGfxDepthStencilTarget* depth = device->createDepthStencilTarget(&depthDesc);
  ASSERT_NE(depth, nullptr);
  KtGfxBackBufferSetupDesc setupDesc;
  setupDesc.backBuffer = device->getBackBuffer(0);
  setupDesc.depth = depth;
  KtGfxRenderTargetSetup* ground = device->createBackBufferSetup(&setupDesc);
  ASSERT_NE(ground, nullptr);
  ASSERT_EQ(device->setRenderTargetSetup(ground, 1), 0);
  const uint32_t white = 0xFFFFFFFFu;
  ASSERT_EQ(device->clear(kGfxClearColour | kGfxClearDepth, &white, 0.0f, 0), 0);
  drawStripAndBlob(0.5f);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(pixel(35, 33), (KtGfxTestColour{255, 255, 255, 255})) << "the strip";
  EXPECT_EQ(pixel(32, 12), (KtGfxTestColour{255, 255, 255, 255})) << "the blob";
  useScreen();
  EXPECT_EQ(device->destroyRenderTargetSetup(ground), 0);
  EXPECT_EQ(device->destroyDepthStencilTarget(depth), 0);
}

// The skid-mark system names the blob materials by asset id (the renderer's two, selector 0 and 1);
// the pass finds each by that id. The "_sc" blob keeps the tint at full strength out to near its
// rim, where the plain blob has faded to under half: a point 0.6 of the way out tells them apart.
TEST_P(SkidMarksOnScreen, EachBlobSelectorDrawsWithItsOwnMaterial) {
  start();
  SkidMarksRenderer marks;
  marks.setBlobMaterials(KtHash::md5Id64(SkidMarksRenderer::kBlobMaterial), KtHash::md5Id64(SkidMarksRenderer::kBlobScMaterial));
  SkidMarkCamera camera;
  const KtMatrix4 identity;
  SkidMarksPass::cameraOf(identity, camera);
  const struct {
    uint32_t selector;
    EffectMaterial::Kind kind;
    float x;
    bool fullAtSixTenths;
  } cases[] = {{0, EffectMaterial::kBlob, -0.5f, false}, {1, EffectMaterial::kBlobSc, 0.5f, true}};
  for (const auto& c : cases) {
    AOBlobRecord blob;
    blob.visible = 1;
    blob.slot = c.selector;
    blob.materialSelector = c.selector;
    blob.center = {c.x, 0.0f, 0.0f, 0.0f};
    blob.bounds = {c.x, 0.0f, 0.0f, 0.5f};
    blob.tangent = {1.0f, 0.0f, 0.0f, 0.4f};
    blob.binormal = {0.0f, 1.0f, 0.0f, 0.4f};
    blob.tintColour = {1.0f, 0.0f, 0.0f, 1.0f};
    blob.mapping = {0.0f, 0.0f, 0.0f, 1.0f};
    marks.storeBlob(blob);
    const uint64_t id = marks.prepareBlob(c.selector, camera);
    const KtRnMaterialResource* material = EffectMaterial::findByName(*materials.registry, id);
    ASSERT_NE(material, nullptr) << "selector " << c.selector;
    EXPECT_EQ(material, materials.material(c.kind)) << "selector " << c.selector;
    ASSERT_EQ(drawing->drawBlob(marks.blobs[c.selector], identity, material), 0);
  }
  EXPECT_EQ(device->gl().errors(), 0u);
  for (const auto& c : cases) {
    // both sides, 0.6 of the 0.4 half width out, on the middle row
    for (const float side : {-1.0f, 1.0f}) {
      const KtGfxTestColour at = pixel(int((c.x + side * 0.24f + 1.0f) * 32.0f), 24);
      EXPECT_EQ(at.r, 255) << "selector " << c.selector << ": " << at;
      if (c.fullAtSixTenths) EXPECT_LT(at.g, 30) << "the _sc blob still at full tint: " << at;
      else EXPECT_GT(at.g, 100) << "the plain blob under half its tint: " << at;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SkidMarksOnScreen, ::testing::Values(3, 2), ktGfxEsName);

} // namespace
