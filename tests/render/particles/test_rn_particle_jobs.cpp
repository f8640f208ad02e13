// The particle job bodies on hand-made emitters: Kill's compaction, the Sim steps, births and
// their generators, Vis culling and sorting, and Fill's quads.
#include "render/kt_rn_visibility.h"
#include "render/particles/kt_rn_particle_data.h"
#include "render/particles/kt_rn_particle_effect_instance.h"
#include "render/particles/kt_rn_particle_effect_template.h"
#include "base/core/memory/kt_memory_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <vector>

namespace {

// Makes a slot with one fixed value. The float's four bytes are copied into the payload as they
// are, so it carries the bit pattern and not a converted number.
KtRnParticleValueSlot constantSlot(float v) {
  KtRnParticleValueSlot s{KtRnParticleValueSlot::kConstant, 0};
  std::memcpy(&s.payload, &v, 4);
  return s;
}

// An emitter with n particles in blocks of its own.
struct Emitter {
  explicit Emitter(uint32_t stride, uint32_t n) : e(&KtMemorySystem::getDefault()) {
    // Room for the largest emitter, zeroed, so a particle starts with age 0 at the origin and a
    // test sets just the fields it needs. The block pointers point into this vector, so it must
    // not grow later.
    memory.assign(size_t(kRnMaxBlocksPerEmitter) * 16 * stride, 0);
    // Rounds up to whole blocks of sixteen: 20 particles take 2 blocks with 4 in the last, and 16
    // take 1 with lastCount 16, not 0. Zero needs its own case, because in unsigned arithmetic the
    // formula would give 16 for no blocks.
    const uint32_t blocks = (n + 15) / 16;
    for (uint32_t b = 0; b < blocks; ++b) e.blocks.blocks[b] = memory.data() + size_t(b) * 16 * stride;
    e.blocks.blockCount = blocks;
    e.blocks.lastCount = blocks == 0 ? 0 : n - (blocks - 1) * 16;
    e.liveParticles = n;
  }
  // The stride given here must be the one the emitter was constructed with: 32 for simple
  // particles and 48 for advanced ones. With the other one, the place found would not be where a
  // particle starts.
  KtRnSimpleParticle& simple(uint32_t i) { return *reinterpret_cast<KtRnSimpleParticle*>(e.blocks.at(i, 32)); }
  KtRnAdvancedParticle& advanced(uint32_t i) { return *reinterpret_cast<KtRnAdvancedParticle*>(e.blocks.at(i, 48)); }

  std::vector<uint8_t> memory;
  KtRnParticleEmitterInstance e;
};

KtRnAdvancedEmitterDef advancedDef() {
  KtRnAdvancedEmitterDef d;
  // Everything starts at constant zero, then the slots a particle needs to be seen are raised.
  // Tests override single slots on the result in the same way.
  for (KtRnParticleValueSlot& s : d.record.slots) s = constantSlot(0.0f);
  d.record.slots[KtRnAdvancedEmitterDesc::kOpacity] = constantSlot(1.0f);
  d.record.slots[KtRnAdvancedEmitterDesc::kWidth] = constantSlot(0.5f);
  d.record.slots[KtRnAdvancedEmitterDesc::kHeight] = constantSlot(0.5f);
  d.record.fadeEnd = 1.0e6f;
  return d;
}

// A view at the origin looking down -Z with every plane far away, drawing everything.
KtRnParticleViewContext openView() {
  KtRnParticleViewContext v;
  // A zero normal drops the position from the plane equation, which leaves a distance of 1.0e6 for
  // any point, so no particle is culled until a test puts a real plane in.
  for (KtVector4& plane : v.planes) plane = {0.0f, 0.0f, 0.0f, 1.0e6f};
  v.layerMask = ~0u;
  v.techniqueBits = ~0u;
  return v;
}

struct GoldenSimple {
  float velocity[3];
  uint32_t randomByte;
};
// The rows are successive births from one context, so each depends on the draws before it and they
// can only be checked in this order. They hold for the seed, speed, variance and divergence set in
// the test that reads them.
const GoldenSimple kGoldenSimple[] = {
    {{-0.01927f, 1.39492f, -0.60680f}, 67u},
    {{0.89456f, 1.92619f, -0.98365f}, 155u},
    {{0.02916f, 1.87436f, -0.00311f}, 221u},
    {{0.28586f, 2.20190f, -0.76047f}, 37u},
};

} // namespace

// The walk does not look again at a particle it has just moved into a hole. With 16 particles and
// 0 and 15 dead, the dead 15 is copied over 0, so one is removed and the copy waits for the next
// pass. With all of three dead, 2 goes over 0, then 1 is the tail itself and is dropped: two
// removed, 2 left in front.
TEST(RnParticleKill, CompactionMovesTheTailOverTheDead) {
  const struct {
    const char* name;
    uint32_t count;
    std::vector<uint32_t> dead;
    uint32_t removed;
    std::vector<uint32_t> order;  // particle ids in their places afterwards (first places only)
  } cases[] = {
      {"0 and 15 of a full block", 16, {0, 15}, 1, {15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"only the tail", 16, {15}, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"none", 5, {}, 0, {0, 1, 2, 3, 4}},
      {"all of a short block (the dead copy goes next time)", 3, {0, 1, 2}, 2, {2}},
      {"over a block border", 20, {1, 17}, 2, {0, 19, 2, 3}},
  };
  for (const auto& c : cases) {
    Emitter em(32, c.count);
    // The last field serves as an identity tag here: it travels with the particle when it is
    // moved, so reading it afterwards tells who ended up in each place.
    for (uint32_t i = 0; i < c.count; ++i) em.simple(i).last = i;
    for (uint32_t i : c.dead) em.simple(i).ageWord = kRnSimpleDead;
    EXPECT_EQ(ktRnCompactSimple(em.e.blocks), c.removed) << c.name;
    for (uint32_t i = 0; i < c.order.size(); ++i) EXPECT_EQ(em.simple(i).last, c.order[i]) << c.name << " place " << i;
  }
  Emitter empty(48, 0);
  EXPECT_EQ(ktRnCompactAdvanced(empty.e.blocks), 0u);
  Emitter advanced(48, 4);
  // An advanced particle is dead once its age reaches 1. The tags of the others stay 0, so a 3 in
  // place 1 can only have come from the tail.
  advanced.advanced(1).age = 1.0f;
  advanced.advanced(3).last = 3;
  EXPECT_EQ(ktRnCompactAdvanced(advanced.e.blocks), 1u);
  EXPECT_EQ(advanced.advanced(1).last, 3u) << "the tail took the dead place";
}

TEST(RnParticleSim, SimpleAgeCountsSixteenBitStepsOfTheLife) {
  KtRnSimpleEmitterDef d;
  d.record.lifetime = 2.0f;
  Emitter em(32, 1);
  KtRnParticleSimContext c;
  // One step is 1/30 of a second out of a life of 2, a sixtieth of the 16-bit range: 65535 / 60 =
  // 1092.25, cut to 1092. The lost quarter is why 60 steps reach 65520 and the particle dies on
  // the 61st, where 66612 is held at 65535.
  KtRnParticleSimContext::initSimple(c, em.e, d, 1.0f / 30.0f);
  KtRnParticleSimContext::stepSimpleParticles(em.e.blocks, c);
  EXPECT_EQ(em.simple(0).ageWord & 0xFFFFu, 1092u);
  for (int step = 1; step < 60; ++step) KtRnParticleSimContext::stepSimpleParticles(em.e.blocks, c);
  EXPECT_LT(em.simple(0).ageWord & 0xFFFFu, 65535u) << "alive after 60 steps";
  KtRnParticleSimContext::stepSimpleParticles(em.e.blocks, c);
  EXPECT_EQ(em.simple(0).ageWord & 0xFFFFu, 65535u) << "dead after 61";

  Emitter quick(32, 1);
  // The age shares its word with the random bits above it. A step of 3 over a life of 2 would
  // overflow the low half, so without the clamp it would carry into 0x00AB.
  quick.simple(0).ageWord = 0x00AB0000u;
  KtRnParticleSimContext::initSimple(c, quick.e, d, 3.0f);
  KtRnParticleSimContext::stepSimpleParticles(quick.e.blocks, c);
  EXPECT_EQ(quick.simple(0).ageWord, 0x00ABFFFFu) << "dt past the life kills at once; the random byte stays";
}

TEST(RnParticleSim, AttractorPullsPushesAndLeavesAParticleOnItAlone) {
  const struct {
    float strength;
    float start;
    float velocitySign;  // of x after one step
  } cases[] = {{5.0f, -1.0f, 1.0f}, {-5.0f, -1.0f, -1.0f}, {5.0f, 0.0f, 0.0f}};
  for (const auto& c : cases) {
    KtRnSimpleEmitterDef d;
    d.record.lifetime = 10.0f;
    d.record.attractorStrength = c.strength;
    Emitter em(32, 1);
    // The attractor sits at the origin, so a start of -1 is pulled towards +x by a positive
    // strength and pushed away by a negative one, while a start of 0 leaves no direction to
    // normalise.
    em.simple(0).position[0] = c.start;
    KtRnParticleSimContext ctx;
    KtRnParticleSimContext::initSimple(ctx, em.e, d, 0.1f);
    KtRnParticleSimContext::stepSimpleParticles(em.e.blocks, ctx);
    const float vx = em.simple(0).velocity[0];
    // Checked on its own because NaN fails both comparisons below and would pass as the expected 0
    // in the third case.
    EXPECT_FALSE(std::isnan(vx));
    EXPECT_EQ(vx > 0.0f ? 1.0f : (vx < 0.0f ? -1.0f : 0.0f), c.velocitySign) << c.strength << " from " << c.start;
  }
}

TEST(RnParticleSim, AdvancedDragStopsOrLeavesTheVelocity) {
  // The velocity of 2 is scaled by 1 - drag * dt with dt 0.1, held between 0 and 1: drag 30 gives
  // -2 and stops the particle rather than reversing it, 10 gives exactly 0, 5 gives 0.5 and so
  // 1.0, and -4 gives 1.4, which must not speed it up.
  const struct {
    float drag;
    float expected;
  } cases[] = {{30.0f, 0.0f}, {10.0f, 0.0f}, {-4.0f, 2.0f}, {5.0f, 1.0f}};
  for (const auto& c : cases) {
    KtRnAdvancedEmitterDef d = advancedDef();
    d.record.slots[KtRnAdvancedEmitterDesc::kVelocityDamping] = constantSlot(c.drag);
    Emitter em(48, 1);
    em.advanced(0).velocity[1] = 2.0f;
    // The rate is already per step: one step adds the full 0.01, not 0.01 times dt.
    em.advanced(0).ageRate = 0.01f;
    KtRnParticleSimContext ctx;
    KtRnParticleSimContext::initAdvanced(ctx, em.e, d, 0.1f);
    KtRnParticleSimContext::stepAdvancedParticle(ctx, em.advanced(0));
    EXPECT_FLOAT_EQ(em.advanced(0).velocity[1], c.expected) << "drag " << c.drag;
    EXPECT_FLOAT_EQ(em.advanced(0).age, 0.01f);
  }
  // an empty table is skipped
  KtRnSimpleEmitterDef simple;
  Emitter none(32, 0);
  KtRnParticleSimContext ctx;
  KtRnParticleSimContext::initSimple(ctx, none.e, simple, 0.1f);
  KtRnParticleSimContext::stepSimpleParticles(none.e.blocks, ctx);
  EXPECT_EQ(none.e.blocks.particleCount(), 0u);
}

TEST(RnParticleBirth, GeneratorsAndTheRandomTable) {
  // A plain xorshift never leaves zero, so this one must turn a zero seed into something else. For
  // the LCG a zero state cancels the multiplier and shows the added constant alone.
  EXPECT_EQ(ktRnXorshift(0), 2145u);
  EXPECT_EQ(ktRnLcg(0), 2531011u);
  KtRnParticleBirthContext c;
  c.state = 7;
  c.refill();
  // Users of the table rely on this range: (v - 2) / 2 turns it into [0, 1), as the next test
  // does.
  for (float v : c.table) {
    EXPECT_GE(v, 2.0f);
    EXPECT_LT(v, 4.0f);
  }
}

// Every shape and mode: the point lies where its shape says, for many random numbers.
TEST(RnParticleBirth, ShapePointsLieOnTheirShapes) {
  const float d[3] = {1.0f, 2.0f, 3.0f};  // D0 along Z, D1 along X (or the radius), D2 along Y
  const auto near = [](float a, float b) { return std::fabs(a - b) < 1e-4f; };
  uint32_t state = 99;
  KtRnParticleBirthContext c;
  for (int trial = 0; trial < 200; ++trial) {
    c.state = state = ktRnXorshift(state);
    c.refill();
    // Declarators are evaluated left to right, so u0, u1 and u2 get the draws in a fixed order.
    // Written as c.next() arguments of one call, their order would be unspecified.
    const float u0 = (c.next() - 2) / 2, u1 = (c.next() - 2) / 2, u2 = (c.next() - 2) / 2;
    // The same three numbers feed every shape of a trial. Equal arguments must give the same
    // point, since some checks below call at() twice, once for x and once for z.
    const auto at = [&](int shape, int mode) { return KtRnParticleBirthContext::shapePoint(shape, mode, d, u0, u1, u2); };
    KtVector4 p = at(1, 1);
    EXPECT_TRUE(near(std::fabs(p.z), 1.0f) || near(std::fabs(p.x), 2.0f)) << "rectangle outline";
    p = at(1, 2);
    EXPECT_TRUE(std::fabs(p.x) <= 2.0f && std::fabs(p.z) <= 1.0f && p.y == 0.0f) << "rectangle area";
    p = at(1, 0);
    EXPECT_TRUE(near(std::fabs(p.x), 2.0f) && near(std::fabs(p.z), 1.0f)) << "rectangle corner";
    p = at(2, 1);
    EXPECT_NEAR(std::hypot(p.x, p.z), 2.0f, 1e-4f) << "disc rim";
    EXPECT_LE(std::hypot(at(2, 3).x, at(2, 3).z), 2.0f + 1e-4f) << "disc area";
    p = at(3, 3);
    EXPECT_TRUE(std::fabs(p.x) <= 2.0f && std::fabs(p.y) <= 3.0f && std::fabs(p.z) <= 1.0f) << "box volume";
    p = at(3, 2);
    EXPECT_TRUE(near(std::fabs(p.x), 2.0f) || near(std::fabs(p.y), 3.0f) || near(std::fabs(p.z), 1.0f)) << "box face";
    p = at(3, 1);
    // Counts the axes that sit on their bound: a face has one, an edge two and a corner three, so
    // an edge point must reach at least 2.
    const int onBounds = int(near(std::fabs(p.x), 2.0f)) + int(near(std::fabs(p.y), 3.0f)) + int(near(std::fabs(p.z), 1.0f));
    EXPECT_GE(onBounds, 2) << "box edge";
    p = at(4, 1);
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 2.0f, 1e-4f) << "sphere surface";
    p = at(4, 3);
    EXPECT_LE(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 2.0f + 1e-4f) << "sphere volume";
    p = at(5, 2);
    EXPECT_NEAR(std::hypot(p.x, p.z), 2.0f, 1e-4f) << "cylinder side";
    EXPECT_LE(std::fabs(p.y), 3.0f);
    p = at(5, 0);
    EXPECT_TRUE(p.x == 0.0f && near(std::fabs(p.y), 3.0f)) << "cylinder end";
  }
  const KtVector4 none = KtRnParticleBirthContext::shapePoint(9, 1, d, 0.5f, 0.5f, 0.5f);
  EXPECT_TRUE(none.x == 0.0f && none.y == 0.0f && none.z == 0.0f);
}

TEST(RnParticleBirth, BirthsRepeatFromTheSameSeeds) {
  KtRnAdvancedEmitterDef d = advancedDef();
  d.record.shape = 4;
  d.record.shapeMode = 1;
  d.record.shapeSize[1] = 1.0f;
  d.record.initialSpeed = 3.0f;
  d.record.lifetime = 2.0f;
  KtRnSimpleEmitterDef s;
  s.record.initialSpeed = 2.0f;
  s.record.divergence = 0.5f;
  const auto births = [&](uint32_t seed) {
    KtRnParticleBirthContext c;
    c.dt = 0.1f;
    // Both generators are seeded: state feeds the float table and lcg the random byte of simple
    // particles.
    c.state = c.lcg = seed;
    std::vector<float> out;
    for (int i = 0; i < 4; ++i) {
      KtRnAdvancedParticle a;
      c.bornAdvanced(d, a);
      KtRnSimpleParticle p;
      c.bornSimple(s, p);
      out.insert(out.end(), {a.position[0], a.position[1], a.position[2], a.ageRate, p.velocity[0], p.velocity[1],
                             float(p.ageWord >> 16)});
    }
    return out;
  };
  EXPECT_EQ(births(12345), births(12345));
  EXPECT_NE(births(12345), births(12346));
  const std::vector<float> b = births(12345);
  EXPECT_NEAR(std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]), 1.0f, 1e-4f) << "on the sphere";
  EXPECT_FLOAT_EQ(b[3], 0.05f) << "age rate: dt over the life";
}

// A golden table: the first two births of every shape and mode, each from its own xorshift seed,
// and a simple emitter's velocities and LCG bytes, so a changed generator or shape shows.
TEST(RnParticleBirth, BirthsOfEveryShapeAndModeMatchTheGoldenTable) {
  struct Row {
    int32_t shape, mode;
    float first[3], second[3];
  };
  const Row golden[] = {
      {1, 0, {-1.00000f, 2.00000f, 0.50000f}, {-1.00000f, 2.00000f, 0.50000f}},
      {1, 1, {-0.53327f, 2.00000f, -0.50000f}, {0.66051f, 2.00000f, -0.50000f}},
      {1, 2, {-0.95036f, 2.00000f, 0.05739f}, {0.30501f, 2.00000f, -0.49056f}},
      {1, 3, {-0.94779f, 2.00000f, -0.43774f}, {-0.67825f, 2.00000f, 0.42319f}},
      {2, 0, {0.0f, 2.00000f, 0.0f}, {0.0f, 2.00000f, 0.0f}},
      {2, 1, {0.94983f, 2.00000f, 0.31278f}, {0.98341f, 2.00000f, -0.18139f}},
      {2, 2, {0.20751f, 2.00000f, 0.06800f}, {-0.38137f, 2.00000f, 0.02061f}},
      {2, 3, {0.63340f, 2.00000f, 0.20204f}, {0.83786f, 2.00000f, 0.36117f}},
      {3, 0, {-1.00000f, 3.50000f, 0.50000f}, {1.00000f, 0.50000f, 0.50000f}},
      {3, 1, {-1.00000f, 2.36726f, -0.50000f}, {0.34654f, 3.50000f, 0.50000f}},
      {3, 2, {-0.85795f, 2.51672f, -0.50000f}, {-0.50079f, 0.97763f, 0.50000f}},
      {3, 3, {-0.84500f, 1.05454f, 0.21692f}, {-0.15538f, 1.23875f, 0.05423f}},
      {4, 0, {0.0f, 2.00000f, 0.0f}, {0.0f, 2.00000f, 0.0f}},
      {4, 1, {0.68905f, 2.49947f, -0.52512f}, {-0.23334f, 1.77782f, 0.94667f}},
      {4, 2, {0.71260f, 2.51828f, 0.47285f}, {-0.01343f, 2.43863f, -0.89857f}},
      {4, 3, {-0.35642f, 2.29919f, -0.02659f}, {0.33577f, 2.02250f, -0.05842f}},
      {5, 0, {0.0f, 0.50000f, 0.0f}, {0.0f, 0.50000f, 0.0f}},
      {5, 1, {0.0f, 0.87381f, 0.0f}, {0.0f, 1.67216f, 0.0f}},
      {5, 2, {0.84832f, 0.87450f, -0.52948f}, {-0.25632f, 3.24106f, 0.96659f}},
      {5, 3, {0.44695f, 0.86335f, -0.01537f}, {-0.10715f, 2.70738f, -0.06806f}},
  };
  KtRnAdvancedEmitterDef d = advancedDef();
  // The sizes are half extents around y = 2: a box corner lies at x = ±1, z = ±0.5 and y = 2 ±
  // 1.5, thus 3.5 or 0.5.
  d.record.shapeSize[0] = 0.5f;
  d.record.shapeSize[1] = 1.0f;
  d.record.shapeSize[2] = 1.5f;
  d.record.position[1] = 2.0f;
  d.record.lifetime = 1.0f;
  uint32_t rows = 0;
  for (int32_t shape = 1; shape <= 5; ++shape)
    for (int32_t mode = 0; mode <= 3; ++mode) {
      d.record.shape = shape;
      d.record.shapeMode = mode;
      KtRnParticleBirthContext c;
      c.dt = 0.1f;
      // Each row has a seed of its own, 302 for shape 3 in mode 2, so a changed row does not
      // disturb the ones after it.
      c.state = c.lcg = uint32_t(100 * shape + mode);
      KtRnAdvancedParticle a, b;
      c.bornAdvanced(d, a);
      c.bornAdvanced(d, b);
      // Stops before reading past the table; the next assertion keeps loops and rows in step, and
      // the count after the loops finds rows that were never reached.
      ASSERT_LT(rows, std::size(golden));
      const Row& g = golden[rows++];
      ASSERT_TRUE(g.shape == shape && g.mode == mode);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a.position[i], g.first[i], 1e-4f) << "shape " << shape << " mode " << mode << " axis " << i;
        EXPECT_NEAR(b.position[i], g.second[i], 1e-4f) << "shape " << shape << " mode " << mode << " axis " << i;
      }
    }
  EXPECT_EQ(rows, std::size(golden));

  KtRnSimpleEmitterDef s;
  s.record.initialSpeed = 2.0f;
  s.record.speedVariance = 0.25f;
  s.record.divergence = 0.5f;
  KtRnParticleBirthContext c;
  c.dt = 0.1f;
  c.state = c.lcg = 4242;
  for (const auto& g : kGoldenSimple) {
    KtRnSimpleParticle p;
    c.bornSimple(s, p);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.velocity[i], g.velocity[i], 1e-4f) << i;
    EXPECT_EQ(p.ageWord, g.randomByte << 16) << "the LCG's byte over a fresh age";
  }
}

TEST(RnParticleSort, FarToNearWithOnePartitionPastSixteen) {
  for (uint32_t count : {0u, 1u, 16u, 17u, 200u}) {
    std::vector<KtRnParticleSortEntry> entries;
    uint32_t x = 5;
    for (uint32_t i = 0; i < count; ++i) entries.push_back({(x = ktRnXorshift(x)) % 50, i});
    std::vector<KtRnParticleSortEntry> expected = entries;
    // Only the keys are compared with this order: entries with equal keys may come out in any
    // order.
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.key > b.key; });
    uint32_t partitions = 0;
    KtRnParticleSortEntry::sort(entries.data(), entries.data() + count, &partitions);
    for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(entries[i].key, expected[i].key) << count << " at " << i;
    // Sixteen entries are the most that insertion alone handles; 17 are split once, and both parts
    // are then small enough for it.
    if (count == 16) {
      EXPECT_EQ(partitions, 0u) << "16: insertion only";
    }
    if (count == 17) {
      EXPECT_EQ(partitions, 1u) << "17: one partition, then insertion";
    }
  }
}

// Depth orders a view meets: a burst at one point (all equal), few distinct depths, rows
// already far to near or near to far, nearly sorted; each ends as std::sort's order, the
// entries kept (every index once).
TEST(RnParticleSort, PatternsOfDepthsEndFarToNear) {
  const struct {
    const char* name;
    uint32_t (*key)(uint32_t i, uint32_t random);
  } patterns[] = {
      {"equal", [](uint32_t, uint32_t) { return 7u; }},
      {"three depths", [](uint32_t, uint32_t r) { return r % 3; }},
      {"far to near", [](uint32_t i, uint32_t) { return 100000u - i; }},
      {"near to far", [](uint32_t i, uint32_t) { return i; }},
      {"nearly sorted", [](uint32_t i, uint32_t r) { return r % 64 == 0 ? r % 5000 : i; }},
      {"equal runs", [](uint32_t i, uint32_t) { return i / 40; }},
  };
  for (const auto& pattern : patterns) {
    for (uint32_t count : {2u, 17u, 33u, 1000u, 5000u}) {
      std::vector<KtRnParticleSortEntry> entries;
      uint32_t x = 9;
      for (uint32_t i = 0; i < count; ++i) entries.push_back({pattern.key(i, x = ktRnXorshift(x)), i});
      std::vector<KtRnParticleSortEntry> expected = entries;
      std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.key > b.key; });
      KtRnParticleSortEntry::sort(entries.data(), entries.data() + count);
      // Equal keys would hide a lost or doubled entry. Indices below count, none seen twice, over
      // count entries mean each one is there once.
      std::vector<bool> seen(count, false);
      for (uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(entries[i].key, expected[i].key) << pattern.name << " " << count << " at " << i;
        ASSERT_LT(entries[i].index, count);
        EXPECT_FALSE(seen[entries[i].index]) << pattern.name << " " << count;
        seen[entries[i].index] = true;
      }
    }
  }
}

// The view points at buffers, counters and the sink held by the fixture. run() renews just the
// scratch memory: the record count goes on from the last run, so a test that loops sets it to zero
// first.
class RnParticleVis : public ::testing::Test {
protected:
  void SetUp() override {
    recordMemory.assign(64 * 1024, 0);
    listMemory.assign(4096, 0);
    view = openView();
    view.records = {recordMemory.data(), uint32_t(recordMemory.size()), &recordsUsed};
    view.commandLists = {listMemory.data(), uint32_t(listMemory.size()), &listsUsed};
    items.resize(8);
    sink.items = items.data();
    sink.capacity = uint32_t(items.size());
    view.sinks = sinks;
    view.sinkCount = 1;
    simple.record.particleSize = 0.5f;
    // Fade ends are squared distances, so this one lies 100 units away.
    simple.record.fadeEnd = 100.0f * 100.0f;
    simple.techniques.techniqueBits = 1;
    simple.techniques.count = 1;
    simple.techniques.layerBits[0] = 1;
  }
  // The definition is passed untyped and advanced tells how to read it, so the two must agree. The
  // answer is an error code, 0 for success.
  uint32_t run(Emitter& em, const void* def, uint32_t advanced = 0) {
    KtRnParticleVisEntry entry{&em.e, def, advanced, 0, 0};
    scratch.assign(16 * 1024, 0);
    return ktRnParticleVisibility(view, &entry, 1, {records, 8, &recordCount}, scratch.data(),
                                  uint32_t(scratch.size()));
  }

  std::vector<uint8_t> recordMemory, listMemory, scratch;
  std::atomic<uint32_t> recordsUsed{0}, listsUsed{0}, recordCount{0};
  std::vector<KtRnDrawItem> items;
  KtRnDrawItemList sink;
  KtRnDrawItemList* sinks[1] = {&sink};
  KtRnParticleDrawRecord* records[8] = {};
  KtRnParticleViewContext view;
  KtRnSimpleEmitterDef simple;
};

TEST_F(RnParticleVis, AnEmitterAtItsFadeEndDrawsAndBeyondItDoesNot) {
  // 100.01 squared is about 10002, past the fade end of 10000, while exactly 100 still draws. The
  // emitter's origin and its particle move together, so neither is nearer than the distance
  // tested.
  for (float distance : {100.0f, 100.01f}) {
    recordCount = 0;
    Emitter em(32, 1);
    em.e.matrix.col[3] = {0.0f, 0.0f, -distance, 1.0f};
    em.simple(0).position[2] = -distance;
    EXPECT_EQ(run(em, &simple), 0u);
    EXPECT_EQ(recordCount.load(), distance == 100.0f ? 1u : 0u) << distance;
  }
}

TEST_F(RnParticleVis, ParticlesCloserThanTheirRadiusToAPlaneStayAndEqualDepthsAreKept) {
  view.planes[0] = {1.0f, 0.0f, 0.0f, 0.0f};  // inside where x > -radius
  Emitter em(32, 4);
  const float xs[4] = {-0.7f, -0.71f, 1.0f, 1.0f};  // radius 0.5 * 1.4142
  for (uint32_t i = 0; i < 4; ++i) {
    em.simple(i).position[0] = xs[i];
    em.simple(i).position[2] = -5.0f;
  }
  ASSERT_EQ(run(em, &simple), 0u);
  ASSERT_EQ(recordCount.load(), 1u);
  EXPECT_EQ(records[0]->visible, 3u) << "-0.71 is out by more than its radius";
  EXPECT_EQ(sink.size(), 1u);
}

TEST_F(RnParticleVis, AdvancedParticlesFadeOutBelowAHundredth) {
  // 0.01 itself is kept: the test for fading out is strictly below.
  for (float fade : {0.009f, 0.01f}) {
    recordCount = 0;
    KtRnAdvancedEmitterDef d = advancedDef();
    d.record.slots[KtRnAdvancedEmitterDesc::kOpacity] = constantSlot(fade);
    Emitter em(48, 1);
    em.advanced(0).position[2] = -5.0f;
    EXPECT_EQ(run(em, &d, 1), 0u);
    EXPECT_EQ(recordCount.load(), fade < 0.01f ? 0u : 1u) << fade;
  }
}

TEST_F(RnParticleVis, AViewWithoutTheMaterialsTechniquesGetsOnlyTheEndOpcode) {
  // The material offers technique bit 1 and the view wants bit 2, so they share nothing. The item
  // is still queued, with a command list of one word whose low 16 bits are the opcode.
  view.techniqueBits = 2;
  Emitter em(32, 1);
  em.simple(0).position[2] = -5.0f;
  ASSERT_EQ(run(em, &simple), 0u);
  ASSERT_EQ(sink.size(), 1u);
  ASSERT_EQ(items[0].size, 4u);
  uint32_t word;
  std::memcpy(&word, items[0].commands, 4);
  EXPECT_EQ(word & 0xFFFFu, 40u);
}

TEST_F(RnParticleVis, FullBuffersAnswerTwelveAndKeepWhatWasWritten) {
  Emitter a(32, 2), b(32, 2);
  for (Emitter* em : {&a, &b}) em->simple(0).position[2] = em->simple(1).position[2] = -5.0f;
  view.records.capacity = 1000;  // one record of two particles
  KtRnParticleVisEntry entries[2] = {{&a.e, &simple, 0, 0, 0}, {&b.e, &simple, 0, 0, 1}};
  scratch.assign(4096, 0);
  EXPECT_EQ(ktRnParticleVisibility(view, entries, 2, {records, 8, &recordCount}, scratch.data(), 4096), KtErr::kNoMemory);
  ASSERT_EQ(recordCount.load(), 1u);
  EXPECT_EQ(records[0]->visible, 2u);

  // Fill: the index buffer holds one quad
  std::vector<uint8_t> vertices(4 * 24 * 4), indices(12);
  std::atomic<uint32_t> vertexUsed{0}, indexUsed{0};
  KtRnParticleFillContext fill;
  fill.vertexData = {vertices.data(), uint32_t(vertices.size()), &vertexUsed};
  fill.indexData = {indices.data(), uint32_t(indices.size()), &indexUsed};
  // Two particles need 24 index bytes (6 indices of 2 bytes each) and 12 are there. The vertices
  // would have fit, but no vertex space stays reserved for quads that are not drawn.
  EXPECT_EQ(ktRnParticleFill(fill, *records[0]), KtErr::kNoMemory);
  EXPECT_EQ(records[0]->visible, 0u) << "not drawn";
  EXPECT_EQ(vertexUsed.load(), 0u);
}

TEST_F(RnParticleVis, FillWritesQuadsFarToNearAndTheDrawCommands) {
  Emitter em(32, 2);
  em.simple(0).position[2] = -2.0f;
  em.simple(1).position[2] = -6.0f;
  ASSERT_EQ(run(em, &simple), 0u);
  ASSERT_EQ(recordCount.load(), 1u);
  KtRnParticleDrawRecord& r = *records[0];
  EXPECT_EQ(r.indices()[0], 1u) << "the far one first";
  std::vector<uint8_t> vertices(2 * 4 * 24 + 24), indices(2 * 12 + 12);
  std::atomic<uint32_t> vertexUsed{24}, indexUsed{12};  // somebody wrote before
  KtRnParticleFillContext fill;
  fill.vertexData = {vertices.data(), uint32_t(vertices.size()), &vertexUsed};
  fill.indexData = {indices.data(), uint32_t(indices.size()), &indexUsed};
  ASSERT_EQ(ktRnParticleFill(fill, r), 0u);
  uint16_t quad[12];
  std::memcpy(quad, indices.data() + 12, sizeof(quad));
  // Indices count from 0 although the vertex buffer already holds 24 bytes, because the vertex
  // offset in the commands skips those. The second quad is the first plus 4.
  const uint16_t expected[12] = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6};
  EXPECT_TRUE(std::equal(quad, quad + 12, expected));
  float first[6];
  std::memcpy(first, vertices.data() + 24, sizeof(first));
  EXPECT_FLOAT_EQ(first[2], -6.0f) << "view-space depth of the far particle";
  EXPECT_FLOAT_EQ(first[3], 1.0f);
  EXPECT_FLOAT_EQ(first[4], 0.0f);
  uint32_t words[16];
  std::memcpy(words, r.commandList, sizeof(words));
  EXPECT_EQ(words[0] & 0xFFFFu, 11u);
  EXPECT_EQ(words[2] & 0xFFFFu, 9u);
  EXPECT_EQ(words[3], 24u << 8);
  EXPECT_EQ(words[4], 24u) << "vertex offset";
  EXPECT_EQ(words[8] & 0xFFFFu, 10u);
  EXPECT_EQ(words[11] & 0xFFFFu, 6u);
  // 12 used bytes at 2 bytes an index make 6 the first index; two quads make 4 triangles.
  EXPECT_EQ(words[12], 6u) << "first index";
  EXPECT_EQ(words[13], 4u) << "triangles";
  EXPECT_EQ(words[15] & 0xFFFFu, 39u);
}

TEST(RnParticleColour, HueSaturationLightnessToRgb) {
  const struct {
    float h, s, l;
    float r, g, b;
  } cases[] = {
      {0.0f, 1.0f, 0.5f, 1.0f, 0.0f, 0.0f},        // red
      {0.3333333f, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f},  // green
      {0.6666667f, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f},  // blue
      {0.5f, 0.0f, 0.25f, 0.25f, 0.25f, 0.25f},    // grey: no saturation
      {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f},        // white
  };
  for (const auto& c : cases) {
    // Four floats are needed: the conversion also writes a zero in the last.
    float rgb[4];
    ktRnParticleHslToRgb(c.h, c.s, c.l, rgb);
    EXPECT_NEAR(rgb[0], c.r, 1e-5f) << c.h << " " << c.s << " " << c.l;
    EXPECT_NEAR(rgb[1], c.g, 1e-5f) << c.h << " " << c.s << " " << c.l;
    EXPECT_NEAR(rgb[2], c.b, 1e-5f) << c.h << " " << c.s << " " << c.l;
    EXPECT_EQ(rgb[3], 0.0f);
  }
}
