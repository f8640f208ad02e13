// The particle plug-in: budgets from the configuration, its pools and buffers, the screen split
// and layer bits per scene, the player layers, the views and the frames' buffer pairs.
#include "kt_particle_plugin_fixture.h"

#include <gtest/gtest.h>

#include <string>

// No key is set, so each value is the plug-in's own default. The later tests change one key or a
// few at a time and compare with these numbers.
TEST_P(RnParticlePlugins, WithoutKeysTheDefaultsHold) {
  make();
  const KtRnParticleLimits& l = plugin->limits();
  EXPECT_EQ(l.maxEffects, 128u);
  EXPECT_EQ(l.maxEmitters, 64u);
  EXPECT_EQ(l.maxParticles, 8192u);
  EXPECT_EQ(l.maxParticlesCreated, 4096u);
  EXPECT_EQ(l.vertexBufferSize, 3145728u);
  EXPECT_EQ(l.indexBufferSize, 393216u);
  EXPECT_EQ(plugin->sharedBuffer().size, 1048576u);
  EXPECT_EQ(plugin->commandBuffer().size, 64u * 64u);
  ASSERT_NE(plugin->blockPool(), nullptr);
  EXPECT_EQ(plugin->blockPool()->blockCount(), 800u);
  EXPECT_EQ(plugin->blockPool()->blockSize(), 768u);
  // Both tables start from the same values. Index 4 is Fill, where a limit of 0 means no limit
  // rather than no emitters: its runs are ended by the particle count alone.
  for (const KtRnParticleJobTable* t : {&l.simple, &l.advanced}) {
    EXPECT_EQ(t->maxEmitters[0], 32u);
    EXPECT_EQ(t->maxEmitters[4], 0u) << "Fill has no emitter limit";
    EXPECT_EQ(t->minParticles[4], 64u);
    EXPECT_EQ(t->maxVisibleEmitters, 512u);
  }
  EXPECT_EQ(plugin->viewCapacity(), 32u);
  EXPECT_EQ(services->plugins().count(), 1u);
}

TEST_P(RnParticlePlugins, KeysSetTheBudgets) {
  set("Renderer.PFX.maxEmitters", "100");
  set("Renderer.PFX.Job.advancedVisMaxEmitters", "7");
  set("Renderer.PFX.particleBlockCount", "not a number");
  // The keys are set before this call, because the limits and pools checked below are settled
  // during construction.
  make();
  EXPECT_EQ(plugin->commandBuffer().size, 6400u) << "maxEmitters x 64 without its own key";
  // The key names only the advanced Vis stage, which is index 3, so the simple table must keep its
  // 32 there.
  EXPECT_EQ(plugin->limits().advanced.maxEmitters[3], 7u);
  EXPECT_EQ(plugin->limits().simple.maxEmitters[3], 32u);
  EXPECT_EQ(plugin->blockPool()->blockCount(), 800u) << "an unreadable value leaves the default";
}

// The limits themselves carry the halved sizes, 1572864 and 196608 bytes, so code that reads
// limits() sees what one split gets. The buffers exist only between start() and stop().
TEST_P(RnParticlePlugins, TwoScreenSplitsHalveBothBuffers) {
  set("Renderer.screenSplits", "2");
  make();
  ASSERT_EQ(plugin->start(), 0);
  EXPECT_EQ(plugin->limits().vertexBufferSize, 3145728u / 2);
  EXPECT_EQ(plugin->limits().indexBufferSize, 393216u / 2);
  EXPECT_TRUE(plugin->hasBuffers());
  EXPECT_EQ(plugin->stop(), 0);
  EXPECT_FALSE(plugin->hasBuffers());
}

TEST_P(RnParticlePlugins, ScenesChooseSplitAndLayers) {
  make();
  const uint32_t main = names.getLayerMask("main");
  // The two front-end scenes take the bits of both layers together, not one of them.
  const uint32_t front = names.getLayerMask("FEmain") | names.getLayerMask("ui_3d");
  const struct {
    const char* scene;
    uint32_t split, layers;
    KtErrorCode code;
  } cases[] = {
      {"split4", 4, main, 0},         {"splith", 2, main, 0}, {"splitv", 2, main, 0}, {"msaa", 1, main, 0},
      {"msaa_secondary", 1, main, 0}, {"fe", 1, front, 0},    {"fe_secondary", 1, front, 0},
      {"main", 1, main, KtErr::kFailed}, {"SPLIT4", 1, main, KtErr::kFailed},
  };
  // One plug-in goes through all rows in order, so the order matters. The two unknown names follow
  // "fe_secondary", which left the front layers set; expecting main and split 1 there shows that
  // an unknown name falls back to the defaults and does not keep the last scene. "SPLIT4" shows
  // that case counts.
  for (const auto& c : cases) {
    EXPECT_EQ(plugin->setScene(c.scene), c.code) << c.scene;
    EXPECT_EQ(plugin->splitValue(), c.split) << c.scene;
    EXPECT_EQ(plugin->particleLayerMask(), c.layers) << c.scene;
  }
}

TEST_P(RnParticlePlugins, FramesAlternateTheBufferPairs) {
  make();
  ASSERT_EQ(plugin->start(), 0);
  EXPECT_NE(plugin->depthState(), nullptr) << "the draw states come with the buffers";
  EXPECT_NE(plugin->blendState(), nullptr);
  // There are two pairs: the first frame after start() uses pair 0, and the third comes back to
  // it.
  for (uint32_t expected : {0u, 1u, 0u}) {
    plugin->beginFrame();
    EXPECT_EQ(plugin->currentPair(), expected);
    plugin->endFrame();
  }
  EXPECT_EQ(plugin->stop(), 0);
  EXPECT_EQ(plugin->depthState(), nullptr);
  EXPECT_EQ(plugin->blendState(), nullptr);
}

TEST_P(RnParticlePlugins, PlayerLayersAreReusedOrRegistered) {
  // Registered before the plug-in exists, so construction has to find this layer by name.
  // playerBit() counts from zero: playerBit(1) belongs to PLAYER_2.
  const uint32_t second = names.registerLayer("PLAYER_2");
  make();
  EXPECT_EQ(plugin->playerBit(1), KtRenderNameTables::bitOf(second)) << "registered elsewhere: reused";
  EXPECT_NE(plugin->playerBit(0), 0u);
  EXPECT_EQ(plugin->playerBit(0), names.getLayerMask("PLAYER_1"));
  EXPECT_NE(names.findLayer("pfxScreen"), 0u);
}

TEST_P(RnParticlePlugins, AFullLayerTableLeavesMissingPlayersAtZero) {
  (void)names.registerLayer("PLAYER_3");
  // registerLayer() answers 0 once the table is full, which ends the loop. PLAYER_3 got its place
  // before the fillers, so it is the one player layer the plug-in can still find.
  for (uint32_t i = 0; names.registerLayer(("filler" + std::to_string(i)).c_str()) != 0; ++i) {
  }
  make();
  EXPECT_EQ(plugin->playerBit(0), 0u);
  EXPECT_EQ(plugin->playerBit(2), names.getLayerMask("PLAYER_3"));
  EXPECT_EQ(plugin->playerBit(3), 0u);
}

TEST_P(RnParticlePlugins, MoreThan32ViewsGrowTheViewArray) {
  make();
  ASSERT_EQ(plugin->reserveViews(8), 0);
  EXPECT_EQ(plugin->viewCapacity(), 32u);
  ASSERT_EQ(plugin->reserveViews(40), 0);
  EXPECT_EQ(plugin->viewCapacity(), 40u);
  KtMatrix4 view;
  view.col[3] = {1, 2, 3, 1};
  for (uint32_t i = 0; i < 40; ++i) plugin->addView(i, view, 100 + i);
  EXPECT_EQ(plugin->viewCount(), 40u);
  EXPECT_EQ(plugin->views()[39].word, 139u);
  EXPECT_EQ(plugin->views()[39].view.col[3].y, 2.0f);
  // A reservation also empties the list, even when the array is already large enough, so views
  // must be added after it.
  ASSERT_EQ(plugin->reserveViews(2), 0);
  EXPECT_EQ(plugin->viewCount(), 0u);
  {
    KtErrorScope scope;
    // A view holds a matrix of 16 floats, 64 bytes, and more. 0x04000000 is 2^26, and 2^26 x 64 is
    // already 2^32, so a byte count kept in 32 bits would wrap to a small one.
    EXPECT_EQ(plugin->reserveViews(0x04000000), KtErr::kNoMemory) << "past 32 bits of views, not a cut-down array";
    EXPECT_EQ(plugin->viewCapacity(), 0u);
    plugin->addView(0, view, 1);
    EXPECT_EQ(plugin->viewCount(), 0u) << "no room: the view is dropped";
  }
  ASSERT_EQ(plugin->reserveViews(2), 0);
  // The failed call left a capacity of 0, so this one allocates exactly what is asked and not the
  // first 32.
  EXPECT_EQ(plugin->viewCapacity(), 2u);
}

TEST_P(RnParticlePlugins, BlockPoolHandsOutEveryBlockOnce) {
  set("Renderer.PFX.particleBlockCount", "3");
  make();
  KtRnParticleBlockPool& blocks = *plugin->blockPool();
  void* a = blocks.take();
  void* b = blocks.take();
  void* c = blocks.take();
  EXPECT_EQ(blocks.take(), nullptr);
  // Blocks taken one after the other from a fresh pool are neighbours, one block size of 768 bytes
  // apart.
  EXPECT_EQ(static_cast<uint8_t*>(b) - static_cast<uint8_t*>(a), 768);
  blocks.give(b);
  EXPECT_EQ(blocks.inUse(), 2u);
  EXPECT_EQ(blocks.take(), b);
  blocks.give(a);
  blocks.give(b);
  blocks.give(c);
  EXPECT_EQ(blocks.inUse(), 0u);
}

TEST_P(RnParticlePlugins, EveryConstructionAllocationFailureIsReported) {
  for (int64_t n = 0; n < 16; ++n) {
    KtErrorScope scope;
    // Fails one allocation per round, a later one each time, until a construction runs through
    // without a failure. The flag is read before the plug-in is destroyed, and the pool must be
    // empty afterwards whether or not construction succeeded.
    pluginPool.failAt(n);
    make();
    const bool injected = pluginPool.injected();
    plugin.reset();
    EXPECT_EQ(pluginPool.liveBlocks(), 0u) << n;
    if (!injected) break;
    EXPECT_EQ(scope.code, KtErr::kNoMemory) << n;
  }
  pluginPool.failAt(KtFailingPool::kNever);
}

INSTANTIATE_TEST_SUITE_P(Es3, RnParticlePlugins, ::testing::Values(3), ktGfxEsName);
