// Buttons: touch scripts through the UI input turned into presses, the denied cue of a disabled
// button, automation steps, and the binding of a button to its control.
#include "ui/controls/ui_button.h"

#include "framework/game_services.h"
#include "ui/framework/ui_page.h"
#include "ui/system/ui_automation.h"
#include "ui_test_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// A press is reported as this id and no press as -1, so the tests compare update() with both.
constexpr uint8_t kButtonId = 42;
// Counted after each touch script, to tell a refused press from one that was never noticed.
constexpr int32_t kDeniedCue = 266;

// A button control whose element is the left half of the screen; it records what it is handed.
class HalfScreenButton : public UiControlButton {
public:
  HalfScreenButton() : UiControlButton(nullptr) {}
  // Height is ignored. The scripts touch at x 0.25, inside, and 0.75, outside; 0.5 itself counts
  // as outside.
  bool hitTest(float x, float) const override { return x < 0.5f; }
  void setText(const char* key, bool localise) override { text = key, localised = localise; }
  void setDrawLayer(int32_t layer) override { drawLayer = layer; }
  // Keeps the pointer it is handed, which is enough here because the tests pass string literals.
  const char* text = nullptr;
  bool localised = false;
  // Stays -1 until a layer is handed over, so a test can tell "never told" from any real layer.
  int32_t drawLayer = -1;
};

class UiButtonTest : public ::testing::Test {
protected:
  // The automation test pushes a page onto the shared history, which must not reach the next test.
  void TearDown() override { MenuPageHistory::instance().reset(); }
  // A frame a character: b down on the button (x 0.25), o down off it (0.75), m moves off it,
  // n moves onto it, e lifts, '.' nothing. Each frame's answer: '#' the id, 's' -1 with the
  // control selected, '.' -1 unselected.
  std::string play(UiButton& button, const char* script, bool held = false) {
    std::string out;
    for (const char* c = script; *c != 0; ++c) {
      if (*c == 'b' || *c == 'o') screen.down(*c == 'b' ? 0.25f : 0.75f, 0.5f);
      if (*c == 'm' || *c == 'n') screen.move(*c == 'm' ? 0.75f : 0.25f, 0.5f);
      if (*c == 'e') screen.up();
      // The touch event is queued first, the frame passes it through the input, and the button is
      // asked last. In another order each answer would belong to the frame before.
      screen.frame();
      const int32_t result = held ? button.updateHeld() : button.update();
      // An id other than kButtonId gives '?', which no expected string contains, so a wrong id
      // fails the comparison.
      out += result == kButtonId ? '#' : (result != -1 ? '?' : (control.isSelected() ? 's' : '.'));
    }
    return out;
  }

  // Declared before the control, so it is built first and destroyed last.
  UiTestScreen screen;
  HalfScreenButton control;
};
} // namespace

TEST_F(UiButtonTest, TouchScriptsFireOnlyOnAReleaseThatBeganOverTheButton) {
  const struct Case {
    const char* name;
    const char* script;
    bool enabled;
    bool held;
    const char* answers;
    uint32_t denied;
  } cases[] = {
      {"a tap: selected while down, the id on the release", "b.e", true, false, ".s#", 0},
      {"a disabled tap: never selected, the denied cue on the release", "b.e", false, false, "...", 1},
      {"down, pan off, release", "b.me", true, false, ".s..", 0},
      {"down off the button, pan onto it, release", "o.ne", true, false, "....", 0},
      {"released after a hold", "b......e", true, false, ".ssssss#", 0},
      {"held: the id every frame down to the release", "b..e", true, true, ".###", 0},
      {"held and disabled: one denied cue per press", "b..e", false, true, "....", 1},
      {"held, then panned off", "b.m.e", true, true, ".#...", 0},
  };
  for (const Case& c : cases) {
    UiButton button(nullptr, kButtonId);
    button.setControl(&control);
    button.setEnabled(c.enabled);
    // A tap "b.e" reads ".s#": nothing yet on the frame of the touch, selected on the next, and
    // the id on the frame of the lift. After panning off, "b.me" reads ".s..": the selection goes
    // and the lift gives nothing.
    EXPECT_EQ(play(button, c.script, c.held), c.answers) << c.name;
    EXPECT_FALSE(control.isSelected()) << c.name << ": the control ends unselected";
    EXPECT_EQ(screen.cuesPlayed(kDeniedCue), c.denied) << c.name;
    // The control outlives the button of this case, so it must let go of its pointer before the
    // button is destroyed.
    button.setControl(nullptr);
    screen.settle();
  }
}

TEST_F(UiButtonTest, AHiddenOrUnboundButtonNeverFiresNorPlaysACue) {
  UiButton unbound(nullptr, kButtonId);
  EXPECT_EQ(play(unbound, "b.e"), "...");
  UiButton hidden(nullptr, kButtonId);
  hidden.setControl(&control);
  hidden.setShown(false);
  // A disabled button that is shown plays the denied cue on a tap, so a count of 0 below proves
  // that being hidden takes precedence.
  hidden.setEnabled(false);
  screen.settle();
  EXPECT_EQ(play(hidden, "b.e"), "...");
  EXPECT_EQ(screen.cuesPlayed(kDeniedCue), 0u);
  hidden.setControl(nullptr);
}

TEST_F(UiButtonTest, AnAutomationStepFiresUpdateWithoutATouchButNotUpdateHeld) {
  // The page is given the address of the name; static storage keeps it valid for as long as the
  // page lives.
  static const UiPageName name{"mp_test", 0};
  UiPage page(nullptr, nullptr, &name);
  UiButton button(&page, kButtonId);
  button.setControl(&control);
  // The walk has drawn the step that presses this button on menu page 3, which is up.
  (void)MenuPageHistory::instance().pushPage(3);
  UiAutomation automation;  // off: no log is opened
  // Switched on by hand after construction, which skips the opening of the log.
  automation.running = true;
  // This step is not in the script's table. chosen simply points at it, so it has to stay alive
  // while the automation may read it.
  UiAutomationStep step;
  step.menuPage = 3, step.pageName = "mp_test", step.buttonId = kButtonId;
  automation.chosen = &step, automation.pending = true;
  // Asked before update(), which uses the step up. The press that follows shows that the held path
  // left it pending.
  EXPECT_EQ(button.updateHeld(), -1) << "held buttons ignore automation";
  EXPECT_EQ(button.update(), kButtonId);
  EXPECT_EQ(button.update(), -1) << "the step is used once";
  // Armed again for a different id: the page and the name still match, and the button number alone
  // must hold it back.
  step.buttonId = kButtonId + 1, automation.pending = true;
  EXPECT_EQ(button.update(), -1) << "another button's step";
  button.setControl(nullptr);
}

TEST_F(UiButtonTest, BindingHandsTheStoredPropertiesToTheControl) {
  UiButton button(nullptr, kButtonId, "lng_ok", true);
  // Set while no control is bound, so the button has to store it and hand it over later.
  button.setShown(false);
  button.setControl(&control);
  EXPECT_EQ(control.getButton(), &button);
  EXPECT_EQ(control.getShown(), 0);
  EXPECT_STREQ(control.text, "lng_ok");
  EXPECT_TRUE(control.localised);
  EXPECT_EQ(control.drawLayer, -1) << "layer 255 leaves the package's layer alone";
  // 12 is a real layer, unlike the default 255, so it is passed on at once.
  button.setDrawLayer(12);
  EXPECT_EQ(control.drawLayer, 12) << "a bound control hears each change";
  button.setShown(true);
  EXPECT_EQ(control.getShown(), 1);

  HalfScreenButton second;
  button.setControl(&second);
  EXPECT_EQ(control.getButton(), nullptr) << "the old control is released";
  // The new control gets the stored layer as it is bound, without another setDrawLayer.
  EXPECT_EQ(second.drawLayer, 12);
  // second is declared after button and is destroyed first, so the binding has to end here.
  button.setControl(nullptr);
}

TEST_F(UiButtonTest, RebindingAUsedControlLeavesTheNewBindingIntact) {
  UiButton first(nullptr, 1), second(nullptr, 2);
  first.setControl(&control);
  // Takes the control over from first without telling it, so for a while both buttons point at the
  // same control.
  second.setControl(&control);
  EXPECT_EQ(control.getButton(), &second);
  EXPECT_EQ(first.getControl(), &control) << "the first keeps its pointer";
  // The release must clear the control's button pointer only if it still names this button.
  // Clearing it regardless would cut off second, which is bound now.
  first.setControl(nullptr);
  EXPECT_EQ(control.getButton(), &second) << "its release does not undo the new binding";
  second.setControl(nullptr);
  EXPECT_EQ(control.getButton(), nullptr);
}

TEST_F(UiButtonTest, TheTypeRecordAndTheHooksAnswerTheirDefaults) {
  UiButton button(nullptr, kButtonId);
  EXPECT_STREQ(button.getType()->shortName, "UiButton");
  // -1 stands for no pose, as it does for the animation frame of the controls.
  EXPECT_EQ(button.getTextureFrame(), -1.0f);
  // The layer that is never passed on to a control is still what the button reports.
  EXPECT_EQ(button.getDrawLayer(), UiButton::kKeepLayer);
  EXPECT_EQ(button.getCurrentOption(), nullptr);
  EXPECT_EQ(button.onPressed(), kButtonId);
}
