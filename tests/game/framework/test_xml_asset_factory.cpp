// XML document assets ("KXML"): the factory's assets read their payload in place through a
// ready reader, give everything back when destroyed, and GameModule registers the factory with
// the storage system's registry for its lifetime, so the sample bundles' documents load with it.
#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/core/kt_path.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/xml/kt_xml_walk.h"
#include "game_test_world.h"
#include "base/module/kt_find_module.h"
#include "logic/flow/kt_flow_module.h"
#include "logic/flow/kt_flow_state_machine.h"
#include "logic/script/kt_script_asset.h"
#include "../../storage/asset/kt_test_asset_factory.h"
#include "kt_bundle_builder.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/asset/kt_xml_asset.h"
#include "storage/asset/kt_xml_asset_factory.h"
#include "storage/bundle/kt_async_request.h"
#include "storage/bundle/kt_dst_bundle_loader.h"
#include "storage/manager/kt_storage_system.h"
#include "framework/game_data_store_gvdb.h"
#include "framework/gamevalues/game_value_data_asset_factory.h"
#include "framework/gamevalues/game_value_database.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Remembers the size of every block asked of it.
class SizeRecordingPool : public KtFailingPool {
public:
  SizeRecordingPool() : KtFailingPool(KtMemorySystem::getDefault()) {}
  // The size is noted before the request is passed on, so a request that the base pool refuses is
  // recorded too.
  void* allocateAligned(uint32_t size, uint32_t alignment) override {
    sizes.push_back(size);
    return KtFailingPool::allocateAligned(size, alignment);
  }
  uint32_t largest() const { return sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end()); }
  std::vector<uint32_t> sizes;
};

// The walk of the asset's document from its start; the reader is finished afterwards.
std::string walkFromStart(KtXmlAsset& asset) {
  EXPECT_EQ(asset.stream.rewind(), 0);
  return ktXmlWalk(asset.reader);
}

TEST(XmlAssetFactory, TheAssetReadsItsPayloadInPlaceAsOftenAsItIsRewound) {
  // The asset reads straight from this string, so the string has to outlive the asset.
  std::string text = "<colours><colour name=\"race\" value=\"#ffcc00\"/><colour name=\"menu\"/></colours>";
  // Separate pools tell the two uses apart: the asset object comes from the first and the reader's
  // working memory from the second.
  KtFailingPool objects(KtMemorySystem::getDefault()), data(KtMemorySystem::getDefault());
  KtXmlAssetFactory factory(&objects, &data, 2048);
  KtDSTDataBuffer payload{text.data(), static_cast<uint32_t>(text.size())};
  KtDSTAsset* made = factory.createAsset(&payload, nullptr, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(KtObjectTypeInfo::isA(made->getType(), &KtXmlAsset::s_typeInfo));
  EXPECT_STREQ(KtXmlAsset::s_typeInfo.shortName, "XmlAsset");
  EXPECT_STREQ(KtXmlAsset::s_typeInfo.fullName, "KtXmlAsset");
  EXPECT_EQ(made->isPending(), 0) << "nothing is parsed at creation";
  auto* asset = static_cast<KtXmlAsset*>(made);
  EXPECT_EQ(asset->stream.getData(), text.data()) << "the payload is not copied";
  EXPECT_EQ(data.liveBlocks(), 0u) << "the reader takes memory only when it begins";

  // The walk writes attributes in braces after an element's name and its children in square
  // brackets, so the nesting and the attribute order are both compared.
  const std::string expected = "colours[colour{name=race,value=#ffcc00} colour{name=menu}] |0";
  EXPECT_EQ(walkFromStart(*asset), expected);
  EXPECT_EQ(walkFromStart(*asset), expected) << "a second reader after rewinding";

  factory.unplugAsset(asset, nullptr);
  EXPECT_EQ(walkFromStart(*asset), expected) << "unplugging changes nothing";
  factory.destroyAsset(asset, nullptr);
  // Destroying a null asset is accepted and does nothing.
  factory.destroyAsset(nullptr, nullptr);
  EXPECT_TRUE(ktPoolIsEmpty(objects));
  EXPECT_TRUE(ktPoolIsEmpty(data));
}

TEST(XmlAssetFactory, DestroyingAnAssetInTheMiddleOfADocumentFreesTheReader) {
  std::string text = "<a><b/><c/></a>";
  KtFailingPool objects(KtMemorySystem::getDefault()), data(KtMemorySystem::getDefault());
  KtXmlAssetFactory factory(&objects, &data, 2048);
  KtDSTDataBuffer payload{text.data(), static_cast<uint32_t>(text.size())};
  auto* asset = static_cast<KtXmlAsset*>(factory.createAsset(&payload, nullptr, nullptr, nullptr));
  ASSERT_NE(asset, nullptr);
  // begin takes the reader's memory. The walk stops after the first element and end is never
  // called, so destroying the asset is the only thing that can give the memory back.
  ASSERT_EQ(asset->reader.begin(), 0);
  KtXmlReaderNode node;
  ASSERT_EQ(asset->reader.nextNode(node), 0);
  EXPECT_STREQ(node.text, "a");
  // Shows that the reader really holds memory at this point. Without this check the empty pool at
  // the end would prove nothing.
  EXPECT_GT(data.liveBlocks(), 0u);
  factory.destroyAsset(asset, nullptr);
  EXPECT_TRUE(ktPoolIsEmpty(objects));
  EXPECT_TRUE(ktPoolIsEmpty(data));
}

// The size handed to the factory is followed down to the block that the reader asks for, so a
// factory that stored the size but did not use it would be caught.
TEST(XmlAssetFactory, ReadersWorkWithTheGivenSizeOrTheSmallDefault) {
  std::string text = "<a></a>";
  KtDSTDataBuffer payload{text.data(), static_cast<uint32_t>(text.size())};
  struct Case {
    const char* what;
    bool given;
    uint32_t expected;
  } cases[] = {{"given 2048", true, 2048}, {"none given", false, KtXmlAssetFactory::kDefaultWorkSize}};
  for (const Case& c : cases) {
    SizeRecordingPool data;
    // The two cases call different constructors, since the default applies only when the size
    // argument is left out.
    auto made = c.given ? std::make_unique<KtXmlAssetFactory>(testPool(), &data, 2048)
                        : std::make_unique<KtXmlAssetFactory>(testPool(), &data);
    KtXmlAssetFactory& factory = *made;
    EXPECT_EQ(factory.getWorkSize(), c.expected) << c.what;
    auto* asset = static_cast<KtXmlAsset*>(factory.createAsset(&payload, nullptr, nullptr, nullptr));
    ASSERT_NE(asset, nullptr) << c.what;
    EXPECT_EQ(walkFromStart(*asset), "a |0") << c.what;
    // For the given case the largest block must be 2048 less kTextOverhead. The payload is not
    // copied, so it adds no block that could hide this one.
    EXPECT_EQ(data.largest(), c.expected - KtXmlReader::kTextOverhead)
        << c.what << ": the work buffer, less the text reader itself, is the largest block";
    factory.destroyAsset(asset, nullptr);
    EXPECT_TRUE(ktPoolIsEmpty(data)) << c.what;
  }
}

TEST(XmlAssetFactory, ARefusedObjectGivesNullWithNoMemory) {
  std::string text = "<a></a>";
  KtDSTDataBuffer payload{text.data(), static_cast<uint32_t>(text.size())};
  // A limit of 0 makes the pool refuse its very first block, which is the asset object.
  KtFailingPool objects(KtMemorySystem::getDefault(), 0);
  KtXmlAssetFactory factory(&objects, testPool(), 2048);
  // The factory returns only a pointer, so the reason for a failure is read from this scope, which
  // must exist before the call.
  KtErrorScope scope;
  EXPECT_EQ(factory.createAsset(&payload, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_TRUE(ktPoolIsEmpty(objects));
}

TEST(XmlAssetFactory, AnAssetWithoutPayloadHasNothingToRead) {
  KtXmlAssetFactory factory(testPool(), testPool(), 2048);
  const KtDSTDataBuffer empty;
  // A null payload and an empty buffer must behave alike. The cast gives both list elements the
  // same pointer type.
  for (const KtDSTDataBuffer* payload : {static_cast<const KtDSTDataBuffer*>(nullptr), &empty}) {
    auto* asset = static_cast<KtXmlAsset*>(factory.createAsset(payload, nullptr, nullptr, nullptr));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->stream.getSize(), 0u);
    // Creation succeeds without a payload, and the lack of data shows only when reading begins. A
    // caller therefore has to check begin as well as the asset pointer.
    EXPECT_NE(asset->reader.begin(), 0);
    factory.destroyAsset(asset, nullptr);
  }
}

// The game booted over the sample data, with the "Application" module's storage system up.
class GameXmlAssets : public ::testing::Test {
public:
  // Leaves the storage system running but the game not yet booted. Each test calls bootStarted
  // itself, so it can look at the registry, or put a factory in it, before the game does.
  void SetUp() override {
    KtEngineAreas areas;
    areas.storage = &KtStorageSystem::area();
    KtApplication::installAreas(areas);
    // The folders are settings shared by the whole process, so the old values are kept for
    // TearDown to put back.
    savedResources = KtPath::getBundleResourcesFolder();
    savedDocuments = KtPath::getDocumentsFolder();
    // The process id in the name keeps test processes that run at the same time out of each
    // other's documents folder.
    documents = std::filesystem::temp_directory_path() / ("kova_game_xml_" + std::to_string(::getpid()));
    std::filesystem::create_directories(documents);
    ASSERT_EQ(KtPath::setBundleResourcesFolder(KOVA_SOURCE_DIR), 0);
    ASSERT_EQ(KtPath::setDocumentsFolder(documents.c_str()), 0);
    const std::string map = readSourceFile("data/system/memory_map_application.xml");
    KtMemoryReadStream stream(map.data(), static_cast<uint32_t>(map.size()));
    KtXmlReader reader(&stream, testPool(), 4096);
    // The memory map is loaded before the world starts, and the application module is looked up
    // only after that.
    ASSERT_EQ(world.maps.loadMap(reader, 0, 0), 0);
    ASSERT_EQ(world.start(), 0);
    application = static_cast<KtApplicationModule*>(world.system.findModule("Application"));
    ASSERT_EQ(application->initialise(), 0);
    // The module hands out its storage system as another type. The cast gives null if it is a
    // different implementation, which stops the test here.
    storage = dynamic_cast<KtStorageSystem*>(application->getStorageSystem());
    ASSERT_NE(storage, nullptr);
  }
  // An assertion can end SetUp halfway, so each pointer is checked before use. The order runs from
  // users to owner: the game, the modules with registered factories, and last the application with
  // its storage.
  void TearDown() override {
    // Some tests have already shut the game down, so this second call must be harmless and its
    // result is ignored.
    if (world.game != nullptr) (void)world.game->shutdown();
    // The script system and the flow module leave the registry before the storage goes.
    for (const char* name : {"StateMachine", "ScriptSystem"})
      if (KtModule* module = world.system.findModule(name)) (void)module->shutdown();
    if (application != nullptr) (void)application->shutdown();
    (void)KtPath::setBundleResourcesFolder(savedResources.c_str());
    (void)KtPath::setDocumentsFolder(savedDocuments.c_str());
    // Removed only after the application has shut down, when its storage no longer needs the
    // folder.
    std::filesystem::remove_all(documents);
    // The areas are shared by the whole process too. Empty ones keep later tests from using this
    // fixture's setup.
    KtApplication::installAreas(KtEngineAreas{});
  }

  // Takes over the request: it is released here, so the caller must not touch it afterwards.
  KtErrorCode run(KtAsyncRequest* request) {
    // A request moves forward only while the storage system is updated. The loop is bounded, and a
    // request that never finishes returns kPending, which the callers' comparison with 0 turns
    // into a failure.
    for (int i = 0; i < 20000 && request->getStatus() == KtErr::kPending; ++i) {
      EXPECT_EQ(storage->update(), 0);
      (void)request->wait(1);
    }
    // The status is read before the release, since the request may be gone after it.
    const KtErrorCode status = request->getStatus();
    request->release();
    return status;
  }

  std::string savedResources, savedDocuments;
  std::filesystem::path documents;
  GameTestWorld world;
  KtApplicationModule* application = nullptr;
  KtStorageSystem* storage = nullptr;
};

TEST_F(GameXmlAssets, TheGameOwnsKxmlFromInitialiseToShutdown) {
  KtDSTAssetTypeRegistry* registry = storage->getAssetTypeRegistry();
  // Before the boot no one owns the type, so the factory found later must be the one that the game
  // registered.
  EXPECT_EQ(registry->findFactory(KtXmlAssetFactory::kTypeCode), nullptr);
  ASSERT_EQ(world.bootStarted(), 0);
  KtXmlAssetFactory* factory = world.game->getXmlAssetFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(registry->findFactory(KtXmlAssetFactory::kTypeCode), factory);
  EXPECT_EQ(factory->getObjectAllocator(), world.game->getHeap());
  EXPECT_EQ(factory->getDataAllocator(), world.game->getHeap());
  EXPECT_EQ(factory->getWorkSize(), GameModule::kXmlReaderWorkSize);

  // Capturing starts after the boot, so only messages from the shutdown are examined.
  KtCaptureLog log;
  EXPECT_EQ(world.game->shutdown(), 0);
  EXPECT_EQ(registry->findFactory(KtXmlAssetFactory::kTypeCode), nullptr);
  EXPECT_EQ(world.game->getXmlAssetFactory(), nullptr);
  EXPECT_FALSE(log.contains("KXML")) << log.text();
}

TEST_F(GameXmlAssets, TheGameValueStoreRegistersGvdbAndItsTerminateRemovesItAtShutdown) {
  KtDSTAssetTypeRegistry* registry = storage->getAssetTypeRegistry();
  ASSERT_EQ(world.bootStarted(), 0);
  GameValueDatabase* values = world.game->getGameDataStoreGVDB()->getDatabase();
  ASSERT_NE(values, nullptr);
  // The registry must hold the database's own factory, which ties the registration to the
  // database's lifetime.
  EXPECT_EQ(registry->findFactory(GameValueDataAssetFactory::kTypeCode), values->getAssetFactory());
  KtCaptureLog log;
  EXPECT_EQ(world.game->shutdown(), 0);
  // The lookup goes by type code alone. The values pointer must not be used here, because the
  // shutdown has destroyed the database.
  EXPECT_EQ(registry->findFactory(GameValueDataAssetFactory::kTypeCode), nullptr)
      << "no factory of a destroyed database is left behind";
  EXPECT_FALSE(log.contains("terminate failed")) << log.text();
}

// The type is already taken, so the game's own registration is refused. The boot reports that
// error but still brings up its systems, and the shutdown must remove only what the game
// registered.
TEST_F(GameXmlAssets, AStandInFactoryKeepsTheTypeAndTheGameGoesOn) {
  KtXmlAssetFactory standIn(testPool(), testPool());
  KtDSTAssetTypeRegistry* registry = storage->getAssetTypeRegistry();
  ASSERT_EQ(registry->registerAssetType(&standIn, KtXmlAssetFactory::kTypeCode), 0);
  KtCaptureLog log;
  EXPECT_EQ(world.bootStarted(), KtErr::kAlreadyStarted);
  EXPECT_TRUE(log.contains("cannot register the asset type \"KXML\"")) << log.text();
  EXPECT_NE(world.game->getSystemCount(), 0u) << "start-up went on";
  EXPECT_EQ(world.game->shutdown(), 0);
  EXPECT_EQ(registry->findFactory(KtXmlAssetFactory::kTypeCode), &standIn) << "the game leaves a factory it does not own";
  // The registry holds a pointer to a local object. It has to be taken out before the test body
  // ends, because TearDown still runs the storage system afterwards.
  EXPECT_EQ(registry->unregisterTypeCode(KtXmlAssetFactory::kTypeCode), 0);
}

TEST_F(GameXmlAssets, TheSampleCommonBundleLoadsItsDocumentsThroughTheGamesFactory) {
  ASSERT_EQ(world.bootStarted(), 0);
  KtAsyncRequest* request = nullptr;
  // The call fills in the request, and run then drives and releases it. The variable is free to be
  // used again for the unload below.
  ASSERT_EQ(storage->getBundleLoader()->loadBundle(request, "common"), 0);
  ASSERT_EQ(run(request), 0);
  // The boot chunk is the script system's, the application states' document the flow module's.
  KtDSTAsset* boot = storage->findAsset(KtAssetGuid::fromU64(KtBundleBuilder::guidOf("common/boot")));
  ASSERT_NE(boot, nullptr);
  EXPECT_TRUE(KtObjectTypeInfo::isA(boot->getType(), &KtScriptAsset::s_typeInfo));
  auto* flow = ktFindModule<KtFlowModule>(&world.system, "StateMachine");
  // A root state exists only if the flow module received its document while the bundle loaded.
  ASSERT_NE(flow->getStateMachine()->getRoot(), nullptr);
  EXPECT_STREQ(flow->getStateMachine()->getRoot()->getName().c_str(), "StateApp");
  struct Document {
    const char* name;
    const char* bytes;
  } documents[] = {{"common/ui_colours", "<colours><colour name="}, {"shared/sky", "<sky preset="}};
  for (const Document& d : documents) {
    KtDSTAsset* found = storage->findAsset(KtAssetGuid::fromU64(KtBundleBuilder::guidOf(d.name)));
    ASSERT_NE(found, nullptr) << d.name;
    // The type is checked before the cast below, since the lookup returns a plain asset whichever
    // factory made it.
    ASSERT_TRUE(KtObjectTypeInfo::isA(found->getType(), &KtXmlAsset::s_typeInfo)) << d.name;
    auto* asset = static_cast<KtXmlAsset*>(found);
    // Only as many bytes as the expected start has are copied, because the payload is raw data and
    // need not end in a zero.
    const std::string start(static_cast<const char*>(asset->stream.getData()), std::strlen(d.bytes));
    EXPECT_EQ(start, d.bytes) << d.name << ": the stream is over the payload the bundle loaded";
  }
  // The reader walks the sample document from the bundle's own payload.
  auto* colours = static_cast<KtXmlAsset*>(storage->findAsset(KtAssetGuid::fromU64(KtBundleBuilder::guidOf("common/ui_colours"))));
  // The reader must begin at the first byte, so the stream is put back to its start whatever was
  // read before.
  ASSERT_EQ(colours->stream.rewind(), 0);
  ASSERT_EQ(colours->reader.begin(), 0);
  KtXmlReaderNode node;
  ASSERT_EQ(colours->reader.nextNode(node), 0);
  EXPECT_EQ(node.type, KtXmlReaderNode::kElement);
  EXPECT_STREQ(node.text, "colours");
  // The second node is the first child, so the walk goes down into an element before it moves on
  // to the next one.
  ASSERT_EQ(colours->reader.nextNode(node), 0);
  EXPECT_EQ(node.type, KtXmlReaderNode::kElement);
  EXPECT_STREQ(node.text, "colour");
  (void)colours->reader.end();  // ending a walk early is allowed; nothing to check
  // Unloading destroys the bundle's assets, so none of the pointers found above may be used from
  // here on.
  ASSERT_EQ(storage->getBundleLoader()->unloadBundle(request, "common"), 0);
  EXPECT_EQ(run(request), 0);
  EXPECT_EQ(storage->findAsset(KtAssetGuid::fromU64(KtBundleBuilder::guidOf("common/boot"))), nullptr);
}

} // namespace
