// Terrain meshes: dequantizing, list decoding, the steep marker, rays and gathering against a
// brute force, the line clip, empty leaves, the triangle cache limit and malformed blocks.
#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_collision_terrain.h"
#include "support/kt_capture_log.h"

#include "kt_physics_cook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

namespace {
using namespace KtPhysicsMath;

// Copies four bytes in the machine's own byte order, so the offset needs no alignment. The vector
// must already reach at + 4; nothing grows it.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  memcpy(&v, b.data() + at, 4);
  return v;
}

// A rolling patch of ground, small enough for the compact encoding.
KtCookSoup hills(uint32_t n, float cell, uint32_t seed) {
  // Only the y of each vertex, the second of its three floats, is replaced; x and z stay on the
  // grid. The same seed gives the same ground again within a build.
  KtCookSoup soup = ktGridSoup(n, cell, 0.0f);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> h(-0.4f, 0.4f);
  for (uint32_t i = 0; i < soup.vertexCount(); ++i) soup.vertices[3 * i + 1] = h(rng);
  return soup;
}

class TerrainTest : public KtTestWorld {
protected:
  // Hands over a pointer and a size, so the callers keep the block alive until they have destroyed
  // the geometry.
  KtPhysicsTerrainGeometry* create(const std::vector<uint8_t>& block) {
    KtPhysicsGeometryDesc d;
    d.typeParams.p[0] = block.data();
    d.typeParams.u[2] = static_cast<uint32_t>(block.size());
    d.shellRadius = 0.0f;
    d.rayQueryable = 1;
    return world->createTerrainGeometry(d);
  }
};

TEST_F(TerrainTest, HeightsDequantizeOverTheBounds) {
  KtCookSoup soup;
  // The height range of 65.536 makes one quantized unit 0.001, so 1000 units must come back as
  // exactly 1.0.
  soup.addTriangle(soup.addVertex(0, 0, 0), soup.addVertex(0, 65.536f, 1), soup.addVertex(1, 0, 0));
  std::vector<uint8_t> block = ktCookTerrain(soup);
  ASSERT_FALSE(block.empty());
  // Vertex 0 gets y = 1000 in quantized units.
  const size_t vertexAt = get32(block, 40);
  // Quantized coordinates take two bytes with the high byte first: 1000 is 3 * 256 + 232, so the
  // bytes are 3 and 232.
  block[vertexAt + 3] = 1000 >> 8;
  block[vertexAt + 4] = 1000 & 0xff;
  KtPhysicsTerrainGeometry* g = create(block);
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->terrain->getVertex(0).y, 1.0f);
  world->destroyObject(g);
}

TEST(TerrainLists, CompactListsDecodeAsRunningSums) {
  // The first two bytes are the first index, high byte first: 5. Then 3 gives 8; 0xFE adds 254
  // without ending the entry and 2 completes it, 8 + 256 = 264; 0xFF ends the list.
  const uint8_t stream[] = {0x00, 0x05, 0x03, 0xFE, 0x02, 0xFF};
  KtTerrainListCursor cursor;
  uint32_t out[kTerrainListChunk];
  const uint32_t n = KtCollisionTerrain::decodeList(stream, sizeof(stream), cursor, out);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(out[0], 5u);
  EXPECT_EQ(out[1], 8u);
  EXPECT_EQ(out[2], 264u);
  EXPECT_EQ(cursor.done, 1);
  // Long lists come back in chunks of 256.
  std::vector<uint32_t> many;
  for (uint32_t i = 0; i < 600; ++i) many.push_back(3 * i + 1);
  const std::vector<uint8_t> encoded = ktEncodeTerrainList(many);
  KtTerrainListCursor c2;
  std::vector<uint32_t> back;
  // The cursor carries the position and the running sum from call to call. 600 entries come as
  // 256, 256 and 88, and done, not the size of a chunk, ends the loop.
  while (c2.done == 0) {
    const uint32_t k = KtCollisionTerrain::decodeList(encoded.data(), encoded.size(), c2, out);
    EXPECT_LE(k, kTerrainListChunk);
    back.insert(back.end(), out, out + k);
  }
  EXPECT_EQ(back, many);
}

TEST_F(TerrainTest, OnlyTallSteepTrianglesClearTheTerrainMarker) {
  for (const float tall : {0.2f, 0.3f}) {
    KtCookSoup soup = ktGridSoup(2, 1.0f, 0.0f);
    (void)soup.addVertex(0, 1, -1);  // a metre of height range, so 0.3 dequantizes to at least 0.3
    const uint32_t a = soup.addVertex(0, 0, 3);
    const uint32_t b = soup.addVertex(1, 0, 3);
    soup.addTriangle(a, b, soup.addVertex(0.5f, tall, 3));  // a vertical triangle
    const std::vector<uint8_t> block = ktCookTerrain(soup);
    KtPhysicsTerrainGeometry* g = create(block);
    ASSERT_NE(g, nullptr);
    // 0.25 merely separates the two heights tried: the vertical triangle of 0.2 keeps the marker
    // and the one of 0.3 clears it.
    EXPECT_EQ(g->terrain->hasFlag(KtCollisionGeometryFlags::terrainMarker), tall < 0.25f) << tall;
    world->destroyObject(g);
  }
}

TEST_F(TerrainTest, RaysAndGatheringEqualABruteForce) {
  auto workspace = std::make_unique<KtTriangleSet>();
  std::vector<const void*> hits(512);
  std::vector<const void*> seen(512);
  workspace->hits = hits.data();
  workspace->candidates = seen.data();
  // Each patch has 14 * 14 * 2 = 392 triangles, so even a box over all of it could not fill the
  // buffers.
  workspace->capacity = 512;
  for (uint32_t seed : {1u, 2u}) {
    const std::vector<uint8_t> block = ktCookTerrain(hills(14, 1.5f, seed));
    ASSERT_FALSE(block.empty());
    KtPhysicsTerrainGeometry* g = create(block);
    ASSERT_NE(g, nullptr);
    const KtCollisionTerrain& t = *g->terrain;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-12.0f, 12.0f);
    std::uniform_real_distribution<float> up(-1.0f, 2.0f);
    for (int i = 0; i < 300; ++i) {
      const KtVector4 a = point(pos(rng), up(rng), pos(rng));
      const KtVector4 b = point(pos(rng), up(rng) - 1.0f, pos(rng));
      KtVector4 normal;
      float fraction = 1.0f;
      float depth = 0.0f;
      const int32_t hit = KtCollisionTerrain::castRay(&t, a, b, normal, fraction, depth, nullptr);
      // 2 stands for no hit, since a hit on the segment has a fraction of at most 1. The same
      // value then checks both ways: no hit missed and none invented.
      float best = 2.0f;
      for (uint32_t k = 0; k < t.getTriangleCount(); ++k) {
        KtVector4 p[3];
        t.getTriangle(k, p);
        float f;
        if (KtPhysics::intersectSegmentTriangleByValue(a, sub(b, a), p[0], p[1], p[2], f)) best = std::min(best, f);
      }
      ASSERT_EQ(hit == 1, best <= 1.0f) << "seed " << seed << " ray " << i;
      if (hit == 1) {
        EXPECT_NEAR(fraction, std::max(best, 0.0f), 1e-4f);
      }
    }
    for (int i = 0; i < 60; ++i) {
      const KtVector4 c = point(pos(rng), up(rng) - 0.5f, pos(rng));
      const KtVector4 h = direction(0.8f, 0.3f, 1.2f);
      ++workspace->stamp;
      t.gatherBox(sub(c, h), add(c, h), *workspace);
      std::vector<uint32_t> got;
      for (uint32_t k = 0; k < workspace->hitCount; ++k) got.push_back(t.indexOf(workspace->hits[k]));
      // Gathering returns triangles in the order it meets them, while the brute force lists them
      // by rising index. Comparing the sorted lists also catches a triangle that is reported
      // twice.
      std::sort(got.begin(), got.end());
      std::vector<uint32_t> expected;
      for (uint32_t k = 0; k < t.getTriangleCount(); ++k) {
        KtVector4 p[3];
        t.getTriangle(k, p);
        if (KtPhysics::triangleOverlapsBox(&c, &h, &p[0], &p[1], &p[2]) != 0) expected.push_back(k);
      }
      ASSERT_EQ(got, expected) << "seed " << seed << " box " << i;
    }
    world->destroyObject(g);
  }
}

// The ground counts as solid for 1000 units below its surface. A line starting at y = -1 and going
// up meets the surface at 1, so it entered at 1 - 1000; one coming down from y = 1 enters at 1 and
// leaves at 1001.
TEST_F(TerrainTest, ClipLineFromBelowEntersAThousandEarlier) {
  const std::vector<uint8_t> block = ktCookTerrain(ktGridSoup(4, 1.0f, 0.0f));
  KtPhysicsTerrainGeometry* g = create(block);
  ASSERT_NE(g, nullptr);
  float out[8];
  const int32_t n = g->terrain->clipLine(point(0.3f, -1, 0.2f), direction(0, 1, 0), out, 8);
  ASSERT_EQ(n, 2);
  EXPECT_NEAR(out[0], 1.0f - 1000.0f, 1e-3f);
  EXPECT_NEAR(out[1], 1.0f, 1e-5f);
  const int32_t above = g->terrain->clipLine(point(0.3f, 1, 0.2f), direction(0, -1, 0), out, 8);
  ASSERT_EQ(above, 2);
  EXPECT_NEAR(out[0], 1.0f, 1e-5f);
  EXPECT_NEAR(out[1], 1001.0f, 1e-3f);
  world->destroyObject(g);
}

TEST_F(TerrainTest, EmptyLeavesGiveNothingAndCrowdedCachesGiveUp) {
  KtCookSoup soup = ktGridSoup(12, 1.0f, 0.0f);
  const uint32_t far = soup.addVertex(20, 0, 20);
  // The lone triangle far from the grid stretches the bounds, so the tree must also cover ground
  // that holds no triangle.
  soup.addTriangle(far, soup.addVertex(20, 0, 21), soup.addVertex(21, 0, 20));
  KtCookTerrainOptions options;
  options.leafSize = 4;
  const std::vector<uint8_t> block = ktCookTerrain(soup, options);
  KtPhysicsTerrainGeometry* g = create(block);
  ASSERT_NE(g, nullptr);
  // The corner between the grid and the lone triangle lies in empty leaves.
  const size_t nodeAt = get32(block, 48);
  bool anyEmpty = false;
  // The two bytes 0xff 0xff stand for a child with nothing in it. The scan covers the nodes, which
  // end where the lists begin.
  for (size_t i = nodeAt; i + 1 < get32(block, 64); i += 2) anyEmpty = anyEmpty || (block[i] == 0xff && block[i + 1] == 0xff);
  EXPECT_TRUE(anyEmpty);
  auto cache = std::make_unique<KtTerrainTriangleCache>();
  // No triangles is still a success: the answer is 1 with a count of 0. The answer 0 is kept for a
  // box with too many triangles, and the count is then 0 as well.
  EXPECT_EQ(g->terrain->fillCache(point(14, -1, 4), point(17, 1, 7), *cache), 1);
  EXPECT_EQ(cache->count, 0u);
  // The box reaches into the four cells around the centre, two triangles each.
  EXPECT_EQ(g->terrain->fillCache(point(-0.9f, -0.5f, -0.9f), point(0.9f, 0.5f, 0.9f), *cache), 1);
  EXPECT_EQ(cache->count, 8u);
  EXPECT_EQ(cache->anyStraddle, 1);
  EXPECT_EQ(g->terrain->fillCache(point(-6, -1, -6), point(6, 1, 6), *cache), 0);  // 288 triangles
  EXPECT_EQ(cache->count, 0u);
  // A negative height means there is no ground below the point; over the grid the answer is the
  // distance down to the surface.
  EXPECT_LT(g->terrain->probeHeight(point(15, 1, 5), nullptr, nullptr), 0.0f);
  EXPECT_NEAR(g->terrain->probeHeight(point(0.3f, 2, 0.3f), nullptr, nullptr), 2.0f, 1e-3f);
  world->destroyObject(g);
}

TEST(TerrainBlocks, MalformedBlocksAreRefused) {
  const std::vector<uint8_t> good = ktCookTerrain(hills(6, 1.0f, 3));
  // The untouched block must pass first, or the refusals below would prove nothing about the
  // single fault each one adds.
  ASSERT_EQ(KtCollisionTerrain::checkBlock(good.data(), good.size()), KtErr::kOk);
  struct Fault {
    const char* name;
    void (*apply)(std::vector<uint8_t>&);
    const char* logged;
  };
  // Each fault breaks one rule, and the log must name it. Vertex 250 lies past the 49 there are;
  // 0x7fc00000 is a float that is not a number; a child index of 0 points back at its own node,
  // which would let a walk go round for ever; overwriting the last byte removes the end mark of
  // the last list.
  const Fault faults[] = {
      {"short", [](auto& b) { b.resize(60); }, "bytes"},
      {"materials", [](auto& b) { put32(b, 36, 0x40000000u); }, "materials"},
      {"bounds", [](auto& b) { put32(b, 4, 0x7fc00000u); }, "bounds"},
      {"vertices", [](auto& b) { put32(b, 32, 0x1000000u); }, "outside"},
      {"vertex index", [](auto& b) { b[get32(b, 56) + 2] = 250; }, "vertex"},
      {"material slot", [](auto& b) { b[get32(b, 56)] |= 7u << 2; }, "slot"},
      {"child index backwards", [](auto& b) { b[get32(b, 48)] = 0; b[get32(b, 48) + 1] = 0; }, "points at"},
      {"child past the end", [](auto& b) { b[get32(b, 48)] = 0x7f; }, "points at"},
      {"list off the end", [](auto& b) { b.back() = 3; }, "runs off"},
      {"list names a triangle", [](auto& b) { b[get32(b, 64)] = 0x70; }, "names triangle"},
  };
  for (const Fault& f : faults) {
    std::vector<uint8_t> bad = good;
    f.apply(bad);
    KtCaptureLog log;
    EXPECT_EQ(KtCollisionTerrain::checkBlock(bad.data(), bad.size()), KtErr::kInvalid) << f.name;
    EXPECT_TRUE(log.contains(f.logged)) << f.name << ": " << log.text();
  }
  EXPECT_EQ(KtCollisionTerrain::checkBlock(nullptr, 80), KtErr::kInvalid);
}

TEST_F(TerrainTest, TheBlockIsReadNotWritten) {
  const std::vector<uint8_t> block = ktCookTerrain(hills(6, 1.0f, 4));
  // The copy is compared after creating, casting a ray and destroying, so a write in any of the
  // three would show.
  const std::vector<uint8_t> before = block;
  KtPhysicsTerrainGeometry* g = create(block);
  ASSERT_NE(g, nullptr);
  KtVector4 n;
  float f, d;
  (void)KtCollisionTerrain::castRay(g->terrain, point(0.2f, 3, 0.1f), point(0.2f, -3, 0.1f), n, f, d, nullptr);
  world->destroyObject(g);
  EXPECT_EQ(block, before);
}
} // namespace
