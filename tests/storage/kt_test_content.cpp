// Starts the shared content manager before any test of the binary runs.
#include "kt_test_content.h"

#include "base/core/kt_path.h"
#include "base/core/memory/kt_memory_system.h"
#include "storage/content/kt_content_manager.h"

#include <gtest/gtest.h>

namespace {
KtTestTempFolder* g_folder = nullptr;
KtContentManager* g_manager = nullptr;

class ContentEnvironment : public ::testing::Environment {
public:
  void SetUp() override { (void)KtTestContent::manager(); }
  void TearDown() override {
    // The manager goes before its folder, because deleting the folder object removes the files on
    // disk.
    delete g_manager;
    g_manager = nullptr;
    delete g_folder;
    g_folder = nullptr;
  }
};

// Registered during static initialisation, so SetUp runs before the first test. GoogleTest owns
// the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new ContentEnvironment);
} // namespace

namespace KtTestContent {

KtContentManager* manager() {
  if (g_manager == nullptr) {
    g_folder = new KtTestTempFolder();
    // The bundle folder is redirected just while the manager is built and started, then put back,
    // so later users of KtPath see the former value. Calls after the first return the existing
    // manager.
    const std::string saved = KtPath::getBundleResourcesFolder();
    EXPECT_EQ(KtPath::setBundleResourcesFolder(g_folder->path().c_str()), 0);
    KtMemorySystem& heap = KtMemorySystem::getDefault();
    g_manager = new KtContentManager(&heap, &heap, &heap);
    EXPECT_EQ(g_manager->start(), 0);
    EXPECT_EQ(g_manager->getResult(), 0);
    EXPECT_EQ(KtPath::setBundleResourcesFolder(saved.c_str()), 0);
  }
  return g_manager;
}

const KtTestTempFolder& folder() {
  (void)manager();
  return *g_folder;
}

} // namespace KtTestContent
