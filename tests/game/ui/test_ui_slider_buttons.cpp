// The slider and the slider toggle on drawn elements, driven by touches through the UI input:
// the knob in the middle of the screen, the start marker 700 canvas units left of it, the end
// marker 700 right. Values from drags, the frames a drag reports, the toggle's moves and how a
// released toggle settles.
#include "ui/controls/ui_basic_controls.h"
#include "ui/controls/ui_slider_buttons.h"
#include "ui_gl_screen.h"

#include "base/text/kt_hash.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {
constexpr uint8_t kSliderId = 21;

class UiSliderButtons : public UiGlScreen {
protected:
  void SetUp() override {
    UiGlScreen::SetUp();
    if (HasFatalFailure()) return;
    input.setNumber("ui.slider_toggle.transition_time", "1.0");
    UiButtonSliderToggle::loadTweakables();
    loadElements(w.elementPackage(kUiGlGeneric, {quad(7), quad(8, -700), quad(9, 700), quad(10, 0, 0)}));
    knob = &control<UiControlMatrix>(7);
    start = &control<UiControlNode>(8);
    end = &control<UiControlNode>(9);
    frame();
    // the markers' screen x, near enough: 700 canvas units either side of the centre, the
    // package's root 3 units right, where the UI camera draws 1280 x 16/9 units across
    s = 0.5f + (3.0f - 700.0f) / (1280.0f * 1.7777778f);
    e = 0.5f + (3.0f + 700.0f) / (1280.0f * 1.7777778f);
  }
  // Binds the three children under their package names.
  template <class Control>
  void bindParts(Control& control) {
    control.registerChild(KtHash::djb2("slider"), knob);
    control.registerChild(KtHash::djb2("slider_start"), start);
    control.registerChild(KtHash::djb2("slider_end"), end);
  }
  // A frame a character: k down on the knob (0.5), o down off it (0.1, 0.1), < and > pan to
  // the screen's left and right edges, h a held frame, e lifts, '.' nothing. Each frame's
  // answer: '#' the id, '.' -1. A touch put down reaches the buttons a frame later.
  std::string play(UiButton& button, const char* script) {
    std::string out;
    for (const char* c = script; *c != 0; ++c) {
      if (*c == 'k') input.down(0.5f, 0.5f);
      if (*c == 'o') input.down(0.1f, 0.1f);
      if (*c == '<') input.move(0.02f, 0.5f);
      if (*c == '>') input.move(0.98f, 0.5f);
      if (*c == 'e') input.up();
      frame(*c == 'h' ? 0.5f : UiTestScreen::kStep);
      out += button.update() == kSliderId ? '#' : '.';
    }
    return out;
  }

  UiControl* knob = nullptr;
  UiControl* start = nullptr;
  UiControl* end = nullptr;
  float s = 0.0f, e = 0.0f;
};
} // namespace

// Dragging past the end marker gives 1, before the start 0; a drag reports the id on every frame
// from the touch down on the knob to the release, and a touch begun off the knob nothing.
TEST_P(UiSliderButtons, ASliderDragGivesItsValueAndReportsEveryFrameOfADragOnTheKnob) {
  auto& slider = control<UiControlButtonSlider>(10);
  bindParts(slider);
  UiButtonSlider button(nullptr, kSliderId, "lng_volume", "Slider.Knob");
  button.setValue(0.5f);
  button.setControl(&slider);
  const struct {
    const char* script;
    const char* answers;
    float value;
  } drags[] = {{"k.>.e", ".####", 1.0f}, {"k.<.e", ".####", 0.0f}, {"o.>.e", ".....", 0.0f}};
  for (const auto& drag : drags) {
    input.settle();
    EXPECT_EQ(play(button, drag.script), drag.answers) << drag.script;
    EXPECT_FLOAT_EQ(button.getValue(), drag.value) << drag.script;
  }
  button.setEnabled(false);
  input.settle();
  EXPECT_EQ(play(button, "k.>.e"), ".....") << "a disabled slider is silent";
  EXPECT_FLOAT_EQ(button.getValue(), 0.0f);

  float value = 0.0f;
  ASSERT_TRUE(uiSliderValueOfDrag(start, end, s + 0.25f * (e - s), value));
  EXPECT_NEAR(value, 0.25f, 2e-3f);
  KtCaptureLog log;
  value = 0.3f;
  EXPECT_FALSE(uiSliderValueOfDrag(start, start, 0.5f, value)) << "markers at one x";
  EXPECT_EQ(value, 0.3f) << "the value stays";
  EXPECT_TRUE(log.contains("same x")) << log.text();
  button.setControl(nullptr);
}

// At rest on, a tap reports the id once and moves the knob off over T (position 1 - t / T),
// ending at rest off; a second tap half-way reverses from the same position.
TEST_P(UiSliderButtons, ATappedToggleMovesOverTheTransitionAndASecondTapReverses) {
  auto& slider = control<UiControlButtonSliderToggle>(10);
  bindParts(slider);
  UiButtonSliderToggle toggle(nullptr, kSliderId, "Slider.Knob", "lng_off", "lng_on");
  toggle.setControl(&slider);
  EXPECT_EQ(toggle.getState(), UiButtonSliderToggle::kUnset);
  toggle.animate(0.5f);
  EXPECT_EQ(toggle.getPosition(), 0.0f) << "unset: nothing moves";
  toggle.setOn(true);
  input.settle();
  EXPECT_EQ(play(toggle, "ke"), ".#") << "the id once, on the tap";
  EXPECT_EQ(toggle.getState(), UiButtonSliderToggle::kMovingOff);
  EXPECT_FALSE(toggle.isOn());
  toggle.animate(0.25f);
  EXPECT_FLOAT_EQ(toggle.getPosition(), 0.75f);
  toggle.animate(0.25f);
  EXPECT_FLOAT_EQ(toggle.getPosition(), 0.5f);
  input.settle();
  EXPECT_EQ(play(toggle, "ke"), ".#");
  EXPECT_EQ(toggle.getState(), UiButtonSliderToggle::kMovingOn);
  EXPECT_TRUE(toggle.isOn());
  toggle.animate(0.0f);
  EXPECT_FLOAT_EQ(toggle.getPosition(), 0.5f) << "reversing keeps the knob where it was";
  toggle.animate(0.25f);
  EXPECT_FLOAT_EQ(toggle.getPosition(), 0.75f);
  toggle.animate(0.3f);
  EXPECT_EQ(toggle.getState(), UiButtonSliderToggle::kOn);
  EXPECT_EQ(toggle.getPosition(), 1.0f);
  toggle.setControl(nullptr);
}

// A knob held, then let go, settles by where it is: at 0.5 or above on (the timer where that
// position is on the way), below off; at an end at rest. The id comes when it settles.
TEST_P(UiSliderButtons, AReleasedToggleSettlesOnFromHalfWayAndOffBelow) {
  auto& slider = control<UiControlButtonSliderToggle>(10);
  bindParts(slider);
  const struct {
    float position;
    int32_t state;
    float timer;
  } cases[] = {{0.7f, UiButtonSliderToggle::kMovingOn, 0.7f},
               {0.5f, UiButtonSliderToggle::kMovingOn, 0.5f},
               {0.49f, UiButtonSliderToggle::kMovingOff, 0.51f},
               {1.0f, UiButtonSliderToggle::kOn, 0.0f},
               {0.0f, UiButtonSliderToggle::kOff, 0.0f}};
  for (const auto& c : cases) {
    UiButtonSliderToggle toggle(nullptr, kSliderId, "Slider.Knob", "lng_off", "lng_on");
    toggle.setControl(&slider);
    toggle.setOn(false);
    toggle.setPosition(c.position);
    input.settle();
    EXPECT_EQ(play(toggle, "kh"), ".#") << c.position << ": held on the knob, a drag";
    EXPECT_EQ(toggle.getState(), UiButtonSliderToggle::kDragged);
    EXPECT_EQ(play(toggle, "e."), ".#") << c.position << ": let go, then settled";
    EXPECT_EQ(toggle.getState(), c.state) << c.position;
    EXPECT_NEAR(toggle.getTimer(), c.timer, 1e-5f) << c.position;
    toggle.setControl(nullptr);
  }
}

// A drag of the knob to 70% of the track gives position 0.7 and settles on.
TEST_P(UiSliderButtons, AToggleDraggedToSeventyPercentSettlesOn) {
  auto& slider = control<UiControlButtonSliderToggle>(10);
  bindParts(slider);
  UiButtonSliderToggle toggle(nullptr, kSliderId, "Slider.Knob", "lng_off", "lng_on");
  toggle.setControl(&slider);
  toggle.setOn(false);
  input.settle();
  input.down(0.5f, 0.5f);
  frame();
  EXPECT_EQ(toggle.update(), -1) << "down on the knob: pressed, nothing yet";
  input.move(s + 0.7f * (e - s), 0.5f);
  frame();
  EXPECT_EQ(toggle.update(), kSliderId);
  EXPECT_NEAR(toggle.getPosition(), 0.7f, 2e-3f);
  input.up();
  frame();
  (void)toggle.update();
  frame();
  EXPECT_EQ(toggle.update(), kSliderId) << "settled";
  EXPECT_EQ(toggle.getState(), UiButtonSliderToggle::kMovingOn);
  EXPECT_NEAR(toggle.getTimer(), toggle.getPosition(), 1e-6f) << "the timer where 0.7 is on the way";
  toggle.setControl(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Es3, UiSliderButtons, ::testing::Values(3), ktGfxEsName);
