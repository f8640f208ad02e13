// The delegate: launch, lifecycle codes, URLs, notifications and external screens.
#include "platform/ios/shell_fixture.h"

#include "platform/host/kt_service_bridge.h"
#include "platform/ios/vyr_application.h"
#include "platform/ios/vyr_view.h"
#include "support/kt_capture_log.h"

using Calls = std::vector<std::string>;

namespace {
// A line that doesn't parse is reported with its text but doesn't stop the test, because EXPECT
// isn't fatal here and the event is returned as the parser left it. Look for this message first
// when later expectations in the same test fail as well.
KtHostEvent eventOf(const char* line) {
  KtHostEvent event;
  EXPECT_EQ(KtHostEvent::parse(line, strlen(line), event), 0) << line;
  return event;
}
} // namespace

// The launch itself is done by the fixture, so this test only reads what it left behind. The
// recorder still holds the launch's calls here, which is why other tests empty it with take()
// before they begin.
TEST_F(ShellFixture, LaunchBuildsTheDeviceWindowAndStartsItsDisplayLink) {
  EXPECT_EQ(delegate->context()->apiVersion(), 3);
  ASSERT_NE(delegate->deviceWindow(), nullptr);
  EXPECT_TRUE(delegate->deviceWindow()->keyAndVisible);
  VyrViewController* controller = delegate->deviceViewController();
  EXPECT_EQ(delegate->deviceWindow()->rootViewController, controller);
  EXPECT_TRUE(controller->isAnimating());
  EXPECT_EQ(controller->animationFrameInterval(), 2);
  EXPECT_EQ(VyrViewController::mainScreenController(), controller);
  // iPad 5: content scale 1.5 over the 1024x768 screen.
  EXPECT_EQ(controller->view()->framebufferWidth(), 1536);
  // Without an external screen there is no second window, and the application still gets a "screen
  // 0" report at launch, ahead of "defaults".
  EXPECT_EQ(delegate->extWindow(), nullptr);
  // The analytics glue keeps its new vendor id in the defaults, which reports the change.
  EXPECT_EQ(recorder.take(), (Calls{"screen 0", "defaults"}));
  EXPECT_TRUE(ktAnalyticsIsEnabled());
}

// The steps share one delegate, so their order is part of the test. Background stops the
// animation, and its two "tick 0" calls come after the lifecycle code; terminate gives the same
// calls with the ticks first. Stopping a stopped controller records nothing, so the ticks at
// terminate also show that foreground started the animation again.
TEST_F(ShellFixture, LifecycleEventsReachTheApplicationWithTheirCodes) {
  recorder.take();
  struct Step {
    const char* line;
    Calls calls;
  };
  const Step steps[] = {
      {"resign", {"lifecycle 1"}},
      {"active", {"lifecycle 0"}},
      {"background", {"lifecycle 3", "tick 0", "tick 0"}},
      {"foreground", {"lifecycle 2"}},
      {"memorywarning", {"memorywarning"}},
      {"url kova://garage?kart=2", {"url kova://garage?kart=2"}},
      {"defaults", {"defaults"}},
      {"terminate", {"tick 0", "tick 0", "lifecycle 3"}},
  };
  for (const Step& step : steps) {
    delegate->handleEvent(eventOf(step.line));
    // take() empties the recorder, so each step is compared with its own calls alone.
    EXPECT_EQ(recorder.take(), step.calls) << step.line;
  }
  EXPECT_FALSE(delegate->deviceViewController()->isAnimating());
}

// While the flag is set, both resigns and the become-active after them record nothing. The
// become-active uses the flag up: the next pair is recorded although nobody called
// setResignIgnore(false).
TEST_F(ShellFixture, ResignIgnoreSwallowsOneResignAndOneBecomeActive) {
  recorder.take();
  delegate->setResignIgnore(true);
  delegate->applicationWillResignActive();
  delegate->applicationWillResignActive();
  delegate->applicationDidBecomeActive();
  EXPECT_TRUE(recorder.take().empty());
  delegate->applicationWillResignActive();
  delegate->applicationDidBecomeActive();
  EXPECT_EQ(recorder.take(), (Calls{"lifecycle 1", "lifecycle 0"}));
  EXPECT_TRUE(delegate->idleTimerDisabled());
}

// Resigning slows the display link from an interval of 2 to 10 and lets the idle timer run again.
// Becoming active must restore the controller's own interval, or the game would stay slow after an
// interruption.
TEST_F(ShellFixture, ResignAndActiveThrottleTheDisplayLink) {
  VyrViewController* controller = delegate->deviceViewController();
  delegate->applicationWillResignActive();
  EXPECT_EQ(controller->displayLink()->frameInterval(), 10);
  EXPECT_FALSE(delegate->idleTimerDisabled());
  delegate->applicationDidBecomeActive();
  EXPECT_EQ(controller->displayLink()->frameInterval(), 2);
}

// An event without text still reaches the application, with a null payload instead of an empty
// string. The push counter stands at 2 after two local and two remote events.
TEST_F(ShellFixture, NotificationPayloadsReachTheirBuffersOrNull) {
  recorder.take();
  delegate->handleEvent(eventOf("localnotification gift"));
  delegate->handleEvent(eventOf("localnotification"));
  delegate->handleEvent(eventOf("remotenotification news"));
  delegate->handleEvent(eventOf("remotenotification"));
  EXPECT_EQ(recorder.take(), (Calls{"launch gift", "launch null", "remote news", "remote null"}));
  EXPECT_EQ(services->services->pushNotifications, 2);
}

TEST_F(ShellFixture, LaunchNotificationWaitsForThePushToken) {
  // The fixture has already launched without a notification, so that shell is taken down and a new
  // one is built by hand, with launch options this time.
  shutDown();
  KtDevice::setMachineNameOverride("iPad4,1");
  ASSERT_EQ(KtHostServices::create(KtHostConfig::nullVariants(), services), 0);
  delegate = new VyrAppDelegate(*services, recorder.entries());
  VyrNotificationInfo launch;
  // Presence and payload are separate flags, because a notification may arrive without any text.
  launch.present = true;
  launch.hasPayload = true;
  strcpy(launch.payload, "promo");
  ASSERT_EQ(delegate->didFinishLaunchingWithOptions(&launch), 0);
  EXPECT_EQ(services->services->pushNotifications, 1);  // analytics on: handled at launch
  EXPECT_TRUE(delegate->remoteNotificationInfo().present);
  // The token handles the stored launch notification a second time, taking the counter from 1 to
  // 2, and then clears it so that it can't be handled again.
  delegate->didRegisterForRemoteNotificationsWithDeviceToken("0a1b");
  EXPECT_EQ(services->services->pushNotifications, 2);
  EXPECT_FALSE(delegate->remoteNotificationInfo().present);

  // The log is captured only from here, so the match below has to come from the pushfail event.
  KtCaptureLog log;
  delegate->handleEvent(eventOf("pushfail offline"));
  EXPECT_TRUE(log.contains("Failed to register for remote notification - offline"));
}

// The 1080-line mode is too tall and 720 beats 480, so index 1 is chosen. The external view is
// then 1280 pixels wide, the mode's own width, without the 1.5 content scale of the device's view.
TEST_F(ShellFixture, ExternalScreenTakesTheTallestModeUpTo720Lines) {
  recorder.take();
  delegate->handleEvent(eventOf("screen 1920x1080,1280x720,640x480"));
  ASSERT_NE(delegate->extWindow(), nullptr);
  const KtHostScreen& external = services->screens.screens[1];
  EXPECT_EQ(external.currentMode, 1);
  EXPECT_EQ(external.overscanCompensation, 2);
  EXPECT_EQ(delegate->extViewController()->view()->framebufferWidth(), 1280);
  EXPECT_FALSE(delegate->extViewController()->isAnimating());  // only the device controller animates
  EXPECT_TRUE(delegate->deviceViewController()->extDisplayExists());
  EXPECT_EQ(recorder.take(), (Calls{"screen 1"}));

  // A new mode list replaces the old one. Its only mode is too tall, so the external window goes
  // away and the application hears "screen 0".
  delegate->handleEvent(eventOf("screen 1920x1080"));
  EXPECT_EQ(delegate->extWindow(), nullptr);
  EXPECT_FALSE(delegate->deviceViewController()->extDisplayExists());
  EXPECT_EQ(recorder.take(), (Calls{"screen 0"}));

  delegate->handleEvent(eventOf("screen 1280x720"));
  // The disconnect is called directly here, not sent as an event line, and must give the same
  // result: no window and a closing "screen 0".
  delegate->handleScreenDisconnectNotification();
  EXPECT_EQ(delegate->extWindow(), nullptr);
  EXPECT_EQ(recorder.take(), (Calls{"screen 1", "screen 0"}));
}

TEST_F(ShellFixture, ExternalModeChoiceTable) {
  struct Case {
    std::vector<KtScreenMode> modes;
    int chosen;
  };
  // Only heights count, and both limits are inclusive: 359 lines is refused while 360 and 720 are
  // accepted. In the sixth row 768 is too tall and 540 beats 480, giving index 2. With no suitable
  // mode, or no modes at all, the answer is -1.
  const Case cases[] = {
      {{{1920, 1080}, {1280, 720}, {640, 480}}, 1},
      {{{1920, 1080}}, -1},
      {{{640, 359}}, -1},
      {{{640, 360}}, 0},
      {{{800, 600}, {1024, 600}}, 0},  // equal heights: the first wins
      {{{720, 480}, {1024, 768}, {960, 540}}, 2},
      {{}, -1},
  };
  for (const Case& c : cases) {
    KtHostScreen screen;
    for (const KtScreenMode& mode : c.modes) screen.modes[screen.modeCount++] = mode;
    EXPECT_EQ(VyrAppDelegate::chooseExternalMode(screen), c.chosen);
  }
}

TEST_F(ShellFixture, ExternalScreensAreIgnoredBelowTier2AndOnTheIPhone5s) {
  for (const char* machine : {"iPhone5,2", "iPhone5,3", "iPad2,1"}) {
    // Each pass relaunches the shell on another machine, so the launch's calls have to be taken
    // out before the event is sent. The refused screen is still reported, as "screen 0".
    launchOn(machine);
    recorder.take();
    delegate->handleEvent(eventOf("screen 1280x720"));
    EXPECT_EQ(delegate->extWindow(), nullptr) << machine;
    EXPECT_EQ(recorder.take(), (Calls{"screen 0"})) << machine;
  }
}

// The empty SetUp holds back the fixture's normal launch, which would fail on this host, so that
// the test can launch by itself and name the error it expects. Both ES versions are refused, which
// leaves no context to be made.
class ShellWithoutGl : public ShellFixture {
protected:
  void SetUp() override {}
  void configureHost() override {
    gl().refuseEs3 = true;
    gl().refuseEs2 = true;
  }
};

TEST_F(ShellWithoutGl, LaunchFailsVisiblyWithoutAContext) {
  KtCaptureLog log;
  // The delegate still exists after the failed launch, but has neither a context nor a view
  // controller, so code that uses it must allow for null in both.
  launchOn("iPad4,1", KtErr::kDeviceFailed);
  EXPECT_EQ(delegate->context(), nullptr);
  EXPECT_EQ(delegate->deviceViewController(), nullptr);
  EXPECT_TRUE(log.contains("cannot start"));
}

TEST(VyrApplication, RunsFramesAndDeliversEventsAtTheirFrame) {
  KtDevice::setMachineNameOverride("iPad4,1");
  VyrViewController::resetEngineInitialised();
  // Declared before the application so that it is destroyed after it; the entries given to the
  // application report to this recorder.
  KtEntryRecorder recorder;
  VyrApplication application;
  ASSERT_EQ(application.start(KtHostConfig::nullVariants(), recorder.entries(), false), 0);
  // The number before the colon is the frame, counted from 0. The URL therefore comes after two
  // ticks and just before the third, as the expected calls below show.
  ASSERT_EQ(application.postEvent("2:url kova://a"), 0);
  EXPECT_EQ(application.postEvent("fly"), KtErr::kInvalid);
  EXPECT_EQ(application.run(3), 3u);
  EXPECT_EQ(recorder.take(), (Calls{"screen 0", "defaults", "initialise", "tick 1", "tick 1", "url kova://a", "tick 1"}));
  // Without a frame number the event is due at once. The foreground event then follows with no
  // tick between them, because a stopped shell doesn't tick, yet run() goes on counting and
  // returns all 10 frames.
  ASSERT_EQ(application.postEvent("background"), 0);
  ASSERT_EQ(application.postEvent("5:foreground"), 0);
  EXPECT_EQ(application.run(10), 10u);
  Calls calls = recorder.take();
  ASSERT_GE(calls.size(), 4u);
  // Only the first four calls are compared, since ordinary ticks may follow once the shell is in
  // the foreground again.
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 4), (Calls{"lifecycle 3", "tick 0", "tick 0", "lifecycle 2"}));
  application.terminate();
  EXPECT_EQ(application.delegate(), nullptr);
  // The override is shared by the whole process and would otherwise decide the device of later
  // tests.
  KtDevice::setMachineNameOverride(nullptr);
}
