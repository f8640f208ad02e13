// A live bundle system for tests: temporary data folder mounted at "/", the loader thread
// running, one "syst" queue updated once per test frame, and counting pools that must be
// back to zero when a scenario is over.
#pragma once

#include "../asset/kt_test_asset_factory.h"
#include "../kt_test_temp_folder.h"
#include "kt_bundle_builder.h"

#include "base/core/memory/kt_locked_pool.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/thread/kt_thread.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/bundle/kt_dst_bundle_loader.h"
#include "storage/bundle/kt_dst_bundle_section_queue.h"
#include "storage/bundle/kt_dst_section_allocator.h"
#include "storage/device/kt_native_file_device.h"
#include "storage/device/kt_storage_device_file_stream.h"
#include "storage/manager/kt_storage_manager.h"
#include "storage/stream/kt_file_stream.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <memory>

using KtCountingPool = KtLockedPool<KtFailingPool>;

class KtBundleFixture : public ::testing::Test {
public:
  static constexpr uint32_t kDeadlineMs = 20000;
  static constexpr KtAssetTypeCode kXml = ktFourCC("KXML");

  static KtIAllocPool& heap() { return KtMemorySystem::getDefault(); }

  KtBundleFixture()
      : native(temp.path().c_str(), 65536, 64, &heap(), nullptr), stream(&native, &heap(), 0, 4),
        storageThread("Storage Device Common Thread", 0), storage(&heap(), false), objects(heap()), tempPool(heap()),
        requests(heap()), payloads(heap()), assetObjects(heap()), queuePool(heap()), registry(&heap()),
        manager(&heap(), 64), factory(&assetObjects), allocator(&payloads) {
    temp.makeFolders("data/bundles/x");
    temp.makeFolders("data/system/x");
    KtStorageDeviceFileStreamParams desc(&heap());
    desc.storageManager = &storage;
    desc.fileStream = &stream;
    desc.rootPath = "/data/";
    desc.thread = &storageThread;
    EXPECT_EQ(storage.mount("/", desc, false, false, &mount), 0);
    EXPECT_EQ(registry.registerAssetType(&factory, kXml), 0);
  }

  ~KtBundleFixture() override {
    stopLoader();
    EXPECT_EQ(storage.unmount(mount), 0);
    EXPECT_EQ(objects.liveBlocks(), 0u) << "loader objects";
    EXPECT_EQ(queuePool.liveBlocks(), 0u) << "queue objects";
  }

  // The loader (with the dependency file when one was written) and the "syst" queue.
  void startLoader(float budgetMs = 15.0f, bool readDependencies = false, uint32_t queueBytes = 0x20000) {
    loader = std::make_unique<KtDSTBundleLoader>("bundleLoader", &tempPool, &objects, &requests, &storage, true,
                                                 "bundles/");
    ASSERT_TRUE(loader->isValid());
    if (readDependencies) {
      ASSERT_EQ(loader->loadDependencies("system/bundle_dependencies.xml"), 0);
    }
    queue = std::make_unique<KtDSTBundleSectionQueue>(&queuePool, "syst", &allocator, &registry, &manager, queueBytes,
                                                      budgetMs);
    ASSERT_TRUE(queue->isValid());
    ASSERT_EQ(loader->registerSectionQueue(queue.get()), 0);
    ASSERT_EQ(loader->start(), 0);
  }

  void stopLoader() {
    if (loader && queue) (void)loader->unregisterSectionQueue(queue.get());
    queue.reset();
    loader.reset();
  }

  void writeBundle(const KtBundleDesc& desc) {
    std::string error;
    ASSERT_TRUE(KtBundleBuilder::writeBundle(temp.at("data/bundles"), desc, &error)) << error;
  }
  void writeDependencies(const std::vector<std::pair<std::string, std::vector<std::string>>>& table) {
    temp.writeText("data/system/bundle_dependencies.xml", KtBundleBuilder::dependencyXml(table));
  }

  static KtBundleAssetDesc asset(const std::string& name, const std::string& data = "", std::vector<uint64_t> deps = {}) {
    KtBundleAssetDesc a;
    a.guid = KtBundleBuilder::guidOf(name);
    a.data = KtBundleBuilder::bytes(data);
    a.info = KtBundleBuilder::bytes("info:" + name);
    a.dependencies = std::move(deps);
    return a;
  }
  static KtAssetGuid guid(const std::string& name) { return KtAssetGuid::fromU64(KtBundleBuilder::guidOf(name)); }

  // One test frame: the queue's update, then a bounded wait on the request.
  void frame(KtAsyncRequest* request = nullptr) {
    queue->update();
    ++frames;
    if (request != nullptr) (void)request->wait(2);
  }
  // Frames until the request completes (its status), or 36 after the deadline.
  KtErrorCode run(KtAsyncRequest* request) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (request->getStatus() == KtErr::kPending && std::chrono::steady_clock::now() < end) frame(request);
    return request->getStatus();
  }
  KtErrorCode load(const char* name, uint32_t* kind = nullptr) { return finish(loader->loadBundle(last, name), kind); }
  KtErrorCode unload(const char* name, uint32_t* kind = nullptr) { return finish(loader->unloadBundle(last, name), kind); }
  KtErrorCode finish(KtErrorCode posted, uint32_t* kind) {
    EXPECT_EQ(posted, 0);
    if (last == nullptr) return posted;
    const KtErrorCode code = run(last);
    if (kind) *kind = last->getKind();
    last->release();
    last = nullptr;
    return code;
  }
  // Frames until the condition holds; false after the deadline. The loader thread gets its
  // turn through yields, nothing sleeps for a fixed time.
  bool until(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      frame();
      std::this_thread::yield();
    }
    return true;
  }
  // Every pool of a finished scenario is back to zero (the loader's tables aside).
  ::testing::AssertionResult scenarioPoolsEmpty() {
    const char* names[] = {"temporary", "request", "payload", "asset"};
    KtCountingPool* pools[] = {&tempPool, &requests, &payloads, &assetObjects};
    for (int i = 0; i < 4; ++i)
      if (pools[i]->liveBlocks() != 0)
        return ::testing::AssertionFailure() << "the " << names[i] << " pool holds " << pools[i]->liveBlocks() << " blocks";
    return ::testing::AssertionSuccess();
  }

  // The pools reach zero a moment after the last completion (a message dies after its handler).
  ::testing::AssertionResult poolsSettle() {
    if (until([&] { return static_cast<bool>(scenarioPoolsEmpty()); })) return ::testing::AssertionSuccess();
    return scenarioPoolsEmpty();
  }

  KtTestTempFolder temp;
  KtNativeFileDevice native;
  KtFileStream stream;
  KtThread storageThread;
  KtStorageManager storage;
  KtMountPoint* mount = nullptr;
  KtCountingPool objects, tempPool, requests, payloads, assetObjects, queuePool;
  KtDSTAssetTypeRegistry registry;
  KtDSTAssetManager manager;
  KtTestAssetFactory factory;
  KtDSTGeneralSectionAllocator allocator;
  std::unique_ptr<KtDSTBundleLoader> loader;
  std::unique_ptr<KtDSTBundleSectionQueue> queue;
  KtAsyncRequest* last = nullptr;
  int frames = 0;
};
