// Convex hulls: outward normals after creation, the support climb against a brute force,
// line clips, rays from inside, mass, and malformed blocks.
#include "physics/collision/kt_physics_math.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_collision_convex_hull.h"
#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {
using namespace KtPhysicsMath;

// size counts bytes while words holds 4-byte units, so byte offsets are divided by 4 before
// indexing. Copying the struct copies the whole block, which the fault tests rely on.
struct HullBlock {
  std::vector<uint32_t> words;  // 16-byte aligned storage from the vector's allocator
  uint32_t size = 0;
  void* data() { return words.data(); }
};

HullBlock makeBlock(const std::vector<KtVector4>& v, const std::vector<uint32_t>& tris) {
  HullBlock b;
  b.size = KtConvexHullData::getBuildSize(static_cast<uint32_t>(v.size()), static_cast<uint32_t>(tris.size() / 3));
  // size / 4 rounds down; the four spare words cover any remainder.
  b.words.resize(b.size / 4 + 4);
  EXPECT_EQ(KtConvexHullData::build(b.data(), b.size, v.data(), static_cast<uint32_t>(v.size()), tris.data(),
                                    static_cast<uint32_t>(tris.size() / 3)),
            KtErr::kOk);
  return b;
}

// A cube of half size 1, vertex 0 at (1, 1, 1), faces wound either way.
void cube(std::vector<KtVector4>& v, std::vector<uint32_t>& t) {
  // Vertex 6 at (-1, -1, -1) is the corner opposite vertex 0; the support cache test relies on
  // that index.
  v = {point(1, 1, 1),  point(-1, 1, 1),  point(-1, 1, -1),  point(1, 1, -1),
       point(1, -1, 1), point(-1, -1, 1), point(-1, -1, -1), point(1, -1, -1)};
  t = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};
}

// A stretched, turned latitude-longitude sphere: points in convex position with a known mesh.
void ellipsoid(uint32_t seed, std::vector<KtVector4>& v, std::vector<uint32_t>& t) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> s(0.3f, 2.0f);
  const float a = s(rng), b = s(rng), c = s(rng);
  const int rings = 6, segments = 10;
  // Both lists must be empty on entry, as the indices below count from this top pole at 0. Five
  // rings of ten points follow and the bottom pole is 51, which makes 52 vertices and 100
  // triangles.
  v.push_back(point(0, b, 0));
  for (int r = 1; r < rings; ++r)
    for (int k = 0; k < segments; ++k) {
      const float th = 3.14159265f * static_cast<float>(r) / rings;
      const float ph = 6.2831853f * static_cast<float>(k) / segments;
      v.push_back(point(a * std::sin(th) * std::cos(ph), b * std::cos(th), c * std::sin(th) * std::sin(ph)));
    }
  v.push_back(point(0, -b, 0));
  const uint32_t last = static_cast<uint32_t>(v.size() - 1);
  // Rings count from 1 and segments wrap around: at(2, 3) is 1 + 10 + 3 = 14, and at(1, 10) is
  // vertex 1 again, which closes the ring.
  auto at = [&](int r, int k) { return static_cast<uint32_t>(1 + (r - 1) * segments + (k % segments)); };
  for (int k = 0; k < segments; ++k) t.insert(t.end(), {0, at(1, k + 1), at(1, k)});
  for (int r = 1; r + 1 < rings; ++r)
    for (int k = 0; k < segments; ++k) t.insert(t.end(), {at(r, k), at(r, k + 1), at(r + 1, k), at(r + 1, k), at(r, k + 1), at(r + 1, k + 1)});
  for (int k = 0; k < segments; ++k) t.insert(t.end(), {last, at(rings - 1, k), at(rings - 1, k + 1)});
}

class ConvexHullTest : public KtTestWorld {
protected:
  // Passes the caller's storage on by pointer, so callers keep b in scope until they have
  // destroyed the geometry. The result may be null and has to be checked.
  KtPhysicsConvexHullGeometry* create(HullBlock& b) {
    KtPhysicsGeometryDesc g;
    g.typeParams.p[0] = b.data();
    g.typeParams.u[2] = b.size;
    g.massOrDensity = 1.0f;
    g.isDensity = 1;
    return world->createConvexHullGeometry(g);
  }
};

TEST_F(ConvexHullTest, TheCookingEntryBuildsABlockTheWorldTakesAndRefusesWithNothingHeld) {
  std::vector<KtVector4> v;
  std::vector<uint32_t> t;
  cube(v, t);
  // Wraps the default heap so that the test can make an allocation fail and count the blocks still
  // held.
  KtFailingPool pool(KtMemorySystem::getDefault());
  uint32_t size = 0;
  void* block = KtPhysics::buildConvexHullData(&pool, v.data(), 8, t.data(), 12, &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, KtConvexHullData::getBuildSize(8, 12));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  KtPhysicsGeometryDesc g;
  g.typeParams.p[0] = block;
  g.typeParams.u[2] = size;
  KtPhysicsConvexHullGeometry* h = world->createConvexHullGeometry(g);
  ASSERT_NE(h, nullptr);
  EXPECT_NEAR(h->getRecord()->getSmallestExtent(), 1.0f, 1e-5f);
  // The geometry goes before its block: the block belongs to the caller, who returns it to the
  // pool it came from.
  world->destroyObject(h);
  EXPECT_EQ(pool.deallocate(block), KtErr::kOk);

  KtCaptureLog log;
  // The cube has vertices 0 to 7, so 8 is the first invalid index. The refusal must also reset
  // size, which still holds the value from the successful build.
  t[5] = 8;  // a face past the vertices
  EXPECT_EQ(KtPhysics::buildConvexHullData(&pool, v.data(), 8, t.data(), 12, &size), nullptr);
  EXPECT_EQ(size, 0u);
  // The valid index is put back so that the failed allocation is the one remaining reason for a
  // refusal.
  t[5] = 3;
  pool.failAt(0);
  KtErrorScope scope;
  EXPECT_EQ(KtPhysics::buildConvexHullData(&pool, v.data(), 8, t.data(), 12, &size), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST_F(ConvexHullTest, AnInwardTetrahedronEndsWithOutwardNormals) {
  const std::vector<KtVector4> v = {point(0, 0, 0), point(1, 0, 0), point(0, 1, 0), point(0, 0, 1)};
  // Wound inward: face 0, 1, 2 has its cross product along +z, while the solid lies on that side
  // of z = 0.
  const std::vector<uint32_t> inward = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
  HullBlock b = makeBlock(v, inward);
  KtPhysicsConvexHullGeometry* h = create(b);
  ASSERT_NE(h, nullptr);
  const KtVector4 c = point(0.25f, 0.25f, 0.25f);
  for (uint32_t i = 0; i < 4; ++i) {
    const KtConvexHullFace& f = h->hull->getFace(i);
    // Any vertex of a face lies on the outer side as seen from the centroid, so an outward normal
    // has a positive product with that offset. For face 0 it is (0, 0, -1) against -0.25 in z,
    // which gives 0.25.
    EXPECT_GT(dot3(direction(f.normal[0], f.normal[1], f.normal[2]), sub(v[f.vertex[0]], c)), 0.0f) << "face " << i;
  }
  // A second geometry on the same block leaves it as it is.
  const std::vector<uint32_t> before = b.words;
  // The block was already turned outward, so a second creation must not flip it back; comparing
  // all words shows any write that changed it.
  KtPhysicsConvexHullGeometry* again = create(b);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(b.words, before);
  world->destroyObject(h);
  world->destroyObject(again);
}

TEST_F(ConvexHullTest, TheClimbEqualsABruteForceMaximum) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::vector<KtVector4> v;
    std::vector<uint32_t> t;
    ellipsoid(seed, v, t);
    HullBlock b = makeBlock(v, t);
    KtPhysicsConvexHullGeometry* h = create(b);
    ASSERT_NE(h, nullptr);
    std::mt19937 rng(seed);
    std::normal_distribution<float> n;
    // The warm-started climb of a pair's queries reaches the same maximum.
    KtConvexHullSupportCache cache;
    // One cache serves all 300 directions, so later climbs start from vertices that unrelated
    // directions left behind and must still reach the maximum.
    KtConvexHullSupportCache::init(&cache, h->hull);
    for (int i = 0; i < 300; ++i) {
      const KtVector4 d = direction(n(rng), n(rng), n(rng));
      KtVector4 s;
      KtCollisionConvexHull::getLocalSupport(h->hull, d, s);
      float best = -1e30f;
      // Looks at every vertex, not only neighbours, so a climb that stopped at a local maximum
      // would show up here.
      for (const KtVector4& p : v) best = std::fmax(best, dot3(p, d));
      EXPECT_NEAR(dot3(s, d), best, 1e-5f) << "seed " << seed << " direction " << i;
      KtVector4 warm;
      KtCollisionConvexHull::getLocalSupportCached(h->hull, d, cache, warm);
      EXPECT_NEAR(dot3(warm, d), best, 1e-5f) << "seed " << seed << " direction " << i;
      EXPECT_EQ(h->hull->getVertex(cache.lastSupport).x, warm.x) << "the last support is the vertex found";
    }
    world->destroyObject(h);
  }
  // On the cube's top face every neighbour ties with vertex 0: the climb stays there.
  std::vector<KtVector4> v;
  std::vector<uint32_t> t;
  cube(v, t);
  HullBlock b = makeBlock(v, t);
  KtPhysicsConvexHullGeometry* h = create(b);
  ASSERT_NE(h, nullptr);
  // The climb moves on a strict gain alone. Neighbours at y = 1 tie with vertex 0 and those at y =
  // -1 are lower; moving on ties could send it round the flat face without end.
  EXPECT_EQ(h->hull->climb(direction(0, 1, 0), 0), 0u);
  world->destroyObject(h);
}

TEST_F(ConvexHullTest, SupportCachesServeOnlyTheirOwnHull) {
  std::vector<KtVector4> v;
  std::vector<uint32_t> t;
  cube(v, t);
  HullBlock b = makeBlock(v, t);
  KtPhysicsConvexHullGeometry* h = create(b);
  // Both geometries use the same block and so have equal vertices. The cache must still tell them
  // apart, as it is bound to the geometry and not to the data.
  KtPhysicsConvexHullGeometry* other = create(b);
  KtPhysicsSphereGeometry* ball = sphere(0.5f);
  ASSERT_NE(h, nullptr);
  KtConvexHullSupportCache cache;
  KtConvexHullSupportCache::init(&cache, ball->getRecord());
  EXPECT_EQ(cache.geometry, nullptr) << "other shapes leave the cache unused";
  KtConvexHullSupportCache::init(&cache, h->hull);
  EXPECT_EQ(cache.lastSupport, 0u);
  EXPECT_EQ(KtConvexHullSupportCache::of(&cache, h->hull), &cache);
  EXPECT_EQ(KtConvexHullSupportCache::of(&cache, other->hull), nullptr);
  EXPECT_EQ(KtConvexHullSupportCache::of(nullptr, h->hull), nullptr);
  // The climb to the far corner replaces the start it began from.
  KtVector4 s;
  KtCollisionConvexHull::getLocalSupportCached(h->hull, direction(-1, -1, -1), cache, s);
  EXPECT_EQ(s.x, -1.0f);
  // The start for this direction and the last support both become vertex 6, so a following query
  // in a similar direction begins where this one ended.
  EXPECT_EQ(cache.startVertex[0], 6u);
  EXPECT_EQ(cache.lastSupport, 6u);
  world->destroyObject(h);
  world->destroyObject(other);
  world->destroyObject(ball);
}

TEST_F(ConvexHullTest, LinesRaysAndMass) {
  std::vector<KtVector4> v;
  std::vector<uint32_t> t;
  cube(v, t);
  HullBlock b = makeBlock(v, t);
  KtPhysicsConvexHullGeometry* h = create(b);
  ASSERT_NE(h, nullptr);
  float params[8];
  // The direction has length 1, so the parameters are distances from x = -3 to the planes at -1
  // and 1. Each side consists of two triangles in one plane, yet it is reported once.
  ASSERT_EQ(h->hull->clipLine(point(-3, 0.1f, 0.2f), direction(1, 0, 0), params, 8), 2);
  EXPECT_NEAR(params[0], 2.0f, 1e-5f);
  EXPECT_NEAR(params[1], 4.0f, 1e-5f);
  EXPECT_EQ(h->hull->clipLine(point(-3, 5, 0), direction(1, 0, 0), params, 8), 0);
  KtVector4 normal;
  float fraction = 1.0f;
  float depth = 0.0f;
  ASSERT_EQ(KtCollisionConvexHull::castRay(h->hull, point(0.9f, 0.2f, 0), point(0.9f, 0.2f, 5), normal, fraction, depth,
                                           nullptr),
            1);
  // The start lies inside, so the fraction is 0 and depth is the distance to the nearest face, x =
  // 1. As with the cylinder, the normal points to that face and not along the ray.
  EXPECT_EQ(fraction, 0.0f);
  EXPECT_NEAR(depth, 0.1f, 1e-5f);
  EXPECT_NEAR(normal.x, 1.0f, 1e-5f);
  ASSERT_EQ(KtCollisionConvexHull::castRay(h->hull, point(-3, 0.2f, 0.1f), point(3, 0.2f, 0.1f), normal, fraction, depth,
                                           nullptr),
            1);
  EXPECT_NEAR(fraction, 2.0f / 6.0f, 1e-5f);
  EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
  // With volume 1, density 3 gives mass 3, where the cube's real volume of 8 would give 24.
  EXPECT_FLOAT_EQ(h->hull->computeMass(3.0f), 3.0f);  // run-time blocks carry volume 1
  KtMatrix4 inertia;
  (void)h->hull->computeInertia(2.0f, inertia);  // always 0
  // The diagonal equals the mass passed in: the block carries a unit inertia, not that of a solid
  // cube of side 2, which would be 1.33 for mass 2.
  EXPECT_FLOAT_EQ(inertia.col[0].x, 2.0f);
  EXPECT_FLOAT_EQ(inertia.col[1].y, 2.0f);
  EXPECT_FLOAT_EQ(inertia.col[0].y, 0.0f);
  world->destroyObject(h);
}

TEST(ConvexHullBlocks, MalformedBlocksAreRefused) {
  std::vector<KtVector4> v;
  std::vector<uint32_t> t;
  cube(v, t);
  HullBlock good = makeBlock(v, t);
  // The block must pass before it is damaged, so that a refusal below is due to the one fault
  // applied.
  ASSERT_EQ(KtConvexHullData::checkBlock(good.data(), good.size), KtErr::kOk);
  // Byte offsets for 8 vertices and 12 faces: 112 + 32 * 8 = 368 for the adjacency entries, 16
  // bytes per vertex more to the faces at 496, and 32 per face more to the neighbour list at 880.
  const uint32_t adjacency = 112 + 32 * 8;
  struct Fault {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture. They may still read adjacency,
    // because it is a constant known at compile time.
    void (*apply)(HullBlock&);
    const char* logged;
  };
  const Fault faults[] = {
      {"short", [](HullBlock& b) { b.size = 100; }, "bytes"},
      {"level count", [](HullBlock& b) { b.words[2] = 2; }, "level count"},
      {"no faces", [](HullBlock& b) { b.words[1] = 0; }, "faces"},
      {"moved arrays", [](HullBlock& b) { b.words[21] += 16; }, "outside"},
      {"neighbour total", [](HullBlock& b) { b.words[adjacency / 4] = 81; }, "neighbour total"},
      {"neighbour index", [](HullBlock& b) { b.words[(112 + 32 * 8 + 16 * 8 + 32 * 12) / 4] = 99; }, "neighbour 99"},
      {"face vertex", [](HullBlock& b) { b.words[(112 + 32 * 8 + 16 * 8 + 16) / 4] = 99; }, "names vertex"},
  };
  for (const Fault& f : faults) {
    // A new copy for each fault keeps one kind of damage from hiding behind another.
    HullBlock bad = good;
    f.apply(bad);
    KtCaptureLog log;
    EXPECT_EQ(KtConvexHullData::checkBlock(bad.data(), bad.size), KtErr::kInvalid) << f.name;
    // The code is kInvalid for each fault, so the logged text is what shows that the intended
    // check refused the block.
    EXPECT_TRUE(log.contains(f.logged)) << f.name << ": " << log.text();
  }
}
} // namespace
