// The storage system under the "Application" module: made in start-up's pools, stepped by the
// module every frame, and shut down with the module.
#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "storage/manager/kt_storage_manager.h"
#include "storage/manager/kt_storage_system.h"
#include "support/kt_app_fixture.h"

#include <gtest/gtest.h>

namespace {
// Installs the storage area as the program's start does.
class StorageAppFixture : public KtAppFixture {
public:
  void SetUp() override {
    KtAppFixture::SetUp();
    KtEngineAreas areas;
    areas.storage = &KtStorageSystem::area();
    KtApplication::installAreas(areas);
  }
};
} // namespace

TEST_F(StorageAppFixture, TheApplicationModuleRunsTheStorageSystem) {
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  KtApplicationModule* module = app.findApplicationModule();
  ASSERT_NE(module, nullptr);
  auto* storage = dynamic_cast<KtStorageSystem*>(module->getStorageSystem());
  ASSERT_NE(storage, nullptr);
  EXPECT_NE(storage->getStorageManager(), nullptr);
  for (int i = 0; i < 4; ++i) (void)app.tick(1);
  // "Application" is on the single-threaded list: one step a tick.
  EXPECT_EQ(storage->getFrameCount(), 4u);
  EXPECT_EQ(module->shutdown(), 0);
  EXPECT_EQ(module->getStorageSystem(), nullptr);
  EXPECT_EQ(module->shutdown(), KtErr::kMissingObject);
}

TEST_F(KtAppFixture, WithoutTheStorageAreaTheModuleRunsNoStorage) {
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  KtApplicationModule* module = app.findApplicationModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->getStorageSystem(), nullptr);
  EXPECT_EQ(app.tick(1), 0);
}

TEST(StorageSystem, NeedsTheModulesMemoryMaps) {
  KtApplicationModule module;
  KtStorageSystem storage;
  EXPECT_EQ(storage.initialise(module), KtErr::kMissingObject);
  EXPECT_EQ(storage.getStorageManager(), nullptr);
  EXPECT_EQ(storage.shutdown(), KtErr::kMissingObject);
}
