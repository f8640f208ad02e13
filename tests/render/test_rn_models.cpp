// Hierarchical models: shared and owned hierarchies, parents replaced by their children close
// up, LOD choice and its one-frame delay for blend-capable models, bounds, attach and detach with
// the pending list, and the faults of destroying, attaching past the node count and bad commands.
#include "kt_mesh_group_fixture.h"
#include "base/jobs/kt_job_chain.h"
#include "kt_test_scene.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_render_model.h"
#include "render/kt_rn_model_manager.h"
#include "render/kt_rn_render_commands.h"
#include "support/kt_capture_log.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

namespace {

// Tests create models and mesh groups, run frame() so that the queued commands take effect, and
// then read the render objects behind the proxies. A draw is identified by its mesh group's
// parameter block: drawAt() collects block addresses from the draw items and blocks() gives the
// expected ones. One view and one scene are shared; drawAt() moves the view and clears the scene,
// so a result holds the draws of that call alone.
class Models : public MeshGroupFixture {
protected:
  Models() {
    KtRnModelManagerParams p;
    p.services = &services;
    p.allocator = &pool;
    p.names = &names;
    models = std::make_unique<KtRnModelManager>(p);
    EXPECT_EQ(models->registered(), 0);
    EXPECT_EQ(models->start(), 0);
    scenes.emplace_back(256, 1 << 16);
    view.frustum = openFrustum();
    view.layerMask = names.getLayerMask("main");
  }
  // The owners go first and a last frame follows, because destroying a model takes effect on the
  // render side in the next frame. Member destruction alone would run no such frame while the
  // manager still exists.
  ~Models() override {
    owners.clear();
    frame();
  }
  // A model of LODs {mesh-group count, range}.
  KtRenderModel& model(std::vector<KtRenderModelLod> lods, uint8_t attached = 0, uint32_t maxModels = 0) {
    KtRenderModelDescription d;
    d.lodCount = uint32_t(lods.size());
    d.lods = lods.data();
    d.attached = attached;
    // Zero puts a root model into the shared hierarchy; another count gives it its own hierarchy
    // with that many nodes, so 4 makes a nodeCount of 4. With attached set to 1 the model has no
    // node until a parent takes it.
    d.maxModelsInHierarchy = maxModels;
    // Holding the models by pointer keeps the returned references valid when a later call makes
    // the vector grow.
    owners.push_back(std::make_unique<KtRenderModel>(&channel, d));
    return *owners.back();
  }
  // A mesh group of the model placed at the origin; blendLOD gives it a "blendLOD" technique.
  KtRenderMeshGroup& group(bool blend = false) {
    TestMeshGroup& r = blend ? resource({"default", "blendLOD"}) : resource();
    KtRenderMeshGroup& g = add(&r.resource);
    setWorld(g, placed(0, 0, 0, 1));
    return g;
  }
  // A model with one mesh group in each LOD of ranges; the groups in order.
  std::vector<KtRenderMeshGroup*> filled(KtRenderModel& m, std::vector<float> ranges, bool blend = false) {
    // The number of ranges decides how many LODs are filled; their values are not read here, since
    // the distances were already given to model().
    std::vector<KtRenderMeshGroup*> groups;
    for (uint32_t i = 0; i < ranges.size(); ++i) {
      groups.push_back(&group(blend));
      const KtRenderMeshGroup* one[1] = {groups.back()};
      m.setMeshGroups(i, one, 1);
    }
    // Bounds come after the groups are set, as they are computed from them. For a model without a
    // node this call has no effect.
    m.updateBounds();
    return groups;
  }
  static std::vector<KtRenderModelLod> lods(std::vector<float> ranges) {
    std::vector<KtRenderModelLod> out;
    for (float r : ranges) out.push_back({1, r});
    return out;
  }
  // Gives null until a frame has created the render object, and stays null when the creation was
  // refused.
  static const KtRnModel* render(const KtRenderModel& m) { return static_cast<KtRnModel*>(m.proxy()->renderObject); }
  // One frame with the camera at distance d along z from the mesh groups' centre (1, 0, 0);
  // the parameter blocks of the mesh groups drawn.
  std::set<const uint8_t*> drawAt(float d, KtJobCommandList* jobs = nullptr) {
    models->setViewCount(1, 1);
    // The x of 1 matches the groups' centre, so the distance to it is exactly d and a test can
    // compare d with the LOD ranges directly.
    view.viewpoint = {1, 0, d, 1};
    TestScene& s = scenes.front();
    s.clear();
    s.record.layerMask = names.getLayerMask("main");
    KtRnSceneRecord record = s.record;
    KtRnDrawItemList* list = &s.list;
    KtRnVisibilityRequest request;
    request.view = &view;
    request.lists = &list;
    request.sceneRecords = &record;
    request.sceneRecordCount = 1;
    request.jobs = jobs;
    models->submitVisibility(request);
    // With a job list the walk has not run when submitVisibility() returns. The batch must be
    // closed, kicked and waited for before the draw list is read, or draws would be missing.
    if (jobs != nullptr) {
      source.endBatch();
      EXPECT_EQ(chain->kick(), 0);
      EXPECT_EQ(chain->waitComplete(), 0);
    }
    // A set tells which mesh groups were drawn, not how often or in what order.
    std::set<const uint8_t*> drawn;
    for (uint32_t i = 0; i < s.list.size(); ++i) {
      const auto* p = static_cast<const uint8_t*>(s.storage[i].commands);
      uint32_t op = 0;
      const uint8_t* block = nullptr;
      std::memcpy(&op, p, 4);
      EXPECT_EQ(op, KtRnRenderOp::kSetInstanceParameters);
      // The block pointer directly follows the 4-byte op, so it may be misaligned for a pointer
      // and is copied out bytewise.
      std::memcpy(&block, p + 4, sizeof(block));
      drawn.insert(block);
    }
    return drawn;
  }
  // The camera settles at d for two frames: the second frame's draws.
  std::set<const uint8_t*> settleAt(float d) {
    (void)drawAt(d);
    return drawAt(d);
  }
  static std::set<const uint8_t*> blocks(std::vector<KtRenderMeshGroup*> groups) {
    std::set<const uint8_t*> out;
    for (KtRenderMeshGroup* g : groups) out.insert(MeshGroupFixture::render(*g)->parameters());
    return out;
  }

  std::unique_ptr<KtRnModelManager> models;
  // Members are destroyed in reverse order, so the display list buffer goes before the chain it
  // was initialised with, and the manager goes last of the three.
  std::unique_ptr<KtJobChain> chain;
  KtRnDisplayListBuffer source;
  std::deque<TestScene> scenes;
  KtRnViewBlock view;
  std::vector<std::unique_ptr<KtRenderModel>> owners;
};

// A new root goes to the head of the list: b, created second, is the first root and a its sibling.
// Ownership stays with a, whose creation made the hierarchy.
TEST_F(Models, TwoSharingModelsAreRootsOfOneHierarchyOf170Nodes) {
  KtRenderModel& a = model(lods({100}));
  KtRenderModel& b = model(lods({100}));
  frame();
  auto ga = filled(a, {100});
  auto gb = filled(b, {100});
  frame();
  ASSERT_EQ(models->hierarchies().count(), 1u);
  const KtRnModelHierarchy& h = *models->hierarchies()[0];
  EXPECT_EQ(h.nodeCount, 170u);
  EXPECT_EQ(h.roots, render(b)->node());
  EXPECT_EQ(h.roots->nextSibling, render(a)->node());
  EXPECT_TRUE(render(a)->ownsHierarchy());
  EXPECT_FALSE(render(b)->ownsHierarchy());
  std::set<const uint8_t*> both = blocks(ga);
  both.merge(blocks(gb));
  EXPECT_EQ(settleAt(10), both);

  KtRenderModel& own = model(lods({100}), 0, 4);  // its own hierarchy
  frame();
  EXPECT_EQ(models->hierarchies().count(), 2u);
  EXPECT_EQ(render(own)->hierarchy()->nodeCount, 4u);
}

// The parent's near range becomes the smaller child range, min(80, 50) = 50. At 40 both children
// replace the parent. At 60 the parent is drawn alone, although the far child's own range reaches
// 80, so the two never overlap. At 250 even the parent's 200 is passed.
TEST_F(Models, ChildrenReplaceTheirParentWithinTheNearestChildRange) {
  KtRenderModel& parent = model(lods({200}));
  KtRenderModel& near = model(lods({50}), 1);
  KtRenderModel& far = model(lods({80}), 1);
  frame();
  auto gp = filled(parent, {200});
  auto gn = filled(near, {50});
  auto gf = filled(far, {80});
  // The far child is attached first and the near one last, which puts the near one at the head of
  // the child list.
  parent.attachChild(far);
  parent.attachChild(near);
  frame();
  EXPECT_FLOAT_EQ(render(parent)->node()->nearRange, 50.0f);
  EXPECT_EQ(render(parent)->node()->firstChild, render(near)->node());
  std::set<const uint8_t*> children = blocks(gn);
  children.merge(blocks(gf));
  EXPECT_EQ(settleAt(40), children);
  EXPECT_EQ(settleAt(60), blocks(gp));
  EXPECT_TRUE(settleAt(250).empty());
}

TEST_F(Models, EachHierarchyIsWalkedByAJobOnTheViewsJobList) {
  chain = std::make_unique<KtJobChain>(&KtMemorySystem::getDefault(), 2, "rendering", 0);
  ASSERT_EQ(chain->getBuildError(), 0);
  ASSERT_EQ(source.initialise(&pool, chain.get(), 16, 64, 1 << 16), 0);
  models->setJobSource(&source);
  KtRenderModel& shared = model(lods({100}));
  // A hierarchy of its own, so that there are two to walk and one job's draws alone cannot satisfy
  // the test.
  KtRenderModel& own = model(lods({100}), 0, 2);
  frame();
  auto a = filled(shared, {100});
  auto b = filled(own, {100});
  frame();
  std::set<const uint8_t*> both = blocks(a);
  both.merge(blocks(b));
  ASSERT_EQ(models->hierarchies().count(), 2u);
  (void)drawAt(10, source.beginBatch());
  EXPECT_EQ(drawAt(10, source.beginBatch()), both);
  // The manager outlives the buffer, and the fixture's destructor still runs a frame, so the
  // pointer is taken back here.
  models->setJobSource(nullptr);
}

TEST_F(Models, ANodeWithoutNearRangeIsReplacedOnlyAtItsCentre) {
  KtRenderModel& m = model(lods({100}));
  frame();
  auto g = filled(m, {100});
  frame();
  EXPECT_FLOAT_EQ(render(m)->node()->nearRange, 0.0f);
  struct Case {
    float d;
    bool drawn;
  } cases[] = {{0.0f, false}, {0.001f, true}, {50.0f, true}, {100.0f, true}, {100.5f, false}};
  for (const Case& c : cases) EXPECT_EQ(settleAt(c.d) == blocks(g), c.drawn) << c.d;
}

// At 25 the third LOD is chosen, since 20 < 25 <= 30, and its slot is null. Nothing is drawn; the
// choice does not fall back to the second LOD.
TEST_F(Models, EmptySlotsDrawNothingInTheirLod) {
  KtRenderModel& m = model(lods({10, 20, 30}));
  frame();
  auto g = filled(m, {10, 20, 30});
  const KtRenderMeshGroup* none[1] = {nullptr};
  m.setMeshGroups(2, none, 1);
  frame();
  EXPECT_EQ(settleAt(5), blocks({g[0]}));
  EXPECT_EQ(settleAt(15), blocks({g[1]}));
  EXPECT_TRUE(settleAt(25).empty());
  EXPECT_TRUE(settleAt(45).empty());  // past the last range
}

TEST_F(Models, ABlendCapableModelShowsALodChangeOneFrameLate) {
  // The mesh groups' "blendLOD" technique is the sole difference between the two passes. With it
  // the first draw at 20 still shows group 0, without it group 1 at once.
  for (bool blend : {true, false}) {
    KtRenderModel& m = model(lods({10, 100}));
    frame();
    auto g = filled(m, {10, 100}, blend);
    frame();
    EXPECT_EQ(render(m)->lods()->blendCapable(), blend);
    EXPECT_EQ(settleAt(5), blocks({g[0]}));
    EXPECT_EQ(drawAt(20), blocks({g[blend ? 0 : 1]})) << blend;
    EXPECT_EQ(drawAt(20), blocks({g[1]})) << blend;
    // The first pass's model has to be gone, or its groups would turn up among the draws of the
    // second pass.
    owners.clear();
    frame();
  }
}

// The group moved to x = 10 has its centre one unit further, at 11. Had the first LOD's group at 1
// been included, the centre would lie between the two and the radius would exceed the square root
// of 12 to span them.
TEST_F(Models, UpdateBoundsFollowsTheLastLodAndNeedsANode) {
  KtRenderModel& waiting = model(lods({100}), 1);
  KtRenderModel& m = model(lods({10, 100}));
  frame();
  filled(waiting, {100});
  auto g = filled(m, {10, 100});
  frame();
  EXPECT_EQ(render(waiting)->node(), nullptr);  // updateBounds did nothing
  setWorld(*g[1], placed(10, 0, 0, 1));
  m.updateBounds();
  frame();
  const KtBoundingSphere& s = render(m)->node()->sphere;
  EXPECT_FLOAT_EQ(s.sphere.x, 11.0f);  // the last LOD's group only
  EXPECT_NEAR(s.sphere.w, std::sqrt(12.0f), 1e-5f);
}

// An attach to a parent without a node is kept as pending and carried out once that parent gets
// one. Detaching the child takes the nodes of its whole subtree and puts the grandchild back on
// the pending list, so attaching the child again restores both without a second attach for the
// grandchild.
TEST_F(Models, DetachedChildrenWaitForTheirParentToReturn) {
  KtRenderModel& root = model(lods({200}));
  KtRenderModel& child = model(lods({80}), 1);
  KtRenderModel& grandchild = model(lods({40}), 1);
  frame();
  child.attachChild(grandchild);  // the child has no hierarchy yet: pending
  frame();
  EXPECT_EQ(models->pendingCount(), 1u);
  root.attachChild(child);
  frame();
  EXPECT_EQ(models->pendingCount(), 0u);
  ASSERT_NE(render(grandchild)->node(), nullptr);
  EXPECT_EQ(render(child)->node()->firstChild, render(grandchild)->node());
  // The far range is the root's 200, not the grandchild's own 40: it is handed down through the
  // levels.
  EXPECT_FLOAT_EQ(render(grandchild)->node()->farRange, 200.0f);
  const uint32_t users = models->hierarchies()[0]->users;
  EXPECT_EQ(users, 3u);
  root.detachChild(child);
  frame();
  EXPECT_EQ(render(child)->node(), nullptr);
  EXPECT_EQ(render(grandchild)->node(), nullptr);
  EXPECT_EQ(models->pendingCount(), 1u);
  // Of three users the child and the grandchild have left; the root remains. The pending count of
  // 1 is the grandchild, as the detached child itself waits for nothing.
  EXPECT_EQ(models->hierarchies()[0]->users, 1u);
  root.attachChild(child);
  frame();
  EXPECT_NE(render(grandchild)->node(), nullptr);
}

TEST_F(Models, AHierarchyOutlivesItsCreatorWhileOthersUseIt) {
  KtRenderModel& creator = model(lods({100}));
  KtRenderModel& sharer = model(lods({100}));
  KtRenderModel& child = model(lods({50}), 1);
  frame();
  filled(creator, {100});
  auto gs = filled(sharer, {100});
  auto gc = filled(child, {50});
  sharer.attachChild(child);
  frame();
  owners.erase(owners.begin());  // the creator
  frame();
  ASSERT_EQ(models->hierarchies().count(), 1u);
  // The sharer and its child still count as users, which keeps the hierarchy alive without the
  // model that made it.
  EXPECT_EQ(models->hierarchies()[0]->users, 2u);
  EXPECT_EQ(settleAt(70), blocks(gs));
  EXPECT_EQ(settleAt(10), blocks(gc));
  owners.pop_back();  // the attached child leaves its parent's list
  frame();
  EXPECT_EQ(render(sharer)->node()->firstChild, nullptr);
  // The sharer's range of 100 covers 10, yet nothing is drawn: losing its child does not give the
  // parent the near distances back.
  EXPECT_TRUE(settleAt(10).empty());
  owners.clear();
  frame();
  EXPECT_EQ(models->hierarchies().count(), 0u);
}

// Of the two nodes the parent takes one and the first child the other. The second attach finds
// none, is logged, and leaves the user count at 2.
TEST_F(Models, AnAttachWithoutAFreeNodeIsRefused) {
  KtRenderModel& parent = model(lods({100}), 0, 2);
  KtRenderModel& first = model(lods({50}), 1);
  KtRenderModel& second = model(lods({50}), 1);
  frame();
  KtCaptureLog log;
  parent.attachChild(first);
  parent.attachChild(second);
  frame();
  EXPECT_NE(render(first)->node(), nullptr);
  EXPECT_EQ(render(second)->node(), nullptr);
  EXPECT_TRUE(log.contains("no free node"));
  EXPECT_EQ(models->hierarchies()[0]->users, 2u);
}

TEST_F(Models, BadCommandsAreRefused) {
  KtRenderModel& m = model(lods({100}));
  KtRenderModel& other = model(lods({100}));
  frame();
  auto g = filled(m, {100});
  frame();
  struct Case {
    uint32_t kind;
    uint32_t words[2];
    uint32_t size;
  } cases[] = {
      {3, {1, 1}, 16 + 8},  // LOD past the model's
      {3, {0, 9}, 16 + 8},  // more proxies than the payload holds
      {3, {0, 1}, 4},  // shorter than its header
      {6, {0, 0}, 8},  // a null child
  };
  KtCaptureLog log;
  for (const Case& c : cases) {
    auto* p = static_cast<uint8_t*>(channel.postCommand(c.kind, m.proxy(), c.size));
    ASSERT_NE(p, nullptr);
    // Zeroing makes the proxies in the payload null, so a command wrongly accepted for LOD 0 would
    // empty the slot and the check on slots[0] would notice.
    std::memset(p, 0, c.size);
    // The copy is limited to the payload size, as the 4-byte case has no room for the second word.
    std::memcpy(p, c.words, std::min<uint32_t>(c.size, 8));
    frame();
    EXPECT_EQ(render(m)->lods()->slots[0], MeshGroupFixture::render(*g[0])->item()) << c.kind;
  }
  const KtRnProxyObject* wrongType = g[0]->proxy();
  auto* p = static_cast<uint8_t*>(channel.postCommand(KtRnModelCommand::kAttachChild, m.proxy(), sizeof(void*)));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, &wrongType, sizeof(wrongType));  // a mesh group is no child
  frame();
  EXPECT_EQ(render(m)->node()->firstChild, nullptr);
  other.detachChild(m);  // not its child
  frame();
  EXPECT_TRUE(log.contains("refused"));
  EXPECT_TRUE(log.contains("names no other model"));
  EXPECT_TRUE(log.contains("not this model's child"));
  KtRenderModelDescription d;
  d.lodCount = 6;
  owners.push_back(std::make_unique<KtRenderModel>(&channel, d));
  frame();
  // A refused creation leaves the proxy without a render object; the owner is still destroyed with
  // the others at the end of the test.
  EXPECT_EQ(render(*owners.back()), nullptr);
}

} // namespace
