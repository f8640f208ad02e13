// Live edits of loaded packs' effects reach the particle plug-in: its shared templates and the
// instances running on them, through the editor's context and the plug-in's live-edit source:
// settings, emitters created and removed, behaviours, gradients and materials.
#include "base/math/kt_xy_curve.h"
#include "render/kt_rn_resource_registry.h"
#include "render/particles/kt_particle_plugin_fixture.h"
#include "render/particles/kt_pfx_effect_prototype.h"
#include "render/particles/kt_pfx_particle_context.h"
#include "render/particles/kt_rn_particle_effect_template.h"
#include "render/particles/kt_rn_particle_live_edit_source.h"
#include "render/resources/kt_rn_material_resources.h"
#include "support/kt_capture_log.h"
#include "world/devtools/kt_pfx_live_edit_emitter.h"
#include "world/devtools/kt_pfx_live_edit_preview.h"
#include "world/devtools/kt_pfx_live_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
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

std::vector<uint8_t> wordBytes(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> out(words.size() * 4);
  std::memcpy(out.data(), words.data(), out.size());
  return out;
}

uint32_t bits(float value) {
  uint32_t out;
  std::memcpy(&out, &value, 4);
  return out;
}

// A behaviour value without spreads or blend (weight 1): the curve through the knots, at most five.
std::vector<uint8_t> behaviour(std::vector<std::pair<float, float>> knots) {
  std::vector<uint32_t> w(16, 0);
  w[2] = bits(1.0f);
  for (size_t k = 0; k < knots.size(); ++k) w[4 + k] = bits(knots[k].first), w[9 + k] = bits(knots[k].second);
  w[14] = bits(1.0f);
  w[15] = uint32_t(knots.size());
  return wordBytes(w);
}

// A behaviour value that takes the behaviour away: the slot keeps a constant, word 4.
std::vector<uint8_t> constantBehaviour(float value) {
  std::vector<uint32_t> w(16, 0);
  w[4] = bits(value);
  return wordBytes(w);
}

// A gradient of colours (hue, saturation, lightness as bytes 0x00HHSSLL) at times, without blend.
std::vector<uint8_t> gradient(std::vector<std::pair<float, uint32_t>> points) {
  std::vector<uint32_t> w(34, 0);
  for (int c = 0; c < 3; ++c) w[6 + c] = bits(1.0f);
  for (size_t i = 0; i < points.size(); ++i) w[12 + 3 * i] = bits(points[i].first), w[14 + 3 * i] = points[i].second;
  w[27] = uint32_t(points.size());
  w[32] = bits(1.0f);
  return wordBytes(w);
}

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

// An emitter created in a running effect runs at once in its instances and in the next ones, and
// the pack's emitter keeps what was edited on it; removing the pack's emitter leaves the new one.
TEST_P(PfxLiveEditRunningEffects, EmittersCreatedAndRemovedRunInTheRunningAndTheNextInstances) {
  KtRnParticleEffectInstance* fountain = started(kFountainPack, "fountain");
  KtRnParticleEffectInstance* overridden = started(kFountainPack, "fountain");
  ASSERT_NE(fountain, nullptr);
  ASSERT_NE(overridden, nullptr);
  ASSERT_EQ(overridden->setParameter(0, 22, 1, 0x40000000u), 0);  // lifetime times 2
  overridden->applyOverrides();
  const KtRnMaterialResource* packMaterial = fountain->simpleDef(0).material;
  ASSERT_NE(packMaterial, nullptr);
  EXPECT_EQ(syncEmitter(kFountainPack, "fountain", 0, 24, kKtPfxFloat, laneBytes({200.0f})), kKtPfxEditOk);
  KtCaptureLog log;
  ASSERT_EQ(editor->createPackEmitter(kFountainPack, packEffectHash("fountain"), 1, 0), kKtPfxEditOk);
  EXPECT_TRUE(log.contains("now runs 2 simple and 0 advanced emitters")) << log.text();
  ASSERT_EQ(fountain->emitterCount(), 2u);
  EXPECT_TRUE(fountain->isPlaying()) << "started again on the new emitters";
  EXPECT_EQ(fountain->simpleDef(0).record.spawnRate, 200.0f);
  EXPECT_EQ(fountain->simpleDef(0).material, packMaterial);
  EXPECT_EQ(fountain->simpleDef(1).material, nullptr) << "drawn once a material is named";
  ASSERT_EQ(overridden->emitterCount(), 2u);
  EXPECT_EQ(overridden->simpleDef(0).record.lifetime, 200.0f) << "the game's override stays with its emitter";
  EXPECT_EQ(overridden->simpleDef(0).record.spawnRate, 200.0f);
  for (const auto& [parameter, value] : {std::pair{14, 100.0f}, {16, 100.0f}, {24, 60.0f}})
    EXPECT_EQ(syncEmitter(kFountainPack, "fountain", 1, parameter, kKtPfxFloat, laneBytes({value})), kKtPfxEditOk);
  for (int frame = 0; frame < 15; ++frame) plugin->update(1.0f / 30.0f);
  EXPECT_GE(fountain->emitter(1).liveParticles, 25u) << "60 a second over half a second";
  KtRnParticleEffectInstance* next = started(kFountainPack, "fountain");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->emitterCount(), 2u) << "the cache hands out the edited shape";
  EXPECT_EQ(plugin->emittersInUse(), 6u);

  ASSERT_EQ(editor->removePackEmitter(kFountainPack, packEffectHash("fountain"), 0), kKtPfxEditOk);
  for (KtRnParticleEffectInstance* instance : {fountain, next}) {
    ASSERT_EQ(instance->emitterCount(), 1u);
    EXPECT_EQ(instance->simpleDef(0).record.spawnRate, 60.0f) << "the created emitter is left";
    EXPECT_EQ(instance->simpleDef(0).material, nullptr);
  }
  EXPECT_EQ(plugin->emittersInUse(), 3u);
}

// Behaviours are the advanced emitter's value slots: a curve sent for one replaces the pack's
// curve or constant (past the curves the pack gave the emitter too), and a behaviour taken away
// leaves the slot a constant. The running instance reads each at once.
TEST_P(PfxLiveEditRunningEffects, BehavioursBecomeTheValueSlotsTheInstancesRead) {
  KtRnParticleEffectInstance* spark = started(kSparkPack, "spark");
  ASSERT_NE(spark, nullptr);
  const uint32_t kAdvanced = 0;  // "spark" orders its advanced emitter first
  using Slot = KtRnAdvancedEmitterDesc;
  ASSERT_EQ(spark->advancedDef(0).record.slots[Slot::kWidth].kind, uint32_t(KtRnParticleValueSlot::kCurve));
  EXPECT_LT(spark->advancedDef(0).evaluateSlot(Slot::kWidth, 0.5f, 0.5f), 1.0f) << "the pack's curve 1";
  // parameter 1 is the width: its slot held the pack's second curve
  EXPECT_EQ(syncEmitter(kSparkPack, "spark", kAdvanced, 1, kKtPfxBehaviour, behaviour({{0.0f, 3.0f}, {1.0f, 3.0f}})),
            kKtPfxEditOk);
  EXPECT_NEAR(spark->advancedDef(0).evaluateSlot(Slot::kWidth, 0.5f, 0.5f), 3.0f, 1e-4f);
  EXPECT_TRUE(spark->isPlaying());
  // parameter 30 is gravity, a constant in the pack: a third curve for an emitter of two
  EXPECT_EQ(syncEmitter(kSparkPack, "spark", kAdvanced, 30, kKtPfxBehaviour, behaviour({{0.0f, -1.0f}, {1.0f, -5.0f}})),
            kKtPfxEditOk);
  EXPECT_EQ(spark->advancedDef(0).record.slots[Slot::kGravity].kind, uint32_t(KtRnParticleValueSlot::kCurve));
  EXPECT_NEAR(spark->advancedDef(0).evaluateSlot(Slot::kGravity, 1.0f, 0.5f), -5.0f, 1e-4f);
  EXPECT_NEAR(spark->advancedDef(0).evaluateSlot(Slot::kWidth, 0.5f, 0.5f), 3.0f, 1e-4f) << "kept through the reshape";
  EXPECT_TRUE(spark->isPlaying());
  EXPECT_EQ(syncEmitter(kSparkPack, "spark", kAdvanced, 1, kKtPfxBehaviour, constantBehaviour(0.25f)), kKtPfxEditOk);
  EXPECT_EQ(spark->advancedDef(0).record.slots[Slot::kWidth].kind, uint32_t(KtRnParticleValueSlot::kConstant));
  EXPECT_EQ(spark->advancedDef(0).evaluateSlot(Slot::kWidth, 0.5f, 0.5f), 0.25f);
}

// The gradient is the colour over a particle's life (hue, saturation, lightness); until one is
// sent the pack's colours stay to the bit, whatever else is edited.
TEST_P(PfxLiveEditRunningEffects, AGradientBecomesTheColourCurve) {
  KtRnParticleEffectInstance* spark = started(kSparkPack, "spark");
  ASSERT_NE(spark, nullptr);
  const KtRnParticleVectorCurve before = spark->advancedDef(0).vectorCurve;
  EXPECT_EQ(syncEmitter(kSparkPack, "spark", 0, 36, kKtPfxFloat, laneBytes({55.0f})), kKtPfxEditOk);
  EXPECT_EQ(std::memcmp(&before, &spark->advancedDef(0).vectorCurve, sizeof(before)), 0);
  EXPECT_EQ(syncEmitter(kSparkPack, "spark", 0, 8, kKtPfxGradient, gradient({{0.0f, 0x00FF80u}, {1.0f, 0x8040FFu}})),
            kKtPfxEditOk);
  const KtRnParticleVectorCurve& colour = spark->advancedDef(0).vectorCurve;
  const float start[3] = {0.0f, 1.0f, 128.0f / 255.0f}, end[3] = {128.0f / 255.0f, 64.0f / 255.0f, 1.0f};
  for (uint32_t c = 0; c < 3; ++c) {
    EXPECT_NEAR(KtXYCurve::evaluate(colour.knots[c], 0.0f), start[c], 1e-4f) << c;
    EXPECT_NEAR(KtXYCurve::evaluate(colour.knots[c], 1.0f), end[c], 1e-4f) << c;
    EXPECT_EQ(colour.oneMinusX[c], 0.0f) << "no blend";
  }
}

// A resource edit that names a material gives the emitter that material; one that names anything
// else is logged and the emitter keeps its own.
TEST_P(PfxLiveEditRunningEffects, AResourceEditNamingAMaterialSwapsTheEmittersMaterial) {
  KtRnParticleEffectInstance* spark = started(kSparkPack, "spark");
  ASSERT_NE(spark, nullptr);
  const KtRnMaterialResource* own = spark->simpleDef(0).material;
  KtRnResource* other = registry->findById(10);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(static_cast<const KtRnResource*>(own), other);
  const auto id = [](uint64_t value) {
    std::vector<uint8_t> out(8);
    std::memcpy(out.data(), &value, 8);
    return out;
  };
  EXPECT_EQ(syncEmitter(kSparkPack, "spark", 1, 17, kKtPfxResource, id(10)), kKtPfxEditOk);
  EXPECT_EQ(static_cast<const KtRnResource*>(spark->simpleDef(0).material), other);
  KtCaptureLog log;
  EXPECT_EQ(syncEmitter(kSparkPack, "spark", 1, 17, kKtPfxResource, id(kSparkPack)), kKtPfxEditOk);
  EXPECT_TRUE(log.contains("is no material")) << log.text();
  EXPECT_EQ(static_cast<const KtRnResource*>(spark->simpleDef(0).material), other);
  EXPECT_EQ(syncEmitter(kSparkPack, "spark", 1, 17, kKtPfxResource, id(999)), kKtPfxEditRequiresRebuild) << "not loaded";
}

// The prototype preview plays in the plug-in, where the game's effects are drawn: the emitter the
// host builds (which starts the preview again) emits there with the material it names, at the
// place a play puts the preview; a stop lets
// the particles finish, a kill removes them, a second emitter keeps the first one's particles'
// settings, a disabled emitter draws nothing, and the preview goes with the editor.
TEST_P(PfxLiveEditRunningEffects, ThePreviewPlaysInThePluginWhereTheGamesEffectsDraw) {
  constexpr int32_t kPreview = 77;
  const auto sync = [&](int32_t index, int32_t parameter, int32_t type, const std::vector<uint8_t>& value) {
    return editor->syncEmitterParameter(kPreview, index, parameter, type, value.data(), uint32_t(value.size()));
  };
  std::vector<uint8_t> material(8);
  const uint64_t materialId = 10;
  std::memcpy(material.data(), &materialId, 8);
  ASSERT_EQ(editor->loadPrototype(kPreview), 1);
  ASSERT_EQ(editor->createEmitter(kPreview, 0, 0), 1);
  for (const auto& [parameter, value] : {std::pair{14, 100.0f}, {16, 100.0f}, {24, 60.0f}})
    ASSERT_EQ(sync(0, parameter, kKtPfxFloat, laneBytes({value})), kKtPfxEditOk);
  ASSERT_EQ(sync(0, 17, kKtPfxResource, material), kKtPfxEditOk);
  const KtRnParticleEffectInstance* drawn = source->previewEffect();
  ASSERT_NE(drawn, nullptr);
  ASSERT_EQ(editor->play(kPreview), 1);
  ASSERT_EQ(drawn, source->previewEffect()) << "the same emitters: the same effect";
  EXPECT_TRUE(drawn->isPlaying());
  EXPECT_EQ(static_cast<const KtRnResource*>(drawn->simpleDef(0).material), registry->findById(materialId));
  EXPECT_EQ(drawn->simpleDef(0).record.spawnRate, 60.0f);
  const KtMatrix4& at = editor->getPreview()->getInstance()->getTransform();
  EXPECT_EQ(drawn->getTransform().col[3].x, at.col[3].x);
  EXPECT_EQ(drawn->getTransform().col[3].y, at.col[3].y);
  for (int frame = 0; frame < 15; ++frame) plugin->update(1.0f / 30.0f);
  const uint32_t live = drawn->liveParticles();
  EXPECT_GE(live, 25u) << "60 a second over half a second";

  ASSERT_EQ(editor->stop(), 1);
  EXPECT_FALSE(drawn->isPlaying());
  EXPECT_EQ(drawn->liveParticles(), live) << "stopped, the particles finish on their own";
  ASSERT_EQ(editor->kill(), 1);
  EXPECT_EQ(drawn->liveParticles(), 0u);

  ASSERT_EQ(editor->createEmitter(kPreview, 1, 0), 1);
  drawn = source->previewEffect();
  ASSERT_NE(drawn, nullptr);
  ASSERT_EQ(drawn->emitterCount(), 2u) << "a template of the new size";
  EXPECT_EQ(drawn->simpleDef(0).record.spawnRate, 60.0f);
  EXPECT_EQ(drawn->simpleDef(1).material, nullptr) << "drawn once a material is named";
  ASSERT_EQ(editor->setEmitterEnabled(kPreview, 0, false), 1);
  EXPECT_EQ(drawn->simpleDef(0).material, nullptr) << "disabled: nothing drawn";
  ASSERT_EQ(editor->setEmitterEnabled(kPreview, 0, true), 1);
  EXPECT_NE(drawn->simpleDef(0).material, nullptr);
  const uint32_t effects = plugin->effectCount();
  editor->end();
  EXPECT_EQ(source->previewEffect(), nullptr);
  EXPECT_EQ(plugin->effectCount(), effects - 1) << "the preview went with the editor";
}

INSTANTIATE_TEST_SUITE_P(Es3, PfxLiveEditRunningEffects, ::testing::Values(3), ktGfxEsName);
