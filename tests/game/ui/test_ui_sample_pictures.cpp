// The sample data's pictures (the square, type and materials the HUD draws with) through the UI
// renderer on the real device, read back: a flat colour, white under an override's tint, a
// game texture a control names over the material's own, and a clear picture that draws nothing.
#include "kt_ui_picture_builder.h"  // from tools/
#include "ui/controls/ui_basic_controls.h"
#include "ui_gl_screen.h"

#include <gtest/gtest.h>

namespace {
constexpr uint64_t kPictureType = 0x7B01, kPictureWhite = 0x7B02, kPictureVertices = 0x7B03, kPictureIndices = 0x7B04;
// per colour: material 0x7B10 + i, mesh group 0x7B20 + i, model 0x7B30 + i
enum PictureColour : uint64_t { kPictureMagenta, kPictureOpaqueWhite, kPictureClear, kPictureColours };
constexpr float kPictureRgba[kPictureColours][4] = {{0.85f, 0.1f, 0.75f, 1}, {1, 1, 1, 1}, {1, 1, 1, 0}};
uint64_t pictureModel(PictureColour c) { return 0x7B30 + c; }

bool near(const KtGfxTestColour& a, const KtGfxTestColour& b) {
  const auto close = [](uint8_t x, uint8_t y) { return (x > y ? x - y : y - x) <= 16; };
  return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

class UiSamplePictures : public UiGlScreen {
protected:
  void SetUp() override {
    UiGlScreen::SetUp();
    if (HasFatalFailure()) return;
    // The fixture has no UI camera: its canvas (1280 x 720 from the bottom left) fills the screen.
    ASSERT_EQ(load(ktUiPictureType("gl_Position = vec4(p.x / 640.0 - 1.0, p.y / 360.0 - 1.0, 0.0, 1.0);"), kPictureType), 0);
    const KtTextureSource white = ktUiPictureWhite();
    KtGfxTexture2DDesc desc;
    desc.width = white.width, desc.height = white.height, desc.levelCount = 1, desc.format = white.format;
    KtGfxInitialData texels;
    texels.data = white.data.data();
    KtGfxTexture2D* texture = device->createTexture2D(&desc, &texels);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(registry->add(kPictureWhite, ktPoolNew<KtRnTexture2DResource>(&pool, &pool, texture)), 0);
    addSquare();
    if (HasFatalFailure()) return;
    for (uint64_t c = 0; c < kPictureColours; ++c) {
      ASSERT_EQ(make(ktUiPictureMaterial(kPictureType, kPictureWhite, kPictureRgba[c]), 0x7B10 + c), 0);
      ASSERT_EQ(makeGroup(ktUiPictureGroup(0x7B10 + c, kPictureVertices, kPictureIndices), 0x7B20 + c), 0);
      KtModelSource model;
      model.nodes = {{"picture", -1}};
      model.distances = {100.0f};
      model.grid = {0x7B20 + c};
      const std::vector<uint8_t> bytes = model.bytes(), blob = KtModelSource::blob();
      ASSERT_EQ(registry->createResource(bytes.data(), uint32_t(bytes.size()), {blob.data(), uint32_t(blob.size())},
                                         pictureModel(PictureColour(c)), nullptr, true),
                0);
    }
  }
  void destroyResources() override {
    for (uint64_t c = kPictureColours; c-- > 0;)
      for (uint64_t id : {pictureModel(PictureColour(c)), 0x7B20 + c, 0x7B10 + c})
        if (registry->findById(id) != nullptr) {
          EXPECT_EQ(registry->destroyResource(id), 0) << id;
        }
    for (uint64_t id : {kPictureIndices, kPictureVertices, kPictureWhite, kPictureType})
      if (registry->findById(id) != nullptr) {
        EXPECT_EQ(registry->destroyResource(id), 0) << id;
      }
  }
  // The square's buffers on the device, as the sample's vertex and index assets hold them.
  void addSquare() {
    const KtIndexBufferSource indices = ktUiPictureIndices();
    KtGfxInitialData vertexData, indexData;
    vertexData.data = kKtUiPictureCorners;
    indexData.data = indices.data.data();
    KtGfxVertexBufferDesc vertexDesc;
    vertexDesc.byteSize = sizeof(kKtUiPictureCorners);
    KtGfxIndexBufferDesc indexDesc;
    indexDesc.byteSize = uint32_t(indices.data.size());
    indexDesc.indexFormat = kGfxIndex16;
    auto* square = ktPoolNew<KtRnVertexBufferResource>(&pool, &pool, &pool);
    ASSERT_NE(square, nullptr);
    const KtRnVertexBufferResource::StreamPair stream[1] = {{12, 0}};
    const uint32_t layout[1] = {1};
    ASSERT_EQ(square->setStreams(stream, 1, layout, 1), 0);
    square->setBuffers(device->createVertexBuffer(&vertexDesc, &vertexData), nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(registry->add(kPictureVertices, square), 0);
    KtGfxIndexBuffer* buffer = device->createIndexBuffer(&indexDesc, &indexData);
    ASSERT_EQ(registry->add(kPictureIndices, ktPoolNew<KtRnIndexBufferResource>(&pool, &pool, buffer, nullptr, 0u)), 0);
  }
  // A picture of the colour filling a quarter of the screen: x and y -1 or 1 pick the quarter (y 1 the upper).
  uint32_t quarter(uint32_t elementId, float x, float y, PictureColour colour) {
    return ktUiPictureElement(w, "picture" + std::to_string(elementId), elementId, 0.32f * x, 0.18f * y, 0.6f, 0.33f,
                              pictureModel(colour), {{"ePass.passId", "2d"}});
  }
};
} // namespace

TEST_P(UiSamplePictures, APictureShowsItsColourTimesItsTintOrTheGameTextureItsControlNames) {
  files["photo.vyr"] = uiTestNativeTexture(0xFF00FF00u);  // blue, green, red, alpha
  loadElements(w.elementPackage(kUiGlGeneric,
                                {quarter(7, -1, 1, kPictureMagenta), quarter(8, 1, 1, kPictureOpaqueWhite), quarter(9, -1, -1, kPictureOpaqueWhite),
                                 quarter(10, 1, -1, kPictureClear)},
                                {tintedOverride("Tinted", 0, 128, 255), overrideOf("Photo"), overrideOf("Silhouette.Perk")}));
  control<UiControlTexture>(8).setOverrideName("Tinted");
  auto& photo = control<UiControlTexture>(9);
  photo.setOverrideName("Photo");
  photo.setTextureParams("Silhouette.Perk", "ui//perks//", "photo.tga");
  const struct {
    float x, y;
    KtGfxTestColour colour;
    const char* what;
  } expected[] = {{0.25f, 0.25f, {217, 26, 191, 255}, "the material's colour"},
                  {0.75f, 0.25f, {0, 128, 255, 255}, "white under the override's tint"},
                  {0.25f, 0.75f, {0, 255, 0, 255}, "the control's game texture"},
                  {0.75f, 0.75f, {64, 64, 64, 255}, "nothing over the clear"},
                  {0.5f, 0.5f, {64, 64, 64, 255}, "nothing between the pictures"}};
  ASSERT_TRUE(frameUntil([&] { return near(colourAt(0.25f, 0.75f), expected[2].colour); }))
      << colourAt(0.25f, 0.75f) << ": the picture loads";
  for (const auto& e : expected) EXPECT_TRUE(near(colourAt(e.x, e.y), e.colour)) << e.what << ": " << colourAt(e.x, e.y);
  EXPECT_EQ(device->gl().errors(), 0u);
}

// A hidden control's picture is not drawn; shown again, it is.
TEST_P(UiSamplePictures, AHiddenControlsPictureIsNotDrawn) {
  loadElements(w.elementPackage(kUiGlGeneric, {quarter(7, -1, 1, kPictureMagenta)}));
  auto& panel = control<UiControlTexture>(7);
  const KtGfxTestColour magenta{217, 26, 191, 255}, grey{64, 64, 64, 255};
  for (const uint8_t shown : {1, 0, 1}) {
    panel.setShown(shown);
    frame();
    EXPECT_TRUE(near(colourAt(0.25f, 0.25f), shown != 0 ? magenta : grey)) << int(shown) << ": " << colourAt(0.25f, 0.25f);
  }
}

INSTANTIATE_TEST_SUITE_P(Es3, UiSamplePictures, ::testing::Values(3), ktGfxEsName);
