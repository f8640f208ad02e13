// Buttons: touch scripts through the UI input turned into presses, the denied cue of a disabled
// button, automation steps, and the binding of a button to its control.
#include "ui/controls/ui_button.h"

#include "base/core/memory/kt_memory_system.h"
#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/ui_audio_cues.h"
#include "framework/game_service_stand_ins.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "logic/input/kt_input_system.h"
#include "platform/ios/kt_touch_event_buffer.h"
#include "support/kt_failing_pool.h"
#include "ui/framework/ui_page.h"
#include "ui/system/ui_input.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
constexpr uint8_t kId = 42;

// A button control whose element is the left half of the screen; it records what it is handed.
class HalfScreenButton : public UiControlButton {
public:
  HalfScreenButton() : UiControlButton(nullptr) {}
  bool hitTest(float x, float) const override { return x < 0.5f; }
  void setText(const char* key, bool localise) override { text = key, localised = localise; }
  void setDrawLayer(int32_t layer) override { drawLayer = layer; }
  const char* text = nullptr;
  bool localised = false;
  int32_t drawLayer = -1;
};

class UiButtonTest : public ::testing::Test {
protected:
  void SetUp() override {
    db = std::make_unique<GameValueDatabase>(&pool, nullptr);
    setValue("ui.input.trans_to_held", "0.45");
    setValue("ui.input.trans_to_pan", "0.1");
    setValue("ui.input.wait_to_double_tap", "0.25");
    KtTouchEventBuffer::instance().reset();
    KtTouchEventBuffer::instance().setEnabled(true);
    input.attach(nullptr, &system);
    input.loadTweakables();
    cues.attach(&player);
  }
  void TearDown() override {
    KtTouchEventBuffer::instance().reset();
    UiAutomation::s_running = false;
    UiAutomation::s_scriptedButton = -1;
    db.reset();
  }
  void setValue(const char* name, const char* text) {
    ASSERT_EQ(db->setValue(GameValueDatabase::hashName(name), GameValueCode::kFloat, text, GameValueDatabase::kDynamic), 0);
  }
  void touch(uint32_t phase, float x) {
    KtTouchEvent event;
    event.x = x, event.y = 0.5f, event.phase = phase, event.identity = 1;
    ASSERT_TRUE(KtTouchEventBuffer::instance().append(event));
  }
  // A frame a character: b down on the button (x 0.25), o down off it (0.75), m moves off it,
  // n moves onto it, e lifts, '.' nothing. Each frame's answer: '#' the id, 's' -1 with the
  // control selected, '.' -1 unselected.
  std::string play(UiButton& button, const char* script, bool held = false) {
    std::string out;
    for (const char* c = script; *c != 0; ++c) {
      if (*c == 'b' || *c == 'o') touch(KtTouchEvent::kBegan, *c == 'b' ? 0.25f : 0.75f);
      if (*c == 'm' || *c == 'n') touch(KtTouchEvent::kMoved, *c == 'm' ? 0.75f : 0.25f);
      if (*c == 'e') touch(KtTouchEvent::kEnded, 0.25f);
      KtTouchEventBuffer::instance().swapFrame();
      input.update(0.1f);
      const int32_t result = held ? button.updateHeld(input) : button.update(input);
      out += result == kId ? '#' : (result != -1 ? '?' : (control.isSelected() ? 's' : '.'));
    }
    return out;
  }
  uint32_t deniedCues() const {
    uint32_t count = 0;
    for (uint32_t i = 0; i < player.getCallCount(); ++i)
      if (player.getCall(i)->call == AudioEventPlayer::Call::Post && player.getCall(i)->events[0] == 266) ++count;
    return count;
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  std::unique_ptr<GameValueDatabase> db;
  KtFailingPool inputPool{KtMemorySystem::getDefault()};
  KtInputSystem system{&inputPool};
  UiInput input;
  AudioEventPlayer player;
  UiAudioCues cues;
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
    UiButton button(nullptr, kId);
    button.setControl(&control);
    button.setEnabled(c.enabled);
    input.resetTouches();
    const uint32_t deniedBefore = deniedCues();
    EXPECT_EQ(play(button, c.script, c.held), c.answers) << c.name;
    EXPECT_FALSE(control.isSelected()) << c.name << ": the control ends unselected";
    EXPECT_EQ(deniedCues() - deniedBefore, c.denied) << c.name;
    button.setControl(nullptr);
    for (int i = 0; i < 4; ++i) KtTouchEventBuffer::instance().swapFrame(), input.update(0.5f);  // no double tap carries over
  }
}

TEST_F(UiButtonTest, AHiddenOrUnboundButtonNeverFiresNorPlaysACue) {
  UiButton unbound(nullptr, kId);
  EXPECT_EQ(play(unbound, "b.e"), "...");
  UiButton hidden(nullptr, kId);
  hidden.setControl(&control);
  hidden.setShown(false);
  hidden.setEnabled(false);
  input.resetTouches();
  EXPECT_EQ(play(hidden, "b.e"), "...");
  EXPECT_EQ(deniedCues(), 0u);
  hidden.setControl(nullptr);
}

TEST_F(UiButtonTest, AnAutomationStepFiresUpdateWithoutATouchButNotUpdateHeld) {
  static const UiPageName name{"mp_test", 0};
  UiPage page(nullptr, nullptr, &name);
  UiButton button(&page, kId);
  button.setControl(&control);
  UiAutomation::s_running = true;
  UiAutomation::s_scriptedPage = "mp_test";
  UiAutomation::s_scriptedButton = kId;
  EXPECT_EQ(button.updateHeld(input), -1) << "held buttons ignore automation";
  EXPECT_EQ(button.update(input), kId);
  EXPECT_EQ(button.update(input), -1) << "the step is used once";
  UiAutomation::s_scriptedButton = kId + 1;
  EXPECT_EQ(button.update(input), -1) << "another button's step";
  button.setControl(nullptr);
}

TEST_F(UiButtonTest, BindingHandsTheStoredPropertiesToTheControl) {
  UiButton button(nullptr, kId, "lng_ok", true);
  button.setShown(false);
  button.setControl(&control);
  EXPECT_EQ(control.getButton(), &button);
  EXPECT_EQ(control.getShown(), 0);
  EXPECT_STREQ(control.text, "lng_ok");
  EXPECT_TRUE(control.localised);
  EXPECT_EQ(control.drawLayer, -1) << "layer 255 leaves the package's layer alone";
  button.setDrawLayer(12);
  EXPECT_EQ(control.drawLayer, 12) << "a bound control hears each change";
  button.setShown(true);
  EXPECT_EQ(control.getShown(), 1);

  HalfScreenButton second;
  button.setControl(&second);
  EXPECT_EQ(control.getButton(), nullptr) << "the old control is released";
  EXPECT_EQ(second.drawLayer, 12);
  button.setControl(nullptr);
}

TEST_F(UiButtonTest, RebindingAUsedControlLeavesTheNewBindingIntact) {
  UiButton first(nullptr, 1), second(nullptr, 2);
  first.setControl(&control);
  second.setControl(&control);
  EXPECT_EQ(control.getButton(), &second);
  EXPECT_EQ(first.getControl(), &control) << "the first keeps its pointer";
  first.setControl(nullptr);
  EXPECT_EQ(control.getButton(), &second) << "its release does not undo the new binding";
  second.setControl(nullptr);
  EXPECT_EQ(control.getButton(), nullptr);
}

TEST_F(UiButtonTest, TheTypeRecordAndTheHooksAnswerTheirDefaults) {
  UiButton button(nullptr, kId);
  EXPECT_STREQ(button.getType()->shortName, "UiButton");
  EXPECT_EQ(button.getTextureFrame(), -1.0f);
  EXPECT_EQ(button.getDrawLayer(), UiButton::kKeepLayer);
  EXPECT_EQ(button.getCurrentOption(), nullptr);
  EXPECT_EQ(button.onPressed(), kId);
}
