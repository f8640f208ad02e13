// The touch view and the touch device: records normalised by the view's frame, ended and
// cancelled alike, 32 a frame, the per-frame hand-over, and the view made by the device's
// view controller over the landscape frame.
#include "platform/ios/kt_input_device_touch_responder.h"
#include "platform/ios/kt_touch_device.h"
#include "platform/ios/kt_touch_event_buffer.h"
#include "platform/ios/shell_fixture.h"

#include <gtest/gtest.h>

namespace {

// The buffer is a single shared instance, so it is reset on both sides of each test. The first
// test relies on this when it expects the buffer to be disabled, since creating a responder
// anywhere enables it.
class TouchResponder : public ::testing::Test {
public:
  void SetUp() override { KtTouchEventBuffer::instance().reset(); }
  void TearDown() override { KtTouchEventBuffer::instance().reset(); }
  KtTouchEventBuffer& buffer() { return KtTouchEventBuffer::instance(); }
};

TEST_F(TouchResponder, CreatingItEnablesTheBufferAndRecordsNormalisedTouches) {
  EXPECT_FALSE(buffer().isEnabled());
  KtInputDeviceTouchResponder responder({0, 0, 1024, 768});
  EXPECT_TRUE(buffer().isEnabled());
  EXPECT_EQ(KtInputDeviceTouchResponder::current(), &responder);
  // Positions are divided by the frame's size: 1024 / 1024 and 768 / 768 give (1, 1). The time
  // 12.75 is cut to 12, not rounded to 13.
  const KtHostTouch touches[] = {{1024, 768, 1, 12.75, 5}, {512, 0, 2, 13.0, 6}};
  responder.touchesBegan(touches, 2);
  responder.touchesEnded(&touches[0], 1);
  responder.touchesCancelled(&touches[1], 1);
  // The calls make five records, kept in the order they came: two began, one ended, one cancelled
  // and one moved.
  responder.touchesMoved(&touches[1], 1);
  EXPECT_EQ(buffer().count(), 0) << "nothing reaches the front before the device's update";
  KtTouchDevice device;
  // The update hands the collected touches to the front, where they stay readable until the next
  // update. That one brings an empty set, so a touch is seen for one frame only.
  device.update();
  ASSERT_EQ(buffer().count(), 5);
  const KtTouchEvent* e = buffer().events();
  EXPECT_FLOAT_EQ(e[0].x, 1.0f) << "the bottom-right corner";
  EXPECT_FLOAT_EQ(e[0].y, 1.0f);
  EXPECT_EQ(e[0].timeStamp, 12) << "whole seconds";
  EXPECT_EQ(e[0].phase, KtTouchEvent::kBegan);
  EXPECT_EQ(e[0].identity, 5);
  EXPECT_EQ(e[2].phase, KtTouchEvent::kEnded);
  EXPECT_EQ(e[3].phase, KtTouchEvent::kEnded) << "cancelled reads as ended";
  EXPECT_EQ(e[3].identity, 6);
  device.update();
  EXPECT_EQ(buffer().count(), 0) << "a frame without touches";
}

// Identities run from 100 to 139. The last one kept, at index 31, is 131; the eight from 132 on
// are dropped, and earlier records are not overwritten.
TEST_F(TouchResponder, BeyondThirtyTwoAFrameTouchesAreDropped) {
  KtInputDeviceTouchResponder responder({0, 0, 100, 100});
  for (int i = 0; i < 40; ++i) {
    const KtHostTouch touch{static_cast<float>(i), 0, 1, 0, 100 + i};
    responder.touchesBegan(&touch, 1);
  }
  EXPECT_EQ(buffer().stagingCount(), 32);
  KtTouchDevice device;
  device.update();
  ASSERT_EQ(buffer().count(), 32);
  EXPECT_EQ(buffer().events()[31].identity, 131) << "the first 32 are kept";
  EXPECT_STREQ(device.getType()->shortName, "InputDevTchWin");
}

// Uses the shell's fixture, because here the controller makes the responder during launch. Its
// bounds must already be landscape, since touches are divided by them; with portrait bounds the
// positions would be scaled wrongly.
TEST_F(ShellFixture, TheDeviceControllerMakesTheTouchViewOverTheLandscapeFrame) {
  KtInputDeviceTouchResponder* responder = delegate->deviceViewController()->touchResponder();
  ASSERT_NE(responder, nullptr);
  EXPECT_EQ(KtInputDeviceTouchResponder::current(), responder);
  EXPECT_GE(responder->frameBounds().width, responder->frameBounds().height);
  EXPECT_TRUE(KtTouchEventBuffer::instance().isEnabled());
}

} // namespace
