// The material table (set up once, found by tag) and the mixing of a material pair.
#include "physics/collision/kt_physics_material_table.h"
#include "physics/kt_physics.h"
#include "physics/kt_test_world.h"
#include "physics/solver/kt_physics_simulation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using MaterialTableTest = KtTestWorld;

// Checks the material table through the world, then the mixing of two materials without one. A
// successful set-up fills the table; after it, entries are reached by index with getMaterial or by
// tag with find, and setUserWordA and setUserWordB write to the entries that carry a tag. The pair
// tests hand combine two materials and a pair record owned by the caller, which holds the mixed
// result and also serves as its cache. That is why a test that needs a new mix of the same two
// materials uses a new pair record.
TEST_F(MaterialTableTest, EntriesStartWithTheDefaults) {
  ASSERT_EQ(world->initMaterialTable(3, 40, 16), KtErr::kOk);
  const KtPhysicsMaterialTable& table = simulation().getMaterialTable();
  EXPECT_EQ(table.getCount(), 3u);
  // The 40 extra bytes are added before rounding up to 16. 40 is not a multiple of 16, so without
  // that rounding the entries after the first could miss the boundary that the address check below
  // asks for.
  EXPECT_EQ(table.getStride(), KtPhysics::roundUpSize(KtPhysicsMaterialTable::getEntrySize(16) + 40, 16));
  for (uint32_t i = 0; i < 3; ++i) {
    const KtPhysicsMaterial* m = world->getMaterial(i);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m) % 16, 0u);
    EXPECT_EQ(m->name, 0u);
    EXPECT_FLOAT_EQ(m->friction, 0.4f);
    EXPECT_FLOAT_EQ(m->cfm, 0.01f);
    EXPECT_FLOAT_EQ(m->correctionVel, 1.0f);
    EXPECT_FLOAT_EQ(m->dynamicThreshold, 10.0f);
    EXPECT_EQ(m->colour, 0xb4ffffffu);
    EXPECT_EQ(m->userWordA, 0u);
  }
  // An index equal to the count is the first one out of range. It gives null and does not fall
  // back to entry 0 as a missed tag does.
  EXPECT_EQ(world->getMaterial(3), nullptr) << "get(count)";
}

TEST_F(MaterialTableTest, BeforeSetUpNothingIsFound) {
  EXPECT_EQ(world->getMaterial(0), nullptr);
  EXPECT_EQ(simulation().getMaterialTable().find(0), nullptr);
  // There is no entry 0 to fall back on yet, so a missed tag gives null here instead of the
  // default material.
  EXPECT_EQ(simulation().getMaterialTable().find(KtPhysics::makeTag("ROAD")), nullptr);
}

TEST_F(MaterialTableTest, OnlyTheFirstSetUpCounts) {
  ASSERT_EQ(world->initMaterialTable(2, 0, 16), KtErr::kOk);
  KtPhysicsMaterial* first = world->getMaterial(0);
  // The second call still answers kOk although its count of 8 is ignored, so the return code alone
  // does not tell a caller which set-up took effect.
  EXPECT_EQ(world->initMaterialTable(8, 64, 32), KtErr::kOk);
  EXPECT_EQ(simulation().getMaterialTable().getCount(), 2u);
  EXPECT_EQ(world->getMaterial(0), first);
  EXPECT_EQ(world->getMaterial(2), nullptr);
}

TEST_F(MaterialTableTest, AFailedSetUpLeavesTheTableToSetUpAgain) {
  KtFailingPool refusing(heap, 0);
  simulation().allocator = &refusing;
  EXPECT_EQ(world->initMaterialTable(4, 0, 16), KtErr::kNoMemory);
  // The heap must be put back before the second attempt, and also because the refusing pool is a
  // local that ends with this test.
  simulation().allocator = &heap;
  EXPECT_FALSE(simulation().getMaterialTable().isInitialised());
  EXPECT_EQ(world->initMaterialTable(4, 0, 16), KtErr::kOk);
  EXPECT_EQ(simulation().getMaterialTable().getCount(), 4u);
}

TEST_F(MaterialTableTest, FindByTagFallsBackToTheDefaultWithCode2) {
  ASSERT_EQ(world->initMaterialTable(3, 0, 16), KtErr::kOk);
  KtPhysicsMaterialTable& table = simulation().getMaterialTable();
  world->getMaterial(1)->name = KtPhysics::makeTag("ROAD");
  // Two entries share the tag on purpose: find stops at the lower index, while the user word
  // setters below reach both.
  world->getMaterial(2)->name = KtPhysics::makeTag("ROAD");
  KtErrorScope scope;
  EXPECT_EQ(table.find(KtPhysics::makeTag("ROAD")), world->getMaterial(1)) << "the first match";
  EXPECT_EQ(table.find(0), world->getMaterial(0));
  // The code is read between the look-ups, so the kNotFound seen afterwards can only come from the
  // SAND search.
  EXPECT_EQ(scope.code, KtErr::kOk) << "tag 0 is the default, not a miss";
  EXPECT_EQ(table.find(KtPhysics::makeTag("SAND")), world->getMaterial(0));
  EXPECT_EQ(scope.code, KtErr::kNotFound);
  table.setUserWordA(KtPhysics::makeTag("ROAD"), 7);
  table.setUserWordB(KtPhysics::makeTag("ROAD"), 9);
  EXPECT_EQ(world->getMaterial(1)->userWordA, 7u);
  EXPECT_EQ(world->getMaterial(2)->userWordA, 7u);
  EXPECT_EQ(world->getMaterial(2)->userWordB, 9u);
  EXPECT_EQ(world->getMaterial(0)->userWordA, 0u);
}

// Only the friction differs from a default material, so nothing else can influence the friction
// tests.
KtPhysicsMaterial material(float friction) {
  KtPhysicsMaterial m;
  m.friction = friction;
  return m;
}

TEST(MaterialPairTest, FrictionMixesByTheGeometricMean) {
  struct Case {
    float a, b, expected;
  };
  // The first case is sqrt(0.4 * 0.9) = sqrt(0.36) = 0.6, where an arithmetic mean would give
  // 0.65. A zero on one side makes the product and so the result zero.
  const Case cases[] = {{0.4f, 0.9f, 0.6f}, {0.0f, 0.9f, 0.0f}, {0.5f, 0.5f, 0.5f}, {1.0f, 0.25f, 0.5f}};
  for (const Case& c : cases) {
    const KtPhysicsMaterial a = material(c.a);
    const KtPhysicsMaterial b = material(c.b);
    KtPhysicsMaterialPair pair;
    const KtPhysicsMaterial* mixed = KtPhysicsMaterialPair::combine(&a, &b, pair);
    EXPECT_EQ(mixed, &pair.combined);
    EXPECT_NEAR(mixed->friction, c.expected, 1e-6f) << c.a << " with " << c.b;
    // The mixed value must lie between its two inputs. The small margin matters for 0.5 with 0.5,
    // where a rounding error in the root could fall just outside.
    EXPECT_GE(mixed->friction, std::fmin(c.a, c.b) - 1e-6f);
    EXPECT_LE(mixed->friction, std::fmax(c.a, c.b) + 1e-6f);
  }
}

TEST(MaterialPairTest, AMaterialWithItselfIsItself) {
  const KtPhysicsMaterial a = material(0.7f);
  KtPhysicsMaterialPair pair;
  // The result is the input itself here, so callers must use the returned pointer and not read
  // pair.combined directly.
  EXPECT_EQ(KtPhysicsMaterialPair::combine(&a, &a, pair), &a);
  EXPECT_EQ(pair.materialA, nullptr) << "the pair record is not touched";
}

TEST(MaterialPairTest, ACachedPairIsReturnedInEitherOrder) {
  KtPhysicsMaterial a = material(0.4f);
  const KtPhysicsMaterial b = material(0.9f);
  KtPhysicsMaterialPair pair;
  (void)KtPhysicsMaterialPair::combine(&a, &b, pair);  // fills the cache
  a.friction = 0.0f;  // a change after caching is not seen until the pair changes
  // A fresh mix would now give sqrt(0 * 0.9) = 0, so 0.6 shows that the stored result was used
  // although the arguments come in the other order.
  EXPECT_NEAR(KtPhysicsMaterialPair::combine(&b, &a, pair)->friction, 0.6f, 1e-6f);
}

TEST(MaterialPairTest, SoftValuesTakeTheOtherSideWhereOneIsZero) {
  KtPhysicsMaterial a;
  KtPhysicsMaterial b;
  b.minSoftK = 50.0f;
  b.maxSoftK = 200.0f;
  a.maxSoftK = 50.0f;
  KtPhysicsMaterialPair pair;
  // The minimum is 0 on one side and 50 on the other, so 50 is taken rather than a mean of 0. Both
  // maxima are set, so they mix to sqrt(50 * 200) = 100.
  const KtPhysicsMaterial* mixed = KtPhysicsMaterialPair::combine(&a, &b, pair);
  EXPECT_FLOAT_EQ(mixed->minSoftK, 50.0f);
  EXPECT_FLOAT_EQ(mixed->maxSoftK, 100.0f);
  EXPECT_FLOAT_EQ(mixed->minSoftS, 0.0f);
}

TEST(MaterialPairTest, SoftValuesStayAsTheyWereWhenNeitherSideIsSoft) {
  KtPhysicsMaterial a;
  KtPhysicsMaterial b;
  a.maxSoftK = 9.0f;  // without a minimum on either side the soft block is not mixed
  KtPhysicsMaterialPair pair;
  // The 3 is a marker: it survives only if combine leaves the field alone, as taking over the
  // nonzero side would give 9.
  pair.combined.maxSoftK = 3.0f;
  EXPECT_FLOAT_EQ(KtPhysicsMaterialPair::combine(&a, &b, pair)->maxSoftK, 3.0f);
}

TEST(MaterialPairTest, TheDynamicPairComesFromTheFirstSideThatHasOne) {
  KtPhysicsMaterial a;
  KtPhysicsMaterial b;
  b.dynamicScale = 2.0f;
  b.dynamicThreshold = 4.0f;
  KtPhysicsMaterialPair pair;
  const KtPhysicsMaterial* mixed = KtPhysicsMaterialPair::combine(&a, &b, pair);
  EXPECT_FLOAT_EQ(mixed->dynamicScale, 2.0f);
  // Scale and threshold travel together. The threshold is 4 from b, not a mix with the default of
  // 10 that a still carries.
  EXPECT_FLOAT_EQ(mixed->dynamicThreshold, 4.0f);
  a.dynamicScale = 1.0f;
  a.dynamicThreshold = 3.0f;
  // The first record already caches this pair and would answer with the old 2 and 4. With both
  // sides set, a wins by its place, although the scale of b is larger.
  KtPhysicsMaterialPair fresh;
  mixed = KtPhysicsMaterialPair::combine(&a, &b, fresh);
  EXPECT_FLOAT_EQ(mixed->dynamicScale, 1.0f);
  EXPECT_FLOAT_EQ(mixed->dynamicThreshold, 3.0f);
}

} // namespace
