// The viewport manager: layouts, the external display, the per-frame camera hand-off and the
// event nodes that drive it.
#include "world/render/kt_render_fixture.h"

#include "base/app/kt_frame_time.h"
#include "base/text/kt_hash.h"
#include "physics/debug/kt_physics_debug_renderer.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "support/kt_capture_log.h"
#include "support/kt_test_event_graph.h"
#include "world/camera/kt_viewport_manager_module.h"
#include "world/kt_property_store.h"
#include "world/render/kt_render_component_factories.h"
#include "world/render/kt_renderer_frame_sync_module.h"
#include "world/render/kt_renderer_module.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_renderer.h"
#include "world/render/standin/kt_render_proxies.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives a viewport manager with a command-recording renderer module, and checks layouts, camera
// hand-off and event nodes. The renderer starts before the manager, which is handed the renderer,
// the frame-sync module, the physics view and the node registry when it is initialised. Tests
// change layouts or viewport records, step the renderer or the manager, and then read back scene
// lists, pipeline cameras or the physics view. Scene lists are sampled only when a frame is
// stepped, so a test that cares about a layout in between must call frame() before the next
// change.
class Viewports : public KtRenderTest {
protected:
  Viewports() {
    KtRenderComponentFactories::unregisterAll(&defs);
    KtRendererModule::Setup setup;
    setup.pool = &pool();
    setup.recordCommands = true;
    // EXPECT and not ASSERT: a fatal assertion returns from the function, which a constructor does
    // not allow.
    EXPECT_EQ(renderer.initialiseWith(setup), 0);
    EXPECT_EQ(manager.initialiseWith(&pool(), &renderer, &frameSync, &physics, &nodes), 0);
  }
  // Undoes the constructor in reverse: the manager was given the renderer's address, so it stops
  // while the renderer is still running.
  ~Viewports() override {
    (void)manager.shutdown();
    (void)renderer.shutdown();
  }
  KtRenderCommandRecorder& rc() { return *renderer.getRecorder(); }
  // The scene lists the renderer was handed, in order (a list handed twice running shows once).
  std::vector<std::string> sceneLists() {
    // Steps one more frame first, so that a layout set since the last frame() is in the result.
    frame();
    return handed;
  }
  void frame() {
    // A failure here leaves frame() only; the calling test runs on.
    ASSERT_EQ(renderer.updateStep(KtFrameTime{}), 0);
    const std::string now = renderer.getRenderer()->sceneList();
    // Only the last entry is compared, so a list that comes back later is added again: fullscreen,
    // msaa_secondary, fullscreen gives three entries.
    if (!now.empty() && (handed.empty() || handed.back() != now)) handed.push_back(now);
  }

  std::vector<std::string> handed;

  KtRendererModule renderer;
  KtRendererFrameSyncModule frameSync;
  KtPhysicsDebugRenderer physics;
  KtEventNodeRegistry nodes{&pool()};
  // Declared last and so destroyed first, while the objects whose addresses it was given still
  // exist.
  KtViewportManagerModule manager;
};

TEST_F(Viewports, TheFiveLayoutsHaveTheirCamerasAndRectangles) {
  // Each row names one viewport to sample. A rectangle is an offset followed by a size: {0.5, 0,
  // 0.5, 1} starts halfway across and is half as wide and full height. Layout 1 has no row because
  // it needs an external display.
  const struct {
    uint32_t layout;
    uint32_t count;
    uint32_t index;
    const char* camera;
    float rect[4];
  } cases[] = {
      {0, 1, 0, "camera0", {0, 0, 1, 1}},         {2, 2, 0, "camera0", {0, 0.5f, 1, 0.5f}},
      {3, 2, 1, "camera1", {0.5f, 0, 0.5f, 1}},   {4, 4, 1, "camera1", {0.5f, 0.5f, 0.5f, 0.5f}},
      {4, 4, 3, "camera3", {0.5f, 0, 0.5f, 0.5f}}, {5, 0, 0, "", {}},
  };
  for (const auto& c : cases) {
    // Takes effect at once: the layout and the viewport count are read back without a frame in
    // between.
    manager.setLayout(c.layout);
    EXPECT_EQ(manager.getLayout(), c.layout);
    ASSERT_EQ(manager.getViewportCount(), c.count) << c.layout;
    // Layout 5 has no viewports, so there is no record to look at.
    if (c.count == 0) continue;
    const KtViewport* v = manager.getViewport(c.index);
    EXPECT_STREQ(v->camera, c.camera) << c.layout;
    // Exact comparison works because 0, 0.5 and 1 have exact float values.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v->rect[k], c.rect[k]) << c.layout << " " << k;
    EXPECT_EQ(v->lens.farClip, 1000.0f);
    EXPECT_EQ(v->rotation.w, 1.0f);
  }
  // The loop steps no frame, so layouts 0, 2 and 3 pass unseen. The single frame stepped here
  // finds the list of layout 4, because layout 5 puts no other in its place.
  EXPECT_EQ((sceneLists()), (std::vector<std::string>{"split4"})) << "the last list handed before layout 5";
}

TEST_F(Viewports, LayoutOneWithoutADisplayIsFullscreenAndTheSameLayoutTwiceDoesNothing) {
  manager.setLayout(1);
  EXPECT_EQ(manager.getLayout(), 0u);
  EXPECT_EQ(manager.getViewportCount(), 1u);
  manager.setLayout(4);
  // A mark in the live record: if the second setLayout(4) rebuilt the viewports, 0.25 would be
  // overwritten.
  manager.getViewport(0)->rect[0] = 0.25f;
  manager.setLayout(4);
  EXPECT_EQ(manager.getViewport(0)->rect[0], 0.25f) << "records untouched";
  EXPECT_EQ((sceneLists()), (std::vector<std::string>{"split4"})) << "one renderer call for layout 4";
}

TEST_F(Viewports, AnExternalDisplaySwitchesSingleViewsAndIsOnlyRecordedDuringASplit) {
  // Records the starting "fullscreen" list before the display changes it.
  frame();
  manager.onScreenChanged(1);
  frame();
  EXPECT_EQ(manager.getLayout(), 1u);
  ASSERT_EQ(manager.getViewportCount(), 2u);
  EXPECT_STREQ(manager.getViewport(1)->camera, "camera0Ex");
  EXPECT_EQ(manager.getViewport(1)->display, 1u);
  manager.onScreenChanged(0);
  frame();
  EXPECT_EQ(manager.getLayout(), 0u);
  manager.setLayout(2);
  frame();
  manager.onScreenChanged(1);
  EXPECT_EQ(manager.getLayout(), 2u) << "a split layout only records the display";
  // The display noted during the split counts now: asking for 0 gives 1, the single view with a
  // second viewport.
  manager.setLayout(0);
  EXPECT_EQ(manager.getLayout(), 1u);
  // The display change during layout 2 adds no entry of its own. The last "msaa_secondary" comes
  // from setLayout(0) and is picked up by the frame that sceneLists() steps.
  EXPECT_EQ((sceneLists()),
            (std::vector<std::string>{"fullscreen", "msaa_secondary", "fullscreen", "splith", "msaa_secondary"}));
}

// Without the frame-sync module no view-projection is worked out: the physics view keeps its
// own, while the render cameras are still posted.
TEST_F(Viewports, WithoutTheFrameSyncModuleThePhysicsViewIsLeftAlone) {
  KtViewportManagerModule lone;
  // A view of its own, so that no other manager can have set its camera.
  KtPhysicsDebugRenderer view;
  ASSERT_EQ(lone.initialiseWith(&pool(), &renderer, nullptr, &view, nullptr), 0);
  KtRenderPipeline& pipeline = *renderer.getRenderer()->getPipeline();
  ASSERT_NE(pipeline.createCamera("camera0"), nullptr);
  // No setLayout() is needed first: initialisation already leaves viewport 0 in place.
  lone.getViewport(0)->position = KtVector4{7, 2, 3, 0};
  ASSERT_EQ(lone.updateStep(KtFrameTime{}), 0);
  // The update only posts the camera; the pipeline's copy is read after the renderer has
  // synchronised.
  renderer.getRenderer()->synchronise();
  EXPECT_EQ(pipeline.findCamera("camera0")->world.col[3].x, 7.0f);
  EXPECT_FALSE(view.isCameraSet());
  EXPECT_EQ(lone.shutdown(), 0);
}

TEST_F(Viewports, EachUpdatePostsOneCameraPerViewportAndTheViewProjection) {
  KtRenderPipeline& pipeline = *renderer.getRenderer()->getPipeline();
  const char* names[] = {"camera0", "camera1", "camera2", "camera3"};
  // The cameras are looked up by name and dereferenced below, so they must exist in the pipeline
  // first.
  for (const char* name : names) ASSERT_NE(pipeline.createCamera(name), nullptr);
  manager.setLayout(4);
  // The x positions 1 to 4 differ, so a transform that landed on the wrong camera would show.
  for (uint32_t i = 0; i < 4; ++i) manager.getViewport(i)->position = KtVector4{1.0f + float(i), 2, 3, 0};
  ASSERT_EQ(manager.updateStep(KtFrameTime{}), 0);
  renderer.getRenderer()->synchronise();
  for (uint32_t i = 0; i < 4; ++i) {
    const KtRenderPipelineCamera* camera = pipeline.findCamera(names[i]);
    EXPECT_EQ(camera->world.col[3].x, 1.0f + float(i)) << "each bind retargets the transform after it";
    // The full angle in degrees for a half-angle tangent of 0.5: 2 * 26.565 = 53.13.
    EXPECT_NEAR(camera->fov, 2.0 * std::atan(0.5) * 180.0 / 3.14159265358979, 1e-3);
    EXPECT_EQ(camera->far, 1000.0f);
  }
  EXPECT_TRUE(physics.isCameraSet());
  EXPECT_EQ(physics.getView().viewer.x, 4.0f) << "the last viewport's position";
  EXPECT_TRUE(physics.getView().changed);
  // the view-projection maps the camera's own position to the origin of clip space's x and y
  const KtMatrix4& vp = frameSync.getViewProjection();
  // Compared byte for byte: the physics view must hold the very same matrix, not one worked out
  // again with other rounding.
  EXPECT_EQ(std::memcmp(&vp, &physics.getView().viewProjection, sizeof(vp)), 0);
  // The last viewport sits at (4, 2, 3), so this point, (4, 2, -2), lies five units ahead of it
  // along -z. At the eye itself a perspective w would be 0 and the divisions below would fail.
  KtVector4 eyeAhead{4, 2, 3 - 5.0f, 1};
  KtMatrix4::transformVector4(eyeAhead, vp, eyeAhead);
  EXPECT_NEAR(eyeAhead.x / eyeAhead.w, 0.0f, 1e-5);
  EXPECT_NEAR(eyeAhead.y / eyeAhead.w, 0.0f, 1e-5);
}

// Both nodes run in a graph: a pulse node's output reaches their "Activate" through the
// connection table, and their "Out" goes on to a counting node.
class Pulse : public KtEventNode {
public:
  const char* getType() const override { return "Pulse"; }
  // Nothing to bind: the test fires this node's output itself through the graph's context.
  KtErrorCode bind(KtEventNodeSetup&) override { return 0; }
};

class Counter : public KtEventNode {
public:
  const char* getType() const override { return "Counter"; }
  KtErrorCode bind(KtEventNodeSetup& setup) override {
    (void)setup.bindInput(KtHash::djb2("In"), KtEventInputHandler::fromMember(this, &Counter::onIn));
    return 0;
  }
  void onIn(KtEventSignalContext*, uint32_t) { ++hits; }
  // Static because the factory creates the node and the test holds no pointer to it; the test must
  // therefore reset it.
  static inline int hits = 0;
};

TEST_F(Viewports, SplitscreenAndViewportNodesRunFromTheirGraphData) {
  struct Assigned {
    std::string camera;
    int32_t viewport = -1;
    int calls = 0;
    KtErrorCode assign(const char* c, int32_t v) {
      camera = c;
      viewport = v;
      ++calls;
      return 0;
    }
  } assigned;
  // The manager was given this registry in the fixture, so its node type is already there. The
  // Viewport type needs a callback to assign cameras and is registered by hand.
  ASSERT_NE(nodes.findFactory("Splitscreen"), nullptr);
  ASSERT_EQ(KtViewportEventNode::registerNodeType(&nodes, &pool(),
                                                  KtViewportEventNode::Assign::fromMember(&assigned, &Assigned::assign)),
            0);
  KtEventNodeFactoryOf<Pulse> pulseFactory{"Pulse"};
  KtEventNodeFactoryOf<Counter> counterFactory{"Counter"};
  ASSERT_EQ(nodes.registerFactory(&pulseFactory, &pool()), 0);
  ASSERT_EQ(nodes.registerFactory(&counterFactory, &pool()), 0);
  Counter::hits = 0;
  KtEventGraphBuilder b;
  // The handle is kept so that the variable can be changed in the running graph later.
  const int32_t mode = b.variable("mode", "int", "3");
  b.variable("viewport", "int", "2");
  // "Kart_01_cam" as the id's two 64-bit numbers, each first byte lowest
  b.variable("camera", "objectid", "5f31305f7472614b00000000006d6163");
  for (const char* label : {"pulse", "split", "view", "blind", "count"})
    b.node(label, std::string(label) == "pulse" ? "Pulse" : std::string(label) == "split" ? "Splitscreen"
                  : std::string(label) == "count" ? "Counter" : "Viewport");
  b.data("split", "Mode", "mode");
  b.data("view", "Viewport", "viewport");
  b.data("view", "Camera", "camera");
  b.data("blind", "Viewport", "viewport");  // no Camera: never calls the camera system
  b.wire("pulse", "Out", "split", "Activate");  // output id 0
  b.wire("pulse", "Out", "view", "Activate");
  b.wire("pulse", "Out", "blind", "Activate");
  // Only "split" and "view" are wired to the counter, so each pulse should add two hits.
  b.wire("split", "Out", "count", "In");
  b.wire("view", "Out", "count", "In");
  KtEventGraphManager graphs(&pool());
  KtTestEventGraph g(b, &nodes, graphs);
  ASSERT_EQ(g.code, 0);
  ASSERT_NE(g.instance, nullptr);
  KtEventSignalContext& context = g.instance->getContext();
  ASSERT_EQ(context.fireOutput(0), 0);
  EXPECT_EQ(g.propagate(), 0);
  EXPECT_EQ(manager.getLayout(), 3u);
  // Two Viewport nodes were activated, but only the one with a Camera made the call.
  EXPECT_EQ(assigned.calls, 1);
  EXPECT_EQ(assigned.viewport, 2);
  EXPECT_EQ(assigned.camera, "Kart_01_cam");
  EXPECT_EQ(Counter::hits, 2);
  const int32_t tooHigh = 9;
  // Overwrites the 3 in the instance's own data, so the second pulse shows that the node reads its
  // variable at each activation.
  std::memcpy(g.data(mode), &tooHigh, 4);
  ASSERT_EQ(context.fireOutput(0), 0);
  EXPECT_EQ(g.propagate(), 0);
  EXPECT_EQ(manager.getLayout(), 3u) << "6 and above are ignored";
  // The Splitscreen node still fires "Out" when it ignores the mode: 2 hits before and 2 now.
  EXPECT_EQ(Counter::hits, 4);
}
} // namespace
