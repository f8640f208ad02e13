// Render-side particle effects: shared templates, parameters, renewed instances left finishing,
// player masks and the failures of creation.
#include "kt_particle_plugin_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace kt_particle_pack;
using Reader = std::function<std::vector<float>(KtRnParticleEffectInstance&)>;

// Drives render-side effects the way the command channel does: an effect object is created from a
// pack id and a name, commands are sent to it, and the tests read the result from its instance,
// the shared template and the plug-in's counts. Parameter commands only record overrides;
// applyOverrides() brings them into an emitter's definition. Configuration keys must be set before
// make(), which builds the plug-in, and effect objects must be gone before TearDown resets it.
// Live particle counts are written by hand, since no simulation runs.
uint32_t bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

// Sets only the translation column, which is what the transform tests read back as col[3].x.
KtMatrix4 moved(float x) {
  KtMatrix4 m;
  m.col[3] = {x, 0, 0, 1};
  return m;
}

} // namespace

// Loads the test pack under id 50 before each test. The plug-in is left for the test to build with
// make(), so that its keys can be set first.
class RnParticleEffects : public RnParticlePlugins {
protected:
  void SetUp() override {
    RnParticlePlugins::SetUp();
    ASSERT_EQ(loadPack(testPack().write(), 50), 0);
  }
  // A parameter command's values: value, emitter, id, mode.
  static void parameter(KtRnRenderObject& object, uint32_t emitter, uint32_t id, uint32_t mode, float value) {
    // The value travels as raw bits in the first word, so float and integer parameters share one
    // layout; 5.0f is sent as 0x40A00000.
    const uint32_t p[4] = {bits(value), emitter, id, mode};
    send(object, KtParticleEffectCommand::kSetParameter, p, sizeof(p));
  }
};

TEST_P(RnParticleEffects, EffectsOfOneNameShareATemplateFreedWithTheLast) {
  make();
  {
    KtRnParticleEffectObject first(*plugin, &pluginPool);
    first.create(describe(50, "spark"));
    ASSERT_NE(first.instance(), nullptr);
    {
      KtRnParticleEffectObject second(*plugin, &pluginPool);
      second.create(describe(50, "SPARK"));
      ASSERT_NE(second.instance(), nullptr) << "names are lower-cased before the look-up";
      EXPECT_EQ(second.instance()->getTemplate(), first.instance()->getTemplate());
      EXPECT_EQ(first.instance()->getTemplate()->getUserCount(), 2u);
      EXPECT_EQ(first.effectId(), KtRnParticleTemplateCache::effectId("spark"));
      // Two instances add only one user to the material, because the template holds it and not
      // each instance.
      EXPECT_EQ(material(10)->getUserCount(), 2u) << "the pack's and the template's";
    }
    // The second object has gone out of scope, but the first still uses the template, so it stays.
    EXPECT_EQ(plugin->templates().templateCount(), 1u);
    EXPECT_EQ(plugin->effectCount(), 1u);
  }
  EXPECT_EQ(plugin->templates().templateCount(), 0u);
  EXPECT_EQ(plugin->templates().packRecordCount(), 0u);
  // Only the pack's own use is left. A higher count would mean that the template went without
  // giving up its materials.
  EXPECT_EQ(material(10)->getUserCount(), 1u);
  EXPECT_EQ(material(11)->getUserCount(), 1u);
  EXPECT_EQ(plugin->emittersInUse(), 0u);
}

// A pack may give an effect an id other than its name's hash: instances by name still share the
// template, and a renew finds the effect again by the id the pack gave it.
TEST_P(RnParticleEffects, AnEffectWhoseIdIsNotItsNamesHashIsSharedAndRenewed) {
  Pack source = testPack();
  // The second value is the effect's id. The test pack gives 0 there, and "spark" then answers to
  // its name's hash; 4242 is kept as the id instead.
  source.effects.push_back({"odd", 4242, {0}, {}, {}});
  ASSERT_EQ(loadPack(source.write(), 51), 0);
  make();
  KtRnParticleEffectObject first(*plugin, &pluginPool);
  KtRnParticleEffectObject second(*plugin, &pluginPool);
  first.create(describe(51, "odd"));
  second.create(describe(51, "Odd"));
  ASSERT_NE(first.instance(), nullptr);
  ASSERT_NE(second.instance(), nullptr);
  EXPECT_EQ(first.instance()->getTemplate(), second.instance()->getTemplate());
  EXPECT_EQ(first.effectId(), 4242u);
  // Renewing replaces the instance. A look-up by the hash of "odd" would miss here, since the pack
  // files the effect under 4242.
  send(first, KtParticleEffectCommand::kRenew);
  ASSERT_NE(first.instance(), nullptr) << "renewed by the pack's own id";
  EXPECT_EQ(first.instance()->getTemplate(), second.instance()->getTemplate());
}

TEST_P(RnParticleEffects, ParametersAddressEmittersInPackOrder) {
  make();
  KtRnParticleEffectObject effect(*plugin, &pluginPool);
  effect.create(describe(50, "spark"));
  KtRnParticleEffectInstance& i = *effect.instance();
  parameter(effect, 2, 34, 2, 5.0f);  // the emitter count: nothing
  i.applyOverrides();
  // A null privateDef means that the emitter still reads the template's definition. An override
  // for an emitter that does not exist must not cause a private copy.
  EXPECT_EQ(i.emitter(0).privateDef, nullptr);
  EXPECT_EQ(i.emitter(1).privateDef, nullptr);
  // Commands count emitters in pack order, while emitter(i) counts the simple ones first. The
  // order of "spark" is {1, 0} with one simple emitter, so command number 0 is advanced 0, held in
  // slot 1, and command number 1 is simple 0, held in slot 0.
  parameter(effect, 0, 34, 2, 5.0f);  // emitter 0 is the advanced one in this pack's order
  i.applyOverrides();
  EXPECT_EQ(i.advancedDef(0).record.spawnRate, 5.0f);
  EXPECT_EQ(i.simpleDef(0).record.spawnRate, 20.0f);
  EXPECT_EQ(i.getTemplate()->advanced()[0].record.spawnRate, 10.0f) << "the shared definition is untouched";
}

TEST_P(RnParticleEffects, ASecondScaleReplacesTheFirst) {
  make();
  KtRnParticleEffectObject effect(*plugin, &pluginPool);
  effect.create(describe(50, "spark"));
  KtRnParticleEffectInstance& i = *effect.instance();
  parameter(effect, 1, 22, 1, 2.0f);
  // Mode 1 scales. The same id and mode again replace the stored override, so a lifetime of 1
  // becomes 2 and not 4.
  parameter(effect, 1, 22, 1, 2.0f);
  // Overrides are applied again on each pass and must start from the shared value each time;
  // working on the last result would give 2, 4, 8.
  for (int frame = 0; frame < 3; ++frame) {
    i.applyOverrides();
    EXPECT_EQ(i.simpleDef(0).record.lifetime, 2.0f) << frame;
  }
  EXPECT_EQ(i.emitter(0).overrides.count(), 1u) << "pack emitter 1 is the simple one, slot 0";
}

// "spark": emitter 0 advanced (divergence 0.2 and 0.2, width on a curve of 0.2, 0.4, 0.8,
// height 0.5), emitter 1 simple (size 0.75, speed 2, divergence 0.3).
TEST_P(RnParticleEffects, ParameterIdsChangeTheirFields) {
  // These two helpers wrap readers of simple and advanced definitions in one signature, so that a
  // single table can hold both kinds.
  const auto simple = [](auto field) -> Reader {
    return [field](KtRnParticleEffectInstance& i) { return std::vector<float>{field(i.simpleDef(0).record)}; };
  };
  const auto advanced = [](auto field) -> Reader {
    return [field](KtRnParticleEffectInstance& i) { return field(i.advancedDef(0)); };
  };
  const auto divergences = advanced([](const KtRnAdvancedEmitterDef& d) {
    return std::vector<float>{d.record.divergenceX, d.record.divergenceY};
  });
  const auto sizes = advanced([](const KtRnAdvancedEmitterDef& d) {
    // The width slot of this emitter names curve 1, so its size is read from three knots, while
    // the height is a constant.
    const KtXYCurveData& width = d.curvesBegin[1].knots;
    float height;
    // A constant slot keeps its float as raw bits in the payload, hence the copy.
    std::memcpy(&height, &d.record.slots[KtRnAdvancedEmitterDesc::kHeight].payload, 4);
    return std::vector<float>{width.ys[0], width.ys[1], width.ys[2], height};
  });
  // Mode 0 adds, 1 scales and 2 replaces; other modes change nothing. For example, id 5 adds 0.1
  // to the simple divergence of 0.3 for 0.4, and id 33 scales the size 0.75 by 2 for 1.5. On the
  // advanced emitter id 5 reaches both divergences, 6 only X and 7 only Y.
  const struct {
    const char* name;
    uint32_t emitter, id, mode;
    float value;
    Reader read;
    std::vector<float> expected;
  } cases[] = {
      {"5 on simple", 1, 5, 0, 0.1f, simple([](auto& r) { return r.divergence; }), {0.4f}},
      {"6 on simple: none", 1, 6, 0, 0.1f, simple([](auto& r) { return r.divergence; }), {0.3f}},
      {"7 on simple: none", 1, 7, 2, 9.0f, simple([](auto& r) { return r.divergence; }), {0.3f}},
      {"33 on simple", 1, 33, 1, 2.0f, simple([](auto& r) { return r.particleSize; }), {1.5f}},
      {"18 override", 1, 18, 2, 7.0f, simple([](auto& r) { return r.initialSpeed; }), {7.0f}},
      {"unknown id", 1, 99, 2, 7.0f, simple([](auto& r) { return r.initialSpeed; }), {2.0f}},
      {"unknown mode", 1, 18, 3, 7.0f, simple([](auto& r) { return r.initialSpeed; }), {2.0f}},
      {"5 on advanced: both", 0, 5, 0, 0.1f, divergences, {0.3f, 0.3f}},
      {"6 on advanced", 0, 6, 0, 0.1f, divergences, {0.3f, 0.2f}},
      {"7 on advanced", 0, 7, 0, 0.1f, divergences, {0.2f, 0.3f}},
      {"33 scales curve knots and constant", 0, 33, 1, 2.0f, sizes, {0.4f, 0.8f, 1.6f, 1.0f}},
      {"28 on the height only", 0, 28, 2, 3.0f, sizes, {0.2f, 0.4f, 0.8f, 3.0f}},
  };
  make();
  for (const auto& c : cases) {
    // Each case gets its own effect, destroyed at the end of the pass, so no override carries over
    // to the next row.
    KtRnParticleEffectObject effect(*plugin, &pluginPool);
    effect.create(describe(50, "spark"));
    parameter(effect, c.emitter, c.id, c.mode, c.value);
    effect.instance()->applyOverrides();
    const std::vector<float> got = c.read(*effect.instance());
    // Stops before the loop, which indexes both vectors by the size of the first.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t k = 0; k < got.size(); ++k) EXPECT_FLOAT_EQ(got[k], c.expected[k]) << c.name << " " << k;
  }
}

TEST_P(RnParticleEffects, IntegerParametersCombineAsIntegers) {
  make();
  KtRnParticleEffectObject effect(*plugin, &pluginPool);
  effect.create(describe(50, "spark"));
  // These values are plain integers and do not pass through bits(). Read as a float, an integer 3
  // would be a tiny fraction and the sum would stay 0.
  const uint32_t shape[4] = {2, 0, 9, 2};  // replace the shape with 2, a disc
  send(effect, KtParticleEffectCommand::kSetParameter, shape, sizeof(shape));
  const uint32_t mode[4] = {3, 0, 8, 0};  // add 3 to the shape mode
  send(effect, KtParticleEffectCommand::kSetParameter, mode, sizeof(mode));
  effect.instance()->applyOverrides();
  EXPECT_EQ(effect.instance()->advancedDef(0).record.shape, 2);
  EXPECT_EQ(effect.instance()->advancedDef(0).record.shapeMode, 3);
}

TEST_P(RnParticleEffects, RenewedParticlesFinishAndFollowOnlyTheTransformOfAll) {
  make();
  KtRnParticleEffectObject effect(*plugin, &pluginPool);
  effect.create(describe(50, "smoke"));
  KtRnParticleEffectInstance* old = effect.instance();
  // Live particles give the old instance something to finish, so the renew hands it to the
  // finishing list and the pointer stays usable below.
  old->emitter(0).liveParticles = 5;
  send(effect, KtParticleEffectCommand::kRenew);
  ASSERT_NE(effect.instance(), nullptr);
  EXPECT_NE(effect.instance(), old);
  ASSERT_EQ(effect.finishingCount(), 1u);
  // The object keeps indices into the plug-in's finishing list, not instances of its own.
  EXPECT_EQ(plugin->finishing(effect.finishingIndex(0)).instance, old);
  const KtMatrix4 all = moved(3), current = moved(7);
  send(effect, KtParticleEffectCommand::kSetTransformAll, &all, sizeof(all));
  EXPECT_EQ(old->getTransform().col[3].x, 3.0f);
  EXPECT_EQ(effect.instance()->getTransform().col[3].x, 3.0f);
  send(effect, KtParticleEffectCommand::kSetTransform, &current, sizeof(current));
  EXPECT_EQ(effect.instance()->getTransform().col[3].x, 7.0f);
  EXPECT_EQ(old->getTransform().col[3].x, 3.0f) << "command 10 moves only the current instance";
  old->emitter(0).liveParticles = 0;
  // With no particles left, the end of the frame takes the instance off both lists. The old
  // pointer must not be used after this.
  plugin->endFrame();
  EXPECT_EQ(plugin->finishingCount(), 0u);
  EXPECT_EQ(effect.finishingCount(), 0u);
}

TEST_P(RnParticleEffects, DestroyingTheObjectKillsItsFinishingInstances) {
  make();
  {
    KtRnParticleEffectObject effect(*plugin, &pluginPool);
    effect.create(describe(50, "smoke"));
    effect.instance()->emitter(0).liveParticles = 5;
    send(effect, KtParticleEffectCommand::kRenew);
    // The renewed instance gets 2 particles beside the 5 of the finishing one, which makes the 7
    // booked below.
    effect.instance()->emitter(0).liveParticles = 2;
    ASSERT_EQ(plugin->finishingCount(), 1u);
    EXPECT_EQ(plugin->finishing(0).instance->liveParticles(), 5u);
  }
  EXPECT_EQ(plugin->statistics().removedThisFrame, 7u) << "both instances' particles booked";
  ASSERT_EQ(plugin->finishingCount(), 1u);
  // The entry outlives the object until endFrame(), so its owner must be cleared or it would point
  // to a destroyed object.
  EXPECT_EQ(plugin->finishing(0).owner, nullptr) << "cut loose";
  EXPECT_EQ(plugin->finishing(0).instance->liveParticles(), 0u);
  plugin->endFrame();
  EXPECT_EQ(plugin->finishingCount(), 0u);
  EXPECT_EQ(plugin->effectCount(), 0u);
}

// When the finishing list cannot grow, the instance handed over is killed and freed at once.
TEST_P(RnParticleEffects, AnInstanceThatCannotFinishIsKilledAndFreed) {
  set("Renderer.PFX.maxEffects", "100");
  set("Renderer.PFX.maxEmitters", "100");
  make();
  std::vector<std::unique_ptr<KtRnParticleEffectObject>> effects;
  // One more than the 32 entries the finishing list takes before it has to allocate again, so that
  // the last release needs memory.
  for (int i = 0; i < 33; ++i) {
    effects.push_back(std::make_unique<KtRnParticleEffectObject>(*plugin, &pluginPool));
    effects.back()->create(describe(50, "smoke"));
    ASSERT_NE(effects.back()->instance(), nullptr);
    effects.back()->instance()->emitter(0).liveParticles = 1;
  }
  for (int i = 0; i < 32; ++i) send(*effects[size_t(i)], KtParticleEffectCommand::kRelease);
  EXPECT_EQ(plugin->finishingCount(), 32u);
  // Making the pool fail restarts its block counts, so TearDown must skip its check for live
  // blocks.
  countsCleared = true;
  // The next allocation from the pool fails, which here is the growth of the finishing list.
  pluginPool.failAt(0);
  KtErrorScope scope;
  send(*effects[32], KtParticleEffectCommand::kRelease);
  // Failure is switched off before the clean-up, which should run under normal conditions.
  pluginPool.failAt(KtFailingPool::kNever);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_EQ(plugin->finishingCount(), 32u);
  EXPECT_EQ(effects[32]->instance(), nullptr);
  EXPECT_EQ(effects[32]->finishingCount(), 0u);
  EXPECT_EQ(plugin->effectCount(), 32u) << "the 33rd instance is gone";
  EXPECT_EQ(plugin->statistics().removedThisFrame, 1u);
  // Destroying the objects kills the 32 finishing instances, and the endFrame() that follows frees
  // them.
  effects.clear();
  plugin->endFrame();
  EXPECT_EQ(plugin->effectCount(), 0u);
}

TEST_P(RnParticleEffects, CreationFailuresLeaveNoInstance) {
  set("Renderer.PFX.maxEffects", "1");
  make();
  const struct {
    uint64_t pack;
    const char* name;
    // No pack is loaded under 51 or 1, so the pack itself is not found. Pack 50 exists but has no
    // effect named "fizz", which is reported as invalid instead.
    KtErrorCode code;
  } cases[] = {{51, "spark", KtErr::kNotFound}, {1, "spark", KtErr::kNotFound}, {50, "fizz", KtErr::kInvalid}};
  for (const auto& c : cases) {
    KtErrorScope scope;
    KtRnParticleEffectObject effect(*plugin, &pluginPool);
    effect.create(describe(c.pack, c.name));
    EXPECT_EQ(effect.instance(), nullptr) << c.name;
    EXPECT_EQ(scope.code, c.code) << c.name;
    send(effect, KtParticleEffectCommand::kStart);  // ignored without an instance
    send(effect, KtParticleEffectCommand::kRenew);
    EXPECT_EQ(effect.instance(), nullptr);
  }
  // Only one effect is allowed, so this creation also shows that the failed ones above did not
  // keep a place.
  KtRnParticleEffectObject first(*plugin, &pluginPool);
  first.create(describe(50, "smoke"));
  ASSERT_NE(first.instance(), nullptr);
  KtErrorScope scope;
  KtRnParticleEffectObject second(*plugin, &pluginPool);
  second.create(describe(50, "smoke"));
  EXPECT_EQ(second.instance(), nullptr) << "past maxEffects";
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
}

// A template of other sizes takes an effect's place: the next instances bind it, the running ones
// are started again on it with their own transforms as the emitter budget allows, and the old
// template goes (with its materials' users) when its last instance does.
TEST_P(RnParticleEffects, AReshapedTemplateTakesTheEffectsPlaceAndTheOldGoesWithItsLastInstance) {
  set("Renderer.PFX.maxEmitters", "5");
  make();
  // Instances made straight from the plug-in have no effect object to release them, so the test
  // ends each with destroyEffect().
  KtRnParticleEffectInstance* first = plugin->createEffect(50, "spark");
  KtRnParticleEffectInstance* second = plugin->createEffect(50, "spark");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->setTransform(moved(3.0f));
  first->start(true);
  KtRnParticleEffectTemplate* old = first->getTemplate();
  KtRnParticleEffectTemplate* made = plugin->templates().reshape(old, 2, 1, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(plugin->templates().findExistingById(50, KtRnParticleTemplateCache::effectId("spark")), made);
  // The new template has two simple emitters and one advanced, so order value 2 is the advanced
  // one. It comes first, followed by simple 0 and 1.
  made->order()[0] = 2, made->order()[1] = 0, made->order()[2] = 1;
  KtErrorScope scope;
  // Moving the first instance trades 2 emitters for 3, taking the total from 4 to 5. Moving the
  // second would make 6, so it stays on the old template.
  EXPECT_EQ(plugin->rebindEffects(old, made), 1u) << "four emitters in use, five at most: one instance moves";
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_EQ(first->getTemplate(), made);
  EXPECT_EQ(first->emitterCount(), 3u);
  EXPECT_TRUE(first->isPlaying());
  EXPECT_EQ(first->emitter(2).matrix.col[3].x, 3.0f) << "its own transform";
  // Slot 2 is the advanced emitter, after the two simple ones, and the new order puts it at
  // position 0.
  EXPECT_EQ(first->emitter(2).number, 0) << "numbered in the new order";
  EXPECT_EQ(second->getTemplate(), old);
  EXPECT_EQ(plugin->emittersInUse(), 5u);

  countsCleared = true;
  pluginPool.failAt(0);
  // A failed rebind must leave the instance complete on its old template, with its emitters and
  // material users unchanged.
  EXPECT_EQ(second->rebind(made), KtErr::kNoMemory);
  pluginPool.failAt(KtFailingPool::kNever);
  EXPECT_EQ(second->getTemplate(), old) << "as it was";
  EXPECT_EQ(second->emitterCount(), 2u);
  EXPECT_EQ(material(10)->getUserCount(), 2u) << "the pack's and the old template's";
  plugin->destroyEffect(second);
  EXPECT_EQ(material(10)->getUserCount(), 1u) << "the old template went with its last instance";
  plugin->destroyEffect(first);
  // The reshaped template is also held by its instances alone, and goes with the first one.
  EXPECT_EQ(plugin->templates().templateCount(), 0u);
  EXPECT_EQ(plugin->emittersInUse(), 0u);
}

TEST_P(RnParticleEffects, PlayerMaskSelectsPlayerLayers) {
  make();
  KtRnParticleEffectObject effect(*plugin, &pluginPool);
  effect.create(describe(50, "spark"));
  // Bit n selects player n + 1, so bits 0 and 2 stand for PLAYER_1 and PLAYER_3.
  const uint32_t flags = 0b0101;
  send(effect, KtParticleEffectCommand::kSetPlayerMask, &flags, 4);
  const uint32_t expected = names.getLayerMask("PLAYER_1") | names.getLayerMask("PLAYER_3");
  EXPECT_EQ(effect.instance()->getLayerMask(), expected);
  // The mask must reach the emitters as well as the instance.
  EXPECT_EQ(effect.instance()->emitter(1).layerMask, expected);
  const uint32_t none = 0;
  send(effect, KtParticleEffectCommand::kSetPlayerMask, &none, 4);
  EXPECT_EQ(effect.instance()->getLayerMask(), 0u) << "drawn in every view";
}

TEST_P(RnParticleEffects, PlayStateCommands) {
  make();
  KtRnParticleEffectObject effect(*plugin, &pluginPool);
  effect.create(describe(50, "spark"));
  KtRnParticleEffectInstance& i = *effect.instance();
  send(effect, KtParticleEffectCommand::kStart);
  EXPECT_TRUE(i.isPlaying());
  EXPECT_TRUE(i.isPrimed());
  send(effect, KtParticleEffectCommand::kPause);
  EXPECT_TRUE(i.isPaused());
  EXPECT_TRUE(i.emitter(0).paused);
  send(effect, KtParticleEffectCommand::kResume);
  EXPECT_FALSE(i.emitter(1).paused);
  send(effect, KtParticleEffectCommand::kStop);
  EXPECT_FALSE(i.isPlaying());
  // Stopping ends play but is not a kill, so particles set here are still there for the kill
  // command to remove and book.
  i.emitter(1).liveParticles = 4;
  send(effect, KtParticleEffectCommand::kKill);
  EXPECT_EQ(i.liveParticles(), 0u);
  EXPECT_EQ(plugin->statistics().removedThisFrame, 4u);
}

// TEST_P bodies run only through an instantiation; this one runs each of them once, with the
// parameter 3.
INSTANTIATE_TEST_SUITE_P(Es3, RnParticleEffects, ::testing::Values(3), ktGfxEsName);
