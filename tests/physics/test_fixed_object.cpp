// Fixed objects: geometry order, world matrices with and without local transforms, moving
// them, geometries that cannot join, and destruction.
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/kt_physics_fixed_object_record.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_collision_sphere.h"
#include "physics/solver/kt_physics_attachment.h"
#include "physics/solver/kt_physics_simulation.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

namespace {

using FixedObjectTest = KtTestWorld;

// Copies the pointers in the order given, null entries included, and counts them in geometryCount.
// A null transform leaves hasTransform at its default, which is how tests ask for an object
// without a transform. The list length is not checked here, so a longer list must first be checked
// against the geometries array.
KtPhysicsFixedObjectDesc fixedDesc(std::initializer_list<KtPhysicsGeometry*> geometries, const KtMatrix4* transform) {
  KtPhysicsFixedObjectDesc d;
  for (KtPhysicsGeometry* g : geometries) d.geometries[d.geometryCount++] = g;
  if (transform != nullptr) {
    d.transform = *transform;
    d.hasTransform = 1;
  }
  d.tag = 0x5452414b;
  return d;
}

// Each geometry is pushed at the head of the list while the description is read from slot 0
// upwards, so {a, b, c} reads back as c, b, a and the first one given ends the chain.
TEST_F(FixedObjectTest, GeometriesAreListedInReverseOrder) {
  KtPhysicsSphereGeometry* a = sphere(1.0f);
  KtPhysicsSphereGeometry* b = sphere(1.0f);
  KtPhysicsSphereGeometry* c = sphere(1.0f);
  // A zero translation still counts as a transform. The spheres have no local one, so they could
  // not join without it.
  const KtMatrix4 at = ktTranslation(0, 0, 0);
  KtPhysicsFixedObject* fixed = world->createFixedObject(fixedDesc({a, b, c}, &at));
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->getFirstGeometry(), c);
  EXPECT_EQ(c->getNext(), b);
  EXPECT_EQ(b->getNext(), a);
  EXPECT_EQ(a->getNext(), nullptr);
  EXPECT_EQ(a->getRecord()->fixedObject, fixed->getRecord());
  EXPECT_EQ(fixed->tag, 0x5452414bu);
  EXPECT_EQ(simulation().fixedObjects, fixed->getRecord()) << "pushed at the head";
  // The world's default fixed object is already in the simulation's list, so the new record has it
  // as its next.
  EXPECT_EQ(fixed->getRecord()->next, world->getDefaultFixedObject()->getRecord());
  EXPECT_EQ(simulation().getCollisionSystem()->getGeometryCount(), 3u);
  world->destroyObject(fixed);
}

// The world matrix is the object's transform times the geometry's local one. The plain sphere
// takes (10, 0, 0) as it is, while the offset one gets (10, 0, 0) combined with (0, 2, 0), so (10,
// 2, 0).
TEST_F(FixedObjectTest, WorldMatricesComposeTheFixedTransformWithLocalOnes) {
  KtPhysicsSphereGeometry* plain = sphere(1.0f);
  KtPhysicsSphereGeometry* offset = sphereAt(1.0f, ktTranslation(0, 2, 0));
  const KtMatrix4 at = ktTranslation(10, 0, 0);
  KtPhysicsFixedObject* fixed = world->createFixedObject(fixedDesc({plain, offset}, &at));
  ASSERT_NE(fixed, nullptr);
  const KtMatrix4& p = *plain->getRecord()->transformRef;
  const KtMatrix4& o = *offset->getRecord()->transformRef;
  EXPECT_FLOAT_EQ(p.col[3].x, 10.0f);
  EXPECT_FLOAT_EQ(o.col[3].x, 10.0f);
  EXPECT_FLOAT_EQ(o.col[3].y, 2.0f);
  // The bound is the centre less the radius of 1 and a default shell of 0.02: 10 - 1.02 = 8.98.
  // Creation has to compute it from the composed matrix, since no refresh is called here.
  EXPECT_FLOAT_EQ(plain->getRecord()->boundsMin.x, 10.0f - 1.02f) << "entered with its bounds";
  world->destroyObject(fixed);
}

// One unsuitable geometry refuses the whole description. The suitable one comes first on purpose:
// code that joined geometries one by one would have attached it before reaching the bad one.
TEST_F(FixedObjectTest, WithoutATransformOnlyGeometriesWithLocalTransformsJoin) {
  KtPhysicsSphereGeometry* local = sphereAt(1.0f, ktTranslation(0, 3, 0));
  KtPhysicsSphereGeometry* bare = sphere(1.0f);
  KtCaptureLog log;
  KtErrorScope scope;
  EXPECT_EQ(world->createFixedObject(fixedDesc({local, bare}, nullptr)), nullptr);
  EXPECT_EQ(scope.code, KtErr::kInvalid);
  EXPECT_TRUE(log.contains("has no transform on a fixed object without one"));
  // The one slot in use belongs to the default fixed object.
  EXPECT_EQ(world->getFixedObjectPool()->getUsed(), 1u) << "nothing taken";
  EXPECT_EQ(local->getRecord()->fixedObject, nullptr) << "nothing half-built";

  // Reusing the sphere from the refused call also shows that the failure left it free to join.
  KtPhysicsFixedObject* fixed = world->createFixedObject(fixedDesc({local}, nullptr));
  ASSERT_NE(fixed, nullptr);
  EXPECT_FLOAT_EQ(local->getRecord()->transformRef->col[3].y, 3.0f) << "identity x local";
  // Adding to a live object follows the same rule as creating one, and a refusal leaves the
  // geometry without an owner.
  EXPECT_EQ(fixed->addGeometry(bare), KtErr::kInvalid);
  EXPECT_EQ(bare->getRecord()->fixedObject, nullptr);
  world->destroyObject(fixed);
  // The bare sphere never joined, so destroying the fixed object does not return it and it has to
  // be destroyed by itself.
  world->destroyObject(bare);
}

// Validation is static and works on a creation record, so this runs without a world. The terrain
// type passes with neither transform; an ordinary sphere fails until the object itself has one.
TEST(FixedObjectRecordTest, OnlyTheTerrainMeshJoinsWithoutAnyTransform) {
  KtCollisionGeometryDesc d;
  KtCollisionSphere plain(&d, 1.0f);
  KtCollisionSphere terrain(&d, 1.0f);
  terrain.type = kPhysicsGeometryTerrain;  // stands in for a terrain mesh: only the code is read
  KtPhysicsFixedObjectCreation c;
  c.geometryCount = 1;
  c.geometries[0] = &terrain;
  EXPECT_EQ(KtPhysicsFixedObjectRecord::validate(c), KtErr::kOk);
  c.geometries[0] = &plain;
  EXPECT_EQ(KtPhysicsFixedObjectRecord::validate(c), KtErr::kInvalid);
  c.hasTransform = 1;
  EXPECT_EQ(KtPhysicsFixedObjectRecord::validate(c), KtErr::kOk);
}

// A geometry has one owner and one place in that owner's list. Naming it twice in one description,
// giving it to a second object, adding it to the default object and passing a null entry are each
// refused.
TEST_F(FixedObjectTest, AGeometryCannotJoinTwiceOrTwoOwners) {
  KtPhysicsSphereGeometry* a = sphere(1.0f);
  const KtMatrix4 at = ktTranslation(1, 0, 0);
  EXPECT_EQ(world->createFixedObject(fixedDesc({a, a}, &at)), nullptr);
  // This succeeds with the same sphere, so the refused {a, a} call did not leave it marked as
  // owned.
  KtPhysicsFixedObject* first = world->createFixedObject(fixedDesc({a}, &at));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(world->createFixedObject(fixedDesc({a}, &at)), nullptr);
  EXPECT_EQ(world->getDefaultFixedObject()->addGeometry(a), KtErr::kInvalid);
  EXPECT_EQ(world->createFixedObject(fixedDesc({nullptr}, &at)), nullptr);
  world->destroyObject(first);
}

// The count is set without filling the slots, so the refusal rests on the number 33. The error
// scope stays at kOk, which means a caller must test the returned pointer and cannot rely on a
// code.
TEST_F(FixedObjectTest, MoreThan32GeometriesGiveNullWithoutACode) {
  KtPhysicsFixedObjectDesc d;
  d.geometryCount = 33;
  KtErrorScope scope;
  EXPECT_EQ(world->createFixedObject(d), nullptr);
  EXPECT_EQ(scope.code, KtErr::kOk);
}

// Moving the object rewrites the world matrices at once but leaves the stored bounds where they
// were until updateBroadphase. A caller that moves a fixed object and skips the refresh keeps its
// geometries at the old place in the broadphase.
TEST_F(FixedObjectTest, SetTransformLeavesTheBroadphaseBoundsUntilRefreshed) {
  // A zero shell makes the bounds exactly centre plus radius: 0 + 1 = 1 before the refresh and 100
  // + 1 = 101 after it. The offset sphere keeps the default shell, hence 5 - 1.02 = 3.98 below.
  KtPhysicsSphereGeometry* plain = sphere(1.0f, [](KtPhysicsGeometryDesc& d) { d.shellRadius = 0.0f; });
  KtPhysicsSphereGeometry* offset = sphereAt(1.0f, ktTranslation(0, 0, 5));
  const KtMatrix4 at = ktTranslation(0, 0, 0);
  KtPhysicsFixedObject* fixed = world->createFixedObject(fixedDesc({plain, offset}, &at));
  fixed->setTransform(ktTranslation(100, 0, 0));
  KtMatrix4 now;
  fixed->getTransform(now);
  EXPECT_FLOAT_EQ(now.col[3].x, 100.0f);
  EXPECT_FLOAT_EQ(plain->getRecord()->transformRef->col[3].x, 100.0f);
  EXPECT_FLOAT_EQ(offset->getRecord()->transformRef->col[3].x, 100.0f);
  EXPECT_FLOAT_EQ(offset->getRecord()->transformRef->col[3].z, 5.0f);
  EXPECT_FLOAT_EQ(plain->getRecord()->boundsMax.x, 1.0f) << "old bounds";
  fixed->updateBroadphase();
  EXPECT_FLOAT_EQ(plain->getRecord()->boundsMax.x, 101.0f);
  EXPECT_FLOAT_EQ(offset->getRecord()->boundsMin.z, 5.0f - 1.02f);
  world->destroyObject(fixed);
}

// Removal returns the record it was called on even when the geometry is not in its list, so the
// result does not tell whether something was removed.
TEST_F(FixedObjectTest, RemovingAGeometryThatIsNotListedChangesNothing) {
  KtPhysicsSphereGeometry* a = sphere(1.0f);
  KtPhysicsSphereGeometry* stray = sphere(1.0f);
  const KtMatrix4 at = ktTranslation(0, 0, 0);
  KtPhysicsFixedObject* fixed = world->createFixedObject(fixedDesc({a}, &at));
  KtPhysicsFixedObjectRecord* record = fixed->getRecord();
  EXPECT_EQ(record->removeGeometry(stray->getRecord()), record);
  EXPECT_EQ(record->firstGeometry, a->getRecord());
  world->destroyObject(stray);
  world->destroyObject(fixed);
}

// With insertion at the head the list runs newer, fixed, older, then the default object.
// Destroying the middle one checks that both neighbours are relinked, and destroying the newest
// checks that the head moves.
TEST_F(FixedObjectTest, DestructionLeavesTheListAndReturnsTheGeometries) {
  KtPhysicsSphereGeometry* a = sphere(1.0f);
  KtPhysicsSphereGeometry* b = sphere(1.0f);
  const KtMatrix4 at = ktTranslation(0, 0, 0);
  KtPhysicsFixedObject* older = world->createFixedObject(fixedDesc({}, &at));
  KtPhysicsFixedObject* fixed = world->createFixedObject(fixedDesc({a, b}, &at));
  KtPhysicsFixedObject* newer = world->createFixedObject(fixedDesc({}, &at));
  // The attachment is linked in by hand. Destruction must clear its owner and mark it detached, or
  // it would go on pointing at a record that is gone.
  KtPhysicsAttachment attachment;
  attachment.owner = fixed->getRecord();
  attachment.state = kPhysicsAttachmentOwnerFixedObject;
  fixed->getRecord()->attachments = &attachment;
  EXPECT_EQ(geometriesInUse(), 2u);
  // Saved first because the object cannot be asked for its record once destroyed. The loop below
  // compares the address and does not read through it.
  KtPhysicsFixedObjectRecord* record = fixed->getRecord();
  world->destroyObject(fixed);
  EXPECT_EQ(geometriesInUse(), 0u);
  EXPECT_EQ(simulation().getCollisionSystem()->getGeometryCount(), 0u);
  EXPECT_EQ(attachment.owner, nullptr);
  EXPECT_EQ(attachment.state, kPhysicsAttachmentDetached);
  for (KtPhysicsFixedObjectRecord* r = simulation().fixedObjects; r != nullptr; r = r->next) EXPECT_NE(r, record);
  EXPECT_EQ(newer->getRecord()->next, older->getRecord());
  EXPECT_EQ(older->getRecord()->prev, newer->getRecord());
  world->destroyObject(newer);
  EXPECT_EQ(simulation().fixedObjects, older->getRecord()) << "the head moves on";
  world->destroyObject(older);
}

// The list reads b, a, so destroying b removes the head: the first geometry must become a, with
// nothing after it.
TEST_F(FixedObjectTest, DestroyingAGeometryTakesItOffItsFixedObject) {
  KtPhysicsSphereGeometry* a = sphere(1.0f);
  KtPhysicsSphereGeometry* b = sphere(1.0f);
  const KtMatrix4 at = ktTranslation(0, 0, 0);
  KtPhysicsFixedObject* fixed = world->createFixedObject(fixedDesc({a, b}, &at));
  world->destroyObject(b);
  EXPECT_EQ(fixed->getFirstGeometry(), a);
  EXPECT_EQ(a->getNext(), nullptr);
  world->destroyObject(fixed);
}

} // namespace
