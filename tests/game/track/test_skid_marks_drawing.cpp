// Skid marks and blobs on a real OpenGL ES device: a strip and a blob drawn with the sample
// data's plain skid-mark and blob materials (the tools' pack), read back from the screen.
#include "gfx/gfx_fixture.h"
#include "effect_materials_fixture.h"
#include "track/effects/skid_marks_drawing.h"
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
    ASSERT_EQ(drawing->create(materials.material(EffectMaterial::kSkidMark), materials.material(EffectMaterial::kBlob)), 0);
    useScreen();
    const uint32_t white = 0xFFFFFFFFu;
    ASSERT_EQ(device->clear(kGfxClearColour | kGfxClearDepth, &white, 1.0f, 0), 0);
  }
  track_test::EffectMaterials materials;
  std::unique_ptr<SkidMarksDrawing> drawing;
};

TEST_P(SkidMarksOnScreen, AStripAndABlobReachThePixels) {
  start();
  // Screen-space points (identity projection): a strip along x above the middle, 0.55 high.
  SkidMarksRenderer marks;
  const int32_t strip = marks.allocateStrip(0);
  for (float x : {-0.8f, -0.2f, 0.4f, 1.0f})
    (void)marks.addStripPoint(strip, {x, 0.1f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 1.0f);
  ASSERT_EQ(marks.strips[strip].pointCount, 4u);
  AOBlobRecord blob;
  blob.freeFlag = 0;
  blob.visible = 1;
  blob.center = {0.0f, -0.5f, 0.0f, 0.0f};
  blob.tangent = {1.0f, 0.0f, 0.0f, 0.3f};
  blob.binormal = {0.0f, 1.0f, 0.0f, 0.3f};
  blob.tintColour = {1.0f, 0.0f, 0.0f, 1.0f};
  blob.mapping = {0.0f, 0.0f, 0.0f, 1.0f};
  const KtMatrix4 identity;
  ASSERT_EQ(drawing->drawStrip(marks.strips[strip], identity), 0);
  ASSERT_EQ(drawing->drawBlob(blob, identity), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
  // Clip (0.1, 0.4) lies between the strip's two inner points, both at full alpha.
  const KtGfxTestColour rubber = pixel(35, 33);
  EXPECT_LT(rubber.r, 30) << rubber;
  EXPECT_EQ(rubber.r, rubber.g);
  const KtGfxTestColour shadow = pixel(32, 12);
  EXPECT_GT(shadow.r, 200) << "the tinted blob at its centre: " << shadow;
  EXPECT_LT(shadow.g, 60) << shadow;
  EXPECT_EQ(pixel(2, 2), (KtGfxTestColour{255, 255, 255, 255})) << "outside both";
  EXPECT_EQ(pixel(2, 33), (KtGfxTestColour{255, 255, 255, 255})) << "the strip's faded start";
}

INSTANTIATE_TEST_SUITE_P(Modes, SkidMarksOnScreen, ::testing::Values(3, 2), ktGfxEsName);

} // namespace
