// Geometry items shared by mesh asset: counted by their users, resolved once their asset is
// loaded, and shared by elements loaded under a UI system.
#include "ui/kt_ui_geometry_cache.h"

#include "base/core/memory/kt_memory_system.h"
#include "kt_test_ui_services.h"
#include "support/kt_failing_pool.h"
#include "support/kt_value_package_writer.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_simple_elements.h"
#include "ui/kt_ui_system.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Resolves the assets it is told are loaded; counts what it made and freed.
struct FakeResolver final : KtIUIGeometryResolver {
  // Every attempt is counted, failed ones included, so a test can tell a retry from a skipped
  // call. The item is left untouched until the asset counts as loaded.
  bool resolve(KtUIGeometryItem& item) override {
    ++calls;
    if (!loaded) return false;
    item.renderData = &data;
    item.parameterBlockSize = 96;
    item.modelOffset = 0;
    ++made;
    return true;
  }
  void release(KtUIGeometryItem&) override { ++freed; }
  bool loaded = false;
  int calls = 0, made = 0, freed = 0;
  KtUIGeometryRenderData data{{0, 0, 0, 2}};
};

// Puts a number in the fourth column so that a test can tell which caller's transform an item
// kept.
KtMatrix4 moved(float x) {
  KtMatrix4 m;
  m.col[3].x = x;
  return m;
}

class UIGeometryCache : public ::testing::Test {
protected:
  // The destructor body runs after the test's own locals are gone, the cache among them, and
  // before the pool member is destroyed. Any block left at that moment was leaked.
  ~UIGeometryCache() override { EXPECT_EQ(pool.liveBlocks(), 0u); }
  KtFailingPool pool{KtMemorySystem::getDefault()};
  FakeResolver resolver;
};

TEST_F(UIGeometryCache, OneItemPerAssetWithTheFirstTransformUntilItsLastUserGoes) {
  KtUIGeometryCache cache(&pool, &resolver);
  KtBox box;
  box.min = {-1, -1, -1, 1};
  KtUIGeometryItem* a = cache.acquire(7, moved(1), box);
  // The asset id alone is the key. The second caller's matrix and box are ignored, which is why x
  // stays 1 and the box keeps its minimum of -1.
  KtUIGeometryItem* b = cache.acquire(7, moved(2), KtBox{});
  KtUIGeometryItem* other = cache.acquire(8, moved(3), KtBox{});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, other);
  EXPECT_EQ(a->matrix.col[3].x, 1.0f);
  EXPECT_EQ(a->box.min.x, -1.0f);
  EXPECT_EQ(a->useCount, 2);
  EXPECT_EQ(a->tintOffset, -1);
  // The count drops from 2 to 1, so the item stays in the map; the next release takes it to 0 and
  // removes it.
  cache.release(a);
  EXPECT_EQ(cache.find(7), b);
  cache.release(b);
  EXPECT_EQ(cache.find(7), nullptr);
  cache.release(nullptr);
  cache.release(other);
  EXPECT_EQ(cache.getCount(), 0u);
}

TEST_F(UIGeometryCache, ResolvingWaitsForTheAssetAndHappensOnce) {
  KtUIGeometryCache cache(&pool, &resolver);
  KtUIGeometryItem* item = cache.acquire(7, KtMatrix4{}, KtBox{});
  // The item comes back even when it could not be resolved. Callers must look at renderData to
  // know whether it can be drawn.
  EXPECT_EQ(cache.resolve(item), item);
  EXPECT_EQ(item->renderData, nullptr);
  resolver.loaded = true;
  (void)cache.resolve(item);
  EXPECT_EQ(item->renderData, &resolver.data);
  EXPECT_EQ(item->parameterBlockSize, 96);
  (void)cache.resolve(item);
  // Three calls reach the cache but two reach the resolver: one fails, one succeeds, and the third
  // is answered from the item.
  EXPECT_EQ(resolver.calls, 2);
  cache.release(item);
  EXPECT_EQ(resolver.freed, 1);
}

// Arming the wrapper clears its counts, so the leak checker stands in for the fixture's.
TEST(UIGeometryCacheMemory, AnItemThatCannotBeMadeIsNullAndAMapWithoutRoomLeavesItUnshared) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  FakeResolver resolver;
  KtUIGeometryCache cache(&pool, &resolver);
  pool.failAt(0);
  EXPECT_EQ(cache.acquire(7, KtMatrix4{}, KtBox{}), nullptr);  // the item itself
  // Allocation 0 is the item and now succeeds; allocation 1, the map's room, fails. The caller
  // still gets a working item, but nobody else can find it.
  pool.failAt(1);  // the map's room for it
  KtUIGeometryItem* lone = cache.acquire(7, KtMatrix4{}, KtBox{});
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(cache.find(7), nullptr);
  pool.failAt(KtFailingPool::kNever);
  KtUIGeometryItem* shared = cache.acquire(7, KtMatrix4{}, KtBox{});
  EXPECT_NE(shared, lone);
  // The lone item has the same asset id as the shared one. Releasing it must not take the shared
  // item's entry out of the map.
  cache.release(lone);
  EXPECT_EQ(cache.find(7), shared);
  cache.release(shared);
}

// Two elements of a UI system naming one asset hold one item.
TEST_F(UIGeometryCache, ElementsOfAUISystemShareTheirItems) {
  KtTestUIServices services{&pool};
  {
    // The inner block ends the system's life before the fixture counts the pool's blocks.
    KtUISystem system(&services, &pool, &pool);
    services.system = &system;
    system.getGeometryCache()->setResolver(&resolver);
    KtValuePackageWriter w;
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1};
    const uint64_t asset = 99;
    const uint32_t item = w.dict({{"asset", w.value("uint64", &asset)}, {"transform", w.value("matrix4", m)}});
    const uint32_t id = 1;
    std::vector<uint8_t> image =
        w.finish(w.dict({{"transform", w.value("matrix4", m)}, {"elementId", w.value("uint32", &id)},
                         {"geometry", w.list({item})}}));
    KtValuePackage package;
    ASSERT_EQ(package.bind(image.data(), uint32_t(image.size())), 0);
    // Both elements load the same record, so they ask for asset 99 separately and meet in the
    // system's cache.
    KtUIGenericElement first(&services), second(&services);
    ASSERT_EQ(first.load(KtUINodeRecord(package.root())), 0);
    ASSERT_EQ(second.load(KtUINodeRecord(package.root())), 0);
    EXPECT_EQ(first.getGeometry(0), second.getGeometry(0));
    EXPECT_EQ(first.getGeometry(0)->useCount, 2);
    first.resolveAssets();
    EXPECT_EQ(first.getGeometry(0)->renderData, nullptr);
    resolver.loaded = true;
    // Resolving through the second element is enough, because the first one points at the same
    // item.
    second.resolveAssets();
    EXPECT_NE(first.getGeometry(0)->renderData, nullptr);
    // The first unload gives up one use and the item remains; the second removes it and frees its
    // render data once.
    first.unload();
    EXPECT_EQ(system.getGeometryCache()->getCount(), 1u);
    second.unload();
    EXPECT_EQ(system.getGeometryCache()->getCount(), 0u);
    EXPECT_EQ(resolver.freed, 1);
    // The services outlive the system, so their pointer is cleared before the system goes out of
    // scope.
    services.system = nullptr;
  }
}
} // namespace
