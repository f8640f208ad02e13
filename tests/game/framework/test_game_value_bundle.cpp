// A game-value data file brought by a bundle: the "GVDB" factory registered with the live bundle
// loader, the asset held back until its worker job filled the database, and unloading the
// bundle disabling the file's layer; and the sample data's "gamevaluedata" bundle.
#include "../../storage/bundle/kt_bundle_fixture.h"

#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_data_asset.h"
#include "framework/gamevalues/game_value_data_asset_factory.h"
#include "framework/gamevalues/game_value_database.h"
#include "gamevalues/game_value_data_writer.h"
#include "support/kt_capture_log.h"

#include <filesystem>

namespace {

// Joins the live bundle loader to a database whose worker set has one real worker thread, so a
// data file is filled in by a job, as it is in a running game.
class GameValueBundle : public KtBundleFixture {
public:
  GameValueBundle() : worker("gv_bundle_worker", &KtMemorySystem::getDefault(), 3, 0) {
    set.addWorker(&worker);
    EXPECT_EQ(worker.startOn(workerThread), 0);
  }
  // Members of this class are destroyed before the base class destructor runs. Without the stop
  // here, the loader would still hold assets that refer to a database already gone.
  ~GameValueBundle() override { stopLoader(); }  // assets go before the database

  KtBundleAssetDesc dataAsset(const std::string& name, uint32_t layer) {
    GameValueDataWriter writer(layer);
    // Entry i is named "bundle.value_i" and holds i, so reading a value back also shows that it
    // came from the right entry.
    for (int i = 0; i < 300; ++i) writer.add(("bundle.value_" + std::to_string(i)).c_str(), GameValueCode::kInt, std::to_string(i));
    KtBundleAssetDesc desc = asset(name);
    desc.type = "GVDB";
    desc.data = writer.write();
    desc.info.clear();  // no info block: verified
    return desc;
  }

  KtWorkerSet set{&KtMemorySystem::getDefault(), 4096};
  KtThread workerThread{"gv_bundle_worker", 0};
  KtWorkerThreadTask worker;
  // Declared last and so destroyed first, while the worker set it was given still exists.
  GameValueDatabase db{&KtMemorySystem::getDefault(), &set};
};

TEST_F(GameValueBundle, LoadsOnAWorkerAndUnloadDisablesTheLayer) {
  // The factory must be known before the loader meets an asset of type "GVDB", so it is registered
  // before the loader starts.
  ASSERT_EQ(db.registerAssetFactory(registry), 0);
  writeBundle(KtBundleDesc{"gamevalues", {dataAsset("main", GameValueDatabase::kMain)}});
  startLoader();
  KtCaptureLog log;
  ASSERT_EQ(load("gamevalues"), 0) << log.text();
  const KtAssetGuid main = guid("main");
  auto* asset = static_cast<GameValueDataAsset*>(manager.findAsset(&main));
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->isPending(), 0) << "published only after its job ran";
  EXPECT_EQ(asset->getEntriesProcessed(), 300u);
  // The last of the 300 entries; the default of -1 would show if it were missing or of another
  // kind.
  EXPECT_EQ(GameValueInt::read(db.lookup("bundle.value_299")->value, -1), 299);
  EXPECT_TRUE(log.contains("300 entries into layer \"MAIN\"")) << log.text();

  ASSERT_EQ(unload("gamevalues"), 0);
  // Unloading keeps the layer and only switches it off, so findLayer() still finds it while
  // lookups no longer see its values.
  EXPECT_EQ(db.findLayer(GameValueDatabase::kMain)->enabled, 0u);
  EXPECT_FALSE(db.hasValue("bundle.value_299"));
  EXPECT_TRUE(poolsSettle());
  // Unregistered last, when the bundle is unloaded and the pools have settled, so no asset of the
  // factory is still in use.
  EXPECT_EQ(db.unregisterAssetFactory(registry), 0);
}

TEST_F(GameValueBundle, TheSampleBundleBringsTheSampleValues) {
  // The loader reads from the test's temporary directory, so the sample bundle is copied there
  // under the same relative path.
  std::filesystem::copy(std::string(KOVA_SOURCE_DIR) + "/data/bundles/gamevaluedata", temp.at("data/bundles/gamevaluedata"));
  ASSERT_EQ(db.registerAssetFactory(registry), 0);
  startLoader();
  KtCaptureLog log;
  ASSERT_EQ(load("gamevaluedata"), 0) << log.text();
  EXPECT_TRUE(log.contains("entries into layer \"MAIN\"")) << log.text();
  // 4.5 is exact in a float, so the text read from the data must give precisely this value.
  EXPECT_EQ(GameValueFloat::read(db.lookup("powerups.tailwind.lifetime")->value), 4.5f);
  EXPECT_EQ(GameValueCollection(&db, "tracks", "Tracks").getCount(), 3);
  ASSERT_EQ(unload("gamevaluedata"), 0);
  EXPECT_TRUE(poolsSettle());
  EXPECT_EQ(db.unregisterAssetFactory(registry), 0);
}

} // namespace
