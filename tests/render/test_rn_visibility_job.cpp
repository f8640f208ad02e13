// The new models' visibility jobs: the whole-model and entry tests, LOD and shader detail, the
// technique a draw is drawn with, full lists and command buffers, the sort-key packing, and the
// same sorted draw items on one worker and on four.
#include "base/jobs/kt_job_chain.h"
#include "kt_new_model_fixture.h"
#include "kt_test_scene.h"
#include "render/kt_draw_item.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_rn_render_commands.h"
#include "render/kt_rn_visibility_job.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

namespace {

// Runs the visibility jobs over small hand-made scenes. A test builds a model, places it, calls
// frame() so that the manager takes the changes in, makes one or more scenes and calls submit(),
// which fills each scene's draw list for the one shared view. The tests then read the list's keys,
// counts and command blocks. The view starts as open as it can be, so a test narrows just the part
// it is about.
class VisibilityJob : public NewModelFixture {
protected:
  VisibilityJob() {
    view.frustum = openFrustum();
    std::memset(view.groupMask, 0xff, sizeof(view.groupMask));
    view.layerMask = layer("main");
    view.viewpoint = {0, 0, 0, 1};
  }
  TestScene& scene(uint32_t items = 64, uint32_t bytes = 1 << 16) {
    TestScene& s = scenes.emplace_back(items, bytes);
    s.record.layerMask = layer("main");
    // Mode 2 sorts front to back, which lets a test tell models apart by their distance.
    s.record.sortMode = 2;
    // Names the main scene and every player, so a model is left out only when a test changes a
    // mask.
    s.record.sceneMask = pipeline->sceneMask("MAIN_SCENE") | KtRnNewModelManager::allPlayersMask();
    return s;
  }
  // Submits the view over every scene made so far, after clearing their lists.
  void submit(KtJobCommandList* jobs = nullptr, bool drawCommands = true) {
    // Records are copied afresh on each call, so a change to s.record takes effect at the next
    // submit. The arrays are members because the request holds pointers to them, and with a job
    // list the work may run after this function has returned.
    records.clear();
    lists.clear();
    for (TestScene& s : scenes) {
      s.clear();
      records.push_back(s.record);
      lists.push_back(&s.list);
    }
    view.sceneCount = uint32_t(scenes.size());
    KtRnVisibilityRequest request;
    request.view = &view;
    request.lists = lists.data();
    request.sceneRecords = records.data();
    request.sceneRecordCount = uint32_t(records.size());
    request.jobs = jobs;
    request.drawCommands = drawCommands;
    manager->submitVisibility(request);
  }
  // One entry of mesh group 0 with one draw whose techniques are named.
  KtRnModelResource& model(std::vector<const char*> techniques, float radius = 1.0f, uint32_t layers = 0) {
    // Layers of 0 stand for the main layer. The techniques keep the order of the names given,
    // which the tests rely on when they index m.techniques.
    KtTestModelBuilder::Draw draw;
    draw.materialKey = 9;
    for (const char* t : techniques) draw.techniques.push_back({layer("main"), technique(t), nullptr, 0});
    KtTestModelBuilder& b = builder();
    b.layers(layers != 0 ? layers : layer("main")).parameters(0, {{"g_instanceModel", 4}});
    // The single LOD reaches to 5000 units, so distance alone does not change the LOD in tests
    // that use this helper.
    b.lod(5000.0f).entry(0, ktSphere(0, 0, 0, radius), {draw});
    return b.build();
  }
  // Call frame() after this and before submit(), as the tests do.
  KtRenderNewModel& place(KtRnModelResource& m, float x, float y, float z, const char* group = "", int32_t level = 0) {
    KtRenderNewModel& r = add(&m, group, level);
    r.setTransform(translation(x, y, z), nullptr, 0);
    return r;
  }
  // The program stream the block calls first (its first 41), null when none.
  static const void* firstProgram(const KtRnDrawItem& item) {
    const auto* p = static_cast<const uint8_t*>(item.commands);
    // Walks the block from op to op: a state op takes 8 bytes and the others met before the call
    // take 16. A new op of another length must be added to the step below, or the walk reads
    // operands as ops.
    for (uint32_t at = 0; p != nullptr && at + 4 <= item.size;) {
      uint32_t op = 0;
      // Copied out with memcpy because the bytes have no promised alignment, above all the address
      // that starts 4 bytes into its op.
      std::memcpy(&op, p + at, 4);
      if (op == KtRnRenderOp::kCallOnce) {
        const void* address = nullptr;
        std::memcpy(&address, p + at + 4, sizeof(address));
        return address;
      }
      if (op == KtRnRenderOp::kEnd) return nullptr;
      at += op == KtRnRenderOp::kSetState ? 8 : 16;
    }
    return nullptr;
  }

  KtRnViewBlock view;
  // A deque, as scene() hands out references and a later emplace_back must not move the earlier
  // scenes.
  std::deque<TestScene> scenes;
  std::vector<KtRnSceneRecord> records;
  std::vector<KtRnDrawItemList*> lists;
};

TEST_F(VisibilityJob, ASphereTouchingAPlaneIsCulledAndAHairInsideIsKept) {
  KtRnModelResource& m = model({"default"});
  // Against the plane x >= 0 the centre is exactly one radius behind, so the sphere only touches
  // it.
  place(m, -1.0f, 0, 10);
  place(m, -1.0f + 1e-3f, 0, 20);
  frame();
  TestScene& s = scene();
  view.frustum.planes[0] = {1, 0, 0, 0};
  submit();
  ASSERT_EQ(s.list.size(), 1u);
  // In this mode the low word holds the squared distance in 256ths. About 401 also proves which
  // model was kept, since the one at z = 10 would give about 101.
  const float e2 = float(s.list.items[0].key() & 0xffffffffu) / 256.0f;  // front to back by e²
  EXPECT_NEAR(e2, (1.0f - 1e-3f) * (1.0f - 1e-3f) + 400.0f, 0.01f);
}

TEST_F(VisibilityJob, DetailFollowsTierDistanceAndSplitCount) {
  // On tier 2 the detail climbs from 0 to 3 and stays there. A split count of 3 raises the value
  // at distance 10 from 0 to 1, tier 0 gives 4 near and far, and tier 3 goes no higher than 1.
  struct Case {
    uint32_t tier;
    uint32_t split;
    float distance;
    uint32_t detail;
  } cases[] = {{2, 1, 10, 0},   {2, 1, 100, 1},  {2, 1, 300, 2}, {2, 1, 500, 3},  {2, 1, 5000, 3},
               {2, 3, 10, 1},   {0, 1, 10, 4},   {0, 1, 500, 4}, {3, 1, 10, 0},   {3, 1, 500, 1},
               {3, 1, 5000, 1}, {1, 1, 10, 2},   {1, 1, 100, 3}};
  KtRnVisibilityParameters p{};
  p.bits.mainLayer = layer("main");
  // The view must contain the main layer, or the answer is 0 whatever the tier and distance.
  p.view.layerMask = layer("main");
  p.detailDistanceScale = 1.0f;
  for (const Case& c : cases) {
    p.tier = KtRnNewModelManager::tierSettings(c.tier);
    p.splitCount = c.split;
    EXPECT_EQ(KtRnVisibilityJob::detailLevel(p, c.distance), c.detail) << c.tier << " " << c.distance;
  }
  p.view.layerMask = layer("shadow");
  // The parameters are still those of the last case, which gave 3 at only 100 units, so the 0
  // comes from the layer mask.
  EXPECT_EQ(KtRnVisibilityJob::detailLevel(p, 500.0f), 0u) << "views without main draw at detail 0";
}

TEST_F(VisibilityJob, SceneMasksHideModelsAndMeshGroups) {
  KtRnModelResource& m = model({"default"});
  KtRenderNewModel& a = place(m, 0, 0, 10);
  KtRenderNewModel& b = place(m, 0, 0, 20);
  frame();
  TestScene& s = scene();
  submit();
  EXPECT_EQ(s.list.size(), 2u);
  // Two ways to hide: an empty scene mask drops the whole model, while mesh group 0 is the one
  // group the other model has. Both need a frame() to be seen.
  a.setSceneMask(0);
  b.setMeshGroupVisible(0, 0);
  frame();
  submit();
  EXPECT_EQ(s.list.size(), 0u);
  b.setMeshGroupVisible(0, 1);
  frame();
  submit();
  // Only b returns; the mask of a is still 0.
  EXPECT_EQ(s.list.size(), 1u);
}

TEST_F(VisibilityJob, AGroupNeverSelectedIsNotDrawnAndUngroupedModelsAre) {
  KtRnModelResource& m = model({"default"});
  place(m, 0, 0, 10, "bridge", 0);
  place(m, 0, 0, 20);
  frame();
  manager->setViewCount(1, 1);
  manager->setLodDistance(-1e30f, 0, nullptr);  // no distance is below: the group's entry stays -1
  manager->setLodDistance(-1e30f, 1, nullptr);
  TestScene& s = scene();
  submit();
  ASSERT_EQ(s.list.size(), 1u);
  manager->setLodDistance(100.0f, 0, nullptr);
  // No frame() is needed in between: the selection made by setLodDistance already holds for the
  // next submit.
  submit();
  EXPECT_EQ(s.list.size(), 2u);
}

// Which technique's program a draw calls at detail 3 (500 units on tier 2).
TEST_F(VisibilityJob, LodTechniquesStandInDownToTheFirstMissingOneAndGhostsKeepTheirOwn) {
  KtRnModelResource& plain = model({"default", "defaultLOD1", "defaultLOD3"});
  // Has a defaultLOD1 on purpose, to show that a model set to "ghost" does not move over to it.
  KtRnModelResource& ghost = model({"default", "ghost", "defaultLOD1"});
  place(plain, 0, 0, 500);
  // At 800 units this is still detail 3, but far enough from 500 for the keys to tell the two
  // draws apart.
  KtRenderNewModel& g = place(ghost, 0, 0, 800);
  g.setTechniques("ghost", "blendLOD");
  frame();
  TestScene& s = scene();
  submit();
  ASSERT_EQ(s.list.size(), 2u);
  // The order within the list is not relied on; the smaller key is the nearer model.
  const KtRnDrawItem& near = s.list.items[0].key() < s.list.items[1].key() ? s.list.items[0] : s.list.items[1];
  const KtRnDrawItem& far = &near == &s.list.items[0] ? s.list.items[1] : s.list.items[0];
  // The search goes up from "default" and ends at the first gap. With LOD2 absent it stays on
  // LOD1, index 1, and does not reach the LOD3 the model does have.
  EXPECT_EQ(firstProgram(near), plain.techniques[1].program) << "defaultLOD1 stands in for the missing defaultLOD2";
  EXPECT_EQ(firstProgram(far), ghost.techniques[1].program);
  s.record.sceneMask = KtRnNewModelManager::allPlayersMask();  // not the main scene: no substitution
  submit();
  for (uint32_t i = 0; i < 2; ++i) {
    const void* program = firstProgram(s.list.items[i]);
    // Now the plain model draws index 0, its "default", while the ghost keeps index 1. Either may
    // come first, so each item is checked against both.
    EXPECT_TRUE(program == plain.techniques[0].program || program == ghost.techniques[1].program);
  }
}

TEST_F(VisibilityJob, FullListsDropDrawsAndFullBuffersLeaveEmptyBlocks) {
  KtRnModelResource& m = model({"default"});
  for (int i = 0; i < 3; ++i) place(m, 0, 0, 10.0f + float(i));
  frame();
  // Each scene runs short of one thing: this one of list places with bytes to spare, the next of
  // bytes with places to spare.
  TestScene& small = scene(2, 1 << 12);
  TestScene& tight = scene(8, 100);
  submit();
  EXPECT_EQ(small.list.count.load(), 2u) << "the counter never passes the capacity";
  ASSERT_EQ(tight.list.size(), 3u);
  uint32_t withBlock = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    const KtRnDrawItem& item = tight.list.items[i];
    // A draw without room for its block is still listed, with a null pointer and size 0, so
    // whoever runs the list must accept empty items.
    if (item.commands != nullptr) ++withBlock;
    else EXPECT_EQ(item.size, 0u);
  }
  EXPECT_EQ(withBlock, 1u);  // a block is 60 bytes: one fits in 100
  // Blocks that did not fit have not pushed the offset past the buffer's end.
  EXPECT_LE(tight.scb.offset.load(), 100u);
}

TEST_F(VisibilityJob, WithoutDrawCommandsTheSameDrawsAreListedAndCountedWithNoBlocks) {
  KtRnModelResource& m = model({"default"});
  for (int i = 0; i < 3; ++i) place(m, 0, 0, 10.0f + float(i));
  place(m, 0, 0, -1e5f);  // past the open frustum: not listed either way
  frame();
  TestScene& s = scene();
  submit();
  ASSERT_EQ(s.list.size(), 3u);
  EXPECT_GT(s.scb.offset.load(), 0u);
  const uint32_t counted = manager->visibleModels(0);
  frame();
  // Leaving the commands out must change neither what is culled nor what is counted; the three
  // items stay, with size 0.
  submit(nullptr, false);
  ASSERT_EQ(s.list.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(s.list.items[i].size, 0u) << i;
  EXPECT_EQ(s.scb.offset.load(), 0u) << "nothing written into the scene's command buffer";
  EXPECT_EQ(manager->visibleModels(0), counted);
}

TEST_F(VisibilityJob, ShadowViewsWalkTheShadowCastersOnly) {
  KtRnModelResource& plain = model({"default"});
  KtRnModelResource& caster = model({"default"}, 1.0f, layer("main") | layer("shadow"));
  place(plain, 0, 0, 10);
  place(caster, 0, 0, 20);
  frame();
  TestScene& s = scene();
  // The view still has the main layer, which the plain model is in, yet adding the shadow layer
  // limits the walk to casters. The plain model is not counted as visible either.
  view.layerMask = layer("main") | layer("shadow");
  submit();
  EXPECT_EQ(s.list.size(), 1u);
  EXPECT_EQ(manager->visibleModels(0), 1u);
}

// Two LODs ending at 100 and 1000 units: the LOD follows the distance within the model's range,
// and a range whose first LOD lies past the model's last draws the last.
TEST_F(VisibilityJob, TheLodFollowsDistanceWithinTheRange) {
  KtTestModelBuilder::Draw near, far;
  // The entries share a technique and differ in material key, so the key found in the list tells
  // which LOD was drawn.
  near.materialKey = 1;
  far.materialKey = 2;
  near.techniques = far.techniques = {{layer("main"), technique("default"), nullptr, 0}};
  KtTestModelBuilder& b = builder();
  b.layers(layer("main")).lod(100.0f).entry(0, ktSphere(0, 0, 0, 1), {near}).lod(1000.0f).entry(0, ktSphere(0, 0, 0, 1), {far});
  KtRnModelResource& m = b.build();
  TestScene& s = scene();
  s.record.sortMode = 0;  // the material key sits in the high word
  // The range wins over the distance: {0, 0} keeps the near LOD at 500 units and {1, 1} the far
  // one at 50. With {3, 3} both ends lie past the last LOD, and the last is drawn.
  struct Case {
    float z;
    uint8_t range[2];
    uint16_t material;
  } cases[] = {{50, {0, 1}, 1}, {500, {0, 1}, 2}, {500, {0, 0}, 1}, {50, {1, 1}, 2}, {50, {3, 3}, 2}};
  for (const Case& c : cases) {
    KtRenderNewModel& r = place(m, 0, 0, c.z);
    // The two bytes are the first and last LOD allowed. They are posted before frame(), so the
    // coming submit already uses them.
    post(r, KtRnNewModelCommand::kLodRange, c.range, 2);
    frame();
    submit();
    ASSERT_EQ(s.list.size(), 1u) << c.z;
    // In mode 0 the material key sits in bits 40 to 55, below the layer byte.
    EXPECT_EQ(uint32_t(s.list.items[0].key() >> 40) & 0xffffu, c.material) << c.z << " " << int(c.range[0]);
    // The old model has to go, and a frame pass, before the next case; otherwise two draws would
    // be listed.
    models.clear();
    frame();
  }
}

TEST_F(VisibilityJob, PotentiallyVisibleSetBitsGateModelsAndEntries) {
  KtRnModelResource& m = model({"default"});
  // Builds the model directly because the entry is part of the resources given to the constructor.
  // All four stand in the same place, so only the bits tell them apart.
  auto placeWithPvs = [&](uint32_t kind, uint32_t bit) {
    KtRenderNewModelDescription d;
    KtRenderNewModelResources r;
    r.model = &m;
    r.pvsEntry[0] = kind;
    r.pvsEntry[1] = bit;
    models.push_back(std::make_unique<KtRenderNewModel>(&channel, d, r));
    models.back()->setTransform(translation(0, 0, 10), nullptr, 0);
  };
  placeWithPvs(1, 3);   // one bit for the model
  placeWithPvs(2, 9);   // one bit per entry of the LOD
  placeWithPvs(1, 99);  // past the array: not visible
  placeWithPvs(0, 0);   // no test
  frame();
  TestScene& s = scene();
  // Bit 3 is 0x08 of byte 0, and bit 9 is bit 1 of byte 1, hence 0x02. Two bytes hold bits 0 to
  // 15, so 99 lies outside and three of the four models pass.
  uint8_t bits[2] = {0x08, 0x02};
  view.pvs = 1;
  view.pvsBits = bits;
  view.pvsSize = 2;
  submit();
  EXPECT_EQ(s.list.size(), 3u);
  // With the bits cleared, only the model whose kind is 0 is left.
  bits[0] = 0;
  bits[1] = 0;
  submit();
  EXPECT_EQ(s.list.size(), 1u);
  // With the test off, even the model whose bit lies past the array is listed.
  view.pvs = 0;
  submit();
  EXPECT_EQ(s.list.size(), 4u);
}

TEST(DrawSortKey, PacksEachModeAsTheTableGives) {
  struct Case {
    // The values are mode, inverted, depth, group, layer and priority. Depth goes into the key in
    // 256ths, so 1.0 becomes 0x100, and -1.0 becomes 0xFFFFFF00 in the low word without spilling
    // into the high one.
    KtDrawSortDesc desc;
    // Mode 3 from the top: priority 2 complemented is FD, depth 0x100 complemented is FFFFFEFF and
    // runs across the two words, then come layer 05 and group 1234. Complementing makes the larger
    // value sort first. Mode 0 reads layer 03, group 0102, depth 00000100, priority 07, and the
    // unlisted mode 9 gives the same keys. In mode 4 layer 0x85 loses its top bit and leaves 05.
    uint64_t key;
  } cases[] = {
      {{1, 0, 1.0f, 0, 0, 0}, 0x00000000FFFFFEFFull},
      {{2, 0, 1.0f, 0, 0, 0}, 0x0000000000000100ull},
      {{2, 0, -1.0f, 0, 0, 0}, 0x00000000FFFFFF00ull},
      {{3, 0, 1.0f, 0x1234, 5, 2}, (uint64_t(0xFD000000u | 0x00FFFFFEu) << 32) | 0xFF051234u},
      {{3, 1, 1.0f, 0x1234, 5, 2}, (uint64_t(0xFDFFFFFEu) << 32) | (0x7F800000u | 0xFF051234u)},
      {{4, 0, 1.0f, 0x0012, 0x85, 0}, (uint64_t(0xFF000012u) << 32) | 0x01000005u},
      {{4, 1, 1.0f, 0x0012, 0x05, 0}, (uint64_t(0xFFFFFFFFu) << 32) | 0xFEFF0005u},
      {{0, 0, 1.0f, 0x0102, 3, 7}, (uint64_t(0x03010200u) << 32) | 0x00010007u},
      {{0, 1, 1.0f, 0x0102, 3, 7}, (uint64_t(0xFF0000FFu) << 32) | 0xFFFEFFF8u},
      {{9, 0, 1.0f, 0x0102, 3, 7}, (uint64_t(0x03010200u) << 32) | 0x00010007u},
      {{9, 1, 1.0f, 0x0102, 3, 7}, (uint64_t(0xFF0000FFu) << 32) | 0xFFFEFFF8u},
      {{2, 0, 2.0f, 0, 0, 0}, 512u},
      {{1, 0, 2.0f, 0, 0, 0}, uint64_t(~512u)},
      {{1, 0, 0.003f, 0, 0, 0}, 0xFFFFFFFFull},  // 0.768 truncates to 0
      {{2, 0, -0.003f, 0, 0, 0}, 0u},              // and -0.768 too, toward zero
  };
  for (const Case& c : cases) {
    KtRnDrawItem item{};
    // Goes through the item, so storing the key and reading it back are tested along with the
    // packing.
    KtDrawItem::setSortKey(item, c.desc);
    EXPECT_EQ(item.key(), c.key) << "mode " << c.desc.mode << " inverted " << int(c.desc.inverted);
  }
  // Converting a float outside the integer's range is undefined in C++, so the limit has to be
  // applied before the conversion.
  KtDrawSortDesc huge{2, 0, 1e30f, 0, 0, 0};
  EXPECT_EQ(KtDrawItem::sortKey(huge), 0x7FFFFFFFull) << "depths past the integer range saturate";
}

// Sorting by key gives each mode's order over the fields (depths in front of the camera).
TEST(DrawSortKey, AscendingKeysGiveEachModesOrder) {
  using Rank = std::array<int64_t, 4>;
  // Gives the depth as the key stores it. The generated depths are multiples of 0.25, so times 256
  // they are whole and nothing is lost.
  auto d = [](const KtDrawSortDesc& k) { return int64_t(k.depth * 256.0f); };
  // Each rank lists the fields from most to least important; a minus sign means larger first, and
  // 0 fills places the mode does not order by.
  const struct Mode {
    uint32_t mode;
    uint8_t inverted;
    bool noGroup;  // mode 4's group shares bits with the depth
    // A plain function pointer, so the lambdas cannot capture; that is why the scaled depth comes
    // in as an argument.
    Rank (*rank)(const KtDrawSortDesc&, int64_t depth);
  } modes[] = {
      {1, 0, false, [](const KtDrawSortDesc&, int64_t z) { return Rank{-z, 0, 0, 0}; }},
      {2, 0, false, [](const KtDrawSortDesc&, int64_t z) { return Rank{z, 0, 0, 0}; }},
      {3, 0, false, [](const KtDrawSortDesc& k, int64_t z) { return Rank{-k.priority, -z, k.layer, k.group}; }},
      {4, 0, true, [](const KtDrawSortDesc& k, int64_t z) { return Rank{-k.priority, z, k.layer, 0}; }},
      {4, 1, false, [](const KtDrawSortDesc& k, int64_t z) { return Rank{-k.priority, -z, k.layer, 0}; }},
      {0, 0, false, [](const KtDrawSortDesc& k, int64_t z) { return Rank{k.layer, k.group, z, k.priority}; }},
      {7, 0, false, [](const KtDrawSortDesc& k, int64_t z) { return Rank{k.layer, k.group, z, k.priority}; }},
      {0, 1, false, [](const KtDrawSortDesc& k, int64_t z) { return Rank{-z, -k.priority, 0, 0}; }},
  };
  uint32_t seed = 7u;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat quickly, so they are shifted away before the
    // remainder is taken. The fixed seed makes a failure repeatable.
    return (seed >> 8) % n;
  };
  for (const Mode& m : modes) {
    std::vector<KtDrawSortDesc> items(300);
    for (KtDrawSortDesc& k : items)
      k = {m.mode, m.inverted, float(next(4000)) * 0.25f, uint16_t(m.noGroup ? 0 : next(4)), uint8_t(next(4)), uint8_t(next(4))};
    std::sort(items.begin(), items.end(),
              [](const KtDrawSortDesc& a, const KtDrawSortDesc& b) { return KtDrawItem::sortKey(a) < KtDrawItem::sortKey(b); });
    // Arrays compare field by field from the front. Checking neighbours is enough for the whole
    // order, and equal ranks are allowed because different items may tie.
    for (size_t i = 1; i < items.size(); ++i)
      ASSERT_LE(m.rank(items[i - 1], d(items[i - 1])), m.rank(items[i], d(items[i])))
          << "mode " << m.mode << " inverted " << int(m.inverted) << " at " << i;
  }
}

// 5,000 generated models over four views: the sorted draw items are the same inline, with one
// worker and with four.
TEST_F(VisibilityJob, GeneratedSceneGivesTheSameSortedItemsOnOneAndFourWorkers) {
  KtRnModelResource& a = model({"default", "defaultLOD1"}, 2.0f);
  KtRnModelResource& b = model({"default"}, 6.0f);
  uint32_t seed = 12345u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly, so the result is at least 0 and below
    // 1.
    return float(seed >> 8) / float(1u << 24);
  };
  for (int i = 0; i < 5000; ++i) {
    // C++ does not fix the order in which these arguments call next(), so the layout may differ
    // between compilers. The test therefore compares hashes made in one run and stores no expected
    // value.
    KtRenderNewModel& m = place(next() < 0.5f ? a : b, next() * 2000 - 1000, next() * 200 - 100, next() * 2000 - 1000);
    // Every seventh model, 715 in all, belongs to player 2 alone and can only show up in the
    // second scene.
    if (i % 7 == 0) m.setSceneMask(KtRnNewModelManager::playerBit(2));
    if (i % 1000 == 999) frame();  // within one half of the queue
  }
  frame();
  manager->setMinimumSizeRatio(0.002f);
  for (int i = 0; i < 2; ++i) {
    // Room for far more than 5000 single draws with blocks of some 60 bytes. If a list or buffer
    // filled up, which draws were dropped would depend on the workers' timing and the hashes could
    // differ.
    TestScene& s = scene(20000, 1 << 21);
    s.record.sortMode = i == 0 ? 2 : 3;
    s.record.sceneMask = i == 0 ? pipeline->sceneMask("MAIN_SCENE") | KtRnNewModelManager::playerBit(1)
                                : KtRnNewModelManager::playerBit(2);
  }
  const KtVector4 cameras[4] = {{0, 0, 0, 1}, {500, 0, 500, 1}, {-700, 50, 100, 1}, {0, 0, -900, 1}};
  // Draws the four views with the given number of workers, 0 meaning inline, and folds the sorted
  // results into one number.
  auto hashOf = [&](uint32_t workers) {
    std::unique_ptr<KtJobChain> chain;
    KtRnDisplayListBuffer buffer;
    if (workers != 0) {
      chain = std::make_unique<KtJobChain>(&KtMemorySystem::getDefault(), workers, "rendering", 0);
      EXPECT_EQ(chain->getBuildError(), 0);
      EXPECT_EQ(buffer.initialise(&pool, chain.get(), 128, 256, 1 << 16), 0);
      // Set last, once the chain exists and the buffer has been initialised with it.
      manager->setJobSource(&buffer);
    }
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) {
      // Takes the value byte by byte, and each step depends on the one before, so a change in
      // order changes the hash as well.
      for (int k = 0; k < 8; ++k) h = (h ^ (v >> (8 * k) & 0xffu)) * 1099511628211ull;
    };
    for (const KtVector4& camera : cameras) {
      view.viewpoint = camera;
      view.frustum = openFrustum();
      view.frustum.planes[4] = {0, 0, 1, -camera.z + 50.0f};  // the half-space in front of z − 50
      // The order matters: open the batch, let submit record into it, close it, kick the chain and
      // wait. Reading the lists before waitComplete returns would race with the workers still
      // filling them.
      KtJobCommandList* jobs = workers != 0 ? buffer.beginBatch() : nullptr;
      submit(jobs);
      if (jobs != nullptr) {
        buffer.endBatch();
        EXPECT_EQ(chain->kick(), 0);
        EXPECT_EQ(chain->waitComplete(), 0);
      }
      for (TestScene& s : scenes) {
        std::vector<std::pair<uint64_t, uint64_t>> sorted;
        for (uint32_t i = 0; i < s.list.size(); ++i) {
          const KtRnDrawItem& item = s.list.items[i];
          // Hashes the bytes of the block and not its address, which may differ from run to run
          // with the order in which workers claim space.
          uint64_t body = 1469598103934665603ull;
          for (uint32_t k = 0; k < item.size; ++k)
            body = (body ^ static_cast<const uint8_t*>(item.commands)[k]) * 1099511628211ull;
          sorted.emplace_back(item.key(), body);
        }
        // Workers append in no fixed order. Sorting by key and then by block hash gives draws with
        // equal keys a fixed place too.
        std::sort(sorted.begin(), sorted.end());
        // The length goes in first, so items cannot move from one scene to the next without
        // changing the result.
        mix(sorted.size());
        for (const auto& [key, body] : sorted) {
          mix(key);
          mix(body);
        }
      }
    }
    if (chain != nullptr) {
      // The workers are stopped and joined before the buffer goes out of scope, and the manager is
      // made to forget the buffer, which is local to this call.
      EXPECT_EQ(chain->stop(), 0);
      EXPECT_EQ(chain->join(), 0);
      manager->setJobSource(nullptr);
    }
    return h;
  };
  // The inline run is the reference for both threaded ones.
  const uint64_t inline0 = hashOf(0);
  EXPECT_EQ(hashOf(1), inline0);
  EXPECT_EQ(hashOf(4), inline0);
  // Equal hashes would prove little over empty lists. These counts come from the last camera of
  // the four-worker run.
  EXPECT_GT(scenes[0].list.size(), 500u);
  EXPECT_GT(scenes[1].list.size(), 100u);
}

} // namespace
