// What start-up builds from the module map, the worker map and the boot script, and what the
// "Application" module then hands every other module.
#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_worker_map.h"
#include "base/module/kt_boot_script_module.h"
#include "base/module/kt_module.h"
#include "base/module/kt_module_system.h"
#include "base/thread/kt_thread.h"
#include "base/module/kt_test_modules.h"
#include "support/kt_app_fixture.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_stub_gfx_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// A file that cannot be opened gives an empty string rather than an error, so tests that search
// the text must check the result of find before they edit it.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Handed to setTierQuery as a plain function pointer, so a test chooses the tier whatever machine
// it runs on.
int32_t tierOne() { return 1; }
// Overlay for config_user.xml that sets the key "Threads.updateThread" to 1. It has to be written
// before start for the application to pick it up.
const char kOwnUpdateThread[] =
    R"(<config><configset name="Threads"><property name="updateThread" value="1"/></configset></config>)";

} // namespace

// The getters are compared by pointer: the module must hand out the application's own objects, not
// equal copies.
TEST_F(KtAppFixture, SamplePackageBuildsModulesWorkerMapAndHandsOverTheBootScript) {
  // Declared before the application, so the stub installation is destroyed after it.
  KtStubGfxInstall gfx;
  KtCaptureLog log;
  KtApplication app;
  ASSERT_EQ(start(app), 0) << log.text();
  ASSERT_NE(app.moduleSystem(), nullptr);
  EXPECT_EQ(app.moduleSystem()->getState(), KtModuleSystem::kRunning);
  KtApplicationModule* module = app.findApplicationModule();
  // An ASSERT leaves the test here, so the getter calls below cannot run on a null module. The
  // checks on gfxSystem and workerMap guard their later uses in the same way.
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->getConfigStore(), app.configStore());
  EXPECT_EQ(module->getMemoryMapManager(), app.memoryMapManager());
  EXPECT_EQ(module->getWorkerMap(), app.workerMap());
  ASSERT_NE(app.gfxSystem(), nullptr);
  EXPECT_EQ(module->getGfxDevice(), app.gfxSystem());
  EXPECT_EQ(module->getDnetConnection(), nullptr);
  ASSERT_NE(app.workerMap(), nullptr);
  EXPECT_NE(app.workerMap()->findWorkerSet("generic_workers"), nullptr);
  // the two general workers and the image downloader's own
  EXPECT_EQ(app.workerMap()->getWorkerThreadCount(), 3u);

  // findModule looks up by name and static_cast does not check the class at run time, so the map
  // must give "BootScript" this type. A null result stays null through the cast and is caught by
  // the next line.
  auto* boot = static_cast<KtBootScriptModule*>(app.moduleSystem()->findModule("BootScript"));
  ASSERT_NE(boot, nullptr);
  const std::string script = readFile(root / "data/system/boot_script.lua");
  // Wrapping the pointer in a std::string compares characters, not addresses. The length is
  // checked apart from it and does not count the terminator.
  EXPECT_EQ(std::string(boot->getScript()), script);
  EXPECT_EQ(boot->getLength(), script.size());
  // Once start has returned, the application no longer holds the script file; the module's copy is
  // what remains.
  EXPECT_EQ(app.bootScriptFile(), nullptr);
}

// Start-up alone leaves the text in the module. It is activate that passes the text to the script
// host and then drops the copy.
TEST_F(KtAppFixture, TheBootScriptRunsThroughTheScriptSystemWhenTheModulesActivate) {
  // The record is static and outlives a single test, so text left by an earlier run has to go
  // before the comparison.
  KtTestScriptHost::ran.clear();
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  auto* boot = static_cast<KtBootScriptModule*>(app.moduleSystem()->findModule("BootScript"));
  ASSERT_NE(boot, nullptr);
  ASSERT_EQ(boot->activate(), 0);
  EXPECT_EQ(KtTestScriptHost::ran, readFile(root / "data/system/boot_script.lua"));
  EXPECT_EQ(boot->scriptText(), nullptr) << "the copy goes once the script ran";
}

// Each case spoils one file and expects the matching code and log line. The first two stop
// start-up, while the third, with no "ScriptSystem" entry at all, only logs that no boot script
// runs.
TEST_F(KtAppFixture, TheBootScriptNeedsItsModulesAndItsPool) {
  struct Case {
    const char* name;
    const char* find;     // a line of the module map, or of the update memory map
    const char* replace;  // what stands there instead; null cuts the line
    const char* file;
    const char* logged;
    KtErrorCode code;
  } cases[] = {
      {"a script system that runs no scripts", "type=\"KtTestScriptHost\"", "type=\"KtWorldMessageDispatcherModule\"",
       "data/system/modules.xml", "no \"ScriptSystem\" module that runs scripts", KtErr::kMissingObject},
      {"no scripting pool", "  <HEAP name=\"VYR_SCRIPTING\"", nullptr, "data/system/memory_map_update.xml",
       "no pool VYR_SCRIPTING in map UPDATE", KtErr::kMissingObject},
      // a program built without scripting still starts
      {"no script system at all", "<module name=\"ScriptSystem\" type=\"KtTestScriptHost\" contextMask=\"ALWAYS\"/>", "",
       "data/system/modules.xml", "no \"ScriptSystem\": no boot script runs", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are put back at the start of each round, because the round before left one of
    // them edited under the same root.
    write("data/system/modules.xml", kEngineModuleMap);
    // Without overwrite_existing, copy_file throws when the target is already there, which it is
    // from the second round on.
    std::filesystem::copy_file(std::filesystem::path(KOVA_SOURCE_DIR) / "data/system/memory_map_update.xml",
                               root / "data/system/memory_map_update.xml",
                               std::filesystem::copy_options::overwrite_existing);
    std::string text = readFile(root / c.file);
    const size_t at = text.find(c.find);
    // A search text that no longer occurs in the sample file stops the test here instead of
    // passing npos on to replace or erase.
    ASSERT_NE(at, std::string::npos);
    if (c.replace != nullptr) {
      // An empty replacement takes this branch too: it removes exactly the searched text. That is
      // enough for the "ScriptSystem" case, whose search text is the whole element.
      text.replace(at, std::strlen(c.find), c.replace);
    } else {
      // The search text covers just the beginning of the element, so the cut runs on to the first
      // '>' or line end and includes it. For VYR_SCRIPTING that takes the two leading spaces, the
      // tag name and the attributes up to that character.
      const size_t end = text.find_first_of(">\n", at);
      text.erase(at, end + 1 - at);
    }
    write(c.file, text);
    KtCaptureLog log;
    KtApplication app;
    EXPECT_EQ(start(app), c.code) << log.text();
    // A failed start names the module as well as the map file, which tells this failure apart from
    // one of the whole map. With code 0 there is no failure to compare.
    if (c.code != 0) EXPECT_STREQ(app.startupFailure().file.c_str(), "system/modules.xml, module \"BootScript\"");
    // Checked for the successful case as well: going on without a script system must still leave a
    // line in the log.
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
  }
}

// The module system is empty, so the lookup of "Application" fails first. Calling initialise on
// the unresolved module then answers a different code, kMissingObject.
TEST(BootScriptModule, ResolvingAnswers22WithoutItsModulesOfTheirClasses) {
  KtModuleSystem system(&KtMemorySystem::getDefault());
  KtBootScriptModule module;
  KtCaptureLog log;
  EXPECT_EQ(module.resolveModules(&system), KtErr::kInvalid);
  EXPECT_TRUE(log.contains("no \"Application\" module of its class")) << log.text();
  EXPECT_EQ(module.initialise(), KtErr::kMissingObject);
}

TEST(BootScriptModule, TheCopyComesFromItsHeapAndARefusalKeepsTheEarlierOne) {
  // The index counts from zero: allocation 0 succeeds and allocation 1 is refused. The heap is
  // declared before the module and so outlives it.
  KtFailingPool heap(KtMemorySystem::getDefault(), 1);  // the second copy is refused
  KtBootScriptModule module;
  KtCaptureLog log;
  EXPECT_EQ(module.setScript("x = 1"), KtErr::kMissingObject) << "no heap before initialise";
  ASSERT_EQ(module.initialiseWith(&heap), 0);
  ASSERT_EQ(module.setScript("x = 1"), 0);
  // One live block after the first setScript shows that the copy is a single block and that
  // initialiseWith kept none of its own.
  EXPECT_EQ(heap.liveBlocks(), 1u);
  // For the old text to survive a refusal, the new block has to be had before the old one is
  // released. Text and length must also change together: the length stays 5, that of "x = 1".
  EXPECT_EQ(module.setScript("y = 2"), KtErr::kNoMemory);
  EXPECT_STREQ(module.scriptText(), "x = 1");
  EXPECT_EQ(module.scriptLength(), 5u);
  // Shutdown has to return the block itself, since this script was never activated and so was not
  // dropped by running.
  EXPECT_EQ(module.shutdown(), 0);
  EXPECT_EQ(module.scriptText(), nullptr) << "a script that never ran goes back at shutdown";
  EXPECT_EQ(heap.liveBlocks(), 0u);
}

// One unknown type costs that module alone. Start still answers 0 and the failure shows in
// moduleMapFailed and the log, so a caller who looks at the code alone will not notice it.
TEST_F(KtAppFixture, ModuleMapWithAnUnknownTypeIsReportedAndStartUpGoesOn) {
  std::string map = readFile(root / "data/system/modules.xml");
  // 18 is the length of "KtBootScriptModule". The count must follow the name, or part of the old
  // type stays in the attribute.
  map.replace(map.find("KtBootScriptModule"), 18, "KtNoSuchModule");
  write("data/system/modules.xml", map);
  KtCaptureLog log;
  KtApplication app;
  EXPECT_EQ(start(app), 0) << log.text();
  EXPECT_TRUE(app.moduleMapFailed());
  EXPECT_TRUE(log.contains("module map does not parse"));
  EXPECT_EQ(app.moduleSystem()->findModule("BootScript"), nullptr);
  EXPECT_NE(app.findApplicationModule(), nullptr);
  EXPECT_NE(app.timeManager(), nullptr);
}

// The "Application" module is optional: the worker map and the graphics system are built without
// it.
TEST_F(KtAppFixture, WithoutAnApplicationModuleStartUpUsesItsOwnConfiguration) {
  write("data/system/modules.xml",
        "<moduleSystem><contexts/><initialisation><modules>"
        "<module name='Other' type='KtTestJournalModule' contextMask='ALWAYS'/>"
        "</modules></initialisation><threads><mainThread><update module='Other'/></mainThread></threads>"
        "</moduleSystem>");
  KtStubGfxInstall gfx;
  KtCaptureLog log;
  KtApplication app;
  ASSERT_EQ(start(app), 0) << log.text();
  EXPECT_EQ(app.findApplicationModule(), nullptr);
  EXPECT_NE(app.workerMap(), nullptr);
  EXPECT_NE(app.gfxSystem(), nullptr);
  // The graphics system falls back to the application's pool.
  ASSERT_NE(app.gfxSystem(), nullptr);
  // The cast to the stub class holds because the stub was installed before start; its pool field
  // records what the graphics system was given.
  EXPECT_EQ(static_cast<KtStubGfxSystem*>(app.gfxSystem())->pool, app.applicationPool());
}

// The map is well formed but lists nothing, which is fatal, unlike a map with one unknown type
// among usable ones. The time manager is still null because start-up stopped before making it.
TEST_F(KtAppFixture, AModuleMapThatYieldsNoModuleStopsStartUpAtTheModuleSystem) {
  write("data/system/modules.xml",
        "<moduleSystem><contexts/><initialisation><modules/></initialisation><threads/></moduleSystem>");
  KtCaptureLog log;
  KtApplication app;
  EXPECT_EQ(start(app), KtErr::kMissingObject);
  EXPECT_EQ(app.startupFailure().step, 8);
  EXPECT_STREQ(app.startupFailure().file.c_str(), "system/modules.xml");
  EXPECT_TRUE(log.contains("the module map yields no module")) << log.text();
  EXPECT_EQ(app.timeManager(), nullptr);
}

TEST_F(KtAppFixture, TheWorldsDispatcherNeedsItsPool) {
  std::ifstream in(root / "data/system/memory_map_update.xml");
  // The extra parentheses around the first iterator matter: without them the line would declare a
  // function named text instead of a string.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find("  <HEAP name=\"VYR_WORLD_MESSAGES\"");
  ASSERT_NE(at, std::string::npos);
  // The count runs from the start of the entry to its newline, plus one to take the newline too,
  // so the other pools in the map stay untouched.
  text.erase(at, text.find('\n', at) + 1 - at);
  write("data/system/memory_map_update.xml", text);
  KtCaptureLog log;
  KtApplication app;
  EXPECT_EQ(start(app), KtErr::kMissingObject);
  // The module map itself is accepted here; the missing pool shows up at step 15, where an empty
  // module map already stops at step 8.
  EXPECT_EQ(app.startupFailure().step, 15);
  EXPECT_TRUE(log.contains("no pool VYR_WORLD_MESSAGES in map UPDATE")) << log.text();
}

TEST_F(KtAppFixture, AFolderWhereASystemFileShouldBeIsSaidSo) {
  // The file has to go first, as a folder cannot be created under a name that a regular file
  // holds.
  remove("data/system/memory_map_update.xml");
  std::filesystem::create_directories(root / "data/system/memory_map_update.xml");
  KtApplication app;
  EXPECT_EQ(start(app), KtErr::kIsFolder);
  EXPECT_EQ(app.startupFailure().step, 5);
  EXPECT_STREQ(app.startupFailure().file.c_str(), "system/memory_map_update.xml");
}

// The memory map manager outlives the failed start, so the test can look up what was loaded. The
// application's pool and the time manager, in contrast, were never made.
TEST_F(KtAppFixture, MemoryMapLoadFailuresAreAllAttemptedAndTheLastCodeWins) {
  write("data/system/memory_map_render.xml", "<memorymap name=\"RENDER\"><HEAP name=\"X\" size=\"huge\"/></memorymap>");
  KtCaptureLog log;
  KtApplication app;
  const KtErrorCode code = start(app);
  EXPECT_NE(code, 0);
  EXPECT_EQ(app.applicationPool(), nullptr);
  // "UPDATE" was still loaded after the failing "RENDER".
  ASSERT_NE(app.memoryMapManager(), nullptr);
  EXPECT_NE(app.memoryMapManager()->findPool("UPDATE", "VYR_UPDATE_TASK"), nullptr);
  EXPECT_EQ(app.timeManager(), nullptr);
}

TEST_F(KtAppFixture, ATierAboveZeroWithTheUpdateThreadOnBuildsItAndThreadedWorkerChains) {
  write("data/system/config_user.xml", kOwnUpdateThread);  // the sample package runs the update task inline
  // The query has to be set before start, which decides there whether the update task gets its own
  // thread.
  KtApplication::setTierQuery(&tierOne);
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  ASSERT_NE(app.updateThread(), nullptr);
  EXPECT_STREQ(app.updateThread()->getName(), "Update Task");
  // 0x31000 is 200704 bytes, or 196 KiB.
  EXPECT_EQ(app.updateThread()->getStackSize(), 0x31000u);
  EXPECT_NE(app.memoryMapManager()->findPool("UPDATE", "VYR_UPDATE_TASK"), nullptr);
  EXPECT_EQ(app.moduleSystem()->getState(), KtModuleSystem::kRunning);
}

namespace {
// Counterpart of tierOne, so that one test can run the same module map under both tiers.
int32_t tierZero() { return 0; }

// Each journal module stands in exactly one update list, so the thread noted in its events tells
// which thread ran that list. There is no "BootScript" entry, so no script takes part.
const char kJournalMap[] =
    "<moduleSystem><contexts/><initialisation><modules>"
    "<module name='Application' type='KtApplicationModule' contextMask='ALWAYS'/>"
    "<module name='Single' type='KtTestJournalModule' contextMask='ALWAYS'/>"
    "<module name='Up' type='KtTestJournalModule' contextMask='ALWAYS'/>"
    "<module name='Main' type='KtTestJournalModule' contextMask='ALWAYS'/>"
    "<module name='Manual' type='KtTestJournalModule' contextMask='ALWAYS'/>"
    "</modules></initialisation><threads>"
    "<singleThreadedUpdate><update module='Application'/><update module='Single'/></singleThreadedUpdate>"
    "<updateThread><update module='Up'/></updateThread>"
    "<mainThread><update module='Main'/></mainThread>"
    "<manualThread name='m' threadPriority='normal' stackSize='0' core='0'><update module='Manual'/></manualThread>"
    "</threads></moduleSystem>";

// The journal is shared by all modules, so events are picked by module address and hook name.
// Their order is kept: element n is the module's update in tick n, counted from zero. The result
// holds copies.
std::vector<KtTestModuleEvent> updatesOf(const KtModule* module) {
  std::vector<KtTestModuleEvent> out;
  for (const KtTestModuleEvent& e : KtTestJournal::events())
    if (e.module == module && e.hook == "update") out.push_back(e);
  return out;
}
} // namespace

TEST_F(KtAppFixture, EachTickUpdatesEveryModuleListOnItsThread) {
  write("data/system/modules.xml", kJournalMap);
  write("data/system/config_user.xml", kOwnUpdateThread);
  for (KtApplication::TierQuery tier : {&tierZero, &tierOne}) {
    // The journal outlives each application, and a module of the second round could get the
    // address of one from the first, so old events would be counted with the new.
    KtTestJournal::clear();
    KtApplication::setTierQuery(tier);
    // Both tasks are declared before the application that is given their addresses, so they are
    // destroyed after it.
    KtUpdateTask update;
    KtRenderTask render;
    KtApplication app;
    ASSERT_EQ(start(app, &update, &render), 0);
    // Read from the application rather than from the tier, so the expectations follow what start
    // really built.
    const bool threaded = app.updateThread() != nullptr;
    KtModuleSystem* modules = app.moduleSystem();
    const KtModule* single = modules->findModule("Single");
    const KtModule* up = modules->findModule("Up");
    const KtModule* main = modules->findModule("Main");
    const KtModule* manual = modules->findModule("Manual");
    ASSERT_TRUE(single && up && main && manual);
    std::vector<double> recorded;
    for (int i = 0; i < 3; ++i) {
      (void)app.tick(1);
      recorded.push_back(app.frameTime().realDelta);
    }
    // The test calls tick itself, so this is the id of the thread that drives the frames.
    const uint64_t self = KtThread::getCurrentNativeId();
    for (const KtModule* module : {single, up, main, manual}) EXPECT_EQ(updatesOf(module).size(), 3u) << threaded;
    // One check for both rounds: with an update thread the ids must differ, without one they must
    // be equal.
    for (const KtTestModuleEvent& e : updatesOf(up)) EXPECT_EQ(e.thread != self, threaded);
    for (const KtTestModuleEvent& e : updatesOf(main)) EXPECT_EQ(e.thread, self);
    for (const KtTestModuleEvent& e : updatesOf(manual)) EXPECT_NE(e.thread, self);
    // The single-threaded modules of frame n see the record of frame n-1.
    const std::vector<KtTestModuleEvent> singles = updatesOf(single);
    // The first event is left out because no earlier tick was recorded here. Exact equality is
    // intended: the delta is passed on, not measured again.
    EXPECT_EQ(singles[1].realDelta, recorded[0]);
    EXPECT_EQ(singles[2].realDelta, recorded[1]);
  }
}

// Here the tier would allow an update thread but the configuration turns it off. The update list
// then runs on the ticking thread, yet the two tasks still see different frames: update the
// current one, render the one before.
TEST_F(KtAppFixture, WithoutItsOwnThreadTheUpdateTaskRunsHereOnTheThreadedFrameRecords) {
  write("data/system/modules.xml", kJournalMap);
  write("data/system/config_user.xml",
        R"(<config><configset name="Threads"><property name="updateThread" value="0"/></configset></config>)");
  KtTestJournal::clear();
  KtApplication::setTierQuery(&tierOne);
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  EXPECT_EQ(app.updateThread(), nullptr);
  const KtModule* up = app.moduleSystem()->findModule("Up");
  const KtModule* main = app.moduleSystem()->findModule("Main");
  ASSERT_TRUE(up && main);
  std::vector<double> recorded;
  for (int i = 0; i < 3; ++i) {
    (void)app.tick(1);
    recorded.push_back(app.frameTime().realDelta);
  }
  const std::vector<KtTestModuleEvent> ups = updatesOf(up), mains = updatesOf(main);
  // The sizes are asserted, not just expected, because the fixed indices below would otherwise
  // read past the end.
  ASSERT_EQ(ups.size(), 3u);
  ASSERT_EQ(mains.size(), 3u);
  for (size_t i = 0; i < ups.size(); ++i) {
    EXPECT_EQ(ups[i].thread, KtThread::getCurrentNativeId());
    EXPECT_EQ(ups[i].realDelta, recorded[i]);  // the frame's own delta, not rounded to a float
  }
  // The render task's record lags one frame behind, as beside an update thread.
  EXPECT_EQ(mains[1].realDelta, recorded[0]);
  EXPECT_EQ(mains[2].realDelta, recorded[1]);
}
