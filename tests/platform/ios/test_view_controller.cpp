// The view controller: frame interval, throttling, the first frame and the splash screen.
#include "platform/ios/shell_fixture.h"

#include "platform/host/kt_frame_clock.h"
#include "platform/ios/splash_screen_view.h"
#include "platform/ios/vyr_view.h"
#include "support/kt_capture_log.h"

using Calls = std::vector<std::string>;

// The first frame does both jobs: it starts the engine and then ticks, so three frames give three
// ticks. fireNext() moves the clock by hand, which makes the times exact.
TEST_F(ShellFixture, FirstFrameInitialisesTheEngineThenEveryFrameTicks) {
  recorder.take();
  KtFrameClock* link = delegate->deviceViewController()->displayLink();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(link->fireNext());
  EXPECT_EQ(recorder.take(), (Calls{"initialise", "tick 1", "tick 1", "tick 1"}));
  EXPECT_TRUE(VyrViewController::engineInitialised());
  EXPECT_EQ(gl().current, delegate->context()->handle());
  // Two gaps follow the first frame, each of 2 display periods, so the time stands at 4 periods.
  EXPECT_EQ(link->timestamp(), 2 * 2 * KtFrameClock::kDisplayPeriodNs);  // the first frame came at once
}

// The failure is remembered, so initialisation isn't tried again on later frames. Stopping
// normally ticks twice with 0, but that is left out as well, because there is no engine to tick.
TEST_F(ShellFixture, AFailedInitialisationTicksNothingThenOrLater) {
  recorder.initialiseResult = KtErr::kIoError;
  recorder.take();
  KtFrameClock* link = delegate->deviceViewController()->displayLink();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(link->fireNext());
  delegate->deviceViewController()->stopAnimation();
  EXPECT_EQ(recorder.take(), (Calls{"initialise"}));
  EXPECT_EQ(VyrViewController::initialiseResult(), KtErr::kIoError);
  // The result is static like the flag, and the reset has to clear both, or the next test would
  // start with this failure.
  VyrViewController::resetEngineInitialised();
  EXPECT_EQ(VyrViewController::initialiseResult(), 0);
}

TEST_F(ShellFixture, ChangingTheIntervalWhileAnimatingRestartsTheDisplayLink) {
  VyrViewController* controller = delegate->deviceViewController();
  recorder.take();
  controller->setAnimationFrameInterval(3);
  EXPECT_EQ(controller->animationFrameInterval(), 3);
  // The link is fetched again after the change: the interval is applied by stopping and starting,
  // and a pointer from before the stop may no longer be valid.
  EXPECT_EQ(controller->displayLink()->frameInterval(), 3);
  EXPECT_TRUE(controller->isAnimating());
  EXPECT_EQ(recorder.take(), (Calls{"tick 0", "tick 0"}));  // the restart's stop
  // Zero and negative intervals are ignored without an error, and the earlier value stays.
  controller->setAnimationFrameInterval(0);
  controller->setAnimationFrameInterval(-1);
  EXPECT_EQ(controller->animationFrameInterval(), 3);
}

// There is no display link while stopped, so throttling has nothing to change and isn't
// remembered: after the restart the interval is 2, not the throttled 10. The second stop records
// no ticks.
TEST_F(ShellFixture, ThrottlingWhileStoppedChangesNothing) {
  VyrViewController* controller = delegate->deviceViewController();
  controller->stopAnimation();
  recorder.take();
  controller->throttleDown();
  controller->stopAnimation();
  EXPECT_EQ(controller->displayLink(), nullptr);
  EXPECT_TRUE(recorder.take().empty());
  controller->startAnimation();
  EXPECT_EQ(controller->displayLink()->frameInterval(), 2);
}

// The call only leaves a request, and the view is hidden by the next frame of the display link. If
// no frame runs, the splash screen stays.
TEST_F(ShellFixture, SplashScreenClearsOnTheNextFrameFromAnyThread) {
  VyrViewController* controller = delegate->deviceViewController();
  ASSERT_NE(controller->splashScreen(), nullptr);
  KtCaptureLog log;
  ktApplicationClearSplashScreen();
  EXPECT_FALSE(controller->splashScreen()->isHidden());
  ASSERT_TRUE(controller->displayLink()->fireNext());
  EXPECT_TRUE(controller->splashScreen()->isHidden());
  EXPECT_TRUE(log.contains("Splash screen cleared"));
}

TEST(ViewController, ContentScaleByDevice) {
  const std::pair<int32_t, float> cases[] = {{3, 1.25f}, {4, 2.0f}, {12, 2.0f}, {22, 2.0f}, {16, 1.5f},
                                             {24, 1.5f}, {0, 1.0f}, {21, 1.0f}, {25, 1.0f}};
  // Exact comparison works here because 1.0, 1.25, 1.5 and 2.0 have exact float values. Ids
  // without a scale of their own, such as 0, get 1.0.
  for (const auto& [id, scale] : cases) EXPECT_EQ(VyrViewController::contentScaleForDevice(id), scale) << id;
  EXPECT_TRUE(VyrViewController::shouldAutorotateToInterfaceOrientation(3));
  EXPECT_FALSE(VyrViewController::shouldAutorotateToInterfaceOrientation(1));
  // 24 is 8 + 16, the bits for orientations 3 and 4, which are UIKit's two landscape ones.
  // Orientation 1 is portrait and is refused above.
  EXPECT_EQ(VyrViewController::supportedInterfaceOrientations(), 24);
}

TEST(ViewController, LaunchImageNames) {
  struct Case {
    const char* name;
    bool pad;
    float scale;
    float height;
    const char* file;
  };
  // Pads get the orientation, "@2x" at scale 2, and "~ipad". Phones get only "-568h", and only at
  // a height of 568; it goes before the extension, so "Default.png" becomes "Default-568h.png".
  const Case cases[] = {
      {"Default", true, 2.0f, 768.0f, "Default-Landscape@2x~ipad"},
      {"Default", true, 1.0f, 768.0f, "Default-Landscape~ipad"},
      {"Default", false, 2.0f, 568.0f, "Default-568h"},
      {"Default.png", false, 2.0f, 568.0f, "Default-568h.png"},
      {"Default.png", false, 2.0f, 480.0f, "Default.png"},
  };
  for (const Case& c : cases) {
    char file[64];
    UIImageCompatible::landscapeImageName(c.name, c.pad, c.scale, c.height, file, sizeof(file));
    EXPECT_STREQ(file, c.file);
  }
  char file[64];
  EXPECT_TRUE(UIImageCompatible::portraitImageName("Default", true, 2.0f, file, sizeof(file)));
  EXPECT_STREQ(file, "Default-Portrait@2x~ipad");
  // Phones have no portrait launch image, so false is returned and the caller has to fall back on
  // the landscape one, as the splash view below does.
  EXPECT_FALSE(UIImageCompatible::portraitImageName("Default", false, 2.0f, file, sizeof(file)));
  KtCaptureLog log;
  SplashScreenView splash;
  EXPECT_EQ(splash.portraitImage(), splash.landscapeImage());  // no portrait image: the landscape one
  EXPECT_TRUE(log.contains("Launch image \"Default\""));
}

TEST(ViewController, KeyboardTextGoesToTheInstalledEntry) {
  // Static because the entry is a plain function pointer, so its lambda can't capture a local. It
  // keeps its text between repeated runs and is therefore cleared first.
  static std::string typed;
  typed.clear();
  MyKeyboardView keyboard;
  // Without an entry the text is dropped, not kept for later: "lost" is missing from the final
  // string.
  keyboard.insertText("lost");  // no console yet
  MyKeyboardView::setTextEntry([](const char* text) { typed += text; });
  keyboard.insertText("ab");
  // Deleting arrives as a backspace character; the entry itself has to remove the letter, so "b"
  // is still there.
  keyboard.deleteBackward();
  MyKeyboardView::setTextEntry(nullptr);
  EXPECT_EQ(typed, "ab\b");
}
