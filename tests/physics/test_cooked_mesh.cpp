// Cooked triangle meshes: block sizes and faults, the kd-tree ray walk and box walk against a
// brute force, the split-plane rule, the rejected ring, bounds and rays of moved meshes.
#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_collision_mesh.h"
#include "support/kt_capture_log.h"

#include "kt_physics_cook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace {
using namespace KtPhysicsMath;

// Closest hit found by trying the triangles one after another, the yardstick for the tree walk.
// The fraction starts at 1, so a segment that meets nothing keeps `hit` false and fraction 1.
struct BruteHit {
  bool hit = false;
  float fraction = 1.0f;
};

// Hands the intersection test a start and a span, not two end points, and keeps the smallest
// fraction. The compare is strict, so a triangle met exactly at the far end, at fraction 1, counts
// as a miss. A negative fraction is clamped to 0, the start of the segment.
BruteHit bruteRay(const KtCollisionMesh& mesh, const KtVector4& a, const KtVector4& b) {
  BruteHit best;
  for (uint32_t i = 0; i < mesh.getTriangleCount(); ++i) {
    const KtCookedMeshTriangle& t = mesh.getTriangle(i);
    float f, u, v;
    if (KtPhysics::intersectSegmentTriangle(a, sub(b, a), mesh.getVertex(t.vertex[0]), mesh.getVertex(t.vertex[1]),
                                            mesh.getVertex(t.vertex[2]), f, u, v) &&
        f < best.fraction) {
      best.hit = true;
      best.fraction = f < 0.0f ? 0.0f : f;
    }
  }
  return best;
}

class CookedMeshTest : public KtTestWorld {
protected:
  // SIZE_MAX stands for the whole block. The descriptor points at the caller's bytes, and the
  // tests keep that vector alive until the geometry is destroyed. A refused block gives null, so
  // callers assert the result before they reach through g->mesh.
  KtPhysicsMeshGeometry* create(const std::vector<uint8_t>& block, size_t size = SIZE_MAX) {
    KtPhysicsGeometryDesc d;
    d.typeParams.p[0] = block.data();
    d.typeParams.u[2] = static_cast<uint32_t>(size == SIZE_MAX ? block.size() : size);
    d.shellRadius = 0.0f;
    d.rayQueryable = 1;
    return world->createMeshGeometry(d);
  }
};

TEST_F(CookedMeshTest, VersionSevenCarriesOneSurfaceWordATriangle) {
  const KtCookSoup soup = ktRandomSoup(1, 40, 10.0f, 2.0f);
  KtCookMeshOptions six;
  six.version = 6;
  const std::vector<uint8_t> v6 = ktCookMesh(soup, six);
  const std::vector<uint8_t> v7 = ktCookMesh(soup);
  // 40 triangles with one 32-bit word each make version 7 exactly 160 bytes longer. Giving v7's
  // bytes with v6's size, as done below, cuts off just those 160.
  EXPECT_EQ(v7.size(), v6.size() + 4 * 40);
  EXPECT_EQ(KtCollisionMesh::checkBlock(v6.data(), v6.size()), KtErr::kOk);
  EXPECT_EQ(KtCollisionMesh::checkBlock(v7.data(), v7.size()), KtErr::kOk);
  EXPECT_EQ(KtCollisionMesh::checkBlock(v7.data(), v6.size()), KtErr::kInvalid);  // the surface words are missing
  KtPhysicsMeshGeometry* g6 = create(v6);
  KtPhysicsMeshGeometry* g7 = create(v7);
  ASSERT_NE(g6, nullptr);
  ASSERT_NE(g7, nullptr);
  // A version 6 mesh leaves this pointer null, so code that reads surface ids has to test it
  // first.
  EXPECT_EQ(g6->mesh->surfaceIds, nullptr);
  EXPECT_NE(g7->mesh->surfaceIds, nullptr);
  world->destroyObject(g6);
  world->destroyObject(g7);
}

TEST_F(CookedMeshTest, RaysAndBoxQueriesEqualABruteForce) {
  for (uint32_t seed : {3u, 17u, 99u}) {
    const std::vector<uint8_t> block = ktCookMesh(ktRandomSoup(seed, 400, 20.0f, 3.0f));
    KtPhysicsMeshGeometry* g = create(block);
    ASSERT_NE(g, nullptr);
    const KtCollisionMesh& mesh = *g->mesh;
    // The soup and its queries start from the same fixed seed, and the messages print seed and
    // index, so a failing case can be found again.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-12.0f, 12.0f);
    for (int i = 0; i < 300; ++i) {
      const KtVector4 a = point(pos(rng), pos(rng), pos(rng));
      const KtVector4 b = point(pos(rng), pos(rng), pos(rng));
      KtMeshRayHit hit;
      const bool found = mesh.raycastLocal(a, b, hit);
      const BruteHit brute = bruteRay(mesh, a, b);
      ASSERT_EQ(found, brute.hit) << "seed " << seed << " ray " << i;
      if (found) {
        // Only the fraction is compared, not the triangle: where two triangles are met at the same
        // distance, either may be reported.
        EXPECT_NEAR(hit.fraction, brute.fraction, 1e-4f) << "seed " << seed << " ray " << i;
      }
    }
    // One candidate object serves all 60 boxes of a seed, so collectBox must also drop what the
    // box before left in it.
    KtMeshTriangleCandidates candidates;
    for (int i = 0; i < 60; ++i) {
      const KtVector4 c = point(pos(rng), pos(rng), pos(rng));
      // The half size in x runs from 0.5 to 2.4 in 20 steps and repeats three times over the 60
      // boxes, each time around new centres.
      const KtVector4 h = direction(0.5f + 0.1f * (i % 20), 0.5f, 1.0f);
      const KtVector4 lo = sub(c, h);
      const KtVector4 hi = add(c, h);
      mesh.collectBox(lo, hi, candidates);
      // The walk's own centre and half size, so both sides round alike.
      const KtVector4 centre = scale(add(lo, hi), 0.5f);
      KtVector4 half = scale(sub(hi, lo), 0.5f);
      half.w = 0.0f;
      std::vector<const KtCookedMeshTriangle*> expected;
      for (uint32_t t = 0; t < mesh.getTriangleCount(); ++t) {
        const KtCookedMeshTriangle& tri = mesh.getTriangle(t);
        const KtVector4 p0 = mesh.getVertex(tri.vertex[0]);
        const KtVector4 p1 = mesh.getVertex(tri.vertex[1]);
        const KtVector4 p2 = mesh.getVertex(tri.vertex[2]);
        // Triangles are pushed in index order, which is also address order within the mesh's
        // triangle array. The sorted list below relies on that.
        if (KtPhysics::triangleOverlapsBox(&centre, &half, &p0, &p1, &p2) != 0) expected.push_back(&tri);
      }
      std::vector<const KtCookedMeshTriangle*> got(candidates.triangles, candidates.triangles + candidates.count);
      // The tree hands out triangles in leaf order, so they are sorted by address to line up with
      // the brute force.
      std::sort(got.begin(), got.end());
      // The lists must match exactly. A triangle that is reached through several leaves but
      // reported twice would fail here, because the expected list holds it once.
      ASSERT_EQ(got, expected) << "seed " << seed << " box " << i;
    }
    world->destroyObject(g);
  }
}

// Three walls across x: the root splits at x = 0 through the middle one.
TEST_F(CookedMeshTest, ARayStartingOnASplitPlaneTakesItsDirectionsSide) {
  KtCookSoup soup;
  for (float x : {-6.0f, 0.0f, 6.0f}) {
    // The middle wall is small, so the rays miss it although they start in its plane: at z = -0.5
    // they pass below its lowest edge at z = -0.2. The outer walls are 0.75 wide to either side at
    // that height, so y = 0.1 hits them.
    const float s = x == 0.0f ? 0.2f : 1.0f;
    soup.addTriangle(soup.addVertex(x, -s, -s), soup.addVertex(x, s, -s), soup.addVertex(x, 0.0f, s));
  }
  KtCookMeshOptions options;
  // With one triangle a leaf, three triangles force the root to split.
  options.leafSize = 1;
  const std::vector<uint8_t> block = ktCookMesh(soup, options);
  KtPhysicsMeshGeometry* g = create(block);
  ASSERT_NE(g, nullptr);
  const KtCollisionMesh& mesh = *g->mesh;
  // The two low bits of the flags are the split axis and bit 4 marks a leaf, so zero in all three
  // means an inner node that splits on x.
  ASSERT_EQ(mesh.nodes[0].flags & 7u, 0u);
  // Has to be exactly zero, or the rays below would not start on the plane and the tie would go
  // untested.
  ASSERT_EQ(mesh.nodes[0].split, 0.0f);
  KtMeshRayHit hit;
  // From x = 0 to 10 the wall at x = 6 lies at fraction 0.6. The mirrored ray below has the same
  // start, so the start point alone can't pick the child; the direction must.
  ASSERT_TRUE(mesh.raycastLocal(point(0, 0.1f, -0.5f), point(10, 0.1f, -0.5f), hit));
  EXPECT_EQ(hit.triangle, 2u);
  EXPECT_NEAR(hit.fraction, 0.6f, 1e-6f);
  ASSERT_TRUE(mesh.raycastLocal(point(0, 0.1f, -0.5f), point(-10, 0.1f, -0.5f), hit));
  EXPECT_EQ(hit.triangle, 0u);
  world->destroyObject(g);
}

// A segment on one side of every split on its path sees exactly one leaf.
TEST_F(CookedMeshTest, AOneSidedSegmentVisitsOneLeaf) {
  const std::vector<uint8_t> block = ktCookMesh(ktRandomSoup(5, 500, 20.0f, 2.0f));
  KtPhysicsMeshGeometry* g = create(block);
  ASSERT_NE(g, nullptr);
  const KtCollisionMesh& mesh = *g->mesh;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pos(-10.0f, 10.0f);
  int checked = 0;
  for (int i = 0; i < 200; ++i) {
    const KtVector4 a = point(pos(rng), pos(rng), pos(rng));
    // The segment is only a few hundredths long, so few of them straddle a split.
    const KtVector4 b = add(a, direction(0.01f, 0.02f, -0.01f));
    bool crosses = false;
    const KtCookedMeshNode* node = mesh.nodes;
    while ((node->flags & 4u) == 0 && !crosses) {
      const uint32_t k = node->flags & 3u;
      const float pa = (&a.x)[k];
      const float pb = (&b.x)[k];
      // Skips a segment whose ends lie on different sides, and one that starts on the plane, where
      // the direction decides. With a split at 2, ends at 1.995 and 2.005 differ and the segment
      // is left out.
      crosses = (pa > node->split) != (pb > node->split) || pa == node->split;
      // The child offset counts bytes from this node, not from the start of the array. The two
      // children lie next to each other, the lower side first; a value equal to the split belongs
      // to the lower side.
      const auto* first = reinterpret_cast<const KtCookedMeshNode*>(reinterpret_cast<const uint8_t*>(node) + node->offset);
      node = pa > node->split ? first + 1 : first;
    }
    if (crosses) continue;
    KtMeshRayHit hit;
    (void)mesh.raycastLocal(a, b, hit);  // the visits are the point
    EXPECT_EQ(hit.leafVisits, 1u) << "segment " << i;
    ++checked;
  }
  // Guards against an empty pass: if nearly all of the 200 segments were skipped, the check above
  // would prove nothing.
  EXPECT_GT(checked, 150);
  world->destroyObject(g);
}

TEST_F(CookedMeshTest, ARepeatedBoxQueryGivesTheSameCandidatesWithoutRetestingRejects) {
  const std::vector<uint8_t> block = ktCookMesh(ktRandomSoup(8, 300, 10.0f, 2.0f));
  KtPhysicsMeshGeometry* g = create(block);
  ASSERT_NE(g, nullptr);
  auto candidates = std::make_unique<KtMeshTriangleCandidates>();
  const KtVector4 lo = point(-2, -2, -2);
  const KtVector4 hi = point(2, 2, 2);
  g->mesh->collectBox(lo, hi, *candidates);
  // Copied out before the second query, which writes into the same object.
  const std::vector<const KtCookedMeshTriangle*> first(candidates->triangles, candidates->triangles + candidates->count);
  const uint32_t rejected = candidates->rejectedCount;
  ASSERT_GT(first.size(), 0u);
  // The box must both keep and reject triangles, or the repeat below would have nothing to show.
  ASSERT_GT(rejected, 0u);
  g->mesh->collectBox(lo, hi, *candidates);
  // Compared unsorted, so the order of the candidates has to repeat as well.
  EXPECT_EQ(std::vector<const KtCookedMeshTriangle*>(candidates->triangles, candidates->triangles + candidates->count),
            first);
  EXPECT_EQ(candidates->rejectedCount, rejected);  // nothing was tested and rejected again
  world->destroyObject(g);
}

TEST_F(CookedMeshTest, BoundsOfAMovedMeshReachDownWithoutLimit) {
  const std::vector<uint8_t> block = ktCookMesh(ktRandomSoup(2, 20, 4.0f, 1.0f));
  KtPhysicsMeshGeometry* g = create(block);
  ASSERT_NE(g, nullptr);
  KtCollisionBounds local;
  KtCollisionMesh::computeBoundsOf(g->mesh, nullptr, local);
  EXPECT_GT(local.min.y, -10.0f);
  KtCollisionBounds moved;
  const KtMatrix4 at = ktTranslation(1, 2, 3);
  KtCollisionMesh::computeBoundsOf(g->mesh, &at, moved);
  // With a matrix the lower y bound becomes the lowest finite float instead of the moved minimum,
  // hence the exact compare. The top still follows the mesh, up by the 2 of the translation.
  // Without a matrix, as above, the bounds stay finite on both ends.
  EXPECT_EQ(moved.min.y, -3.4028235e38f);
  EXPECT_NEAR(moved.max.y, local.max.y + 2.0f, 1e-5f);
  world->destroyObject(g);
}

// The ray goes into the mesh's frame: a rotated, lifted floor is hit where it lies.
TEST_F(CookedMeshTest, AMovedMeshIsHitWhereItLies) {
  const std::vector<uint8_t> block = ktCookMesh(ktGridSoup(4, 1.0f, 0.0f));
  KtPhysicsMeshGeometry* g = create(block);
  ASSERT_NE(g, nullptr);
  KtPhysicsFixedObjectDesc f;
  f.geometries[0] = g;
  f.geometryCount = 1;
  f.hasTransform = 1;
  f.transform = ktTranslation(0, 5, 0);
  // A quarter turn about z: the floor becomes a wall facing -x.
  f.transform.col[0] = direction(0, 1, 0);
  // Columns 2 and 3 keep the z axis and the lift of 5. Local (0.5, 0, 0.5) thus lands on world (0,
  // 5.5, 0.5), and the floor's upward normal turns to -x.
  f.transform.col[1] = direction(-1, 0, 0);
  KtPhysicsFixedObject* fixed = world->createFixedObject(f);
  ASSERT_NE(fixed, nullptr);
  KtVector4 normal;
  float fraction = 0.0f;
  float approach = 0.0f;
  // In the mesh's frame this ray drops from (0.5, 4, 0.5) to (0.5, -4, 0.5) and meets the floor
  // halfway, at fraction 0.5. The normal comes back in world space, and the approach is negative
  // because the ray runs against it.
  ASSERT_EQ(KtCollisionMesh::castRay(g->mesh, point(-4, 5.5f, 0.5f), point(4, 5.5f, 0.5f), normal, fraction, approach,
                                     nullptr),
            1);
  EXPECT_NEAR(fraction, 0.5f, 1e-5f);
  EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
  EXPECT_LT(approach, 0.0f);
  EXPECT_EQ(KtCollisionMesh::castRay(g->mesh, point(0.5f, 1, 0.5f), point(0.5f, -1, 0.5f), normal, fraction,
                                     approach, nullptr),
            0);  // beside the wall, through where the unmoved floor lies
  world->destroyObject(fixed);  // its geometries go with it
}

// Offsets are in bytes and nothing checks them, so `at + 4` must lie within the block. memcpy
// keeps the access valid whatever the alignment.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  memcpy(&v, b.data() + at, 4);
  return v;
}

// A chain of inner nodes, each with a leaf beside its next inner node.
std::vector<uint8_t> chainBlock(uint32_t depth) {
  // A depth of 60 gives 121 nodes: 60 inner ones at the even places from 0 to 118, and 61 leaves
  // at the odd places and at the very end.
  const uint32_t nodes = 2 * depth + 1;
  std::vector<uint8_t> b(32 + 48 * nodes, 0);
  put32(b, 0, nodes);
  put32(b, 16, 7);
  for (uint32_t i = 0; i < nodes; ++i) {
    const size_t at = 32 + 48 * size_t{i};
    const bool inner = i % 2 == 0 && i + 2 < nodes;
    if (inner) {
      // One node further on: the first child is the leaf at i + 1, the second the next inner node
      // at i + 2, so each step goes one level deeper.
      put32(b, at + 24, 48);
      put32(b, at + 32, 0);
    } else {
      // A leaf's offset leads from the node to its entries, here to the end of the node array. The
      // count at byte 28 stays zero, so the leaf is empty and needs no triangles.
      put32(b, at + 24, static_cast<uint32_t>(48 * (nodes - i)));
      put32(b, at + 32, 4);
    }
  }
  return b;
}

TEST(CookedMeshBlocks, MalformedBlocksAreRefused) {
  const std::vector<uint8_t> good = ktCookMesh(ktRandomSoup(4, 60, 10.0f, 2.0f));
  ASSERT_EQ(KtCollisionMesh::checkBlock(good.data(), good.size()), KtErr::kOk);
  const uint32_t v = get32(good, 12);
  const uint32_t t = get32(good, 4);
  const uint32_t n = get32(good, 0);
  // The sections follow one another: a 32-byte header, 16 bytes a vertex, 16 a triangle, 48 a
  // node, then the leaf entries. With 9 vertices and 3 triangles the nodes start at 32 + 144 + 48
  // = 224.
  const size_t triangleAt = 32 + 16 * size_t{v};
  const size_t nodeAt = triangleAt + 16 * size_t{t};
  const size_t leafAt = nodeAt + 48 * size_t{n};
  struct Fault {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture. The three offsets are
    // those of the triangles, the nodes and the leaf entries, in that order.
    void (*apply)(std::vector<uint8_t>&, size_t, size_t, size_t);
    const char* logged;
  };
  // The vertex count 0x10000000 times 16 bytes is 2^32, which would wrap to 0 in 32-bit
  // arithmetic. Of the float patterns, 0x7fc00000 is a NaN and 0x7f800000 is infinity. The node
  // faults patch the root.
  const Fault faults[] = {
      {"short header", [](auto& b, size_t, size_t, size_t) { b.resize(20); }, "bytes"},
      {"counts past the end", [](auto& b, size_t, size_t, size_t) { put32(b, 12, 0x10000000u); }, "needs"},
      {"no root", [](auto& b, size_t, size_t, size_t) { put32(b, 0, 0); }, "root"},
      {"vertex index", [](auto& b, size_t tri, size_t, size_t) { put32(b, tri + 4, 9999); }, "vertex"},
      {"leaf entry", [](auto& b, size_t, size_t, size_t leaf) { put32(b, leaf, 9999); }, "leaf entry"},
      {"child past the end", [](auto& b, size_t, size_t node, size_t) { put32(b, node + 24, 48 * 9999); }, "past"},
      {"child loops back", [](auto& b, size_t, size_t node, size_t) { put32(b, node + 24, static_cast<uint32_t>(-48)); },
       "child offset"},
      {"split axis 3", [](auto& b, size_t, size_t node, size_t) { put32(b, node + 32, 3); }, "axis"},
      {"split not a number", [](auto& b, size_t, size_t node, size_t) { put32(b, node + 28, 0x7fc00000u); }, "axis"},
      {"root bounds", [](auto& b, size_t, size_t node, size_t) { put32(b, node, 0x7f800000u); }, "bounds"},
  };
  for (const Fault& f : faults) {
    // Each fault starts from a fresh copy and a fresh log, so the expected word must come from
    // this fault and not from an earlier one.
    std::vector<uint8_t> bad = good;
    f.apply(bad, triangleAt, nodeAt, leafAt);
    KtCaptureLog log;
    EXPECT_EQ(KtCollisionMesh::checkBlock(bad.data(), bad.size()), KtErr::kInvalid) << f.name;
    EXPECT_TRUE(log.contains(f.logged)) << f.name << ": " << log.text();
  }
  // A leaf whose list runs past the leaf array.
  std::vector<uint8_t> leafy = ktCookMesh(ktRandomSoup(4, 3, 10.0f, 2.0f));
  ASSERT_EQ(get32(leafy, 32 + 16 * 9 + 16 * 3 + 32), 4u);  // the root is a leaf
  // Byte 28 holds the split in an inner node but the entry count in a leaf. Three triangles were
  // cooked into this one leaf, so a count of 4 reads one entry too many.
  put32(leafy, 32 + 16 * 9 + 16 * 3 + 28, 4);
  EXPECT_EQ(KtCollisionMesh::checkBlock(leafy.data(), leafy.size()), KtErr::kInvalid);
  EXPECT_EQ(KtCollisionMesh::checkBlock(nullptr, 100), KtErr::kInvalid);
  EXPECT_EQ(KtCollisionMesh::checkBlock(good.data() + 1, good.size() - 1), KtErr::kInvalid);  // unaligned
  const std::vector<uint8_t> shallow = chainBlock(60);
  const std::vector<uint8_t> deep = chainBlock(70);
  // Both chains are built alike and differ only in depth, so depth alone decides: 60 inner levels
  // pass and 70 are refused.
  EXPECT_EQ(KtCollisionMesh::checkBlock(shallow.data(), shallow.size()), KtErr::kOk);
  EXPECT_EQ(KtCollisionMesh::checkBlock(deep.data(), deep.size()), KtErr::kInvalid);
}

TEST_F(CookedMeshTest, AMalformedBlockMakesNoGeometry) {
  std::vector<uint8_t> block = ktCookMesh(ktRandomSoup(4, 10, 10.0f, 2.0f));
  put32(block, 0, 0);
  KtCaptureLog log;
  KtErrorScope scope;
  EXPECT_EQ(create(block), nullptr);
  EXPECT_EQ(scope.code, KtErr::kInvalid);
  EXPECT_TRUE(log.contains("root")) << log.text();
  // The failed create must leave no geometry slot taken.
  EXPECT_EQ(geometriesInUse(), 0u);
}
} // namespace
