// Pooled particle effects: slots taken from the oldest owner, persistent and locked slots kept,
// stale handles that drive nothing, 32-bit generations, attachment, and effect lists.
#include "effects_fixture.h"

#include "track/effects/particle_effect_list.h"
#include "track/effects/particle_effect_pool.h"

namespace track_test {
namespace {

// These tests play, stop and release handles against a ParticleEffectPool of two slots, so a third
// player has to compete for one. A handle carries a 64-bit instance made of the slot's generation
// and index, and a handle whose generation no longer matches its slot has no effect on the slot's
// new owner. What happened is read back from the recorded render commands, the slot table and the
// attachment hierarchy. The last test turns to ParticleEffectList, which owns separate records and
// needs its context set before it spawns anything.
class ParticleEffectPools : public EffectsFixture {
protected:
  // The check is an EXPECT because gtest's fatal assertions return from the function and do not
  // compile in a constructor.
  ParticleEffectPools() {
    const uint64_t packs[] = {DefaultParticlePack, 0x1234};
    EXPECT_EQ(effects.initialise(2, packs, 2, &control), 0);
  }
  // Runs before the base fixture is torn down, so the pool shuts down while the control and memory
  // pool it was given still exist.
  ~ParticleEffectPools() override { effects.shutdown(); }

  // Binds the handle to the pool and names its effect. No slot is taken until play(), so tests can
  // prepare three handles for two slots.
  ParticleEffectHandle handle(const char* name) {
    ParticleEffectHandle h;
    h.pool = &effects;
    h.init(name, 0);
    return h;
  }
  // Reads the slot table by index without a generation check, so it shows the slot's object
  // whoever owns it. The object is null once a world stop has destroyed it.
  KtRenderParticleEffect* effectOf(uint32_t slot) const { return effects.slot(slot)->effect; }

  ParticleEffectPool effects{"TestEffects", &pool};
};

TEST_F(ParticleEffectPools, AFullPoolTakesTheOldestSlotAndItsOldHandleDrivesNothing) {
  ParticleEffectHandle a = handle("a"), b = handle("b"), c = handle("c");
  a.play(false);
  b.play(false);
  // The generation sits in the high 32 bits and the slot index in the low 32, so generation 1 of
  // slot 0 is 0x100000000. The cast makes the shift happen in 64 bits.
  EXPECT_EQ(a.instance, ParticleEffectInstance{1} << 32 | 0) << "the first handle of slot 0";
  EXPECT_EQ(effects.getUsedCount(), 2u);
  c.play(false);
  EXPECT_EQ(c.instance & 0xFFFFFFFFu, 0u) << "C took A's slot";
  EXPECT_EQ(a.lockInstance(), nullptr);
  // The slot keeps its render object when the owner changes, so commands meant for A and for C are
  // counted on the same proxy. The two baselines are taken after C's play to leave out what the
  // takeover itself sent.
  KtRenderParticleEffect* shared = effectOf(0);
  const uint32_t stops = countOf(shared, KtRenderParticleEffect::kStop);
  const uint32_t moves = countOf(shared, KtRenderParticleEffect::kSetTransform);
  a.stop(false);
  a.setTransform(KtMatrix4{});
  EXPECT_EQ(countOf(shared, KtRenderParticleEffect::kStop), stops);
  EXPECT_EQ(countOf(shared, KtRenderParticleEffect::kSetTransform), moves);
  EXPECT_EQ(countOf(shared, KtRenderParticleEffect::kKill), 1u) << "A's particles went when C took the slot";
  const KtRenderCommand* aimed = recorder.lastOf(proxyOf(shared), KtRenderParticleEffect::kSetEffect);
  ASSERT_NE(aimed, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(recorder.valuesOf(*aimed) + 8), "c");
  EXPECT_NE(c.lockInstance(), nullptr);
  c.unlockInstance();
}

TEST_F(ParticleEffectPools, PersistentAndLockedSlotsAreNeverTaken) {
  struct Case {
    const char* what;
    bool aPersistent, bPersistent, lockA;
    int expectedSlot;  // -1: C does not play
  };
  const Case cases[] = {
      {"A persistent: C takes B's slot", true, false, false, 1},
      {"both persistent: C does not play", true, true, false, -1},
      {"A locked: C takes B's slot", false, false, true, 1},
  };
  // All cases share one pool. Slot 1 counts as B's, so A has to land in slot 0 each time, which
  // relies on the round before having emptied the pool.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ParticleEffectHandle a = handle("a"), b = handle("b"), c = handle("c");
    a.play(k.aPersistent);
    b.play(k.bPersistent);
    if (k.lockA) {
      ASSERT_NE(a.lockInstance(), nullptr);
    }
    c.play(false);
    if (k.expectedSlot < 0) EXPECT_EQ(c.instance, kNoParticleInstance);
    else EXPECT_EQ(c.instance & 0xFFFFFFFFu, static_cast<uint64_t>(k.expectedSlot));
    if (k.lockA) a.unlockInstance();
    a.release();
    b.release();
    // Handles without a slot are released too: B after C took slot 1, and C after a refused play.
    // The count must still reach 0, persistent slots included.
    c.release();
    EXPECT_EQ(effects.getUsedCount(), 0u);
  }
}

TEST_F(ParticleEffectPools, StopFreesUnlessKeptAndReplayReusesOrAllocates) {
  ParticleEffectHandle a = handle("a");
  a.play(false);
  const ParticleEffectInstance first = a.instance;
  a.stop(true);
  a.play(false);
  EXPECT_EQ(a.instance, first) << "kept: the same instance restarts";
  EXPECT_EQ(countOf(effectOf(0), KtRenderParticleEffect::kStart), 2u);
  a.stop(false);
  EXPECT_EQ(effects.getUsedCount(), 0u);
  a.play(false);
  // With first at generation 1, the free raises it to 2 and the new play to 3, so the expected
  // instance is 3 << 32 with the same slot index.
  EXPECT_EQ(a.instance, ((first >> 32) + 2) << 32 | (first & 0xFFFFFFFFu)) << "raised by the free and the allocation";
}

TEST_F(ParticleEffectPools, GenerationsAreThirtyTwoBitsWideAndWrap) {
  ParticleEffectHandle a = handle("a");
  a.play(false);
  ASSERT_EQ(a.instance >> 32, 1u);
  // 65,536 reuses later (two steps each, the free and the allocation) the slot's generation
  // differs from A's in the high bits only: a 16-bit handle would match it again.
  ParticleEffectHandle later = handle("later");
  a.stop(false);
  // Sets 0x10000 while the slot is free; the next play adds one and gives 0x10001, whose low 16
  // bits equal A's generation 1.
  effects.setSlotGeneration(0, 1u + 0x10000u - 1u);
  later.play(false);
  ASSERT_EQ(later.instance >> 32, 0x10001u);
  EXPECT_EQ(a.lockInstance(), nullptr) << "the old handle stays stale";
  later.release();
  effects.setSlotGeneration(0, 0xFFFFFFFEu);
  later.play(false);
  EXPECT_EQ(later.instance >> 32, 0xFFFFFFFFu);
  later.stop(false);
  EXPECT_EQ(effects.slot(0)->generation, 0u) << "wraps to 0";
  later.play(false);
  EXPECT_EQ(later.instance, ParticleEffectInstance{1} << 32) << "and counts on";
  EXPECT_NE(later.lockInstance(), nullptr);
  later.unlockInstance();
}

TEST_F(ParticleEffectPools, HandlesHangOnTheirOwnersPointAndMinusOneDetaches) {
  KtWorldObjectHandle kart = spawnOwner({"rear_wheel_left", "exhaust"});
  AttachmentHelper attachments(&hierarchy, kart);
  ParticleEffectHandle a;
  a.pool = &effects;
  a.initAttached("smoke", "EXHAUST", &attachments, 0);
  // The index follows the order of the owner's points: rear_wheel_left is 0 and exhaust is 1.
  EXPECT_EQ(a.attachPoint, 1) << "names compared ignoring case";
  a.play(false);
  EXPECT_EQ(parentOf(effects.getGameObject(a.instance)), kart->root);
  a.attachPoint = -1;
  // attachPoint is a plain field, so the change shows once play() reads it again.
  a.play(false);
  EXPECT_EQ(parentOf(effects.getGameObject(a.instance)), nullptr) << "detached, left where it was";
  ParticleEffectHandle none;
  none.initAttached("x", "no_such_point", &attachments, 0);
  EXPECT_EQ(none.attachPoint, -1);
}

// A world stop destroys every object, the pool's own effect objects and the kart they hang on
// included, before the kart lets its handles go and before the pool's owner shuts it down.
TEST_F(ParticleEffectPools, AWorldStopLeavesTheHandlesStaleAndTheSlotsRespawnTheirObjects) {
  KtWorldObjectHandle kart = spawnOwner({"exhaust"});
  AttachmentHelper attachments(&hierarchy, kart);
  ParticleEffectHandle a;
  a.pool = &effects;
  a.initAttached("smoke", "exhaust", &attachments, 0);
  a.play(true);
  ParticleEffectHandle b = handle("b");
  b.play(false);
  ASSERT_EQ(parentOf(effects.getGameObject(a.instance)), kart->root);
  owners.clear();
  (void)control.destroySpawned();  // as a world stop does, then every other object
  (void)module.destroyAll();
  EXPECT_EQ(hierarchy.getNodeCount(), 0u) << "nothing destroyed stays in the attachment hierarchy";
  EXPECT_EQ(a.lockInstance(), nullptr);
  EXPECT_EQ(effects.getGameObject(b.instance), nullptr);
  a.stop(false);  // the kart's own shutdown, after the world's: nothing is touched
  b.kill();
  EXPECT_EQ(effects.getUsedCount(), 0u) << "both slots free again";
  // The slot drops its pointer to the destroyed object, which tells the next play to spawn
  // another.
  EXPECT_EQ(effects.slot(0)->effect, nullptr);
  b.play(false);
  ASSERT_NE(b.lockInstance(), nullptr) << "a new object for the slot";
  b.unlockInstance();
  EXPECT_NE(effects.getGameObject(b.instance), nullptr);
  EXPECT_EQ(effects.getUsedCount(), 1u);
}

TEST_F(ParticleEffectPools, OnceEverySlotWasUsedPlayAndStopAllocateNothing) {
  ParticleEffectHandle a = handle("a"), b = handle("b"), c = handle("c");
  a.play(false);
  b.play(false);
  // Counted after both slots have played once, because a slot's first play creates its object.
  const int64_t before = pool.allocationsSeen();
  for (int round = 0; round < 4; ++round) {
    // In round 0 the persistent C takes slot 0 from A, A then takes slot 1 from B, and B's stop
    // goes through a stale handle.
    c.play(round % 2 == 0);
    a.play(false);
    b.stop(round % 2 == 0);
    c.setViewportMask(3);
    c.kill();
  }
  EXPECT_EQ(pool.allocationsSeen(), before);
  EXPECT_LE(effects.getPeakUsed(), 2u);
}

TEST_F(ParticleEffectPools, ATableThatCannotGrowReportsOutOfMemory) {
  KtFailingPool refusing(heap(), 0);
  ParticleEffectPool bigger("Bigger", &refusing);
  EXPECT_EQ(bigger.initialise(4, nullptr, 0, &control), KtErr::kNoMemory);
  // Capacity stays 0 and not the 4 asked for, so play() finds no slot to index.
  EXPECT_EQ(bigger.getCapacity(), 0u);
  ParticleEffectHandle h;
  h.pool = &bigger;
  h.init("x", 0);
  h.play(false);
  EXPECT_EQ(h.instance, kNoParticleInstance) << "no slots: nothing plays";
}

TEST_F(ParticleEffectPools, ReleaseWithoutAPoolChangesNothing) {
  ParticleEffectHandle loose;
  loose.init("x", 0);
  // An arbitrary value; its survival shows that release() leaves the handle alone when it has no
  // pool.
  loose.instance = 7;
  loose.release();
  EXPECT_EQ(loose.instance, 7u);
  loose.play(true);
  EXPECT_EQ(effects.getUsedCount(), 0u);
}

TEST_F(ParticleEffectPools, ListsOwnTheirRecordsAndReportAStrangerButStillFreeIt) {
  KtWorldObjectHandle kart = spawnOwner({"front_wheel_left"});
  AttachmentHelper attachments(&hierarchy, kart);
  ParticleEffectList list(&pool);
  list.setContext(&attachments, &control, renderer.channel());
  ParticleEffectRecord* hung = list.spawnAttachedEffect("dust", "front_wheel_left", true);
  ASSERT_NE(hung, nullptr);
  EXPECT_EQ(parentOf(hung->worldObject), kart->root);
  EXPECT_EQ(countOf(hung->effect, KtRenderParticleEffect::kStart), 1u) << "autoStart";
  ParticleEffectRecord* loose = list.createEffect("spark", true);
  ASSERT_NE(loose, nullptr);
  // Read before destroyEffect(), since the record is freed there and the recorder still counts by
  // proxy afterwards.
  const uint32_t looseProxy = proxyOf(loose->effect);
  EXPECT_EQ(recorder.countOf(looseProxy, KtRenderParticleEffect::kStart), 1u);
  EXPECT_EQ(list.count(), 2u);
  EXPECT_EQ(list.destroyEffect(loose), 0);
  EXPECT_EQ(recorder.countOf(looseProxy, KtRenderParticleEffect::kStop), 1u);
  EXPECT_EQ(recorder.countOf(looseProxy, KtRenderProxyCommand::kRelease), 1u);

  // Allocated from the list's own pool, because destroyEffect() frees it there even while
  // reporting kNotFound. It must not be used or deleted after that call.
  auto* stranger = ktPoolNew<ParticleEffectRecord>(&pool);
  EXPECT_EQ(list.destroyEffect(stranger), KtErr::kNotFound);
  EXPECT_TRUE(log.contains("not in the list"));  // and the fixture sees its memory back
  list.destroyAll();
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(list.destroyEffect(nullptr), 0);
}

} // namespace
} // namespace track_test
