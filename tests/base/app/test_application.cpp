// Start-up of the application from a data package, its failure paths, and the frame tick on
// a tier-0 device (update task inline).
#include "base/app/kt_app_messages.h"
#include "base/app/kt_app_tasks.h"
#include "base/app/kt_application.h"
#include "base/app/kt_time_manager.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_path.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_message_task.h"
#include "base/messaging/kt_object_directory.h"
#include "base/messaging/kt_object_handle.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/core/memory/kt_memory_alloc_only.h"
#include "base/xml/kt_xml_reader.h"
#include "support/kt_app_fixture.h"
#include "support/kt_capture_log.h"
#include "support/kt_stub_gfx_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using AppFixture = KtAppFixture;

// Starts a whole application on the fixture's data package, then checks what start-up built, which
// missing or broken files stop it, and what a frame tick does to counters, clocks and message
// queues. Tests change the package with write() or fs::remove before start(), because the files
// are read during start-up. Messages posted to a target are handled when tick() runs, so the
// assertions on them follow one or more ticks. The fixture supplies the package root and the
// update and render tasks.
std::string configValue(KtApplication& app, const char* key) {
  KtFixedString<128> out;
  (void)app.configStore()->getString(key, out, "<absent>");
  return out.c_str();
}

} // namespace

TEST_F(AppFixture, SamplePackageBootsAndReleasesEverySystemFile) {
  KtCaptureLog log;
  KtApplication app;
  ASSERT_EQ(start(app), 0) << log.text();
  EXPECT_TRUE(log.contains("- Vyr Engine v2.5.0"));
  EXPECT_TRUE(log.contains("start-up step 19"));
  EXPECT_NE(app.memoryMapManager(), nullptr);
  EXPECT_NE(app.applicationPool(), nullptr);
  EXPECT_NE(app.messageTarget(), nullptr);
  EXPECT_NE(app.broadcaster(), nullptr);
  EXPECT_NE(app.timeManager(), nullptr);
  EXPECT_EQ(app.timeManager()->getMode(), KtTimeManager::kRealtimeSmoothed);
  EXPECT_EQ(app.updateThread(), nullptr);  // no tier query installed: tier 0
  EXPECT_NE(updateTask.messageTask(), nullptr);
  EXPECT_NE(renderTask.messageTask(), nullptr);
  // Both files are gone once start-up has succeeded, which is the release the test is named for.
  EXPECT_EQ(app.workerMapFile(), nullptr);
  EXPECT_EQ(app.bootScriptFile(), nullptr);
  EXPECT_FALSE(app.moduleMapFailed());
  EXPECT_EQ(app.arguments().getCount(), 3u);
}

TEST_F(AppFixture, MissingRequiredFilesStopStartUpWithFive) {
  for (const char* name : {"memory_map_application.xml", "memory_map_update.xml", "memory_map_render.xml",
                           "modules.xml"}) {
    // Each round needs a complete package again, since the previous one deleted a file from it.
    // Rebuilding by hand keeps exactly one file missing, so the log text can be tied to that name.
    TearDown();
    SetUp();
    fs::remove(root / "data/system" / name);
    KtCaptureLog log;
    KtApplication app;
    EXPECT_EQ(start(app), KtErr::kIoError) << name;
    EXPECT_EQ(app.memoryMapManager(), nullptr) << name;
    EXPECT_TRUE(log.contains(name)) << name;
  }
}

TEST_F(AppFixture, DataIosIsLookedUpBeforeData) {
  // With the package unchanged the mode is kRealtimeSmoothed, as the first test shows, so kFixed
  // can only come from this copy.
  write("data_ios/system/config.xml",
        R"(<config><configset name="TimeManager"><property name="mode" value="fixed"/></configset></config>)");
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  EXPECT_EQ(app.timeManager()->getMode(), KtTimeManager::kFixed);
}

TEST_F(AppFixture, ABrokenModuleMapThatYieldsNoModuleStopsStartUpWithTheParsersCode) {
  // The contexts element is closed by the wrong tag, so the map is malformed XML and gives no
  // module.
  write("data/system/modules.xml", "<moduleSystem><contexts></moduleSystem>");
  KtCaptureLog log;
  KtApplication app;
  EXPECT_EQ(start(app), KtErr::kMalformed);
  EXPECT_TRUE(app.moduleMapFailed());
  EXPECT_TRUE(log.contains("module map"));
  // The failing step is recorded for the caller; start-up went no further, so the time manager
  // below is still null.
  EXPECT_EQ(app.startupFailure().step, 8);
  EXPECT_EQ(app.timeManager(), nullptr);
}

TEST_F(AppFixture, MissingWorkerMapBootScriptAndConfigAreNotFailures) {
  fs::remove(root / "data/system/worker_map.xml");
  fs::remove(root / "data/system/boot_script.lua");
  fs::remove(root / "data/system/config.xml");
  KtCaptureLog log;
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  EXPECT_EQ(app.workerMap(), nullptr) << log.text();
  // The overlay alone still loads.
  EXPECT_EQ(configValue(app, "Window.backBufferFormat"), "R8G8B8A8");
  // The mode came from the removed config.xml, so the lookup returns the fallback text given in
  // configValue.
  EXPECT_EQ(configValue(app, "TimeManager.mode"), "<absent>");
}

TEST_F(AppFixture, LaterConfigurationFilesOverrideEarlierOnes) {
  // Every file sets the same key, so the value read back names the file that won.
  auto file = [](const char* value) {
    return std::string(R"(<config><configset name="Test"><property name="key" value=")") + value +
           R"("/></configset></config>)";
  };
  write("data/system/config.xml", file("base") + "");
  write("data/system/config_platform.xml", file("platform"));
  write("data/system/config_sku.xml", file("sku"));
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  EXPECT_EQ(configValue(app, "Test.key"), "sku");
  // The sku file is still on disk here, so reading "user" shows that config_user.xml comes after
  // it; the missing platform file is passed over.
  fs::remove(root / "data/system/config_platform.xml");
  write("data/system/config_user.xml", file("user"));
  // Each application owns its own pair of tasks: their queues live in its memory maps.
  KtUpdateTask laterUpdate;
  KtRenderTask laterRender;
  KtApplication later;
  ASSERT_EQ(start(later, &laterUpdate, &laterRender), 0);
  EXPECT_EQ(configValue(later, "Test.key"), "user");
}

TEST_F(AppFixture, ModeNamesAreCaseSensitive) {
  // The capital F matches no mode name, so the mode ends as it does without this file.
  write("data/system/config_user.xml",
        R"(<config><configset name="TimeManager"><property name="mode" value="Fixed"/></configset></config>)");
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  EXPECT_EQ(app.timeManager()->getMode(), KtTimeManager::kRealtimeSmoothed);
}

namespace {
// Counts the fences of one queue by adding a handler that sees them first.
struct FenceCounter {
  int count = 0;
  int32_t onFence(KtMessage*) {
    ++count;
    // 0 lets the fence go on to the application's own handler; TaskFenceCounter below answers 1
    // instead.
    return 0;
  }
};
} // namespace

TEST_F(AppFixture, EachTickFencesTheThreeQueuesAndAdvancesTheCounters) {
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  FenceCounter counter;
  ASSERT_EQ(app.messageTarget()->addHandler("fence", &counter, &FenceCounter::onFence), 0);
  // The counters are static and carry over from earlier tests in the process, so only differences
  // are compared.
  const uint32_t frames = KtApplication::s_frameCount;
  const uint32_t updates = KtApplication::s_updateFrameCount;
  const uint32_t renders = KtApplication::s_renderFrameCount;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(app.tick(1), 0);
  (void)app.tick(0);  // a render-less frame still counts a render frame
  // Three ticks with 1 and one with 0 make four fences, and four on each counter below.
  EXPECT_EQ(counter.count, 4);
  EXPECT_EQ(KtApplication::s_frameCount - frames, 4u);
  EXPECT_EQ(KtApplication::s_updateFrameCount - updates, 4u);
  EXPECT_EQ(KtApplication::s_renderFrameCount - renders, 4u);
}

TEST_F(AppFixture, PausedFramesKeepGameTimeButAdvanceRealTimeAtTheFloor) {
  write("data/system/config_user.xml",
        R"(<config><configset name="TimeManager"><property name="mode" value="paused"/></configset></config>)");
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  (void)app.tick(1);
  // The floor is 0.0001 held in single precision and widened to double, which gives these digits.
  EXPECT_DOUBLE_EQ(app.frameTime().realDelta, 9.999999747378752e-05);
  // Three requests handled in one tick: 1, 0, 1 leaves the application paused.
  ASSERT_EQ(app.messageTarget()->post(KtPauseMessage(1)), 0);
  ASSERT_EQ(app.messageTarget()->post(KtPauseMessage(0)), 0);
  ASSERT_EQ(app.messageTarget()->post(KtPauseMessage(1)), 0);
  (void)app.tick(1);  // handled at the end of this tick
  // The pause flag is already set here, but its effect on the frame time is checked one tick
  // later, so both clocks are saved first.
  EXPECT_EQ(app.isPaused(), 1);
  const double gameTime = app.frameTime().gameTime;
  const double realTime = app.frameTime().realTime;
  (void)app.tick(1);
  EXPECT_EQ(app.frameTime().paused, 1);
  // Game time must stand still exactly, while real time goes on growing through the pause.
  EXPECT_EQ(app.frameTime().gameDelta, 0.0);
  EXPECT_EQ(app.frameTime().gameTime, gameTime);
  EXPECT_GT(app.frameTime().realTime, realTime);
  // The first tick handles the request and the second is the first to run unpaused, so wasPaused
  // still reads 1.
  ASSERT_EQ(app.messageTarget()->post(KtPauseMessage(0)), 0);
  (void)app.tick(1);
  (void)app.tick(1);
  EXPECT_EQ(app.frameTime().paused, 0);
  EXPECT_EQ(app.frameTime().wasPaused, 1);
  // Tier 0 hands the tasks the step rounded to single precision.
  EXPECT_EQ(updateTask.frame().realDelta, static_cast<double>(static_cast<float>(app.frameTime().realDelta)));
}

TEST_F(AppFixture, ApplicationMessagesAnswerAsNormalMessages) {
  KtCaptureLog log;
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  KtErrorScope scope;
  for (const char* name : {"brightnesschange", "windowsizechange", "ExitAllowed"}) {
    ASSERT_EQ(app.messageTarget()->post(KtNamedAppMessage(name)), 0);
  }
  // No "WorldMessages" target: exitNow posts nothing and answers 0.
  KtApplication::commandExit();
  // The argument is a flag, not a count: 5 reads back as 1.
  KtApplication::commandPause(5);
  (void)app.tick(1);
  EXPECT_EQ(scope.code, 0);
  EXPECT_EQ(app.isPaused(), 1);
}

TEST_F(AppFixture, ListenersAndNotifications) {
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  struct Listener {
    KtApplication* app;
    std::vector<int32_t> codes;
    int added = 0;
    void onCode(int32_t code) {
      codes.push_back(code);
      // The counter lets the listener register itself once only. New listeners are reached within
      // the same delivery, so without it each call would add another and the delivery would not
      // end.
      if (added++ == 0) (void)app->addLifecycleListener(KtApplication::LifecycleListener::fromMember(this, &Listener::onCode));
    }
  } listener{&app, {}};
  ASSERT_EQ(KtApplication::registerLifecycleListener(KtApplication::LifecycleListener::fromMember(&listener, &Listener::onCode)), 0);
  app.lifecycleEvent(1);
  // The listener added during delivery is called in the same delivery.
  EXPECT_EQ(listener.codes, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(app.isInactive(), 1);
  app.lifecycleEvent(0);
  EXPECT_EQ(app.isInactive(), 0);

  std::vector<int32_t> screens;
  struct Screens {
    std::vector<int32_t>* out;
    void on(int32_t flag) { out->push_back(flag); }
  } screenListener{&screens};
  ASSERT_EQ(app.addScreenChangeListener(KtApplication::ScreenListener::fromMember(&screenListener, &Screens::on)), 0);
  app.screenChanged(0);
  app.screenChanged(1);
  (void)app.tick(1);
  (void)app.tick(1);
  // Two changes before a tick collapse into one call with the latest flag, and the second tick has
  // nothing left to deliver.
  EXPECT_EQ(screens, (std::vector<int32_t>{1}));

  // The text is cut to 255 characters, here from 300, and null clears it.
  KtApplication::setLaunchNotification(std::string(300, 'n').c_str());
  EXPECT_EQ(std::string(KtApplication::launchNotification()), std::string(255, 'n'));
  KtApplication::setLaunchNotification(nullptr);
  EXPECT_STREQ(KtApplication::launchNotification(), "");
}


namespace {
// Counts the fences of the task queues in place of their own handler (which also ends the pass).
struct TaskFenceCounter {
  int count = 0;
  int32_t onFence(KtMessage*) {
    ++count;
    // 1 ends the pass, a duty taken over from the replaced handler.
    return 1;
  }
};

struct ExitCounter {
  int count = 0;
  // -1 tells a message never delivered from one delivered with payload 0.
  int payload = -1;
  int32_t onExit(KtMessage* message) {
    ++count;
    payload = static_cast<KtExitNowMessage*>(message)->payload;
    return 0;
  }
};
} // namespace

TEST_F(AppFixture, TheTaskQueuesGetOneFenceAFrame) {
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  TaskFenceCounter update;
  TaskFenceCounter render;
  ASSERT_EQ(updateTask.messageTask()->setHandler("fence", &update, &TaskFenceCounter::onFence), 0);
  ASSERT_EQ(renderTask.messageTask()->setHandler("fence", &render, &TaskFenceCounter::onFence), 0);
  for (int i = 0; i < 5; ++i) (void)app.tick(1);
  // Equality also rules out a second fence within a frame: five ticks, five fences on each queue.
  EXPECT_EQ(update.count, 5);
  EXPECT_EQ(render.count, 5);
}

TEST_F(AppFixture, ExitNowIsForwardedToTheWorldWithPayloadZero) {
  // Installed before start() so that the application finds a graphics system; the second half of
  // the test needs its notification.
  KtStubGfxInstall gfx;
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  ASSERT_NE(app.gfxSystem(), nullptr);
  // The sample map's world-message dispatcher owns the target and delivers it each frame.
  KtObjectHandle handle;
  KtObjectDirectory::findByName(handle, "WorldMessages");
  auto* world = dynamic_cast<KtMessageTarget*>(handle.get());
  ASSERT_NE(world, nullptr);
  ExitCounter exits;
  ASSERT_EQ(world->addHandler("exitNow", &exits, &ExitCounter::onExit), 0);
  // 7 goes in and 0 comes out: the payload of the request is not carried over to the world's
  // message.
  ASSERT_EQ(app.messageTarget()->post(KtExitNowMessage(7)), 0);
  // The message passes through two queues, so it can take more than one tick; the loop ends at the
  // first arrival or after three.
  for (int i = 0; i < 3 && exits.count == 0; ++i) (void)app.tick(1);
  EXPECT_EQ(exits.count, 1);
  EXPECT_EQ(exits.payload, 0);
  // The graphics system's notification asks for the same exit.
  app.gfxSystem()->notificationDelegate();
  for (int i = 0; i < 3 && exits.count == 1; ++i) (void)app.tick(1);
  EXPECT_EQ(exits.count, 2);
}

TEST_F(AppFixture, TheWorldsDispatcherDeliversExitNowAndTheApplicationAsksToEndTheRun) {
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  KtObjectHandle handle;
  KtObjectDirectory::findByName(handle, "WorldMessages");
  ASSERT_NE(dynamic_cast<KtMessageTarget*>(handle.get()), nullptr) << "the sample map's WorldMsgDisp made it";
  handle = KtObjectHandle();
  (void)app.tick(1);
  // A plain tick must not ask for an exit, so the later true comes from commandExit().
  EXPECT_FALSE(app.exitRequested());
  KtApplication::commandExit();
  // One frame carries it to the world's queue, the next delivers it there.
  for (int i = 0; i < 3 && !app.exitRequested(); ++i) (void)app.tick(1);
  EXPECT_TRUE(app.exitRequested());
}

TEST_F(AppFixture, UrlMemoryWarningAndDefaultsListeners) {
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  struct Listener {
    std::vector<std::string> calls;
    void onUrl(const char* url) { calls.push_back(std::string("url ") + url); }
    void onMemory() { calls.push_back("memory"); }
  } listener;
  ASSERT_EQ(app.addOpenUrlListener(KtApplication::UrlListener::fromMember(&listener, &Listener::onUrl)), 0);
  ASSERT_EQ(app.addMemoryWarningListener(KtApplication::PlainListener::fromMember(&listener, &Listener::onMemory)), 0);
  app.openUrl("kova://race?track=2");
  app.memoryWarning();
  app.defaultsChanged();  // no registration exists for this list: nothing is called
  // Two entries for three events: the order and the text are checked as well as the absence of a
  // third call.
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"url kova://race?track=2", "memory"}));
}

TEST(ApplicationListeners, RegistrationWithoutAnApplicationAnswersThirteen) {
  // Holds only while no application from another test is alive, so each test must let its own be
  // destroyed.
  ASSERT_EQ(KtApplication::get(), nullptr);
  KtErrorScope scope;
  EXPECT_EQ(KtApplication::registerLifecycleListener(KtApplication::LifecycleListener()), KtErr::kAccessDenied);
  // The code is both returned and recorded as the last error.
  EXPECT_EQ(scope.code, KtErr::kAccessDenied);
}
