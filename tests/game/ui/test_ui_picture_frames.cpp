// Pictures and buttons drawn on the real graphics device and read back: a picture control shows
// its placeholder until the loader has its picture, then the picture, and again after the
// background event released it; a picture that never loads keeps its placeholder; a tap through
// the UI input fires the button whose drawn element it lands on, and a small button only inside
// its hitbox.
#include "ui/controls/ui_basic_controls.h"
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_button_variants.h"
#include "ui_gl_screen.h"

#include "base/text/kt_hash.h"

#include <gtest/gtest.h>

namespace {
const KtGfxTestColour kWhite{255, 255, 255, 255}, kGreen{0, 255, 0, 255}, kGrey{64, 64, 64, 255};

bool same(const KtGfxTestColour& a, const KtGfxTestColour& b) {
  const auto near = [](uint8_t x, uint8_t y) { return (x > y ? x - y : y - x) <= 16; };
  return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b);
}

class UiPictureFrames : public UiGlScreen {
protected:
  // Two pictures side by side, the left one's file there to load (green), the right one's missing.
  void SetUp() override {
    UiGlScreen::SetUp();
    if (HasFatalFailure()) return;
    files["photo.vyr"] = uiTestNativeTexture(0xFF00FF00u);  // blue, green, red, alpha
    loadElements(w.elementPackage(kUiGlGeneric, {quad(7, -320), quad(8, 320)},
                                  {overrideOf("Photo"), overrideOf("Gone"), overrideOf("Silhouette.Perk")}));
    left = &control<UiControlTexture>(7);
    left->setOverrideName("Photo");
    left->setTextureParams("Silhouette.Perk", "ui//perks//", "photo.tga");
    right = &control<UiControlTexture>(8);
    right->setOverrideName("Gone");
    right->setTextureParams("Silhouette.Perk", "ui//perks//", "gone.tga");
  }
  KtGfxTestColour leftPicture() { return colourAt(0.25f, 0.5f); }
  KtGfxTestColour rightPicture() { return colourAt(0.75f, 0.5f); }

  UiControlTexture* left = nullptr;
  UiControlTexture* right = nullptr;
};
} // namespace

TEST_P(UiPictureFrames, APictureShowsItsPlaceholderUntilLoadedAndAMissingOneKeepsIt) {
  frame();
  EXPECT_TRUE(same(leftPicture(), kWhite)) << leftPicture() << ": the placeholder while it loads";
  EXPECT_TRUE(same(rightPicture(), kWhite)) << rightPicture();
  EXPECT_TRUE(same(colourAt(0.5f, 0.1f), kGrey)) << "nothing drawn above the pictures";
  ASSERT_TRUE(frameUntil([&] { return same(leftPicture(), kGreen); })) << leftPicture();
  EXPECT_NE(left->requestTexture(), nullptr);
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_TRUE(same(leftPicture(), kGreen)) << leftPicture();
  EXPECT_TRUE(same(rightPicture(), kWhite)) << rightPicture() << ": a picture that fails keeps the placeholder";
  EXPECT_EQ(device->gl().errors(), 0u);
}

TEST_P(UiPictureFrames, TheBackgroundEventShowsThePlaceholderUntilThePictureReloads) {
  ASSERT_TRUE(frameUntil([&] { return same(leftPicture(), kGreen); })) << leftPicture();
  loader.onLifecycleEvent(3);
  frame(0.0f);
  EXPECT_TRUE(same(leftPicture(), kWhite)) << leftPicture() << ": released, asked again";
  ASSERT_TRUE(frameUntil([&] { return same(leftPicture(), kGreen); })) << leftPicture();
}

// The left picture is a button's control: a tap on it fires, a tap on the right one does not,
// and a finger put down on it and slid off before lifting does not either.
TEST_P(UiPictureFrames, ATapFiresTheButtonWhoseDrawnElementItLandsOn) {
  loadElements(w.elementPackage(kUiGlGeneric, {quad(9, -320, 180)}));
  auto& face = control<UiControlButton>(9);
  UiButton button(nullptr, 42);
  button.setControl(&face);
  frame();
  EXPECT_TRUE(same(colourAt(0.25f, 0.25f), kWhite)) << "the button's quad is drawn where it is hit";
  const struct {
    float x, y, toX;
    int32_t fired;
  } taps[] = {{0.25f, 0.25f, 0.25f, 42}, {0.75f, 0.25f, 0.75f, -1}, {0.25f, 0.25f, 0.75f, -1}};
  for (const auto& tap : taps) {
    input.settle();
    input.down(tap.x, tap.y);
    frame();
    (void)button.update();
    if (tap.toX != tap.x) input.move(tap.toX, tap.y);
    frame();
    (void)button.update();
    input.up();
    frame();
    EXPECT_EQ(button.update(), tap.fired) << tap.x << " to " << tap.toX;
  }
}

// A small button reacts only inside its "hitbox": its own element left, the hitbox's overlapping
// it to the right.
TEST_P(UiPictureFrames, ASmallButtonPressesOnlyInsideItsHitbox) {
  loadElements(w.elementPackage(kUiGlGeneric, {quad(11, -320, 180), quad(12, 0, 180)}));
  auto& small = control<UiControlButtonSmall>(11);
  auto& hitbox = control<UiControl>(12);
  small.registerChild(KtHash::djb2("hitbox"), &hitbox);
  UiButton button(nullptr, 43);
  button.setControl(&small);
  EXPECT_EQ(button.getHitControl(), &hitbox);
  const struct {
    float x;
    int32_t fired;
  } taps[] = {{0.1f, -1}, {0.6f, 43}, {0.4f, 43}};
  for (const auto& tap : taps) {
    input.settle();
    input.down(tap.x, 0.25f);
    frame();
    (void)button.update();
    input.up();
    frame();
    EXPECT_EQ(button.update(), tap.fired) << tap.x;
  }
  button.setControl(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Es3, UiPictureFrames, ::testing::Values(3), ktGfxEsName);
