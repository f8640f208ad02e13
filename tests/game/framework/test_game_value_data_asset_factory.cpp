// "GVDB" assets through the asset-type registry: registration, verification chosen by the info
// block, the pending word while the job waits, unplugging and destruction.
#include "game_value_fixture.h"

#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/thread/kt_thread.h"
#include "framework/gamevalues/game_value_data_asset_factory.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "support/kt_capture_log.h"

#include <cstring>
#include <string>

namespace {

// Passed to waitProcessed as the limit of the wait, so a job that never finishes ends in a failed
// assertion rather than a hung test.
constexpr uint32_t kBound = 10000;
constexpr uint32_t kLevel = GameValueDatabase::tag("LVL1");

// Every test here starts with the database's factory registered in registry and must leave it
// registered, because TearDown expects the unregistration to succeed.
class GameValueAssetFactory : public GameValueFixture {
public:
  void SetUp() override {
    GameValueFixture::SetUp();
    ASSERT_EQ(db->registerAssetFactory(registry), 0);
  }
  // The factory is unregistered before the base TearDown runs, because the call still goes through
  // db.
  void TearDown() override {
    EXPECT_EQ(db->unregisterAssetFactory(registry), 0);
    GameValueFixture::TearDown();
  }

  // The data buffer only points at the caller's vector, so bytes must stay alive and keep its size
  // while the asset may read it. Each asset gets the guid {1, 2}, which destroy() repeats. With
  // the default empty info block the factory verifies the digest.
  KtDSTAsset* create(std::vector<uint8_t>& bytes, const KtDSTDataBuffer& info = {}) {
    KtDSTDataBuffer data{bytes.data(), static_cast<uint32_t>(bytes.size())};
    KtAssetGuid guid{1, 2};
    return registry.createAsset(GameValueDataAssetFactory::kTypeCode, &guid, &data, &info, nullptr);
  }
  void destroy(KtDSTAsset* asset) {
    KtAssetGuid guid{1, 2};
    registry.destroyAsset(GameValueDataAssetFactory::kTypeCode, &guid, asset);
  }

  // Builds a valid file with one float entry in layer "LVL1". Each call returns fresh bytes, so a
  // test may damage them without affecting another case.
  static std::vector<uint8_t> levelFile() {
    GameValueDataWriter writer(kLevel);
    writer.add("level.gravity", GameValueCode::kFloat, "9.5");
    return writer.write();
  }

  // As a member it outlives TearDown, which still needs it for the unregistration.
  KtDSTAssetTypeRegistry registry{&KtMemorySystem::getDefault()};
};

TEST_F(GameValueAssetFactory, RegistersUnderGVDBOnce) {
  EXPECT_EQ(registry.findFactory(ktFourCC("GVDB")), db->getAssetFactory());
  // The second registration is refused but leaves the first in place, so the single unregistration
  // in TearDown still returns 0.
  EXPECT_EQ(db->registerAssetFactory(registry), KtErr::kAlreadyStarted);
  EXPECT_EQ(GameValueDataAsset::s_typeInfo.fullName, std::string("GameValueDataAsset"));
  EXPECT_STREQ(GameValueDataAsset::s_typeInfo.shortName, "GameValueData");
  EXPECT_TRUE(KtObjectTypeInfo::isA(&GameValueDataAsset::s_typeInfo, &KtDSTDataBufferAsset::s_typeInfo));
}

TEST_F(GameValueAssetFactory, AZeroInfoBlockAsksForVerification) {
  const uint32_t zero[2] = {0, 0};
  const uint32_t marked[2] = {0, 1};
  // Only the info block differs between the rows. A missing block and the words {0, 0} both ask
  // for verification, while {0, 1} turns it off.
  struct Case {
    const char* what;
    KtDSTDataBuffer info;
    bool verify;
  } cases[] = {
      {"no info block", {}, true},
      {"two zero words", {const_cast<uint32_t*>(zero), 8}, true},
      {"a non-zero second word", {const_cast<uint32_t*>(marked), 8}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GameValueDataAssetFactory::wantsVerification(&c.info), c.verify) << c.what;
    std::vector<uint8_t> bytes = levelFile();
    bytes[0] ^= 0xFF;  // a wrong digest: only an unverified load accepts it
    KtCaptureLog log;
    KtDSTAsset* asset = create(bytes, c.info);
    ASSERT_NE(asset, nullptr) << c.what << ": a refused file is still an asset";
    // The digest is wrong in every row, so acceptance depends on the info block alone: refused
    // when verified, accepted when not.
    EXPECT_EQ(static_cast<GameValueDataAsset*>(asset)->isAccepted(), !c.verify) << c.what;
    // Holds for the accepted row too, so with the fixture's database the entries are already
    // processed when createAsset returns.
    EXPECT_EQ(asset->isPending(), 0) << c.what;
    destroy(asset);
  }
}

// The job is queued while the worker is known not to run, which makes the pending state observable
// without a race. Only then is the worker started and the wait made.
TEST_F(GameValueAssetFactory, PendingUntilTheJobRanThenUnplugDisablesTheLayer) {
  KtWorkerSet set(&KtMemorySystem::getDefault(), 4096);
  KtThread thread("gv_asset_worker", 0);
  KtWorkerThreadTask worker("gv_asset_worker", &KtMemorySystem::getDefault(), 3, 0);
  set.addWorker(&worker);
  GameValueDatabase threaded(&pool, &set);  // the process's database from here on
  std::vector<uint8_t> bytes = levelFile();
  KtDSTDataBuffer data{bytes.data(), static_cast<uint32_t>(bytes.size())};
  // The factory is called directly because registry holds the one of the fixture's database, and
  // the entries must go into threaded.
  KtDSTAsset* asset = threaded.getAssetFactory()->createAsset(&data, nullptr, nullptr, nullptr);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->isPending(), 1) << "the worker has not started yet";
  ASSERT_EQ(worker.startOn(thread), 0);
  ASSERT_EQ(static_cast<GameValueDataAsset*>(asset)->waitProcessed(kBound), 0);
  EXPECT_EQ(asset->isPending(), 0);
  EXPECT_EQ(GameValueFloat::read(threaded.lookup("level.gravity")->value), 9.5f);

  threaded.getAssetFactory()->unplugAsset(asset, nullptr);
  // Unplugging clears the enabled flag but keeps the layer: findLayer still returns it, while
  // lookups pass over it.
  EXPECT_EQ(threaded.findLayer(kLevel)->enabled, 0u);
  EXPECT_FALSE(threaded.hasValue("level.gravity"));
  // Taken before the asset is destroyed, so the comparison below shows that the very same layer
  // object remains, not a new one under the same tag.
  const GameValueLayer* layer = threaded.findLayer(kLevel);
  threaded.getAssetFactory()->destroyAsset(asset, nullptr);
  EXPECT_EQ(threaded.findLayer(kLevel), layer) << "the values outlive the asset";
  EXPECT_EQ(layer->entries.count(), 1u);
}

TEST_F(GameValueAssetFactory, UnpluggingAnEmptyAssetDisablesNothing) {
  // 24 bytes are exactly one header with no entries, so the asset has no layer of its own and
  // unplugging it must leave every enabled flag at 1.
  std::vector<uint8_t> bytes(24, 0);
  KtDSTAsset* asset = create(bytes);
  ASSERT_NE(asset, nullptr);
  KtAssetGuid guid{1, 2};
  registry.unplugAsset(GameValueDataAssetFactory::kTypeCode, &guid, asset);
  for (const GameValueLayer* layer : db->getLayers()) EXPECT_EQ(layer->enabled, 1u);
  destroy(asset);
}

TEST(GameValueAssetFactoryMemory, NoObjectMemoryGivesNull) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  // The database is built while the pool still grants memory. Refusals start only afterwards, so
  // the failure hits the asset and not the database's own set-up.
  GameValueDatabase db(&pool, nullptr);
  GameValueDataWriter writer(kLevel);
  writer.add("level.gravity", GameValueCode::kFloat, "9.5");
  std::vector<uint8_t> bytes = writer.write();
  KtDSTDataBuffer data{bytes.data(), static_cast<uint32_t>(bytes.size())};
  pool.failAt(0);  // the asset object is the next allocation
  // Collects the error code, since a null return alone would not tell why no asset was made.
  KtErrorScope scope;
  EXPECT_EQ(db.getAssetFactory()->createAsset(&data, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_EQ(db.findLayer(kLevel), nullptr) << "nothing was submitted";
  pool.failAt(KtFailingPool::kNever);
}

} // namespace
