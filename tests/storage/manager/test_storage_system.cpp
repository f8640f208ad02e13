// The storage system under the "Application" module: made in start-up's pools, stepped by the
// module every frame, and shut down with the module.
#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "storage/manager/kt_storage_manager.h"
#include "storage/manager/kt_storage_system.h"
#include "support/kt_app_fixture.h"
#include "support/kt_capture_log.h"
#include "../asset/kt_test_asset_factory.h"
#include "../kt_test_content.h"
#include "kt_bundle_builder.h"
#include "kt_volume_builder.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/bundle/kt_dst_bundle_loader.h"
#include "storage/bundle/kt_dst_bundle_section_queue.h"
#include "storage/bundle/kt_dst_section_allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {
// Installs the storage area as the program's start does.
class StorageAppFixture : public KtAppFixture {
public:
  // The area is installed before a test calls start(), because the module gets its storage system
  // from it while starting. Tests on the plain KtAppFixture leave this step out and find no
  // storage system.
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
  KtCaptureLog log;
  ASSERT_EQ(start(app), 0) << log.text();
  KtApplicationModule* module = app.findApplicationModule();
  ASSERT_NE(module, nullptr);
  // The module hands out its storage system through a base type; the cast reaches the concrete
  // class and gives null if another implementation is installed.
  auto* storage = dynamic_cast<KtStorageSystem*>(module->getStorageSystem());
  ASSERT_NE(storage, nullptr);
  EXPECT_NE(storage->getStorageManager(), nullptr);
  for (int i = 0; i < 4; ++i) (void)app.tick(1);
  // "Application" is on the single-threaded list: one step a tick.
  EXPECT_EQ(storage->getFrameCount(), 4u);
  // The first shutdown takes the storage system down and clears the module's pointer to it, so
  // storage must not be used from here on. A second shutdown finds nothing to release and answers
  // kMissingObject.
  EXPECT_EQ(module->shutdown(), 0);
  EXPECT_EQ(module->getStorageSystem(), nullptr);
  EXPECT_EQ(module->shutdown(), KtErr::kMissingObject);
}

// Runs on the base fixture, whose SetUp installs no storage area. Storage is optional to the
// module: start and tick still answer 0, and callers must expect a null storage system.
TEST_F(KtAppFixture, WithoutTheStorageAreaTheModuleRunsNoStorage) {
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  KtApplicationModule* module = app.findApplicationModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->getStorageSystem(), nullptr);
  EXPECT_EQ(app.tick(1), 0);
}

// The module here was never started by an application, so it has no memory maps to take pools
// from. initialise() has to refuse before it makes a manager, and shutdown() must cope with that
// empty state.
TEST(StorageSystem, NeedsTheModulesMemoryMaps) {
  KtApplicationModule module;
  KtStorageSystem storage;
  EXPECT_EQ(storage.initialise(module), KtErr::kMissingObject);
  EXPECT_EQ(storage.getStorageManager(), nullptr);
  EXPECT_EQ(storage.shutdown(), 0) << "the teardown cannot fail, whatever the set-up made";
}

namespace {
// Frames of the storage system until the request completes; bounded.
// other: a section queue of a module the test stands in for, updated each frame as its module would
KtErrorCode runFrames(KtStorageSystem& storage, KtAsyncRequest* request, KtDSTBundleSectionQueue* other = nullptr) {
  for (int i = 0; i < 20000 && request->getStatus() == KtErr::kPending; ++i) {
    // Loading advances only while the system is stepped, so waiting on the request without these
    // updates would not complete it.
    EXPECT_EQ(storage.update(), 0);
    if (other != nullptr) other->update();
    (void)request->wait(1);
  }
  return request->getStatus();
}

// Reads a whole file and returns its text. A failure comes back as the status in angle brackets,
// "<-1>" if no request was made, so a failed comparison prints the cause instead of an empty
// string.
std::string readText(KtStorageManager& manager, const char* path) {
  KtStorageBuffer data;
  KtFileRequestRef request;
  manager.readFile(request, path, &KtMemorySystem::getDefault(), &data, 0, 0, 2, 0, 16);
  if (!request || request->wait(10000) != 0 || request->getStatus() != 0) return "<" + std::to_string(request ? request->getStatus() : -1) + ">";
  // The length comes from the request, as the bytes carry no terminator. The text is copied out
  // before the buffer, which the read took from the default pool, is given back.
  std::string text(static_cast<const char*>(data.data), request->getBytes());
  (void)KtMemorySystem::getDefault().deallocate(data.data);
  return text;
}

// Gives a borrowed pointer that is valid until the module shuts down, or null if the module or its
// storage system is absent.
KtStorageSystem* storageOf(KtApplication& app) {
  KtApplicationModule* module = app.findApplicationModule();
  return module != nullptr ? dynamic_cast<KtStorageSystem*>(module->getStorageSystem()) : nullptr;
}
} // namespace

// "both.txt" exists below each root and must come from data_ios, while "only.txt" must fall
// through to data. The two log lines confirm that each root is mounted on a device thread of its
// own.
TEST_F(StorageAppFixture, FilesBelowDataIosOverrideThoseBelowData) {
  write("data/both.txt", "data");
  write("data_ios/both.txt", "ios");
  write("data/only.txt", "only data");
  KtApplication app;
  KtCaptureLog log;
  ASSERT_EQ(start(app), 0) << log.text();
  KtStorageSystem* storage = storageOf(app);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(readText(*storage->getStorageManager(), "both.txt"), "ios");
  EXPECT_EQ(readText(*storage->getStorageManager(), "only.txt"), "only data");
  EXPECT_TRUE(log.contains("/data/ at / (Storage Device Common Thread)")) << log.text();
  EXPECT_TRUE(log.contains("/data_ios/ at / over the data root (Storage Device Platform Thread)"));
}

// The bundle is written below data/packs, a folder named only by the demo configuration. It can
// load only if that file was merged before the loader took its bundle root.
TEST_F(StorageAppFixture, TheDemoConfigurationIsMergedBeforeTheBundlePathIsRead) {
  write("data/system/demo_cfg.xml",
        "<config><configset name=\"BundleLoader\"><property name=\"bundlePath\" value=\"packs/\"/></configset>"
        "<configset name=\"AssetManager\"><property name=\"useDebugAssetNames\" value=\"true\"/></configset></config>");
  KtBundleDesc level{"level", {}};
  KtBundleAssetDesc item;
  item.guid = KtBundleBuilder::guidOf("banner");
  item.data = KtBundleBuilder::bytes("<banner/>");
  level.assets = {item};
  std::string error;
  ASSERT_TRUE(KtBundleBuilder::writeBundle((root / "data/packs").string(), level, &error)) << error;
  // "level" is listed with no dependencies, which is why the log line checked below counts 0.
  write("data/system/bundle_dependencies.xml", KtBundleBuilder::dependencyXml({{"level", {}}}));
  KtApplication app;
  KtCaptureLog log;
  ASSERT_EQ(start(app), 0) << log.text();
  KtStorageSystem* storage = storageOf(app);
  ASSERT_NE(storage, nullptr);
  EXPECT_STREQ(storage->getBundleLoader()->getBundleRoot(), "packs/");
  EXPECT_FALSE(storage->getAssetManager()->hasDebugNames());  // asked for, but the file is optional
  EXPECT_TRUE(log.contains("system/bundle_dependencies.xml lists 0 dependencies")) << log.text();

  KtTestAssetFactory factory(&KtMemorySystem::getDefault());
  // The factory has to be registered before the load, since the loader needs one for the type of
  // each asset. It is unregistered only after the bundle has been unloaded and its assets are
  // gone.
  ASSERT_EQ(storage->getAssetTypeRegistry()->registerAssetType(&factory, ktFourCC("KXML")), 0);
  KtAsyncRequest* request = nullptr;
  // Asked for as "Level" but written as "level": bundle names are matched without regard to case.
  ASSERT_EQ(storage->getBundleLoader()->loadBundle(request, "Level"), 0);
  EXPECT_EQ(runFrames(*storage, request), 0);
  request->release();
  EXPECT_EQ(storage->isBundleLoaded("level"), 1);
  EXPECT_NE(storage->findAsset(KtAssetGuid::fromU64(item.guid)), nullptr);
  // The same pointer receives a new request, so the reference from the load had to be released
  // first.
  ASSERT_EQ(storage->getBundleLoader()->unloadBundle(request, "level"), 0);
  EXPECT_EQ(runFrames(*storage, request), 0);
  request->release();
  // The guid resolved while the bundle was loaded; after the unload the lookup must give null, not
  // a stale asset.
  EXPECT_EQ(storage->findAsset(KtAssetGuid::fromU64(item.guid)), nullptr);
  EXPECT_EQ(storage->getAssetTypeRegistry()->unregisterAssetType(&factory), 0);
}

// Counterpart of the test above, where the names are asked for but their file is absent. Here the
// file exists, and guid 0x10 in the XML is found as the pair {0x10, 0}.
TEST_F(StorageAppFixture, AssetNamesAreReadWhenAskedFor) {
  write("data/system/demo_cfg.xml",
        "<config><configset name=\"AssetManager\"><property name=\"useDebugAssetNames\" value=\"true\"/>"
        "</configset></config>");
  write("data/system/asset_names.xml", "<assetnames><asset guid=\"0x10\" name=\"sixteen\"/></assetnames>");
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  KtStorageSystem* storage = storageOf(app);
  ASSERT_NE(storage, nullptr);
  EXPECT_STREQ(storage->getAssetManager()->findDebugName(KtAssetGuid{0x10, 0}), "sixteen");
}

TEST_F(StorageAppFixture, EverySampleBundleLoadsWithTheFactoriesOfItsTypes) {
  std::filesystem::copy(std::filesystem::path(KOVA_SOURCE_DIR) / "data/bundles", root / "data/bundles",
                        std::filesystem::copy_options::recursive);
  // Overwriting matters because copy_file reports an error if the target already exists, and the
  // fixture's folder may hold a dependency file of its own.
  std::filesystem::copy_file(std::filesystem::path(KOVA_SOURCE_DIR) / "data/system/bundle_dependencies.xml",
                             root / "data/system/bundle_dependencies.xml",
                             std::filesystem::copy_options::overwrite_existing);
  KtApplication app;
  ASSERT_EQ(start(app), 0);
  KtStorageSystem* storage = storageOf(app);
  ASSERT_NE(storage, nullptr);
  KtTestAssetFactory factory(&KtMemorySystem::getDefault());
  // Every type the sample bundles hold, read from their manifest, is stood in for by the
  // counting factory here; the areas that own the types load them with their factories.
  std::set<std::string> types;
  // The types come from the manifest, so a type added to the sample bundles is picked up without a
  // change here. The set keeps one entry per type however many assets use it.
  std::ifstream manifest(std::string(KOVA_SOURCE_DIR) + "/tools/sample_bundles.manifest");
  for (std::string line; std::getline(manifest, line);) {
    std::istringstream words(line);
    std::string verb, name, type;
    // A row counts only if its first word is "asset" and its third has exactly four characters,
    // the size of a type code; other rows are skipped.
    if (words >> verb >> name >> type && verb == "asset" && type.size() == 4) types.insert(type);
  }
  // An unreadable manifest would leave the set empty and no factory registered; stopping here
  // shows that cause directly.
  ASSERT_FALSE(types.empty());
  // The renderer's buffers go to its "vram" section, whose queue the renderer module makes: a
  // plain one stands in for it here.
  KtIAllocPool* heap = &KtMemorySystem::getDefault();
  // The queue works through this allocator, so the allocator must outlive it: the queue is
  // destroyed at the end of the test, before this local goes out of scope.
  KtDSTGeneralSectionAllocator vram(heap);
  KtDSTBundleSectionQueue* vramQueue = storage->createSectionQueue(heap, "vram", &vram, 0x20000, 15.0f);
  ASSERT_NE(vramQueue, nullptr);
  for (const std::string& type : types) {
    KtAssetTypeCode code = 0;
    std::memcpy(&code, type.data(), 4);  // the code's bytes in memory spell the type
    ASSERT_EQ(storage->getAssetTypeRegistry()->registerAssetType(&factory, code), 0) << type;
  }
  for (const auto& entry : std::filesystem::directory_iterator(root / "data/bundles")) {
    const std::string name = entry.path().filename().string();
    KtAsyncRequest* request = nullptr;
    ASSERT_EQ(storage->getBundleLoader()->loadBundle(request, name.c_str()), 0);
    EXPECT_EQ(runFrames(*storage, request, vramQueue), 0) << name;
    request->release();
    ASSERT_EQ(storage->getBundleLoader()->unloadBundle(request, name.c_str()), 0);
    EXPECT_EQ(runFrames(*storage, request, vramQueue), 0) << name;
    request->release();
  }
  // Together these two checks show that assets were really made and that each of them was
  // destroyed again by the unloads.
  EXPECT_FALSE(factory.created.empty());
  EXPECT_TRUE(factory.live.empty());
  // One factory serves many codes here, so its registrations are taken back code by code, once no
  // asset is alive.
  for (const std::string& type : types) {
    KtAssetTypeCode code = 0;
    std::memcpy(&code, type.data(), 4);
    EXPECT_EQ(storage->getAssetTypeRegistry()->unregisterTypeCode(code), 0) << type;
  }
  storage->destroySectionQueue(heap, vramQueue);
}

namespace {
// The key sits two sets deep, below "Storage" and then "StorageManager"; the set-up looks it up by
// that nesting.
constexpr const char* kUseVolume =
    "<config><configset name=\"Storage\"><configset name=\"StorageManager\">"
    "<property name=\"useVolumeFile\" value=\"true\"/></configset></configset></config>";

// The volume lives in the content manager's package folder, which the storage tests share.
class StorageVolumeFixture : public StorageAppFixture {
public:
  // Written before the test starts the application, because the set-up reads this key to choose
  // between volume and folders.
  void SetUp() override {
    StorageAppFixture::SetUp();
    write("data_ios/system/config_user.xml", kUseVolume);
  }
  // The volume must go after every test, or a later one that counts on a missing volume would find
  // it. remove() only returns false if there is no file, so tests that wrote none pass through
  // here as well.
  void TearDown() override {
    std::filesystem::remove(KtTestContent::folder().at(KtStorageSystem::kVolumeName));
    StorageAppFixture::TearDown();
  }
  void writeVolume(const KtVolumeDesc& desc) {
    std::string error;
    ASSERT_TRUE(KtVolumeBuilder::write(KtTestContent::folder().path(), KtVolumeBuilder::build(desc, KtStorageSystem::kVolumeName),
                                       &error))
        << error;
  }
  static KtVolumeFileDesc volumeFile(const std::string& path, const std::string& text, uint32_t kind) {
    KtVolumeFileDesc f;
    f.path = path;
    f.data.assign(text.begin(), text.end());
    f.kind = kind;
    return f;
  }
};
} // namespace

// "hello.txt" exists in the volume and in the data folder with different text, so the text read
// back tells which one served it. The worker map has no "storage" set here, and the blocks are
// therefore decoded inline.
TEST_F(StorageVolumeFixture, TheVolumeReplacesTheDataFoldersAndDecodesInlineWithoutStorageWorkers) {
  KtVolumeDesc desc;
  desc.files = {volumeFile("hello.txt", "from the volume", 7), volumeFile("secret.bin", std::string(5000, 's'), 4),
                volumeFile("system/bundle_dependencies.xml", KtBundleBuilder::dependencyXml({{"a", {"b"}}}), 0)};
  writeVolume(desc);
  write("data/hello.txt", "from the folder");
  KtApplication app;
  KtCaptureLog log;
  ASSERT_EQ(start(app), 0) << log.text();
  KtStorageSystem* storage = storageOf(app);
  ASSERT_NE(storage, nullptr);
  EXPECT_TRUE(storage->isVolumeMode());
  ASSERT_NE(storage->getVolumeDevice(), nullptr);
  EXPECT_NE(storage->getPatchManager(), nullptr);
  EXPECT_EQ(readText(*storage->getStorageManager(), "hello.txt"), "from the volume");
  EXPECT_EQ(readText(*storage->getStorageManager(), "secret.bin"), std::string(5000, 's'));
  EXPECT_TRUE(log.contains("mounted volume")) << log.text();
  EXPECT_TRUE(log.contains("decoding inline")) << log.text();
  // The dependency list comes from the volume too: bundle "a" needs "b", which makes one
  // dependency of one bundle.
  EXPECT_TRUE(log.contains("bundle_dependencies.xml lists 1 dependencies of 1 bundles")) << log.text();
}

TEST_F(StorageVolumeFixture, DecodingRunsOnTheStorageWorkersWhenTheMapHasThem) {
  // The set has to be called "storage" for the storage system to find it; its two threads are
  // defined first and then referred to by name.
  write("data/system/worker_map.xml",
        "<workerMap><workerThread name=\"s0\" stacksize=\"0x10000\" core=\"0\" priority=\"normal\"/>"
        "<workerThread name=\"s1\" stacksize=\"0x10000\" core=\"1\" priority=\"normal\"/>"
        "<workerSet name=\"storage\" jobpoolsize=\"0x10000\"><worker thread=\"s0\"/><worker thread=\"s1\"/></workerSet>"
        "</workerMap>");
  KtVolumeDesc desc;
  std::string big(600000, 0);
  // A cycle of 23 letters does not line up with power-of-two block sizes, so a misplaced block
  // shows. Data shifted by 65536 bytes, for instance, would be 9 letters off, since 65536 leaves 9
  // when divided by 23.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 23);
  desc.files = {volumeFile("big.bin", big, 4)};
  // Neighbouring blocks get different kinds within one file, so the read has to treat each block
  // by its own kind and still join them in order.
  desc.files[0].blockKinds = {4, 7, 0, 7, 4};
  writeVolume(desc);
  KtApplication app;
  KtCaptureLog log;
  ASSERT_EQ(start(app), 0) << log.text();
  KtStorageSystem* storage = storageOf(app);
  ASSERT_NE(storage, nullptr);
  EXPECT_TRUE(log.contains("decoding on the \"storage\" workers")) << log.text();
  EXPECT_EQ(readText(*storage->getStorageManager(), "big.bin"), big);
}

// A volume that is missing or whose table does not open (a TOC sealed with another key reads as
// damaged) fails the set-up: no volume mode, and the teardown still takes the volume branch.
TEST_F(StorageVolumeFixture, AVolumeThatDoesNotOpenFailsTheSetUpOutOfVolumeMode) {
  // The missing case must run first: the damaged volume written in the second pass stays in the
  // folder until TearDown.
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "damaged" : "missing");
    if (present) {
      KtVolumeDesc desc;
      desc.files = {volumeFile("hello.txt", "from the volume", 0)};
      auto files = KtVolumeBuilder::build(desc, KtStorageSystem::kVolumeName);
      // One flipped bit in the first built file is enough to keep the volume from opening.
      files[0].second[10] ^= 0x40;
      ASSERT_TRUE(KtVolumeBuilder::write(KtTestContent::folder().path(), files, nullptr));
    }
    KtApplication app;
    KtCaptureLog log;
    EXPECT_NE(start(app), 0);
    EXPECT_TRUE(log.contains("did not open")) << log.text();
    // A failed start still leaves the module and its storage system in place, which is what lets
    // the test inspect them and run the teardown itself.
    KtStorageSystem* storage = storageOf(app);
    ASSERT_NE(storage, nullptr);
    EXPECT_FALSE(storage->isVolumeMode());
    EXPECT_EQ(storage->getVolumeDevice(), nullptr);
    EXPECT_EQ(app.findApplicationModule()->shutdown(), 0);
    EXPECT_TRUE(log.contains("teardown: volume file devices")) << log.text();
  }
}

namespace {
constexpr const char* kVolumeKeyFormat =
    "<config><configset name=\"Storage\"><configset name=\"StorageManager\">"
    "<property name=\"useVolumeFile\" value=\"%s\"/></configset></configset></config>";

// Finds the pool that the storage objects are taken from, or null if there is no module. It is
// reached through the module's memory maps, so it has to be fetched before shutdown.
KtIAllocPool* storageHeapOf(KtApplication& app) {
  KtApplicationModule* module = app.findApplicationModule();
  return module != nullptr ? module->getMemoryMapManager()->findPool("APPLICATION", "VYR_STORAGE") : nullptr;
}

// A missing line gets a position past the end: in a text of 100 characters it is 101. In EXPECT_LT
// a missing left-hand line therefore fails, while a missing right-hand line merely counts as last.
size_t positionOf(const std::string& text, const char* line) {
  const size_t at = text.find(line);
  return at == std::string::npos ? text.size() + 1 : at;
}
} // namespace

// The branch follows the key as the set-up read it; a missing volume leaves the set-up part
// way, and the teardown still releases what exists, each once, and answers 0.
TEST_F(StorageAppFixture, TheTeardownRunsTheBranchTheSetUpTook) {
  struct Case {
    const char* value;  // null: the key is absent
    bool volume;
  };
  // "true" and "1" both switch the volume on; an absent key and "yes" leave the plain folders in
  // use.
  const Case cases[] = {{nullptr, false}, {"true", true}, {"1", true}, {"yes", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(absent)");
    if (c.value != nullptr) {
      char text[512];
      std::snprintf(text, sizeof(text), kVolumeKeyFormat, c.value);
      write("data_ios/system/config_user.xml", text);
    } else {
      std::filesystem::remove(KtTestContent::folder().at("data_ios/system/config_user.xml"));
    }
    KtApplication app;
    KtCaptureLog log;
    // The result is kept, not asserted to be 0, because the rows that ask for a volume must fail
    // to start and still go through the teardown checks.
    const KtErrorCode started = start(app);
    KtStorageSystem* storage = storageOf(app);
    ASSERT_NE(storage, nullptr) << log.text();
    EXPECT_FALSE(storage->isVolumeMode()) << "no volume file here";
    EXPECT_EQ(started != 0, c.volume) << "no volume file here: " << log.text();
    KtIAllocPool* heap = storageHeapOf(app);
    ASSERT_NE(heap, nullptr);
    KtApplicationModule* module = app.findApplicationModule();
    EXPECT_EQ(module->shutdown(), 0);
    const std::string text = log.text();
    // The bundle loader goes first because it uses the asset system, which in turn goes before the
    // devices that its data was read from. The managers come last, as the devices are mounted on
    // them.
    EXPECT_LT(positionOf(text, "teardown: bundle loader"), positionOf(text, "teardown: asset system"));
    const char* branch = c.volume ? "teardown: volume file devices" : "teardown: file system devices";
    EXPECT_LT(positionOf(text, "teardown: asset system"), positionOf(text, branch)) << text;
    EXPECT_LT(positionOf(text, branch), positionOf(text, "teardown: content and storage managers")) << text;
    if (!c.volume) {
      // The overlay is unmounted before the root it lies over.
      EXPECT_LT(positionOf(text, "unmounted /data_ios/"), positionOf(text, "unmounted /data/")) << text;
      EXPECT_LT(positionOf(text, "unmounted /data/"), text.size()) << "both unmounts succeed";
    }
    // The heap is looked at after the shutdown but while the application still exists, as the pool
    // belongs to its memory maps.
    EXPECT_EQ(heap->getUsedSize(), 0u) << "every object of the storage heap released";
  }
}

// "system/demo_cfg.xml" switching the key after the set-up does not change the teardown's branch.
TEST_F(StorageAppFixture, ADemoConfigurationThatFlipsTheKeyLeavesTheTeardownOnThePlainBranch) {
  write("data/system/demo_cfg.xml",
        "<config><configset name=\"Storage\"><configset name=\"StorageManager\">"
        "<property name=\"useVolumeFile\" value=\"true\"/></configset></configset></config>");
  KtApplication app;
  KtCaptureLog log;
  ASSERT_EQ(start(app), 0) << log.text();
  KtStorageSystem* storage = storageOf(app);
  ASSERT_NE(storage, nullptr);
  // The start succeeds although no volume file exists, which shows that the key was still off when
  // the set-up read it. The teardown has to follow that choice and not read the key again, or it
  // would leave the two folder devices mounted.
  EXPECT_FALSE(storage->isVolumeMode());
  EXPECT_EQ(app.findApplicationModule()->shutdown(), 0);
  EXPECT_TRUE(log.contains("unmounted /data_ios/")) << log.text();
  EXPECT_TRUE(log.contains("unmounted /data/")) << log.text();
  EXPECT_FALSE(log.contains("teardown: volume file devices"));
}
