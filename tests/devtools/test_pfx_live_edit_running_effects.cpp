// Live edits of loaded packs' effects reach the particle plug-in: its shared templates and the
// instances running on them, through the editor's context and the plug-in's live-edit source.
#include "render/particles/kt_particle_plugin_fixture.h"
#include "render/particles/kt_pfx_effect_prototype.h"
#include "render/particles/kt_pfx_particle_context.h"
#include "render/particles/kt_rn_particle_live_edit_source.h"
#include "support/kt_capture_log.h"
#include "world/devtools/kt_pfx_live_edit_emitter.h"
#include "world/devtools/kt_pfx_live_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace kt_particle_pack;

constexpr uint64_t kFountainPack = 70;
constexpr uint64_t kSparkPack = 50;

std::vector<uint8_t> laneBytes(std::initializer_list<float> values) {
  std::vector<uint8_t> out(values.size() * 4);
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

int32_t packEffectHash(const char* name) { return static_cast<int32_t>(KtRnParticleTemplateCache::effectId(name)); }

} // namespace

class PfxLiveEditRunningEffects : public RnParticlePlugins {
protected:
  void SetUp() override {
    RnParticlePlugins::SetUp();
    // one simple emitter that keeps emitting for the whole test
    Pack p;
    p.materials = {10};
    p.simple = {simpleEmitter(0)};
    p.simple[0].duration = 100.0f;
    p.simple[0].lifetime = 100.0f;
    p.effects = {{"fountain", 0, {0}, {}, {0}}};
    ASSERT_EQ(loadPack(p.write(), kFountainPack), 0);
    ASSERT_EQ(loadPack(testPack().write(), kSparkPack), 0);
    make();
    source = std::make_unique<KtRnParticleLiveEditSource>(*plugin, registry.get(), &pluginPool);
    context = std::make_unique<KtPfxParticleContext>(&pluginPool, 8, 32);
    context->setSource(source.get());
    editor = std::make_unique<KtPfxLiveEditor>(&pluginPool, source.get(), nullptr);
    ASSERT_EQ(editor->begin(context.get()), 0);
  }
  void TearDown() override {
    editor.reset();
    context.reset();
    source.reset();
    for (KtRnParticleEffectInstance* instance : instances) plugin->destroyEffect(instance);
    RnParticlePlugins::TearDown();
  }
  KtRnParticleEffectInstance* started(uint64_t pack, const char* name) {
    KtRnParticleEffectInstance* instance = plugin->createEffect(pack, name);
    if (instance != nullptr) {
      instance->start(true);
      instances.push_back(instance);
    }
    return instance;
  }
  // Particles born over n frames of 1/30 s.
  uint32_t birthsOver(KtRnParticleEffectInstance& instance, int n) {
    const uint32_t before = instance.liveParticles();
    for (int frame = 0; frame < n; ++frame) plugin->update(1.0f / 30.0f);
    return instance.liveParticles() - before;
  }
  int32_t syncEmitter(uint64_t pack, const char* effect, int32_t index, int32_t parameter, int32_t type,
                      const std::vector<uint8_t>& value) {
    return editor->syncPackEmitterParameter(pack, packEffectHash(effect), index, parameter, type, value.data(),
                                            uint32_t(value.size()));
  }

  std::unique_ptr<KtRnParticleLiveEditSource> source;
  std::unique_ptr<KtPfxParticleContext> context;
  std::unique_ptr<KtPfxLiveEditor> editor;
  std::vector<KtRnParticleEffectInstance*> instances;
};

// The host raises the spawn rate of a running effect: both of its instances, the one running on
// the shared template and the one on a private copy made by a game override, emit at the new rate.
TEST_P(PfxLiveEditRunningEffects, ASpawnRateEditChangesWhatRunningInstancesEmit) {
  KtRnParticleEffectInstance* shared = started(kFountainPack, "fountain");
  KtRnParticleEffectInstance* overridden = started(kFountainPack, "fountain");
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(overridden, nullptr);
  ASSERT_EQ(overridden->setParameter(0, 22, 1, 0x3F800000u), 0);  // lifetime times 1.0
  overridden->applyOverrides();
  const uint32_t slow = birthsOver(*shared, 15);
  EXPECT_EQ(birthsOver(*overridden, 0), 0u);
  EXPECT_GE(slow, 8u);
  EXPECT_LE(slow, 12u) << "20 a second over half a second";

  EXPECT_EQ(syncEmitter(kFountainPack, "fountain", 0, 24, kKtPfxFloat, laneBytes({200.0f})), kKtPfxEditOk);
  EXPECT_EQ(plugin->templates().findExistingById(kFountainPack, KtRnParticleTemplateCache::effectId("fountain"))
                ->simple()[0]
                .record.spawnRate,
            200.0f);
  EXPECT_EQ(overridden->simpleDef(0).record.spawnRate, 200.0f) << "the private copy is renewed";
  const uint32_t before[2] = {shared->liveParticles(), overridden->liveParticles()};
  for (int frame = 0; frame < 15; ++frame) plugin->update(1.0f / 30.0f);
  EXPECT_GE(shared->liveParticles() - before[0], 10 * slow - 10);
  EXPECT_GE(overridden->liveParticles() - before[1], 10 * slow - 10);
}

// Each kind of setting lands in its field of the template's record: squared, three lanes, a flag
// bit, and the advanced emitter's own fields; emitter indices follow the effect's order.
TEST_P(PfxLiveEditRunningEffects, EditsLandInTheirRecordFields) {
  ASSERT_NE(started(kSparkPack, "spark"), nullptr);
  KtRnParticleEffectTemplate* spark =
      plugin->templates().findExistingById(kSparkPack, KtRnParticleTemplateCache::effectId("spark"));
  ASSERT_NE(spark, nullptr);
  const uint32_t kSimple = 1, kAdvanced = 0;  // "spark" orders its advanced emitter first
  EXPECT_EQ(syncEmitter(kSparkPack, "spark", kSimple, 10, kKtPfxFloat, laneBytes({3.0f})), kKtPfxEditOk);
  EXPECT_EQ(syncEmitter(kSparkPack, "spark", kSimple, 0, kKtPfxFloat3, laneBytes({1.0f, 2.0f, 3.0f})), kKtPfxEditOk);
  EXPECT_EQ(syncEmitter(kSparkPack, "spark", kSimple, 18, kKtPfxBoolean, {1}), kKtPfxEditOk);
  EXPECT_EQ(syncEmitter(kSparkPack, "spark", kAdvanced, 36, kKtPfxFloat, laneBytes({55.0f})), kKtPfxEditOk);
  EXPECT_EQ(syncEmitter(kSparkPack, "spark", kAdvanced, 28, kKtPfxFloat, laneBytes({4.5f})), kKtPfxEditOk);
  const KtRnSimpleEmitterDesc& simple = spark->simple()[0].record;
  EXPECT_EQ(simple.fadeStart, 9.0f);
  EXPECT_EQ(simple.position[0], 1.0f);
  EXPECT_EQ(simple.position[2], 3.0f);
  EXPECT_EQ(simple.flags, 3u) << "both bits were set in the pack";
  EXPECT_EQ(simple.particleSize, 0.75f) << "what was not edited keeps the pack's value";
  EXPECT_EQ(simple.spawnRate, 20.0f);
  const KtRnAdvancedEmitterDesc& advanced = spark->advanced()[0].record;
  EXPECT_EQ(advanced.spawnRate, 55.0f);
  EXPECT_EQ(advanced.lifetime, 4.5f);
  EXPECT_EQ(advanced.slots[KtRnAdvancedEmitterDesc::kWidth].kind, uint32_t(KtRnParticleValueSlot::kCurve));
  EXPECT_EQ(syncEmitter(kSparkPack, "spark", kSimple, 18, kKtPfxBoolean, {0}), kKtPfxEditOk);
  EXPECT_EQ(simple.flags, 2u) << "the screen-layer bit is kept";
  EXPECT_EQ(syncEmitter(kSparkPack, "spark", kSimple, 10, kKtPfxUnsigned, laneBytes({3.0f})), kKtPfxEditTypeMismatch);
  EXPECT_EQ(simple.fadeStart, 9.0f) << "a refused value changes nothing";
}

// Loaded packs answer by the effects they hold; missing packs and effects are refused as such.
TEST_P(PfxLiveEditRunningEffects, QueriesAndMissesNameWhatThePluginHas) {
  bool available = false;
  EXPECT_EQ(editor->queryEffect(kFountainPack, packEffectHash("fountain"), available), kKtPfxEditOk);
  EXPECT_TRUE(available);
  EXPECT_EQ(editor->queryEffect(kFountainPack, packEffectHash("spark"), available), kKtPfxEditOk);
  EXPECT_FALSE(available);
  EXPECT_EQ(editor->queryEffect(99, packEffectHash("fountain"), available), kKtPfxEditOk);
  EXPECT_FALSE(available);
  EXPECT_EQ(source->mirrorCount(), 0u) << "a query makes no mirror";
  EXPECT_EQ(plugin->templates().templateCount(), 0u);
  KtCaptureLog log;
  EXPECT_EQ(syncEmitter(kFountainPack, "nothing", 0, 24, kKtPfxFloat, laneBytes({1.0f})), kKtPfxEditMissingEffect);
  EXPECT_EQ(syncEmitter(kFountainPack, "fountain", 3, 24, kKtPfxFloat, laneBytes({1.0f})), kKtPfxEditMissingEmitter);
  EXPECT_EQ(syncEmitter(99, "fountain", 0, 24, kKtPfxFloat, laneBytes({1.0f})), kKtPfxEditOk) << "a pack not loaded";
}

// A new emitter needs a template of another size: the running effect keeps the pack's emitters and
// the log says so, and the edited values stay unwritten until the counts match again.
TEST_P(PfxLiveEditRunningEffects, AnEmitterAddedLeavesTheRunningEffectAsItsPackBuiltIt) {
  KtRnParticleEffectInstance* fountain = started(kFountainPack, "fountain");
  ASSERT_NE(fountain, nullptr);
  KtCaptureLog log;
  EXPECT_EQ(editor->createPackEmitter(kFountainPack, packEffectHash("fountain"), 1, 0), kKtPfxEditOk);
  EXPECT_TRUE(log.contains("until the pack is rebuilt")) << log.text();
  EXPECT_EQ(syncEmitter(kFountainPack, "fountain", 0, 24, kKtPfxFloat, laneBytes({200.0f})), kKtPfxEditOk);
  EXPECT_EQ(fountain->simpleDef(0).record.spawnRate, 20.0f);
  EXPECT_EQ(fountain->emitterCount(), 1u);
  EXPECT_EQ(editor->removePackEmitter(kFountainPack, packEffectHash("fountain"), 1), kKtPfxEditOk);
  EXPECT_EQ(syncEmitter(kFountainPack, "fountain", 0, 24, kKtPfxFloat, laneBytes({200.0f})), kKtPfxEditOk);
  EXPECT_EQ(fountain->simpleDef(0).record.spawnRate, 200.0f);
}

INSTANTIATE_TEST_SUITE_P(Es3, PfxLiveEditRunningEffects, ::testing::Values(3), ktGfxEsName);
