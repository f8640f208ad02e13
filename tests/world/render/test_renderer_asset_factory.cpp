// Renderer assets: buffer objects from the fixed pool and then the parent, the last-part flag
// of split assets, refused data, the hold the registry keeps until the resource goes, and the
// resource memory allocator's granted sizes.
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_memory_system.h"
#include "kt_pvs_builder.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_resource_factory_set.h"
#include "storage/asset/kt_asset_guid.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "world/render/kt_renderer_asset_factory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Records the last-part flag of every creation.
struct RecordingRegistry : KtRnResourceRegistry {
  using KtRnResourceRegistry::KtRnResourceRegistry;
  KtErrorCode createResource(const void* address, uint32_t size, const KtRnResourceBlob& blob, uint64_t id,
                             KtRnLinkedObject* linked, bool consume) override {
    lastParts.push_back(consume);
    return KtRnResourceRegistry::createResource(address, size, blob, id, linked, consume);
  }
  std::vector<bool> lastParts;
};


class RendererAssets : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(set.registerAll(registry), 0); }
  void TearDown() override {
    set.unregisterAll(registry);
    EXPECT_EQ(registry.resourceCount(), 0u);
  }
  KtDSTAsset* create(KtRendererAssetFactory& factory, const char (&kind)[3], std::vector<uint8_t> data, uint64_t id,
                     uint32_t* slot = nullptr) {
    const std::vector<uint8_t> blob = KtBlobBytes::kindBlob(kind[0], kind[1]);
    datas.push_back(std::move(data));
    KtDSTDataBuffer payload{datas.back().data(), uint32_t(datas.back().size())};
    KtDSTDataBuffer info{const_cast<uint8_t*>(blob.data()), uint32_t(blob.size())};
    const KtAssetGuid guid = KtAssetGuid::fromU64(id);
    return factory.createAsset(&payload, &info, &guid, slot);
  }
  // The bundle system's end of an asset: unplugged, then destroyed once nothing holds it.
  void unload(KtRendererAssetFactory& factory, KtDSTAsset* asset, uint64_t id) {
    const KtAssetGuid guid = KtAssetGuid::fromU64(id);
    factory.unplugAsset(asset, &guid);
    EXPECT_EQ(asset->getRefCount(), 0) << "the resource went and gave its hold back";
    factory.destroyAsset(asset, &guid);
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  RecordingRegistry registry{&pool, &pool, nullptr, nullptr};
  KtRendererResourceLimits limits;
  KtRnResourceFactorySet set{limits, &pool, nullptr};
  std::vector<std::vector<uint8_t>> datas;
};

} // namespace

TEST_F(RendererAssets, The4097thLiveAssetComesFromTheParent) {
  KtRendererAssetFactory factory(&pool, &pool, &registry, KtRendererAssetFactory::kDefaultBlockCount);
  std::vector<KtDSTAsset*> assets;
  for (uint64_t id = 1; id <= 4097; ++id) {
    assets.push_back(create(factory, "DY", {}, id));
    ASSERT_NE(assets.back(), nullptr) << id;
  }
  EXPECT_EQ(factory.pool().usedSlots(), 4096u);
  EXPECT_TRUE(factory.pool().contains(assets[4095]));
  EXPECT_FALSE(factory.pool().contains(assets[4096])) << "a full pool passes the request on";
  EXPECT_EQ(assets[4096]->getType(), &KtRendererAssetBuffer::s_typeInfo);
  for (uint64_t id = 4097; id >= 1; --id) unload(factory, assets[id - 1], id);
  EXPECT_EQ(factory.pool().usedSlots(), 0u);
}

TEST_F(RendererAssets, ATwoPartAssetPassesLastPartZeroThenOne) {
  KtRendererAssetFactory factory(&pool, &pool, &registry, 4);
  uint32_t first[2] = {0, 2}, second[2] = {1, 2};
  KtDSTAsset* a = create(factory, "ML", {1, 2, 3}, 1, first);
  KtDSTAsset* b = create(factory, "ML", {4, 5}, 2, second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(registry.lastParts, (std::vector<bool>{false, true}));
  EXPECT_EQ(a->getRefCount(), 1) << "the registry's hold";
  unload(factory, a, 1);
  unload(factory, b, 2);
}

TEST_F(RendererAssets, RefusedDataDestroysTheBufferAndAnswersNull) {
  KtRendererAssetFactory factory(&pool, &pool, &registry, 4);
  KtCaptureLog log;
  EXPECT_EQ(create(factory, "PV", {1, 2, 3}, 5), nullptr);  // too short for a visibility set
  EXPECT_EQ(create(factory, "ZZ", {}, 6), nullptr);         // no such kind
  EXPECT_EQ(factory.pool().usedSlots(), 0u);
  EXPECT_EQ(registry.findById(5), nullptr);
  const KtDSTDataBuffer empty;
  const KtAssetGuid guid = KtAssetGuid::fromU64(7);
  EXPECT_EQ(factory.createAsset(&empty, nullptr, &guid, nullptr), nullptr) << "no blob names no kind";
  EXPECT_EQ(factory.pool().usedSlots(), 0u);
}

TEST_F(RendererAssets, AnAssetDestroyedBeforeItsResourceLeavesTheResourceNothingToRelease) {
  KtRendererAssetFactory factory(&pool, &pool, &registry, 4);
  KtDSTAsset* asset = create(factory, "DY", {}, 3);
  ASSERT_NE(asset, nullptr);
  const KtAssetGuid guid = KtAssetGuid::fromU64(3);
  factory.destroyAsset(asset, &guid);  // never published: torn down at once
  EXPECT_EQ(registry.findById(3), nullptr);
  EXPECT_EQ(factory.pool().usedSlots(), 0u);
}

TEST_F(RendererAssets, ResourceMemoryIsGrantedInBlocksOfAtLeastSixteenBytes) {
  const uint32_t bytes = 0x40000;
  void* memory = std::aligned_alloc(0x20000, bytes);
  {
    KtMemoryHeap staging(memory, bytes, KtPoolParams("resource staging"));
    KtRnResourceRegistry withStaging(&pool, &pool, &staging, nullptr);
    KtRnResourceMemoryAllocator allocator(&withStaging);
    EXPECT_EQ(allocator.granularity(), 16u);
    const struct {
      uint32_t size, granted;
    } cases[] = {{1, 16}, {16, 16}, {17, 17}, {100, 100}};
    for (const auto& c : cases) {
      uint32_t granted = 0;
      void* block = allocator.allocate(c.size, &granted);
      EXPECT_EQ(granted, c.granted) << c.size;
      ASSERT_NE(block, nullptr) << c.size;
      EXPECT_EQ(withStaging.stagingSlotsUsed(), 1u);
      allocator.free(block, 0);  // another kind: not the registry's
      EXPECT_EQ(withStaging.stagingSlotsUsed(), 1u);
      allocator.free(block, 1);
      EXPECT_EQ(withStaging.stagingSlotsUsed(), 0u);
    }
  }
  std::free(memory);
}
