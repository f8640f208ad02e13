// The render pipeline's records: creation and look-up of every kind, cameras and their matrices,
// viewports on a set, scene lists and names, post-processes, set sizes and target packing.
#include "render/kt_render_pipeline.h"

#include "base/core/memory/kt_memory_system.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_post_process_manager.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Holds a pipeline with everything it is given: a counting pool, the name tables and a
// post-process manager. On teardown it checks that every pool block has come back, so each test
// also tests for leaks.
class RenderPipeline : public ::testing::Test {
protected:
  // Gives "main" the mask 1 and "depth" the mask 2, the bits that techniques of those names pick
  // up.
  RenderPipeline() {
    names.registerLayer("main");
    names.registerLayer("depth");
  }
  // The pipeline goes first because it was given the manager and may still hold instances made by
  // it. The block count is meaningful only once both are gone.
  ~RenderPipeline() override {
    pipeline.reset();
    owner.reset();  // its registries come from the pool too
    if (countsBlocks) {
      EXPECT_EQ(pool.liveBlocks(), 0u);
    }
  }

  // Takes the expected values column by column, so a translation stands in the fourth group and
  // not at the end of each group. Comparison is within a few units of float rounding.
  static void expectColumns(const KtMatrix4& m, const std::vector<KtVector4>& columns) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_FLOAT_EQ(m.col[c].x, columns[c].x) << "column " << c;
      EXPECT_FLOAT_EQ(m.col[c].y, columns[c].y) << "column " << c;
      EXPECT_FLOAT_EQ(m.col[c].z, columns[c].z) << "column " << c;
      EXPECT_FLOAT_EQ(m.col[c].w, columns[c].w) << "column " << c;
    }
  }
  // Passes on a null from a refused name without touching it, so a duplicate or empty name shows
  // up in the test that caused it.
  KtRenderTarget* target(const char* name, int32_t kind, uint32_t width, uint32_t height) {
    KtRenderTarget* made = pipeline->createRenderTarget(name);
    if (made != nullptr) KtRenderPipeline::setRenderTargetDescription(made, kind, width, height, 1, 0, 1, 1, "", 0);
    return made;
  }

  // The members below are initialised in this order and rely on it: the manager needs the pool,
  // and the pipeline needs the pool, the names and the manager.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  bool countsBlocks = true;  // arming a failure clears the pool's counts
  KtRenderNameTables names;
  std::unique_ptr<KtRnPostProcessManager> owner = std::make_unique<KtRnPostProcessManager>(&pool);
  KtRnPostProcessManager& manager = *owner;
  // The 512 given here turns up as the setup capacity of each scene the pipeline creates.
  std::unique_ptr<KtRenderPipeline> pipeline =
      std::make_unique<KtRenderPipeline>(&pool, &pool, nullptr, 0u, 512u, &names, &manager);
};

} // namespace

TEST_F(RenderPipeline, EveryKindIsCreatedOnceAndFoundByItsName) {
  KtRenderPipeline& p = *pipeline;
  // Erases the record type to void*, so one loop can put every kind through the same checks. Only
  // the identity of a record is compared, never its content.
  struct Kind {
    const char* what;
    std::function<void*(const char*)> create;
    std::function<void*(const char*)> find;
  };
  const Kind kinds[] = {
      {"camera", [&](const char* n) { return p.createCamera(n); }, [&](const char* n) { return p.findCamera(n); }},
      {"viewport", [&](const char* n) { return p.createViewport(n); }, [&](const char* n) { return p.findViewport(n); }},
      {"post-process", [&](const char* n) { return p.createPostProcess(n); },
       [&](const char* n) { return p.findPostProcess(n); }},
      {"callback", [&](const char* n) { return p.createCallback(n); }, [&](const char* n) { return p.findCallback(n); }},
      {"technique", [&](const char* n) { return p.createTechnique(n); },
       [&](const char* n) { return p.findTechnique(n); }},
      {"condition", [&](const char* n) { return p.createCondition(n); },
       [&](const char* n) { return p.findCondition(n); }},
      {"scene list", [&](const char* n) { return p.createSceneList(n); },
       [&](const char* n) { return p.findSceneList(n); }},
      {"sampler context", [&](const char* n) { return p.createGlobalSamplerContext(n); },
       [&](const char* n) { return p.findGlobalSamplerContext(n); }},
      {"render target", [&](const char* n) { return p.createRenderTarget(n); },
       [&](const char* n) { return p.findRenderTarget(n); }},
      {"layout region", [&](const char* n) { return p.createLayoutRegion(n); },
       [&](const char* n) { return p.findLayoutRegion(n); }},
      {"layout group", [&](const char* n) { return p.createLayoutGroup(n); },
       [&](const char* n) { return p.findLayoutGroup(n); }},
      {"render-target set", [&](const char* n) { return p.createRenderTargetSet(n); },
       [&](const char* n) { return p.findRenderTargetSet(n); }},
  };
  const std::string longName = "a_name_of_forty_characters_for_the_cut__";
  for (const Kind& kind : kinds) {
    // Every kind uses the same name, which works only because each has a table of its own.
    void* first = kind.create("camera0");
    ASSERT_NE(first, nullptr) << kind.what;
    EXPECT_EQ(kind.find("camera0"), first) << kind.what;
    EXPECT_EQ(kind.find("camera1"), nullptr) << kind.what;
    KtErrorScope scope;
    // A duplicate is refused with null and an error code. This differs from the layer and
    // technique name tables, where registering a name again returns the existing index.
    EXPECT_EQ(kind.create("camera0"), nullptr) << kind.what << ": a duplicate";
    EXPECT_EQ(scope.code, KtErr::kInvalid) << kind.what;
    EXPECT_EQ(kind.find("camera0"), first) << kind.what << ": the first stays";
    void* cut = kind.create(longName.c_str());
    ASSERT_NE(cut, nullptr) << kind.what;
    EXPECT_EQ(kind.find(longName.substr(0, 31).c_str()), cut) << kind.what << ": kept as 31 characters";
    EXPECT_EQ(kind.find(longName.c_str()), cut) << kind.what << ": looked up cut";
    EXPECT_EQ(kind.create(""), nullptr) << kind.what;
  }
  // The two accepted names, "camera0" and the cut one; the refused duplicate and the empty name
  // left nothing behind.
  EXPECT_EQ(p.renderTargetCount(), 2u);
  p.clear();
  for (const Kind& kind : kinds) EXPECT_EQ(kind.find("camera0"), nullptr) << kind.what << " after clear";
}

// The mask is read from the layer names when the technique is created and stored. A name that is
// no layer yet gives 0, which is not an error.
TEST_F(RenderPipeline, ATechniqueTakesTheLayerBitOfItsName) {
  EXPECT_EQ(pipeline->createTechnique("depth")->mask, 2u);
  EXPECT_EQ(pipeline->createTechnique("unknown")->mask, 0u);
  EXPECT_EQ(KtRenderPipeline::getTechniqueLayerMask(pipeline->findTechnique("depth")), 2u);
  // A layer named after the pipeline was built (a plug-in attached late) reaches its technique.
  EXPECT_EQ(names.registerLayer("unknown"), 3u);
  // The stored mask does not follow the name table by itself; refreshTechniqueMasks() has to be
  // called after late registrations. Index 3 then gives 1 << 2 = 4.
  EXPECT_EQ(pipeline->findTechnique("unknown")->mask, 0u);
  pipeline->refreshTechniqueMasks();
  EXPECT_EQ(pipeline->findTechnique("unknown")->mask, 4u);
  EXPECT_EQ(pipeline->findTechnique("depth")->mask, 2u);
}

// The table holds 65535 records. What matters is that the refused one does not leak and that the
// limit belongs to one kind, not to the pipeline as a whole.
TEST_F(RenderPipeline, AFullTableRefusesWith28AndKeepsNoRecord) {
  char name[16];
  for (uint32_t i = 0; i < 65535; ++i) {
    std::snprintf(name, sizeof(name), "c%u", i);
    ASSERT_NE(pipeline->createCondition(name), nullptr) << i;
  }
  // Taken with the table exactly full, so the comparison after the refused call isolates that one
  // record.
  const uint32_t full = pool.liveBlocks();
  KtErrorScope scope;
  EXPECT_EQ(pipeline->createCondition("one too many"), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoRoom);
  EXPECT_EQ(pool.liveBlocks(), full) << "the refused record is given back";
  EXPECT_NE(pipeline->createCamera("camera0"), nullptr) << "the other tables have room";
  pipeline->clear();
  EXPECT_NE(pipeline->createCondition("c0"), nullptr) << "the table has room again";
}

TEST_F(RenderPipeline, AFailedAllocationMakesNoRecord) {
  countsBlocks = false;
  // Makes the very next allocation fail, which is the one for the camera.
  pool.failAt(0);
  EXPECT_EQ(pipeline->createCamera("camera0"), nullptr);
  pool.failAt(KtFailingPool::kNever);
  // The failure must not leave a name in the table without a record, or this look-up would find it
  // and the retry below would be refused as a duplicate.
  EXPECT_EQ(pipeline->findCamera("camera0"), nullptr);
  EXPECT_NE(pipeline->createCamera("camera0"), nullptr);
}

TEST_F(RenderPipeline, ANewCameraIsIdentityWithItsDefaultLens) {
  KtRenderPipelineCamera* camera = pipeline->createCamera("camera0");
  expectColumns(camera->projection, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  expectColumns(camera->view, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  expectColumns(camera->world, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  EXPECT_EQ(camera->fov, 45.0f);
  EXPECT_EQ(camera->pixelAspect, 1.0f);
  EXPECT_EQ(camera->near, 0.1f) << "defined before anything sets the lens";
  EXPECT_EQ(camera->far, 1000.0f);
}

TEST_F(RenderPipeline, PerspectiveValuesAreClampedAndAFovAtOrBelowZeroRefused) {
  KtRenderPipelineCamera* camera = pipeline->createCamera("camera0");
  // Has to come before setPerspective, which clamps the far plane to this range as it stores it:
  // 900 becomes 500. In the same call fov 200 becomes 175 and near -1 becomes 0.
  KtRenderPipeline::setFarRange(camera, 0.0f, 500.0f);
  ASSERT_EQ(KtRenderPipeline::setPerspective(camera, 200.0f, -1.0f, 900.0f, 2.0f, 1), 0);
  EXPECT_EQ(camera->fov, 175.0f);
  EXPECT_EQ(camera->near, 0.0f);
  EXPECT_EQ(camera->far, 500.0f);
  EXPECT_EQ(camera->pixelAspect, 2.0f);
  EXPECT_EQ(camera->flag, 1);
  // Too large a fov is clamped, but one at or below zero is refused as a whole: the valid near of
  // 1 in the same call is not taken over either.
  for (float fov : {-10.0f, 0.0f}) {
    KtCaptureLog log;
    EXPECT_EQ(KtRenderPipeline::setPerspective(camera, fov, 1.0f, 10.0f, 1.0f, 0), KtErr::kInvalid) << fov;
    EXPECT_EQ(camera->fov, 175.0f) << "still perspective";
    EXPECT_EQ(camera->near, 0.0f) << "unchanged";
    EXPECT_TRUE(log.contains("perspective fov")) << log.text();
  }
}

TEST_F(RenderPipeline, TheMatricesFollowTheLensAndTheWorld) {
  KtRenderPipelineCamera* camera = pipeline->createCamera("camera0");
  KtRenderPipeline::setOrthographic(camera, -1.0f, 1.0f, 1.0f, -1.0f, 0.0f, 100.0f);
  KtRenderPipeline::updateCameraMatrices(camera);
  // The box is 2 wide and 2 high, so x and y scale by 2 / 2 = 1. Depth maps to [0, 1]: z = -100
  // times -0.01 gives 1 at the far plane.
  expectColumns(camera->projection, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.01f, 0}, {0, 0, 0, 1}});
  // an off-centre box: the unit box from (0, 0) to (2, 2) moves to the centre
  KtRenderPipeline::setOrthographic(camera, 0.0f, 2.0f, 2.0f, 0.0f, 0.0f, 100.0f);
  KtRenderPipeline::updateCameraMatrices(camera);
  // The size is the same, so the scales stay. The centre (1, 1) is moved to the origin by the -1,
  // -1 in the last column.
  expectColumns(camera->projection, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.01f, 0}, {-1, -1, 0, 1}});
  ASSERT_EQ(KtRenderPipeline::setPerspective(camera, 90.0f, 1.0f, 3.0f, 2.0f, 0), 0);
  KtMatrix4 world;
  world.col[0] = {0, 1, 0, 0};  // a quarter turn about z, then moved to (1, 2, 3)
  world.col[1] = {-1, 0, 0, 0};
  world.col[3] = {1, 2, 3, 1};
  KtRenderPipeline::setCameraWorldMatrix(camera, world);
  KtRenderPipeline::updateCameraMatrices(camera);
  // With fov 90 the y scale is 1 / tan 45 = 1, and x is that times the pixel aspect 2. Depth uses
  // -far / (far - near) = -3 / 2: at z = -1 it is (1.5 - 1.5) / 1 = 0, at z = -3 it is (4.5 - 1.5)
  // / 3 = 1.
  expectColumns(camera->projection, {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.5f, -1}, {0, 0, -1.5f, 0}});
  KtMatrix4 product;
  // The view matrix has to be the inverse of the world matrix, so their product is the identity up
  // to rounding.
  KtMatrix4::multiply(product, camera->view, camera->world);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR((&product.col[c].x)[r], c == r ? 1.0f : 0.0f, 1e-6f) << c << r;
  KtMatrix4 projection;
  KtRenderPipeline::getCameraProjection(projection, camera, 4.0f);
  // The aspect passed in divides the x scale: 2 / 4 = 0.5.
  EXPECT_FLOAT_EQ(projection.col[0].x, 0.5f);
}

TEST_F(RenderPipeline, TheViewportTakesItsShareOfTheSet) {
  KtRenderTargetSet* set = pipeline->createRenderTargetSet("set");
  KtRenderPipeline::setSetColour(set, target("colour", KtRenderTarget::k2D, 1024, 768), 0, 0);
  KtRenderPipelineViewport* viewport = pipeline->createViewport("right");
  KtRenderPipeline::setViewportRect(viewport, 0.5f, 0.0f, 0.5f, 1.0f);
  KtRenderSceneDescription description;
  description.targetSet = set;
  description.viewport = viewport;
  KtRenderPipelineScene* scene = pipeline->createScene("scene");
  // Setting the description already works out the pixel rectangle as x, y, width, height. Half of
  // 1024 gives 512 for both x and width, and the aspect is 512 / 768.
  pipeline->setSceneDescription(scene, description);
  EXPECT_EQ(std::vector<int32_t>(scene->rect, scene->rect + 4), (std::vector<int32_t>{512, 0, 512, 768}));
  EXPECT_FLOAT_EQ(scene->aspect, 0.6666667f);
  // Edges, not a size: 0.25 to 2.25 is a width of 2, which is cut to 1. The left edge keeps its
  // place at 0.25 * 1024 = 256.
  KtRenderPipeline::setViewportEdges(viewport, 0.25f, 0.0f, 2.25f, 1.0f);
  // A scene keeps its own rectangle, so it must be updated after its viewport changes.
  KtRenderPipeline::updateScenePixelViewport(scene);
  EXPECT_EQ(scene->rect[0], 256);
  EXPECT_EQ(scene->rect[2], 1024) << "a width above 1 is clamped to the set";
  // A pixel size, once given, takes precedence over the fractions, which are still set from
  // before. The aspect follows it: 100 / 50 = 2.
  viewport->x = 8, viewport->y = 4, viewport->pixelWidth = 100, viewport->pixelHeight = 50;
  KtRenderPipeline::updateScenePixelViewport(scene);
  EXPECT_EQ(std::vector<int32_t>(scene->rect, scene->rect + 4), (std::vector<int32_t>{8, 4, 100, 50}));
  EXPECT_FLOAT_EQ(scene->aspect, 2.0f);
}

// Scenes differ from the other records: their names need not be unique, so the caller has to keep
// the pointer.
TEST_F(RenderPipeline, ScenesKeepTheirDescriptionAndListOrder) {
  KtRenderPipelineSceneList* list = pipeline->createSceneList("msaa");
  EXPECT_EQ(KtRenderPipeline::lastScene(list), nullptr);
  KtRenderPipelineScene* a = pipeline->createScene("same");
  KtRenderPipelineScene* b = pipeline->createScene("same");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr) << "scenes of one name coexist";
  EXPECT_EQ(a->setup.capacity, 512u);
  EXPECT_EQ(a->clearColour[0] + a->clearDepth + a->clearStencil + a->rebind + a->end, 5) << "switches start on";
  // A null predecessor means the front of the list. In an empty list the scene becomes both first
  // and last; inserting b the same way puts it before a.
  KtRenderPipeline::insertSceneAfter(list, a, nullptr);
  EXPECT_EQ(KtRenderPipeline::firstScene(list), a);
  EXPECT_EQ(KtRenderPipeline::lastScene(list), a);
  KtRenderPipeline::insertSceneAfter(list, b, nullptr);
  EXPECT_EQ(KtRenderPipeline::firstScene(list), b);
  EXPECT_EQ(KtRenderPipeline::lastScene(list), a);
  KtRenderSceneDescription d;
  d.camera = pipeline->createCamera("camera0");
  // Five techniques are offered to a scene that has room for four; the fifth is dropped and the
  // rest are kept.
  KtRenderPipelineTechnique* techniques[5] = {};
  for (int i = 0; i < 5; ++i) techniques[i] = pipeline->createTechnique(("t" + std::to_string(i)).c_str());
  d.techniques = techniques;
  d.techniqueCount = 5;
  d.switches[2] = 0;
  pipeline->setSceneDescription(a, d);
  EXPECT_EQ(a->poi, d.camera) << "the point of interest falls back to the camera";
  EXPECT_EQ(a->layerCount, 4u) << "at most four techniques";
  // Element 2 of the description's switches governs the clearing of the third colour target; the
  // others keep their default.
  EXPECT_EQ(a->clearColour[2], 0);
}

TEST_F(RenderPipeline, SceneNamesTake128EntriesAndFlagsArePreset) {
  // Scene names count from 0, so -1 and not 0 is the refusal here, unlike the layer names.
  for (int32_t i = 0; i < 128; ++i) ASSERT_EQ(pipeline->registerSceneName(("scene" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(pipeline->registerSceneName("scene5"), 5) << "a known name keeps its entry";
  EXPECT_EQ(pipeline->registerSceneName("scene128"), -1) << "the 129th gets none";
  EXPECT_EQ(pipeline->registerSceneName(""), -1);
  pipeline->clearSceneNames();
  // Clearing gives the room back and restarts the numbering, so entries kept from before no longer
  // match their names.
  EXPECT_EQ(pipeline->registerSceneName("scene128"), 0);
  // These bits are there without any registration, and clearing the scene names has not removed
  // them.
  EXPECT_EQ(pipeline->sceneFlagBit("MAIN_SCENE"), 1u);
  EXPECT_EQ(pipeline->materialTypeBit("FrontToBack"), 8u);
}

// Building makes a pair: the instance and a twin with ".bypass" added to its name and description
// and the same mappings. The bypass can then stand in with the same inputs and outputs.
TEST_F(RenderPipeline, APostProcessBuildsItsBypassTwinOnce) {
  KtRenderPipelinePostProcess* p = pipeline->createPostProcess("P");
  const KtRenderPostProcessMapping pairs[2] = {{"in", "colour"}, {"out", "screen"}};
  ASSERT_EQ(pipeline->setPostProcessDescription(p, "D", pairs, 2), 0);
  EXPECT_STREQ(p->mapping[1].value, "screen");
  ASSERT_EQ(pipeline->buildPostProcess(p, &manager), 0);
  ASSERT_NE(p->instance, nullptr);
  EXPECT_STREQ(p->instance->name, "P");
  EXPECT_STREQ(p->instance->description, "D");
  EXPECT_STREQ(p->bypass->name, "P.bypass");
  EXPECT_STREQ(p->bypass->description, "D.bypass");
  EXPECT_EQ(p->bypass->mappingCount, 2u);
  KtRnPostProcessInstance* built = p->instance;
  // A second build is refused before it makes anything; otherwise the first pair would be lost.
  // The live count of 2 confirms that no instance was added.
  EXPECT_EQ(pipeline->buildPostProcess(p, &manager), KtErr::kAccessDenied);
  EXPECT_EQ(p->instance, built) << "nothing changed";
  EXPECT_EQ(manager.liveInstances(), 2u);
  // Returns both instances to the manager, which must happen while the manager is still alive.
  pipeline->releaseGraphics();
  EXPECT_EQ(manager.liveInstances(), 0u);
}

TEST_F(RenderPipeline, ASetIsAsLargeAsItsLargestTarget) {
  // Never given a description, so its counts of 1 are the defaults of a new target.
  KtRenderTarget* fresh = pipeline->createRenderTarget("fresh");
  EXPECT_EQ(fresh->mipCount, 1u);
  EXPECT_EQ(fresh->sampleCount, 1u);
  KtRenderTargetSet* set = pipeline->createRenderTargetSet("set");
  KtRenderPipeline::setSetColour(set, target("colour", KtRenderTarget::k2D, 1024, 512), 0, 0);
  KtRenderPipeline::setSetDepth(set, target("depth", KtRenderTarget::kDepthStencil, 512, 1024), 1);
  // Width and height are each the maximum over all targets, depth included. 1024 x 512 with 512 x
  // 1024 therefore gives 1024 x 1024, a size that neither target has.
  EXPECT_EQ(KtRenderPipeline::getSetWidth(set), 1024u);
  EXPECT_EQ(KtRenderPipeline::getSetHeight(set), 1024u);
  EXPECT_EQ(set->restoreDepth, 1);
  KtRenderPipeline::setSetColour(set, fresh, 4, 0);
  EXPECT_EQ(set->colour[0]->name.c_str(), std::string("colour")) << "an index above 3 is ignored";
  // Without a colour target the size comes from the depth target alone.
  KtRenderTargetSet* depthOnly = pipeline->createRenderTargetSet("depthOnly");
  KtRenderPipeline::setSetDepth(depthOnly, target("shadow", KtRenderTarget::kDepthTexture, 300, 200), 0);
  EXPECT_EQ(KtRenderPipeline::getSetWidth(depthOnly), 300u);
  EXPECT_EQ(KtRenderPipeline::getSetHeight(depthOnly), 200u);
}

TEST_F(RenderPipeline, TargetsArePackedByGuillotineSplits) {
  struct Case {
    uint32_t region[2];
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    std::vector<std::pair<int32_t, int32_t>> placed;  // -1: fits nowhere
  };
  // Sizes are rounded up to the alignment of 32 before placing. In the first case 100 becomes 128
  // and fills the region, so nothing is left for the second target. In the second case 30 takes 32
  // x 32 first and leaves no room for 128: targets are placed in the given order, not by size.
  const Case cases[] = {
      {{128, 128}, {{100, 100}, {30, 30}}, {{0, 0}, {-1, -1}}},
      {{128, 128}, {{30, 30}, {100, 100}}, {{0, 0}, {-1, -1}}},
      {{128, 64}, {{64, 32}, {64, 32}}, {{0, 0}, {0, 32}}},
      {{64, 64}, {{32, 32}, {32, 32}, {32, 32}}, {{0, 0}, {32, 0}, {0, 32}}},
  };
  const uint32_t align[4] = {32, 32, 32, 32};
  // Counts on across the cases, because all targets live in one pipeline and a repeated name would
  // be refused.
  int n = 0;
  for (const Case& c : cases) {
    std::vector<KtRenderTarget*> targets;
    for (auto [w, h] : c.sizes)
      targets.push_back(target(("t" + std::to_string(n++)).c_str(), KtRenderTarget::k2D, w, h));
    KtCaptureLog log;
    // The result is true only if every target found a place. One that did not is marked with -1
    // and logged, and the others keep their positions.
    const bool all = pipeline->packTargets(targets.data(), uint32_t(targets.size()), c.region[0], c.region[1], align);
    std::vector<std::pair<int32_t, int32_t>> placed;
    for (KtRenderTarget* t : targets) placed.push_back({t->left, t->top});
    EXPECT_EQ(placed, c.placed) << c.sizes[0].first << " first";
    EXPECT_EQ(all, log.text().empty());
  }
}

// A region with a size of its own is not enlarged for its targets: 100 x 100 cannot go into 64 x
// 64, so the layout reports the failure and marks the target with -1.
TEST_F(RenderPipeline, AFixedRegionLeavesAnUnfitTargetUnmadeWith12) {
  KtRenderTargetLayoutRegion* region = pipeline->createLayoutRegion("small");
  KtRenderPipeline::setRegionDescription(region, 64, 64, 4, 0);
  KtRenderTargetLayoutGroup* group = pipeline->createLayoutGroup("group");
  KtRenderPipeline::setGroupDescription(group, region, 0, 0);
  KtRenderTarget* big = target("big", KtRenderTarget::k2D, 100, 100);
  KtRenderPipeline::setRenderTargetPlacement(big, group, 0, 0);
  KtCaptureLog log;
  EXPECT_EQ(pipeline->layoutGroup(group, 32, 32, 32, 32, 32), KtErr::kNoMemory);
  EXPECT_TRUE(log.contains("fits nowhere")) << log.text();
  EXPECT_EQ(region->autoSized, 0);
  EXPECT_EQ(big->left, -1);
}

TEST_F(RenderPipeline, AnAutoSizedRegionTakesTheSmallestSizeThatHoldsItsTargets) {
  KtRenderTargetLayoutRegion* region = pipeline->createLayoutRegion("auto");
  // Width and height 0 ask for a size to be chosen, within a budget of 64 * 1024 bytes. At 4 bytes
  // a pixel that is 16384 pixels, and the two targets need 2 * 64 * 32 = 4096.
  KtRenderPipeline::setRegionDescription(region, 0, 0, 4, 64 * 1024);
  KtRenderTargetLayoutGroup* group = pipeline->createLayoutGroup("group");
  KtRenderPipeline::setGroupDescription(group, region, 1, 0);
  for (const char* name : {"a", "b"})
    KtRenderPipeline::setRenderTargetPlacement(target(name, KtRenderTarget::k2D, 64, 32), group, 0, 0);
  ASSERT_EQ(pipeline->layoutGroup(group, 32, 32, 32, 32, 32), 0);
  EXPECT_EQ(region->autoSized, 1);
  // Only the area is checked, since more than one shape, 64 x 64 or 128 x 32, holds both targets
  // without waste.
  EXPECT_EQ(uint64_t(region->width) * region->height, 64u * 64u) << region->width << "x" << region->height;
  KtRenderPipeline::setRegionDescription(region, 0, 0, 4, 1024);  // room for one 16 x 16 block only
  KtCaptureLog log;
  EXPECT_EQ(pipeline->layoutGroup(group, 32, 32, 32, 32, 32), KtErr::kNoMemory);
  // The failed layout replaces the position found by the first one, so no target keeps a place in
  // a region that was not made.
  EXPECT_EQ(pipeline->findRenderTarget("a")->left, -1) << "not made at finalise";
}
