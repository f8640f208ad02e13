// The file cache module and the file-load monitors: they resolve, initialise, step and shut
// down in their places and keep only what the notifier's listener hands them.
#include "base/app/kt_application.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/module/kt_module_system.h"
#include "support/kt_app_fixture.h"
#include "support/kt_capture_log.h"
#include "world/files/kt_file_cache_module.h"
#include "world/files/kt_file_cache_monitor_module.h"

#include <gtest/gtest.h>

#include <string>

// Takes the file cache module and the two load monitors through their steps by hand, first beside
// a started application and then without one, and finally hands loads straight to the cache
// monitor. Resolution comes before initialisation because it looks for the application module in
// the given system. The monitor's timer stays paused until a load is reported.
TEST_F(KtAppFixture, TheFileModulesTakeTheirPlacesAndDoNothingElse) {
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  KtModuleSystem* system = app.moduleSystem();
  ASSERT_NE(system, nullptr);
  KtFileCacheModule cache;
  KtFileCacheMonitorModule monitor;
  KtFileLoadMonitorModule loads;
  EXPECT_EQ(cache.resolveModules(system), 0);
  EXPECT_EQ(loads.resolveModules(system), 0);
  EXPECT_EQ(cache.initialise(), 0);
  EXPECT_NE(cache.getConfigStore(), nullptr);
  EXPECT_EQ(monitor.initialise(), 0);
  EXPECT_EQ(monitor.getSetting(), 180.0f);
  // This monitor is resolved but not initialised here, so its setting is already there without
  // initialise().
  EXPECT_EQ(loads.getSetting(), 180.0f);
  EXPECT_TRUE(monitor.getTimer().isPaused());
  KtFrameTime time{};
  EXPECT_EQ(monitor.updateStep(time), 0);
  EXPECT_EQ(loads.updateStep(time), 0);
  EXPECT_EQ(cache.shutdown(), 0);
  EXPECT_EQ(monitor.shutdown(), 0);
}

TEST(FileModules, WithoutAnApplicationModuleResolutionFails) {
  KtModuleSystem system(&KtMemorySystem::getDefault());
  KtCaptureLog log;
  KtFileCacheModule cache;
  KtFileLoadMonitorModule loads;
  EXPECT_EQ(cache.resolveModules(&system), KtErr::kInvalid);
  EXPECT_EQ(loads.resolveModules(&system), KtErr::kInvalid);
  EXPECT_TRUE(log.contains("no \"Application\" module")) << log.text();
  // A failed resolution does not block the later steps: initialise() and shutdown() still answer
  // 0.
  EXPECT_EQ(cache.initialise(), 0) << "nothing to take without the application";
  EXPECT_EQ(cache.shutdown(), 0);
}

TEST(FileModules, TheCacheMonitorKeepsTheLastLoadBounded) {
  KtFileCacheMonitorModule monitor;
  // Longer than the monitor keeps: of 2000 characters the first 1023 remain, and the load is still
  // recorded.
  const std::string longPath(2000, 'p');
  const KtAssetGuid guid{7, 9};
  monitor.onFileLoaded(longPath.c_str(), &guid, 42);
  EXPECT_EQ(std::string(monitor.getLastPath()), longPath.substr(0, 1023));
  EXPECT_EQ(monitor.getLastGuid().toU64(), guid.toU64());
  EXPECT_EQ(monitor.getLastValue(), 42u);
  EXPECT_FALSE(monitor.getTimer().isPaused()) << "the timer runs from the load";
  // A short path after a long one shows that no tail of the old text is left behind, and the null
  // GUID replaces the earlier one.
  monitor.onFileLoaded("a.bin", nullptr, 1);
  EXPECT_EQ(std::string(monitor.getLastPath()), "a.bin");
  EXPECT_EQ(monitor.getLastGuid().toU64(), 0u) << "no GUID is kept as 0";
}
