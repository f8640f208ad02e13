// The particle system stand-in: prototypes and their users, instances under the context's
// limits, rebinding, kill counts and the budgets they correct.
#include "render/particles/kt_pfx_particle_context.h"

#include "base/core/memory/kt_memory_system.h"
#include "render/particles/kt_pfx_effect_instance.h"
#include "render/particles/kt_pfx_gradient_builder.h"
#include "render/particles/kt_pfx_test_scene.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

namespace {

class PfxContextTest : public ::testing::Test {
protected:
  PfxContextTest() : m_pool(KtMemorySystem::getDefault()) {}
  void TearDown() override { EXPECT_EQ(m_pool.liveBlocks(), 0u); }
  KtFailingPool m_pool;
};

TEST_F(PfxContextTest, OrderPositionsNameOneDescriptionOfOneKind) {
  auto prototype = ktMakePrototype(&m_pool, 7, "sas");
  // Simple descriptions take the low order values and advanced ones count on from there. With two
  // simples, "sas" gives 0 for the first, 2 + 0 for the advanced one and 1 for the second simple.
  EXPECT_EQ(ktOrderOf(*prototype), (std::vector<uint32_t>{0, 2, 1}));
  EXPECT_EQ(prototype->simpleAt(0), &prototype->simpleDescriptions()[0]);
  // The argument is a position in the order list, not a description index, and the accessor of the
  // other kind answers null.
  EXPECT_EQ(prototype->advancedAt(0), nullptr);
  EXPECT_EQ(prototype->advancedAt(1), &prototype->advancedDescriptions()[0]);
  EXPECT_EQ(prototype->simpleAt(2), &prototype->simpleDescriptions()[1]);
  EXPECT_EQ(prototype->simpleAt(3), nullptr) << "past the list";
}

TEST_F(PfxContextTest, FinaliseAndReleaseBalanceTheResourceUsersAndTheLastUserCallsBack) {
  KtTestResource texture;
  auto prototype = ktMakePrototype(&m_pool, 7, "sa");
  prototype->simpleDescriptions()[0].resource.resource = &texture;
  prototype->advancedDescriptions()[0].resource.resource = &texture;
  prototype->finalise();
  // Users are counted per description, so one texture named by two descriptions gains two.
  EXPECT_EQ(texture.getUserCount(), 2u);
  prototype->releaseDescriptions();
  EXPECT_EQ(texture.getUserCount(), 0u);
  EXPECT_TRUE(prototype->order().isEmpty());

  // A lambda converted to a plain function pointer cannot capture, so the counter is static. It is
  // reset here because a static keeps its value if the test is repeated in one process.
  static int released = 0;
  released = 0;
  prototype->setReleaseCallback(KtPfxEffectPrototype::ReleaseCallback::fromFunction(+[](KtPfxEffectPrototype*) { ++released; }));
  prototype->addUser();
  prototype->addUser();
  prototype->removeUser();
  EXPECT_EQ(released, 0);
  prototype->removeUser();
  EXPECT_EQ(released, 1);
  // This removal has no matching addUser, and the callback must not fire a second time for it.
  prototype->removeUser();
  EXPECT_EQ(released, 1) << "never below zero";
}

TEST_F(PfxContextTest, InstancesStayUnderTheLimitAndTheEmitterBudget) {
  KtPfxParticleContext context(&m_pool, 2, 3);
  auto two = ktMakePrototype(&m_pool, 1, "sa");
  auto one = ktMakePrototype(&m_pool, 2, "s");
  KtPfxEffectInstance* first = context.createInstance(two.get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->simpleEmitters().count(), 1u);
  EXPECT_EQ(first->advancedEmitters().count(), 1u);
  {
    KtErrorScope scope;
    EXPECT_EQ(context.createInstance(two.get()), nullptr) << "4 emitters over a budget of 3";
    EXPECT_EQ(scope.code, KtErr::kNoMemory);
  }
  // 2 emitters in use plus 1 exactly meets the budget of 3, and this instance also fills the limit
  // of 2.
  ASSERT_NE(context.createInstance(one.get()), nullptr);
  {
    KtErrorScope scope;
    EXPECT_EQ(context.createInstance(nullptr), nullptr) << "a third instance over the limit of 2";
    EXPECT_EQ(scope.code, KtErr::kNoMemory);
  }
  context.destroyInstance(first);
  EXPECT_EQ(context.getInstanceCount(), 1u);
}

TEST_F(PfxContextTest, KillRemovesLiveParticlesAndTheirCountsCorrectTheBudgets) {
  KtPfxParticleContext context(&m_pool, 4, 8);
  auto prototype = ktMakePrototype(&m_pool, 1, "ssa");
  KtPfxEffectInstance* instance = context.createInstance(prototype.get());
  ASSERT_NE(instance, nullptr);
  instance->start();
  EXPECT_TRUE(instance->isEmitting());
  instance->simpleEmitters()[0].liveParticles = 5;
  instance->simpleEmitters()[1].liveParticles = 2;
  instance->advancedEmitters()[0].liveParticles = 4;
  // The figures match the live counts: 5 + 2 simple, 4 advanced, 100 free and 7 + 4 = 11 used.
  // Returning the killed particles moves all 11 over, so free ends at 111.
  context.budgets = KtPfxParticleBudgets{7, 4, 100, 11};
  const KtPfxKillCounts counts = instance->kill();
  EXPECT_EQ(counts.simple, 7u);
  EXPECT_EQ(counts.advanced, 4u);
  context.returnParticles(counts);
  EXPECT_EQ(context.budgets.simpleInUse, 0);
  EXPECT_EQ(context.budgets.advancedInUse, 0);
  EXPECT_EQ(context.budgets.free, 111);
  EXPECT_EQ(context.budgets.used, 0);
  // A second kill reports zero, so the same particles cannot be returned to the budgets twice.
  EXPECT_EQ(instance->kill().simple, 0u) << "nothing left";
}

TEST_F(PfxContextTest, RebindFollowsTheChangedPrototypeAndPacksAnswerTheirEffects) {
  KtPfxParticleContext context(&m_pool, 4, 8);
  auto prototype = ktMakePrototype(&m_pool, 11, "s");
  ASSERT_EQ(context.addPackEffect(0xABCD, prototype.get()), 0);
  EXPECT_EQ(context.findPackEffect(0xABCD, 11), prototype.get());
  EXPECT_EQ(context.findPackEffect(0xABCD, 12), nullptr);
  EXPECT_FALSE(context.hasPackEffect(0xABC0, 11));
  KtPfxEffectInstance* instance = context.createInstance(prototype.get());
  ASSERT_NE(instance, nullptr);
  (void)prototype->advancedDescriptions().append(KtPfxAdvancedEmitterDescription{});
  (void)prototype->order().append(1);
  // The prototype was edited in place after the instance was made. With one simple description,
  // order value 1 means advanced 0, and the instance gains that emitter by rebinding to the same
  // prototype.
  ASSERT_EQ(instance->rebind(prototype.get()), 0);
  EXPECT_EQ(instance->advancedEmitters().count(), 1u);
  // Emitters point into the prototype's own description array, so changing that array calls for a
  // rebind.
  EXPECT_EQ(instance->advancedEmitters()[0].advanced, &prototype->advancedDescriptions()[0]);
  EXPECT_EQ(instance->advancedEmitters()[0].decay, KtPfxEmitterInstance::kInitialDecay);
  context.removePack(0xABCD);
  EXPECT_FALSE(context.hasPackEffect(0xABCD, 11));
}

TEST_F(PfxContextTest, TheGradientBuilderKeepsThePointsAndParameters) {
  KtPfxGradientRecord record{};
  KtPfxGradientPoint points[5] = {{0, 1, 10}, {0.25f, 2, 11}, {0.5f, 3, 12}, {0.75f, 4, 13}, {1, 5, 14}};
  KtPfxGradientBuilder::build(record, 3, points, 4, 5);
  EXPECT_EQ(record.points[4].id, 14u);
  EXPECT_EQ(record.points[1].a, 0.25f);
  EXPECT_EQ(record.parameters[0], 3u);
  EXPECT_EQ(record.parameters[2], 5u);
}

} // namespace
