// The patch manager's runs over a real volume device with plain patch files.
#include "../kt_test_content.h"
#include "base/core/memory/kt_memory_system.h"
#include "kt_volume_fixture.h"
#include "storage/content/kt_content_manager.h"
#include "storage/storage_test_support.h"
#include "storage/volume/kt_file_system_patch_manager.h"
#include "storage/volume/kt_volume_file_device.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace KtVolumeTest;

namespace {

// Lays patches A, B and C over one base volume. Each patch adds a file of its own and replaces
// dir/shared, so which layers are present can be read from the visible files.
class PatchManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string root = KtTestContent::folder().path();
    KtVolumeDesc base;
    base.files = {file("dir/base", bytes("base")), file("dir/shared", bytes("from the base"))};
    ASSERT_TRUE(KtVolumeBuilder::write(root, KtVolumeBuilder::build(base, "pm.qvf"), nullptr));
    for (const char* name : {"A", "B", "C"}) {
      KtVolumeDesc patch;
      patch.patch = true;
      patch.files = {file(std::string("dir/p") + name, bytes(name)), file("dir/shared", bytes(std::string("from ") + name))};
      ASSERT_TRUE(KtVolumeBuilder::write(root, KtVolumeBuilder::build(patch, std::string(name) + ".qvp"), nullptr));
    }
    device = std::make_unique<KtVolumeFileDevice>(&publicKey(), &storage_test::heap(), &storage_test::heap(), 16, KtTestContent::manager());
    KtContentId id;
    ASSERT_EQ(KtContentManager::makePackageId(id), 0);
    ASSERT_EQ(device->openVolume("pm.qvf", id, 0, 0, 0), 0);
    manager = std::make_unique<KtFileSystemPatchManager>(&storage_test::heap(), KtTestContent::manager(), device.get());
  }
  // Replaces the whole desired list and applies nothing until the next run.
  void want(std::initializer_list<const char*> paths) {
    manager->desired().clear();
    for (const char* path : paths) {
      KtPatchEntry entry;
      entry.path.assign(path);
      ASSERT_EQ(manager->desired().append(entry), 0);
    }
  }
  void run() {
    manager->run();
    // A wait of zero shows that the signal is already set when run returns.
    EXPECT_EQ(manager->doneSignal().wait(0), 0);
  }
  // Lists the patches whose own file exists, then the size of dir/shared: 13 for "from the base"
  // and 6 for "from A" and its siblings. "AB:6" thus means A and B are laid over the base, but not
  // which of them is on top.
  std::string visible() {
    std::string out;
    for (const char* name : {"A", "B", "C"})
      if (device->exists((std::string("dir/p") + name).c_str()) == 0) out += name;
    return out + ":" + std::to_string(device->getToc().getFileSize(device->getToc().lookup("dir/shared")));
  }

  std::unique_ptr<KtVolumeFileDevice> device;
  // Declared after the device it points to, so it is destroyed first.
  std::unique_ptr<KtFileSystemPatchManager> manager;
};

TEST_F(PatchManagerTest, ARunRemovesFromTheFirstDifferenceAndAddsTheRest) {
  KtCaptureLog log;
  want({"A.qvp", "B.qvp"});
  run();
  ASSERT_EQ(manager->getStatus(), 0);
  EXPECT_EQ(visible(), "AB:6");
  EXPECT_EQ(device->getLayerCount(), 2u);
  // [A, B] to [A, C]: B goes, C comes; A stays.
  KtVolumeToc* layerA = device->getToc().getNextLayer();
  want({"A.qvp", "C.qvp"});
  run();
  ASSERT_EQ(manager->getStatus(), 0);
  EXPECT_EQ(visible(), "AC:6");
  // The same pointer as before shows that A's layer was kept and not removed and loaded again.
  EXPECT_EQ(device->getToc().getNextLayer(), layerA);
  EXPECT_EQ(manager->applied().count(), 2u);
  // [A, C] to [C]: both go, C comes again.
  want({"C.qvp"});
  run();
  ASSERT_EQ(manager->getStatus(), 0);
  EXPECT_EQ(visible(), "C:6");
  EXPECT_EQ(device->getLayerCount(), 1u);
  want({});
  run();
  EXPECT_EQ(visible(), ":13");
  EXPECT_EQ(manager->applied().count(), 0u);
}

TEST_F(PatchManagerTest, EntriesWithoutAPathTouchNoDevice) {
  want({"", ""});
  run();
  EXPECT_EQ(manager->getStatus(), 0);
  // Entries with an empty path count as applied without creating a layer, which is why the manager
  // below can run with a null device.
  EXPECT_EQ(manager->applied().count(), 2u);
  EXPECT_EQ(device->getLayerCount(), 0u);
  KtFileSystemPatchManager plain(&storage_test::heap(), KtTestContent::manager(), nullptr);
  KtPatchEntry entry;
  ASSERT_EQ(plain.desired().append(entry), 0);
  plain.run();
  EXPECT_EQ(plain.getStatus(), 0);
  EXPECT_EQ(plain.applied().count(), 1u);
}

TEST_F(PatchManagerTest, TheFirstErrorStaysAndLaterRunsDoNothing) {
  KtCaptureLog log;
  want({"A.qvp", "missing.qvp", "B.qvp"});
  run();
  EXPECT_NE(manager->getStatus(), 0);
  // The run stops at the missing file: A stays applied and B is not tried.
  EXPECT_EQ(visible(), "A:6");
  EXPECT_EQ(manager->applied().count(), 1u);
  want({"C.qvp"});
  // With an error stored, the run neither adds C nor removes A, although the desired list has
  // changed.
  run();
  EXPECT_NE(manager->getStatus(), 0);
  EXPECT_EQ(visible(), "A:6");
  EXPECT_TRUE(log.contains("patch manager"));
}

} // namespace
