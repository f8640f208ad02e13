// The particle plug-in's frame: effect list and finishing entries, births within the limits,
// Kill booking, job grouping, and the same filled bytes inline and on a chain of three workers.
#include "kt_particle_plugin_fixture.h"
#include "support/kt_capture_log.h"
#include "gfx/gfx_fixture.h"
#include "gfx/kt_frame_dumper.h"

#include "base/jobs/kt_job_chain.h"
#include "render/kt_rn_visibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kt_particle_pack;

// Parameters are passed as 32-bit words, so a float travels as its bit pattern, not as a converted
// number: 300.0f becomes 0x43960000. Copying the bytes avoids reading a float through an integer
// pointer, which C++ does not allow.
uint32_t floatBits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

// FNV-1a in 64 bits: each byte is xored in before the multiplication, so the order of the bytes
// counts as well as their values. Passing the result back in as the hash lets one number cover
// many buffers and frames; an empty buffer leaves it unchanged.
uint64_t mix(uint64_t hash, const uint8_t* data, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001B3ull;
  return hash;
}

} // namespace

class RnParticleStages : public RnParticlePlugins {
protected:
  // Effects: "one" a simple emitter starting at 2 s, "flood" a simple emitter of a huge rate and
  // long life, "shapes" every advanced shape and mode beside a simple emitter, looping.
  static Pack stagePack() {
    Pack p;
    p.materials = {10};
    KtRnSimpleEmitterDesc late = simpleEmitter(0);
    late.startTime = 2.0f;
    late.duration = 5.0f;
    late.spawnRate = 1.0f;
    // At 1/30 s a step this asks for about 3333 births a frame, and nothing dies within 100 s, so
    // only a limit can hold the count down.
    KtRnSimpleEmitterDesc flood = simpleEmitter(0);
    flood.duration = 100.0f;
    flood.lifetime = 100.0f;
    flood.spawnRate = 100000.0f;
    KtRnSimpleEmitterDesc plain = simpleEmitter(0);
    plain.gravity = -2.0f;
    plain.duration = 0.5f;
    p.simple = {late, flood, plain};
    // Five shapes times four modes give 20 advanced emitters in a fixed order: shape 2 with mode 3
    // lands at index (2 - 1) x 4 + 3 = 7.
    for (int32_t shape = 1; shape <= 5; ++shape) {
      for (int32_t mode = 0; mode <= 3; ++mode) {
        KtRnAdvancedEmitterDesc a = advancedEmitter(0);
        a.shape = shape;
        a.shapeMode = mode;
        a.shapeSize[0] = 0.5f;
        a.shapeSize[1] = 1.0f;
        a.shapeSize[2] = 1.5f;
        a.duration = 0.7f;
        a.spawnRate = 12.0f;
        a.slots[KtRnAdvancedEmitterDesc::kVelocityDamping] = kt_particle_pack::constant(0.5f);
        p.advanced.push_back(a);
      }
    }
    std::vector<uint32_t> all;
    for (uint32_t i = 0; i < p.advanced.size(); ++i) all.push_back(i);
    // The two index lists point into p.simple and p.advanced, so the order of those vectors must
    // match: simple 0 is the late emitter, 1 the flood and 2 the plain one.
    p.effects = {{"one", 0, {0}, {}, {}}, {"flood", 0, {1}, {}, {}}, {"shapes", 0, {2}, all, {}}};
    // The emitters last 0.7 s at most; looping keeps births coming through the runs that last
    // several seconds.
    p.effects[2].looping = 1;
    return p;
  }
  void SetUp() override {
    RnParticlePlugins::SetUp();
    ASSERT_EQ(loadPack(stagePack().write(), 60), 0);
    ASSERT_EQ(loadPack(testPack().write(), 50), 0);
  }
  // Answers null without starting anything when the effect can't be created, so callers check the
  // result before they use it.
  KtRnParticleEffectInstance* started(uint64_t pack, const char* name) {
    KtRnParticleEffectInstance* instance = plugin->createEffect(pack, name);
    if (instance != nullptr) instance->start(true);
    return instance;
  }
};

TEST_P(RnParticleStages, RemovingTheFirstOfThreeMovesTheThirdInPlace) {
  make();
  KtRnParticleEffectInstance* a = plugin->createEffect(50, "smoke");
  KtRnParticleEffectInstance* b = plugin->createEffect(50, "smoke");
  KtRnParticleEffectInstance* c = plugin->createEffect(50, "smoke");
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
  // The last entry fills the gap, so the list is not in creation order afterwards. The moved
  // instance must learn its new index as well: with its old index 2, destroying it later would
  // address a slot that is no longer there.
  plugin->destroyEffect(a);
  ASSERT_EQ(plugin->effectCount(), 2u);
  EXPECT_EQ(plugin->effect(0), c);
  EXPECT_EQ(c->index(), 0u);
  EXPECT_EQ(plugin->effect(1), b);
  plugin->destroyEffect(b);
  plugin->destroyEffect(c);
}

// Every owner's index list stays exact when an entry in the middle of five goes.
TEST_P(RnParticleStages, RemovingAFinishingEntryReindexesEveryEntryBehindIt) {
  make();
  std::vector<std::unique_ptr<KtRnParticleEffectObject>> owners;
  std::vector<KtRnParticleEffectInstance*> instances;
  for (int i = 0; i < 5; ++i) {
    owners.push_back(std::make_unique<KtRnParticleEffectObject>(*plugin, &pluginPool));
    owners.back()->create(describe(50, "smoke"));
    instances.push_back(owners.back()->instance());
    // A live particle set by hand keeps the released instance in the finishing list. Without one,
    // the next update would let the entry go, as it does for the middle owner below.
    instances.back()->emitter(0).liveParticles = 1;
    send(*owners.back(), KtParticleEffectCommand::kRelease);
  }
  ASSERT_EQ(plugin->finishingCount(), 5u);
  instances[2]->emitter(0).liveParticles = 0;
  plugin->update(1.0f / 30.0f);
  ASSERT_EQ(plugin->finishingCount(), 4u);
  EXPECT_EQ(owners[2]->finishingCount(), 0u);
  // Each remaining owner must still reach its own instance through the index it stores. An index
  // not corrected after the removal would lead to another owner's entry or past the end.
  for (int i : {0, 1, 3, 4}) {
    ASSERT_EQ(owners[size_t(i)]->finishingCount(), 1u) << i;
    EXPECT_EQ(plugin->finishing(owners[size_t(i)]->finishingIndex(0)).instance, instances[size_t(i)]) << i;
  }
  // No birth stands behind these counts, so they go back to zero before the owners are destroyed.
  for (int i : {0, 1, 3, 4}) instances[size_t(i)]->emitter(0).liveParticles = 0;
  owners.clear();
  plugin->endFrame();
}

// A configured block smaller than 16 advanced particles would let births run past it: the
// plug-in takes the least size that holds them, and one block's births stay inside it.
TEST_P(RnParticleStages, ABlockTooSmallForSixteenParticlesIsRaised) {
  set("Renderer.PFX.particleBlockSize", "256");
  set("Renderer.PFX.particleBlockCount", "1");
  KtCaptureLog log;
  make();
  ASSERT_NE(plugin->blockPool(), nullptr);
  // Sixteen advanced particles of 48 bytes need 768. The configured 256 would hold only five, 240
  // bytes, so a sixth live particle below shows that the larger size is really in use.
  EXPECT_EQ(plugin->blockPool()->blockSize(), 768u);
  EXPECT_EQ(plugin->limits().particleBlockSize, 768u);
  EXPECT_TRUE(log.contains("particleBlockSize 256 holds no 16 particles"));
  // All 21 emitters of the effect share the pool's single block, so most of them find none, and
  // the total can't pass 16.
  KtRnParticleEffectInstance* instance = started(60, "shapes");
  ASSERT_NE(instance, nullptr);
  for (int frame = 0; frame < 20; ++frame) plugin->update(1.0f / 30.0f);
  EXPECT_GT(instance->liveParticles(), 5u) << "more than 256 bytes of advanced particles";
  EXPECT_LE(instance->liveParticles(), 16u) << "one block of births, no more";
}

// A plug-in that lost one of its pieces at construction, or whose emitter budget is too large to
// size its stage lists, still runs frames: the stages do without the lists rather than write
// through a missing or short one.
TEST_P(RnParticleStages, APluginMissingPiecesStillRunsFrames) {
  // Creating the effect may itself fail on a plug-in with a piece missing, so each step allows for
  // null. Whatever was lost, destroying the plug-in must hand every allocation back.
  const auto frames = [this](const char* what) {
    KtRnParticleEffectInstance* instance = started(60, "shapes");
    for (int frame = 0; frame < 3 && instance != nullptr; ++frame) {
      plugin->update(1.0f / 30.0f);
      plugin->prepareDraw();
      plugin->endFrame();
    }
    if (instance != nullptr) plugin->destroyEffect(instance);
    plugin.reset();
    EXPECT_EQ(pluginPool.liveBlocks(), 0u) << what;
  };
  // The values sit just above a power of two. 1073741825 is 2^30 + 1, and times 4 bytes that is
  // 2^32 + 4, which 32 bits cut down to 4. 268435457 is 2^28 + 1 and wraps in the same way for
  // entries of 16 bytes.
  const struct {
    const char* key;
    const char* value;
    const char* normal;
  } budgets[] = {
      {"Renderer.PFX.maxEmitters", "1073741825", "64"},  // four bytes a list when counted in 32 bits
      {"Renderer.PFX.updateCommandCount", "268435457", "128"},
      {"Renderer.PFX.updateJobCount", "268435457", "32"},
  };
  // Each key returns to its normal value after its round, so one oversized budget is tested at a
  // time.
  for (const auto& b : budgets) {
    set(b.key, b.value);
    make();
    frames(b.key);
    set(b.key, b.normal);
  }
  // Has no upper bound: n moves through the allocations of the construction until one round meets
  // no failure. The frames therefore run only on plug-ins that did lose an allocation.
  for (int64_t n = 0;; ++n) {
    pluginPool.failAt(n);
    make();
    if (!pluginPool.injected()) {
      plugin.reset();
      break;
    }
    frames(std::to_string(n).c_str());
  }
  pluginPool.failAt(KtFailingPool::kNever);
}

TEST_P(RnParticleStages, AZeroStepRunsNothing) {
  make();
  KtRnParticleEffectInstance* instance = started(60, "shapes");
  ASSERT_NE(instance, nullptr);
  plugin->update(0.0f);
  EXPECT_EQ(instance->liveParticles(), 0u);
  EXPECT_EQ(instance->time(), 0.0f);
  EXPECT_EQ(plugin->statistics().jobs, 0u);
  // A real step on the same instance shows that the zero step left it started and able to give
  // birth.
  plugin->update(1.0f / 30.0f);
  EXPECT_GT(instance->liveParticles(), 0u);
  EXPECT_GT(plugin->statistics().jobs, 0u);
}

TEST_P(RnParticleStages, ALateEmitterGivesBirthInTheFirstFrameAtItsStart) {
  make();
  KtRnParticleEffectInstance* instance = started(60, "one");
  ASSERT_NE(instance, nullptr);
  std::vector<uint32_t> live;
  for (int frame = 0; frame < 5; ++frame) {
    // The steps end at 0.5, 1, 1.5, 2 and 2.5 s, all exact in binary, so the fourth reaches the
    // start time of 2 s without rounding. At one birth a second no other is due by 2.5 s, and the
    // count stays at 1.
    plugin->update(0.5f);
    live.push_back(instance->liveParticles());
  }
  EXPECT_EQ(live, (std::vector<uint32_t>{0, 0, 0, 1, 1}));
}

TEST_P(RnParticleStages, AnEmitterStopsAtSixtyFourFullBlocks) {
  set("Renderer.PFX.maxParticlesCreated", "100000");
  set("Renderer.PFX.maxParticles", "100000");
  // Both particle limits were raised out of the way, and the pool has 800 blocks by default, so
  // what stops the emitter is its own limit: 64 blocks of 16 particles make 1024, reached in the
  // first frame.
  make();
  KtRnParticleEffectInstance* instance = started(60, "flood");
  ASSERT_NE(instance, nullptr);
  for (int frame = 0; frame < 3; ++frame) plugin->update(1.0f / 30.0f);
  EXPECT_EQ(instance->liveParticles(), 1024u);
  EXPECT_EQ(plugin->blockPool()->inUse(), 64u);
}

TEST_P(RnParticleStages, ReachingTheFramesBirthLimitStopsTheLaterEmitters) {
  set("Renderer.PFX.maxParticlesCreated", "15");
  make();
  std::vector<KtRnParticleEffectInstance*> effects;
  for (int i = 0; i < 3; ++i) {
    effects.push_back(started(50, "smoke"));
    ASSERT_NE(effects.back(), nullptr);
    ASSERT_EQ(effects.back()->setParameter(0, 34, 2, floatBits(300.0f)), 0);  // 10 a frame at 1/30 s
  }
  KtErrorScope scope;
  // The effects are served in order from one budget of 15: the first gets its 10, the second the 5
  // that are left, the third nothing. A request is cut down rather than refused whole, and the
  // shortage is still reported.
  plugin->update(1.0f / 30.0f);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_EQ(effects[0]->liveParticles(), 10u);
  EXPECT_EQ(effects[1]->liveParticles(), 5u);
  EXPECT_EQ(effects[2]->liveParticles(), 0u);
}

TEST_P(RnParticleStages, AKillAnswersTheLiveParticlesAndReturnsTheBlocks) {
  make();
  KtRnParticleEffectInstance* instance = started(50, "smoke");
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(instance->setParameter(0, 34, 2, floatBits(3000.0f)), 0);  // 100 in one frame
  plugin->update(1.0f / 30.0f);
  ASSERT_EQ(instance->liveParticles(), 100u);
  // Blocks hold 16 particles, so 100 of them fill six blocks and put four into a seventh.
  EXPECT_EQ(plugin->blockPool()->inUse(), 7u);
  // Takes effect at once, with no update in between: the counts are those from before the kill,
  // split by kind, and the blocks are already back when it returns.
  const KtRnParticleKillCounts counts = instance->kill();
  EXPECT_EQ(counts.advanced, 100u);
  EXPECT_EQ(counts.simple, 0u);
  EXPECT_EQ(plugin->blockPool()->inUse(), 0u);
  EXPECT_TRUE(instance->isFinished());
}

TEST_P(RnParticleStages, DeadParticlesLeaveAndTheirBlocksGoBack) {
  make();
  KtRnParticleEffectInstance* instance = started(60, "shapes");
  ASSERT_NE(instance, nullptr);
  for (int frame = 0; frame < 20; ++frame) plugin->update(0.1f);
  const uint32_t peak = plugin->blockPool()->inUse();
  EXPECT_GT(peak, 0u);
  // Ends the births but not the living particles. The 30 steps after it cover 3 s, twice the
  // longest life, so every block must have come back by then.
  instance->stop();
  for (int frame = 0; frame < 30; ++frame) plugin->update(0.1f);  // every particle outlives 1.5 s at most
  EXPECT_EQ(instance->liveParticles(), 0u);
  EXPECT_EQ(plugin->blockPool()->inUse(), 0u);
}

TEST(RnParticleGroups, RunsEndAtTheirParticlesOrEmittersAndEmptyRunsAreDropped) {
  const struct {
    const char* name;
    std::vector<uint32_t> counts;
    uint32_t maxEmitters, minParticles;
    std::vector<uint32_t> firsts;  // of the groups
  } cases[] = {
      {"no live particle in a full run", {0, 0, 0, 0}, 4, 64, {}},
      {"a heavy emitter ends its run", {10, 70, 5, 5}, 32, 64, {0, 2}},
      {"emitter limit", {1, 1, 1, 1, 1}, 2, 64, {0, 2, 4}},
      {"an empty run before a full one", {0, 0, 3, 3}, 2, 64, {2}},
      {"no emitter limit (Fill)", {30, 30, 30, 30}, 0, 64, {0, 3}},
  };
  for (const auto& c : cases) {
    KtRnParticleJobGroup groups[8];
    // A run closes when it has enough particles or reaches the emitter limit, and it is dropped if
    // it holds no particle. With {10, 70, 5, 5} the first two make 80, past 64, so the next run
    // starts at 2. With {30, 30, 30, 30} and no emitter limit, three make 90 and the fourth starts
    // a run of its own.
    const uint32_t n = KtRnParticlePlugin::groupRuns(c.counts.data(), uint32_t(c.counts.size()), c.maxEmitters,
                                                     c.minParticles, groups, 8);
    std::vector<uint32_t> firsts;
    for (uint32_t g = 0; g < n; ++g) firsts.push_back(groups[g].first);
    EXPECT_EQ(firsts, c.firsts) << c.name;
  }
}

// A threaded chain that counts the stages handed to it.
struct CountingParticleChain : KtJobChain {
  using KtJobChain::KtJobChain;
  // Counts and then passes the call on, so the chain works as usual. A stage that runs inline
  // never gets here, which makes the counter a measure of how many went to the workers.
  KtErrorCode kick() override {
    ++kicks;
    return KtJobChain::kick();
  }
  uint32_t kicks = 0;
};

// 300 frames of every shape: the filled vertex and index bytes hash the same inline and with
// three workers, whether every stage goes to the workers, only the larger ones, or none (the
// whole scene is below the inline threshold).
TEST_P(RnParticleStages, ThreeWorkersFillTheSameBytesAsNone) {
  set("Renderer.screenSplits", "1");
  set("Renderer.PFX.maxParticles", "2048");
  // Builds a new plug-in for each run and destroys it at the end, so every run starts from the
  // same state and the hashes can be compared.
  const auto run = [this](KtIJobChain* chain, uint32_t inlineParticles) {
    make();
    EXPECT_EQ(plugin->start(), 0);
    EXPECT_EQ(plugin->setJobChain(chain), 0);
    plugin->setInlineParticles(inlineParticles);
    KtRnParticleEffectInstance* shapes = started(60, "shapes");
    KtRnParticleEffectInstance* spark = started(50, "spark");
    std::vector<KtRnDrawItem> items(256);
    KtRnDrawItemList sink;
    sink.items = items.data();
    sink.capacity = uint32_t(items.size());
    KtRnDrawItemList* sinks[1] = {&sink};
    uint64_t hash = 14695981039346656037ull;
    uint32_t drawn = 0;
    for (int frame = 0; frame < 300; ++frame) {
      KtMatrix4 world;
      // The path depends on the frame number alone, not on a clock, so every run gets the same
      // input.
      world.col[3] = KtVector4{std::sin(float(frame) * 0.05f) * 3.0f, 0.0f, -10.0f, 1.0f};
      shapes->setTransform(world);
      spark->setTransform(world);
      plugin->beginFrame();
      plugin->update(1.0f / 60.0f);
      plugin->prepareDraw();
      KtRnParticleViewContext view;
      // With a zero normal the plane equation gives 1.0e6 for any point, so every effect lies
      // inside all planes and none is culled.
      for (KtVector4& plane : view.planes) plane = {0.0f, 0.0f, 0.0f, 1.0e6f};
      view.layerMask = plugin->particleLayerMask();
      view.techniqueBits = ~0u;
      view.sinks = sinks;
      view.sinkCount = 1;
      // The sink's array has a fixed 256 places; without this reset the items of earlier frames
      // would use them up.
      sink.count = 0;
      EXPECT_EQ(plugin->drawView(view), 0);
      // Comes after drawView(), which settles what there is to fill. The buffers are hashed right
      // behind it, so all workers must have finished by the time it returns.
      plugin->dispatchFill();
      drawn += plugin->drawRecordCount();
      hash = mix(hash, plugin->vertexData().base, plugin->vertexData().used.load());
      hash = mix(hash, plugin->indexData().base, plugin->indexData().used.load());
      plugin->endFrame();
    }
    // Guards the comparison: hashes of empty buffers would match as well and prove nothing.
    EXPECT_GT(drawn, 300u);
    EXPECT_EQ(plugin->stop(), 0);
    plugin.reset();
    return hash;
  };
  // The run without a chain is the reference for all three runs with workers.
  const uint64_t inline0 = run(nullptr, KtRnParticlePlugin::kInlineParticles);
  CountingParticleChain chain(&pool, 3, "particles", 0);
  ASSERT_EQ(chain.getBuildError(), 0);
  // A threshold of 0 sends every stage to the workers. The next run's 40 splits the stages between
  // workers and caller, and the last threshold keeps all of them inline.
  EXPECT_EQ(run(&chain, 0), inline0);
  const uint32_t everyStage = chain.kicks;
  EXPECT_GT(everyStage, 300u);
  chain.kicks = 0;
  EXPECT_EQ(run(&chain, 40), inline0);
  EXPECT_GT(chain.kicks, 0u);
  EXPECT_LT(chain.kicks, everyStage) << "the smaller stages ran inline";
  chain.kicks = 0;
  EXPECT_EQ(run(&chain, KtRnParticlePlugin::kInlineParticles), inline0);
  EXPECT_EQ(chain.kicks, 0u) << "2048 particles at most: every stage is below the threshold";
}

// One burst per emitter shape (rectangle, disc, box, sphere, cylinder, left to right, on their
// surfaces) through
// birth, Sim, Vis and Fill; the filled quads, taken by an orthographic view (x / 6, y / 4.5)
// and drawn in their vertex colours on the device, read back like the small golden image (at
// most 2% of the pixels differ).
TEST_P(RnParticleStages, OneBurstPerShapeReadsBackLikeItsGoldenImage) {
  set("Renderer.screenSplits", "1");
  set("Renderer.PFX.maxParticles", "2048");
  Pack p;
  p.materials = {10};
  for (int32_t shape = 1; shape <= 5; ++shape) {
    KtRnAdvancedEmitterDesc a = advancedEmitter(0);
    a.shape = shape;
    a.shapeMode = 2;  // surfaces and rims: outlines a reader can tell apart
    a.shapeSize[0] = a.shapeSize[1] = a.shapeSize[2] = 0.8f;
    // Without speed or divergence the particles stay where they were born, so the picture shows
    // the surface of the shape itself.
    a.initialSpeed = 0.0f;
    a.divergenceX = a.divergenceY = 0.0f;
    a.duration = 0.1f;
    // 1200 a second for 0.1 s is about 120 births per burst, spread over three frames. With 5 s of
    // life none dies in the six frames.
    a.spawnRate = 1200.0f;
    a.lifetime = 5.0f;
    a.slots[KtRnAdvancedEmitterDesc::kWidth] = kt_particle_pack::constant(0.1f);
    a.slots[KtRnAdvancedEmitterDesc::kHeight] = kt_particle_pack::constant(0.1f);
    // Seen from the origin, the outermost burst centre is at 4.8 x 4.8 + 10 x 10 = 123, far below
    // 1000, so no fading dims the colours.
    a.fadeStart = 1000.0f;  // squared distances
    a.fadeEnd = 2000.0f;
    p.advanced.push_back(a);
    p.effects.push_back({"burst" + std::to_string(shape), 0, {}, {uint32_t(shape - 1)}, {}});
  }
  ASSERT_EQ(loadPack(p.write(), 70), 0);
  make();
  ASSERT_EQ(plugin->start(), 0);
  for (int32_t shape = 1; shape <= 5; ++shape) {
    KtRnParticleEffectInstance* burst = started(70, ("burst" + std::to_string(shape)).c_str());
    ASSERT_NE(burst, nullptr);
    KtMatrix4 world;
    // Centres at -4.8, -2.4, 0, 2.4 and 4.8 keep the shapes apart and, divided by 6, within -0.8
    // to 0.8 of the screen.
    world.col[3] = KtVector4{-4.8f + 2.4f * float(shape - 1), 0.0f, -10.0f, 1.0f};
    burst->setTransform(world);
  }
  std::vector<KtRnDrawItem> items(64);
  KtRnDrawItemList sink;
  sink.items = items.data();
  sink.capacity = uint32_t(items.size());
  KtRnDrawItemList* sinks[1] = {&sink};
  std::vector<KtGfxTestVertex> triangles;
  for (int frame = 0; frame < 6; ++frame) {
    plugin->beginFrame();
    plugin->update(1.0f / 30.0f);
    plugin->prepareDraw();
    KtRnParticleViewContext view;
    for (KtVector4& plane : view.planes) plane = {0.0f, 0.0f, 0.0f, 1.0e6f};
    view.layerMask = plugin->particleLayerMask();
    view.techniqueBits = ~0u;
    view.sinks = sinks;
    view.sinkCount = 1;
    sink.count = 0;
    ASSERT_EQ(plugin->drawView(view), 0);
    plugin->dispatchFill();
    // Only the last frame is kept: at 0.2 s all births are over.
    if (frame == 5) {
      // advanced vertices: position (4 floats), u, v, age, u, rgb, alpha; quads one after another
      const auto* v = reinterpret_cast<const float*>(plugin->vertexData().base);
      const uint32_t quads = plugin->vertexData().used.load() / (4 * 48);
      // Copies a corner out as a plain test vertex, since the plug-in and its buffers are gone
      // before the drawing starts. A vertex is 12 floats, so corner k of quad q begins at float
      // (4q + k) x 12, with its colour at floats 8 to 11.
      const auto at = [&](uint32_t q, uint32_t k) {
        const float* c = v + (4 * q + k) * 12;
        KtGfxTestVertex out{c[0] / 6.0f, c[1] / 4.5f, {}};
        // Clamped before the conversion, because a colour above 1 would not fit into a byte. 0.5
        // becomes 127.5 and rounds to 128.
        for (int i = 0; i < 4; ++i) out.colour[i] = uint8_t(std::lround(std::fmin(std::fmax(c[8 + i], 0.0f), 1.0f) * 255.0f));
        return out;
      };
      // Each quad gives 12 vertices, its two triangles once in each direction, so it shows
      // whichever side the device culls.
      for (uint32_t q = 0; q < quads; ++q)
        for (uint32_t k : {0u, 1u, 3u, 0u, 3u, 2u, 0u, 3u, 1u, 0u, 2u, 3u}) triangles.push_back(at(q, k));  // both windings
      EXPECT_GE(quads, 5u * 60u) << "each burst's births";
    }
    plugin->endFrame();
  }
  EXPECT_EQ(plugin->stop(), 0);
  plugin.reset();
  ASSERT_FALSE(triangles.empty());
  std::vector<uint8_t> rgba;
  {
    KtGfxTestDrawing drawing(*device, triangles.data(), uint32_t(triangles.size()));
    ASSERT_TRUE(drawing.ready());
    useScreen();
    const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
    ASSERT_EQ(device->clear(kGfxClearColour, &black, 1.0f, 0), 0);
    drawing.bind();
    // The second argument counts triangles, not vertices, hence the division by 3.
    ASSERT_EQ(device->draw(0, uint32_t(triangles.size() / 3)), 0);
    ASSERT_EQ(device->present(), 0);
    // The fixture's method, callable here because the loop counter of the same name has gone out
    // of scope.
    rgba = frame();
  }
  std::filesystem::create_directories(KOVA_TEST_OUTPUT_DIR);
  const std::string path = std::string(KOVA_TEST_OUTPUT_DIR) + "/particle_bursts_" + esName() + ".png";
  // Written before the comparison, so the picture is there to look at when the test fails.
  EXPECT_EQ(KtFrameDumper::writePng(path.c_str(), rgba.data(), kWidth, kHeight), 0);
  std::string art;
  // The last row is written first, one character per pixel and a line break after each row. The
  // green byte alone decides: above 127 it counts as drawn.
  for (int32_t y = kHeight - 1; y >= 0; --y) {
    for (int32_t x = 0; x < kWidth; ++x) art += rgba[(size_t(y) * kWidth + x) * 4 + 1] > 127 ? '#' : '.';
    art += '\n';
  }
  std::ifstream in(std::string(KOVA_RENDER_TEST_DATA) + "/particle_bursts_reference.txt");
  std::stringstream golden;
  golden << in.rdbuf();
  const std::string want = golden.str();
  // Must stop the test here, since the loop below reads the golden text by the drawn one's length.
  // A missing file reads as an empty string and ends here too, with the drawn picture in the
  // message.
  ASSERT_EQ(want.size(), art.size()) << "golden image missing or of another size; drawn:\n" << art;
  uint32_t differ = 0;
  for (size_t i = 0; i < art.size(); ++i) differ += art[i] != want[i] ? 1 : 0;
  EXPECT_LE(differ, uint32_t(kWidth * kHeight / 50)) << "drawn:\n" << art;
}

INSTANTIATE_TEST_SUITE_P(Es3, RnParticleStages, ::testing::Values(3), ktGfxEsName);
