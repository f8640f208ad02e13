// The generator's seeding rule, its MT19937 outputs and its ranges.
#include "base/time/kt_random.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

// std::mt19937 loaded with the state this seeding rule produces: an independent oracle of
// the recurrence and the tempering.
std::mt19937 referenceFor(uint32_t seed) {
  std::stringstream words;
  uint32_t x = seed | 1u;
  for (int i = 0; i < 624; ++i) {
    words << x << ' ';
    x *= 69069u;
  }
  std::mt19937 engine;
  words >> engine;
  return engine;
}

} // namespace

TEST(Random, OutputsAreMt19937OverTheEngineSeeding) {
  for (uint32_t seed : {0x12345678u, 4357u, 1u, 0xFFFFFFFFu}) {
    KtRandom random(seed);
    std::mt19937 reference = referenceFor(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(random.nextUInt32(), reference()) << seed << " draw " << i;
  }
}

TEST(Random, SeedsAreForcedOddAndAnUnseededGeneratorUses4357) {
  struct Case {
    uint32_t a, b;
  } same[] = {{2, 3}, {0, 1}, {0x12345678, 0x12345679}};
  for (const Case& c : same) {
    KtRandom a(c.a), b(c.b);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(a.nextUInt32(), b.nextUInt32()) << c.a;
  }
  KtRandom unseeded, seeded(4357);
  for (int i = 0; i < 700; ++i) ASSERT_EQ(unseeded.nextUInt32(), seeded.nextUInt32());
  KtRandom reseeded(99);
  reseeded.nextUInt32();
  reseeded.reseed(4357);
  KtRandom fresh(4357);
  EXPECT_EQ(reseeded.nextUInt32(), fresh.nextUInt32());
}

TEST(Random, RangesStayBelowMax) {
  KtRandom random(KtRandom::kDefaultSeed);
  KtRandom copy(KtRandom::kDefaultSeed);
  EXPECT_EQ(random.rangeInt(5, 5), 5);  // no draw taken
  EXPECT_EQ(random.rangeUInt(7, 7), 7u);
  bool seen[10] = {};
  for (int i = 0; i < 1000; ++i) {
    int32_t v = random.rangeInt(0, 10);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 10);
    seen[v] = true;
    ASSERT_EQ(static_cast<uint32_t>(v), copy.nextUInt32() % 10);
  }
  for (bool s : seen) EXPECT_TRUE(s);
  for (int i = 0; i < 1000; ++i) {
    int32_t v = random.rangeInt(-20, -10);
    ASSERT_GE(v, -20);
    ASSERT_LT(v, -10);
    uint32_t u = random.rangeUInt(0xFFFFFFF0u, 0xFFFFFFFFu);
    ASSERT_GE(u, 0xFFFFFFF0u);
    float f = random.rangeFloat(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  // Spanning the whole signed range works in unsigned arithmetic.
  int32_t wide = random.rangeInt(INT32_MIN, INT32_MAX);
  EXPECT_LT(wide, INT32_MAX);
}

// seedWhole is MT19937's own initialisation: every value its own sequence, neighbours included.
TEST(Random, SeedWholeGivesEveryValueItsOwnSequence) {
  for (uint32_t seed : {0u, 1u, 2u, 3u, 0x12345678u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    KtRandom random;
    random.seedWhole(seed);
    std::mt19937 reference(seed);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(random.nextUInt32(), reference()) << seed << " draw " << i;
  }
  for (uint32_t even : {0u, 2u, 2000u, 0xFFFFFFFEu}) {
    KtRandom a, b;
    a.seedWhole(even), b.seedWhole(even + 1);
    EXPECT_NE(a.nextUInt32(), b.nextUInt32()) << even;
  }
}
