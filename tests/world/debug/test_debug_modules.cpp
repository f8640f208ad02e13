// The debug console and on-screen display modules in a running application, with the presence,
// system-event and achievements modules beside them; the display's frame window and spike hold.
#include "base/app/kt_application.h"
#include "base/app/kt_frame_time.h"
#include "base/debug/kt_debug_console.h"
#include "base/debug/kt_debug_text.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "base/time/kt_timer.h"
#include "online/kt_platform_user.h"
#include "online/kt_platform_user_manager.h"
#include "platform/host/kt_system_event_registry.h"
#include "support/kt_app_fixture.h"
#include "support/kt_capture_log.h"
#include "world/debug/kt_debug_console_module.h"
#include "world/debug/kt_debug_osd_module.h"
#include "world/loading/kt_input_module_base.h"
#include "world/net/kt_achievements_module.h"
#include "world/net/kt_net_modules.h"
#include "world/net/kt_presence_watcher.h"
#include "world/net/kt_system_event_dispatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The input module lives in the logic area, above this binary's: one that has no input system.
class NoInput : public KtInputModuleBase {
public:
  KtErrorCode storeState(KtArchiveWriter&) override { return 0; }
  KtErrorCode restoreState(KtArchiveReader&) override { return 0; }
  KtInputSystem* getInputSystem() const override { return nullptr; }
};
// Constructed before main(), so the type is known by the time a module map is read. The name must
// match the type that moduleMap() writes for "InputSystem".
KtModuleFactoryOf<NoInput> g_inputSystem("TestNoInputModule");

// Builds the module map the application starts from. A "-Name" in extra leaves that module out:
// "-Presence" drops both its module entry and its update entry, so the two lists always agree.
std::string moduleMap(const std::string& extra) {
  std::string modules = "<module name=\"Application\" type=\"KtApplicationModule\" contextMask=\"ALWAYS\"/>";
  std::string updates = "<update module=\"Application\"/>";
  for (const char* name : {"DebugConsole", "CoreRenderer", "DebugOSD", "DebugDraw", "InputSystem", "Presence",
                           "SystemEvents", "Achievements"}) {
    if (extra.find(std::string("-") + name) != std::string::npos) continue;
    // The type follows from the name, so "Presence" becomes "KtPresenceModule". "InputSystem" is
    // the exception and gets the test's own module.
    std::string type = std::string("Kt") + name + "Module";
    if (std::string(name) == "DebugOSD") type = "KtDebugOSDModule";
    if (std::string(name) == "InputSystem") type = "TestNoInputModule";
    modules += "<module name=\"" + std::string(name) + "\" type=\"" + type + "\" contextMask=\"ALWAYS\"/>";
    updates += "<update module=\"" + std::string(name) + "\"/>";
  }
  // All updates go into the single-threaded section, with Application first and the others in the
  // order of the list above; the thread and synchronisation sections stay empty.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<moduleSystem><contexts><context name=\"INGAME\"/></contexts>"
         "<initialisation><modules>" + modules + "</modules></initialisation><threads><singleThreadedUpdate>" + updates +
         "</singleThreadedUpdate><updateThread></updateThread><mainThread></mainThread><synchronisation>"
         "</synchronisation></threads></moduleSystem>\n";
}

bool hasCommand(const char* name) {
  // Compares text through std::string, since comparing two char pointers would compare addresses.
  for (KtConsoleCommand* command : KtDebugConsole::instance().getCommands())
    if (std::string(command->name) == name) return true;
  return false;
}

class DebugModules : public KtAppFixture {
protected:
  void startWith(const std::string& extra = "") {
    // The map has to be on disk before start(), which reads it.
    write("data/system/modules.xml", moduleMap(extra));
    // A failure leaves only this helper, and system is then still null.
    ASSERT_EQ(start(app), 0);
    system = app.moduleSystem();
  }
  // The name is the one from the module map, such as "DebugOSD", not the type name; callers check
  // the result for null.
  template <class M>
  M* find(const char* name) {
    return ktFindModule<M>(system, name);
  }
  KtApplication app;
  KtModuleSystem* system = nullptr;
  KtFrameTime frame{};
};

TEST_F(DebugModules, TheConsoleModuleSetsUpTheConsoleAndStep17KeepsItsCommands) {
  startWith();
  EXPECT_TRUE(KtDebugConsole::instance().isInitialised());
  EXPECT_TRUE(hasCommand("memsnap"));
  EXPECT_TRUE(hasCommand("debugosd"));
  EXPECT_TRUE(hasCommand("exit")) << "the application's commands join the modules'";
  // Created before the command is submitted, so that it catches what the command prints.
  KtCaptureLog log;
  EXPECT_EQ(KtDebugConsole::instance().submitLine("memsnap lap3"), 0);
  EXPECT_TRUE(log.contains("snap:lap3")) << log.text();
  char marker[128];
  // The name itself is cut to 63 characters: with "snap:" that makes 68, well below the 127 the
  // buffer could hold. The limit therefore does not come from the buffer size.
  const std::string longName(200, 'n');
  KtDebugConsoleModule::formatSnapMarker(longName.c_str(), marker, sizeof(marker));
  EXPECT_EQ(std::string(marker), "snap:" + longName.substr(0, 63));
}

TEST_F(DebugModules, TheDisplayStartsAsConfiguredAndAnUnreadableValueKeepsItShown) {
  // A null value stands for a property that is not written at all. Only a readable "false" hides
  // the display.
  const struct {
    const char* value;
    bool visible;
  } cases[] = {{"false", false}, {"true", true}, {"maybe", true}, {nullptr, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "absent");
    std::string config = "<config>";
    if (c.value != nullptr)
      config += std::string("<configset name=\"DebugOSD\"><property name=\"visible\" value=\"") + c.value +
                "\"/></configset>";
    write("data/system/config_user.xml", config + "</config>");
    // Without this the sample's own setting would answer for the absent one. It overwrites a file
    // that later passes would also read, so this case has to stay last.
    if (c.value == nullptr) write("data/system/config.xml", "<config></config>");  // the sample's says false
    // A new application for each case, because the setting is read while the modules start.
    KtApplication run;
    write("data/system/modules.xml", moduleMap(""));
    KtCaptureLog quiet;
    ASSERT_EQ(start(run), 0);
    auto* osd = ktFindModule<KtDebugOSDModule>(run.moduleSystem(), "DebugOSD");
    ASSERT_NE(osd, nullptr);
    EXPECT_EQ(osd->isVisible(), c.visible);
  }
}

TEST_F(DebugModules, TogglingSaysSoHidesTheLinesAndClearsTheDrawStatistics) {
  startWith();
  auto* osd = find<KtDebugOSDModule>("DebugOSD");
  ASSERT_NE(osd, nullptr);
  // A value planted so that the reset done by the toggle can be seen.
  KtDebugOSDModule::drawStatistics().maxDrawCalls = 9;
  KtCaptureLog log;
  // Read and not assumed, because the configuration decides the starting state; the expected
  // message and the expected new state both follow from it.
  const bool was = osd->isVisible();
  EXPECT_EQ(KtDebugConsole::instance().submitLine("debugosd"), 0);
  EXPECT_TRUE(log.contains(was ? "Debug OSD turned OFF" : "Debug OSD turned ON")) << log.text();
  EXPECT_EQ(osd->isVisible(), !was);
  EXPECT_EQ(KtDebugOSDModule::drawStatistics().maxDrawCalls, 0u);
  // Leaves the display hidden either way: if it started hidden, the first toggle showed it and
  // this one hides it again.
  if (osd->isVisible()) {
    EXPECT_EQ(KtDebugConsole::instance().submitLine("debugosd"), 0);
  }
  // A new capture, so that lines printed before the display was hidden do not count.
  KtCaptureLog hidden;
  EXPECT_EQ(osd->updateStep(frame), 0);
  osd->printAt(0.1f, 0.2f, "lap %d", 3);
  EXPECT_FALSE(hidden.contains("Frame time")) << "hidden lines are not printed";
  EXPECT_FALSE(hidden.contains("lap 3"));
  EXPECT_EQ(osd->getFrameCount(), 1u) << "the timing goes on";
  EXPECT_EQ(KtDebugConsole::instance().submitLine("debugosd"), 0);
  // Again a new capture, begun after the toggle, so what it contains was printed while the display
  // was visible.
  KtCaptureLog shown;
  EXPECT_EQ(osd->updateStep(frame), 0);
  EXPECT_TRUE(shown.contains("Frame time: ")) << shown.text();
  EXPECT_TRUE(shown.contains("VYR version: VYR 2.0.2 (rc) 070312"));
  osd->printAt(0.1f, 0.2f, "lap %d", 3);
  EXPECT_TRUE(shown.contains("lap 3")) << shown.text();
}

// A debug page draws through the display's printer, which is whatever draws the debug text.
TEST(DebugOSDPrinter, PagesDrawThroughTheDebugTextServicesPrinter) {
  // Keeps what it was asked to draw, with its own copy of the text, so the checks do not rely on
  // the caller's pointer.
  struct Page : KtDebugTextTarget {
    std::string text;
    float x = 0.0f, y = 0.0f;
    void drawText(const char* t, float atX, float atY, const KtDebugTextStyle&) override {
      text = t;
      x = atX;
      y = atY;
    }
  } page;
  // The text service is shared by the whole process, so its target is remembered and put back at
  // the end.
  KtDebugTextTarget* before = KtDebugText::instance().getTarget();
  KtDebugText::instance().setTarget(nullptr);
  EXPECT_EQ(KtDebugOSDModule::getTextPrinter(), nullptr) << "nothing draws the text yet";
  // Set after a null answer was seen, which shows that getTextPrinter() follows the current target
  // and does not keep an earlier one.
  KtDebugText::instance().setTarget(&page);
  KtDebugTextTarget* printer = KtDebugOSDModule::getTextPrinter();
  ASSERT_EQ(printer, &page);
  printer->drawText("slot 3: 1.25", 0.5f, 0.25f, KtDebugTextStyle{});
  EXPECT_EQ(page.text, "slot 3: 1.25");
  EXPECT_EQ(page.x, 0.5f);
  EXPECT_EQ(page.y, 0.25f);
  // page ends with this test, and the service would otherwise keep a pointer to it.
  KtDebugText::instance().setTarget(before);
}

TEST(DebugOSDWindow, AveragesOverSixtyFourFramesAndHoldsASpikeFiveSeconds) {
  KtDebugOSDModule osd;
  const double perSecond = osd.getTicksPerSecond();
  // Turns seconds into the display's own tick unit and drops the fraction, which is why the checks
  // below allow a small tolerance.
  const auto ticks = [perSecond](double seconds) { return static_cast<uint64_t>(seconds * perSecond); };
  uint64_t now = ticks(100.0);
  // Gives the first measurement a starting point; the first frame is then 16 ms long and not 100
  // seconds.
  osd.setLastTime(now);
  now += ticks(0.016);
  osd.measureFrame(now);
  EXPECT_EQ(osd.getFrameCount(), 1u);
  // 1 / 0.016 s = 62.5 frames per second.
  EXPECT_NEAR(osd.getFrameRateHz(), 62.5, 0.1);
  EXPECT_NEAR(osd.getFrameTimeMs(), 16.0, 0.01);
  now += ticks(0.1);
  osd.measureFrame(now);
  EXPECT_NEAR(osd.getSpikeMs(), 100.0, 0.01) << "a long frame shows at once";
  // 68 frames are more than the 64 the window holds, so the 100 ms frame drops out. They last only
  // 68 * 0.016 = 1.09 s, so the spike is still held.
  for (int i = 0; i < 68; ++i) {
    now += ticks(0.016);
    osd.measureFrame(now);
  }
  EXPECT_EQ(osd.getFrameCount(), 64u) << "the window stays 64 frames";
  EXPECT_NEAR(osd.getFrameTimeMs(), 16.0, 0.01) << "the long frame has left the window";
  EXPECT_NEAR(osd.getSpikeMs(), 100.0, 0.01) << "held: not yet 5 seconds";
  // Another 250 * 0.016 = 4 s brings the time since the long frame to about 5.09 s, just past the
  // hold. Only 16 ms frames are left in the window by then.
  for (int i = 0; i < 250; ++i) {
    now += ticks(0.016);
    osd.measureFrame(now);
  }
  EXPECT_NEAR(osd.getSpikeMs(), 16.0, 0.01) << "after 5 seconds the window's worst";
}

TEST_F(DebugModules, PresenceSystemEventsAndAchievementsRunTheirFrames) {
  startWith();
  auto* presence = find<KtPresenceModule>("Presence");
  auto* achievements = find<KtAchievementsModule>("Achievements");
  auto* events = find<KtSystemEventsModule>("SystemEvents");
  ASSERT_NE(presence, nullptr);
  ASSERT_NE(achievements, nullptr);
  ASSERT_NE(events, nullptr);
  KtPresenceWatcher* watcher = presence->getWatcher();
  ASSERT_NE(watcher, nullptr);
  // Adding the same listener again is used as a probe: the answer 1 says that it was already
  // listed.
  EXPECT_EQ(watcher->addListener(achievements), 1) << "the achievements module listens already";
  // Set before the module's update and read after it, so the check covers the path through
  // update().
  watcher->setServiceState(2);
  EXPECT_EQ(presence->update(frame), 0);
  EXPECT_EQ(watcher->getState(), 2u);
  // the platform's users live beside the watcher: the one local user, signed in
  KtPlatformUserManager* users = presence->getUserManager();
  ASSERT_NE(users, nullptr);
  ASSERT_NE(users->getUser(0), nullptr);
  EXPECT_EQ(users->getUser(0)->getState(), 4u);
  KtAchievementsLive* task = achievements->getTask();
  ASSERT_NE(task, nullptr) << "pool ACHIEVEMENTS and \"generic_workers\" are there";
  // The request is followed by an update step and then a wait, because the load need not be
  // finished when updateStep() returns. isLoaded() means something only once wait() has answered
  // 0.
  task->requestLoad();
  EXPECT_EQ(achievements->updateStep(frame), 0);
  ASSERT_EQ(task->wait(10000), 0);
  EXPECT_TRUE(task->isLoaded());
  // The sync is asked for on the module and not on the task, and takes the same path of step and
  // wait.
  achievements->requestSync();
  EXPECT_EQ(achievements->updateStep(frame), 0);
  ASSERT_EQ(task->wait(10000), 0);
  KtSystemEventDispatcher& dispatcher = KtSystemEventDispatcher::instance();
  // The dispatcher is shared by the process and may have counted updates before, so only the
  // difference is checked.
  const uint32_t before = dispatcher.getUpdateCount();
  EXPECT_EQ(events->update(frame), 0);
  EXPECT_EQ(dispatcher.getUpdateCount(), before + 1);
  EXPECT_GE(dispatcher.getElapsed(), 0.0001);
  EXPECT_NE(dispatcher.getAllocator(), nullptr);
  // the registry is started with the module's pool and stopped with the module
  KtSystemEventRegistry& registry = KtSystemEventRegistry::instance();
  EXPECT_TRUE(registry.isInitialised());
  // Both must use the same pool, the one the module handed on.
  EXPECT_EQ(registry.getAllocator(), dispatcher.getAllocator());
  EXPECT_EQ(events->shutdown(), 0);
  EXPECT_FALSE(registry.isInitialised());
}

TEST_F(DebugModules, MissingModulesAnswer22) {
  write("data/system/modules.xml", moduleMap(""));
  ASSERT_EQ(start(app), 0);
  // A module system with nothing in it, so each lookup of a required module must fail.
  KtModuleSystem empty(&KtMemorySystem::getDefault());
  KtCaptureLog log;
  KtPresenceModule presence;
  KtSystemEventsModule events;
  KtAchievementsModule achievements;
  KtDebugConsoleModule console;
  KtDebugOSDModule osd;
  // The casts give the braced list one element type; five different pointer types could not be
  // deduced as one list.
  for (KtModule* module : {static_cast<KtModule*>(&presence), static_cast<KtModule*>(&events),
                           static_cast<KtModule*>(&achievements), static_cast<KtModule*>(&console),
                           static_cast<KtModule*>(&osd)})
    EXPECT_EQ(module->resolveModules(&empty), KtErr::kInvalid) << module->getType()->shortName;
  EXPECT_TRUE(log.contains("no \"Application\" module")) << log.text();
}

} // namespace
