// The shadow system: settings order and naming, formats, pre-filter intermediates and passes,
// binding maps to targets and "shadowCamera" scenes, receivers and their constant blocks, the
// mask's set-up, and the cascade fit's whole-texel steps.
#include "kt_shadow_fixture.h"

#include "base/core/memory/kt_pool_new.h"
#include "render/kt_rn_scene_command_buffer.h"
#include "render/shadows/kt_rn_shadow_ops.h"
#include "support/kt_capture_log.h"

#include <cmath>
#include <cstring>

namespace {

using K = KtShadowMapSettings;

// Tests describe maps with settings(), declare the targets, scenes and shader parameters, and then
// call bindPipeline(), which looks them up by name. Whatever a test wants found must be declared
// before the bind, and setSettings() comes before it too, since it fixes the names the bind looks
// for.
class ShadowSystem : public ShadowFixture {
protected:
  KtShadowSettings settings(std::initializer_list<KtShadowMapSettings> entries) {
    KtShadowSettings s;
    uint32_t i = 0;
    // Entries fill the array from index 0 and the rest stay as KtShadowSettings makes them; the
    // index is not checked, so a list must not be longer than maps.
    for (const KtShadowMapSettings& e : entries) s.maps[i++] = e;
    return s;
  }
  // The targets and sets a map of that descriptor binds to.
  void declareMap(const char* name, bool depth, bool preFiltered, uint32_t w = 1024, uint32_t h = 1024) {
    // The suffix tells the targets apart: a depth map gets name_depth in the depth place of
    // name_rtSet, any other gets name_col in the colour place, and pre-filtering adds name_preFil
    // with a set of its own.
    const std::string n = name;
    KtRenderTarget* t = depth ? target((n + "_depth").c_str(), KtRenderTarget::kDepthTexture, w, h)
                              : target((n + "_col").c_str(), KtRenderTarget::k2D, w, h);
    set((n + "_rtSet").c_str(), depth ? nullptr : t, depth ? t : nullptr);
    if (preFiltered) {
      KtRenderTarget* f = target((n + "_preFil").c_str(), KtRenderTarget::k2D, w, h);
      set((n + "_preFil_rtSet").c_str(), f, nullptr);
    }
  }
};

TEST_F(ShadowSystem, SettingsListSpotsThenCascadesThenNone) {
  // Each kind counts from 0 on its own, so the cascade in entry 1 is shadowCascade0 and the one in
  // entry 2 is shadowCascade1.
  ASSERT_EQ(system->setSettings(settings({entry(K::kSpot), entry(K::kCascade), entry(K::kCascade)})), 0);
  const KtShadowDescriptorSet& d = system->descriptors();
  EXPECT_STREQ(d.maps[0].mapName.c_str(), "shadowSpot0");
  EXPECT_STREQ(d.maps[1].mapName.c_str(), "shadowCascade0");
  EXPECT_STREQ(d.maps[2].mapName.c_str(), "shadowCascade1");
  EXPECT_STREQ(d.maps[1].samplerName.c_str(), "s_shadowCascade0");
  EXPECT_EQ(d.maps[3].enabled, 0);
  EXPECT_EQ(d.cascadeCount, 2u);
  // A spot after a cascade, a cascade after an empty entry and a kind that doesn't exist: each
  // list is refused as a whole, and the descriptors keep the names and the cascade count of the
  // last accepted settings.
  const KtShadowSettings refused[] = {settings({entry(K::kCascade), entry(K::kSpot)}),
                                      settings({entry(K::kNone), entry(K::kCascade)}),
                                      settings({entry(7)})};
  for (const KtShadowSettings& s : refused) {
    KtCaptureLog log;
    EXPECT_EQ(system->setSettings(s), KtErr::kInvalid);
    EXPECT_STREQ(system->descriptors().maps[0].mapName.c_str(), "shadowSpot0") << "nothing changed";
    EXPECT_EQ(system->descriptors().cascadeCount, 2u);
  }
}

TEST_F(ShadowSystem, MapKindAndPrecisionChooseTheFormat) {
  // For kind 0 the precision picks the format. Kind 1 gives four floats even at precision 0, and
  // kind 2 changes from R8G8B8A8 at precision 2 to D24 at 5 while its kind name stays shadowLin.
  const struct {
    uint32_t mapKind, precision;
    const char* format;
    const char* kindName;
  } cases[] = {{0, 0, "EX_D16_COMPARE", "shadow"},           {0, 1, "EX_D24_COMPARE", "shadow"},
               {0, 2, "EX_D24_COMPARE", "shadow"},           {0, 3, "D24", "shadow"},
               {1, 0, "R32G32B32A32_FLOAT", "shadowLinLinSqr"}, {2, 2, "R8G8B8A8", "shadowLin"},
               {2, 5, "D24", "shadowLin"}};
  for (const auto& c : cases) {
    ASSERT_EQ(system->setSettings(settings({entry(K::kCascade, c.mapKind, 0, c.precision)})), 0);
    EXPECT_STREQ(system->descriptors().maps[0].formatName, c.format) << c.mapKind << "/" << c.precision;
    EXPECT_STREQ(system->descriptors().maps[0].mapKindName.c_str(), c.kindName);
  }
}

TEST_F(ShadowSystem, ADepthCascadeIsNeverPreFilteredAndBindsItsDepthTarget) {
  // The entry asks for pre-filter mode 1, but a map of kind 0 drops it: mode, flags and
  // intermediates all come out 0.
  ASSERT_EQ(system->setSettings(settings({entry(K::kCascade, 0, 1, 0)})), 0);
  const KtShadowDescriptor& d = system->descriptors().maps[0];
  EXPECT_STREQ(d.formatName, "EX_D16_COMPARE");
  EXPECT_EQ(d.preFilterMode, 0u);
  EXPECT_EQ(d.preFilterFlags, 0u);
  EXPECT_EQ(system->descriptors().intermediateCount, 0u);
  // The parameter names the shaders are taken to have; a map is bound only if its sampler name is
  // among them or the mask needs it.
  services.parameters = {"s_shadowCascade0"};
  declareMap("shadowCascade0", true, false);
  ASSERT_EQ(system->bindPipeline(*pipeline), 0);
  ASSERT_NE(system->map(0), nullptr);
  EXPECT_EQ(system->map(0)->target, pipeline->findRenderTarget("shadowCascade0_depth"));
  // With no blur in between, shaders sample the very target the map is drawn to.
  EXPECT_EQ(system->map(0)->sampled, system->map(0)->target);
  EXPECT_EQ(services.made[0].words, (std::vector<uint32_t>{6, 3, 3, 3, 0, 1, 0, 5})) << "the comparing sampler";
  EXPECT_EQ(services.bound, std::vector<std::string>{"s_shadowCascade0"});
}

TEST_F(ShadowSystem, APreFilteredLinearCascadeBindsFourRecordsAndQuarterIntermediates) {
  ASSERT_EQ(system->setSettings(settings({entry(K::kCascade, 2, 1)})), 0);
  const KtShadowDescriptorSet& set = system->descriptors();
  EXPECT_EQ(set.maps[0].preFilterFlags, 257u);
  EXPECT_STREQ(set.maps[0].samplerName.c_str(), "");
  // The blurred copy takes over the sampler name and the raw map's is left empty, so a shader
  // reads s_shadowCascade0 whether or not the map is pre-filtered.
  EXPECT_STREQ(set.maps[0].preFilSamplerName.c_str(), "s_shadowCascade0");
  ASSERT_EQ(set.intermediateCount, 2u);
  // A quarter of the map on each side: 1024 / 4 = 256.
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(set.intermediates[i].width, 256u);
    EXPECT_EQ(set.intermediates[i].height, 256u);
  }
  services.parameters = {"s_shadowCascade0"};
  declareMap("shadowCascade0", false, true);
  ASSERT_EQ(system->bindPipeline(*pipeline), 0);
  const KtRnShadowMap* map = system->map(0);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->target, pipeline->findRenderTarget("shadowCascade0_col"));
  EXPECT_EQ(map->set, pipeline->findRenderTargetSet("shadowCascade0_rtSet"));
  EXPECT_EQ(map->sampled, pipeline->findRenderTarget("shadowCascade0_preFil"));
  EXPECT_EQ(map->sampledSet, pipeline->findRenderTargetSet("shadowCascade0_preFil_rtSet"));
  EXPECT_NE(map->preFilter, nullptr);
}

TEST_F(ShadowSystem, WithoutACascadeTheMaskStaysOff) {
  KtShadowSettings s = settings({entry(K::kSpot)});
  // Asking for the mask is not enough: with a spot as the sole map the system turns it off and
  // gives it no name, and the same request is honoured once a cascade joins the spot.
  s.mask = 1;
  ASSERT_EQ(system->setSettings(s), 0);
  EXPECT_EQ(system->descriptors().maskEnabled, 0);
  EXPECT_STREQ(system->descriptors().maskName.c_str(), "");
  s.maps[1] = entry(K::kCascade);
  ASSERT_EQ(system->setSettings(s), 0);
  EXPECT_EQ(system->descriptors().maskEnabled, 1);
  EXPECT_STREQ(system->descriptors().maskSamplerName.c_str(), "s_shadowMask");
}

TEST_F(ShadowSystem, ScenesBindMapsByShadowCameraOrderAndOneReceiverPerCamera) {
  ASSERT_EQ(system->setSettings(settings({entry(K::kCascade), entry(K::kCascade)})), 0);
  services.parameters = {"s_shadowCascade0", "s_shadowCascade1"};
  declareMap("shadowCascade0", true, false);
  declareMap("shadowCascade1", true, false);
  scene("cascade0", "shadowCamera0", "camera0", 0);
  scene("cascade1", "shadowCamera1", "camera0", 0);
  // This scene names shadowCamera0 a second time, so it shares map 0 and takes no map of its own;
  // shadowCamera1 still gets map 1.
  scene("again", "shadowCamera0", "camera0", 0);
  // Both scenes look through camera0, so they share a single receiver and with it one set of
  // constants.
  scene("main", "camera0", "camera0", kReceiver);
  scene("main2", "camera0", "camera0", kReceiver);
  ASSERT_EQ(system->bindPipeline(*pipeline), 0);
  EXPECT_EQ(system->mapOf(pipeline->findCamera("shadowCamera0")), system->map(0));
  EXPECT_EQ(system->mapOf(pipeline->findCamera("shadowCamera1")), system->map(1)) << "the second camera, map 1";
  EXPECT_EQ(system->receiverCount(), 1u);
  KtRnShadowReceiverScene* receiver = system->receiverOf(pipeline->findCamera("camera0"));
  ASSERT_NE(receiver, nullptr);
  uint8_t bytes[1024] = {};
  KtRnSceneCommandBuffer buffer{bytes, 0, sizeof(bytes)};
  ASSERT_EQ(receiver->writeConstants(buffer), 0);
  KtRnConstantBlockCommand first, second;
  std::memcpy(&first, bytes, sizeof(first));
  EXPECT_EQ(first.command, 51u);
  EXPECT_EQ(first.size, 320u);
  // Each block is a 16-byte header followed by its data: the first ends at 16 + 320 = 336, where
  // the second header starts, and both together take 336 + 16 + 128 = 480 bytes, far more than the
  // 100 offered below.
  std::memcpy(&second, bytes + 16 + 320, sizeof(second));
  EXPECT_EQ(second.command, 50u);
  EXPECT_EQ(second.size, 128u);
  KtRnSceneCommandBuffer small{bytes, 0, 100};
  KtCaptureLog log;
  EXPECT_EQ(receiver->writeConstants(small), KtErr::kNoRoom);
}

TEST_F(ShadowSystem, AMissingTargetLeavesTheLaterMapsUnbound) {
  ASSERT_EQ(system->setSettings(settings({entry(K::kSpot), entry(K::kCascade), entry(K::kCascade)})), 0);
  services.parameters = {"s_shadowSpot0", "s_shadowCascade0", "s_shadowCascade1"};
  declareMap("shadowSpot0", true, false);
  // The target of shadowCascade1 exists and its sampler is listed, yet map 2 stays unbound:
  // binding runs in order and stops at the first map whose target isn't found.
  declareMap("shadowCascade1", true, false);  // shadowCascade0 has none
  KtCaptureLog log;
  // A map that can't be bound does not fail the whole bind, so a caller has to test map() for
  // null.
  ASSERT_EQ(system->bindPipeline(*pipeline), 0);
  EXPECT_NE(system->map(0), nullptr);
  EXPECT_EQ(system->map(1), nullptr);
  EXPECT_EQ(system->map(2), nullptr);
}

TEST_F(ShadowSystem, AMapNobodySamplesIsNotBound) {
  ASSERT_EQ(system->setSettings(settings({entry(K::kCascade)})), 0);
  // The target is there, but services.parameters names no sampler and the mask is off, so nothing
  // would read the map and it gets no binding.
  declareMap("shadowCascade0", true, false);
  ASSERT_EQ(system->bindPipeline(*pipeline), 0);
  EXPECT_EQ(system->map(0), nullptr);
}

TEST_F(ShadowSystem, PreFilteredMapsOfOneShapeShareIntermediatesAndAPass) {
  // The first two entries agree in kind and size and share one pair of intermediates; the third
  // differs in kind and height and gets a second pair, so three maps need 4 targets, not 6.
  ASSERT_EQ(system->setSettings(settings({entry(K::kCascade, 2, 1), entry(K::kCascade, 2, 1),
                                          entry(K::kCascade, 1, 1, 1, 1024, 512)})),
            0);
  const KtShadowDescriptorSet& d = system->descriptors();
  ASSERT_EQ(d.intermediateCount, 4u);
  const struct {
    const char* name;
    uint32_t w, h;
  } expected[] = {{"shadowInterm1", 256, 256}, {"shadowInterm2", 256, 256}, {"shadowInterm3", 256, 128},
                  {"shadowInterm4", 256, 128}};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(d.intermediates[i].name.c_str(), expected[i].name);
    EXPECT_EQ(d.intermediates[i].width, expected[i].w);
    EXPECT_EQ(d.intermediates[i].height, expected[i].h);
  }
  EXPECT_EQ(d.intermediates[2].format, KtShadowFormat::kR32G32B32A32Float);
  services.parameters = {"s_shadowCascade0", "s_shadowCascade1", "s_shadowCascade2"};
  declareMap("shadowCascade0", false, true);
  declareMap("shadowCascade1", false, true);
  declareMap("shadowCascade2", false, true, 1024, 512);
  for (const char* inter : {"shadowInterm1", "shadowInterm2", "shadowInterm3", "shadowInterm4"}) {
    // inter[12] is the digit after the 12 letters of shadowInterm: 1 and 2 make targets 256 high,
    // 3 and 4 make them 128 high.
    const std::string n = std::string(inter) + "_preFil";
    set((n + "_rtSet").c_str(), target(n.c_str(), KtRenderTarget::k2D, 256, inter[12] < '3' ? 256 : 128), nullptr);
  }
  ASSERT_EQ(system->bindPipeline(*pipeline), 0);
  EXPECT_EQ(system->map(0)->preFilter, system->map(1)->preFilter) << "one pass for one shape";
  EXPECT_NE(system->map(2)->preFilter, system->map(0)->preFilter);
  EXPECT_EQ(system->preFilter().passCount(), 2u);
  // binding again keeps the settings' intermediates: the new passes still find their targets
  ASSERT_EQ(system->bindPipeline(*pipeline), 0);
  // Read again after the second bind, since that bind makes new passes and a pointer taken before
  // it would be stale.
  const KtRnShadowPreFilterPass* pass = system->map(2)->preFilter;
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->targets[0], pipeline->findRenderTarget("shadowInterm3_preFil"));
  EXPECT_EQ(pass->sets[1], pipeline->findRenderTargetSet("shadowInterm4_preFil_rtSet"));
  // the three sub-passes run map -> intermediate 1 -> intermediate 2 -> the map's pre-filtered set
  pass->execute(services, system->map(2)->target, system->map(2)->sampledSet, 1024, 512);
  ASSERT_EQ(services.draws.size(), 3u);
  EXPECT_EQ(services.draws[0].source, system->map(2)->target);
  EXPECT_EQ(services.draws[1].source, pass->targets[0]);
  EXPECT_EQ(services.draws[2].destination, system->map(2)->sampledSet);
  // The second sub-pass reads shadowInterm3, which is 256 by 128, so the last component is one
  // over its height.
  EXPECT_FLOAT_EQ(services.draws[1].inputDim[3], 1.0f / 128.0f);
}

TEST_F(ShadowSystem, TheMaskLooksUpEachCascadesConstants) {
  KtShadowSettings s = settings({entry(K::kCascade), entry(K::kCascade), entry(K::kCascade)});
  s.mask = 1;
  ASSERT_EQ(system->setSettings(s), 0);
  services.parameters = {"s_shadowMask", "s_depthBuffer"};
  for (const char* m : {"shadowCascade0", "shadowCascade1", "shadowCascade2"}) declareMap(m, true, false);
  target("shadowMask", KtRenderTarget::k2D);
  ASSERT_EQ(system->bindPipeline(*pipeline), 0);
  const KtRnShadowMaskPass* mask = system->maskPass();
  ASSERT_NE(mask, nullptr);
  // Six constants for each of the three cascades, 3 * 6 = 18. A name is the constant's base name
  // with the cascade's digit added, so row 2, entry 5 is the last of them and ends in 2.
  EXPECT_EQ(mask->handleCount(), 18u);
  for (uint32_t j = 0; j < 3; ++j)
    EXPECT_EQ(mask->handleName(j, 0), "g_clip2Depth" + std::to_string(j));
  EXPECT_EQ(mask->handleName(2, 5), std::string("g_shadowLinearizedDepthAdj2"));
}

// Each of the three binds gets one step further than the one before: first the target is missing,
// then it exists but the shader doesn't, then both exist and the quad is refused. Unlike a missing
// map target, a mask that can't be made fails the bind, and what was made up to that point has to
// be released.
TEST_F(ShadowSystem, AMaskWithoutItsShaderOrTargetReleasesWhatItMade) {
  KtShadowSettings s = settings({entry(K::kCascade)});
  s.mask = 1;
  ASSERT_EQ(system->setSettings(s), 0);
  services.parameters = {"s_shadowMask"};
  declareMap("shadowCascade0", true, false);
  {
    KtCaptureLog log;
    EXPECT_EQ(system->bindPipeline(*pipeline), KtErr::kFailed) << "no mask target";
    EXPECT_EQ(system->maskPass(), nullptr);
  }
  target("shadowMask", KtRenderTarget::k2D);
  services.shaders.erase("shadow_mask");
  {
    KtCaptureLog log;
    EXPECT_EQ(system->bindPipeline(*pipeline), KtErr::kFailed) << "no shader";
  }
  services.shaders.insert("shadow_mask");
  services.refuse = KtRnShadowServices::kQuad;
  {
    KtCaptureLog log;
    EXPECT_EQ(system->bindPipeline(*pipeline), KtErr::kFailed) << "the device refused the quad";
  }
  // the fixture checks every object and shader user was given back
}

TEST_F(ShadowSystem, TheCascadeCameraMovesInWholeTexels) {
  ASSERT_EQ(system->setSettings(settings({entry(K::kCascade)})), 0);
  services.parameters = {"s_shadowCascade0"};
  declareMap("shadowCascade0", true, false);  // 40 units over 1024 texels
  KtRenderPipelineScene* cascade = scene("cascade0", "shadowCamera0", "camera0", 0);
  scene("main", "camera0", "camera0", kReceiver);
  ASSERT_EQ(system->bindPipeline(*pipeline), 0);
  // Byte 1 of the frame info switches the cascades; with 0 here prepareScene() would leave the
  // shadow camera where it is.
  system->frameInfo().bytes[1] = 1;
  // Column 0 is the row that shadowCamera0 reads; zeros put no offset between the eye and the
  // cascade's centre.
  system->frameMatrix().col[0] = {0.0f, 0.0f, 0.0f, 0.0f};  // the cascade centred on the camera
  const float texel = 40.0f / 1024.0f;
  KtRenderPipelineCamera* eye = pipeline->findCamera("camera0");
  KtRenderPipelineCamera* shadow = pipeline->findCamera("shadowCamera0");
  // Preparing the cascade's scene fits the shadow camera to wherever the eye is at that moment, so
  // the eye has to move first. Column 3 of the world matrix is the position, which the checks
  // compare.
  const auto fitAt = [&](float x) {
    eye->world.col[3] = {x, 2.0f, 0.0f, 1.0f};
    system->beginFrame();
    system->prepareScene(*cascade);
    return shadow->world.col[3];
  };
  // 100.25 and 100.75 both lie in texel 100, and 101.25 lies in texel 101. The first two are
  // compared exactly, because a shadow map that shifts by a fraction of a texel makes shadow edges
  // shimmer.
  const KtVector4 a = fitAt(100.25f * texel);
  const KtVector4 b = fitAt(100.75f * texel);
  EXPECT_EQ(a.x, b.x) << "less than a texel: the camera stays";
  EXPECT_EQ(a.z, b.z);
  const KtVector4 c = fitAt(101.25f * texel);
  EXPECT_NEAR(std::fabs(c.x - a.x), texel, 1e-5f) << "one texel further: one texel step";
  EXPECT_FLOAT_EQ(shadow->right - shadow->left, 40.0f);
  EXPECT_FLOAT_EQ(shadow->far, 160.0f);
  const KtRnShadowConstantCollector& collector = system->receiverOf(eye)->collector;
  EXPECT_EQ(collector.kinds[0], KtRnShadowConstantCollector::kOrtho);
  EXPECT_FLOAT_EQ(collector.pixel.depth[0].z, 20.0f) << "half the cascade";
  EXPECT_FLOAT_EQ(collector.pixel.dimensions[0].y, 1024.0f);
}

// "toggleShadow": the frame's cascade bit off leaves the shadow camera where it was and the
// receiver's blocks empty (a depth range of 0 reads as lit), and the next frame on fills them.
TEST_F(ShadowSystem, SwitchedOffTheMapsStayAndTheReceiversReadNoMap) {
  ASSERT_EQ(system->setSettings(settings({entry(K::kCascade)})), 0);
  services.parameters = {"s_shadowCascade0"};
  declareMap("shadowCascade0", true, false);
  KtRenderPipelineScene* cascade = scene("cascade0", "shadowCamera0", "camera0", 0);
  KtRenderPipelineScene* main = scene("main", "camera0", "camera0", kReceiver);
  ASSERT_EQ(system->bindPipeline(*pipeline), 0);
  KtRenderPipelineCamera* eye = pipeline->findCamera("camera0");
  KtRenderPipelineCamera* shadow = pipeline->findCamera("shadowCamera0");
  const KtRnShadowConstantCollector& collector = system->receiverOf(eye)->collector;
  const auto frame = [&](uint8_t on, float x) {
    system->frameInfo().bytes[1] = on;
    eye->world.col[3] = {x, 2.0f, 0.0f, 1.0f};
    system->beginFrame();
    system->prepareScene(*cascade);
  };
  frame(1, 0.0f);
  EXPECT_GT(collector.pixel.depth[0].w, 0.0f) << "on: the map's depth range";
  const KtVector4 fitted = shadow->world.col[3];
  // The eye moves 30 units while the switch is off, so an unchanged shadow camera shows that no
  // fit ran. The collector is emptied all the same.
  frame(0, 30.0f);
  EXPECT_EQ(collector.pixel.depth[0].w, 0.0f) << "off: the receivers read no map";
  EXPECT_EQ(collector.slotCount, 0u);
  EXPECT_EQ(shadow->world.col[3].x, fitted.x) << "off: the camera is not fitted";
  uint8_t bytes[1024] = {};
  KtRnSceneCommandBuffer buffer{bytes, 0, sizeof(bytes)};
  // The blocks are written even with shadows off, so the receiving shader gets a depth range of 0
  // instead of keeping the values of an earlier frame.
  ASSERT_EQ(system->writeScene(*main, buffer), 0);
  float depth[4];
  // 352 bytes lead up to the second block's data (16 + 320 + 16), and 4 vectors of 16 bytes come
  // before the depth vectors, which gives offset 416.
  std::memcpy(depth, bytes + 16 + 320 + 16 + 4 * 16, sizeof(depth));  // the pixel block's first depth vector
  EXPECT_EQ(depth[3], 0.0f);
  frame(1, 30.0f);
  EXPECT_GT(collector.pixel.depth[0].w, 0.0f) << "on again";
  EXPECT_NE(shadow->world.col[3].x, fitted.x);
}

// Records which of the data operations' visits an operation made.
class DataVisits final : public KtRnShadowVisitor {
public:
  void visitOrtho(KtRnShadowFitOrthoOp&) override { seen = "ortho"; }
  void visitPerspective(KtRnShadowFitPerspectiveOp&) override { seen = "perspective"; }
  void visitDepthData(KtRnShadowOp&) override { seen = "depth"; }
  void visitLinearSquaredData(KtRnShadowOp&) override { seen = "linear squared"; }
  void visitLinearData(KtRnShadowOp&) override { seen = "linear"; }
  void visitMap(KtRnShadowMap&) override {}
  std::string seen;
};

// The data kind is the map kind plus one for 0 to 2. Kind 7, which has no operation of its own,
// gets the linear one, so create() returns an operation for it too.
TEST(ShadowDataOps, EachMapKindHasItsOwnOperationAndVisit) {
  const struct {
    uint32_t mapKind, dataKind;
    const char* visit;
  } cases[] = {{0, 1, "depth"}, {1, 2, "linear squared"}, {2, 3, "linear"}, {7, 3, "linear"}};
  for (const auto& c : cases) {
    KtRnShadowDataOp* op = KtRnShadowDataOp::create(&KtMemorySystem::getDefault(), c.mapKind);
    ASSERT_NE(op, nullptr);
    DataVisits visits;
    op->accept(visits);
    EXPECT_EQ(op->dataKind(), c.dataKind) << c.mapKind;
    EXPECT_EQ(visits.seen, c.visit) << c.mapKind;
    // create() hands the operation to the caller, which gives it back to the memory system it came
    // from.
    ktPoolDelete(&KtMemorySystem::getDefault(), op);
  }
}

TEST(ShadowInterface, IsRegisteredUnderItsShortName) {
  // The lookup goes by string at run time, and the addresses are compared: the name must lead to
  // this type's own info object.
  const KtObjectTypeInfo* type = KtObjectTypeInfo::findByShortName("RIShadow");
  ASSERT_EQ(type, &KtRenderShadow::s_typeInfo);
  EXPECT_TRUE(KtObjectTypeInfo::isA(type, &KtIRnInterface::s_typeInfo));
}

// The digit at the end of the camera's name picks the column: shadowCamera1 reads column 1, whose
// y is 2. With 7, no digit or a letter there is no column to read, and a row of zeros comes back.
TEST_F(ShadowSystem, ACameraNamedWithAnotherDigitGetsAnEmptyRow) {
  KtMatrix4 frame;
  frame.col[1] = {1.0f, 2.0f, 3.0f, 4.0f};
  const KtVector4 one = KtRnShadowFitOrthoOp::cascadeRow(frame, "shadowCamera1");
  EXPECT_EQ(one.y, 2.0f);
  for (const char* name : {"shadowCamera7", "shadowCamera", "shadowCameraX"}) {
    const KtVector4 row = KtRnShadowFitOrthoOp::cascadeRow(frame, name);
    EXPECT_EQ(row.x, 0.0f) << name;
    EXPECT_EQ(row.y, 0.0f) << name;
    EXPECT_EQ(row.z, 0.0f) << name;
    EXPECT_EQ(row.w, 0.0f) << name;
  }
}

} // namespace

// The frame's two shadow passes: after the maps, the pre-filtered map's copy and two blurs; after
// the receiving scene, the mask from that scene's depth and the cascades the frame filled. With
// shadows switched off nothing is blurred and the mask reads no cascade, so it comes out lit.
TEST_F(ShadowSystem, TheFrameBlursThePreFilteredMapsAndDrawsTheMaskFromTheReceiversDepth) {
  KtShadowSettings s = settings({entry(K::kCascade), entry(K::kCascade, K::kLinear, 1)});
  s.mask = 1;
  ASSERT_EQ(system->setSettings(s), 0);
  services.parameters = {"s_shadowCascade0", "s_shadowCascade1", "s_shadowMask", "s_depthBuffer"};
  declareMap("shadowCascade0", true, false);
  declareMap("shadowCascade1", false, true);
  for (const char* inter : {"shadowInterm1_preFil", "shadowInterm2_preFil"})
    set((std::string(inter) + "_rtSet").c_str(), target(inter, KtRenderTarget::k2D, 256, 256), nullptr);
  KtRenderTargetSet* maskSet = set("shadowMask_rtSet", target("shadowMask", KtRenderTarget::k2D, 64, 48), nullptr);
  KtRenderTarget* sceneDepth = target("sceneDepth", KtRenderTarget::kDepthTexture, 64, 48);
  KtRenderPipelineScene* maps[2] = {scene("cascade0", "shadowCamera0", "camera0", 0),
                                    scene("cascade1", "shadowCamera1", "camera0", 0)};
  KtRenderPipelineScene* main = scene("main", "camera0", "camera0", kReceiver,
                                      set("scene", target("sceneColour", KtRenderTarget::k2D, 64, 48), sceneDepth));
  ASSERT_EQ(system->bindPipeline(*pipeline), 0);
  KtRenderPipelineCamera* eye = pipeline->findCamera("camera0");
  const auto frame = [&](uint8_t on) {
    services.draws.clear();
    services.fullScreen.clear();
    system->frameInfo().bytes[1] = on;
    system->beginFrame();
    // The cascades are prepared first and fill the receiver of camera0; preparing main then gives
    // the mask the depth to read.
    for (KtRenderPipelineScene* m : maps) system->prepareScene(*m);
    system->prepareScene(*main);
  };
  frame(1);
  EXPECT_EQ(system->runPreFilters(), 0u) << "the device keeps no storage for the map: it was never drawn";
  static char storage;  // stands for the device's texture; this pipeline has no device to release it
  // runPreFilters() skips a map whose target has no device object, so the test gives this one a
  // non-null pointer.
  pipeline->findRenderTarget("shadowCascade1_col")->object = reinterpret_cast<KtGfxObject*>(&storage);
  EXPECT_EQ(system->runPreFilters(), 1u);
  ASSERT_EQ(services.draws.size(), 3u) << "copy, across, down";
  EXPECT_EQ(services.draws[0].source, pipeline->findRenderTarget("shadowCascade1_col"));
  EXPECT_EQ(services.draws[2].destination, pipeline->findRenderTargetSet("shadowCascade1_preFil_rtSet"));
  ASSERT_TRUE(system->drawMask(eye));
  ASSERT_EQ(services.fullScreen.size(), 1u);
  const KtRnShadowServices::FullScreenPass& pass = services.fullScreen[0];
  EXPECT_EQ(pass.destination, maskSet);
  ASSERT_EQ(pass.textureCount, 3u) << "the scene's depth and both cascades";
  EXPECT_EQ(pass.textures[0].target, sceneDepth);
  EXPECT_EQ(pass.textures[1].target, pipeline->findRenderTarget("shadowCascade0_depth"));
  EXPECT_EQ(pass.textures[2].target, pipeline->findRenderTarget("shadowCascade1_preFil")) << "the blurred map";
  EXPECT_EQ(pass.constantCount, 2u + 2u * 4u) << "viewport, inverse view-projection, four per cascade";
  EXPECT_TRUE(pass.constants[0].vertex) << "g_viewportDim";
  EXPECT_FALSE(system->drawMask(pipeline->findCamera("shadowCamera0"))) << "not a receiver";

  frame(0);
  // The map still has its storage from above, so here it is the switch that stops the blur.
  EXPECT_EQ(system->runPreFilters(), 0u);
  EXPECT_TRUE(services.draws.empty());
  // drawMask() still draws: a skipped pass would leave the shadows of the frame before in the
  // target.
  ASSERT_TRUE(system->drawMask(eye));
  EXPECT_EQ(services.fullScreen[0].textureCount, 1u) << "no cascade: everything lit";
}

// A depth pass of the receiver's camera ahead of it (a set-up scene) gives the mask its depth, so
// the mask is there before the receiving scene draws; the camera's two scenes begin the receiver
// once a frame, so the mask still finds the cascade the frame filled.
TEST_F(ShadowSystem, ASetUpSceneBeforeTheReceiverGivesTheMaskItsDepth) {
  KtShadowSettings s = settings({entry(K::kCascade)});
  s.mask = 1;
  ASSERT_EQ(system->setSettings(s), 0);
  services.parameters = {"s_shadowMask", "s_depthBuffer"};
  declareMap("shadowCascade0", true, false);
  set("shadowMask_rtSet", target("shadowMask", KtRenderTarget::k2D, 32, 24), nullptr);
  // The two depth targets are alike in kind and size, so only their identity tells which one the
  // mask was given.
  KtRenderTarget* prePass = target("prePassDepth", KtRenderTarget::kDepthTexture, 64, 48);
  KtRenderTarget* ownDepth = target("sceneDepth", KtRenderTarget::kDepthTexture, 64, 48);
  KtRenderPipelineScene* cascade = scene("cascade0", "shadowCamera0", "camera0", 0);
  KtRenderPipelineScene* setup = scene("setup", "camera0", "camera0", kSetup, set("depthOnly", nullptr, prePass));
  KtRenderPipelineScene* main = scene("main", "camera0", "camera0", kReceiver,
                                      set("scene", target("sceneColour", KtRenderTarget::k2D, 64, 48), ownDepth));
  ASSERT_EQ(system->bindPipeline(*pipeline), 0);
  EXPECT_NE(system->map(0), nullptr) << "the mask alone reads the cascade";
  KtRenderPipelineCamera* eye = pipeline->findCamera("camera0");
  for (int frame = 0; frame < 2; ++frame) {
    services.fullScreen.clear();
    system->frameInfo().bytes[1] = 1;
    system->beginFrame();
    // Cascade first, then the two scenes of camera0. If main began the receiver a second time, the
    // cascade's slot would be lost and the count below would be 0; if a new frame did not begin it
    // at all, the second round would count 2.
    for (KtRenderPipelineScene* each : {cascade, setup, main}) system->prepareScene(*each);
    EXPECT_EQ(system->receiverOf(eye)->slotsThisFrame, 1u) << "frame " << frame;
    ASSERT_TRUE(system->drawMask(eye));
    ASSERT_EQ(services.fullScreen.size(), 1u);
    const KtRnShadowServices::FullScreenPass& pass = services.fullScreen[0];
    ASSERT_EQ(pass.textureCount, 2u) << "the depth and the cascade";
    EXPECT_EQ(pass.textures[0].target, prePass) << "the set-up scene's depth, not the receiver's own";
    EXPECT_EQ(pass.textures[1].target, pipeline->findRenderTarget("shadowCascade0_depth"));
  }
}
