// The controller's effects on the pooled particle effects: named handles play, stop and take
// parameters through the pool; unnamed ones show nothing.
#include "../track/effects_fixture.h"

#include "kart/vfx/kart_vfx_pool_effects.h"

namespace track_test {
namespace {

class KartVFXOnThePool : public EffectsFixture {
protected:
  KartVFXOnThePool() {
    const uint64_t packs[] = {DefaultParticlePack};
    EXPECT_EQ(effects.initialise(4, packs, 1, &control), 0);
  }
  ~KartVFXOnThePool() override {
    // The controller was given the pool's address, so it goes first. Members are destroyed only
    // after this body has run, which would leave it alive past the shutdown without the explicit
    // reset.
    onPool.reset();
    effects.shutdown();
  }

  ParticleEffectPool effects{"KartParticleEffects", &pool};
  // Declared after the pool because it takes the pool's address. As a member initialiser it also
  // runs before the constructor body, so the controller is built on a pool that is not yet
  // initialised.
  std::unique_ptr<KartVFXPoolEffects> onPool =
      std::make_unique<KartVFXPoolEffects>(&pool, &effects, nullptr, nullptr, &control);
};

TEST_F(KartVFXOnThePool, NamedHandlesDriveThePoolAndUnnamedOnesNothing) {
  using namespace KartVFXHandle;
  onPool->create(kEcm, "ecm_sparks", "", 0);
  onPool->create(kBurnout, "", "", 0);
  EXPECT_TRUE(onPool->hasPool(kEcm));
  EXPECT_FALSE(onPool->hasPool(kBurnout)) << "an empty name shows nothing";
  onPool->play(kBurnout, true);
  // Checked before the named handle plays, so that the count of one further down can only come
  // from kEcm.
  EXPECT_EQ(effects.getUsedCount(), 0u);
  onPool->play(kEcm, true);
  EXPECT_EQ(effects.getUsedCount(), 1u);
  KtRenderParticleEffect* effect = effects.slot(0)->effect;
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(countOf(effect, KtRenderParticleEffect::kStart), 1u);
  onPool->setParameter(kEcm, KartVFXParticleParameter{3.5f, 0, 14, 2});
  EXPECT_EQ(countOf(effect, KtRenderParticleEffect::kSetParameter), 1u);
  onPool->stop(kEcm);
  EXPECT_EQ(effects.getUsedCount(), 0u) << "stopping frees the slot: the next play restarts";
  EXPECT_FALSE(onPool->kickUpEnabled()) << "no kick-up definitions";
}

} // namespace
} // namespace track_test
