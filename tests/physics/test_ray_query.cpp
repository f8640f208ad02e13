// Segment casts through the collision grid: nearest first with the segment cut, the query
// bit and the group byte, zero-length segments, misses, the broadphase lock, and mesh
// geometries on bodies kept in the grid.
#include "physics/kt_physics_ray_query.h"

#include "base/sync/kt_signal.h"
#include "base/thread/kt_thread.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/kt_physics.h"
#include "physics/kt_test_shapes.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_collision_mesh.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

#include "kt_physics_cook.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
// The sphere goes with the fixed object, so tests destroy just the returned object and reach the
// geometry through getFirstGeometry.
KtPhysicsFixedObject* fixedSphere(KtPhysicsWorld& world, float radius, const KtMatrix4& pose, int queryable = 1,
                                  uint32_t group = 0, uint32_t materialId = 0) {
  KtPhysicsGeometryDesc g;
  g.typeParams.f[0] = radius;
  g.rayQueryable = queryable;
  g.collisionGroup = group;
  g.materialId = materialId;
  KtPhysicsFixedObjectDesc d;
  d.geometries[0] = world.createSphereGeometry(g);
  d.geometryCount = 1;
  d.transform = pose;
  d.hasTransform = 1;
  return world.createFixedObject(d);
}
} // namespace

class RayQuery : public KtTestWorld {
protected:
  void SetUp() override {
    KtTestWorld::SetUp();
    // The query needs a world that exists, so this follows the base SetUp.
    query.setWorld(world.get());
  }
  KtPhysicsRayQuery query;
};

TEST_F(RayQuery, NearestHitWinsOnTheCutSegment) {
  // Walked first (inserted last): hit at 0.5; then the nearer one at 0.25.
  KtPhysicsFixedObject* near = fixedSphere(*world, 1.0f, ktPose(3, 0, 0));
  KtPhysicsFixedObject* far = fixedSphere(*world, 1.0f, ktPose(6, 0, 0));
  KtPhysicsRayResult r;
  ASSERT_EQ(query.castRayObjects(KtVector4{0, 0, 0, 1}, KtVector4{10, 0, 0, 1}, r, 0), 1);
  // The far sphere's surface is at x = 5, fraction 0.5, which cuts the segment to length 5. The
  // near surface at x = 2 is 0.4 of that, and 0.5 * 0.4 = 0.2 of the whole segment.
  EXPECT_NEAR(r.fraction, 0.2f, 1e-5f) << "the near sphere's surface";
  EXPECT_EQ(r.hitGeometry, near->getFirstGeometry());
  EXPECT_NEAR(r.hitPosition.x, 2.0f, 1e-4f);
  // The normal points out of the sphere, back towards the start of the segment.
  EXPECT_EQ(r.hitNormal.x, -1.0f);
  world->destroyObject(near);
  world->destroyObject(far);
}

TEST_F(RayQuery, TheNearestCastAnswersWithTheHitGeometryOrNullAndFractionOne) {
  KtPhysicsFixedObject* sphere = fixedSphere(*world, 1.0f, ktPose(3, 0, 0));
  KtVector4 normal{};
  float fraction = 0.0f;
  // Starts at a value that is not a valid answer here, so the 0 expected below proves that the
  // cast wrote it.
  uint32_t surface = 7;
  EXPECT_EQ(KtPhysicsRayQuery::castRayNearest({0, 0, 0, 1}, {10, 0, 0, 1}, normal, fraction, surface, world.get(), 0),
            sphere->getFirstGeometry());
  EXPECT_NEAR(fraction, 0.2f, 1e-5f);
  EXPECT_EQ(normal.x, -1.0f);
  EXPECT_EQ(surface, 0u);
  EXPECT_EQ(KtPhysicsRayQuery::castRayNearest({0, 5, 0, 1}, {10, 5, 0, 1}, normal, fraction, surface, world.get(), 0),
            nullptr);
  // The fraction still held 0.2 from the hit, so a miss has to set it back to 1. At y = 5 the
  // segment passes well above the sphere of radius 1.
  EXPECT_EQ(fraction, 1.0f);
  world->destroyObject(sphere);
}

TEST_F(RayQuery, TheHitCarriesTheTagOfItsMaterialAsItsSurface) {
  ASSERT_EQ(world->initMaterialTable(2, 0, 16), KtErr::kOk);
  world->getMaterial(1)->name = KtPhysics::makeTag("ICE_");
  // The sphere refers to its material by tag, not by index: the tag matches the name just given to
  // entry 1.
  KtPhysicsFixedObject* ice = fixedSphere(*world, 1.0f, ktPose(3, 0, 0), 1, 0, KtPhysics::makeTag("ICE_"));
  ASSERT_NE(ice, nullptr);
  KtPhysicsRayResult r;
  ASSERT_EQ(query.castRayObjects(KtVector4{0, 0, 0, 1}, KtVector4{10, 0, 0, 1}, r, 0), 1);
  EXPECT_EQ(r.surfaceId, KtPhysics::makeTag("ICE_"));
  EXPECT_EQ(query.castRayObjects(KtVector4{0, 5, 0, 1}, KtVector4{10, 5, 0, 1}, r, 0), 0);
  // The same result object is used for both casts, so 0 also shows that the earlier tag was
  // cleared.
  EXPECT_EQ(r.surfaceId, 0u) << "a miss names no surface";
  world->destroyObject(ice);
}

TEST_F(RayQuery, FractionsMultiplyAlongTheCutSegment) {
  KtPhysicsFixedObject* second = fixedSphere(*world, 0.5f, ktPose(2.5f, 0, 0));
  KtPhysicsFixedObject* first = fixedSphere(*world, 0.5f, ktPose(5.5f, 0, 0));
  KtVector4 n;
  float f = 0.0f;
  uint32_t surface = 1;
  KtPhysicsGeometry* hit = world->castRay({0, 0, 0, 1}, {10, 0, 0, 1}, 0, f, n, surface);
  EXPECT_EQ(hit, second->getFirstGeometry());
  EXPECT_NEAR(f, 0.2f, 1e-5f);
  EXPECT_EQ(surface, 0u);
  world->destroyObject(first);
  world->destroyObject(second);
}

TEST_F(RayQuery, QueryBitAndGroupByteFilter) {
  KtPhysicsFixedObject* hidden = fixedSphere(*world, 1.0f, ktPose(3, 0, 0), 0);
  KtPhysicsRayResult r;
  EXPECT_EQ(query.castRayObjects({0, 0, 0, 1}, {10, 0, 0, 1}, r, 0), 0) << "query bit clear";
  world->destroyObject(hidden);
  KtPhysicsRigidBody* body = ktMakeSphere(*world, 1.0f, ktPose(3, 0, 0));
  KtPhysicsFixedObject* wall = fixedSphere(*world, 1.0f, ktPose(7, 0, 0), 1, 3);
  // 0x43 is group 3 with the 0x40 bit added, which makes the cast skip rigid bodies. The body at x
  // = 3 stands in front of the wall at x = 7, so hitting the wall proves it was passed over.
  ASSERT_EQ(query.castRayObjects({0, 0, 0, 1}, {10, 0, 0, 1}, r, 0x43), 1);
  EXPECT_EQ(r.hitGeometry, wall->getFirstGeometry()) << "bodies ignored";
  ASSERT_EQ(query.castRayObjects({0, 0, 0, 1}, {10, 0, 0, 1}, r, 3), 1);
  EXPECT_EQ(r.hitGeometry, body->getFirstGeometry());
  // The wall is in group 3 and the cast uses group 3, so the pair (3, 3) has to be switched off as
  // well as (0, 3) before the cast misses both objects.
  ASSERT_EQ(world->setGroupsCollide(3, 3, 0), KtErr::kOk);
  ASSERT_EQ(world->setGroupsCollide(0, 3, 0), KtErr::kOk);
  EXPECT_EQ(query.castRayObjects({0, 0, 0, 1}, {10, 0, 0, 1}, r, 3), 0) << "group 3 left every mask";
  world->destroyObject(body);
  world->destroyObject(wall);
}

TEST_F(RayQuery, ZeroLengthSegmentAndMiss) {
  KtPhysicsFixedObject* s = fixedSphere(*world, 1.0f, ktPose(0, 0, 0));
  KtPhysicsRayResult r;
  ASSERT_EQ(query.castRay({0.2f, 0, 0, 1}, {4, 0, 0, 1}, r, 0), 1) << "the start lies inside";
  // A start inside the sphere counts as a hit at once, not as a hit where the segment leaves the
  // surface.
  EXPECT_EQ(r.fraction, 0.0f);
  // Start and end are equal and outside the sphere. With no direction to follow, the cast must
  // still answer a plain miss with fraction 1.
  EXPECT_EQ(query.castRay({5, 5, 5, 1}, {5, 5, 5, 1}, r, 0), 0);
  EXPECT_EQ(r.fraction, 1.0f);
  EXPECT_EQ(query.castRay({5, 5, 5, 1}, {9, 5, 5, 1}, r, 0), 0);
  EXPECT_EQ(r.fraction, 1.0f);
  // On a miss the hit position is the end of the segment, so a caller can use it without checking
  // for a hit first.
  EXPECT_EQ(r.hitPosition.x, 9.0f);
  EXPECT_EQ(r.hitGeometry, nullptr);
  // This segment starts at the sphere's centre and still misses, so the static cast does not look
  // at fixed objects in the grid.
  EXPECT_EQ(query.castRayStatic({0, 0, 0, 1}, {9, 0, 0, 1}, r), 0) << "no track collision yet";
  world->destroyObject(s);
}

TEST_F(RayQuery, CastWaitsForTheBroadphaseLock) {
  KtPhysicsFixedObject* s = fixedSphere(*world, 1.0f, ktPose(3, 0, 0));
  KtPhysicsCollisionSystem& collision = *simulation().getCollisionSystem();
  KtSignal locked(false, false);
  KtSignal release(false, false);
  KtSignal released(false, false);
  // Locks and unlocks on one thread, as a mutex requires. The main thread steers it through the
  // signals, and the timed wait keeps it from holding the lock forever.
  std::thread holder([&] {
    collision.getMutex().lock();
    locked.set();
    EXPECT_EQ(release.wait(5000), KtErr::kOk);
    collision.getMutex().unlock();
    released.set();
  });
  // The caster may start only once the lock is known to be held, or it could finish its cast
  // first.
  ASSERT_EQ(locked.wait(5000), KtErr::kOk);
  KtSignal done(false, false);
  std::thread caster([&] {
    KtPhysicsRayResult r;
    EXPECT_EQ(query.castRayObjects({0, 0, 0, 1}, {10, 0, 0, 1}, r, 0), 1);
    done.set();
  });
  // The 50 ms timeout is the expected result here. The longer wait after the release shows that
  // the cast was only delayed and then completed.
  EXPECT_EQ(done.wait(50), KtErr::kTimedOut) << "the cast holds off while stage 2 owns the grid";
  release.set();
  EXPECT_EQ(done.wait(5000), KtErr::kOk);
  // Both threads use the signals and the sphere by reference, so they are joined before any of
  // these goes away.
  holder.join();
  caster.join();
  world->destroyObject(s);
}

TEST_F(RayQuery, MeshGeometryOnABodyStaysInCellZero) {
  KtPhysicsRigidBody* body = ktMakeSphere(*world, 0.5f, ktPose(0, 0, 0));
  // Declared before the mesh that is built on its data, so it also outlives the mesh.
  const std::vector<uint8_t> block = ktCookMesh(ktGridSoup(2, 1.0f, 0.0f));
  KtCollisionMesh mesh(nullptr, block.data());
  // The mesh is made directly on the stack and not by the world, so its simulation is set by hand
  // before it is attached.
  mesh.simulation = &simulation();
  KtPhysicsSimBody::attachGeometry(body->getRecord(), &mesh, 1);
  EXPECT_EQ(mesh.gridCell, 0);
  // Updating the body is the step that could move its geometries to another cell, so the cell is
  // checked again afterwards.
  simulation().getCollisionSystem()->updateBody(body->getRecord());
  EXPECT_EQ(mesh.gridCell, 0) << "rays still reach it";
  // The mesh lives on the stack and not in a world pool, so it must be off the body's list before
  // the body is destroyed.
  KtCollisionGeometry::unhook(&mesh);
  world->destroyObject(body);
}
