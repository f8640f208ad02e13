// The renderer's frame on the real device: settings read each frame, views and viewpoints, scene
// parameters, conditions and callbacks, passes with their binds, clears and overlay, the
// post-process forms, the sorted draw items, and the pipeline script's faults.
#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_job_executor.h"
#include "gfx/gfx_fixture.h"
#include "gfx/kt_gfx.h"
#include "render/kt_render_pipeline_script.h"
#include "render/kt_render_light.h"
#include "render/kt_renderer.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_post_process_manager.h"
#include "render/kt_rn_services.h"
#include "render/kt_rn_scene_command_buffer.h"
#include "render/kt_rn_visibility.h"
#include "render/kt_render_scene_settings.h"
#include "render/shadows/kt_rn_shadow_system.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Event = KtRendererFrameStatistics::Event;

// Stands in for a subsystem that takes part in the frame and keeps what the renderer hands it. The
// compared fields of a request are copied out at once, while list pointers are held just until
// endFrame(), which turns them into plain keys.
struct Participant : KtRnFrameParticipant {
  struct Request {
    uint32_t sceneCount;
    uint32_t viewpoint;
    int32_t mainIndex;
    KtMatrix4 viewProjection;
  };
  void setViewCount(uint32_t views, uint32_t viewpoints) override { counts.push_back({views, viewpoints}); }
  void submitVisibility(const KtRnVisibilityRequest& request) override {
    requests.push_back({request.sceneCount, request.view->viewpointIndex, request.view->mainIndex,
                        request.view->viewProjection});
    // One mask is kept per scene record, separately from the lists, so a test can compare the name
    // bits without touching the records after the call.
    for (uint32_t s = 0; s < request.sceneRecordCount; ++s) recordMasks.push_back(request.sceneRecords[s].sceneMask);
    for (uint32_t s = 0; s < request.sceneCount; ++s) {
      lists.push_back(request.lists[s]);
      // The same keys go into every list of the request, so with keys set and two scenes in a view
      // the keys turn up twice in the sorted result.
      for (uint32_t key : keys) (void)request.lists[s]->append({key, 0, nullptr, 4});
    }
  }
  // Reads the lists at the end of the frame, after the renderer has had its chance to sort them,
  // and then drops the pointers. The result holds the last frame alone, and its order is the order
  // the renderer left behind.
  void endFrame() override {
    sorted.clear();
    for (KtRnDrawItemList* list : lists)
      for (uint32_t i = 0; i < list->size(); ++i) sorted.push_back(list->items[i].keyLow);
    lists.clear();
  }
  // These records grow from frame to frame and nothing here empties them. A test that checks a
  // size or an index after several frames has to count the earlier frames too.
  std::vector<std::pair<uint32_t, uint32_t>> counts;
  std::vector<Request> requests;
  std::vector<uint32_t> keys;
  std::vector<KtRnDrawItemList*> lists;
  std::vector<uint32_t> sorted;
  std::vector<uint32_t> recordMasks;
};

// An overlay that counts its calls. Clearing the active flag makes getState() return 0, which
// tests use to keep the overlay out of the pixels they read back.
struct Overlay : KtRendererOverlayHook {
  int32_t getState() override { return active ? 1 : 0; }
  void prepare() override { ++prepared; }
  void drawInPass(KtGfx*, const KtMatrix4& viewProjection) override { passes.push_back(viewProjection); }
  void drawOverlay(KtGfx*) override { ++overlays; }
  bool active = true;
  int prepared = 0;
  int overlays = 0;
  // One matrix per pass the overlay was drawn into, in pass order. The final overlay drawing is
  // counted apart from these.
  std::vector<KtMatrix4> passes;
};

// Owns a renderer with all it points to, and builds a new one in make() from a pipeline script.
// Tests then run frames and compare the frame statistics, the recorders and pixels of the real
// device.
class RendererFrame : public GfxDevice {
public:
  // Notes the scene's name, so the vector shows both which callbacks ran and in what order.
  void onCallback(KtGfx*, KtRenderPipelineScene* scene) { called.push_back(scene->name.c_str()); }

protected:
  void SetUp() override {
    GfxDevice::SetUp();
    // The settings have to be in the store before make(), which hands the store to the renderer it
    // constructs.
    ASSERT_EQ(config.create(&KtMemorySystem::getDefault()), 0);
    ASSERT_EQ(config.setValue("Renderer.Global.defaultSCBDrawcallMemorySize", "4096"), 0);
    ASSERT_EQ(config.setValue("Renderer.Global.maximumVisibleItemsPerScene", "64"), 0);
  }
  void TearDown() override {
    // The renderer goes first: it holds the device, which the base class tears down below, and its
    // memory must be back in the pool before the live blocks are counted.
    renderer.reset();
    if (countsBlocks) {
      EXPECT_EQ(general.liveBlocks(), 0u);
    }
    GfxDevice::TearDown();
  }
  // A renderer over the device whose pipeline the script declares; the scenes named in
  // callbacks get the fixture's callback. Started unless asked otherwise.
  void make(const std::string& script, std::vector<std::string> callbacks = {}, bool start = true) {
    // Runs the set-up in a fixed order: construct, add the participant, register names, run the
    // script, declare the layers, attach callbacks, start. Passing false for start leaves room for
    // steps that must come before it, such as applying scene settings.
    KtRendererParams params;
    params.allocator = &general;
    params.device = device;
    params.config = &config;
    params.renderingChain = &executor;
    params.overlay = &overlay;
    renderer = std::make_unique<KtRenderer>(params);
    ASSERT_TRUE(renderer->isComplete());
    ASSERT_EQ(renderer->services()->addFrameParticipant(&participant), 0);
    renderer->registerNames();
    KtRenderPipelineScript run(*renderer->getPipeline(), *renderer->getParameterScopeManager(), &general);
    ASSERT_EQ(run.run(script.data(), uint32_t(script.size())), 0);
    renderer->declarePipelineLayers();
    for (const std::string& name : callbacks) {
      KtRenderPipelineScene* scene = sceneNamed(name.c_str());
      ASSERT_NE(scene, nullptr) << name;
      // The callback is created under the scene's own name and its delegate points at this
      // fixture, which therefore has to outlive the renderer. TearDown() sees to that by resetting
      // the renderer.
      scene->callback = renderer->getPipeline()->createCallback(name.c_str());
      ASSERT_NE(scene->callback, nullptr) << name;
      scene->callback->delegate = KtRenderSceneCallback::fromMember<RendererFrame>(this, &RendererFrame::onCallback);
    }
    if (start) {
      ASSERT_EQ(renderer->start(), 0);
    }
  }
  // The first scene of that name in the list the frame walks.
  KtRenderPipelineScene* sceneNamed(const char* name) {
    // Searches this one list by walking the next pointers. A scene that is not in it gives null,
    // which make() checks before it attaches a callback.
    KtRenderPipelineSceneList* list = renderer->getPipeline()->findSceneList("msaa");
    for (KtRenderPipelineScene* scene = KtRenderPipeline::firstScene(list); scene != nullptr; scene = scene->next)
      if (scene->name.equals(name)) return scene;
    return nullptr;
  }
  std::vector<std::pair<uint8_t, uint32_t>> events(uint8_t kind) const {
    // Filters the last frame's events by kind and keeps their order. A pair is the scene's index
    // and the event's flags, so {1, 0x31} in the clear test reads as scene 1 cleared with flags
    // 0x31.
    std::vector<std::pair<uint8_t, uint32_t>> out;
    const KtRendererFrameStatistics& s = renderer->frameStatistics();
    for (uint32_t i = 0; i < s.eventCount; ++i)
      if (s.events[i].kind == kind) out.push_back({s.events[i].scene, s.events[i].flags});
    return out;
  }
  std::string kinds() const {
    std::string out;
    const KtRendererFrameStatistics& s = renderer->frameStatistics();
    // The event's kind indexes the letters directly, so their order must follow the values of the
    // Event kinds. A bind in scene 1 followed by its overlay gives "B1 O1 ".
    for (uint32_t i = 0; i < s.eventCount; ++i) out += "BXOCE"[s.events[i].kind] + std::to_string(s.events[i].scene) + " ";
    return out;
  }

  // The pool, store, executor and recorders are declared before the renderer that keeps pointers
  // to them. Members are destroyed in reverse order, so they would outlive it even without the
  // reset in TearDown().
  KtFailingPool general{KtMemorySystem::getDefault()};
  KtConfigStore config;
  KtJobExecutor executor{&KtMemorySystem::getDefault()};
  Participant participant;
  Overlay overlay;
  std::unique_ptr<KtRenderer> renderer;
  std::vector<std::string> called;
  bool countsBlocks = true;  // arming a failure clears the pool's counts
};

// The pipeline element is left open on purpose: a test appends its own elements and the closing
// tag. The three cameras c0, p1 and p2 give tests one eye and two different points of interest to
// combine.
const std::string kHead = R"(<pipeline>
  <camera name="c0" fov="60" near="0.5" far="500" position="0 2 -6"/>
  <camera name="p1" position="0 0 0"/>
  <camera name="p2" position="10 0 0"/>
  <camera name="mirror" fov="60" position="0 2 -6" mirrored="1"/>
  <target name="extra" kind="2d" width="16" height="16"/>
  <targetSet name="screen" backBuffer="1" clearColour="0xff402010"/>
  <targetSet name="keepDepth" colour0="extra" restore="16"/>
)";

} // namespace

TEST_P(RendererFrame, TheSettingsReadEachFrame) {
  make(kHead + "</pipeline>");
  struct Case {
    double start;
    double time;
    double after;
    const char* option;  // added before the frame, with its value
    float value;
    float range;
    float culling;
  };
  const Case cases[] = {
      {999.9, 0.2, 0.0, nullptr, 0.0f, 100.0f, 6.0f / 1280.0f},
      {10.0, 0.5, 10.5, "lodGroupRange", 250.0f, 250.0f, 6.0f / 1280.0f},
      {0.0, 1000.5, 0.0, "cullingThreshold", 3.0f, 250.0f, 3.0f / 1280.0f},
  };
  // The cases share one renderer and options stay set once added, so their order matters: the
  // third case still expects the range of 250 that the second one added.
  for (const Case& c : cases) {
    if (c.option != nullptr) {
      ASSERT_EQ(renderer->getDebugOptions().addFloat(c.option, "", c.value), 0);
    }
    // Both accumulators are set to the start value and advanced by the same time, so both have to
    // end at the same result.
    renderer->setAccumulators(c.start, c.start);
    renderer->renderFrame(c.time, c.time);
    EXPECT_DOUBLE_EQ(renderer->accumulator(0), c.after) << c.start << " + " << c.time;
    EXPECT_DOUBLE_EQ(renderer->accumulator(1), c.after);
    EXPECT_FLOAT_EQ(renderer->lodGroupRange(), c.range);
    EXPECT_FLOAT_EQ(renderer->modelCullingThreshold(), c.culling);
  }
}

// Scenes a and b agree in camera and point of interest and become one view with two scenes. Scene
// c differs in its point of interest alone, which is enough for a second view and a second
// viewpoint.
TEST_P(RendererFrame, ScenesSharingCameraPoiAndAspectShareAView) {
  make(kHead + R"(
  <scene name="a" camera="c0" poi="p1" targetSet="screen" layers="main"/>
  <scene name="b" camera="c0" poi="p1" targetSet="screen" layers="depth"/>
  <scene name="c" camera="c0" poi="p2" targetSet="screen" layers="main"/>
</pipeline>)");
  renderer->renderFrame(0.016, 0.016);
  // The counts arrive once in the frame, as a pair of views and viewpoints.
  ASSERT_EQ(participant.counts.size(), 1u);
  EXPECT_EQ(participant.counts[0], (std::pair<uint32_t, uint32_t>{2, 2}));
  ASSERT_EQ(participant.requests.size(), 2u);
  EXPECT_EQ(participant.requests[0].sceneCount, 2u);
  EXPECT_EQ(participant.requests[0].viewpoint, 0u);
  EXPECT_EQ(participant.requests[1].sceneCount, 1u);
  EXPECT_EQ(participant.requests[1].viewpoint, 1u);
  EXPECT_EQ(renderer->frameStatistics().viewCount, 2u);
  EXPECT_EQ(renderer->frameStatistics().sceneCount, 3u);
}

// The two scenes look through equal eyes, so the sign of the x scale is the one difference
// expected between their projections. The mirror camera leaves out near and far, which do not
// enter that scale.
TEST_P(RendererFrame, AFlaggedCameraMirrorsOnlyTheSceneProjection) {
  make(kHead + R"(
  <scope name="Mirror"/>
  <scene name="plain" camera="c0" poi="p1" targetSet="screen" layers="main"/>
  <scene name="mirrored" camera="mirror" poi="p1" targetSet="screen" layers="main" scopes="Mirror"/>
</pipeline>)");
  renderer->renderFrame(0.016, 0.016);
  KtRnParameterScopeManager& scopes = *renderer->getParameterScopeManager();
  KtRenderPipeline& pipeline = *renderer->getPipeline();
  (void)pipeline;
  // The scope gives the mirrored scene a parameter set of its own. With a shared set both scenes
  // would read the same block copy and there would be nothing to compare.
  const uint32_t plainSet = sceneNamed("plain")->scopeSet->getIndex();
  const uint32_t mirrorSet = sceneNamed("mirrored")->scopeSet->getIndex();
  ASSERT_NE(plainSet, mirrorSet);
  // Reads one float at a byte offset of block 0 for the given scope set. Matrices take 64 bytes,
  // so the offsets 0, 64 and 192 are the first elements of the scene's projection, view and
  // view-projection.
  auto element = [&](uint32_t set, uint32_t offset) {
    float value = 0.0f;
    std::memcpy(&value, scopes.getBlockCopy(0, set) + offset, 4);
    return value;
  };
  const float scale = element(plainSet, 0);
  EXPECT_GT(scale, 0.0f);
  EXPECT_FLOAT_EQ(element(mirrorSet, 0), -scale) << "g_sceneProjection";
  EXPECT_FLOAT_EQ(element(mirrorSet, 192), -element(plainSet, 192)) << "g_sceneViewProjection from the mirrored one";
  EXPECT_FLOAT_EQ(element(mirrorSet, 64), element(plainSet, 64)) << "g_sceneView";
  ASSERT_EQ(participant.requests.size(), 2u);
  // Request 1 belongs to the mirrored scene. Its matrix is the one handed on for visibility, and
  // the mirroring must not reach it.
  EXPECT_GT(participant.requests[1].viewProjection.col[0].x, 0.0f) << "the view block keeps the positive scale";
  const float aspect = float(kWidth) / float(kHeight);
  // The x scale is the cotangent of half the field of view divided by the aspect: with 60 degrees,
  // 1 / tan(30°), about 1.732, over width / height.
  EXPECT_NEAR(scale, (1.0f / std::tan(30.0f * 3.14159265f / 180.0f)) / aspect, 1e-4f);
}

// The reflection camera declares a field of view of 90 but ends the frame with camera0's 50, so
// its own values are overwritten. World y changes sign in the position (2 becomes -2) and in the
// up axis (1 becomes -1), while x stays as it was.
TEST_P(RendererFrame, TheReflectionCameraIsCamera0MirroredInWorldY) {
  make(kHead + R"(
  <camera name="camera0" fov="50" near="0.25" far="300" position="1 2 3"/>
  <camera name="cameraRefl" fov="90"/>
</pipeline>)");
  renderer->renderFrame(0.016, 0.016);
  const KtRenderPipelineCamera* reflection = renderer->getPipeline()->findCamera("cameraRefl");
  EXPECT_STREQ(reflection->name.c_str(), "cameraRefl");
  EXPECT_FLOAT_EQ(reflection->fov, 50.0f);
  EXPECT_FLOAT_EQ(reflection->near, 0.25f);
  EXPECT_FLOAT_EQ(reflection->world.col[3].y, -2.0f);
  EXPECT_FLOAT_EQ(reflection->world.col[1].y, -1.0f);
  EXPECT_FLOAT_EQ(reflection->world.col[3].x, 1.0f);
}

// A condition with the value 0 takes the scene out of the frame completely: it has no entry in the
// statistics, so the shown scene stands at index 0 although it is declared third.
TEST_P(RendererFrame, AClearConditionSkipsTheSceneAndItsCallback) {
  make(kHead + R"(
  <condition name="off" value="0"/>
  <condition name="on" value="1"/>
  <scene name="hidden" camera="c0" poi="p1" targetSet="screen" layers="main" condition="off"/>
  <scene name="hiddenCallback" condition="off"/>
  <scene name="shown" camera="c0" poi="p1" targetSet="screen" layers="main" condition="on"/>
</pipeline>)",
       {"hiddenCallback"});
  renderer->renderFrame(0.016, 0.016);
  EXPECT_EQ(renderer->frameStatistics().sceneCount, 1u);
  EXPECT_STREQ(renderer->frameStatistics().scenes[0].name, "shown");
  EXPECT_TRUE(called.empty());
}

// Scenes that carry nothing but a callback need no view. The participant still gets its view
// count, as {0, 0}, so it hears of the frame even when no request follows.
TEST_P(RendererFrame, OnlyCallbackScenesMakeNoListsAndRunTheirCallbacksInOrder) {
  make(kHead + R"(
  <scene name="first"/>
  <scene name="second"/>
  <scene name="third"/>
</pipeline>)",
       {"first", "second", "third"});
  renderer->renderFrame(0.016, 0.016);
  EXPECT_EQ(called, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_TRUE(participant.requests.empty());
  EXPECT_EQ(participant.counts[0], (std::pair<uint32_t, uint32_t>{0, 0}));
  EXPECT_EQ(renderer->frameStatistics().sceneCount, 0u);
  EXPECT_EQ(renderer->interpreter().batches(), 0u);
}

TEST_P(RendererFrame, CallbackScenesRunBeforeBetweenAndAfterTheVisibilityScenes) {
  make(kHead + R"(
  <scene name="before"/>
  <scene name="one" camera="c0" poi="p1" targetSet="screen" layers="main"/>
  <scene name="between"/>
  <scene name="two" camera="c0" poi="p1" targetSet="screen" layers="main" rebind="1"/>
  <scene name="after"/>
</pipeline>)",
       {"before", "between", "after"});
  renderer->renderFrame(0.016, 0.016);
  EXPECT_EQ(called, (std::vector<std::string>{"before", "between", "after"}));
  // The indices count all scenes of the frame, callback scenes included, which is why the drawn
  // scenes are 1 and 3. The end event comes after the last drawn scene and before the callback
  // that trails it, so that callback runs outside the passes.
  EXPECT_EQ(kinds(), "C0 B1 O1 C2 B3 O3 E3 C4 ") << "callbacks, binds, overlays and the final end in order";
}

// The second scene uses the same target set without asking for a rebind and draws into what the
// first one bound. Binds are therefore recorded for scenes 0 and 2, while all three scenes still
// give a batch.
TEST_P(RendererFrame, TheFirstSceneBindsItsSetupAndLaterOnesOnlyWhenAsked) {
  make(kHead + R"(
  <scene name="first" camera="c0" poi="p1" targetSet="screen" layers="depth"/>
  <scene name="same" camera="c0" poi="p1" targetSet="screen" layers="depth"/>
  <scene name="again" camera="c0" poi="p1" targetSet="screen" layers="depth" rebind="1"/>
</pipeline>)");
  renderer->renderFrame(0.016, 0.016);
  EXPECT_EQ(events(Event::kBind), (std::vector<std::pair<uint8_t, uint32_t>>{{0, 0}, {2, 0}}));
  EXPECT_EQ(renderer->interpreter().batches(), 3u);
}

// The keepDepth set restores depth and stencil, so a clear of colour1, depth and stencil shrinks
// to flag 2. On the screen set nothing is held back and the flags add up to 0x31. Where the
// restored part was all that was asked for, no clear event appears.
TEST_P(RendererFrame, ClearsLeaveOutWhatTheTargetSetRestores) {
  make(kHead + R"(
  <scene name="partial" camera="c0" poi="p1" targetSet="keepDepth" layers="depth" clear="colour1 depth stencil"/>
  <scene name="full" camera="c0" poi="p1" targetSet="screen" layers="depth" clear="colour0 depth stencil" rebind="1"/>
  <scene name="restored" camera="c0" poi="p1" targetSet="keepDepth" layers="depth" clear="depth" rebind="1"/>
</pipeline>)");
  renderer->renderFrame(0.016, 0.016);
  EXPECT_EQ(events(Event::kClear), (std::vector<std::pair<uint8_t, uint32_t>>{{0, 2}, {1, 0x31}}));
}

TEST_P(RendererFrame, TheOverlayDrawsOnlyIntoMainAndKartDriverPassesWithTheirViewProjection) {
  make(kHead + R"(
  <scene name="depthOnly" camera="c0" poi="p1" targetSet="screen" layers="depth"/>
  <scene name="kart" camera="c0" poi="p2" targetSet="screen" layers="depth FEKartDriver"/>
  <scene name="main" camera="c0" poi="p1" targetSet="screen" layers="main"/>
</pipeline>)");
  renderer->renderFrame(0.016, 0.016);
  // Scene 0 has neither the main nor the FEKartDriver layer and gets no overlay. Having a further
  // layer beside it, as the kart scene does, changes nothing.
  EXPECT_EQ(events(Event::kOverlay), (std::vector<std::pair<uint8_t, uint32_t>>{{1, 0}, {2, 0}}));
  ASSERT_EQ(overlay.passes.size(), 2u);
  ASSERT_EQ(participant.requests.size(), 2u);
  // The indices cross because views are numbered by their first scene: depthOnly opens view 0,
  // which the main scene shares, and the kart scene opens view 1. The overlay's first pass is the
  // kart's, so it is held against request 1.
  EXPECT_EQ(std::memcmp(&overlay.passes[0], &participant.requests[1].viewProjection, sizeof(KtMatrix4)), 0);
  EXPECT_EQ(std::memcmp(&overlay.passes[1], &participant.requests[0].viewProjection, sizeof(KtMatrix4)), 0);
  EXPECT_EQ(overlay.overlays, 1);
}

// Runs three frames that differ in one thing each: option on with a bypass, option on without one,
// option off with a bypass. The bypass must run in the first alone.
TEST_P(RendererFrame, PostProcessingTakesTheBypassInstanceOnlyWhenThereIsOne) {
  make(kHead + R"(
  <postProcess name="post_process" description="bloom"/>
  <scene name="post_process" callback="post_process"/>
</pipeline>)");
  KtRnPostProcessManager& manager = *renderer->getPostProcessManager();
  KtRenderPipelinePostProcess* postProcess = renderer->getPipeline()->findPostProcess("post_process");
  // The script declares just the plain post-process; its bypass is made by start(), so it can be
  // checked before a frame has run.
  ASSERT_NE(postProcess->bypass, nullptr) << "built when the renderer started";
  // Collects the names of the run operations from the manager's call list. The list spans the
  // three frames, so it is read once at the end.
  const auto runs = [&] {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < manager.callCount(); ++i)
      if (manager.call(i).op == KtRnPostProcessManager::kRun) out.push_back(manager.call(i).name);
    return out;
  };
  ASSERT_EQ(renderer->getDebugOptions().addBool("togglePostprocessing", "", "", true), 0);
  renderer->renderFrame(0.016, 0.016);
  KtRnPostProcessInstance* bypass = postProcess->bypass;
  // The pointer is taken out for one frame and put back before the next, so the third frame's
  // result can come from the option alone.
  postProcess->bypass = nullptr;
  renderer->renderFrame(0.016, 0.016);
  postProcess->bypass = bypass;
  renderer->getDebugOptions().setFromText("togglePostprocessing:false");
  renderer->renderFrame(0.016, 0.016);
  EXPECT_EQ(runs(), (std::vector<std::string>{"post_process.bypass", "post_process", "post_process"}));
}

TEST_P(RendererFrame, AScriptedPostProcessHoldsItsPassesEnabledInOrder) {
  make(kHead + R"(
  <postProcess name="main_pp"><pass name="radial_blur"/><pass name="fe_blur"/><pass name="radial_blur"/></postProcess>
</pipeline>)");
  KtRnPostProcessInstance* chain = renderer->getPipeline()->postProcessManager()->findInstance("main_pp");
  ASSERT_NE(chain, nullptr);
  // The script names three passes, but the second radial_blur adds nothing: the first keeps slot 0
  // and fe_blur gets slot 1.
  ASSERT_EQ(chain->passCount, 2u) << "a name given twice is one pass";
  EXPECT_EQ(chain->findPass("fe_blur"), 1u);
  // Names are compared whole: fe_blur2 is not taken for fe_blur. The value returned for a missing
  // name may go straight into getPass(), which answers with null.
  EXPECT_EQ(chain->findPass("fe_blur2"), KtRnPostProcessInstance::kNoPass);
  EXPECT_EQ(chain->getPass(0)->enabled, 1);
  EXPECT_EQ(chain->getPass(KtRnPostProcessInstance::kNoPass), nullptr);
  KtRnPostProcessInstance* bypass = renderer->getPipeline()->postProcessManager()->findInstance("main_pp.bypass");
  ASSERT_NE(bypass, nullptr);
  EXPECT_EQ(bypass->passCount, 0u) << "the bypass has its own description";
}

TEST_P(RendererFrame, ASceneWithoutCameraPoiOrLayerIsSkippedWithOneLogLine) {
  // The log is opened before make() and stays open over both frames, so a message repeated in the
  // second frame would show up.
  KtCaptureLog log;
  make(kHead + R"(
  <scene name="noCamera" poi="p1" targetSet="screen" layers="main"/>
  <scene name="noPoi" camera="c0" targetSet="screen" layers="main"/>
  <scene name="noLayer" camera="c0" poi="p1" targetSet="screen"/>
  <scene name="fine" camera="c0" poi="p1" targetSet="screen" layers="main"/>
  <scene name="noTargets" camera="c0" poi="p1" layers="depth"/>
</pipeline>)");
  renderer->renderFrame(0.016, 0.016);
  renderer->renderFrame(0.016, 0.016);
  // a scene without a point-of-interest camera takes its camera as one
  EXPECT_EQ(renderer->frameStatistics().sceneCount, 3u) << "a scene without a target set draws into what is bound";
  // The statistics describe the last frame, not both. In it noPoi binds the screen, fine finds the
  // same set bound already, and noTargets has nothing to bind, which leaves a single bind.
  EXPECT_EQ(events(Event::kBind).size(), 1u);
  const std::string text = log.text();
  EXPECT_EQ(text.find("'noPoi'"), std::string::npos);
  // The quotes are part of the search text, so the log has to hold the scene's exact name. A
  // second search just behind the first hit proves that the line was not repeated.
  for (const char* name : {"'noCamera'", "'noLayer'"}) {
    const size_t first = text.find(name);
    EXPECT_NE(first, std::string::npos) << name;
    EXPECT_EQ(text.find(name, first + 1), std::string::npos) << name << " logged once";
  }
}

TEST_P(RendererFrame, EveryFrameAllocationThatFailsSkipsWithALogLineAndReadsNoNull) {
  participant.keys = {2, 1};
  make(kHead + R"(
  <scene name="one" camera="c0" poi="p1" targetSet="screen" layers="main" clear="colour0"/>
  <scene name="callback"/>
</pipeline>)",
       {"callback"});
  // Arming a failure clears the pool's counts, so TearDown() could no longer compare the live
  // blocks and has to leave that check out.
  countsBlocks = false;
  int64_t n = 0;
  // Fails allocation 0 of a frame, then 1, then 2, and so on until a frame runs through without
  // reaching the armed one. This covers the allocations without having to list them, and at least
  // three must have been hit.
  for (;; ++n) {
    KtCaptureLog log;
    general.failAt(n);
    renderer->renderFrame(0.016, 0.016);
    const bool injected = general.injected();
    // Disarmed before anything else runs, so the failure cannot strike an allocation outside the
    // frame. Whether it fired is read first.
    general.failAt(KtFailingPool::kNever);
    if (!injected) break;
    EXPECT_FALSE(log.text().empty()) << "allocation " << n << " failed without a log line";
  }
  EXPECT_GE(n, 3) << "the scene lists, the scene's buffer and the scene records";
  // A frame after all the failures must be whole again, with its scene counted and its items
  // sorted, so no earlier skip may leave lasting damage.
  renderer->renderFrame(0.016, 0.016);
  EXPECT_EQ(renderer->frameStatistics().sceneCount, 1u);
  EXPECT_EQ(participant.sorted, (std::vector<uint32_t>{1, 2}));
}

// The keys are given out of order and 3 appears twice: both items have to survive the sort, so
// five are drawn and five are counted.
TEST_P(RendererFrame, DrawItemsAreSortedStablyBeforeTheyAreDrawn) {
  participant.keys = {7, 3, 9, 3, 1};
  make(kHead + R"(
  <scene name="one" camera="c0" poi="p1" targetSet="screen" layers="main"/>
</pipeline>)");
  renderer->renderFrame(0.016, 0.016);
  EXPECT_EQ(participant.sorted, (std::vector<uint32_t>{1, 3, 3, 7, 9}));
  EXPECT_EQ(renderer->interpreter().items(), 5u);
  EXPECT_EQ(renderer->frameStatistics().items, 5u);
}

// Compares a frame on a device that throws drawing away with a normal one. The first leaves out
// the sorting and the batches but must go through the same passes and callbacks.
TEST_P(RendererFrame, ADeviceThatDiscardsDrawingGetsThePassesButNoBatches) {
  participant.keys = {7, 3, 9, 3, 1};
  make(kHead + R"(
  <scene name="one" camera="c0" poi="p1" targetSet="screen" layers="main" clear="colour0"/>
  <scene name="callback"/>
</pipeline>)",
       {"callback"});
  device->setDiscardsDrawing(true);
  renderer->renderFrame(0.016, 0.016);
  device->setDiscardsDrawing(false);
  EXPECT_EQ(participant.sorted, (std::vector<uint32_t>{7, 3, 9, 3, 1})) << "nothing plays the lists: left unsorted";
  EXPECT_EQ(renderer->interpreter().batches(), 0u);
  EXPECT_EQ(renderer->frameStatistics().items, 5u) << "what the views gave is still counted";
  // The events are kept as text here because the next frame replaces the statistics they are read
  // from.
  const std::string discarded = kinds();
  EXPECT_EQ(called, (std::vector<std::string>{"callback"}));

  renderer->renderFrame(0.016, 0.016);
  EXPECT_EQ(participant.sorted, (std::vector<uint32_t>{1, 3, 3, 7, 9}));
  EXPECT_EQ(renderer->interpreter().batches(), 1u);
  EXPECT_EQ(discarded, kinds()) << "binds, clears, the overlay and callbacks as on a device that draws";
}

// Clear colours hold red in the lowest byte, so 0xff402010 reads back as red 0x10, green 0x20,
// blue 0x40 and alpha 0xff. The overlay is switched off so that the pixel shows the scene's clear.
TEST_P(RendererFrame, TheSceneClearColourReachesTheScreen) {
  make(kHead + R"(
  <scene name="MAIN_SCENE" camera="c0" poi="p1" targetSet="screen" layers="main" clear="colour0 depth" sceneMask="MAIN_SCENE"/>
</pipeline>)");
  overlay.active = false;
  renderer->renderFrame(0.016, 0.016);
  EXPECT_EQ(pixel(kWidth / 2, kHeight / 2), (KtGfxTestColour{0x10, 0x20, 0x40, 0xff}));
  ASSERT_EQ(participant.requests.size(), 1u);
  EXPECT_EQ(participant.requests[0].mainIndex, 0);
}

// The visibility records carry the scene's name bits (its own and the further names it answers
// to), the bits the models' player masks use, never its flag bits.
TEST_P(RendererFrame, SceneRecordsCarryTheScenesNameBits) {
  make(kHead + R"(
  <scene name="one" camera="c0" poi="p1" targetSet="screen" layers="main" sceneMask="MAIN_SCENE" sceneNames="race PLAYER_1"/>
</pipeline>)");
  renderer->renderFrame(0.016, 0.016);
  const KtRenderPipeline& p = *renderer->getPipeline();
  ASSERT_EQ(participant.recordMasks.size(), 1u);
  // The expected mask joins the scene's own name with the two further names. The sceneMask
  // attribute adds nothing here: it sets a flag bit, which is looked up by a separate method and
  // must not be mixed with name bits.
  const uint32_t names = p.sceneMask("one") | p.sceneMask("race") | p.sceneMask("PLAYER_1");
  EXPECT_EQ(participant.recordMasks[0], names);
  EXPECT_NE(names, p.sceneFlagBit("MAIN_SCENE"));
}

// Two scenes clear two different target sets, and both results are read back, so a clear that
// landed in the wrong set would change one of the pixels.
TEST_P(RendererFrame, AnEarlierSceneClearsThePipelinesOwnTarget) {
  make(kHead + R"(
  <targetSet name="offscreen" colour0="extra" clearColour="0xff0000ff"/>
  <scene name="off" camera="c0" poi="p1" targetSet="offscreen" layers="depth" clear="colour0"/>
  <scene name="MAIN_SCENE" camera="c0" poi="p1" targetSet="screen" layers="main" clear="colour0" rebind="1"/>
</pipeline>)");
  overlay.active = false;
  renderer->renderFrame(0.016, 0.016);
  EXPECT_EQ(pixel(kWidth / 2, kHeight / 2), (KtGfxTestColour{0x10, 0x20, 0x40, 0xff}));
  const KtRenderTargetSet* offscreen = renderer->getPipeline()->findRenderTargetSet("offscreen");
  // The set declares no size of its own; 16 is the width of its colour target.
  EXPECT_EQ(offscreen->width, 16u);
  // pixel() is to read the offscreen target this time, so the set's set-up is bound on the device
  // first. Its clear colour 0xff0000ff has red in the lowest byte and comes back as pure red.
  ASSERT_EQ(device->setRenderTargetSetup(offscreen->setup, 1), 0);
  EXPECT_EQ(pixel(8, 8), (KtGfxTestColour{255, 0, 0, 255}));
}

// Before start() a frame with an active overlay reduces to a clear to opaque black and the
// overlay's own calls. With an inactive overlay the frame leaves the screen alone.
TEST_P(RendererFrame, ANotStartedRendererWithAnOverlayClearsToOpaqueBlack) {
  make(kHead + "</pipeline>", {}, false);
  useScreen();
  // Red is painted and read back first, so the black that follows can come from the frame alone.
  // The screen is painted red again for the second half.
  const uint32_t red = 0xff0000ffu;
  ASSERT_EQ(device->clear(kGfxClearColour, &red, 1.0f, 0), 0);
  ASSERT_EQ(pixel(1, 1), (KtGfxTestColour{255, 0, 0, 255}));
  renderer->renderFrame(0.016, 0.016);
  EXPECT_EQ(pixel(1, 1), (KtGfxTestColour{0, 0, 0, 255}));
  EXPECT_EQ(overlay.prepared, 1);
  EXPECT_EQ(overlay.overlays, 1);
  overlay.active = false;
  ASSERT_EQ(device->clear(kGfxClearColour, &red, 1.0f, 0), 0);
  renderer->renderFrame(0.016, 0.016);
  EXPECT_EQ(pixel(1, 1), (KtGfxTestColour{255, 0, 0, 255})) << "without an active overlay nothing is cleared";
}

// The renderer is not started, as the cases exercise just the script reader. Each pairs a document
// with its error code and a piece of the message, which tells apart cases with the same code: a
// rect of three numbers is a bad number, and one of five has "more than 4".
TEST_P(RendererFrame, ThePipelineScriptRefusesMalformedDocuments) {
  make(kHead + "</pipeline>", {}, false);
  struct Case {
    const char* text;
    KtErrorCode code;
    const char* logged;
  };
  const Case cases[] = {
      {"<scenes/>", KtErr::kMalformed, "root is not"},
      {"<pipeline><scene/></pipeline>", KtErr::kMalformed, "without a name"},
      {"<pipeline><camera name=\"x\" fov=\"wide\"/></pipeline>", KtErr::kBadNumber, "bad number"},
      {"<pipeline><viewport name=\"v\" rect=\"0 0 1\"/></pipeline>", KtErr::kBadNumber, "bad number"},
      {"<pipeline><viewport name=\"w\" rect=\"0 0 1 1 1\"/></pipeline>", KtErr::kBadNumber, "more than 4"},
      {"<pipeline><scene name=\"s\" sortMode=\"Sideways\"/></pipeline>", KtErr::kOutOfDomain, "sorts by unknown"},
      {"<pipeline><group name=\"g\" region=\"none\"/></pipeline>", KtErr::kNotFound, "no declared region"},
      {"<pipeline><camera name=\"f\" fov=\"-5\"/></pipeline>", KtErr::kInvalid, "perspective fov"},
      {"<pipeline><scene name=\"r\" rebind=\"-1\"/></pipeline>", KtErr::kBadNumber, "bad rebind"},
      {"<pipeline><lamp name=\"x\"/></pipeline>", KtErr::kOutOfDomain, "unknown element"},
      {"<pipeline><scene name=\"c\" clear=\"colour4\"/></pipeline>", KtErr::kOutOfDomain, "clears unknown"},
      {"<pipeline><target name=\"t\" kind=\"4d\"/></pipeline>", KtErr::kOutOfDomain, "unknown kind"},
      {"<pipeline><target name=\"t\" kind=\"2d\" width=\"99999\" height=\"4\"/></pipeline>", KtErr::kOutOfDomain,
       "larger than"},
      {"<pipeline><scene name=\"l\" layers=\"a b c d e\"/></pipeline>", KtErr::kOutOfDomain, "too long"},
      {"<pipeline><scene", KtErr::kMalformed, "no document"},
      {"<pipeline><postProcess name=\"pp\"><pass/></postProcess></pipeline>", KtErr::kMalformed, "named <pass>"},
      {"<pipeline><postProcess name=\"pp\"><step name=\"a\"/></postProcess></pipeline>", KtErr::kMalformed,
       "named <pass>"},
  };
  for (const Case& c : cases) {
    // A new log for each case keeps a message from an earlier document from satisfying this one.
    KtCaptureLog log;
    KtRenderPipelineScript run(*renderer->getPipeline(), *renderer->getParameterScopeManager(), &general);
    EXPECT_EQ(run.run(c.text, uint32_t(std::strlen(c.text))), c.code) << c.text;
    EXPECT_TRUE(log.contains(c.logged)) << c.text << ": " << log.text();
  }
}

// GoogleTest expands the parameterised tests when the program starts, not at this line, so the
// tests defined further down run with this parameter too.
INSTANTIATE_TEST_SUITE_P(Es3, RendererFrame, ::testing::Values(3), ktGfxEsName);

TEST_P(RendererFrame, ScenesAreLitByTheLightPluginsSunOrItsDefault) {
  make(kHead + R"(
  <scene name="plain" camera="c0" poi="p1" targetSet="screen" layers="main"/>
</pipeline>)");
  // A light pointing along +x, pure red and of intensity 2 differs from the default in all the
  // values checked below, so the two cannot be confused.
  const KtKeyDirLightParams values{{1.0f, 0.0f, 0.0f, 0.0f}, 0xFF0000FFu, 0, 2.0f, 0.0f, 1, 0, 0, {}};
  auto sun = std::make_unique<KtRenderLight>(renderer->channel(), KtRnLightDescription{});
  sun->setDirectionalParams(&values, sizeof(values));
  // The second light is not directional and must not be taken as the sun. It is a local of the
  // test and therefore gone before TearDown() resets the renderer whose channel it uses.
  KtRnLightDescription spot;
  spot.creationType = 2;
  KtRenderLight lamp(renderer->channel(), spot);
  // The lights reach the renderer through its command channel. Without this step the frame would
  // not know them yet.
  renderer->processCommands();
  renderer->renderFrame(0.016, 0.016);
  KtRnDirectionalLight light = renderer->sceneLight();
  EXPECT_EQ(light.direction[0], 1.0f);
  EXPECT_EQ(light.colour[0], 1.0f);
  EXPECT_EQ(light.colour[1], 0.0f);
  EXPECT_EQ(light.intensity, 2.0f);
  const KtRendererFrameStatistics::Scene& scene = renderer->frameStatistics().scenes[0];
  EXPECT_TRUE(scene.sun);
  // Two lights exist but one is counted: the sun is reported by its own flag and not among the
  // scene's lights.
  EXPECT_EQ(scene.lights, 1u);
  sun.reset();
  // Destroying the sun is a command too, so the default light returns once the commands are
  // processed, without another frame: straight down, white, intensity 1.
  renderer->processCommands();
  light = renderer->sceneLight();
  EXPECT_EQ(light.direction[1], -1.0f);
  EXPECT_EQ(light.colour[1], 1.0f);
  EXPECT_EQ(light.intensity, 1.0f);
}

namespace {
// The first constant-block command of that id in a scene's set-up stream, and its bytes. The
// frame's end rewinds the stream; what it wrote is still there.
const uint8_t* constantBlockIn(const KtRnSceneCommandBuffer& setup, uint16_t id, uint32_t size) {
  // The rewound stream no longer tells how much was written, so the search covers the capacity, at
  // most its first 8192 bytes.
  const uint32_t written = setup.capacity < 8192 ? setup.capacity : 8192;
  // Steps by four bytes without knowing how long the commands are, so a position counts just when
  // id, size and a non-null pointer all agree. The loop's bound keeps the whole command inside the
  // searched range.
  for (uint32_t at = 0; at + sizeof(KtRnConstantBlockCommand) <= written; at += 4) {
    KtRnConstantBlockCommand c;
    std::memcpy(&c, setup.base + at, sizeof(c));
    // The bytes start at the first multiple of 16 that is at least 16 past the command: a command
    // at 20 has them at 48, one at 16 has them at 32.
    if (c.command == id && c.size == size && c.pointer() != nullptr) return setup.base + ((at + 16 + 15) & ~15u);
  }
  return nullptr;
}
} // namespace

// A cascade from the scene settings: its camera is fitted before its view takes the matrices,
// the receiving scene's set-up carries the device's blocks with the fitted view-projection, and
// "toggleShadow" sends a depth range of 0 (the receivers read no map).
TEST_P(RendererFrame, TheCascadeIsFittedBeforeItsViewAndTheReceiverGetsItsBlocks) {
  make(kHead + R"(
  <camera name="shadowCamera0" ortho="-1 1 1 -1"/>
  <target name="shadowCascade0_depth" kind="depthTexture" width="64" height="64" shaderSymbol="s_shadowCascade0"/>
  <targetSet name="shadowCascade0_rtSet" depth="shadowCascade0_depth"/>
  <scene name="cascade" camera="shadowCamera0" poi="c0" targetSet="shadowCascade0_rtSet" layers="shadow"/>
  <scene name="main" camera="c0" poi="c0" targetSet="screen" layers="main" sceneMask="MAIN_SCENE"/>
</pipeline>)", {}, false);
  // The settings are applied between make() and start(), because start() ties the map to the
  // target and target set declared in the script. The item is filled as raw bytes: the size of 64
  // by 64 at offset 0 and the width of 40 at offset 8.
  KtSceneSettings scene;
  scene.count28 = 1;
  const uint16_t size[2] = {64, 64};
  const float across = 40.0f;
  std::memcpy(scene.items28[0], size, sizeof(size));
  std::memcpy(scene.items28[0] + 8, &across, sizeof(across));
  renderer->applySceneSettings(scene);
  ASSERT_EQ(renderer->start(), 0);
  KtRnShadowSystem* shadows = renderer->getShadowSystem();
  ASSERT_NE(shadows->map(0), nullptr) << "bound to its target and set";
  renderer->renderFrame(0.016, 0.016);
  const KtRenderPipelineCamera* eye = renderer->getPipeline()->findCamera("c0");
  const KtRnShadowReceiverScene* receiver = shadows->receiverOf(eye);
  ASSERT_NE(receiver, nullptr);
  const KtMatrix4& fitted = receiver->collector.vertex.viewProjection[0];
  // The cascade is declared first, so its view is request 0, and the main scene's is request 1.
  ASSERT_EQ(participant.requests.size(), 2u);
  bool viewTookTheFit = true;
  // Compares all sixteen elements with a small tolerance, walking a column's four floats from its
  // x.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      viewTookTheFit = viewTookTheFit && std::fabs((&participant.requests[0].viewProjection.col[c].x)[r] -
                                                   (&fitted.col[c].x)[r]) < 1e-5f;
  EXPECT_TRUE(viewTookTheFit) << "the shadow view culls with this frame's fit";
  ASSERT_NE(receiver->blocks[0], nullptr) << "the device's vertex block";
  ASSERT_NE(receiver->blocks[1], nullptr) << "the device's pixel block";
  const uint8_t* vertex = constantBlockIn(sceneNamed("main")->setup, 51, 320);
  const uint8_t* pixel = constantBlockIn(sceneNamed("main")->setup, 50, 128);
  ASSERT_NE(vertex, nullptr);
  ASSERT_NE(pixel, nullptr);
  EXPECT_EQ(std::memcmp(vertex, &fitted, sizeof(fitted)), 0);
  float depth[4];
  // The pixel block has a vector at byte 64 whose last element is the depth range: above 0 while
  // there is a map to read, 0 when shadows are switched off.
  std::memcpy(depth, pixel + 64, sizeof(depth));
  EXPECT_GT(depth[3], 0.0f) << "the map's depth range";
  EXPECT_EQ(constantBlockIn(sceneNamed("cascade")->setup, 51, 320), nullptr) << "the map's scene receives nothing";

  KtRnDebugOptions& options = renderer->getDebugOptions();
  // The option is added only if it is not there yet, so the test holds whichever side declares it.
  if (options.find("toggleShadow") == nullptr) {
    ASSERT_EQ(options.addBool("toggleShadow", "", "", true), 0);
  }
  options.find("toggleShadow")->value = 1;
  renderer->renderFrame(0.016, 0.016);
  // The second frame wrote the stream anew, so the block is searched for again and not read
  // through the old pointer.
  pixel = constantBlockIn(sceneNamed("main")->setup, 50, 128);
  ASSERT_NE(pixel, nullptr);
  std::memcpy(depth, pixel + 64, sizeof(depth));
  EXPECT_EQ(depth[3], 0.0f) << "switched off: no map to read";
}
