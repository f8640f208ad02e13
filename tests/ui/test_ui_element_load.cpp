/*
 * Feeds load with value packages built in memory and checks the fields, error codes and memory use
 * that follow. A test collects entries with the fixture's writer, describe closes them into an
 * image and binds a package to it, and load reads the resulting record into an element. Entries
 * must be made before the describe call that uses them, since describe ends with a fresh writer.
 * Images, packages and parameter texts stay in the fixture because records and descriptions refer
 * to them. Elements and parameter texts share one counting pool, so no live blocks after an unload
 * or at teardown means nothing was left behind.
 */
#include "ui/kt_ui_element_base.h"

#include "kt_test_ui_services.h"
#include "ui/kt_ui_element_description.h"
#include "ui/kt_ui_element_params.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_simple_elements.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"
#include "support/kt_value_package_writer.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <limits>
#include <utility>
#include <memory>
#include <string>
#include <vector>

namespace {
using Entry = KtValuePackageWriter::Entry;

class UIElementLoad : public ::testing::Test {
protected:
  ~UIElementLoad() override {
    // Elements and parameter texts both take blocks from the pool, so both are cleared before the
    // count. Left to member destruction, they would still be holding them here.
    elements.clear();
    params.clear();
    EXPECT_EQ(pool.liveBlocks(), 0u) << "items and children vectors freed";
  }
  // The fixture owns the element and the caller borrows it. Growing the vector moves the
  // unique_ptr, not the element, so pointers from earlier calls stay valid.
  KtUIElementBase* make() {
    elements.push_back(std::make_unique<KtUIGenericElement>(&services));
    return elements.back().get();
  }
  // The values run column by column, so index 12 starts the fourth column and tx comes back as
  // col[3].x.
  uint32_t matrix(float tx) {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, 0, 0, 1};
    return w.value("matrix4", m);
  }
  uint32_t vec3(float x, float y, float z) {
    float v[4] = {x, y, z, 0};
    return w.value("vector3", v);
  }
  uint32_t u32(uint32_t v) { return w.value("uint32", &v); }
  uint32_t u64(uint64_t v) { return w.value("uint64", &v); }
  // A description with a transform, an element id and the given extra entries.
  KtUINodeRecord describe(std::vector<Entry> entries) {
    const uint32_t root = w.dict(entries);
    images.push_back(w.finish(root));
    // Whatever the old writer returned belongs to the finished image. Entries for another
    // description have to be built anew, which is why the loops below call base() on each turn.
    w = KtValuePackageWriter();
    packages.emplace_back();
    EXPECT_EQ(packages.back().bind(images.back().data(), uint32_t(images.back().size())), 0);
    return KtUINodeRecord(packages.back().root());
  }
  // The same with parameter texts.
  KtUIElementDescription describe(std::vector<Entry> entries, const std::vector<std::pair<std::string, std::string>>& values) {
    KtUIElementDescription description(describe(std::move(entries)));
    // A deque, so the address stored in the description stays good when later calls add more sets.
    params.emplace_back(&pool);
    for (const auto& [key, value] : values) EXPECT_EQ(params.back().add(key.c_str(), value.c_str()), 0);
    description.params = &params.back();
    return description;
  }
  std::vector<Entry> base() { return {{"transform", matrix(5)}, {"elementId", u32(77)}}; }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtTestUIServices services{&pool};
  std::vector<std::unique_ptr<KtUIElementBase>> elements;
  KtValuePackageWriter w;
  std::deque<std::vector<uint8_t>> images;
  std::deque<KtValuePackage> packages;
  std::deque<KtUIElementParams> params;
};

TEST_F(UIElementLoad, AFullDescriptionFillsEveryField) {
  std::vector<Entry> entries = base();
  // The first item gives all its entries with a 64-bit asset. The second has a 32-bit asset and no
  // extents, to show the widening and the default box.
  entries.push_back({"geoms", w.list({w.dict({{"asset", u64(0x1122334455667788ull)},
                                                 {"transform", matrix(9)},
                                                 {"extentsmin", vec3(-1, -2, -3)},
                                                 {"extentsmax", vec3(4, 5, 6)}}),
                                         w.dict({{"asset", u32(3)}, {"transform", matrix(0)}})})});
  entries.push_back({"anims", w.list({w.dict({{"asset", u64(42)}})})});
  KtUIElementBase* e = make();
  ASSERT_EQ(e->load(describe(entries, {{"alwaysActive", "true"},
                                       {"eScalee", "eScalee"},
                                       {"eResolution.resID", "iPhone4"},
                                       {"ePass.passID", "OSD"},
                                       {"eLayer.layerId", "3"}})),
            0);
  EXPECT_EQ(e->getLocalMatrixField().col[3].x, 5.0f);
  EXPECT_EQ(e->getElementId(), 77u);
  ASSERT_EQ(e->getGeometryCount(), 2u);
  const KtUIGeometryItem* item = e->getGeometry(0);
  EXPECT_EQ(item->asset, 0x1122334455667788ull);
  EXPECT_EQ(item->matrix.col[3].x, 9.0f);
  // The package's z points the other way: min z is -max z.
  EXPECT_EQ(item->box.min.x, -1.0f);
  EXPECT_EQ(item->box.min.z, -6.0f);
  // Likewise max z is -min z: -(-3) = 3. Negating alone would leave min above max, so the two also
  // change places.
  EXPECT_EQ(item->box.max.z, 3.0f);
  EXPECT_EQ(item->box.max.y, 5.0f);
  EXPECT_EQ(e->getGeometry(1)->asset, 3u) << "a 32-bit id widens";
  EXPECT_EQ(e->getGeometry(1)->box.max.x, 0.0f) << "no extents: an empty point box at the origin";
  ASSERT_EQ(e->getAnimationCount(), 1u);
  EXPECT_EQ(e->getAnimationAsset(0), 42u);
  EXPECT_TRUE(e->isAlwaysActive());
  EXPECT_TRUE(e->isScalee());
  EXPECT_EQ(e->getResolutionId(), 2u);
  // Bit 0 holds the pass and the seven bits above it the key: 127 - 3 = 124, and 124 * 2 + 1 =
  // 249.
  EXPECT_EQ(e->getPassLayer(), (124 << 1) | 1) << "\"OSD\" is 2D, layer 3 is key 124";
  e->unload();
  // The parameter texts live in the same pool as the element's items, so they must go before the
  // count of blocks can reach 0.
  params.clear();
  EXPECT_EQ(e->getGeometryCount(), 0u);
  EXPECT_EQ(e->getAnimationCount(), 0u);
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST_F(UIElementLoad, AttributeTextsAndMissingOnesKeepDefaults) {
  // Resolution names are matched by case: "iPad" gives 1, "ipad" falls back to 0. A pass text that
  // is not known, such as "osd!", gives a clear pass bit and no error.
  struct Case {
    const char* pass;
    const char* resolution;
    uint8_t passBit;
    uint32_t resolutionId;
  } cases[] = {{"2D", "iPad", 1, 1}, {"Main", "iPhone5", 0, 3}, {"3d", "Android", 0, 0}, {"osd!", "ipad", 0, 0}};
  for (const Case& c : cases) {
    KtUIElementBase* e = make();
    // The pass key is spelt passId here and passID in the full description, and both are read. The
    // same goes for eLayer.layer below and eLayer.layerId above.
    ASSERT_EQ(e->load(describe(base(), {{"ePass.passId", c.pass}, {"eResolution.resID", c.resolution}})), 0) << c.pass;
    EXPECT_EQ(e->getPassLayer() & 1, c.passBit) << c.pass;
    EXPECT_EQ(e->getResolutionId(), c.resolutionId) << c.resolution;
  }
  // Any 32-bit layer keeps its low 7 bits of 127 - L, the extremes included; C prefixes read.
  for (const auto& [layer, key] : {std::pair<const char*, uint32_t>{"2147483648", 127}, {"2147483647", 0}, {"200", 55},
                                   {"10", 117}, {"0x10", 111}}) {
    // For "200", 127 - 200 = -73, whose low 7 bits are 55. "0x10" is 16 and gives 111.
    // "2147483648" is one more than a signed 32-bit number can hold, yet it still gives a key,
    // 127, and no error.
    KtUIElementBase* e = make();
    ASSERT_EQ(e->load(describe(base(), {{"eLayer.layer", layer}})), 0);
    EXPECT_EQ(e->getPassLayer() >> 1, key) << layer;
  }
  KtUIElementBase* bare = make();
  ASSERT_EQ(bare->load(describe(base())), 0);
  EXPECT_EQ(bare->getPassLayer(), KtUIElementBase::kInitialPassLayer);
  EXPECT_FALSE(bare->isAlwaysActive());
  EXPECT_EQ(bare->getGeometryCount(), 0u);
}

// Each malformed description answers its code; what was read stays until unload frees it.
TEST_F(UIElementLoad, MalformedDescriptionsAnswerTheirCode) {
  struct Case {
    const char* what;
    // A function and not a finished list, because describe replaces the writer each time: the
    // entries have to be built when their case is run.
    std::function<std::vector<Entry>()> entries;
    KtErrorCode code;
  };
  const Case cases[] = {
      {"no transform", [&] { return std::vector<Entry>{{"elementId", u32(1)}}; }, KtErr::kNoSuchEntry},
      {"transform a vec3", [&] { return std::vector<Entry>{{"transform", vec3(1, 2, 3)}, {"elementId", u32(1)}}; },
       KtErr::kMissingObject},
      {"no element id", [&] { return std::vector<Entry>{{"transform", matrix(0)}}; }, KtErr::kNoSuchEntry},
      {"element id a text", [&] { return std::vector<Entry>{{"transform", matrix(0)}, {"elementId", w.text("x")}}; },
       KtErr::kMissingObject},
      {"geometry not a list", [&] { auto e = base(); e.push_back({"geoms", u32(3)}); return e; }, 5},
      {"geometry item a number", [&] { auto e = base(); e.push_back({"geoms", w.list({u32(3)})}); return e; }, 5},
      {"geometry item without transform",
       [&] { auto e = base(); e.push_back({"geoms", w.list({w.dict({{"transform", matrix(0)}, {"asset", u32(1)}}), w.dict({{"asset", u32(2)}})})}); return e; },
       5},
      {"geometry item without asset",
       [&] { auto e = base(); e.push_back({"geoms", w.list({w.dict({{"transform", matrix(0)}})})}); return e; }, 5},
      {"asset a float", [&] { auto e = base(); float f = 1; e.push_back({"anims", w.list({w.dict({{"asset", w.value("float", &f)}})})}); return e; }, 5},
      {"256 animations",
       [&] {
         // One more than the 255 that the loop below takes as the highest count. Each item is well
         // formed, so their number alone brings the error.
         auto e = base();
         std::vector<uint32_t> items;
         for (uint32_t i = 0; i < 256; ++i) items.push_back(w.dict({{"asset", u32(i)}}));
         e.push_back({"anims", w.list(items)});
         return e;
       },
       5},
  };
  for (const Case& c : cases) {
    KtUIElementBase* e = make();
    EXPECT_EQ(e->load(describe(c.entries())), c.code) << c.what;
    EXPECT_LE(e->getAnimationCount(), 255u) << c.what;
    // Unloading after a failed load must free whatever was read up to the failure. Checking the
    // pool in each turn ties a leftover block to its case.
    e->unload();
    EXPECT_EQ(pool.liveBlocks(), 0u) << c.what;
  }
  // The second geometry item failed: the first stays loaded.
  KtUIElementBase* partial = make();
  // Index 6 is the case "geometry item without transform", whose first item is complete. A case
  // inserted before it would shift this index.
  EXPECT_EQ(partial->load(describe(cases[6].entries())), 5);
  EXPECT_EQ(partial->getGeometryCount(), 1u);
}

TEST_F(UIElementLoad, WithoutMemoryTheElementGoesOnWithoutItems) {
  std::vector<Entry> entries = base();
  entries.push_back({"geoms", w.list({w.dict({{"asset", u32(1)}, {"transform", matrix(0)}})})});
  entries.push_back({"anims", w.list({w.dict({{"asset", u32(1)}})})});
  const KtUINodeRecord record = describe(entries);
  KtUIElementBase* e = make();
  // Armed after the description and the element are built, so the refusal falls inside load.
  // Running out of memory is not a load error: the answer is 0, the geometry is missing, and the
  // element id is still read.
  pool.failAt(0);
  EXPECT_EQ(e->load(record), 0);
  EXPECT_EQ(e->getGeometryCount(), 0u);
  EXPECT_EQ(e->getElementId(), 77u);
}

TEST_F(UIElementLoad, UnloadEmptiesTheChildrenAndUnloadsThem) {
  std::vector<Entry> entries = base();
  entries.push_back({"geoms", w.list({w.dict({{"asset", u32(1)}, {"transform", matrix(0)}})})});
  const KtUINodeRecord record = describe(entries);
  KtUIElementBase* root = make();
  KtUIElementBase* child = make();
  ASSERT_EQ(child->load(record), 0);
  // The parent takes a block for its list of children but does not own the child, which stays with
  // the fixture and can be examined after the unload.
  ASSERT_TRUE(root->addChild(child, &pool));
  // Root was never loaded itself, yet unload still goes through its children. It also clears the
  // child's parent pointer, so the two can be destroyed in either order afterwards.
  root->unload();
  EXPECT_EQ(root->getChildCount(), 0u);
  EXPECT_EQ(child->getGeometryCount(), 0u) << "the child was unloaded";
  EXPECT_EQ(child->getParent(), nullptr);
  EXPECT_EQ(pool.liveBlocks(), 0u);
}
} // namespace
