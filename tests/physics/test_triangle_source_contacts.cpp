// Convex shapes against cooked meshes and terrain: empty candidate lists, the capacity, the
// swept pass and soft materials, normals on shared terrain edges, bodies coming to rest on
// both sources, and planes' bounds and rays.
#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_triangle_source_contacts.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_collision_mesh.h"
#include "physics/shapes/kt_collision_plane.h"
#include "physics/shapes/kt_collision_terrain.h"

#include "kt_physics_cook.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {
using namespace KtPhysicsMath;

// The fixture gives each test a collision workspace on the world's simulation and builds the
// shapes the contact functions are called with. The helpers return collision records, because
// convexMeshContacts and its relatives take records and not bodies. What the helpers create is
// remembered in bodies and fixeds, so TearDown can destroy it. Apart from the resting test,
// nothing here steps the world: the functions are called directly and their results read from the
// workspace or an output array.
class TriangleSourceTest : public KtTestWorld {
protected:
  void SetUp() override {
    KtTestWorld::SetUp();
    KtCollisionWorkspaceDesc d;
    d.simulation = &simulation();
    d.contactCapacity = 64;
    d.sweptCapacity = 16;
    d.overlapCapacity = 8;
    d.triangleSetCount = 2;
    d.triangleSetCapacity = 256;
    // This must follow the base SetUp, since the description holds the address of the world's
    // simulation.
    workspace = KtCollisionWorkspace::create(d);
    ASSERT_NE(workspace, nullptr);
  }
  void TearDown() override {
    // The workspace was created on the simulation, so it is released before the base TearDown
    // runs.
    KtCollisionWorkspace::destroy(workspace);
    // Bodies first, then the fixed objects with their geometries.
    for (KtPhysicsRigidBody* b : bodies) world->destroyObject(b);
    for (KtPhysicsFixedObject* f : fixeds) world->destroyObject(f);
    KtTestWorld::TearDown();
  }

  // A source on a fixed object at the origin.
  KtCollisionGeometry* mesh(const std::vector<uint8_t>& block) {
    KtPhysicsGeometryDesc d;
    d.typeParams.p[0] = block.data();
    // The cooked block is passed as a pointer in p[0] and its byte count in u[2].
    d.typeParams.u[2] = static_cast<uint32_t>(block.size());
    d.rayQueryable = 1;
    KtPhysicsGeometry* g = world->createMeshGeometry(d);
    return fix(g);
  }
  KtCollisionGeometry* terrain(const std::vector<uint8_t>& block) {
    KtPhysicsGeometryDesc d;
    d.typeParams.p[0] = block.data();
    d.typeParams.u[2] = static_cast<uint32_t>(block.size());
    d.rayQueryable = 1;
    KtPhysicsGeometry* g = world->createTerrainGeometry(d);
    return fix(g);
  }
  // Puts the geometry on a fixed object of its own and returns its record. A null geometry is
  // reported with EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a
  // value; the caller then gets null.
  KtCollisionGeometry* fix(KtPhysicsGeometry* g) {
    EXPECT_NE(g, nullptr);
    if (g == nullptr) return nullptr;
    KtPhysicsFixedObjectDesc f;
    f.geometries[0] = g;
    f.geometryCount = 1;
    f.hasTransform = 1;
    fixeds.push_back(world->createFixedObject(f));
    EXPECT_NE(fixeds.back(), nullptr);
    return g->getRecord();
  }
  // h holds half extents: a box made with 0.3 comes to rest with its centre 0.3 above the floor.
  KtCollisionGeometry* box(const KtVector4& h, const KtMatrix4& pose) {
    KtPhysicsRigidBody* b = ktMakeBox(*world, h, pose);
    bodies.push_back(b);
    return b->getFirstGeometry()->getRecord();
  }
  KtCollisionGeometry* ball(float r, const KtMatrix4& pose) {
    KtPhysicsRigidBody* b = ktMakeSphere(*world, r, pose);
    bodies.push_back(b);
    return b->getFirstGeometry()->getRecord();
  }

  KtCollisionWorkspace* workspace = nullptr;
  std::vector<KtPhysicsRigidBody*> bodies;
  std::vector<KtPhysicsFixedObject*> fixeds;
};

TEST_F(TriangleSourceTest, NoCandidatesGiveNothing) {
  const std::vector<uint8_t> block = ktCookMesh(ktGridSoup(4, 1.0f, 0.0f));
  KtCollisionGeometry* m = mesh(block);
  // The underside is at 5 - 0.5 = 4.5, far above the mesh at height 0.
  KtCollisionGeometry* a = box(direction(0.5f, 0.5f, 0.5f), ktTranslation(0, 5, 0));
  EXPECT_EQ(KtPhysics::convexMeshContacts(a, m, workspace->contacts, 8, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          workspace),
            0);
  // An empty candidate list shows that the zero comes from the gathering, not from triangles that
  // were tested and rejected.
  EXPECT_EQ(workspace->meshCandidates.count, 0u);
  (void)KtPhysics::gatherSourceTriangles(m, a, workspace);  // the overlap test reads its result
  // The argument order differs: the gathering takes the source first, the contact and overlap
  // calls take the convex shape first.
  EXPECT_EQ(KtPhysics::convexMeshOverlap(a, m, nullptr, workspace), 0);
}

TEST_F(TriangleSourceTest, TheCapacityEndsTheWork) {
  const std::vector<uint8_t> block = ktCookMesh(ktGridSoup(4, 1.0f, 0.0f));
  KtCollisionGeometry* m = mesh(block);
  // The underside is at 0.17 - 0.2 = -0.03, so the box is pressed 0.03 into the surface. In x and
  // z it covers -0.35 to 0.45, reaching both sides of the origin.
  KtCollisionGeometry* a = box(direction(0.4f, 0.2f, 0.4f), ktTranslation(0.05f, 0.17f, 0.05f));
  ASSERT_EQ(KtPhysics::convexMeshContacts(a, m, workspace->contacts, 3, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          workspace),
            3);
  // More candidates than the 3 contacts asked for, so the list did not simply run out of
  // triangles.
  EXPECT_GE(workspace->meshCandidates.count, 4u);
  (void)KtPhysics::gatherSourceTriangles(m, a, workspace);  // the overlap test reads its result
  EXPECT_EQ(KtPhysics::convexMeshOverlap(a, m, nullptr, workspace), 1);
}

TEST_F(TriangleSourceTest, SoftShapesSkipTheSweptPassOfMeshes) {
  const std::vector<uint8_t> block = ktCookMesh(ktGridSoup(4, 1.0f, 0.0f));
  KtCollisionGeometry* m = mesh(block);
  KtCollisionGeometry* a = ball(0.3f, ktTranslation(0, 1, 0));
  // The sweep uses these two poses, not the pose the ball was made with. The ball of radius 0.3
  // touches when its centre is at 0.3, after 0.7 of the 2 units: a fraction of 0.35, inside the
  // range checked below.
  const KtMatrix4 before = ktTranslation(0.1f, 1.0f, 0.1f);
  const KtMatrix4 after = ktTranslation(0.1f, -1.0f, 0.1f);
  KtSweptContact out[4];
  const int32_t n = KtPhysics::convexMeshSweptContacts(a, m, &before, &after, nullptr, nullptr, out, 4, nullptr,
                                                      workspace);
  ASSERT_GE(n, 1);
  // Several triangles may report a hit, and the test assumes no order among them, so it searches
  // for the earliest.
  const KtSweptContact* first = &out[0];
  for (int32_t i = 1; i < n; ++i)
    if (out[i].fraction < first->fraction) first = &out[i];
  EXPECT_GT(first->fraction, 0.2f);  // the floor under the ball, a third of the way down
  EXPECT_LT(first->fraction, 0.5f);
  // Squaring lets the normal point up or down.
  EXPECT_GT(first->normal.y * first->normal.y, 0.9f);  // about vertical; the cast converges to a tolerance
  KtPhysicsMaterial soft;
  soft.minSoftK = 1.0f;
  // The record holds a plain pointer to its material. The old one is kept so that the call can be
  // repeated with nothing but the material changed.
  const KtPhysicsMaterial* own = a->material;
  a->material = &soft;
  EXPECT_EQ(KtPhysics::convexMeshSweptContacts(a, m, &before, &after, nullptr, nullptr, out, 4, nullptr, workspace), 0);
  // Without this the record would go on pointing at the local soft material after the test
  // returns, while the body lives until TearDown.
  a->material = own;
}

// Two coplanar triangles share the cell's diagonal; a box pressed onto it slides across.
TEST_F(TriangleSourceTest, ABoxAcrossASharedTerrainEdgeGetsNoSidewaysNormal) {
  const std::vector<uint8_t> block = ktCookTerrain(ktGridSoup(2, 2.0f, 0.0f));
  KtCollisionGeometry* t = terrain(block);
  // The centre moves along the line x + z = 0, and the underside stays at 0.13 - 0.15 = -0.02. The
  // four boxes overlap each other, which has no effect as the world is not stepped.
  for (float x : {-0.2f, 0.0f, 0.1f, 0.3f}) {
    KtMatrix4 pose = ktTranslation(x, 0.13f, -x);
    KtCollisionGeometry* a = box(direction(0.3f, 0.15f, 0.3f), pose);
    const int32_t n = KtPhysics::convexTerrainContacts(a, t, workspace->contacts, 16, nullptr, nullptr, nullptr,
                                                       nullptr, nullptr, workspace);
    // Without a contact the loop below would check nothing and the test would pass.
    ASSERT_GT(n, 0) << x;
    for (int32_t i = 0; i < n; ++i) {
      const KtVector4& normal = workspace->contacts[i].normal;
      EXPECT_NEAR(std::fabs(normal.y), 1.0f, 1e-4f) << x << " contact " << i;
      EXPECT_NEAR(normal.x, 0.0f, 1e-4f) << x;
      EXPECT_NEAR(normal.z, 0.0f, 1e-4f) << x;
    }
  }
}

TEST_F(TriangleSourceTest, BoxesComeToRestOnMeshesAndTerrain) {
  const std::vector<uint8_t> meshBlock = ktCookMesh(ktGridSoup(8, 1.0f, 0.0f));
  const std::vector<uint8_t> terrainBlock = ktCookTerrain(ktGridSoup(8, 1.0f, 0.0f));
  (void)mesh(meshBlock);
  KtPhysicsRigidBody* onMesh = ktMakeBox(*world, direction(0.3f, 0.3f, 0.3f), ktTranslation(-2, 1, 0));
  bodies.push_back(onMesh);
  KtCollisionGeometry* t = terrain(terrainBlock);
  ASSERT_NE(t, nullptr);
  KtPhysicsRigidBody* onTerrain = ktMakeBox(*world, direction(0.3f, 0.3f, 0.3f), ktTranslation(2, 1, 0));
  bodies.push_back(onTerrain);
  // Three seconds of simulation, with each step finished before the next is begun.
  for (int s = 0; s < 180; ++s) {
    world->step(1.0f / 60.0f);
    world->finishStep();
  }
  for (KtPhysicsRigidBody* b : {onMesh, onTerrain}) {
    KtVector4 p;
    b->getPosition(p);
    // At rest the centre is one half extent above the floor. A falling box also passes this
    // height, hence the check of the speed below.
    EXPECT_NEAR(p.y, 0.3f, 0.06f);
    KtVector4 v;
    b->getLinearVelocity(v);
    EXPECT_LT(std::fabs(v.y), 0.1f);
  }
}

TEST(PlaneGeometry, BoundsEndOnlyAlongAnAxis) {
  // The plane bounds a half-space on the side its normal points away from. With an upward normal
  // at height 2, the top is 2 plus the shell radius, 2.02, and the other five sides are unbounded.
  KtCollisionPlane plane(direction(0, 1, 0));
  plane.shellRadius = 0.02f;
  const KtMatrix4 at = ktTranslation(0, 2, 0);
  KtCollisionBounds b;
  KtCollisionPlane::computeBoundsOf(&plane, &at, b);
  EXPECT_FLOAT_EQ(b.max.y, 2.02f);
  for (float v : {b.min.x, b.min.y, b.min.z}) EXPECT_EQ(v, -FLT_MAX);
  for (float v : {b.max.x, b.max.z}) EXPECT_EQ(v, FLT_MAX);
  // A tilted half-space reaches any height somewhere along x, so no side of its box can be finite.
  KtCollisionPlane tilted(direction(0.6f, 0.8f, 0));
  KtCollisionPlane::computeBoundsOf(&tilted, &at, b);
  EXPECT_EQ(b.max.y, FLT_MAX);
  EXPECT_EQ(b.min.y, -FLT_MAX);
  // The normal points to -z, so the solid side is z >= 0 and it is the minimum that becomes
  // finite.
  KtCollisionPlane down(direction(0, 0, -1));
  KtCollisionPlane::computeBoundsOf(&down, &at, b);
  EXPECT_EQ(b.min.z, 0.0f);
  EXPECT_EQ(b.max.z, FLT_MAX);
}

TEST(PlaneGeometry, SegmentsHitOnlyWhenTheyCrossStrictly) {
  KtCollisionPlane plane(direction(0, 1, 0));
  struct Case {
    float fromY, toY;
    int32_t hit;
    float fraction, normalY;
  };
  // From 1 to -1 the plane is met after 1 of 2 units, at 0.5. The normal faces the side the
  // segment starts from, so it flips for the upward case. A segment that starts or ends on the
  // plane misses, as does one that stays on one side.
  const Case cases[] = {{1, -1, 1, 0.5f, 1}, {-1, 1, 1, 0.5f, -1}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {1, 3, 0, 0, 0}};
  for (const Case& c : cases) {
    KtVector4 n;
    // The impossible start values show that a hit writes both results.
    float f = -1.0f;
    float depth = -1.0f;
    const int32_t hit = KtCollisionPlane::castRay(&plane, point(0.3f, c.fromY, 2), point(0.3f, c.toY, 2), n, f, depth,
                                                  nullptr);
    EXPECT_EQ(hit, c.hit) << c.fromY << " to " << c.toY;
    if (hit == 0) continue;
    EXPECT_FLOAT_EQ(f, c.fraction);
    EXPECT_FLOAT_EQ(n.y, c.normalY);
    EXPECT_EQ(depth, 0.0f);
  }
}
} // namespace
