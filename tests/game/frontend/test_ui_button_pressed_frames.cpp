// The button looks drawn and read back (text, plain, standard, toggle, small, the driver name and
// summary buttons, the help tab): each variant's package is a hit quad on the left and,
// on the right, the children whose element animation shows the pressed look (the fixture's
// tint-by-frame clip). A finger held on the button changes what is drawn over it and lifting it
// gives the released frame back; a disabled button draws the same frame whatever the touches.
#include "overlays/ui_button_help.h"
#include "ui/controls/ui_basic_controls.h"
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_button_variants.h"
#include "ui/controls/ui_driver_buttons.h"
#include "../ui/ui_gl_screen.h"

#include "base/text/kt_hash.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
const KtGfxTestColour kWhite{255, 255, 255, 255};

bool same(const KtGfxTestColour& a, const KtGfxTestColour& b) {
  const auto near = [](uint8_t x, uint8_t y) { return (x > y ? x - y : y - x) <= 16; };
  return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b);
}

// The clip's colour at a frame, as the back buffer holds it.
KtGfxTestColour tintOf(float frame) {
  const KtVector4 t = UiGlClips::tintAt(frame);
  return {uint8_t(t.x * 255.0f), uint8_t(t.y * 255.0f), uint8_t(t.z * 255.0f), 255};
}

class UiButtonPressedFrames : public UiGlScreen {
protected:
  // Where a finger presses (the hit quad) and where the look is read (the pressed children).
  static constexpr float kHitX = 0.25f, kLookX = 0.75f, kY = 0.5f;
  static constexpr float kLeft = -320.0f, kRight = 320.0f;

  // The variant on element `id`, its children named in `pressed` on quads that play the clip at
  // the right, any other children on plain quads at the left (a hitbox among them).
  template <class T>
  T& variant(uint32_t id, const std::vector<const char*>& pressed, const std::vector<const char*>& others = {},
             bool ownPressQuad = false) {
    std::vector<uint32_t> quads = {ownPressQuad ? pressQuad(id, kLeft) : quad(id, kLeft)};
    for (uint32_t i = 0; i < pressed.size(); ++i) quads.push_back(pressQuad(id + 1 + i, kRight));
    for (uint32_t i = 0; i < others.size(); ++i) quads.push_back(quad(id + 20 + i, kLeft));
    loadElements(w.elementPackage(kUiGlGeneric, quads));
    T& made = control<T>(id);
    shownNow = {&made};
    for (uint32_t i = 0; i < pressed.size(); ++i) made.registerChild(KtHash::djb2(pressed[i]), &child(id + 1 + i));
    for (uint32_t i = 0; i < others.size(); ++i) made.registerChild(KtHash::djb2(others[i]), &child(id + 20 + i));
    return made;
  }
  UiControlAnim& child(uint32_t id) {
    UiControlAnim& made = control<UiControlAnim>(id);
    shownNow.push_back(&made);
    return made;
  }
  // Two frames for the touch to reach the input, the button polled as its page polls it, and
  // the frame that shows the result.
  KtGfxTestColour stepAndLook(UiButton& button, float lookX) {
    frame();
    frame();
    (void)button.update();
    frame();
    return colourAt(lookX, kY);
  }
  // The case's controls off the screen, so the next case draws alone.
  void hideCase() {
    for (UiControl* c : shownNow) c->setShown(0);
    frame();
  }
  std::vector<UiControl*> shownNow;
};
} // namespace

TEST_P(UiButtonPressedFrames, EachVariantDrawsItsPressedLookUnderAFingerAndADisabledOneNever) {
  struct Case {
    const char* name;
    std::function<UiControlButton&()> make;
    float lookX;
    float pressedFrame;
    float disabledFrame;  // the plain button holds 0.5 on its children; the others keep their rest frame
  };
  uint32_t next = 100;
  const auto id = [&] { return next += 40; };
  const Case cases[] = {
      {"text", [&]() -> UiControlButton& { return variant<UiControlButtonText>(id(), {}, {}, true); }, kHitX, 0.25f, 0.0f},
      {"plain", [&]() -> UiControlButton& { return variant<UiControlButtonPlain>(id(), {"button_text", "button_object"}); }, kLookX, 0.25f, 0.5f},
      {"standard", [&]() -> UiControlButton& { return variant<UiControlButtonStandard>(id(), {"button_anim", "button_highlight"}); }, kLookX, 0.25f, 0.0f},
      {"toggle", [&]() -> UiControlButton& { return variant<UiControlButtonToggle>(id(), {"button_data"}); }, kLookX, 0.25f, 0.0f},
      {"small", [&]() -> UiControlButton& { return variant<UiControlButtonSmall>(id(), {"press_anim"}, {"hitbox", "material_anim"}); }, kLookX, 1.0f / 6.0f, 0.0f},
      {"driver name", [&]() -> UiControlButton& { return variant<UiControlButtonDriverName>(id(), {"button_anim", "button_object"}); }, kLookX, 1.0f / 6.0f, 0.0f},
      {"driver summary", [&]() -> UiControlButton& { return variant<UiControlButtonDriverSummary>(id(), {"focus_anim", "panel_anim"}); }, kLookX, 1.0f / 6.0f, 0.0f},
      {"help tab", [&]() -> UiControlButton& { return variant<UiControlHelpButton>(id(), {"button_background"}); }, kLookX, 1.0f / 6.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiControlButton& face = c.make();
    UiButton button(nullptr, 7);
    button.setControl(&face);
    input.settle();
    const KtGfxTestColour released = stepAndLook(button, c.lookX);
    EXPECT_TRUE(same(released, kWhite)) << released;
    input.down(kHitX, kY);
    const KtGfxTestColour pressed = stepAndLook(button, c.lookX);
    EXPECT_FALSE(same(pressed, released)) << pressed << " held over the button";
    EXPECT_TRUE(same(pressed, tintOf(c.pressedFrame))) << pressed;
    input.up();
    frame();
    EXPECT_EQ(button.update(), 7) << "the lift fires";
    frame();
    EXPECT_TRUE(same(colourAt(c.lookX, kY), released)) << colourAt(c.lookX, kY) << " released again";

    button.setEnabled(false);
    input.settle();
    const KtGfxTestColour disabled = stepAndLook(button, c.lookX);
    EXPECT_TRUE(same(disabled, tintOf(c.disabledFrame))) << disabled;
    for (const char step : std::string("dmu")) {
      if (step == 'd') input.down(kHitX, kY);
      if (step == 'm') input.move(kHitX + 0.05f, kY);
      if (step == 'u') input.up();
      const KtGfxTestColour now = stepAndLook(button, c.lookX);
      EXPECT_TRUE(same(now, disabled)) << now << " against " << disabled << " at " << step;
    }
    button.setControl(nullptr);
    hideCase();
  }
  EXPECT_EQ(device->gl().errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Es3, UiButtonPressedFrames, ::testing::Values(3), ktGfxEsName);
