// Triangle-list geometries: the sphere tree, edge subdivision, the limits of its buffers,
// bad caller data, and its bounds, segment casts and rays.
#include "physics/collision/kt_physics_math.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_physics_triangle_list.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using KtPhysicsMath::direction;
using KtPhysicsMath::point;

// Builds lists through the world and checks their trees. Tests that alter the caller's data use
// the same create, so good and bad input take the same path.
class TriangleListTest : public KtTestWorld {
protected:
  // The triangle count normally follows from the indices; passing one lets a test claim a number
  // that the array doesn't hold.
  KtPhysicsIndexedTrianglesGeometry* create(const std::vector<KtVector4>& vertices, const std::vector<uint32_t>& indices,
                                            float maxEdge, uint32_t triangleCount = UINT32_MAX) {
    KtPhysicsGeometryDesc d;
    d.typeParams.p[0] = vertices.data();
    d.typeParams.p[1] = indices.data();
    d.typeParams.u[4] = static_cast<uint32_t>(vertices.size());
    d.typeParams.u[5] = triangleCount != UINT32_MAX ? triangleCount : static_cast<uint32_t>(indices.size() / 3);
    d.typeParams.f[6] = maxEdge;
    d.typeParams.u[7] = 3;
    d.shellRadius = 0.0f;
    return world->createIndexedTrianglesGeometry(d);
  }

  // Every triangle sits in exactly one node; each node's sphere holds its whole subtree.
  static void checkTree(const KtPhysicsTriangleList& list) {
    std::vector<int> seen(list.triangleCount, 0);
    std::vector<int32_t> ancestors;
    checkNode(list, 0, ancestors, seen);
    for (uint32_t t = 0; t < list.triangleCount; ++t) EXPECT_EQ(seen[t], 1) << "triangle " << t;
  }

  // Walks down from the root with the chain of nodes above it, the node itself included, and tests
  // each triangle against the sphere of every node in that chain. Inner nodes hold a triangle too,
  // not just leaves, so a tree has as many nodes as triangles.
  static void checkNode(const KtPhysicsTriangleList& list, int32_t index, std::vector<int32_t>& ancestors,
                        std::vector<int>& seen) {
    const KtTriangleListNode& node = list.getNodes()[index];
    // A failed ASSERT leaves only this call. It stands before the push, so the chain of ancestors
    // stays balanced for the caller, and the index is proven before seen is written.
    ASSERT_GE(node.triangle, 0);
    ASSERT_LT(static_cast<uint32_t>(node.triangle), list.triangleCount);
    ++seen[node.triangle];
    ancestors.push_back(index);
    for (int32_t a : ancestors) {
      const KtTriangleListNode& holder = list.getNodes()[a];
      for (int k = 0; k < 3; ++k) {
        const KtVector4 gap = KtPhysicsMath::sub(list.vertices[list.indices[node.triangle * 3 + k]], holder.centre);
        // There is no tolerance: a radius that is too small by a single rounding step fails.
        EXPECT_LE(KtPhysicsMath::length3(gap), holder.radius) << "node " << a << " misses a vertex of node " << index;
      }
    }
    if (node.left >= 0) checkNode(list, node.left, ancestors, seen);
    if (node.right >= 0) checkNode(list, node.right, ancestors, seen);
    // Removes this node again so that a sibling's subtree is not tested against it.
    ancestors.pop_back();
  }
};

TEST_F(TriangleListTest, OneTriangleGivesAOneNodeTree) {
  KtPhysicsIndexedTrianglesGeometry* h = create({point(0, 0, 0), point(1, 0, 0), point(0, 0, 1)}, {0, 1, 2}, 10.0f);
  ASSERT_NE(h, nullptr);
  const KtPhysicsTriangleList& list = *h->triangles;
  EXPECT_EQ(h->getType(), kPhysicsGeometryTriangleList);
  EXPECT_EQ(list.getFlag(), 3);
  EXPECT_EQ(list.triangleCount, 1u);
  EXPECT_EQ(list.getNodes()[0].triangle, 0);
  EXPECT_EQ(list.getNodes()[0].left, -1);
  EXPECT_EQ(list.getNodes()[0].right, -1);
  EXPECT_EQ(world->getLargeGeometryPool()->getUsed(), 1u);
  world->destroyObject(h);
}

TEST_F(TriangleListTest, ALongEdgeIsSplitAtItsMiddle) {
  // Edges 1, 1 and 1.41 with a limit of 1.2: one new vertex, two triangles.
  KtPhysicsIndexedTrianglesGeometry* h = create({point(0, 0, 0), point(1, 0, 0), point(0, 0, 1)}, {0, 1, 2}, 1.2f);
  ASSERT_NE(h, nullptr);
  const KtPhysicsTriangleList& list = *h->triangles;
  // Only the edge of 1.41 is over 1.2. Its middle (0.5, 0, 0.5) is appended as vertex 3 behind the
  // caller's three, and the new edges are all about 0.71, so splitting stops.
  EXPECT_EQ(list.vertexCount, 4u);
  EXPECT_EQ(list.triangleCount, 2u);
  EXPECT_FLOAT_EQ(list.vertices[3].x, 0.5f);
  EXPECT_FLOAT_EQ(list.vertices[3].z, 0.5f);
  EXPECT_EQ(list.vertices[3].w, 1.0f);
  checkTree(list);
  world->destroyObject(h);
}

TEST_F(TriangleListTest, TheTreeHoldsEveryTriangleOnceInsideItsSpheres) {
  std::mt19937 engine(21);
  std::uniform_real_distribution<float> coordinate(-1.5f, 1.5f);
  for (int round = 0; round < 5; ++round) {
    std::vector<KtVector4> vertices;
    for (int i = 0; i < 40; ++i) vertices.push_back(point(coordinate(engine), coordinate(engine), coordinate(engine)));
    std::vector<uint32_t> indices;
    // Indices are drawn freely, so a triangle may name a vertex twice; it must still get its node.
    // Edges can be as long as 5.2, the diagonal of the cube, and then need more than one split:
    // 5.2, 2.6, 1.3.
    for (int t = 0; t < 20; ++t)
      for (int k = 0; k < 3; ++k) indices.push_back(static_cast<uint32_t>(engine() % vertices.size()));
    KtCaptureLog log;
    KtPhysicsIndexedTrianglesGeometry* h = create(vertices, indices, 2.5f);
    ASSERT_NE(h, nullptr) << round << log.text();
    const KtPhysicsTriangleList& list = *h->triangles;
    // Splitting only adds triangles, so fewer than 20 would mean that one was dropped.
    EXPECT_GE(list.triangleCount, 20u);
    for (uint32_t t = 0; t < list.triangleCount; ++t)
      for (int k = 0; k < 3; ++k) {
        const uint32_t* tri = &list.indices[t * 3];
        const float length = KtPhysicsMath::length3(KtPhysicsMath::sub(list.vertices[tri[k]], list.vertices[tri[(k + 1) % 3]]));
        EXPECT_LE(length, 2.5f) << "every edge within the limit";
      }
    checkTree(list);
    world->destroyObject(h);
  }
}

TEST_F(TriangleListTest, BadCallerDataIsRefused) {
  const std::vector<KtVector4> tri = {point(0, 0, 0), point(1, 0, 0), point(0, 0, 1)};
  const std::vector<uint32_t> indices = {0, 1, 2};
  struct Case {
    const char* name;
    std::vector<KtVector4> vertices;
    std::vector<uint32_t> indices;
    float maxEdge;
    uint32_t triangles;
    const char* log;
  };
  // Each case spoils one argument and leaves the rest valid. 4779 triangles are claimed for an
  // array that holds one, so the count itself must be refused. A limit of 0.001 takes ten halvings
  // of an edge of length 1, over a thousand new vertices on that edge alone.
  const Case cases[] = {
      {"edge limit zero", tri, indices, 0.0f, UINT32_MAX, "edge limit 0"},
      {"edge limit negative", tri, indices, -1.0f, UINT32_MAX, "edge limit -1"},
      {"edge limit not a number", tri, indices, NAN, UINT32_MAX, "edge limit nan"},
      {"edge limit infinite", tri, indices, INFINITY, UINT32_MAX, "edge limit inf"},
      {"index past the vertices", tri, {0, 1, 3}, 2.0f, UINT32_MAX, "index 3 of 3 vertices"},
      {"no triangles", tri, indices, 2.0f, 0, "of 0 triangles"},
      {"more triangles than given", tri, indices, 2.0f, 4779, "of 4779 triangles"},
      {"no vertices", {}, indices, 2.0f, UINT32_MAX, "without data"},
      {"vertex not finite", {point(0, 0, 0), point(INFINITY, 0, 0), point(0, 0, 1)}, indices, 2.0f, UINT32_MAX,
       "vertex 1 is not finite"},
      {"subdivision past the vertex buffer", tri, indices, 0.001f, UINT32_MAX, "outgrows its buffers"},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    KtErrorScope scope;
    EXPECT_EQ(create(c.vertices, c.indices, c.maxEdge, c.triangles), nullptr) << c.name;
    EXPECT_EQ(scope.code, KtErr::kInvalid) << c.name;
    EXPECT_TRUE(log.contains(c.log)) << c.name << ": " << log.text();
    // A refusal must also give back its place in the pool, or repeated bad calls would use it up.
    EXPECT_EQ(geometriesInUse(), 0u) << c.name;
  }
  // The indices are valid and the limit is fine, so the number of vertices is what gets refused,
  // as the log confirms.
  std::vector<KtVector4> many(513, point(0, 0, 0));
  KtCaptureLog log;
  EXPECT_EQ(create(many, indices, 2.0f), nullptr) << "513 vertices";
  EXPECT_TRUE(log.contains("of 513 vertices"));
}

TEST_F(TriangleListTest, SubdivisionStopsAtTheTriangleBufferOrTheBlock) {
  // A fan of thin triangles around one vertex: every split adds triangles quickly.
  std::vector<KtVector4> vertices = {point(0, 0, 0)};
  std::vector<uint32_t> indices;
  for (int i = 0; i < 200; ++i) {
    // 199 steps of 0.0314 make 6.25 radians, just short of a full turn, so the last rim vertex
    // doesn't meet the first.
    const float a = static_cast<float>(i) * 0.0314f;
    vertices.push_back(point(10 * std::cos(a), 0, 10 * std::sin(a)));
  }
  for (uint32_t i = 1; i < 200; ++i) indices.insert(indices.end(), {0u, i, i + 1});
  KtCaptureLog log;
  // The spokes are 10 long, and a limit of 1 halves each four times, down to 0.625. Across 200
  // spokes that is far more than the buffers hold, though the unsplit fan fits.
  EXPECT_EQ(create(vertices, indices, 1.0f), nullptr);
  EXPECT_TRUE(log.contains("outgrows its buffers"));
  KtPhysicsIndexedTrianglesGeometry* fits = create(vertices, indices, 100.0f);
  ASSERT_NE(fits, nullptr) << "without splits the same data fits";
  EXPECT_EQ(fits->triangles->triangleCount, 199u);
  world->destroyObject(fits);
}

TEST_F(TriangleListTest, BoundsSegmentCastsAndRays) {
  // Two parallel squares at y = 0 and y = 2, each two triangles.
  const std::vector<KtVector4> vertices = {point(-1, 0, -1), point(1, 0, -1), point(1, 0, 1), point(-1, 0, 1),
                                           point(-1, 2, -1), point(1, 2, -1), point(1, 2, 1), point(-1, 2, 1)};
  const std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  KtPhysicsIndexedTrianglesGeometry* h = create(vertices, indices, 10.0f);
  ASSERT_NE(h, nullptr);
  KtPhysicsTriangleList& list = *h->triangles;
  // Moves the list up by 10 in the world. The bounds and the ray below follow this transform,
  // while clipLine works in the list's own space and still finds the squares at 2 and 0.
  list.worldTransform = ktTranslation(0, 10, 0);
  KtCollisionBounds b;
  KtCollisionGeometry::computeBounds(&list, list.worldTransform, nullptr, b);
  EXPECT_FLOAT_EQ(b.min.y, 10.0f);
  EXPECT_FLOAT_EQ(b.max.y, 12.0f);
  EXPECT_FLOAT_EQ(b.max.x, 1.0f);
  float fractions[4];
  EXPECT_EQ(list.clipLine(point(0.3f, 4, 0.2f), direction(0, -8, 0), fractions, 4), 2);
  // From y = 4 with a direction of -8, the square at 2 is crossed after 2 / 8 = 0.25 and the one
  // at 0 after 4 / 8 = 0.5.
  EXPECT_FLOAT_EQ(fractions[0], 0.25f);
  EXPECT_FLOAT_EQ(fractions[1], 0.5f);
  // With room for one fraction the answer is the number written, not the number of crossings.
  EXPECT_EQ(list.clipLine(point(0.3f, 4, 0.2f), direction(0, -8, 0), fractions, 1), 1) << "capacity";
  KtVector4 normal;
  float fraction;
  float depth;
  EXPECT_EQ(KtPhysicsTriangleList::castRay(&list, point(0.3f, 20, 0.2f), point(0.3f, 0, 0.2f), normal, fraction, depth,
                                           nullptr),
            1);
  // The ray falls from 20 to 0 and meets the upper square at 12 after 8 / 20 = 0.4; the lower one,
  // at 10, would give 0.5.
  EXPECT_FLOAT_EQ(fraction, 0.4f) << "the nearer square";
  EXPECT_FLOAT_EQ(normal.y, 1.0f);
  EXPECT_EQ(KtPhysicsTriangleList::castRay(&list, point(5, 20, 0), point(5, 0, 0), normal, fraction, depth, nullptr), 0);
  const KtVector4* stored = nullptr;
  // The limit of 10 split nothing, so the array still has the caller's 8 vertices, and the pointer
  // leads to the list's own storage, not to a copy.
  EXPECT_EQ(list.getVertexArray(&stored), 8);
  EXPECT_EQ(stored, list.vertices);
  KtMatrix4 inertia;
  // A triangle list has no volume: the answer 0 comes with a cleared tensor, and the mass is 0
  // whatever the density.
  EXPECT_EQ(list.computeInertia(1.0f, inertia), 0);
  EXPECT_EQ(inertia.col[3].w, 0.0f) << "a zero tensor";
  EXPECT_EQ(list.computeMass(5.0f), 0.0f);
  world->destroyObject(h);
}

class TriangleListLimitsTest : public TriangleListTest {
protected:
  // The failing pool passes requests on to the fixture's heap until told to refuse. Two large
  // geometries are allowed, so the third must find the pool empty.
  TriangleListLimitsTest() : objects(static_cast<KtIAllocPool&>(heap)) {
    desc.maxLargeGeoms = 2;
    desc.objectHeap = &objects;
  }
  KtFailingPool objects;  // the object heap, refusing on request
};

TEST_F(TriangleListLimitsTest, AnEmptyPoolOrARefusingHeapGivesNullWithCode12) {
  const std::vector<KtVector4> vertices = {point(0, 0, 0), point(1, 0, 0), point(0, 0, 1)};
  const std::vector<uint32_t> indices = {0, 1, 2};
  // Creation takes two blocks in turn, and each round refuses one of them. Whichever fails, the
  // place already taken in the pool must be given back.
  for (int64_t n = 0; n < 2; ++n) {  // the staging block, then the final block
    objects.failAt(n);
    KtErrorScope scope;
    EXPECT_EQ(create(vertices, indices, 5), nullptr) << n;
    EXPECT_EQ(scope.code, KtErr::kNoMemory) << n;
    EXPECT_EQ(geometriesInUse(), 0u) << n;
  }
  objects.failAt(KtFailingPool::kNever);
  KtPhysicsIndexedTrianglesGeometry* a = create(vertices, indices, 5);
  KtPhysicsIndexedTrianglesGeometry* b = create(vertices, indices, 5);
  ASSERT_NE(b, nullptr);
  KtErrorScope scope;
  // Here the heap grants everything and a and b hold both places, so the code for no memory can
  // only come from the pool.
  EXPECT_EQ(create(vertices, indices, 5), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  world->destroyObject(a);
  world->destroyObject(b);
}

} // namespace
