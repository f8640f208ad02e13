// Shadows on the real device: a box above a floor under a tilted sun. The shadow system fits
// cascade 0's camera, the box is drawn into the map with the project's caster shader, and the
// floor, seen from above, reads the map with the receiver shader; the frame reads back like a
// small golden image, with a depth cascade and with a pre-filtered linear one.
#include "render/shadows/kt_rn_shadow_system.h"

#include "base/core/memory/kt_memory_heap.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_post_process_manager.h"
#include "render/kt_rn_resource_pack.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_resource_set.h"
#include "render/kt_test_model_frame.h"
#include "render/shadows/kt_rn_device_shadow_services.h"
#include "render/shadows/kt_shadow_device_services.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using K = KtShadowMapSettings;

// Six vertices, two triangles, of the rectangle [x0, x1] x [z0, z1] at height y.
void rectangle(std::vector<float>& out, float x0, float x1, float z0, float z1, float y) {
  const float corners[6][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z0}, {x1, z1}, {x0, z1}};
  for (const auto& c : corners) out.insert(out.end(), {c[0], y, c[1]});
}

// The box [-1, 1] x [1.5, 2] x [-1, 1]: its top and bottom and four sides.
std::vector<float> box() {
  std::vector<float> v;
  rectangle(v, -1, 1, -1, 1, 2.0f);
  rectangle(v, -1, 1, -1, 1, 1.5f);
  const float side[4][4] = {{-1, -1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1}, {-1, 1, -1, -1}};
  for (const auto& s : side) {
    const float quad[6][3] = {{s[0], 1.5f, s[1]}, {s[2], 1.5f, s[3]}, {s[2], 2.0f, s[3]},
                              {s[0], 1.5f, s[1]}, {s[2], 2.0f, s[3]}, {s[0], 2.0f, s[1]}};
    for (const auto& p : quad) v.insert(v.end(), {p[0], p[1], p[2]});
  }
  return v;
}

// Straight down on the floor: world x over [-4, 4] across, z over [-3, 3] up the screen.
KtMatrix4 topDown() {
  KtMatrix4 m;
  m.col[0] = {0.25f, 0.0f, 0.0f, 0.0f};
  m.col[1] = {0.0f, 0.0f, -0.1f, 0.0f};
  m.col[2] = {0.0f, 1.0f / 3.0f, 0.0f, 0.0f};
  return m;
}

struct Buffer {
  Buffer(KtGfx& device, const std::vector<float>& xyz) : device(device), count(uint32_t(xyz.size() / 3)) {
    KtGfxVertexBufferDesc desc;
    desc.byteSize = uint32_t(xyz.size() * sizeof(float));
    KtGfxInitialData data;
    data.data = xyz.data();
    buffer = device.createVertexBuffer(&desc, &data);
  }
  ~Buffer() { (void)device.destroyVertexBuffer(buffer); }
  void draw() {
    ASSERT_EQ(device.setVertexBuffer(0, buffer, 12, 0), 0);
    ASSERT_EQ(device.draw(0, count / 3), 0);
  }
  KtGfx& device;
  uint32_t count;
  KtGfxVertexBuffer* buffer = nullptr;
};

class ShadowDevice : public GfxDevice {
protected:
  void SetUp() override {
    GfxDevice::SetUp();
    general = std::make_unique<KtFailingPool>(KtMemorySystem::getDefault());
    owner = std::make_unique<KtRnPostProcessManager>(general.get());
    pipeline = std::make_unique<KtRenderPipeline>(general.get(), general.get(), device, 0u, 512u, &names, owner.get());
    services = std::make_unique<KtShadowDeviceServices>(*device);
    services->parameters = {"s_shadowCascade0"};
    system = std::make_unique<KtRnShadowSystem>(general.get(), services.get(), nullptr);
    system->setLayerMasks(kReceiver, 0);
  }
  void TearDown() override {
    system.reset();
    services.reset();
    if (pipeline != nullptr) pipeline->releaseGraphics();
    pipeline.reset();
    owner.reset();
    if (general) {
      EXPECT_EQ(general->liveBlocks(), 0u);
    }
    general.reset();
    GfxDevice::TearDown();
  }

  KtRenderTarget* target(const char* name, int32_t kind, uint32_t size, uint32_t format = 0) {
    KtRenderTarget* made = pipeline->createRenderTarget(name);
    KtRenderPipeline::setRenderTargetDescription(made, kind, size, size, 1, format, 1, 1, "", 0);
    return made;
  }
  KtRenderTargetSet* set(const char* name, KtRenderTarget* colour, KtRenderTarget* depth) {
    KtRenderTargetSet* made = pipeline->createRenderTargetSet(name);
    if (colour != nullptr) KtRenderPipeline::setSetColour(made, colour, 0, 0);
    if (depth != nullptr) KtRenderPipeline::setSetDepth(made, depth, 0);
    return made;
  }
  KtRenderPipelineScene* scene(const char* name, const char* camera, uint32_t flags, KtRenderTargetSet* targets) {
    KtRenderPipelineSceneList* list = pipeline->findSceneList("msaa");
    if (list == nullptr) list = pipeline->createSceneList("msaa");
    KtRenderPipelineScene* s = pipeline->createScene(name);
    KtRenderSceneDescription d;
    d.camera = pipeline->findCamera(camera) != nullptr ? pipeline->findCamera(camera) : pipeline->createCamera(camera);
    d.poi = pipeline->findCamera("camera0") != nullptr ? pipeline->findCamera("camera0")
                                                       : pipeline->createCamera("camera0");
    d.flagMask = flags;
    d.targetSet = targets;
    pipeline->setSceneDescription(s, d);
    KtRenderPipeline::insertSceneAfter(list, s, KtRenderPipeline::lastScene(list));
    return s;
  }
  // One cascade 8 units wide; the sun towards +x and up, at 45 degrees.
  void bind(uint32_t mapKind, uint32_t preFilter) {
    KtShadowSettings settings;
    settings.maps[0].kind = K::kCascade;
    settings.maps[0].mapKind = mapKind;
    settings.maps[0].preFilter = preFilter;
    settings.maps[0].precision = 0;
    settings.maps[0].width = settings.maps[0].height = 256;
    settings.maps[0].parameters[0] = 8.0f;
    ASSERT_EQ(system->setSettings(settings), 0);
    cascade = scene("cascade0", "shadowCamera0", 0, pipeline->findRenderTargetSet("shadowCascade0_rtSet"));
    scene("main", "camera0", kReceiver, nullptr);
    ASSERT_EQ(pipeline->finalise(), 0);
    ASSERT_EQ(system->bindPipeline(*pipeline), 0);
    ASSERT_NE(system->map(0), nullptr);
    system->frameInfo().bytes[1] = 1;
    const float s = std::sqrt(0.5f);
    system->frameInfo().direction[0] = s;
    system->frameInfo().direction[1] = s;
    system->frameInfo().direction[2] = 0.0f;
    system->frameMatrix().col[0] = {0.0f, 0.0f, 0.0f, 0.0f};
    system->beginFrame();
    system->prepareScene(*cascade);
  }
  // The box into the map's set, from the fitted shadow camera.
  void drawCaster(KtShadowTestShader& caster, Buffer& boxBuffer) {
    KtRnShadowMap* map = system->map(0);
    const KtRnShadowConstantCollector& c = system->receiverOf(pipeline->findCamera("camera0"))->collector;
    ASSERT_EQ(c.kinds[0], KtRnShadowConstantCollector::kOrtho);
    ASSERT_NE(map->set->setup, nullptr);
    ASSERT_EQ(device->setRenderTargetSetup(map->set->setup, 1), 0);
    ASSERT_EQ(device->setViewport(0, 0, 256, 256), 0);
    const uint32_t white = 0xffffffffu;
    ASSERT_EQ(device->clear(kGfxClearColour | kGfxClearDepth, &white, 1.0f, 0), 0);
    KtGfxDepthStencilDesc depth;
    KtGfxDepthStencilState* state = device->createDepthStencilState(&depth);
    ASSERT_EQ(device->setDepthStencilState(state, 0), 0);
    caster.bind();
    const KtMatrix4 identity;
    caster.set("g_instanceModel", &identity, 4);
    caster.set("g_shadowViewProjection", &c.vertex.viewProjection[0], 4);
    boxBuffer.draw();
    ASSERT_EQ(device->destroyDepthStencilState(state), 0);
  }
  // The floor grey, then the box's top red, both reading the map; golden: 6 rows x 8 columns of
  // one world unit each.
  void drawReceiversAndCompare(KtShadowTestShader& receiver, bool depthMap) {
    KtRnShadowMap* map = system->map(0);
    const KtRnShadowConstantCollector& c = system->receiverOf(pipeline->findCamera("camera0"))->collector;
    KtGfxDepthStencilState* state = nullptr;
    ASSERT_NO_FATAL_FAILURE(beginReceivers(state));
    receiver.bind();
    const int32_t unit = receiver.ps->findSampler("s_shadowCascade0");
    ASSERT_GE(unit, 0);
    const KtErrorCode bound =
        depthMap ? device->setPSRenderTargetDepth(unit, static_cast<KtGfxRenderTargetDepth*>(map->sampled->object))
                 : device->setPSRenderTarget2D(unit, static_cast<KtGfxRenderTarget2D*>(map->sampled->object));
    ASSERT_EQ(bound, 0);
    const KtMatrix4 identity, view = topDown();
    // 8-bit linear depth wants the wider bias: the box's underside is 1.06 units (0.017) above the floor
    const float params[4] = {depthMap ? 0.004f : 0.008f, 0.35f, 0.0f, 0.0f};
    receiver.set("g_instanceModel", &identity, 4);
    receiver.set("g_sceneViewProjection", &view, 4);
    receiver.set("g_clip2Depth0", &c.clipToDepth[0], 4);
    receiver.set("g_shadowParams", params, 1);
    // the sun at 45 degrees lays the box's shadow 1.5 to 2 units towards -x: x in [-3, -1] beside it
    const KtGfxTestColour L = kLit, S = kShade, B = kBox;
    const KtGfxTestColour golden[6][8] = {{L, L, L, L, L, L, L, L}, {L, L, L, L, L, L, L, L},
                                          {L, S, S, B, B, L, L, L}, {L, S, S, B, B, L, L, L},
                                          {L, L, L, L, L, L, L, L}, {L, L, L, L, L, L, L, L}};
    drawFloorAndBox(receiver, state, golden);
  }

  // The screen cleared grey with depth off, for the receivers drawn over it.
  void beginReceivers(KtGfxDepthStencilState*& state) {
    useScreen();
    ASSERT_EQ(device->setViewport(0, 0, kWidth, kHeight), 0);
    const uint32_t grey = ktGfxPackColour(64, 64, 64, 255);
    ASSERT_EQ(device->clear(kGfxClearColour | kGfxClearDepth, &grey, 1.0f, 0), 0);
    KtGfxDepthStencilDesc none;
    none.depthTest = 0;
    none.depthWrite = 0;
    state = device->createDepthStencilState(&none);
    ASSERT_EQ(device->setDepthStencilState(state, 0), 0);
  }

  // The lit floor, its shadow and the box's top as the receivers draw them.
  static constexpr KtGfxTestColour kLit{204, 204, 204, 255}, kShade{71, 71, 71, 255}, kBox{204, 26, 26, 255};

  // The floor, then the box's top 2 above it, drawn with the receiver (its other constants set);
  // the screen's 6 x 8 samples against golden.
  void drawFloorAndBox(KtShadowTestShader& receiver, KtGfxDepthStencilState* state, const KtGfxTestColour (&golden)[6][8]) {
    std::vector<float> floor, top;
    rectangle(floor, -4, 4, -3, 3, 0.0f);
    rectangle(top, -1, 1, -1, 1, 2.0f);
    Buffer floorBuffer(*device, floor), topBuffer(*device, top);
    const float floorColour[4] = {0.8f, 0.8f, 0.8f, 1.0f}, boxColour[4] = {0.8f, 0.1f, 0.1f, 1.0f};
    receiver.set("m_colour", floorColour, 1);
    floorBuffer.draw();
    receiver.set("m_colour", boxColour, 1);
    topBuffer.draw();
    ASSERT_EQ(device->present(), 0);
    ASSERT_EQ(device->destroyDepthStencilState(state), 0);
    KtTestModelFrame::expectGolden(*this, &golden[0][0], 6, 8, 8);
  }

  // The box into a 256 x 256 linear map, the map copied to a quarter, blurred across and down
  // into the sampled target through via, then the floor reads it.
  void preFilteredBox(KtRnShadowServices& via) {
    KtRenderTarget* colour = target("shadowCascade0_col", KtRenderTarget::k2D, 256);
    set("shadowCascade0_rtSet", colour,
        target("shadowCascade0_zbuf", KtRenderTarget::kDepthStencil, 256, kGfxFormatDepth16));
    KtRenderTarget* filtered = target("shadowCascade0_preFil", KtRenderTarget::k2D, 256);
    set("shadowCascade0_preFil_rtSet", filtered, nullptr);
    for (const char* inter : {"shadowInterm1_preFil", "shadowInterm2_preFil"})
      set((std::string(inter) + "_rtSet").c_str(), target(inter, KtRenderTarget::k2D, 64), nullptr);
    ASSERT_NO_FATAL_FAILURE(bind(K::kLinear, 1));
    KtRnShadowMap* map = system->map(0);
    ASSERT_NE(map->preFilter, nullptr);
    EXPECT_EQ(map->sampled, filtered);
    KtShadowTestShader caster(*device, ktShadowShaderText("shadow_caster.vsh"), ktShadowShaderText("shadow_caster.fsh"),
                              3);
    KtShadowTestShader receiver(*device, ktShadowShaderText("shadow_receiver.vsh"),
                                ktShadowShaderText("shadow_receiver.fsh"), 3);
    ASSERT_TRUE(caster.ready() && receiver.ready());
    Buffer boxBuffer(*device, box());
    ASSERT_NO_FATAL_FAILURE(drawCaster(caster, boxBuffer));
    map->preFilter->execute(via, map->target, map->sampledSet, 256, 256);
    drawReceiversAndCompare(receiver, false);
    EXPECT_EQ(device->gl().errors(), 0u);
  }

  static constexpr uint32_t kReceiver = 1, kSetup = 2;
  KtRenderNameTables names;
  std::unique_ptr<KtFailingPool> general;
  std::unique_ptr<KtRnPostProcessManager> owner;
  std::unique_ptr<KtRenderPipeline> pipeline;
  std::unique_ptr<KtShadowDeviceServices> services;
  std::unique_ptr<KtRnShadowSystem> system;
  KtRenderPipelineScene* cascade = nullptr;
};

TEST_P(ShadowDevice, TheProjectsShadowShadersCompile) {
  for (const char* name : {"shadow_mask", "preFilterLinCopy", "preFilterGaussH", "preFilterGaussV"}) {
    void* shader = services->acquireShader(name);
    ASSERT_NE(shader, nullptr) << name;
    services->releaseShader(shader);
  }
  void* mask = services->acquireShader("shadow_mask");
  for (const char* name : {"g_clip2Depth0", "g_clip2Depth2", "g_shadowPOI1", "s_shadowCascade2", "s_depthBuffer"})
    EXPECT_GE(services->findShaderParameter(mask, name), 0) << name;
  services->releaseShader(mask);
  KtShadowTestShader caster(*device, ktShadowShaderText("shadow_caster.vsh"), ktShadowShaderText("shadow_caster.fsh"), 3);
  KtShadowTestShader receiver(*device, ktShadowShaderText("shadow_receiver.vsh"),
                              ktShadowShaderText("shadow_receiver.fsh"), 3);
  EXPECT_TRUE(caster.ready());
  EXPECT_TRUE(receiver.ready());
}

TEST_P(ShadowDevice, ABoxCastsItsShadowThroughADepthCascade) {
  if (!device->hasDepthTextures()) GTEST_SKIP() << "no depth textures on this ES 2 host";
  KtRenderTarget* depth = target("shadowCascade0_depth", KtRenderTarget::kDepthTexture, 256, kGfxFormatDepth16);
  set("shadowCascade0_rtSet", nullptr, depth);
  ASSERT_NO_FATAL_FAILURE(bind(K::kDepth, 1));
  EXPECT_EQ(system->map(0)->preFilter, nullptr) << "depth maps are never pre-filtered";
  EXPECT_EQ(system->map(0)->sampled, depth);
  KtShadowTestShader caster(*device, ktShadowShaderText("shadow_caster.vsh"), ktShadowShaderText("shadow_caster.fsh"), 3);
  KtShadowTestShader receiver(*device, ktShadowShaderText("shadow_receiver.vsh"),
                              ktShadowShaderText("shadow_receiver.fsh"), 3);
  ASSERT_TRUE(caster.ready() && receiver.ready());
  Buffer boxBuffer(*device, box());
  ASSERT_NO_FATAL_FAILURE(drawCaster(caster, boxBuffer));
  drawReceiversAndCompare(receiver, true);
  EXPECT_EQ(device->gl().errors(), 0u);
}

TEST_P(ShadowDevice, ABoxCastsItsShadowThroughAPreFilteredLinearCascade) {
  preFilteredBox(*services);
  EXPECT_EQ(services->quads, 3);
}

INSTANTIATE_TEST_SUITE_P(Es, ShadowDevice, ::testing::Values(3, 2), ktGfxEsName);

// One spot light 4 above the floor at (1, 1), pointing down with a cone of 0.9 rad: the
// scheduler gives it spot 0's slot, the fit places the map's camera on it, the box is drawn into
// the map from there, and the floor reads the map through the spot receiver's comparison.
class SpotShadowDevice : public ShadowDevice, public KtRnShadowLightSource {
protected:
  uint32_t queryVisibleLights(KtRnVisibleLight* out, uint32_t max, const KtFrustum&, const KtMatrix4&, uint32_t,
                              uint32_t) override {
    if (max == 0) return 0;
    out[0] = light;
    return 1;
  }
  void SetUp() override {
    ShadowDevice::SetUp();
    services->parameters = {"s_shadowSpot0"};
    system = std::make_unique<KtRnShadowSystem>(general.get(), services.get(), this);
    system->setLayerMasks(kReceiver, 0);
    light.key = &light;
    light.position[0] = 1.0f;
    light.position[1] = 4.0f;
    light.position[2] = 1.0f;
    light.range = 10.0f;
    light.halfCone = 0.9f;
    light.flags = &lightFlags;
  }

  KtRnVisibleLight light;
  uint32_t lightFlags = 0;
};

TEST_P(SpotShadowDevice, ABoxCastsItsShadowFromASpotLight) {
  if (!device->hasDepthTextures()) GTEST_SKIP() << "spots are depth maps: no depth textures on this ES 2 host";
  KtRenderTarget* depth = target("shadowSpot0_depth", KtRenderTarget::kDepthTexture, 256, kGfxFormatDepth16);
  set("shadowSpot0_rtSet", nullptr, depth);
  KtShadowSettings settings;
  settings.maps[0].kind = K::kSpot;
  settings.maps[0].mapKind = K::kLinear;  // a spot is always a depth map
  settings.maps[0].precision = 0;
  settings.maps[0].width = settings.maps[0].height = 256;
  ASSERT_EQ(system->setSettings(settings), 0);
  EXPECT_EQ(system->descriptors().maps[0].isDepth, 1);
  KtRenderPipelineScene* spot = scene("spot0", "shadowCamera0", 0, pipeline->findRenderTargetSet("shadowSpot0_rtSet"));
  scene("main", "camera0", kReceiver, nullptr);
  ASSERT_EQ(pipeline->finalise(), 0);
  ASSERT_EQ(system->bindPipeline(*pipeline), 0);
  KtRnShadowMap* map = system->map(0);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->sampled, depth);
  // the receiving camera 15 above, looking down: the sample point 15 ahead lies in the cone
  KtMatrix4 above;
  above.col[1] = {0.0f, 0.0f, -1.0f, 0.0f};
  above.col[2] = {0.0f, 1.0f, 0.0f, 0.0f};
  above.col[3] = {0.0f, 15.0f, 0.0f, 1.0f};
  KtRenderPipeline::setCameraWorldMatrix(pipeline->findCamera("camera0"), above);
  system->frameInfo().bytes[1] = 1;  // shadows on, as the renderer's frame sets them
  system->beginFrame();
  system->prepareScene(*spot);
  EXPECT_EQ(lightFlags & 0xFF00u, 0x100u) << "shadowed, in slot 0";
  KtRenderPipelineCamera* camera = spot->camera;
  EXPECT_NEAR(camera->world.col[3].y, 4.0f, 1e-5f) << "the map's camera sits on the light";
  EXPECT_NEAR(camera->world.col[3].z, 1.0f, 1e-5f);
  EXPECT_NEAR(camera->far, 10.0f, 1e-5f);
  const KtRnShadowReceiverScene* receiver = system->receiverOf(pipeline->findCamera("camera0"));
  const KtRnShadowConstantCollector& c = receiver->collector;
  ASSERT_EQ(c.slotCount, 1u);
  ASSERT_EQ(c.kinds[0], KtRnShadowConstantCollector::kPerspective);
  EXPECT_NEAR(c.pixel.depth[0].w, 9.0f, 1e-5f) << "the depth range: far - near";

  // the box into the map from the light's camera
  KtShadowTestShader caster(*device, ktShadowShaderText("shadow_caster.vsh"), ktShadowShaderText("shadow_caster.fsh"), 3);
  KtShadowTestShader receiverShader(*device, ktShadowShaderText("shadow_spot_receiver.vsh"),
                                    ktShadowShaderText("shadow_spot_receiver.fsh"), 3);
  ASSERT_TRUE(caster.ready() && receiverShader.ready());
  Buffer boxBuffer(*device, box());
  ASSERT_EQ(device->setRenderTargetSetup(map->set->setup, 1), 0);
  ASSERT_EQ(device->setViewport(0, 0, 256, 256), 0);
  const uint32_t white = 0xffffffffu;
  ASSERT_EQ(device->clear(kGfxClearColour | kGfxClearDepth, &white, 1.0f, 0), 0);
  KtGfxDepthStencilDesc tested;
  KtGfxDepthStencilState* depthTest = device->createDepthStencilState(&tested);
  ASSERT_EQ(device->setDepthStencilState(depthTest, 0), 0);
  KtMatrix4 projection, casterViewProjection;
  KtRenderPipeline::getCameraProjection(projection, camera, spot->aspect);
  KtMatrix4::multiply(casterViewProjection, projection, camera->view);
  caster.bind();
  const KtMatrix4 identity;
  caster.set("g_instanceModel", &identity, 4);
  caster.set("g_shadowViewProjection", &casterViewProjection, 4);
  boxBuffer.draw();
  ASSERT_EQ(device->destroyDepthStencilState(depthTest), 0);

  // the floor grey and the box's top red, read from above through the spot's constants
  KtGfxDepthStencilState* state = nullptr;
  ASSERT_NO_FATAL_FAILURE(beginReceivers(state));
  receiverShader.bind();
  const int32_t unit = receiverShader.ps->findSampler("s_shadowSpot0");
  ASSERT_GE(unit, 0);
  ASSERT_EQ(device->setPSRenderTargetDepth(unit, static_cast<KtGfxRenderTargetDepth*>(c.textures[0]->object)), 0);
  const KtMatrix4 view = topDown();
  const float params[4] = {0.002f, 0.35f, 0.0f, 0.0f};
  receiverShader.set("g_instanceModel", &identity, 4);
  receiverShader.set("g_sceneViewProjection", &view, 4);
  receiverShader.set("g_shadowViewProjection0", &c.vertex.viewProjection[0], 4);
  receiverShader.set("g_shadowDepth0", &c.pixel.depth[0], 1);
  receiverShader.set("g_shadowParams", params, 1);
  // from 4 above (1, 1), the box's top (2 above the floor, x and z in [-1, 1]) throws its shadow
  // over x and z in [-3, 1]: towards -x and -z (down the screen) only, so a map read mirrored
  // or off-centre would miss
  const KtGfxTestColour L = kLit, S = kShade, B = kBox;
  const KtGfxTestColour golden[6][8] = {{L, L, L, L, L, L, L, L}, {L, L, L, L, L, L, L, L},
                                        {L, S, S, B, B, L, L, L}, {L, S, S, B, B, L, L, L},
                                        {L, S, S, S, S, L, L, L}, {L, S, S, S, S, L, L, L}};
  ASSERT_NO_FATAL_FAILURE(drawFloorAndBox(receiverShader, state, golden));
  EXPECT_EQ(device->gl().errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Es, SpotShadowDevice, ::testing::Values(3, 2), ktGfxEsName);


// The renderer's own services: the shadow shaders come from the pack the game ships, through
// the resource registry, compiled by the device.
class RendererShadowDevice : public ShadowDevice {
protected:
  static constexpr uint32_t kStagingBytes = 0x80000;

  void SetUp() override {
    ShadowDevice::SetUp();
    stagingBuffer = std::aligned_alloc(0x20000, kStagingBytes);
    staging = std::make_unique<KtMemoryHeap>(stagingBuffer, kStagingBytes, KtPoolParams("shadow staging"));
    registry = std::make_unique<KtRnResourceRegistry>(general.get(), general.get(), staging.get(), device);
    resources = std::make_unique<KtRnResourceSet>(general.get(), limits);
    ASSERT_EQ(resources->registerAll(*registry), 0);
    const std::string pack = ktShadowShaderText("../renderer_scripts/post_process.pack");
    ASSERT_FALSE(pack.empty());
    uint32_t made = 0;
    {
      KtCaptureLog log;  // the pack's post-process descriptions have no kind here: skipped
      ASSERT_EQ(ktRnLoadResourcePack(*registry, reinterpret_cast<const uint8_t*>(pack.data()), uint32_t(pack.size()),
                                     1, &made),
                0);
    }
    ASSERT_EQ(scopes.declareShaderSymbol("s_shadowCascade0"), 0);
    real = std::make_unique<KtRnDeviceShadowServices>(registry.get(), &scopes, device);
    system = std::make_unique<KtRnShadowSystem>(general.get(), real.get(), nullptr);
    system->setLayerMasks(kReceiver, 0);
  }
  void TearDown() override {
    system.reset();
    if (real) {
      EXPECT_EQ(real->liveShaders(), 0u) << "every shader given back";
    }
    real.reset();
    if (registry) resources->unregisterAll(*registry);
    registry.reset();
    resources.reset();
    staging.reset();
    std::free(stagingBuffer);
    ShadowDevice::TearDown();
  }

  // The mask as a frame draws it: cascade 0 holds the box, the receiving scene (an orthographic
  // camera 3 above the floor's centre, looking down) draws the floor and the box's top into its
  // colour and depth, then the shadow system draws the mask from that depth with the shipped mask
  // shader. Copied to the screen, it is black where the box shadows the floor and white elsewhere,
  // the box's own top included. With a set-up pass (a depth-only scene of the same camera before
  // the receiver, as the race draws it) the floor's depth is that pass's, and the receiver's own,
  // cleared to the far plane, would give an all-lit mask.
  void maskOfTheBoxShadow(bool setupPass) {
    const auto screenSized = [this](const char* name, int32_t kind, uint32_t format) {
      KtRenderTarget* made = pipeline->createRenderTarget(name);
      KtRenderPipeline::setRenderTargetDescription(made, kind, kWidth, kHeight, 1, format, 1, 1, "", 0);
      return made;
    };
    set("shadowCascade0_rtSet", nullptr,
        target("shadowCascade0_depth", KtRenderTarget::kDepthTexture, 256, kGfxFormatDepth16));
    KtRenderTarget* sceneDepth = screenSized("sceneDepth", KtRenderTarget::kDepthTexture, kGfxFormatDepth16);
    KtRenderTargetSet* sceneSet = set("scene", screenSized("sceneColour", KtRenderTarget::k2D, 0), sceneDepth);
    KtRenderTargetSet* depthSet = sceneSet;
    if (setupPass)
      depthSet = set("depthOnly", nullptr, screenSized("prePassDepth", KtRenderTarget::kDepthTexture, kGfxFormatDepth16));
    KtRenderTarget* mask = screenSized("shadowMask", KtRenderTarget::k2D, 0);
    set("shadowMask_rtSet", mask, nullptr);
    ASSERT_EQ(scopes.declareShaderSymbol("s_shadowMask"), 0);
    KtShadowSettings settings;
    settings.maps[0].kind = K::kCascade;
    settings.maps[0].precision = 0;
    settings.maps[0].width = settings.maps[0].height = 256;
    settings.maps[0].parameters[0] = 16.0f;
    settings.mask = 1;
    ASSERT_EQ(system->setSettings(settings), 0);
    cascade = scene("cascade0", "shadowCamera0", 0, pipeline->findRenderTargetSet("shadowCascade0_rtSet"));
    KtRenderPipelineScene* setup = setupPass ? scene("setup", "camera0", kSetup, depthSet) : nullptr;
    KtRenderPipelineScene* main = scene("main", "camera0", kReceiver, sceneSet);
    system->setLayerMasks(kReceiver, kSetup);
    ASSERT_EQ(pipeline->finalise(), 0);
    ASSERT_EQ(system->bindPipeline(*pipeline), 0);
    ASSERT_NE(system->maskPass(), nullptr);
    KtRenderPipelineCamera* eye = pipeline->findCamera("camera0");
    KtMatrix4 above;
    above.col[1] = {0.0f, 0.0f, -1.0f, 0.0f};
    above.col[2] = {0.0f, 1.0f, 0.0f, 0.0f};
    above.col[3] = {0.0f, 3.0f, 0.0f, 1.0f};
    KtRenderPipeline::setOrthographic(eye, -3.0f, 3.0f, 3.0f, -3.0f, 0.0f, 10.0f);  // 4:3: x over [-4, 4]
    KtRenderPipeline::setCameraWorldMatrix(eye, above);
    KtRenderPipeline::updateCameraMatrices(eye);
    system->frameInfo().bytes[1] = 1;
    const float s = std::sqrt(0.5f);
    system->frameInfo().direction[0] = s;
    system->frameInfo().direction[1] = s;
    system->frameInfo().direction[2] = 0.0f;
    system->frameMatrix().col[0] = {0.0f, 0.0f, 0.0f, 0.0f};
    system->beginFrame();
    system->prepareScene(*cascade);
    if (setup != nullptr) system->prepareScene(*setup);  // the receiver's frame begins with its camera's first scene
    system->prepareScene(*main);  // the cascade's slot is kept for the mask
    KtShadowTestShader caster(*device, ktShadowShaderText("shadow_caster.vsh"), ktShadowShaderText("shadow_caster.fsh"), 3);
    ASSERT_TRUE(caster.ready());
    Buffer boxBuffer(*device, box());
    ASSERT_NO_FATAL_FAILURE(drawCaster(caster, boxBuffer));

    const uint32_t black = 0xff000000u;
    if (setupPass) {
      ASSERT_EQ(device->setRenderTargetSetup(sceneSet->setup, 1), 0);
      ASSERT_EQ(device->clear(kGfxClearColour | kGfxClearDepth, &black, 1.0f, 0), 0);
    }
    // the receiving scene's depth (or the set-up pass's): the floor and the box's top from above
    ASSERT_EQ(device->setRenderTargetSetup(depthSet->setup, 1), 0);
    ASSERT_EQ(device->setViewport(0, 0, kWidth, kHeight), 0);
    ASSERT_EQ(device->clear(kGfxClearColour | kGfxClearDepth, &black, 1.0f, 0), 0);
    KtGfxDepthStencilDesc tested;
    KtGfxDepthStencilState* depthTest = device->createDepthStencilState(&tested);
    ASSERT_EQ(device->setDepthStencilState(depthTest, 0), 0);
    const KtGfxRasteriserDesc bothFaces;  // seen from above, the floor winds the other way
    KtGfxRasteriserState* rasteriser = device->createRasteriserState(&bothFaces);
    ASSERT_EQ(device->setRasteriserState(rasteriser), 0);
    caster.bind();
    KtMatrix4 projection, eyeViewProjection;
    KtRenderPipeline::getCameraProjection(projection, eye, main->aspect);
    KtMatrix4::multiply(eyeViewProjection, projection, eye->view);
    const KtMatrix4 identity;
    caster.set("g_instanceModel", &identity, 4);
    caster.set("g_shadowViewProjection", &eyeViewProjection, 4);
    std::vector<float> surfaces;
    rectangle(surfaces, -4, 4, -3, 3, 0.0f);
    rectangle(surfaces, -1, 1, -1, 1, 2.0f);
    Buffer surfaceBuffer(*device, surfaces);
    surfaceBuffer.draw();
    ASSERT_EQ(device->destroyDepthStencilState(depthTest), 0);
    ASSERT_EQ(device->destroyRasteriserState(rasteriser), 0);

    ASSERT_TRUE(system->drawMask(eye));
    EXPECT_EQ(real->liveShaders(), 1u) << "the mask's shader";

    // the mask onto the screen as it is
    const std::string copyPixel = "precision mediump float;\nuniform sampler2D s_input;\nvarying vec2 v_uv;\n"
                                  "void main() { gl_FragColor = texture2D(s_input, v_uv); }\n";
    KtShadowTestShader copy(*device, ktShadowShaderText("shadow_quad.vsh"), copyPixel, 2);
    ASSERT_TRUE(copy.ready());
    const float quad[12] = {-1, 1, 1, 1, -1, -1, 1, 1, 1, -1, -1, -1};
    KtGfxVertexBufferDesc desc;
    desc.byteSize = sizeof(quad);
    KtGfxInitialData data;
    data.data = quad;
    KtGfxVertexBuffer* quadBuffer = device->createVertexBuffer(&desc, &data);
    ASSERT_NE(quadBuffer, nullptr);
    useScreen();
    ASSERT_EQ(device->setViewport(0, 0, kWidth, kHeight), 0);
    copy.bind();
    const int32_t unit = copy.ps->findSampler("s_input");
    ASSERT_GE(unit, 0);
    ASSERT_EQ(device->setPSRenderTarget2D(unit, static_cast<KtGfxRenderTarget2D*>(mask->object)), 0);
    ASSERT_EQ(device->setVertexBuffer(0, quadBuffer, 8, 0), 0);
    ASSERT_EQ(device->draw(0, 2), 0);
    ASSERT_EQ(device->present(), 0);
    ASSERT_EQ(device->destroyVertexBuffer(quadBuffer), 0);
    // the sun at 45 degrees towards +x: the box (1.5 to 2 up) shadows the floor over x in [-3, -0.5]
    const KtGfxTestColour W{255, 255, 255, 255}, K{0, 0, 0, 255};
    const KtGfxTestColour golden[6][8] = {{W, W, W, W, W, W, W, W}, {W, W, W, W, W, W, W, W},
                                          {W, K, K, W, W, W, W, W}, {W, K, K, W, W, W, W, W},
                                          {W, W, W, W, W, W, W, W}, {W, W, W, W, W, W, W, W}};
    KtTestModelFrame::expectGolden(*this, &golden[0][0], 6, 8, 8);
    EXPECT_EQ(device->gl().errors(), 0u);
  }

  KtRnParameterScopeManager scopes{&KtMemorySystem::getDefault()};
  KtRnResourceLimits limits;
  void* stagingBuffer = nullptr;
  std::unique_ptr<KtMemoryHeap> staging;
  std::unique_ptr<KtRnResourceRegistry> registry;
  std::unique_ptr<KtRnResourceSet> resources;
  std::unique_ptr<KtRnDeviceShadowServices> real;
};

TEST_P(RendererShadowDevice, TheShippedShadowShadersCompileAndNameTheirParameters) {
  struct Case {
    const char* shader;
    std::vector<const char*> parameters;
  };
  const Case cases[] = {{"shadow_mask", {"g_viewportDim", "g_screenProj", "s_depthBuffer", "g_clip2Depth2",
                                         "s_shadowCascade1", "g_shadowLinearizedDepthAdj0"}},
                        {"preFilterLinCopy", {"s_input", "s_inputDim"}},
                        {"preFilterGaussH", {"s_input", "s_inputDim"}},
                        {"preFilterGaussV", {"s_input", "s_inputDim"}}};
  for (const Case& c : cases) {
    void* shader = real->acquireShader(c.shader);
    ASSERT_NE(shader, nullptr) << c.shader;
    EXPECT_EQ(real->acquireShader(c.shader), shader) << "one entry per shader";
    for (const char* parameter : c.parameters) EXPECT_GE(real->findShaderParameter(shader, parameter), 0) << parameter;
    EXPECT_EQ(real->findShaderParameter(shader, "g_unheardOf"), -1);
    real->releaseShader(shader);
    EXPECT_EQ(real->liveShaders(), 1u) << "still one user";
    real->releaseShader(shader);
    EXPECT_EQ(real->liveShaders(), 0u);
  }
  KtCaptureLog log;
  EXPECT_EQ(real->acquireShader("no_such_shader"), nullptr);
  EXPECT_NE(log.text().find("no shader resource 'no_such_shader'"), std::string::npos) << log.text();
}

TEST_P(RendererShadowDevice, ABoxCastsItsShadowThroughThePreFilterTheRendererDraws) {
  preFilteredBox(*real);
  EXPECT_EQ(real->liveShaders(), 3u) << "the pass holds the copy and the two blurs";
}

TEST_P(RendererShadowDevice, AMaskPassSetsUpWithTheShippedMaskShader) {
  KtShadowSettings settings;
  for (uint32_t i = 0; i < 3; ++i) {
    settings.maps[i].kind = K::kCascade;
    settings.maps[i].width = settings.maps[i].height = 256;
  }
  settings.mask = 1;
  ASSERT_EQ(system->setSettings(settings), 0);
  ASSERT_EQ(pipeline->finalise(), 0);
  ASSERT_EQ(system->bindPipeline(*pipeline), 0);
  const KtRnShadowMaskPass* mask = system->maskPass();
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(mask->isSetUp());
  ASSERT_EQ(mask->handleCount(), 18u);
  // the last cascade's point of interest is never measured against, so the compiler may drop it
  for (uint32_t cascade = 0; cascade < 3; ++cascade)
    for (uint32_t which = 0; which < KtRnShadowMaskPass::kHandlesPerCascade; ++which)
      if (cascade != 2 || which != 1) {
        EXPECT_GE(mask->handle(cascade, which), 0) << mask->handleName(cascade, which);
      }
  EXPECT_EQ(real->liveShaders(), 1u);
}

TEST_P(RendererShadowDevice, TheMaskIsBlackWhereTheBoxShadowsTheFloor) {
  if (!device->hasDepthTextures()) GTEST_SKIP() << "no depth textures on this ES 2 host";
  maskOfTheBoxShadow(false);
}

TEST_P(RendererShadowDevice, AMaskFromADepthOnlySetUpPassIsBlackWhereTheBoxShadowsTheFloor) {
  if (!device->hasDepthTextures()) GTEST_SKIP() << "no depth textures on this ES 2 host";
  maskOfTheBoxShadow(true);
}

INSTANTIATE_TEST_SUITE_P(Es, RendererShadowDevice, ::testing::Values(3, 2), ktGfxEsName);

} // namespace
