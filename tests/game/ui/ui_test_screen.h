// A game UI to drive from a test, without a window: the UI system with its input over an input
// system of its own and the touch thresholds loaded, a finger to put down, move and lift at
// screen points (0..1, y down), frame stepping, and the sound cues counted. Buttons and pages
// made by a test find this input through the UI system, as they do in the game.
//
//   UiTestScreen screen;
//   UiButton button(nullptr, 7);
//   button.setControl(&control);
//   screen.down(0.25f, 0.5f);
//   screen.frame();             // the touch reaches the input
//   screen.up();
//   screen.frame();
//   EXPECT_EQ(button.update(), 7);
//
// Pages, packages and the engine UI are not set up: a test that needs them initialises `ui`
// over its own modules. Nothing is drawn, so nothing is read back.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "logic/input/kt_input_system.h"
#include "platform/ios/kt_touch_event_buffer.h"
#include "support/kt_failing_pool.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_system.h"

#include "ui_test_cue_player.h"

#include <gtest/gtest.h>

#include <memory>

class UiTestScreen {
public:
  static constexpr float kStep = 0.1f;  // seconds a frame
  // The gesture thresholds: held after 0.45 s, a pan past 0.1 of the screen, 0.25 s for a double tap.
  UiTestScreen() {
    values = std::make_unique<GameValueDatabase>(&pool, nullptr);
    setNumber("ui.input.trans_to_held", "0.45");
    setNumber("ui.input.trans_to_pan", "0.1");
    setNumber("ui.input.wait_to_double_tap", "0.25");
    KtTouchEventBuffer::instance().reset();
    KtTouchEventBuffer::instance().setEnabled(true);
    ui.getInput().attach(nullptr, &inputSystem);
    ui.getInput().loadTweakables();
    cues.attach(&sound);
  }
  ~UiTestScreen() {
    KtTouchEventBuffer::instance().reset();
    values.reset();
  }
  UiTestScreen(const UiTestScreen&) = delete;
  UiTestScreen& operator=(const UiTestScreen&) = delete;

  UiInput& input() { return ui.getInput(); }
  // The finger's events, handed to the input by the next frame.
  void down(float x, float y, intptr_t finger = 1) { touch(KtTouchEvent::kBegan, x, y, finger); }
  void move(float x, float y, intptr_t finger = 1) { touch(KtTouchEvent::kMoved, x, y, finger); }
  void up(intptr_t finger = 1) { touch(KtTouchEvent::kEnded, m_x, m_y, finger); }
  // One frame: the touches since the last one, then the input's step (the whole system's when
  // it was initialised).
  void frame(float dt = kStep) {
    KtTouchEventBuffer::instance().swapFrame();
    if (initialised) {
      EXPECT_EQ(ui.update(dt), 0);
    } else {
      ui.getInput().update(dt);
    }
  }
  // Frames enough for any gesture state to settle (no double tap carries over).
  void settle() {
    for (int i = 0; i < 4; ++i) frame(0.5f);
    ui.getInput().resetTouches();
  }
  // Posts of the cue since the last call with the same cue.
  uint32_t cuesPlayed(int32_t cue) {
    uint32_t count = 0;
    for (; m_cueMark < sound.getCallCount(); ++m_cueMark)
      if (sound.getCall(m_cueMark)->call == UiTestCuePlayer::Call::Post && sound.getCall(m_cueMark)->events[0] == cue) ++count;
    return count;
  }
  void setNumber(const char* name, const char* text) {
    ASSERT_EQ(values->setValue(GameValueDatabase::hashName(name), GameValueCode::kFloat, text, GameValueDatabase::kDynamic), 0);
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  std::unique_ptr<GameValueDatabase> values;
  KtFailingPool inputPool{KtMemorySystem::getDefault()};
  KtInputSystem inputSystem{&inputPool};
  UiSystem ui;
  bool initialised = false;  // set by a test that ran ui.initialise()
  UiTestCuePlayer sound;
  UiAudioCues cues;

private:
  void touch(uint32_t phase, float x, float y, intptr_t finger) {
    KtTouchEvent event;
    event.x = m_x = x, event.y = m_y = y, event.phase = phase, event.identity = finger;
    ASSERT_TRUE(KtTouchEventBuffer::instance().append(event));
  }
  float m_x = 0.0f;
  float m_y = 0.0f;
  uint32_t m_cueMark = 0;
};
