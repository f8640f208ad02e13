// The touch and on-screen pad libraries, driven by touch replays through the touch view: the
// per-frame hand-over, lifts kept beyond 32 events, the tracker of fingers down, and the pad.
#include "input_fixture.h"

#include "logic/input/kt_input_device_pad_ios.h"
#include "logic/input/kt_input_device_touch_ios.h"
#include "platform/host/kt_touch_replay.h"
#include "platform/ios/kt_input_device_touch_responder.h"
#include "platform/ios/kt_touch_event_buffer.h"
#include "platform/ios/vyr_view_controller.h"

#include <cstring>
#include <memory>

namespace {

// Replayed touches go through the view into the shared event buffer and the tracker, and the
// libraries of the system pick them up at their update. The system is made only on request,
// because some tests look at the buffer or tracker alone.
class InputLibraries : public ::testing::Test {
public:
  void SetUp() override {
    // The buffer is one instance for the whole process, so events left by an earlier test would
    // otherwise show up in this one.
    KtTouchEventBuffer::instance().reset();
    view = std::make_unique<KtInputDeviceTouchResponder>(KtInputDeviceTouchResponder::Rect{0, 0, 1024, 768});
    view->setTouchTracker(&tracker);
  }
  void TearDown() override {
    // System and view go first, so the buffer is reset when neither can add to it any more.
    system.reset();
    view.reset();
    KtTouchEventBuffer::instance().reset();
  }
  void replay(const char* text) { ASSERT_EQ(touches.parse(text, std::strlen(text)), 0); }
  // One frame: the replay's touches of the frame through the view, then the libraries.
  void frame(double dt = 1.0 / 30.0) {
    (void)touches.feed(frameNumber++, *view);
    // Libraries come before actions, so that the actions evaluate this frame's readings and not
    // those of the frame before.
    ASSERT_EQ(system->updateLibraries(dt), 0);
    ASSERT_EQ(system->updateActions(), 0);
  }
  void startSystem() { system = std::make_unique<KtInputSystem>(&KtMemorySystem::getDefault()); }
  const KtTouchEventBuffer& buffer() { return KtTouchEventBuffer::instance(); }

  TouchTracker tracker;
  std::unique_ptr<KtInputDeviceTouchResponder> view;
  std::unique_ptr<KtInputSystem> system;
  KtTouchReplay touches;
  uint64_t frameNumber = 0;
};

TEST_F(InputLibraries, TheTouchLibraryHandsOverEachFramesTouches) {
  startSystem();
  auto* touch = ktPoolNew<KtInputDeviceTouchIOS>(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault());
  ASSERT_EQ(system->getDevices().addLibrary(touch), 0);
  EXPECT_EQ(system->getDevices().addLibrary(ktPoolNew<KtInputDeviceTouchIOS>(&KtMemorySystem::getDefault(),
                                                                            &KtMemorySystem::getDefault())),
            KtErr::kAlreadyStarted);
  // A replay line gives frame, x, y, phase and finger, where phase 1 is a began, 2 a move and 4 a
  // lift. Frame numbers start at 0, so the first call of frame() finds no touch, the second the
  // began and the third the lift.
  replay("1 1.0 1.0 1 0 1\n2 0.5 0.5 4 0 1\n");
  frame();
  EXPECT_EQ(buffer().count(), 0) << "no touches";
  frame();
  ASSERT_EQ(buffer().count(), 1);
  EXPECT_FLOAT_EQ(buffer().events()[0].x, 1.0f) << "the bottom-right corner";
  EXPECT_FLOAT_EQ(buffer().events()[0].y, 1.0f);
  frame();
  EXPECT_EQ(buffer().events()[0].phase, KtTouchEvent::kEnded);
  // Direct calls to the view take points, not fractions. The touch waits in the buffer until the
  // next frame() hands it over.
  const KtHostTouch finger{10, 10, 1, 0, 42};
  view->touchesCancelled(&finger, 1);
  frame();
  EXPECT_EQ(buffer().events()[0].phase, KtTouchEvent::kEnded) << "cancelled reads as ended";
  KtVector<KtInputControlId> sets(&KtMemorySystem::getDefault());
  (void)sets.setCapacity(0, 4);
  ASSERT_EQ(touch->enumerateControlSets(sets), 0);
  ASSERT_EQ(sets.count(), 1u);
  EXPECT_EQ(sets[0], KtInputDeviceTouchIOS::controlSet());
}

TEST_F(InputLibraries, AnActionOnWinTouchDownIsNeverDown) {
  startSystem();
  ASSERT_EQ(system->getDevices().addLibrary(
                ktPoolNew<KtInputDeviceTouchIOS>(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault())),
            0);
  // With dead zone and threshold both 0, a reading even slightly above 0 would count as down, so
  // the test notices if the control ever yields a value while the finger is on the view.
  ASSERT_EQ(loadMaps(*system, R"(<ActionMap actionMapName="Touch" deviceName="touch" priority="1">
      <Action actionName="Tap"><Axis axisName="win_touch_down" deadZone="0" threshold="0"/></Action></ActionMap>)"), 0);
  ASSERT_EQ(system->refreshPlayer(KtInputSystem::kDefaultPlayer), 0);
  replay("0 0.5 0.5 1 0 1\n1 0.5 0.5 2 0 1\n");
  frame();
  frame();
  EXPECT_FALSE(system->isActionDown(KtInputSystem::kDefaultPlayer, nameOf("Tap")));
  EXPECT_EQ(system->getActionValue(KtInputSystem::kDefaultPlayer, nameOf("Tap")), 0.0f);
}

TEST_F(InputLibraries, BeyondThirtyTwoEventsLiftsAreKeptAndMovesDropped) {
  std::string text;
  // Four begans and 28 moves fill the 32 places exactly. The moves go round the fingers, seven
  // each, so the newest one of finger 1 is m = 25.
  for (int f = 0; f < 4; ++f) text += "0 0.1 0.1 1 " + std::to_string(f) + " 1\n";
  for (int m = 0; m < 28; ++m) text += "0 0.2 0.2 2 " + std::to_string(m % 4) + " 1\n";
  text += "0 0.3 0.3 2 0 1\n";  // a 33rd: a move, dropped
  text += "0 0.4 0.4 4 1 1\n";  // a lift of finger 1: kept, in place of its newest move
  text += "0 0.5 0.5 1 9 1\n";  // a began: dropped
  replay(text.c_str());
  (void)touches.feed(0, *view);
  // No library is running here to hand the frame over, so the test swaps the buffer itself before
  // reading it.
  KtTouchEventBuffer::instance().swapFrame();
  ASSERT_EQ(buffer().count(), 32);
  const KtTouchEvent& last = buffer().events()[31];
  EXPECT_EQ(last.phase, KtTouchEvent::kEnded) << "the lift comes last";
  EXPECT_FLOAT_EQ(last.x, 0.4f);
  int movesOfFinger1 = 0;
  // The first 31 places hold the four begans and the 27 moves that are left.
  for (int i = 0; i < 31; ++i) {
    EXPECT_NE(buffer().events()[i].phase, KtTouchEvent::kEnded);
    if (buffer().events()[i].phase == KtTouchEvent::kMoved && buffer().events()[i].identity == last.identity) ++movesOfFinger1;
  }
  EXPECT_EQ(movesOfFinger1, 6) << "finger 1 lost its newest move of seven";
}

TEST_F(InputLibraries, ALiftWithoutMovesOfItsFingerTakesTheNewestMoveOfAnother) {
  // Finger 5 has a began but no move. With the 31 moves of finger 6 the buffer is full, so its
  // lift can only take a place from the other finger.
  const KtHostTouch began{1, 1, 1, 0, 5};
  view->touchesBegan(&began, 1);
  for (int i = 0; i < 31; ++i) {
    const KtHostTouch move{static_cast<float>(i), 2, 1, 0, 6};
    view->touchesMoved(&move, 1);
  }
  view->touchesEnded(&began, 1);
  KtTouchEventBuffer::instance().swapFrame();
  ASSERT_EQ(buffer().count(), 32);
  EXPECT_EQ(buffer().events()[31].phase, KtTouchEvent::kEnded);
  EXPECT_EQ(buffer().events()[31].identity, 5);
  // Moves 0 to 30 sat at places 1 to 31. Dropping move 30 frees the last place for the lift and
  // leaves move 29 at place 30.
  EXPECT_FLOAT_EQ(buffer().events()[30].x, 29.0f / 1024.0f) << "the newest move (x 30) made room";
}

TEST_F(InputLibraries, TheTrackerKeepsTheFingersThatAreDown) {
  replay("0 0.5 0.25 1 0 1\n0 0.25 0.5 1 1 1\n1 0.75 0.25 2 0 1\n2 0.75 0.25 4 0 1\n");
  // Counts the slots whose object is set, since the tracker marks a finger as down by that
  // pointer.
  auto down = [&] {
    int n = 0;
    for (const TouchEvent& e : tracker.touches) n += e.obj != nullptr ? 1 : 0;
    return n;
  };
  (void)touches.feed(0, *view);
  EXPECT_EQ(down(), 2);
  (void)touches.feed(1, *view);
  // 0.75 * 1024 = 768 and 0.25 * 768 = 192; the finger keeps its slot 0 when it moves.
  EXPECT_FLOAT_EQ(tracker.touches[0].x, 768.0f) << "x in points along the longer side";
  EXPECT_FLOAT_EQ(tracker.touches[0].y, 192.0f);
  (void)touches.feed(2, *view);
  EXPECT_EQ(down(), 1);
}

class PadLibrary : public InputLibraries {
public:
  // The listener is added before any frame runs, because the pad connects at its first update and
  // the notice would otherwise be missed.
  void startPad() {
    startSystem();
    pad = ktPoolNew<KtInputDevicePadIOS>(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault());
    ASSERT_EQ(system->getDevices().addLibrary(pad), 0);
    (void)system->addAssignmentListener(KtInputSystem::AssignmentListener::fromMember(this, &PadLibrary::hear));
  }
  void hear(int32_t assigned, uint32_t, const KtInputControlId&) { told.push_back(assigned); }
  // Asks the pad directly, without the axis evaluation of a binding, so the results are raw: 0 to
  // 1, or -1 when the control cannot be read.
  float value(const char* control, int32_t index = 0) {
    KtInputBinding b;
    b.control = nameOf(control);
    KtInputControlId set = KtInputDevicePadIOS::controlSet();
    set.index = index;
    return pad->getControlValue(set, b);
  }
  // Points of the view's longer (x) and shorter (y) sides as replay fractions.
  static std::string at(int frame, float x, float y, int phase, int finger) {
    return std::to_string(frame) + " " + std::to_string(x / 1024.0f) + " " + std::to_string(y / 768.0f) + " " +
           std::to_string(phase) + " " + std::to_string(finger) + " 1\n";
  }
  KtInputDevicePadIOS* pad = nullptr;
  std::vector<int32_t> told;
};

TEST_F(PadLibrary, ConnectsAtItsFirstUpdateAndStaysConnected) {
  startPad();
  ASSERT_EQ(loadMaps(*system, mapText("Pad", "pad_ios", "1", {{"Fire", "xinput_button_a"}})), 0);
  EXPECT_EQ(value("xinput_button_a"), -1.0f) << "before its first update";
  KtVector<KtInputControlId> sets(&KtMemorySystem::getDefault());
  (void)sets.setCapacity(0, 4);
  ASSERT_EQ(pad->enumerateControlSets(sets), 0);
  EXPECT_EQ(sets.count(), 0u);
  // Several frames, so that a pad which announced itself at each update would leave more than one
  // entry in told.
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_TRUE(pad->isConnected());
  EXPECT_EQ(told, (std::vector<int32_t>{1})) << "notified once";
  ASSERT_EQ(pad->enumerateControlSets(sets), 0);
  EXPECT_EQ(sets.count(), 1u);
  EXPECT_EQ(value("xinput_button_a", 1), -1.0f) << "index 1";
  EXPECT_EQ(value("xinput_nothing"), -1.0f);
  EXPECT_STREQ(pad->getType()->shortName, "InputDevPadIOS");
}

TEST_F(PadLibrary, SticksAndButtonsFromTheFingersOnTheView) {
  startPad();
  // Short side 768 (w), long side 1024 (h): the left stick's centre is (130, 638).
  replay((at(1, 130, 638, 1, 0) + at(2, 130, 538, 2, 0) + at(3, 1024 / 2 - 150 + 10, 768 - 80 + 10, 1, 1) +
          at(3, 1024 / 2 + 150 + 10, 768 - 80 + 10, 1, 2) + at(4, 130, 538, 4, 0) + at(4, 502, 698, 4, 1) +
          at(4, 812, 698, 4, 2))
             .c_str());
  frame();
  // Stick values run from -32768 to 32767 and are read as (v + 32768) / 65535, so rest is slightly
  // above one half and 32767 gives exactly 1. This frame has no touches; it only connects the pad.
  EXPECT_FLOAT_EQ(value("xinput_left_stick_x"), 32768.0f / 65535.0f) << "at rest";
  frame();
  EXPECT_EQ(pad->getState().leftStickX, 0);
  EXPECT_FLOAT_EQ(value("xinput_left_stick_y"), 32768.0f / 65535.0f) << "the centre";
  frame();
  EXPECT_EQ(pad->getState().leftStickY, 32767) << "100 points up saturates";
  EXPECT_FLOAT_EQ(value("xinput_left_stick_y"), 1.0f);
  frame();
  EXPECT_EQ(value("xinput_button_a"), 1.0f);
  EXPECT_EQ(value("xinput_button_y"), 1.0f);
  EXPECT_EQ(value("xinput_button_b"), 0.0f);
  frame();
  EXPECT_EQ(pad->getState().buttons, 0) << "all fingers lifted";
  EXPECT_EQ(value("xinput_left_trigger"), 0.0f);
}

} // namespace
