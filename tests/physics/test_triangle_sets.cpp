// Static triangle sets: the quadtree set's rays and gathering against a brute force, its
// ground correction and swept pass, the grid's cell mapping and its ray walk, and faults.
#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/collision/kt_triangle_source_contacts.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_collision_triangle_tree.h"
#include "support/kt_capture_log.h"

#include "kt_physics_cook.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace {
using namespace KtPhysicsMath;

// Overwrites four bytes at a byte offset, in the machine's own byte order. memcpy is used since
// the offset need not be aligned for a uint32_t. The caller keeps at + 4 within the block.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }

// Storage for one triangle set. The set only points into the two vectors, so they must not be
// resized while it is in use. The capacity of 1024 exceeds the 300 triangles gathered from, so a
// full set never cuts a result short.
struct SetBuffers {
  std::vector<const void*> hits = std::vector<const void*>(1024);
  std::vector<const void*> seen = std::vector<const void*>(1024);
  std::unique_ptr<KtTriangleSet> set = std::make_unique<KtTriangleSet>();
  SetBuffers() {
    set->hits = hits.data();
    set->candidates = seen.data();
    set->capacity = 1024;
  }
};

TEST(TriangleTree, RaysAndGatheringEqualABruteForce) {
  const std::vector<uint8_t> block = ktCookTriangleTree(ktRandomSoup(11, 300, 20.0f, 3.0f));
  // The check comes first because the constructor takes a bare pointer without a size. The tree
  // keeps using these bytes, so the block has to outlive it.
  ASSERT_EQ(KtCollisionTriangleTree::checkBlock(block.data(), block.size()), KtErr::kOk);
  KtCollisionTriangleTree tree(nullptr, block.data());
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-12.0f, 12.0f);
  SetBuffers buffers;
  for (int i = 0; i < 200; ++i) {
    const KtVector4 a = point(pos(rng), pos(rng), pos(rng));
    const KtVector4 b = point(pos(rng), pos(rng), pos(rng));
    KtVector4 n;
    float fraction = 1.0f;
    float depth = 0.0f;
    const int32_t hit = KtCollisionTriangleTree::castRay(&tree, a, b, n, fraction, depth, nullptr);
    // 2 lies past the end of the segment, where fractions run from 0 to 1, so it stands for no hit
    // and the comparison with 1 settles both cases.
    float best = 2.0f;
    for (uint32_t k = 0; k < tree.getTriangleCount(); ++k) {
      KtVector4 p[3];
      tree.getTriangle(tree.getTriangleRecord(k), p);
      float f;
      if (KtPhysics::intersectSegmentTriangleByValue(a, sub(b, a), p[0], p[1], p[2], f)) best = std::min(best, f);
    }
    ASSERT_EQ(hit == 1, best <= 1.0f) << "ray " << i;
    if (hit == 1) {
      // The brute force may give a fraction below zero for a triangle at the very start of the
      // ray; the clamp compares that as 0.
      EXPECT_NEAR(fraction, std::max(best, 0.0f), 1e-4f) << "ray " << i;
    }
  }
  for (int i = 0; i < 60; ++i) {
    const KtVector4 c = point(pos(rng), pos(rng), pos(rng));
    const KtVector4 lo = sub(c, direction(1.0f, 0.7f, 1.5f));
    const KtVector4 hi = add(c, direction(1.0f, 0.7f, 1.5f));
    // The same set serves all sixty boxes, so the comparison holds only if each call starts its
    // hit list afresh.
    tree.collectBox(lo, hi, *buffers.set);
    std::vector<const void*> got(buffers.set->hits, buffers.set->hits + buffers.set->hitCount);
    // The tree yields hits in the order of its walk, while the brute force goes through the
    // records by rising address. Sorting makes the two comparable, and since the whole vectors
    // must match, a triangle gathered twice fails as well as one left out.
    std::sort(got.begin(), got.end());
    const KtVector4 centre = scale(add(lo, hi), 0.5f);
    KtVector4 half = scale(sub(hi, lo), 0.5f);
    half.w = 0.0f;
    std::vector<const void*> expected;
    for (uint32_t k = 0; k < tree.getTriangleCount(); ++k) {
      KtVector4 p[3];
      tree.getTriangle(tree.getTriangleRecord(k), p);
      if (KtPhysics::triangleOverlapsBox(&centre, &half, &p[0], &p[1], &p[2]) != 0)
        expected.push_back(tree.getTriangleRecord(k));
    }
    ASSERT_EQ(got, expected) << "box " << i;
  }
}

TEST(TriangleGrid, PointsMapToCellsByTruncation) {
  KtCookSoup soup = ktGridSoup(8, 1.0f, 0.0f);  // x and z from -4 to 4
  const std::vector<uint8_t> block = ktCookTriangleGrid(soup, 8, 8);
  ASSERT_EQ(KtCollisionTriangleGrid::checkBlock(block.data(), block.size()), KtErr::kOk);
  KtCollisionTriangleGrid grid(nullptr, block.data());
  const KtCookedSetTriangle* out[255];
  uint32_t count = 99;
  // The cells are 8 / 8 = 1 wide, so a point's column is x + 4 cut to an integer. x = 4 gives
  // column 8, past the last one, 7. The 99 in count shows that a refused point still sets it to 0.
  grid.findCellTriangles(4.0f, 0.5f, out, count);
  EXPECT_EQ(count, 0u) << "boundsMax.x maps to column 8 of 8";
  // -4.5 + 4 = -0.5, which truncation turns into 0 where rounding down would give -1. The same
  // rule refuses -5.5, which gives -1.5 and so column -1.
  grid.findCellTriangles(-4.5f, 0.5f, out, count);
  EXPECT_GT(count, 0u) << "half a cell below boundsMin.x truncates to column 0";
  uint32_t inside = 0;
  grid.findCellTriangles(-3.5f, 0.5f, out, inside);
  EXPECT_EQ(count, inside);
  grid.findCellTriangles(-5.5f, 0.5f, out, count);
  EXPECT_EQ(count, 0u);
}

// A long ray whose midpoint lies over an empty stretch still meets the triangles it crosses.
TEST(TriangleGrid, RaysWalkEveryCellTheyCross) {
  KtCookSoup soup;
  for (float x : {-8.0f, 8.0f}) {
    const uint32_t a = soup.addVertex(x, -1, -1);
    soup.addTriangle(a, soup.addVertex(x, 1, -1), soup.addVertex(x, 0, 1));
  }
  // The two triangles stand at x = -8 and x = 8, so nine columns leave the middle ones empty,
  // including the one under the ray's midpoint.
  const std::vector<uint8_t> block = ktCookTriangleGrid(soup, 9, 1);
  ASSERT_FALSE(block.empty());
  KtCollisionTriangleGrid grid(nullptr, block.data());
  KtVector4 n;
  float fraction = 0.0f;
  float depth = 0.0f;
  ASSERT_EQ(KtCollisionTriangleGrid::castRay(&grid, point(-10, 0, -0.3f), point(10, 0, -0.3f), n, fraction, depth,
                                             nullptr),
            1);
  // The ray starts at x = -10 and is 20 long, so it meets the first triangle, at x = -8, after 2 /
  // 20 = 0.1. The far one at 0.9 must not win.
  EXPECT_NEAR(fraction, 0.1f, 1e-5f);
  EXPECT_NEAR(std::fabs(n.x), 1.0f, 1e-5f);
  std::mt19937 rng(3);
  const std::vector<uint8_t> random = ktCookTriangleGrid(ktRandomSoup(3, 200, 20.0f, 2.0f), 12, 10);
  ASSERT_FALSE(random.empty());
  KtCollisionTriangleGrid g2(nullptr, random.data());
  std::uniform_real_distribution<float> pos(-12.0f, 12.0f);
  for (int i = 0; i < 200; ++i) {
    const KtVector4 a = point(pos(rng), pos(rng), pos(rng));
    const KtVector4 b = point(pos(rng), pos(rng), pos(rng));
    float f = 1.0f;
    const int32_t hit = KtCollisionTriangleGrid::castRay(&g2, a, b, n, f, depth, nullptr);
    float best = 2.0f;
    for (uint32_t k = 0; k < g2.header->triangleCount; ++k) {
      KtVector4 p[3];
      g2.getTriangle(g2.triangles + k, p);
      float t, u, v;
      if (KtPhysics::intersectSegmentTriangle(a, sub(b, a), p[0], p[1], p[2], t, u, v)) best = std::min(best, t);
    }
    // The pair test's fraction may land a little past 1, so hits count up to 1.1 here. The 2 that
    // stands for no hit stays well clear of that limit.
    ASSERT_EQ(hit == 1, best < 1.1f) << "ray " << i;
    if (hit == 1) {
      EXPECT_NEAR(f, std::max(best, 0.0f), 1e-5f) << "ray " << i;
    }
  }
}

// A block whose bounds span nearly the float range: the segment from its minimum to its maximum
// is infinite, and its start (minimum + infinity x 0) is NaN. The walk starts in the first cell
// instead of converting the NaN to a cell index (the fuzz target's finding, kept in its corpus).
TEST(TriangleGrid, ARayOverAnInfiniteSpanStartsInTheFirstCell) {
  std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/fuzz/corpus/physics_triangle_grid_block/infinite_cells", std::ios::binary);
  std::vector<uint8_t> block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A corpus file that cannot be opened leaves the vector empty, so the test stops here with a
  // plain cause.
  ASSERT_FALSE(block.empty());
  // Bounds this wide pass the check, so the ray walk itself has to cope with them.
  ASSERT_EQ(KtCollisionTriangleGrid::checkBlock(block.data(), block.size()), KtErr::kOk);
  KtCollisionTriangleGrid grid(nullptr, block.data());
  const KtTriangleGridHeader& h = *grid.header;
  const KtVector4 lo = point(h.boundsMin[0], h.boundsMin[1], h.boundsMin[2]);
  const KtVector4 hi = point(h.boundsMax[0], h.boundsMax[1], h.boundsMax[2]);
  KtVector4 n;
  float fraction = 1.0f;
  float depth = 0.0f;
  for (const auto& [from, to] : {std::pair{lo, hi}, std::pair{hi, lo}}) {
    const int32_t hit = KtCollisionTriangleGrid::castRay(&grid, from, to, n, fraction, depth, nullptr);
    // Both answers are accepted. What counts is that the walk returns one of them, in both
    // directions, although the length of its segment overflows to infinity.
    EXPECT_TRUE(hit == 0 || hit == 1);
  }
}

TEST(TriangleSetBlocks, MalformedBlocksAreRefused) {
  const std::vector<uint8_t> tree = ktCookTriangleTree(ktRandomSoup(5, 40, 10.0f, 2.0f), 4);
  ASSERT_EQ(KtCollisionTriangleTree::checkBlock(tree.data(), tree.size()), KtErr::kOk);
  const std::vector<uint8_t> grid = ktCookTriangleGrid(ktRandomSoup(5, 40, 10.0f, 2.0f), 6, 6);
  ASSERT_EQ(KtCollisionTriangleGrid::checkBlock(grid.data(), grid.size()), KtErr::kOk);
  // Offsets into the cooked blocks. Forty triangles with three vertices of their own make 120
  // vertices of 12 bytes. In the tree they follow a 48-byte header, then come 16 bytes a triangle,
  // so the nodes start at 48 + 1440 + 640 = 2128. In the grid the triangles start at 56 + 1440 =
  // 1496. Other soup sizes need other numbers here.
  const size_t treeNodes = 48 + 12 * 120 + 16 * 40;
  const size_t gridTriangles = 56 + 12 * 120;
  struct Fault {
    const char* name;
    bool isTree;
    // A plain function pointer suffices since the lambdas capture nothing. The second argument is
    // the node offset for a tree and the triangle offset for a grid.
    void (*apply)(std::vector<uint8_t>&, size_t);
    const char* logged;
  };
  // Each fault spoils one thing: an index of 999 lies past the 120 vertices, and a child of 9999
  // past the nodes. The last column is a piece of the expected message, so a block refused for
  // some other reason does not pass as a success.
  const Fault faults[] = {
      {"tree short", true, [](auto& b, size_t) { b.resize(40); }, "bytes"},
      {"tree counts", true, [](auto& b, size_t) { put32(b, 0, 0x10000000u); }, "does not fit"},
      {"tree vertex", true, [](auto& b, size_t) { put32(b, 48 + 12 * 120, 999); }, "vertex"},
      {"tree child past the end", true, [](auto& b, size_t nodes) { put32(b, nodes, 9999); }, "points at"},
      {"grid short", false, [](auto& b, size_t) { b.resize(50); }, "bytes"},
      {"grid cells", false, [](auto& b, size_t) { put32(b, 24, 0); }, "cells"},
      {"grid stride", false, [](auto& b, size_t) { put32(b, 32, 1); }, "blocks a row"},
      {"grid vertex", false, [](auto& b, size_t tri) { put32(b, tri, 999); }, "vertex"},
      {"grid lists", false, [](auto& b, size_t) { put32(b, 48, 0); }, "lists past"},
  };
  for (const Fault& f : faults) {
    // Every fault works on a fresh copy, so the damage does not add up.
    std::vector<uint8_t> bad = f.isTree ? tree : grid;
    f.apply(bad, f.isTree ? treeNodes : gridTriangles);
    KtCaptureLog log;
    const KtErrorCode code = f.isTree ? KtCollisionTriangleTree::checkBlock(bad.data(), bad.size())
                                      : KtCollisionTriangleGrid::checkBlock(bad.data(), bad.size());
    EXPECT_EQ(code, KtErr::kInvalid) << f.name;
    EXPECT_TRUE(log.contains(f.logged)) << f.name << ": " << log.text();
  }
}

// Fixture for pairs with a quadtree set, with a workspace of its own in place of a plain one, as
// the set buffers need their capacities given. Bodies, blocks and trees collect in the members and
// live until the test ends.
class TriangleTreeContacts : public KtTestWorld {
protected:
  void SetUp() override {
    KtTestWorld::SetUp();
    KtCollisionWorkspaceDesc d;
    d.simulation = &simulation();
    d.contactCapacity = 64;
    d.sweptCapacity = 16;
    d.overlapCapacity = 8;
    d.triangleSetCount = 2;
    d.triangleSetCapacity = 64;
    workspace = KtCollisionWorkspace::create(d);
    ASSERT_NE(workspace, nullptr);
  }
  // The bodies go back to the world before the base class takes it down.
  void TearDown() override {
    KtCollisionWorkspace::destroy(workspace);
    for (KtPhysicsRigidBody* b : bodies) world->destroyObject(b);
    KtTestWorld::TearDown();
  }
  // One big triangle through the origin with the given unit normal; depth of a sphere whose
  // centre sits 0.1 behind it.
  float pressedDepth(const KtVector4& normal) {
    // u must not come from an axis parallel to the normal: for a straight floor, crossing with y
    // would give a zero vector and unit() would divide by zero. Above 0.9 the x axis is used
    // instead.
    const KtVector4 u = unit(cross(normal, std::fabs(normal.y) < 0.9f ? direction(0, 1, 0) : direction(1, 0, 0)));
    const KtVector4 v = cross(normal, u);
    KtCookSoup soup;
    const KtVector4 corners[3] = {scale(u, 10.0f), add(scale(u, -5.0f), scale(v, 9.0f)),
                                  add(scale(u, -5.0f), scale(v, -9.0f))};
    for (const KtVector4& c : corners) soup.addVertex(c.x, c.y, c.z);
    // Wound so the stored face normal is the given one.
    const KtVector4 f = cross(sub(corners[1], corners[0]), sub(corners[2], corners[0]));
    // Swapping the last two corners reverses the face normal, so one of the two orders always
    // matches the wanted side.
    if (dot3(f, normal) > 0.0f)
      soup.addTriangle(0, 1, 2);
    else
      soup.addTriangle(0, 2, 1);
    blocks.push_back(ktCookTriangleTree(soup));
    auto tree = std::make_unique<KtCollisionTriangleTree>(nullptr, blocks.back().data());
    const KtVector4 centre = scale(normal, -0.1f);
    KtPhysicsRigidBody* b = ktMakeSphere(*world, 0.5f, ktTranslation(centre.x, centre.y, centre.z));
    bodies.push_back(b);
    KtCollisionGeometry* a = b->getFirstGeometry()->getRecord();
    const int32_t n = KtPhysics::convexQuadtreeContacts(a, tree.get(), workspace->contacts, 8, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr, workspace);
    EXPECT_GT(n, 0);
    trees.push_back(std::move(tree));
    // -1 marks a missing contact, which fails the caller's depth check too.
    return n > 0 ? workspace->contacts[0].depth : -1.0f;
  }
  static KtVector4 unit(const KtVector4& v) { return scale(v, 1.0f / length3(v)); }

  KtCollisionWorkspace* workspace = nullptr;
  std::vector<KtPhysicsRigidBody*> bodies;
  // When this vector grows, the inner vectors are moved and their bytes stay in place, so earlier
  // trees keep valid pointers. Members are destroyed in reverse order, so the trees go before
  // their blocks.
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<std::unique_ptr<KtCollisionTriangleTree>> trees;
};

// Pushed through a floor, the sphere goes back up the face: depth from its lowest shell point.
TEST_F(TriangleTreeContacts, FloorsPushBackAlongTheFaceWallsKeepTheShortWay) {
  // Centre 0.1 below the floor, radius 0.5 and shell 0.02: the lowest point is 0.62 down. With a
  // normal y of 0.6 the face counts as a wall, and the short way is 0.52 - 0.1 = 0.42.
  EXPECT_NEAR(pressedDepth(direction(0, 1, 0)), 0.62f, 0.01f);
  EXPECT_NEAR(pressedDepth(direction(0.8f, 0.6f, 0)), 0.42f, 0.03f);
}

TEST_F(TriangleTreeContacts, SoftShapesStillSweepAgainstQuadtreeSets) {
  const std::vector<uint8_t> block = ktCookTriangleTree(ktGridSoup(4, 1.0f, 0.0f));
  KtCollisionTriangleTree tree(nullptr, block.data());
  KtPhysicsRigidBody* b = ktMakeSphere(*world, 0.3f, ktTranslation(0.1f, 1, 0.1f));
  bodies.push_back(b);
  KtCollisionGeometry* a = b->getFirstGeometry()->getRecord();
  KtPhysicsMaterial soft;
  soft.minSoftK = 1.0f;
  const KtPhysicsMaterial* own = a->material;
  // The record now points at a local, so its own material has to be put back before the test
  // returns, as the body is destroyed only in TearDown. The check on the sweep is an EXPECT, so a
  // failure still reaches that line.
  a->material = &soft;
  const KtMatrix4 before = ktTranslation(0.1f, 1.0f, 0.1f);
  const KtMatrix4 after = ktTranslation(0.1f, -1.0f, 0.1f);
  KtSweptContact out[4];
  // The sphere goes from y = 1 to y = -1 through the flat grid at y = 0. Neither end pose touches
  // it with a radius of 0.3, so the contact can come only from the motion between them.
  EXPECT_GE(KtPhysics::convexQuadtreeSweptContacts(a, &tree, &before, &after, nullptr, nullptr, out, 4, nullptr,
                                                   workspace),
            1);
  a->material = own;
}
} // namespace
