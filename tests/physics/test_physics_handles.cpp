// The handles the game holds: creating, reading, changing and destroying bodies and
// geometries through them, and what empty pools and oversize descriptions answer.
#include "physics/collision/kt_collision_geometry.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_collision_box.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

namespace {

namespace Flag = KtCollisionGeometryFlags;

// Drives bodies and geometries through their handles and looks into the record behind a handle
// where the effect shows only there. The usual path is to create geometries, list them in a
// description, create a body from it and destroy the body, which takes its geometries along.
// Geometries that no body took stay with the caller and must be destroyed separately. The failure
// tests open a KtErrorScope before the calls whose error code they read.
class PhysicsHandleTest : public KtTestWorld {
protected:
  // The geometries are created right here, whether or not a body is made from the description
  // later. The caller has to see to them if the creation is refused.
  KtPhysicsRigidBodyDesc bodyDesc(int count) {
    KtPhysicsRigidBodyDesc d;
    for (int i = 0; i < count; ++i) d.geometries[i] = sphere(0.25f, [](KtPhysicsGeometryDesc& g) { g.massOrDensity = 1.0f; });
    d.geometryCount = count;
    d.tag = 0x59444f42;
    return d;
  }

  // The count is passed separately because d.geometryCount may claim more than was filled in, as
  // in the test with eleven.
  void destroyGeometries(const KtPhysicsRigidBodyDesc& d, int count) {
    for (int i = 0; i < count; ++i) world->destroyObject(d.geometries[i]);
  }
};

class SmallBodyPoolTest : public PhysicsHandleTest {
protected:
  // GoogleTest runs the constructor before SetUp, so the limit is already in the description by
  // then.
  SmallBodyPoolTest() { desc.maxRigidBodies = 1; }
};

TEST_F(PhysicsHandleTest, TenGeometriesMakeABodyElevenMakeNothing) {
  KtPhysicsRigidBodyDesc ten = bodyDesc(10);
  KtPhysicsRigidBody* h = world->createRigidBody(ten);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->tag, 0x59444f42u);
  EXPECT_EQ(h->getUserData(), 0u);
  // The value 1 acts as a mass for each sphere. As a density, ten spheres of radius 0.25 would
  // weigh only about 0.65 together.
  EXPECT_FLOAT_EQ(h->getMass(), 10.0f);
  // The geometry listed last comes first, so the body's list runs in the reverse order of the
  // description.
  EXPECT_EQ(h->getFirstGeometry(), ten.geometries[9]);
  EXPECT_EQ(world->getBodyPool()->getUsed(), 1u);

  KtPhysicsRigidBodyDesc eleven = bodyDesc(10);
  // Only the count says eleven; the array holds ten geometries. The refusal therefore has to come
  // from the count before an eleventh slot is read.
  eleven.geometryCount = 11;
  KtErrorScope scope;
  EXPECT_EQ(world->createRigidBody(eleven), nullptr);
  EXPECT_EQ(scope.code, KtErr::kOk) << "no error code";
  EXPECT_EQ(world->getBodyPool()->getUsed(), 1u);
  // The refused creation left these ten with the caller. Without this step the count of zero at
  // the end would not be reached.
  destroyGeometries(eleven, 10);
  world->destroyObject(h);  // takes its ten geometries with it
  EXPECT_EQ(geometriesInUse(), 0u);
}

TEST_F(PhysicsHandleTest, GeometriesThatCannotJoinAreRefused) {
  KtPhysicsRigidBodyDesc d = bodyDesc(2);
  // The slot is overwritten next, so this pointer is the only way left to destroy the second
  // geometry.
  KtPhysicsGeometry* spare = d.geometries[1];
  d.geometries[1] = d.geometries[0];
  KtCaptureLog log;
  KtErrorScope scope;
  EXPECT_EQ(world->createRigidBody(d), nullptr);
  EXPECT_EQ(scope.code, KtErr::kInvalid);
  EXPECT_TRUE(log.contains("listed twice"));
  EXPECT_EQ(world->getBodyPool()->getUsed(), 0u);
  d.geometryCount = 1;
  // This succeeds only because the refusal above did not leave the first geometry marked as owned.
  KtPhysicsRigidBody* h = world->createRigidBody(d);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(world->createRigidBody(d), nullptr) << "already owned";
  EXPECT_EQ(h->addGeometry(d.geometries[0], 1, 0), KtErr::kInvalid);
  EXPECT_EQ(h->addGeometry(nullptr, 1, 0), KtErr::kInvalid);
  world->destroyObject(h);
  world->destroyObject(spare);
}

TEST_F(SmallBodyPoolTest, EmptyPoolAnswersNullWithTwelve) {
  // A description without geometries is enough for a body, and it makes sure that the body pool is
  // what runs out.
  KtPhysicsRigidBody* first = world->createRigidBody(bodyDesc(0));
  ASSERT_NE(first, nullptr);
  KtErrorScope scope;
  EXPECT_EQ(world->createRigidBody(bodyDesc(0)), nullptr);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  world->destroyObject(first);
  KtPhysicsRigidBody* second = world->createRigidBody(bodyDesc(0));
  EXPECT_NE(second, nullptr) << "the block came back";
  world->destroyObject(second);
}

TEST_F(PhysicsHandleTest, RayQueryableOffThenOnRestoresTheFlagWord) {
  // The two extra flags are set so that a setter that rebuilt the whole word, instead of changing
  // its own bit, would be noticed.
  KtPhysicsSphereGeometry* s = sphere(1.0f, [](KtPhysicsGeometryDesc& g) {
    g.bit6 = 1;
    g.exemptRoleB = 1;
  });
  const uint32_t before = s->getRecord()->flags;
  ASSERT_TRUE(s->isRayQueryable());
  s->setRayQueryable(0);
  EXPECT_EQ(s->getRecord()->flags, before & ~Flag::rayQueryable);
  s->setRayQueryable(1);
  EXPECT_EQ(s->getRecord()->flags, before);
  EXPECT_TRUE(s->isExemptRoleB());
  s->setCollisionDisabled(1);
  EXPECT_TRUE(s->getRecord()->hasFlag(Flag::collisionDisabled));
  s->setCollisionDisabled(0);
  EXPECT_EQ(s->getRecord()->flags, before);
  world->destroyObject(s);
}

TEST_F(PhysicsHandleTest, CollisionGroupIsMaskedToEightBits) {
  KtPhysicsSphereGeometry* s = sphere(1.0f);
  ASSERT_EQ(s->setCollisionGroup(300), KtErr::kOk);
  // 300 is 256 + 44, and the low eight bits keep 44. The call still answers kOk, so the caller is
  // not told that the group changed.
  EXPECT_EQ(s->getRecord()->collisionGroup, 44);
  world->destroyObject(s);
}

TEST_F(PhysicsHandleTest, ContactCallbackAndBoundsAndRays) {
  KtPhysicsSphereGeometry* s = sphere(1.0f);
  int marker = 0;
  // The callback is handed back as a plain pointer, so the address of a local will do here. The
  // output for the user value may be null, as the third read shows.
  s->setContactCallback(&marker, 77);
  uintptr_t user = 0;
  EXPECT_EQ(s->getContactCallback(&user), &marker);
  EXPECT_EQ(user, 77u);
  EXPECT_EQ(s->getContactCallback(nullptr), &marker);
  KtVector4 lo, hi;
  // The bounds are computed for the transform passed in, before the sphere belongs to a body. They
  // reach 0.02 beyond the radius of 1, so x runs from 3.98 to 6.02.
  s->computeBounds(ktTranslation(5.0f, 0.0f, 0.0f), lo, hi);
  EXPECT_NEAR(lo.x, 5.0f - 1.02f, 1e-5f);
  EXPECT_NEAR(hi.x, 5.0f + 1.02f, 1e-5f);
  KtPhysicsRigidBodyDesc d;
  d.geometries[0] = s;
  d.geometryCount = 1;
  d.transform = ktTranslation(0.0f, 0.0f, 10.0f);
  d.hasTransform = 1;
  KtPhysicsRigidBody* h = world->createRigidBody(d);
  KtVector4 normal;
  float fraction = 0.0f;
  uint32_t surface = 99;
  EXPECT_EQ(s->castRay({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 20.0f, 1.0f}, normal, fraction, surface), 1);
  EXPECT_NEAR(normal.z, -1.0f, 1e-5f);
  // The sphere sits at z = 10 and is met near z = 9, about 9 / 20 = 0.45 along the ray. Half would
  // be its centre. The ray at x = 5 passes it by.
  EXPECT_LT(fraction, 0.5f);
  EXPECT_EQ(s->castRay({5.0f, 0.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 20.0f, 1.0f}, normal, fraction, surface), 0);
  EXPECT_EQ(s->getBody(), h);
  EXPECT_EQ(s->getFixedObject(), nullptr);
  world->destroyObject(h);
}

TEST_F(PhysicsHandleTest, ImpulseMovesOnlyDynamicBodies) {
  KtPhysicsRigidBodyDesc d = bodyDesc(1);
  KtPhysicsRigidBody* dynamic = world->createRigidBody(d);
  KtPhysicsRigidBodyDesc s = bodyDesc(1);
  s.motionType = kPhysicsBodyStatic;
  KtPhysicsRigidBody* fixedKind = world->createRigidBody(s);
  const KtVector4 impulse = {2.0f, 0.0f, 0.0f, 0.0f};
  dynamic->applyImpulse(&impulse);
  fixedKind->applyImpulse(&impulse);
  // A null impulse is ignored, so the velocity remains 2 / 1 = 2 from the impulse before.
  dynamic->applyImpulse(nullptr);
  KtVector4 v;
  dynamic->getLinearVelocity(v);
  EXPECT_FLOAT_EQ(v.x, 2.0f);
  fixedKind->getLinearVelocity(v);
  EXPECT_EQ(v.x, 0.0f);
  world->destroyObject(dynamic);
  world->destroyObject(fixedKind);
}

TEST_F(PhysicsHandleTest, OnlyOneMakesABodySimulated) {
  KtPhysicsRigidBody* h = world->createRigidBody(bodyDesc(0));
  EXPECT_FALSE(h->isSimulated());
  h->setSimulated(1);
  EXPECT_TRUE(h->isSimulated());
  EXPECT_EQ(simulation().simulationHeads[0], h->getRecord());
  // Being nonzero is not enough: 2 takes a simulated body out of the list again.
  h->setSimulated(2);
  EXPECT_FALSE(h->isSimulated());
  EXPECT_EQ(simulation().simulationHeads[0], nullptr);
  world->destroyObject(h);
}

TEST_F(PhysicsHandleTest, RecreatingABoxKeepsHandleAndUserData) {
  KtPhysicsGeometryDesc d;
  d.typeParams.vec[0] = {1.0f, 2.0f, 3.0f, 1.0f};
  KtPhysicsBoxGeometry* box = world->createBoxGeometry(d, nullptr);
  ASSERT_NE(box, nullptr);
  box->userData = 0x1234;
  const uint32_t used = geometriesInUse();
  d.typeParams.vec[0] = {4.0f, 5.0f, 6.0f, 1.0f};
  // Passing the existing handle rebuilds the box in place. Pointers held by the game stay valid,
  // and no further geometry is taken from the pool.
  EXPECT_EQ(world->createBoxGeometry(d, box), box);
  EXPECT_EQ(box->userData, 0x1234u);
  EXPECT_EQ(geometriesInUse(), used);
  EXPECT_EQ(box->getType(), kPhysicsGeometryBox);
  world->destroyObject(box);
}

TEST_F(PhysicsHandleTest, BodyStateThroughTheHandle) {
  KtPhysicsRigidBody* h = world->createRigidBody(bodyDesc(1));
  const KtMatrix4 at = ktTranslation(1.0f, 2.0f, 3.0f);
  h->setSecondaryTransform(at);
  h->setTransform(at, 1);
  KtMatrix4 out;
  h->getTransform(out);
  EXPECT_EQ(out.col[3].z, 3.0f);
  h->getPreviousTransform(out);
  EXPECT_EQ(out.col[3].y, 2.0f);
  KtVector4 p;
  h->getPreviousPosition(p);
  EXPECT_EQ(p.x, 1.0f);
  h->setAngularVelocity({0.0f, 1.0f, 0.0f, 0.0f});
  KtVector4 w;
  h->getAngularVelocity(w);
  EXPECT_EQ(w.y, 1.0f);
  h->setGravityScale(0.5f);
  EXPECT_EQ(h->getRecord()->gravityScale, 0.5f);
  h->setParamVectorA({1.0f, 2.0f, 3.0f, 0.0f});
  h->setParamVectorB({4.0f, 5.0f, 6.0f, 0.0f});
  EXPECT_EQ(h->getRecord()->drag[2], 3.0f);
  // The two vectors lie one after the other in the same array with only x, y and z stored: the
  // first fills 0 to 2, the second starts at 3.
  EXPECT_EQ(h->getRecord()->drag[3], 4.0f);
  h->getRecord()->force = {1.0f, 0.0f, 0.0f, 0.0f};
  // Force and flag are set by hand because clearAccumulators must reset both; a flag left behind
  // would announce a force that is gone.
  h->getRecord()->stateFlags |= KtPhysicsBodyStateFlags::forceApplied;
  h->clearAccumulators();
  EXPECT_EQ(h->getRecord()->force.x, 0.0f);
  EXPECT_FALSE(h->getRecord()->hasState(KtPhysicsBodyStateFlags::forceApplied));
  h->setGeometriesBit6(1);
  EXPECT_TRUE(h->getFirstGeometry()->getRecord()->hasFlag(Flag::bit6));
  h->setGeometriesBit6(0);
  EXPECT_FALSE(h->getFirstGeometry()->getRecord()->hasFlag(Flag::bit6));
  h->updateBroadphase();
  // The body stands at z = 3, so the lower bound is 3 - 0.25 - 0.02 = 2.73.
  EXPECT_NEAR(h->getFirstGeometry()->getRecord()->boundsMin.z, 3.0f - 0.27f, 1e-5f);
  world->destroyObject(h);
}

class CountingListener : public KtIPhysicsBodyStepListener {
public:
  void onBodyStepped(KtPhysicsRigidBody* body) override {
    ++calls;
    last = body;
  }
  int calls = 0;
  KtPhysicsRigidBody* last = nullptr;
};

TEST_F(PhysicsHandleTest, ListenersOfSimulatedBodiesAreTold) {
  KtPhysicsRigidBodyDesc d = bodyDesc(0);
  d.startSimulated = 1;
  KtPhysicsRigidBody* heard = world->createRigidBody(d);
  KtPhysicsRigidBody* quiet = world->createRigidBody(d);
  KtPhysicsRigidBody* asleep = world->createRigidBody(bodyDesc(0));
  CountingListener listener;
  heard->motionListener = &listener;
  // This body has the listener but is not simulated. A count of 1 below proves that it was passed
  // over, as was the simulated body without a listener.
  asleep->motionListener = &listener;
  world->notifyBodyListeners();
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(listener.last, heard);
  // New bodies go to the front of the list, so the one created earlier comes next.
  EXPECT_EQ(quiet->getNextBody(), heard);
  world->destroyObject(heard);
  world->destroyObject(quiet);
  world->destroyObject(asleep);
}

TEST_F(PhysicsHandleTest, TheWorldEndsBodiesLeftBehind) {
  KtPhysicsRigidBodyDesc d = bodyDesc(3);
  d.startSimulated = 1;
  ASSERT_NE(world->createRigidBody(d), nullptr);
  ASSERT_NE(world->createRigidBody(bodyDesc(1)), nullptr);
  // One body is simulated and one is not, and neither handle was kept, so the world must find both
  // by itself.
  world.reset();  // the fixture then checks the heap
}

} // namespace
