// The viewport manager: layouts, the external display, the per-frame camera hand-off and the
// event nodes that drive it.
#include "world/render/kt_render_fixture.h"

#include "base/app/kt_frame_time.h"
#include "base/text/kt_hash.h"
#include "physics/components/kt_physics_debug_renderer.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "support/kt_capture_log.h"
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

class Viewports : public KtRenderTest {
protected:
  Viewports() {
    KtRenderComponentFactories::unregisterAll(&defs);
    KtRendererModule::Setup setup;
    setup.pool = &pool();
    setup.recordCommands = true;
    EXPECT_EQ(renderer.initialiseWith(setup), 0);
    EXPECT_EQ(manager.initialiseWith(&pool(), &renderer, &frameSync, &physics, &nodes), 0);
  }
  ~Viewports() override {
    (void)manager.shutdown();
    (void)renderer.shutdown();
  }
  KtRenderCommandRecorder& rc() { return *renderer.getRecorder(); }
  // The scene lists the renderer was handed, in order (a list handed twice running shows once).
  std::vector<std::string> sceneLists() {
    frame();
    return handed;
  }
  void frame() {
    ASSERT_EQ(renderer.updateStep(KtFrameTime{}), 0);
    const std::string now = renderer.getRenderer()->sceneList();
    if (!now.empty() && (handed.empty() || handed.back() != now)) handed.push_back(now);
  }

  std::vector<std::string> handed;

  KtRendererModule renderer;
  KtRendererFrameSyncModule frameSync;
  KtPhysicsDebugRenderer physics;
  KtEventNodeRegistry nodes;
  KtViewportManagerModule manager;
};

TEST_F(Viewports, TheFiveLayoutsHaveTheirCamerasAndRectangles) {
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
    manager.setLayout(c.layout);
    EXPECT_EQ(manager.getLayout(), c.layout);
    ASSERT_EQ(manager.getViewportCount(), c.count) << c.layout;
    if (c.count == 0) continue;
    const KtViewport* v = manager.getViewport(c.index);
    EXPECT_STREQ(v->camera, c.camera) << c.layout;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v->rect[k], c.rect[k]) << c.layout << " " << k;
    EXPECT_EQ(v->lens.farClip, 1000.0f);
    EXPECT_EQ(v->rotation.w, 1.0f);
  }
  EXPECT_EQ((sceneLists()), (std::vector<std::string>{"split4"})) << "the last list handed before layout 5";
}

TEST_F(Viewports, LayoutOneWithoutADisplayIsFullscreenAndTheSameLayoutTwiceDoesNothing) {
  manager.setLayout(1);
  EXPECT_EQ(manager.getLayout(), 0u);
  EXPECT_EQ(manager.getViewportCount(), 1u);
  manager.setLayout(4);
  manager.getViewport(0)->rect[0] = 0.25f;
  manager.setLayout(4);
  EXPECT_EQ(manager.getViewport(0)->rect[0], 0.25f) << "records untouched";
  EXPECT_EQ((sceneLists()), (std::vector<std::string>{"split4"})) << "one renderer call for layout 4";
}

TEST_F(Viewports, AnExternalDisplaySwitchesSingleViewsAndIsOnlyRecordedDuringASplit) {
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
  manager.setLayout(0);
  EXPECT_EQ(manager.getLayout(), 1u);
  EXPECT_EQ((sceneLists()),
            (std::vector<std::string>{"fullscreen", "msaa_secondary", "fullscreen", "splith", "msaa_secondary"}));
}

TEST_F(Viewports, EachUpdatePostsOneCameraPerViewportAndTheViewProjection) {
  KtRenderPipeline& pipeline = *renderer.getRenderer()->getPipeline();
  const char* names[] = {"camera0", "camera1", "camera2", "camera3"};
  for (const char* name : names) ASSERT_NE(pipeline.addCamera(name), nullptr);
  manager.setLayout(4);
  for (uint32_t i = 0; i < 4; ++i) manager.getViewport(i)->position = KtVector4{1.0f + float(i), 2, 3, 0};
  ASSERT_EQ(manager.updateStep(KtFrameTime{}), 0);
  renderer.getRenderer()->synchronise();
  for (uint32_t i = 0; i < 4; ++i) {
    const KtRnPipelineCamera* camera = pipeline.findCamera(names[i]);
    EXPECT_EQ(camera->transform.col[3].x, 1.0f + float(i)) << "each bind retargets the transform after it";
    EXPECT_NEAR(camera->fov, 2.0 * std::atan(0.5) * 180.0 / 3.14159265358979, 1e-3);
    EXPECT_EQ(camera->farClip, 1000.0f);
  }
  EXPECT_TRUE(physics.isCameraSet());
  EXPECT_EQ(physics.getView().viewer.x, 4.0f) << "the last viewport's position";
  EXPECT_TRUE(physics.getView().changed);
  // the view-projection maps the camera's own position to the origin of clip space's x and y
  const KtMatrix4& vp = frameSync.getViewProjection();
  EXPECT_EQ(std::memcmp(&vp, &physics.getView().viewProjection, sizeof(vp)), 0);
  KtVector4 eyeAhead{4, 2, 3 - 5.0f, 1};
  KtMatrix4::transformVector4(eyeAhead, vp, eyeAhead);
  EXPECT_NEAR(eyeAhead.x / eyeAhead.w, 0.0f, 1e-5);
  EXPECT_NEAR(eyeAhead.y / eyeAhead.w, 0.0f, 1e-5);
}

TEST_F(Viewports, SplitscreenAndViewportNodesRunFromTheirData) {
  ASSERT_NE(nodes.find("Splitscreen"), nullptr);
  KtEventNode* node = nodes.find("Splitscreen")->createNode();
  ASSERT_NE(node, nullptr);
  int32_t data[4] = {0, 3, 0, 0};
  KtEventNodeSetup setup;
  setup.addInput("Activate");
  setup.addOutput("Out", 7);
  setup.addData("Mode", 4);
  setup.setInstanceData(reinterpret_cast<uint8_t*>(data));
  ASSERT_EQ(node->bind(setup), 0);
  KtEventSignalContext context;
  setup.signal(KtHash::djb2("Activate"), context);
  EXPECT_EQ(manager.getLayout(), 3u);
  ASSERT_EQ(context.firedCount(), 1u);
  EXPECT_EQ(context.fired(0), 7);
  data[1] = 9;
  setup.signal(KtHash::djb2("Activate"), context);
  EXPECT_EQ(manager.getLayout(), 3u) << "6 and above are ignored";
  nodes.find("Splitscreen")->destroyNode(node);

  struct Assigned {
    std::string camera;
    int32_t viewport = -1;
    KtErrorCode assign(const char* c, int32_t v) {
      camera = c;
      viewport = v;
      return 0;
    }
  } assigned;
  ASSERT_EQ(KtViewportEventNode::registerNodeType(&nodes, &pool(),
                                                  KtViewportEventNode::Assign::fromMember(&assigned, &Assigned::assign)),
            0);
  KtEventNode* viewportNode = nodes.find("Viewport")->createNode();
  KtEventNodeSetup withoutCamera;
  withoutCamera.addInput("Activate");
  withoutCamera.addData("Viewport", 0);
  withoutCamera.setInstanceData(reinterpret_cast<uint8_t*>(data));
  ASSERT_EQ(viewportNode->bind(withoutCamera), 0);
  withoutCamera.signal(KtHash::djb2("Activate"), context);
  EXPECT_EQ(assigned.viewport, -1) << "no Camera variable: never called";
  struct {
    int32_t viewport = 2;
    char camera[16] = "Kart_01_cam";
  } vars;
  KtEventNodeSetup full;
  full.addInput("Activate");
  full.addData("Viewport", 0);
  full.addData("Camera", 4);
  full.setInstanceData(reinterpret_cast<uint8_t*>(&vars));
  ASSERT_EQ(viewportNode->bind(full), 0);
  full.signal(KtHash::djb2("Activate"), context);
  EXPECT_EQ(assigned.viewport, 2);
  EXPECT_EQ(assigned.camera, "Kart_01_cam");
  nodes.find("Viewport")->destroyNode(viewportNode);
}

TEST(EventNodeRegistry, IsFullAtTwentyEightTypes) {
  struct Factory : KtEventNodeFactory {
    explicit Factory(const char* name) : KtEventNodeFactory(name) {}
    KtEventNode* createNode() override { return nullptr; }
    void destroyNode(KtEventNode*) override {}
  };
  KtEventNodeRegistry registry;
  std::vector<std::unique_ptr<Factory>> factories;
  KtCaptureLog log;
  for (int i = 0; i < 29; ++i) {
    factories.push_back(std::make_unique<Factory>(("type" + std::to_string(i)).c_str()));
    EXPECT_EQ(registry.registerFactory(factories.back().get(), nullptr), i < 28 ? 0 : KtErr::kNoRoom) << i;
  }
  EXPECT_EQ(registry.registerFactory(factories[0].get(), nullptr), KtErr::kAlreadyExists);
}
} // namespace
