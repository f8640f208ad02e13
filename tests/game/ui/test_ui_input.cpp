// UI input: gestures from scripted touch streams, the primary slot, pans, pad actions.
#include "ui/system/ui_input.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/input/game_pad_input_handler.h"
#include "logic/input/kt_input_system.h"
#include "platform/ios/kt_touch_event_buffer.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// Each scripted frame lasts 0.1, so a finger has been down for k * 0.1 in the k-th frame after its
// begin. The thresholds 0.45 and 0.25 lie between multiples of the step, which keeps the expected
// frame independent of rounding.
constexpr float kStep = 0.1f;

// Events go from touch() into the shared buffer, and frame() hands them to the input as one
// update. SetUp leaves the tweakables unloaded because two tests check that state, so a test that
// needs real thresholds must call tweakables() first.
class UiInputTest : public ::testing::Test {
protected:
  void SetUp() override {
    db = std::make_unique<GameValueDatabase>(&pool, nullptr);
    // The buffer is a singleton that outlives the test: events left in it would be read as the
    // next test's touches.
    KtTouchEventBuffer::instance().reset();
    KtTouchEventBuffer::instance().setEnabled(true);
    input.attach(nullptr, &system);
  }
  void TearDown() override {
    KtTouchEventBuffer::instance().reset();
    db.reset();
    // Checked after the database is gone, so a block still live here was never given back to the
    // pool.
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }
  void tweakables(const char* held = "0.45", const char* pan = "0.1", const char* wait = "0.25") {
    set("ui.input.trans_to_held", held);
    set("ui.input.trans_to_pan", pan);
    set("ui.input.wait_to_double_tap", wait);
    // Loading comes after the three values are set, since this call is what passes them on to the
    // input.
    input.loadTweakables();
  }
  void set(const char* name, const char* text) {
    ASSERT_EQ(db->setValue(GameValueDatabase::hashName(name), GameValueCode::kFloat, text, GameValueDatabase::kDynamic), 0);
  }
  void touch(intptr_t id, uint32_t phase, float x, float y) {
    KtTouchEvent event;
    event.x = x, event.y = y, event.phase = phase, event.identity = id;
    // ASSERT_ macros need a function returning void, and a failure leaves this helper but not the
    // test that called it.
    ASSERT_TRUE(KtTouchEventBuffer::instance().append(event));
  }
  void frame(float dt = kStep) {
    KtTouchEventBuffer::instance().swapFrame();
    input.update(dt);
  }
  // One finger (id 1), a frame a character: b began at (0.5, 0.5), m moves to (0.7, 0.5), n to
  // (0.52, 0.5), e ends where it is, x begins and ends in one update, '.' nothing. The answer is
  // slot 0's phase after each frame, as digits.
  std::string play(const std::string& script) {
    std::string phases;
    float x = 0.5f;
    for (char c : script) {
      // The comma keeps both steps under the if: x is set first, then sent. It stays set between
      // frames, so a later 'e' lifts the finger where the last move left it.
      if (c == 'b' || c == 'x') x = 0.5f, touch(1, KtTouchEvent::kBegan, x, 0.5f);
      if (c == 'm' || c == 'n') x = c == 'm' ? 0.7f : 0.52f, touch(1, KtTouchEvent::kMoved, x, 0.5f);
      // A separate test rather than an else, so that 'x' appends its begin above and its end here
      // before the one update.
      if (c == 'e' || c == 'x') touch(1, KtTouchEvent::kEnded, x, 0.5f);
      frame();
      phases += static_cast<char>('0' + input.getTouch(0).phase);
    }
    return phases;
  }

  // Pools are declared before the objects that draw on them, because members are destroyed in
  // reverse order.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  std::unique_ptr<GameValueDatabase> db;
  KtFailingPool inputPool{KtMemorySystem::getDefault()};
  KtInputSystem system{&inputPool};
  UiInput input;
};

TEST_F(UiInputTest, GesturesFollowTheThresholds) {
  // The digits read: 0 nothing yet, 1 pressing, 2 tap, 3 double tap, 4 held, 5 released after a
  // hold, 6 panning, 7 released after a pan. The frame of a begin still shows 0. In "b......e" the
  // fifth frame after the begin reaches 0.5, past 0.45, and turns 1 into 4.
  struct Case {
    const char* name;
    const char* script;
    const char* phases;
  } cases[] = {
      {"tap", "b.e", "012"},
      {"double tap within the wait", "b.e.b.e", "0120013"},
      {"a second tap after the wait is single", "b.e....b.e", "0120000012"},
      {"held past the threshold, then released", "b......e", "01111445"},
      {"a small move stays a press", "bne", "012"},
      {"pan beyond the distance, then released", "b.me", "0167"},
      {"held, then moved into a pan", "b.....me", "01111467"},
      {"one-update tap, then a second one", "xx", "23"},
      {"a one-update tap waits for its second however long", "x...x", "20003"},
  };
  tweakables();
  // The wait does not run from lift to lift: in "b.e.b.e" the second finger lands 0.2 after the
  // first lift, within 0.25, and the result is a double tap although it lifts 0.4 after. In
  // "b.e....b.e" it lands 0.5 after, too late.
  for (const Case& c : cases) {
    input.resetTouches();  // no double-tap state from the case before
    EXPECT_EQ(play(c.script), c.phases) << c.name;
  }
}

TEST_F(UiInputTest, MissingTweakablesReadZero) {
  // The database holds none of the three values, so the thresholds are 0 and the first 0.1 of a
  // press already exceeds the held one.
  input.loadTweakables();
  EXPECT_EQ(play("b.e"), "045") << "any press past one update is held";
  input.resetTouches();
  EXPECT_EQ(play("bme"), "067") << "any movement pans";
}

TEST_F(UiInputTest, NothingIsProcessedBeforeTheTweakablesOrWithoutAnInputSystem) {
  EXPECT_EQ(play("b.e"), "000");
  tweakables();
  // The thresholds are loaded by now, so the missing input system alone accounts for the zeros.
  input.attach(nullptr, nullptr);
  EXPECT_EQ(play("b.e"), "000");
}

TEST_F(UiInputTest, AOneUpdateTapHasTimeZeroAtTheLift) {
  tweakables();
  touch(7, KtTouchEvent::kBegan, 0.25f, 0.25f);
  // Begin and end differ in position to show which one is kept: startPosition is that of the lift,
  // 0.375 and not 0.25.
  touch(7, KtTouchEvent::kEnded, 0.375f, 0.5f);
  frame();
  const UiTouch& tap = input.getTouch(0);
  EXPECT_EQ(tap.phase, UiInput::kTap);
  EXPECT_EQ(tap.time, 0.0f);
  EXPECT_EQ(tap.startPosition.x, 0.375f);
  EXPECT_EQ(tap.position.y, 0.5f);
  EXPECT_EQ(input.getGestureState(0), 2);
}

TEST_F(UiInputTest, ThePrimarySlotIsTheTouchDownLongest) {
  // A held threshold of 10 keeps both fingers pressing throughout, so time down is what tells them
  // apart.
  tweakables("10");
  touch(1, KtTouchEvent::kBegan, 0.1f, 0.1f);
  frame();
  for (int i = 1; i < 4; ++i) EXPECT_EQ(input.getTouch(i).phase, 0) << "only the first free slot takes a touch";
  frame();
  touch(2, KtTouchEvent::kBegan, 0.9f, 0.9f);
  frame();
  frame();
  EXPECT_EQ(input.getTouch(1).phase, UiInput::kPressing);
  EXPECT_EQ(input.getPrimarySlot(), 0);
  UiTouch found;
  ASSERT_TRUE(input.findTouch(UiInput::kPressing, found, true));
  EXPECT_EQ(found.startPosition.x, 0.1f);
  touch(1, KtTouchEvent::kEnded, 0.1f, 0.1f);
  frame();
  // The first frame reports the lift, and the second clears the record so that slot 0 no longer
  // competes.
  frame();
  EXPECT_EQ(input.getPrimarySlot(), 1) << "the lifted finger's record is back to time 0";
  ASSERT_TRUE(input.findTouch(UiInput::kPressing, found, true));
  EXPECT_EQ(found.startPosition.x, 0.9f);
  const int32_t none[] = {UiInput::kHeld, UiInput::kPanning};
  EXPECT_FALSE(input.findTouchOfPhases(none, 2, found, false));
  EXPECT_FALSE(input.findTouchOfPhases(none, 0, found, false));
}

TEST_F(UiInputTest, AConsumedPanCountsFromTheCall) {
  tweakables();
  touch(1, KtTouchEvent::kBegan, 0.5f, 0.5f);
  frame();
  touch(1, KtTouchEvent::kMoved, 0.75f, 0.5f);
  frame();
  // From 0.5 to 0.75 is 0.25, and over a step of 0.1 that makes a speed of 2.5.
  EXPECT_FLOAT_EQ(input.getTouch(0).movement.x, 0.25f);
  EXPECT_FLOAT_EQ(input.getTouch(0).velocity.x, 2.5f);
  input.consumePan(true);
  EXPECT_EQ(input.getTouch(0).movement.x, 0.0f);
  touch(1, KtTouchEvent::kMoved, 0.875f, 0.5f);
  frame();
  // Measured from 0.75, where the pan was consumed; from the original start it would be 0.375.
  EXPECT_FLOAT_EQ(input.getTouch(0).movement.x, 0.125f);
  // Under the debug freeze the step is 0: the pan reports no speed rather than a division by 0.
  touch(1, KtTouchEvent::kMoved, 1.0f, 0.5f);
  frame(0.0f);
  EXPECT_EQ(input.getTouch(0).phase, UiInput::kPanning);
  EXPECT_EQ(input.getTouch(0).velocity.x, 0.0f);
}

TEST_F(UiInputTest, ResetForgetsTheTouchesOnReactivation) {
  tweakables();
  touch(1, KtTouchEvent::kBegan, 0.5f, 0.5f);
  frame();
  frame();
  input.resetTouches();
  EXPECT_EQ(input.getTouch(0).phase, 0);
  frame();
  EXPECT_EQ(input.getTouch(0).phase, 0) << "the touch it followed is forgotten";
  touch(3, KtTouchEvent::kBegan, 0.5f, 0.5f);
  frame();
  // A second frame is needed because the frame of the begin still reads phase 0.
  frame();
  EXPECT_EQ(input.getTouch(0).phase, UiInput::kPressing);
}

TEST_F(UiInputTest, PadButtonsFireOnceAndThePauseAnswersForOneUpdate) {
  GamePadInputHandler pad(nullptr);
  input.setGamePad(&pad);
  GamePadState state;
  state.connected = 1;
  state.buttons = GamePadState::kButtonA | GamePadState::kDpadUp;
  pad.live().store(state);
  // The pad is updated before the input in each round, as the input reads its actions from the
  // pad's latest update.
  ASSERT_EQ(pad.update(kStep), 0);
  input.update(kStep);
  EXPECT_TRUE(input.isActionTriggered(UiInput::kSelect, -1));
  EXPECT_TRUE(input.isActionTriggered(UiInput::kUp, -1));
  EXPECT_FALSE(input.isActionTriggered(UiInput::kBack, -1));
  EXPECT_FALSE(input.isActionTriggered(UiInput::kSelect, 0)) << "no player 0 is assigned";
  EXPECT_FALSE(input.isActionTriggered(-1, -1));
  // The stored state is unchanged, so both buttons are still down in this update.
  ASSERT_EQ(pad.update(kStep), 0);
  input.update(kStep);
  EXPECT_FALSE(input.isActionTriggered(UiInput::kSelect, -1)) << "a held button fires only in its first frame";

  pad.requestPause();
  ASSERT_EQ(pad.update(kStep), 0);
  input.update(kStep);
  EXPECT_TRUE(input.isActionTriggered(UiInput::kPause, -1));
  ASSERT_EQ(pad.update(kStep), 0);
  input.update(kStep);
  EXPECT_FALSE(input.isActionTriggered(UiInput::kPause, -1));
}
} // namespace
