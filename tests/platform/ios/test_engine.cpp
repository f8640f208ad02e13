// The engine under the shell: command-line options, the tier chosen from the device table,
// platform events reaching the application's listeners, and whole runs of the engine's main.
#include "base/app/kt_app_messages.h"
#include "base/app/kt_app_tasks.h"
#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "base/messaging/kt_message_task.h"
#include "base/thread/kt_thread.h"
#include "platform/host/kt_device.h"
#include "platform/ios/kt_engine_main.h"
#include "platform/ios/vyr_application.h"
#include "platform/ios/vyr_view_controller.h"
#include "support/kt_app_fixture.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Looks the tier up when it is called, not when it is installed, so a machine name set before the
// application starts is the one that counts.
int32_t deviceTier() { return KtDevice::getInfo()->tier; }

// The sample package runs the update task on the main thread; this gives it its own thread.
const char kOwnUpdateThread[] =
    R"(<config><configset name="Threads"><property name="updateThread" value="1"/></configset></config>)";

// Puts an application on a chosen device. The engine-initialised flag is static and outlives a
// test, so SetUp resets it; with the flag still set, a shell's first frame would not start the
// engine again.
class EngineFixture : public KtAppFixture {
public:
  void SetUp() override {
    KtAppFixture::SetUp();
    VyrViewController::resetEngineInitialised();
  }
  void TearDown() override {
    KtDevice::setMachineNameOverride(nullptr);
    KtAppFixture::TearDown();
  }
  // The application on a device of the given machine name.
  KtErrorCode startOn(const char* machine) {
    // The name has to be in place before start(), which settles the tier and with it whether the
    // update task may have a thread of its own.
    KtDevice::setMachineNameOverride(machine);
    KtApplication::setTierQuery(&deviceTier);
    app = std::make_unique<KtApplication>();
    return start(*app);
  }
  // As a member of the derived fixture it is destroyed after TearDown has run, but before the base
  // fixture's own members.
  std::unique_ptr<KtApplication> app;
};

// Notes which thread handles a message of the update task's queue.
struct Probe {
  // Plain fields are enough although another thread may write them: the tests read them only after
  // tick() has returned, when the update frame is over.
  int count = 0;
  uint64_t thread = 0;
  int32_t on(KtMessage*) {
    ++count;
    thread = KtThread::getCurrentNativeId();
    return 0;
  }
};

} // namespace

// The good line covers a flag without a value (--log), options with one, and a repeated option
// (--event). Event texts are stored as given, frame number included, in the order of the command
// line.
TEST(EngineOptions, CommandLinesAndTheirFaults) {
  const char* good[] = {"kova", "--log", "--frames", "12", "--fps", "0", "--gl", "null", "--gfx", "null",
                        "--machine", "iPhone4,1", "--event", "resign", "--event", "3:url kova://x"};
  KtEngineOptions options;
  ASSERT_EQ(ktEngineParseOptions(16, good, options), 0);
  EXPECT_TRUE(options.log);
  EXPECT_EQ(options.frames, 12u);
  // Zero is a valid rate, while the fault table below refuses -30 and "nan".
  EXPECT_EQ(options.fps, 0.0);
  EXPECT_STREQ(options.gl, "null");
  EXPECT_STREQ(options.gfx, "null");
  EXPECT_STREQ(options.machine, "iPhone4,1");
  ASSERT_EQ(options.eventCount, 2);
  EXPECT_STREQ(options.events[1], "3:url kova://x");

  // The faults are an unknown option, a missing or empty value, a negative count, trailing
  // characters as in "3x", and event lines that don't parse. Events are checked here already, so a
  // misspelt one is refused before the engine starts.
  const struct {
    std::vector<const char*> args;
    KtErrorCode code;
  } faults[] = {
      {{"kova", "--bogus"}, KtErr::kInvalid},        {{"kova", "--frames"}, KtErr::kInvalid},
      {{"kova", "--frames", "-1"}, KtErr::kInvalid}, {{"kova", "--frames", "3x"}, KtErr::kInvalid},
      {{"kova", "--fps", "fast"}, KtErr::kInvalid},  {{"kova", "--fps", "-30"}, KtErr::kInvalid},
      {{"kova", "--fps", "nan"}, KtErr::kInvalid},   {{"kova", "--frames", ""}, KtErr::kInvalid},
      {{"kova", "--event", "explode"}, KtErr::kInvalid}, {{"kova", "--event", "x:resign"}, KtErr::kInvalid},
  };
  for (const auto& fault : faults) {
    KtEngineOptions out;
    // The vectors have no null entry at their end, so the parser must go by the count alone. With
    // {"kova", "--frames"} the count is 2 and there is no third element to look at.
    EXPECT_EQ(ktEngineParseOptions(static_cast<int>(fault.args.size()), fault.args.data(), out), fault.code)
        << fault.args.back();
  }
  std::vector<const char*> many{"kova"};
  // The <= is intended: it adds kMaxEvents + 1 events, one more than there is room for. Each of
  // them is valid, so the error is kNoRoom and not kInvalid.
  for (int i = 0; i <= KtEngineOptions::kMaxEvents; ++i) {
    many.push_back("--event");
    many.push_back("active");
  }
  KtEngineOptions out;
  EXPECT_EQ(ktEngineParseOptions(static_cast<int>(many.size()), many.data(), out), KtErr::kNoRoom);
}

// The event text itself is valid, so the error can only come from the absence of a shell. A test
// that left one running would break this one.
TEST(EngineOptions, EventsNeedARunningShell) { EXPECT_EQ(ktEnginePostEvent("resign"), KtErr::kNotSetUp); }

TEST_F(EngineFixture, AboveTierZeroTheUpdateTaskRunsOnItsThreadBetweenGoAndDone) {
  // The configuration is read while the application starts, so the file has to be written before
  // startOn().
  write("data/system/config_user.xml", kOwnUpdateThread);
  ASSERT_EQ(startOn("iPhone4,1"), 0);  // tier 1
  ASSERT_NE(app->updateThread(), nullptr);
  Probe probe;
  // The message is posted before the first tick, so the first update frame handles it. The two
  // later frames must not handle it again, hence the count of 1.
  ASSERT_EQ(updateTask.messageTask()->setHandler("probe", &probe, &Probe::on), 0);
  ASSERT_EQ(updateTask.messageTask()->post(KtNamedAppMessage("probe")), 0);
  // The counter is static and runs on from earlier tests, so only the difference is compared.
  const uint32_t updates = KtApplication::s_updateFrameCount;
  double previousDelta = 0;
  for (int i = 0; i < 3; ++i) {
    // Read before the tick, so after the loop it holds the step of the second frame while
    // frameTime() holds that of the third. The render task is expected to be one frame behind and
    // must match the second.
    previousDelta = app->frameTime().realDelta;
    (void)app->tick(1);
  }
  // The tick returns only after the done signal: the update frame has happened.
  EXPECT_EQ(KtApplication::s_updateFrameCount - updates, 3u);
  EXPECT_EQ(probe.count, 1);
  EXPECT_NE(probe.thread, KtThread::getCurrentNativeId());
  // The update task gets the full step, the render task the previous frame's.
  EXPECT_EQ(updateTask.frame().realDelta, app->frameTime().realDelta);
  EXPECT_EQ(renderTask.frame().realDelta, previousDelta);
}

// With no thread, the update task's messages are handled inside tick() by the caller, which the
// equal thread ids show. The configuration file isn't written here, so the sample package's own
// setting applies too.
TEST_F(EngineFixture, OnTierZeroTheUpdateTaskRunsInline) {
  ASSERT_EQ(startOn("iPhone3,1"), 0);  // tier 0
  EXPECT_EQ(app->updateThread(), nullptr);
  Probe probe;
  ASSERT_EQ(updateTask.messageTask()->setHandler("probe", &probe, &Probe::on), 0);
  ASSERT_EQ(updateTask.messageTask()->post(KtNamedAppMessage("probe")), 0);
  (void)app->tick(1);
  EXPECT_EQ(probe.count, 1);
  EXPECT_EQ(probe.thread, KtThread::getCurrentNativeId());
}

// Wires a real shell to a real application through the entries and follows injected events from
// the event line to the listeners. The application isn't started with startOn(): the shell's first
// frame does it through the initialise entry.
TEST_F(EngineFixture, InjectedPlatformEventsReachTheListenersWithTheirCodes) {
  KtDevice::setMachineNameOverride("iPad4,1");  // tier 3: external screens allowed
  app = std::make_unique<KtApplication>();
  KtApplicationEntries entries;
  // The entries are plain function pointers, so the lambdas can't capture anything. The fixture
  // travels as the user pointer, and each lambda casts it back.
  entries.user = this;
  entries.initialise = [](void* u) {
    auto* f = static_cast<EngineFixture*>(u);
    return f->start(*f->app);
  };
  entries.tick = [](void* u, int render) { (void)static_cast<EngineFixture*>(u)->app->tick(render); };
  entries.lifecycleEvent = [](void* u, int code) { static_cast<EngineFixture*>(u)->app->lifecycleEvent(code); };
  entries.openUrl = [](void* u, const char* url) { static_cast<EngineFixture*>(u)->app->openUrl(url); };
  entries.screenChanged = [](void* u, int flag) { static_cast<EngineFixture*>(u)->app->screenChanged(flag); };
  entries.memoryWarning = [](void* u) { static_cast<EngineFixture*>(u)->app->memoryWarning(); };
  VyrApplication shell;
  ASSERT_EQ(shell.start(KtHostConfig::nullVariants(), entries, true), 0);
  // Must come before the listeners are added, as the application is started only in this frame.
  // The listeners therefore miss the launch's own "screen 0".
  ASSERT_EQ(shell.run(1), 1u);  // the first frame starts the engine
  ASSERT_NE(app->timeManager(), nullptr);

  struct Listener {
    std::vector<std::string> calls;
    void onLifecycle(int32_t code) { calls.push_back("lifecycle " + std::to_string(code)); }
    void onUrl(const char* url) { calls.push_back(std::string("url ") + url); }
    void onScreen(int32_t flag) { calls.push_back("screen " + std::to_string(flag)); }
    void onMemory() { calls.push_back("memory"); }
  } listener;
  ASSERT_EQ(app->addLifecycleListener(KtApplication::LifecycleListener::fromMember(&listener, &Listener::onLifecycle)), 0);
  ASSERT_EQ(app->addOpenUrlListener(KtApplication::UrlListener::fromMember(&listener, &Listener::onUrl)), 0);
  ASSERT_EQ(app->addScreenChangeListener(KtApplication::ScreenListener::fromMember(&listener, &Listener::onScreen)), 0);
  ASSERT_EQ(app->addMemoryWarningListener(KtApplication::PlainListener::fromMember(&listener, &Listener::onMemory)), 0);
  // One event for each frame from 2 to 8 fixes the order of the calls. Frame 0 has already run,
  // and the ten frames below reach past frame 8.
  for (const char* line : {"2:resign", "3:url kova://race?track=2", "4:memorywarning", "5:active",
                           "6:screen 1920x1080,1280x720", "7:background", "8:foreground"}) {
    ASSERT_EQ(shell.postEvent(line), 0) << line;
  }
  shell.run(10);
  EXPECT_EQ(listener.calls,
            (std::vector<std::string>{"lifecycle 1", "url kova://race?track=2", "memory", "lifecycle 0", "screen 1",
                                      "lifecycle 3", "lifecycle 2"}));
  // Foreground (code 2) doesn't make the application active by itself. The last events were
  // background and foreground with no active after them, so it still counts as inactive.
  EXPECT_EQ(app->isInactive(), 1);
  listener.calls.clear();
  // Terminated by hand while the listener still exists: it was declared after the shell, so it
  // would be destroyed first, and the application holds pointers to it. The code sent is 3, the
  // same as for background.
  shell.terminate();
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"lifecycle 3"}));
}

// Two complete runs in one process, on tier 0 and on tier 3. The first has to leave the static
// state fit for the second to start from the beginning.
TEST_F(EngineFixture, TheEngineMainRunsTheRequestedFramesOnEveryTier) {
  for (const char* machine : {"iPhone3,1", "iPhone6,1"}) {
    // A new capture for each machine, so that the second run can't pass on lines logged by the
    // first.
    KtCaptureLog log;
    KtEngineOptions options;
    options.frames = 20;
    options.fps = 0;
    options.gl = "null";
    options.gfx = "null";
    options.machine = machine;
    options.events[options.eventCount++] = "5:url kova://x";
    KtEngineRunResult result;
    ASSERT_EQ(ktEngineRun(options, &result), 0) << log.text();
    EXPECT_EQ(result.frames, 20u) << machine;
    EXPECT_TRUE(log.contains("start-up step 19")) << machine;
    EXPECT_TRUE(log.contains("Ran 20 frames, mean frame time")) << machine;
  }
}

// Neither gl nor gfx is set, so the run uses the defaults instead of the null host and the null
// device. The log line about the shared context appears only if the update task got its thread,
// which needs both the tier and the written configuration.
TEST_F(EngineFixture, OnTheRealGlHostTheUpdateThreadSharesTheContextAndFramesArePresented) {
  KtCaptureLog log;
  KtEngineOptions options;
  options.frames = 10;
  options.fps = 0;
  options.machine = "iPhone6,1";  // tier 3: an update thread, where the configuration gives it one
  write("data/system/config_user.xml", kOwnUpdateThread);
  KtEngineRunResult result;
  ASSERT_EQ(ktEngineRun(options, &result), 0) << log.text();
  EXPECT_EQ(result.frames, 10u);
  EXPECT_TRUE(log.contains("Update Task: shared OpenGL ES 3 context")) << log.text();
}

TEST_F(EngineFixture, AFailedStartUpRunsNoFrameAndSaysWhichStepFileAndWhy) {
  // Removing one packaged file makes start-up fail at a known step. The error code has to come out
  // of ktEngineRun unchanged, with no frame run and no closing summary logged.
  remove("data/system/modules.xml");
  KtCaptureLog log;
  KtEngineOptions options;
  options.frames = 5;
  options.fps = 0;
  options.gl = "null";
  options.gfx = "null";
  KtEngineRunResult result;
  EXPECT_EQ(ktEngineRun(options, &result), KtErr::kIoError);
  EXPECT_EQ(result.frames, 0u);
  EXPECT_FALSE(log.contains("Running...")) << log.text();
  EXPECT_FALSE(log.contains("Ran ")) << log.text();
  const std::string failure = result.failure;
  // The failure text names the step, the file, the data root and the error. The two fives are
  // unrelated: one is the start-up step, the other the value of kIoError, so each is searched for
  // together with its word.
  EXPECT_NE(failure.find("step 5 (system files)"), std::string::npos) << failure;
  EXPECT_NE(failure.find("system/modules.xml"), std::string::npos) << failure;
  EXPECT_NE(failure.find(root.string()), std::string::npos) << failure;
  EXPECT_NE(failure.find(std::string("code 5: ") + KtError::text(KtErr::kIoError)), std::string::npos) << failure;
}

TEST_F(EngineFixture, TheClosingSummaryCountsTheRunsWarnings) {
  KtCaptureLog log;
  // The count is static, so warnings from earlier tests would be added to this run's summary.
  KtLog::resetWarningCount();
  KtEngineOptions options;
  options.frames = 2;
  options.fps = 0;
  options.gl = "null";
  options.gfx = "null";
  options.machine = "NotAPhone9,9";  // placed by prefix: one warning
  // The result is optional; a caller that only wants the error code passes null.
  ASSERT_EQ(ktEngineRun(options, nullptr), 0) << log.text();
  EXPECT_TRUE(log.contains("Ran 2 frames, mean frame time")) << log.text();
  // The comma before the number and the line break after the word pin the text: neither "11
  // warning" nor "1 warnings" would match.
  EXPECT_TRUE(log.contains(" ms, 1 warning\n")) << log.text();
}

// Asking for help is no error: parsing returns 0 and only sets the flag, so the caller has to
// check it before running. An empty documents path and an unknown GL host are refused while
// parsing.
TEST(EngineOptions, HelpAndRefusalsNameTheOption) {
  const char* help[] = {"kova", "-h"};
  KtEngineOptions options;
  ASSERT_EQ(ktEngineParseOptions(2, help, options), 0);
  EXPECT_TRUE(options.help);
  const char* empty[] = {"kova", "--documents", ""};
  EXPECT_EQ(ktEngineParseOptions(3, empty, options), KtErr::kInvalid);
  const char* gl[] = {"kova", "--gl", "vulkan"};
  EXPECT_EQ(ktEngineParseOptions(3, gl, options), KtErr::kInvalid);
}
