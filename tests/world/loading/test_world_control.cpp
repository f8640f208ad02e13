// World control over a scripted loader: exit permission through the application object,
// tracked asset-group operations, and the console commands' output.
#include "kt_fake_bundle_loader.h"
#include "kt_world_objects_fixture.h"

#include "base/debug/kt_debug_console.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_object_directory.h"
#include "base/app/kt_app_messages.h"
#include "world/loading/kt_bundle_set.h"
#include "world/loading/kt_world_control_module.h"
#include "world/render/kt_renderer_module.h"

#include <cstring>
#include <string>

namespace {
// "ui" has its bundles directly below the group, which makes it a global group; "track" has them
// under scenesettings, which makes it a scene group for GUID 0.
const char* const kGroups = R"(<g>
  <group name="ui"><bundle name="ui_core"/></group>
  <group name="track"><scenesettings guid="0"><b name="track_a"/><b name="track_b"/></scenesettings></group>
</g>)";

// Stands in for the application object: counts "ExitAllowed" 0 up and 1 down.
struct ApplicationObject {
  // The balance of refusals and permissions: 0 means exit is allowed. A refusal sent twice would
  // give 2, so a check for 1 also shows that it was not repeated.
  int32_t refusals = 0;
  int32_t on(KtMessage* message) {
    refusals += static_cast<KtExitAllowedMessage*>(message)->allowed == 0 ? 1 : -1;
    return 0;
  }
};

// Runs the control module without a real application: its messages queue on the target named
// "application_object" and reach the counter when processMessages runs.
class WorldControl : public KtWorldObjectsTest {
protected:
  WorldControl() {
    (void)KtObjectDirectory::init(&heap(), &heap());
    application = new KtMessageTarget(&heap(), &heap(), "application_object");
    EXPECT_EQ(application->addHandler("ExitAllowed", &object, &ApplicationObject::on), 0);
    KtDebugConsole& console = KtDebugConsole::instance();
    // The console is one instance for the whole process and may already be running. The flag
    // records that this fixture started it, so that the destructor ends just what was begun here.
    if (!console.isInitialised()) {
      EXPECT_EQ(console.initialise(&heap(), nullptr, KtConsoleSettings(), nullptr, nullptr), 0);
      ownsConsole = true;
    }
    KtWorldControlModule::Pools pools{&heap(), &heap(), &heap(), &heap(), &heap(), &heap()};
    KtWorldControlModule::Partners partners{&module, &builder, nullptr, nullptr, nullptr};
    // EXPECT is used throughout because gtest's fatal ASSERT macros return from the function and
    // do not compile in a constructor.
    EXPECT_EQ(control.initialiseWith(pools, partners, &loader, kGroups, static_cast<uint32_t>(std::strlen(kGroups))), 0);
  }
  // The control module is shut down while the console and the message target still exist. The
  // commands are cleared even when the console stays up, since they work on this fixture's control
  // module.
  ~WorldControl() override {
    (void)control.shutdown();
    (void)KtDebugConsole::instance().clearCommands();
    if (ownsConsole) (void)KtDebugConsole::instance().shutdown();
    delete application;
  }
  // The order matters: the step sees the loads finished just before it, and the messages it sends
  // are delivered within the same frame. With processMessages first, the counter would lag a frame
  // behind.
  void frame() {
    loader.completeAll(0);
    control.step(0.016);
    application->processMessages();
  }
  // Clears the log first, so the text returned belongs to this line alone. The 0 from submitLine
  // means that the line was taken, not that the command succeeded: a refused start passes here
  // too.
  std::string run(const char* line) {
    log.clear();
    EXPECT_EQ(KtDebugConsole::instance().submitLine(line), 0) << line;
    return log.text();
  }

public:
  // Public because the tests are derived classes, and C++ does not let a derived class form a
  // pointer to a protected member through the base's name.
  void onCallback(int32_t reference) { callbacks.push_back(reference); }

protected:

  KtFakeBundleLoader loader;
  KtMessageTarget* application = nullptr;
  ApplicationObject object;
  KtWorldControlModule control;
  std::vector<int32_t> callbacks;
  bool ownsConsole = false;
};

TEST_F(WorldControl, AGroupLoadHoldsExitUntilTheNextUpdateWithNothingGlobal) {
  ASSERT_EQ(control.loadAssetGroup("track", nullptr), 0);
  // No step has run yet: the refusal was sent by loadAssetGroup itself.
  application->processMessages();
  EXPECT_EQ(object.refusals, 1) << "a scene group with an empty global set still holds exit";
  EXPECT_TRUE(control.isExitDisallowed());
  frame();
  EXPECT_EQ(object.refusals, 0) << "no world and nothing global: exit is allowed again";
  ASSERT_EQ(control.loadGlobalBundle("ui_core"), 0);
  // The load of "ui_core" finishes in this frame, and exit is still refused afterwards: what
  // counts is that the bundle is held, not that it is loading.
  frame();
  EXPECT_EQ(object.refusals, 1) << "a global bundle holds exit";
  ASSERT_EQ(control.unloadGlobalBundle("ui_core"), 0);
  frame();
  frame();
  EXPECT_EQ(object.refusals, 0);
}

// Scene groups are looked up under the renderer's current scene-settings GUID (0 without one).
TEST_F(WorldControl, SceneGroupsFollowTheRenderersSceneSettings) {
  const char* const groups = R"(<g>
  <group name="lit"><scenesettings guid="0x2a"><b name="lit_a"/></scenesettings></group>
</g>)";
  // The fixture has already started the module with its own groups, so it is shut down before it
  // is started again with others.
  ASSERT_EQ(control.shutdown(), 0);
  KtRendererModule renderer;
  KtWorldControlModule::Pools pools{&heap(), &heap(), &heap(), &heap(), &heap(), &heap()};
  KtWorldControlModule::Partners partners{&module, &builder, nullptr, nullptr, nullptr, &renderer};
  ASSERT_EQ(control.initialiseWith(pools, partners, &loader, groups, static_cast<uint32_t>(std::strlen(groups))), 0);
  EXPECT_EQ(control.getSceneGuid(), 0u) << "no scene settings loaded yet";
  EXPECT_FALSE(control.isAssetGroupKnown("lit"));
  // The GUID 0x2a matches the one in the document, so "lit" becomes known without the groups being
  // read again; the lookup uses the GUID that holds at the time of the question.
  renderer.onSceneSettingsCreated(nullptr, 0x2a);
  EXPECT_EQ(control.getSceneGuid(), 0x2au);
  EXPECT_TRUE(control.isAssetGroupKnown("lit"));
  renderer.onSceneSettingsUnplugged();
  EXPECT_FALSE(control.isAssetGroupKnown("lit")) << "the settings went";
  // The renderer is local to this test and would be gone before the fixture's destructor runs, so
  // the module must let go of it here.
  ASSERT_EQ(control.shutdown(), 0);
}

TEST_F(WorldControl, TrackedOperationsEndInListOrderAlsoForUnknownGroups) {
  // The runner receives the caller's reference number and no result code. The cast gives the
  // object pointer the same class that the member pointer names.
  control.setTrackedCallbackRunner(
      KtWorldControlModule::TrackedCallbackRunner::fromMember(static_cast<WorldControl*>(this), &WorldControl::onCallback));
  ASSERT_EQ(control.loadAssetGroupTracked("track", 1), 0);
  // An unknown group is not refused by the call: the operation answers 0, is tracked like the
  // others and ends at the next step.
  ASSERT_EQ(control.loadAssetGroupTracked("nowhere", 2), 0);
  ASSERT_EQ(control.unloadAssetGroupTracked("ui", 3), 0);  // nothing held: ends at once
  EXPECT_EQ(control.getTrackedCount(), 3u);
  // Called without completing any load, so 2 and 3 end while 1, first in the list, waits. An
  // unfinished entry does not hold up those behind it.
  control.step(0.016);  // the loads are still pending
  EXPECT_EQ(callbacks, (std::vector<int32_t>{2, 3}));
  frame();
  EXPECT_EQ(callbacks, (std::vector<int32_t>{2, 3, 1}));
  EXPECT_EQ(control.getTrackedCount(), 0u);
}

TEST_F(WorldControl, WithoutARunnerTrackedOperationsStillEnd) {
  ASSERT_EQ(control.loadAssetGroupTracked("track", 7), 0);
  // The finished operation has to leave the list although nobody is told; otherwise the count
  // would grow with every load.
  frame();
  EXPECT_EQ(control.getTrackedCount(), 0u);
  EXPECT_TRUE(callbacks.empty());
}

TEST_F(WorldControl, ConsoleListsBundlesAndGroups) {
  ASSERT_EQ(control.loadGlobalBundle("ui_core"), 0);
  ASSERT_EQ(control.loadAssetGroup("track", nullptr), 0);
  // No frame has run since the loads were asked for, so the list names bundles that are held,
  // whether or not their load has finished.
  const std::string lb = run("lb");
  EXPECT_NE(lb.find("Loaded bundles:"), std::string::npos);
  EXPECT_NE(lb.find("global bundle    'ui_core'"), std::string::npos);
  EXPECT_NE(lb.find("manual bundle    'track_a'"), std::string::npos);
  EXPECT_EQ(lb.find("streaming"), std::string::npos) << "no streaming system: no streaming part";
  const std::string groups = run("listassetgroups");
  EXPECT_NE(groups.find("Available asset groups:"), std::string::npos);
  EXPECT_NE(groups.find("global asset group 'ui'"), std::string::npos);
  EXPECT_NE(groups.find("scene asset group  'track'"), std::string::npos);
  EXPECT_NE(run("bc ui_core").find("Bundle 'ui_core' is NOT loaded"), std::string::npos)
      << "the question goes to the storage system's loader, which this program has not";
  // The command loads into the global set, which the reference count on the next line confirms.
  EXPECT_NE(run("bl extra").find("Loading bundle 'extra' ..."), std::string::npos);
  EXPECT_EQ(control.getGlobalBundles()->getReferenceCount("extra"), 1u);
}

TEST_F(WorldControl, ASecondStartPrintsBothFailureLines) {
  // Started directly and not advanced, so the lifetime is still busy when the console asks for a
  // second start.
  ASSERT_EQ(control.getWorldLifetime()->start("track", {}, {}), 0);
  const std::string out = run("start track");
  EXPECT_NE(out.find("Starting world \"track\" ..."), std::string::npos);
  EXPECT_NE(out.find("Manual loading failed."), std::string::npos);
  EXPECT_NE(out.find("Streaming loading failed."), std::string::npos);
  // The console command stays pending until the lifetime calls back, so a refusal has to reach its
  // callbacks too or the console would stay blocked.
  EXPECT_FALSE(KtDebugConsole::instance().isPending()) << "the refusal completed the command";
}

TEST_F(WorldControl, ConsoleStartsAndStopsTheWorld) {
  run("start track");
  // The limit of 10 frames turns a command that does not end into a failed check instead of a
  // hang.
  for (int i = 0; i < 10 && KtDebugConsole::instance().isPending(); ++i) frame();
  EXPECT_FALSE(KtDebugConsole::instance().isPending());
  // Reads the whole log and not what run() returned, because this line is printed in a later
  // frame. The next run() clears the log before "stop" writes to it.
  EXPECT_NE(log.text().find("Streaming loading successful."), std::string::npos);
  EXPECT_EQ(control.getWorldLifetime()->getState(), KtWorldLifetime::kPresent);
  run("stop");
  for (int i = 0; i < 10 && KtDebugConsole::instance().isPending(); ++i) frame();
  EXPECT_NE(log.text().find("Unloading successful."), std::string::npos);
  EXPECT_EQ(control.getWorldLifetime()->getState(), KtWorldLifetime::kNoWorld);
}
} // namespace
