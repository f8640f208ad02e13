// Mesh groups: parameter writes and the world sphere, draw records, GI parameters, item chunks,
// refused writes and allocation failures, and the drawing of mesh groups without owner.
#include "base/jobs/kt_job_chain.h"
#include "kt_mesh_group_fixture.h"
#include "kt_test_scene.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_rn_gi_resource.h"
#include "support/kt_capture_log.h"

#include <deque>

namespace {

using MeshGroups = MeshGroupFixture;

// Views the block as floats: component c of slot s is at s * 4 + c. The render object exists only
// after a frame() has followed add(), so this must not be called earlier, nor for a group without
// a resource.
const float* block(const KtRenderMeshGroup& g) {
  return reinterpret_cast<const float*>(static_cast<KtRnMeshGroup*>(g.proxy()->renderObject)->parameters());
}

TEST_F(MeshGroups, WritesParametersAndMovesTheSphereOnlyForTheInstanceMatrix) {
  TestMeshGroup& r = resource();
  KtRenderMeshGroup& g = add(&r.resource);
  frame();
  ASSERT_NE(render(g), nullptr);
  EXPECT_EQ(g.instanceModelSlot(), 0u);
  // The matrix takes slots 0 to 3, "g_colour" slot 4 and "s_gi_lm" slot 5.
  EXPECT_EQ(render(g)->parameterSize(), 6u * 16u);
  // Kept as a reference across the frames below, since the item's sphere is updated in place.
  const KtBoundingSphere& s = render(g)->item()->sphere;
  EXPECT_FLOAT_EQ(s.sphere.x, 1.0f);

  const float colour[1][4] = {{0.25f, 0.5f, 0.75f, 1.0f}};
  g.setParameters(4, colour, 1);  // "g_colour": the sphere stays
  frame();
  EXPECT_FLOAT_EQ(block(g)[16 + 1], 0.5f);
  EXPECT_FLOAT_EQ(s.sphere.x, 1.0f);
  EXPECT_FLOAT_EQ(s.sphere.w, 2.0f);

  setWorld(g, placed(10, 20, 30, 3));  // the centre is moved, the radius grows by the longest axis
  frame();
  EXPECT_FLOAT_EQ(block(g)[12], 10.0f);
  // The local centre x of 1 is scaled by 3 and moved by 10, giving 13. The radius of 2 becomes 2 *
  // 3 = 6.
  EXPECT_FLOAT_EQ(s.sphere.x, 13.0f);
  EXPECT_FLOAT_EQ(s.sphere.y, 20.0f);
  EXPECT_FLOAT_EQ(s.sphere.z, 30.0f);
  EXPECT_FLOAT_EQ(s.sphere.w, 6.0f);
}

TEST_F(MeshGroups, RefusesWritesOutsideTheBlock) {
  TestMeshGroup& r = resource();
  KtRenderMeshGroup& g = add(&r.resource);
  frame();
  // Seven rows, so that even the largest count refused below has enough source data.
  const float values[7][4] = {};
  struct Case {
    int32_t slot;
    // The block has slots 0 to 5. The cases start before it, start just past it, run over by one
    // from slot 5, and run over by one from slot 0.
    uint32_t count;
  } cases[] = {{-1, 1}, {6, 1}, {5, 2}, {0, 7}};
  KtCaptureLog log;
  for (const Case& c : cases) {
    float before[24];
    std::memcpy(before, block(g), sizeof(before));
    // The values offered are zeros, so the block is filled with nines first. A write that was cut
    // to fit instead of refused would leave zeros in it.
    std::memcpy(const_cast<float*>(block(g)), std::vector<float>(24, 9.0f).data(), sizeof(before));
    g.setParameters(c.slot, values, c.count);
    frame();
    for (int i = 0; i < 24; ++i) EXPECT_EQ(block(g)[i], 9.0f) << "slot " << c.slot << " count " << c.count;
    std::memcpy(const_cast<float*>(block(g)), before, sizeof(before));
  }
  EXPECT_TRUE(log.contains("refused"));
}

TEST_F(MeshGroups, FillsOneDrawRecordPerMesh) {
  TestMeshGroup& plain = resource({"default"});
  TestMeshGroup& blended = resource({"default", "blendLOD"}, true);
  KtRenderMeshGroup& a = add(&plain.resource);
  KtRenderMeshGroup& b = add(&blended.resource);
  frame();
  const KtRnMeshGroupDrawRecord& ra = render(a)->records()[0];
  const KtRnMeshGroupDrawRecord& rb = render(b)->records()[0];
  EXPECT_EQ(ra.kind, 2u);
  EXPECT_EQ(ra.item, render(a)->item());
  EXPECT_EQ(ra.lodBlendSlot, -1);  // no "g_lodBlendFactor"
  EXPECT_EQ(rb.lodBlendSlot, 6);
  // The upper flag is added to the same material word when the type has a blendLOD technique.
  EXPECT_EQ(ra.materialWord, 10u);
  EXPECT_EQ(rb.materialWord, 10u | KtRnMeshGroupDrawRecord::kBlendLod);
  // The record points at the live block, so later parameter writes need no new record.
  EXPECT_EQ(ra.parameters, render(a)->parameters());
  EXPECT_EQ(ra.lightSlot, -1);
  EXPECT_EQ(render(a)->item()->sortByte, 0xffu);  // cut to 8 bits
  EXPECT_EQ(render(a)->item()->meshCount, 1u);
  EXPECT_EQ(render(a)->item()->records, &ra);
}

TEST_F(MeshGroups, WritesLightmapIntensityAndTheObjectsGIValues) {
  const KtRnGISlot slots[1] = {{"s_gi_lm", "g_colour"}};
  const float values[2][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}};
  const KtRnGIEntry entries[1] = {{"object", values}};
  KtRnGIResource gi;
  gi.slots = slots;
  gi.slotCount = 1;
  gi.objectEntries = entries;
  gi.objectEntryCount = 1;
  TestMeshGroup& r = resource();
  KtRenderMeshGroup& with = add(&r.resource, 1, 0, &gi);
  KtRenderMeshGroup& without = add(&r.resource);
  frame();
  // Only the group that was given the GI resource holds a user on it.
  EXPECT_EQ(gi.getUserCount(), 1u);
  EXPECT_FLOAT_EQ(block(without)[20], 0.5f);  // "s_gi_lm" takes the default intensity
  EXPECT_FLOAT_EQ(block(with)[20], 2.0f);  // the slot's first name takes value 1
  EXPECT_FLOAT_EQ(block(with)[16], 1.0f);  // its second value 0
  // The release is carried out by the next frame. It has to happen inside the test, because gi is
  // a local that the group points to.
  groups.clear();
  frame();
  EXPECT_EQ(gi.getUserCount(), 0u);
}

TEST_F(MeshGroups, AnIdNamingNoResourceMakesNoObject) {
  KtRenderMeshGroup& g = add(nullptr);
  frame();
  EXPECT_EQ(g.resource(), nullptr);
  EXPECT_EQ(g.instanceModelSlot(), 0u);
  EXPECT_EQ(render(g), nullptr);
  setWorld(g, placed(1, 2, 3, 1));
  frame();  // commands to a proxy without object are dropped
}

TEST_F(MeshGroups, TheLastItemOfAChunkFreesIt) {
  TestMeshGroup& r = resource();
  // One item more than a chunk holds, so a second chunk is started.
  for (uint32_t i = 0; i <= KtRnMeshGroupManager::kChunkItems; ++i) add(&r.resource);
  frame();
  const KtRnMeshItemChunk* newest = meshGroups->ownedChunks();
  ASSERT_NE(newest, nullptr);
  ASSERT_NE(newest->next, nullptr);
  EXPECT_EQ(newest->freeCount, KtRnMeshGroupManager::kChunkItems - 1);
  EXPECT_EQ(meshGroups->unownedChunks(), nullptr);
  // Saved before the pop, because the newest chunk is freed by the next frame and must not be read
  // after it.
  const KtRnMeshItemChunk* older = newest->next;
  groups.pop_back();  // the only item of the newest chunk
  frame();
  ASSERT_EQ(meshGroups->ownedChunks(), older);
  EXPECT_EQ(older->next, nullptr);
  EXPECT_EQ(meshGroups->ownedChunks()->freeCount, 0u);
  groups.clear();
  frame();
  EXPECT_EQ(meshGroups->ownedChunks(), nullptr);
}

TEST_F(MeshGroups, EachFailedAllocationIsReportedAndGivesBackWhatWasTaken) {
  TestMeshGroup& r = resource();
  for (int64_t n = 0; n < 4; ++n) {
    KtCaptureLog log;
    // Allocation n, counted from 0, fails. The loop moves the failure one step further each time
    // until create() succeeds, which must take at least three allocations.
    pool.failAt(n);  // counts from here
    KtRnMeshGroupCreate c;
    c.owner = 1;
    c.meshGroup = &r.resource;
    KtRnRenderObject* o = meshGroups->create(&c);
    // Turned off before destroy(), so the failure stays limited to create().
    pool.failAt(-1);
    if (o != nullptr) {
      meshGroups->destroy(o);
      EXPECT_GE(n, 3);
      break;
    }
    EXPECT_TRUE(log.contains("no memory")) << n;
    EXPECT_EQ(pool.liveBlocks(), 0u) << n;
  }
}

// A view looking down -z from the origin through a frustum that cuts nothing.
class UnownedMeshGroups : public MeshGroups {
protected:
  KtRnViewBlock view;
  // A deque leaves the earlier scenes where they are when one is added, so the addresses of their
  // lists stay valid.
  std::deque<TestScene> scenes;
  // Members and not locals of submit(), so the arrays the request points to outlast the call when
  // jobs do the drawing.
  std::vector<KtRnSceneRecord> records;
  std::vector<KtRnDrawItemList*> lists;

  void submit(KtJobCommandList* jobs = nullptr) {
    view.frustum = openFrustum();
    view.layerMask = names.getLayerMask("main");
    records.clear();
    lists.clear();
    for (TestScene& s : scenes) {
      // Emptied each time, so the sizes checked afterwards count a single submit.
      s.clear();
      s.record.layerMask = names.getLayerMask("main");
      // The record is copied here, so its layer mask has to be set before.
      records.push_back(s.record);
      lists.push_back(&s.list);
    }
    KtRnVisibilityRequest request;
    request.view = &view;
    request.lists = lists.data();
    request.sceneRecords = records.data();
    request.sceneRecordCount = uint32_t(records.size());
    request.jobs = jobs;
    meshGroups->submitVisibility(request);
  }
};

TEST_F(UnownedMeshGroups, AreDrawnIntoEveryScenesListAndOwnedOnesAreNot) {
  scenes.emplace_back(8, 4096);
  scenes.emplace_back(8, 4096);
  TestMeshGroup& r = resource();
  // Owner 0 makes the group unowned; the one with owner 1 must not appear in the lists.
  add(&r.resource, 0);
  add(&r.resource, 1);
  frame();
  submit();
  for (TestScene& s : scenes) {
    ASSERT_EQ(s.list.size(), 1u);
    EXPECT_NE(s.storage[0].commands, nullptr);
  }
  scenes.emplace_back(0, 4096);  // a full list drops the draw
  submit();
  EXPECT_EQ(scenes.back().list.size(), 0u);
  EXPECT_EQ(scenes.front().list.size(), 1u);
}

TEST_F(UnownedMeshGroups, EachChunkIsDrawnByAJobWhenThereIsAJobChain) {
  KtJobChain chain(&KtMemorySystem::getDefault(), 2, "rendering", 0);
  ASSERT_EQ(chain.getBuildError(), 0);
  KtRnDisplayListBuffer source;
  ASSERT_EQ(source.initialise(&pool, &chain, 16, 64, 1 << 16), 0);
  meshGroups->setJobSource(&source);
  scenes.emplace_back(256, 1 << 16);
  TestMeshGroup& r = resource();
  for (uint32_t i = 0; i <= KtRnMeshGroupManager::kChunkItems; ++i) add(&r.resource, 0);
  frame();
  // submit() records its jobs between beginBatch() and endBatch(). The draws are in the list only
  // once the chain has been kicked and waited for.
  submit(source.beginBatch());
  source.endBatch();
  EXPECT_EQ(chain.kick(), 0);
  EXPECT_EQ(chain.waitComplete(), 0);
  EXPECT_EQ(scenes.front().list.size(), KtRnMeshGroupManager::kChunkItems + 1);
  // The manager belongs to the fixture and outlives the local source, so the pointer is cleared
  // here.
  meshGroups->setJobSource(nullptr);
}

} // namespace
