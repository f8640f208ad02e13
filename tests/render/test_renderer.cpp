// Renderer construction: the "Renderer." keys and their defaults, the pipeline masks, the
// default lightmap, the published globals, and a construction that lost a member refusing start.
#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_job_executor.h"
#include "render/kt_i_rn_interface.h"
#include "render/kt_renderer.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_rn_services.h"
#include "render/shadows/kt_rn_shadow_system.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Builds a renderer from a config store, a pool and a job executor, and checks what it reads,
// publishes and refuses. Settings go into the store as text before construction, since that is
// when they are read; two tests call the reader directly and need no renderer. Shadow requests
// pass through the renderer to its shadow system, whose settings and descriptors are then
// compared, and commands posted on the published channel wait for processCommands. Each renderer
// is local to its test, so it is gone before the fixture members it points to.
class RendererTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(config.create(&KtMemorySystem::getDefault()), 0); }
  KtRendererParams params() {
    KtRendererParams p;
    p.allocator = &pool;
    p.config = &config;
    p.renderingChain = &executor;
    return p;
  }

  // The store and the executor allocate from the default system, so this pool sees only what the
  // renderer is given it for. The empty-pool checks and the numbered failures depend on that.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtConfigStore config;
  KtJobExecutor executor{&KtMemorySystem::getDefault()};
};

// Counts calls, so a test can tell a real restart from a start that was refused. Both methods
// return 0 for success.
struct StartCounter : KtRnPlugin {
  KtErrorCode start() override {
    ++starts;
    return 0;
  }
  KtErrorCode stop() override {
    ++stops;
    return 0;
  }
  int starts = 0, stops = 0;
};

} // namespace

TEST_F(RendererTest, EveryGlobalKeyHasItsDefaultAndIsRead) {
  struct Case {
    const char* key;
    // The offset lets one loop check every field, which works only for uint32_t fields;
    // cullingThreshold is a float and is checked by itself.
    size_t offset;
    uint32_t byDefault;
  };
// Key and offset come from the same token, so they cannot drift apart: maximumLodGroups gives
// "Renderer.Global.maximumLodGroups" and the offset of that field.
#define KT_CASE(field, value) {"Renderer.Global." #field, offsetof(KtRendererSettings, field), value}
  const Case cases[] = {
      KT_CASE(deferredContextCount, 20),          KT_CASE(jobWorkspaceBufferSize, 1048576),
      KT_CASE(mainJobChainCommandListCount, 2048), KT_CASE(jobDescriptorCount, 1280),
      KT_CASE(messageQueueSize, 1048576),         KT_CASE(maximumVisibleItemsPerScene, 7000),
      KT_CASE(minimumDrawCallsPerContext, 16),    KT_CASE(defaultSCBDrawcallMemorySize, 409600),
      KT_CASE(defaultSCBSceneMemorySize, 2048),   KT_CASE(maximumLodGroups, 128),
      KT_CASE(maximumLodGroupLevels, 2),          KT_CASE(maximumLodLevels, 128),
  };
#undef KT_CASE
  KtRendererSettings settings;
  KtRendererLimits limits;
  // No key is set yet, so this read gives the defaults.
  ktReadRendererSettings(&config, settings, limits);
  for (const Case& c : cases) {
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(&settings) + c.offset), c.byDefault)
        << c.key;
    // Hex text for 64, a value that is no default in the table, so a key that was not read would
    // show up.
    ASSERT_EQ(config.setValue(c.key, "0x40"), 0);
  }
  EXPECT_EQ(settings.cullingThreshold, 6.0f);
  ASSERT_EQ(config.setValue("Renderer.Global.cullingThreshold", "2.5"), 0);
  // Both are asked for with 64, so the zeros below come from the reader and not from a missing
  // key.
  ASSERT_EQ(config.setValue("Renderer.Global.maximumVisibleLightsPerScene", "64"), 0);
  ASSERT_EQ(config.setValue("Renderer.Global.maximumFowardLitObjectsPerScene", "64"), 0);
  // A fresh struct, so no value from the first read can carry over.
  KtRendererSettings read;
  ktReadRendererSettings(&config, read, limits);
  for (const Case& c : cases) {
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(&read) + c.offset), 0x40u) << c.key;
  }
  EXPECT_EQ(read.cullingThreshold, 2.5f);
  EXPECT_EQ(read.maximumVisibleLightsPerScene, 0u);  // forced off on this platform
  EXPECT_EQ(read.maximumFowardLitObjectsPerScene, 0u);
}

TEST_F(RendererTest, TheFurtherLimitsHaveTheirDefaultsAndAcceptSizeSuffixes) {
  KtRendererSettings settings;
  KtRendererLimits limits;
  // A null store is accepted and gives the defaults.
  ktReadRendererSettings(nullptr, settings, limits);
  EXPECT_EQ(limits.displayListPoolSize, 1048576u);
  EXPECT_EQ(limits.particlePluginPoolSize, 2621440u);
  EXPECT_EQ(limits.maxObjects, 1024u);
  EXPECT_EQ(limits.defaultLightmapIntensity, 128u);
  EXPECT_EQ(limits.maxModels, 1024u);
  const uint32_t resources[] = {16, 1, 16, 16, 16, 16, 16};
  // Compares seven uint32_t in declaration order from the start of the struct, so moving a field
  // there changes the result.
  EXPECT_EQ(0, std::memcmp(&limits.resources, resources, sizeof(resources)));
  ASSERT_EQ(config.setValue("Renderer.Resource.maxPVS", "2K"), 0);
  ASSERT_EQ(config.setValue("Renderer.maxObjects", "nonsense"), 0);
  KtCaptureLog log;
  ktReadRendererSettings(&config, settings, limits);
  // The K suffix multiplies by 1024, so "2K" becomes 2048.
  EXPECT_EQ(limits.resources.maxPVS, 2048u);
  EXPECT_EQ(limits.maxObjects, 1024u);  // unreadable: the default stays
}

TEST_F(RendererTest, ThePipelinesPresetNamesGiveTheSceneAndSortMasks) {
  KtRenderer renderer(params());
  EXPECT_EQ(renderer.mainSceneMask(), 1u) << "MAIN_SCENE is the first scene flag";
  // MaterialStandard, BackToFrontFast, BackToFront, FrontToBack in the material-type table
  const uint32_t sort[4] = {1, 4, 2, 8};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(renderer.sortMasks()[i], sort[i]) << i;
  EXPECT_EQ(renderer.getPipeline()->sceneFlagBit("G_BUFFER"), 2u);
  // An unknown name gives 0, which adds nothing when combined into a mask.
  EXPECT_EQ(renderer.getPipeline()->sceneFlagBit("NO_SUCH_FLAG"), 0u);
}

TEST_F(RendererTest, TheDefaultLightmapUsesTheLowByteOfItsIntensity) {
  // 0x1ff is 511, whose low byte 0xff gives 255; 0 and 128 fit in a byte and come through
  // unchanged.
  for (auto [text, level] : {std::pair{"0x1ff", 255}, std::pair{"0", 0}, std::pair{"128", 128}}) {
    ASSERT_EQ(config.setValue("Renderer.defaultLightmapIntensity", text), 0);
    // Made anew on each pass, because the intensity is read at construction.
    KtRenderer renderer(params());
    uint8_t texel[4];
    renderer.defaultLightmapTexel(texel);
    EXPECT_EQ(texel[0], level);
    EXPECT_EQ(texel[1], level);
    EXPECT_EQ(texel[2], level);
    // Alpha stays full even when the intensity is 0.
    EXPECT_EQ(texel[3], 255);
  }
}

TEST_F(RendererTest, ConstructionPublishesTheGlobalsAndStartStopRunThePlugins) {
  // Null beforehand, so the pointers compared below were published by this renderer and not left
  // by an earlier test.
  EXPECT_EQ(KtRenderer::commandChannel(), nullptr);
  {
    ASSERT_EQ(config.setValue("Renderer.maxObjects", "0"), 0);
    KtRenderer renderer(params());
    EXPECT_TRUE(renderer.isComplete());
    EXPECT_EQ(KtRenderer::commandChannel(), renderer.channel());
    EXPECT_EQ(KtRenderer::currentServices(), renderer.services());
    EXPECT_EQ(renderer.channel()->proxyPool().slotCapacity(), 0u);  // every proxy from the allocator
    // The default of jobDescriptorCount, carried through to the display list.
    EXPECT_EQ(renderer.displayList()->jobCapacity(), 1280u);
    StartCounter plugin;
    ASSERT_EQ(renderer.services()->addPlugin(&plugin), 0);
    ASSERT_EQ(renderer.start(), 0);
    EXPECT_TRUE(renderer.isStarted());
    EXPECT_EQ(renderer.start(), KtErr::kAlreadyStarted);
    ASSERT_EQ(renderer.stop(), 0);
    ASSERT_EQ(renderer.start(), 0);
    // Three calls to start, but the refused one did not reach the plug-in.
    EXPECT_EQ(plugin.starts, 2);
    EXPECT_EQ(plugin.stops, 1);
    KtCaptureLog log;
    renderer.logStatistics();
    // Matches the column layout exactly, so a change to the statistics format has to be made here
    // too. The zeros follow from maxObjects being 0.
    EXPECT_TRUE(log.contains("  KtRnProxyObject         16      0/     0      0\n")) << log.text();
    EXPECT_TRUE(log.contains("  KtRnNewModel ")) << log.text();
    // The seven built-in ones named at the end of this line, plus the test's own counter.
    EXPECT_TRUE(log.contains("8 plug-ins"));  // with the parameter scopes, the cameras, the lights, the three model managers and the skeletons
    // The counter is declared after the renderer and so is destroyed before it. Left in, it would
    // be a dead object by the time the renderer's destruction stops its plug-ins.
    ASSERT_EQ(renderer.services()->removePlugin(&plugin), 0);
  }  // destruction stops first
  EXPECT_EQ(KtRenderer::commandChannel(), nullptr);
  EXPECT_EQ(KtRenderer::currentServices(), nullptr);
  // Checked after the block, when the renderer has given its memory back.
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST_F(RendererTest, ShadowSettingsTakeTheBiasDefaultsAndAWrongOrderLeavesThemAsTheyWere) {
  KtRenderer renderer(params());
  ASSERT_NE(renderer.getShadowSystem(), nullptr);
  KtShadowSettings settings;
  // No bias is set on either map, so the values below are the ones filled in on the way to the
  // shadow system.
  settings.maps[0].kind = KtShadowMapSettings::kSpot;
  settings.maps[1].kind = KtShadowMapSettings::kCascade;
  settings.maps[1].mapKind = KtShadowMapSettings::kLinear;
  ASSERT_EQ(renderer.setShadowSettings(settings), 0);
  const KtShadowSettings& kept = renderer.getShadowSystem()->settings();
  EXPECT_FLOAT_EQ(kept.maps[0].bias, 0.0025f);
  EXPECT_FLOAT_EQ(kept.maps[0].biasFactor, 1.25f);
  EXPECT_FLOAT_EQ(kept.maps[1].bias, 0.0001f) << "a linear map keeps its own";
  // Puts the cascade ahead of the spot. Spots must come first, and the call refuses the whole
  // request, so map 0 is still the spot from the first call.
  std::swap(settings.maps[0], settings.maps[1]);
  KtCaptureLog log;
  EXPECT_EQ(renderer.setShadowSettings(settings), KtErr::kInvalid);
  EXPECT_EQ(renderer.getShadowSystem()->settings().maps[0].kind, uint32_t(KtShadowMapSettings::kSpot));
}

namespace {
// A scene-settings item asking for one shadow map; a cascade's size follows at byte 8.
template <size_t N>
void shadowItem(uint8_t (&item)[N], uint16_t width, uint16_t height, uint8_t mapKind, uint8_t preFilter,
                uint8_t precision, float size = 0.0f) {
  // Copied bytewise because a byte array need not be aligned for uint16_t or float. Width takes
  // bytes 0 and 1, height 2 and 3, then one byte each for the three options; byte 7 is left alone.
  std::memcpy(item, &width, 2);
  std::memcpy(item + 2, &height, 2);
  item[4] = mapKind;
  item[5] = preFilter;
  item[6] = precision;
  // The float needs bytes 8 to 11, so a shorter item has no room for it and the size is dropped.
  if (N >= 12) std::memcpy(item + 8, &size, 4);
}
} // namespace

TEST_F(RendererTest, TheScenesSettingsAskForSpotsThenCascadesAndTheMask) {
  KtRenderer renderer(params());
  ASSERT_NE(renderer.getShadowSystem(), nullptr);
  KtSceneSettings scene;
  // count8 goes with the spots and count28 with the cascades: one and two of them fill maps 0 to 2
  // and leave map 3 disabled.
  scene.count8 = 1;
  scene.count28 = 2;
  scene.flags[5] = 1;
  shadowItem(scene.items8[0], 512, 256, 2, 1, 1);  // a spot is always a depth map, never pre-filtered
  shadowItem(scene.items28[0], 1024, 1024, 0, 0, 0, 40.0f);
  shadowItem(scene.items28[1], 0, 0, 9, 0, 1, 120.0f);  // size 0 keeps 1024, an unknown kind is depth
  renderer.applySceneSettings(scene);
  const KtShadowSettings& kept = renderer.getShadowSystem()->settings();
  // Read again after the later calls, so this relies on descriptors() returning a reference to the
  // live set.
  const KtShadowDescriptorSet& d = renderer.getShadowSystem()->descriptors();
  EXPECT_STREQ(d.maps[0].mapName.c_str(), "shadowSpot0");
  EXPECT_STREQ(d.maps[1].mapName.c_str(), "shadowCascade0");
  EXPECT_STREQ(d.maps[2].mapName.c_str(), "shadowCascade1");
  EXPECT_EQ(d.maps[3].enabled, 0);
  EXPECT_EQ(d.maps[0].width, 512u);
  EXPECT_EQ(d.maps[0].height, 256u);
  // The item asked for kind 2 with pre-filtering on; both are overridden for a spot.
  EXPECT_EQ(d.maps[0].isDepth, 1);
  EXPECT_EQ(d.maps[0].preFilterFlags, 0);
  // This cascade asked for precision 0, which gives the D16 format.
  EXPECT_STREQ(d.maps[1].formatName, "EX_D16_COMPARE");
  EXPECT_EQ(d.maps[2].width, 1024u);
  EXPECT_EQ(kept.maps[2].mapKind, uint32_t(KtShadowMapSettings::kDepth));
  EXPECT_FLOAT_EQ(kept.maps[1].parameters[0], 40.0f);
  EXPECT_FLOAT_EQ(kept.maps[2].parameters[0], 120.0f);
  EXPECT_FLOAT_EQ(kept.maps[1].bias, 0.00025f) << "the bias defaults come after the scene's values";
  // Counts cascades only, although three maps are enabled.
  EXPECT_EQ(d.cascadeCount, 2u);
  EXPECT_EQ(d.maskEnabled, 1);
  EXPECT_STREQ(d.maskName.c_str(), "shadowMask");

  // more than four entries: the spots first, then as many cascades as fit
  scene.count8 = 3;
  // Six entries for four maps: the spots take 0 to 2, and one cascade fits in map 3.
  scene.count28 = 3;
  KtCaptureLog log;
  renderer.applySceneSettings(scene);
  EXPECT_TRUE(log.contains("3 spot and 3 cascade entries, the first 4 kept")) << log.text();
  EXPECT_STREQ(d.maps[2].mapName.c_str(), "shadowSpot2");
  EXPECT_STREQ(d.maps[3].mapName.c_str(), "shadowCascade0");

  // a record without items turns every map off, and the mask with them
  renderer.applySceneSettings(KtSceneSettings{});
  for (const KtShadowDescriptor& map : d.maps) EXPECT_EQ(map.enabled, 0);
  EXPECT_EQ(d.cascadeCount, 0u);
  EXPECT_EQ(d.maskEnabled, 0);
}

TEST_F(RendererTest, AConstructionAllocationThatFailsIsReportedAndStartRefuses) {
  // Keeps the repeated constructions below from asking for the 1048576-byte defaults of the queue
  // and the workspace.
  ASSERT_EQ(config.setValue("Renderer.Global.messageQueueSize", "4096"), 0);
  ASSERT_EQ(config.setValue("Renderer.Global.jobWorkspaceBufferSize", "4096"), 0);
  for (int64_t n = 0; n < 9; ++n) {
    KtCaptureLog log;
    pool.failAt(n);
    {
      // Opened before the renderer, so that it catches an error raised inside the constructor.
      KtErrorScope scope;
      KtRenderer renderer(params());
      // Construction never got as far as allocation n, so no larger n could fail either and the
      // loop is done.
      if (!pool.injected()) break;
      // A failed allocation does not stop the constructor; the object exists, says it is
      // incomplete, and start refuses it.
      EXPECT_FALSE(renderer.isComplete()) << n;
      EXPECT_EQ(scope.code, KtErr::kNoMemory) << n;
      EXPECT_EQ(renderer.start(), KtErr::kMissingObject) << n;
      EXPECT_TRUE(log.contains("not starting")) << n;
    }
    // Runs after the inner block has destroyed the half-built renderer, which must have returned
    // the members it did get.
    EXPECT_TRUE(ktPoolIsEmpty(pool)) << n;
  }
}

TEST_F(RendererTest, CommandsPostedThroughThePublishedChannelRunInTheNextBatch) {
  KtRenderer renderer(params());
  // Factory and object in one: create hands back the counter itself, so the command lands where it
  // can be counted. destroy frees nothing, since the counter lives on the stack.
  struct Counter : KtRnRenderObject, KtRnObjectFactory {
    void execute(const KtRnCommandHeader*, const void*) override { ++executed; }
    KtRnRenderObject* create(const void*) override { return this; }
    void destroy(KtRnRenderObject*) override { ++destroyed; }
    int executed = 0, destroyed = 0;
  } counter;
  // Has to be registered before the batch runs, because the create command needs a factory for
  // this type.
  ASSERT_EQ(renderer.services()->registerFactory(&KtIRnInterface::s_typeInfo, &counter), 0);
  KtRnProxyObject* proxy = KtRenderer::commandChannel()->createProxy(&KtIRnInterface::s_typeInfo);
  ASSERT_NE(proxy, nullptr);
  (void)KtRenderer::commandChannel()->postCommand(KtRnCommandKind::kCreate, proxy, 0);
  (void)KtRenderer::commandChannel()->postCommand(KtRnCommandKind::kFirstInterfaceKind, proxy, 4);
  (void)KtRenderer::commandChannel()->postCommand(KtRnCommandKind::kDestroy, proxy, 0);
  // Runs the three commands in the order they were posted. Only the middle one reaches execute;
  // create and destroy go through the factory, hence one of each below.
  renderer.processCommands();
  EXPECT_EQ(counter.executed, 1);
  EXPECT_EQ(counter.destroyed, 1);
  // Destroying the object also gives the proxy's slot back to the pool.
  EXPECT_EQ(renderer.channel()->proxyPool().usedSlots(), 0u);
}
