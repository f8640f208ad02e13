// Bodies from descriptions: mass properties from their geometries, the simulation's lists,
// teleporting, sweep hits and destruction.
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/kt_test_world.h"
#include "physics/shapes/kt_collision_sphere.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace {

using Body = KtPhysicsSimBody;
namespace State = KtPhysicsBodyStateFlags;

class SimBodyMassTest : public KtTestWorld {
protected:
  KtPhysicsSphereGeometry* massSphere(float radius, float mass, const KtMatrix4* local = nullptr, bool sensor = false) {
    KtPhysicsGeometryDesc g;
    g.typeParams.f[0] = radius;
    g.massOrDensity = mass;
    g.sensor = sensor ? 1 : 0;
    if (local != nullptr) {
      g.localTransform = *local;
      g.hasLocalTransform = 1;
    }
    return world->createSphereGeometry(g);
  }

  KtPhysicsRigidBody* bodyOf(std::initializer_list<KtPhysicsGeometry*> geometries, KtPhysicsRigidBodyDesc d = {}) {
    for (KtPhysicsGeometry* g : geometries) d.geometries[d.geometryCount++] = g;
    return world->createRigidBody(d);
  }

  // Bodies of a simulation list from head to tail.
  std::vector<Body*> listed(int index) {
    std::vector<Body*> out;
    for (Body* b = simulation().simulationHeads[index]; b != nullptr; b = b->nextInList) out.push_back(b);
    return out;
  }

  std::vector<Body*> parked() {
    std::vector<Body*> out;
    for (Body* b = simulation().parkedBodies; b != nullptr; b = b->nextParked) out.push_back(b);
    return out;
  }

  static void expectMatrixNear(const KtMatrix4& a, const KtMatrix4& b, float tolerance) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(a.col[c].x, b.col[c].x, tolerance) << "column " << c;
      EXPECT_NEAR(a.col[c].y, b.col[c].y, tolerance) << "column " << c;
      EXPECT_NEAR(a.col[c].z, b.col[c].z, tolerance) << "column " << c;
      EXPECT_NEAR(a.col[c].w, b.col[c].w, tolerance) << "column " << c;
    }
  }
};

TEST_F(SimBodyMassTest, OnlyTriggerGeometriesGiveUnitMassAndIdentityInertia) {
  KtPhysicsRigidBody* h = bodyOf({massSphere(1.0f, 5.0f, nullptr, true), massSphere(2.0f, 7.0f, nullptr, true)});
  Body* b = h->getRecord();
  EXPECT_EQ(b->mass, 1.0f);
  EXPECT_EQ(b->inverseMass, 1.0f);
  expectMatrixNear(b->localInertia, KtMatrix4(), 0.0f);
  EXPECT_EQ(b->centreOfMass.x, 0.0f);
  world->destroyObject(h);
}

TEST_F(SimBodyMassTest, OffsetSphereMovesTheCentreNotTheInertia) {
  const KtMatrix4 local = ktTranslation(1.0f, 2.0f, 0.0f);
  KtPhysicsSphereGeometry* s = massSphere(0.5f, 3.0f, &local);
  KtMatrix4 own;
  (void)s->sphere->computeInertia(3.0f, own);  // always 0
  KtPhysicsRigidBodyDesc d;
  d.transform = ktTranslation(10.0f, 0.0f, 0.0f);
  d.hasTransform = 1;
  KtPhysicsRigidBody* h = bodyOf({s}, d);
  Body* b = h->getRecord();
  EXPECT_FLOAT_EQ(b->mass, 3.0f);
  EXPECT_NEAR(b->centreOfMass.x, 1.0f, 1e-6f);
  EXPECT_NEAR(b->centreOfMass.y, 2.0f, 1e-6f);
  EXPECT_EQ(b->centreOfMass.w, 0.0f);
  expectMatrixNear(b->localInertia, own, 1e-5f);
  EXPECT_NEAR(b->comFrame.col[3].x, 11.0f, 1e-6f) << "reference origin + R x centre";
  EXPECT_NEAR(b->referenceFrame.col[3].x, 10.0f, 1e-6f);
  world->destroyObject(h);
}

TEST_F(SimBodyMassTest, OverrideWinsOnlyWithItsMarker) {
  KtPhysicsRigidBody* h = bodyOf({massSphere(0.5f, 2.0f), massSphere(0.5f, 2.0f)});
  Body* b = h->getRecord();
  b->centreOverride = {0.5f, 0.0f, -1.0f, kPhysicsCentreOverrideMarker};
  Body::computeMassProperties(b);
  EXPECT_EQ(b->centreOfMass.x, 0.5f);
  EXPECT_EQ(b->centreOfMass.z, -1.0f);
  EXPECT_EQ(b->centreOfMass.w, 0.0f);
  b->centreOverride.w = 1.0f;
  Body::computeMassProperties(b);
  EXPECT_EQ(b->centreOfMass.x, 0.0f);
  world->destroyObject(h);
}

TEST_F(SimBodyMassTest, SphereBlendEnds) {
  KtPhysicsRigidBodyDesc d;
  d.sphereBlend = 1.0f;
  d.sphereMass = 4.0f;
  d.sphereRadius = 0.5f;
  KtPhysicsRigidBody* full = bodyOf({massSphere(1.0f, 9.0f)}, d);
  EXPECT_FLOAT_EQ(full->getMass(), 4.0f);
  EXPECT_FLOAT_EQ(full->getRecord()->localInertia.col[1].y, 0.4f * 4.0f * 0.25f);
  EXPECT_FLOAT_EQ(full->getRecord()->localInertia.col[0].y, 0.0f);
  d.sphereBlend = 0.0f;
  KtPhysicsSphereGeometry* s = massSphere(1.0f, 9.0f);
  KtMatrix4 own;
  (void)s->sphere->computeInertia(9.0f, own);  // always 0
  KtPhysicsRigidBody* none = bodyOf({s}, d);
  EXPECT_FLOAT_EQ(none->getMass(), 9.0f);
  expectMatrixNear(none->getRecord()->localInertia, own, 0.0f);
  world->destroyObject(full);
  world->destroyObject(none);
}

TEST_F(SimBodyMassTest, StaticKindKeepsInfiniteMassEvenWithGivenMassAndNewGeometries) {
  KtPhysicsRigidBodyDesc d;
  d.hasMassProperties = 1;
  d.mass = 5.0f;
  d.motionType = kPhysicsBodyStatic;
  KtPhysicsRigidBody* h = bodyOf({massSphere(1.0f, 2.0f)}, d);
  EXPECT_EQ(h->getMass(), FLT_MAX);
  EXPECT_EQ(h->getRecord()->inverseMass, 0.0f);
  ASSERT_EQ(h->addGeometry(massSphere(1.0f, 3.0f), 1, 0), KtErr::kOk);
  EXPECT_EQ(h->getMass(), FLT_MAX);
  EXPECT_EQ(h->getRecord()->inverseMass, 0.0f);
  world->destroyObject(h);
}

TEST_F(SimBodyMassTest, GeometriesAttachLastFirstAndMassFollowsThem) {
  KtPhysicsSphereGeometry* a = massSphere(0.5f, 1.0f);
  KtPhysicsSphereGeometry* b = massSphere(0.5f, 2.0f);
  KtPhysicsRigidBody* h = bodyOf({a, b});
  EXPECT_EQ(h->getFirstGeometry(), b);
  EXPECT_EQ(b->getNext(), a);
  EXPECT_EQ(a->getBody(), h);
  EXPECT_TRUE(simulation().getCollisionSystem()->contains(a->getRecord()));
  EXPECT_FLOAT_EQ(h->getMass(), 3.0f);
  ASSERT_EQ(h->removeGeometry(b, 1), KtErr::kOk);
  EXPECT_FLOAT_EQ(h->getMass(), 1.0f);
  EXPECT_EQ(b->getBody(), nullptr);
  EXPECT_EQ(h->removeGeometry(b, 1), KtErr::kInvalid) << "no longer this body's";
  world->destroyObject(b);
  world->destroyObject(a);  // a geometry that ends leaves its body
  EXPECT_EQ(h->getFirstGeometry(), nullptr);
  EXPECT_EQ(h->getMass(), 1.0f);
  world->destroyObject(h);
}

TEST_F(SimBodyMassTest, BadMassPropertiesAreRefusedAndChangeNothing) {
  KtPhysicsRigidBody* h = bodyOf({massSphere(0.5f, 2.0f)});
  const Body before = *h->getRecord();
  KtMatrix4 singular;
  singular.col[2] = {0.0f, 0.0f, 0.0f, 0.0f};
  struct {
    float mass;
    const KtMatrix4* inertia;
  } cases[] = {{0.0f, &before.localInertia}, {-1.0f, &before.localInertia}, {2.0f, &singular}};
  for (const auto& c : cases) {
    KtCaptureLog log;
    EXPECT_EQ(h->setMassProperties(c.mass, *c.inertia), KtErr::kInvalid);
    EXPECT_TRUE(log.contains("refused"));
    EXPECT_EQ(h->getMass(), before.mass);
    EXPECT_EQ(h->getRecord()->localInverseInertia.col[2].z, before.localInverseInertia.col[2].z);
  }
  KtMatrix4 inertia;
  inertia.col[0].x = 2.0f;
  ASSERT_EQ(h->setMassProperties(4.0f, inertia), KtErr::kOk);
  EXPECT_EQ(h->getMass(), 4.0f);
  EXPECT_EQ(h->getRecord()->inverseMass, 0.25f);
  EXPECT_FLOAT_EQ(h->getRecord()->localInverseInertia.col[0].x, 0.5f);
  world->destroyObject(h);
}

TEST_F(SimBodyMassTest, ParkedAndSimulationLists) {
  KtPhysicsRigidBodyDesc d;
  d.startSimulated = 1;
  KtPhysicsRigidBody* a = bodyOf({}, d);
  KtPhysicsRigidBody* b = bodyOf({}, d);
  KtPhysicsRigidBody* c = bodyOf({}, d);
  Body* ra = a->getRecord();
  Body* rb = b->getRecord();
  Body* rc = c->getRecord();
  EXPECT_EQ(listed(0), (std::vector<Body*>{rc, rb, ra}));
  EXPECT_EQ(simulation().simulationTails[0], ra);
  Body::moveToList(rb, -2);
  EXPECT_EQ(listed(0), (std::vector<Body*>{rc, ra}));
  EXPECT_EQ(parked(), std::vector<Body*>{rb});
  EXPECT_TRUE(rb->hasState(State::parked));
  Body::moveToList(rb, -1);
  EXPECT_EQ(parked(), std::vector<Body*>{rb}) << "a parked body stays parked";
  Body::moveToList(rb, 1);
  EXPECT_TRUE(parked().empty());
  EXPECT_FALSE(rb->hasState(State::parked));
  EXPECT_EQ(listed(1), std::vector<Body*>{rb});
  EXPECT_EQ(simulation().simulationTails[1], rb);
  Body::moveToList(ra, 7);
  EXPECT_EQ(ra->listIndex, 0) << "an unknown index is ignored";
  Body::moveToList(ra, -1);
  EXPECT_EQ(listed(0), std::vector<Body*>{rc});
  EXPECT_EQ(simulation().simulationTails[0], rc);
  world->destroyObject(a);
  world->destroyObject(b);
  world->destroyObject(c);
  EXPECT_EQ(simulation().allBodies, nullptr);
}

TEST_F(SimBodyMassTest, DestroyingAParkedBodyLeavesEveryListWhole) {
  KtPhysicsRigidBodyDesc d;
  d.startSimulated = 1;
  KtPhysicsRigidBody* a = bodyOf({}, d);
  KtPhysicsRigidBody* b = bodyOf({}, d);
  KtPhysicsRigidBody* c = bodyOf({}, d);
  Body::moveToList(b->getRecord(), -2);
  Body::moveToList(c->getRecord(), -2);
  world->destroyObject(c);
  EXPECT_EQ(parked(), std::vector<Body*>{b->getRecord()});
  EXPECT_EQ(listed(0), std::vector<Body*>{a->getRecord()});
  EXPECT_EQ(simulation().simulationTails[0], a->getRecord());
  world->destroyObject(a);
  EXPECT_TRUE(listed(0).empty());
  EXPECT_EQ(simulation().simulationTails[0], nullptr);
  world->destroyObject(b);
  EXPECT_TRUE(parked().empty());
}

TEST_F(SimBodyMassTest, MarksComeAndGo) {
  KtPhysicsRigidBody* a = bodyOf({});
  KtPhysicsRigidBody* b = bodyOf({});
  Body::mark(a->getRecord());
  Body::mark(b->getRecord());
  Body::mark(b->getRecord());
  EXPECT_EQ(simulation().markedBodies, b->getRecord());
  EXPECT_EQ(b->getRecord()->nextMarked, a->getRecord());
  world->destroyObject(b);  // unmarks first
  EXPECT_EQ(simulation().markedBodies, a->getRecord());
  world->clearMarkedBodies();
  EXPECT_EQ(simulation().markedBodies, nullptr);
  EXPECT_FALSE(a->getRecord()->hasState(State::marked));
  world->destroyObject(a);
}

TEST_F(SimBodyMassTest, TeleportingASleepingBodyWithoutWakeLeavesItAsleep) {
  const KtMatrix4 local = ktTranslation(0.0f, 1.0f, 0.0f);
  KtPhysicsRigidBody* h = bodyOf({massSphere(0.5f, 1.0f, &local)});
  Body* b = h->getRecord();
  b->linearVelocity = {1.0f, 0.0f, 0.0f, 0.0f};
  const KtMatrix4 target = ktTranslation(5.0f, 0.0f, 0.0f);
  h->setTransform(target, 0);
  EXPECT_EQ(b->listIndex, -1);
  EXPECT_FALSE(h->isSimulated());
  EXPECT_EQ(b->linearVelocity.x, 1.0f) << "velocities are not touched";
  EXPECT_EQ(b->comFrame.col[3].x, 5.0f);
  EXPECT_EQ(b->comFrame.col[3].y, 1.0f);
  KtMatrix4 geometryAt;
  h->getFirstGeometry()->getTransform(geometryAt);
  EXPECT_EQ(geometryAt.col[3].y, 1.0f);
  EXPECT_EQ(geometryAt.col[3].x, 5.0f);
  h->setTransform(target, 1);
  EXPECT_TRUE(h->isSimulated());
  EXPECT_EQ(b->linearVelocity.x, 0.0f) << "woken with zero velocities";
  world->destroyObject(h);
}

TEST_F(SimBodyMassTest, TheNearerSweepHitIsKept) {
  KtPhysicsRigidBodyDesc d;
  d.startSimulated = 1;
  KtPhysicsRigidBody* h = bodyOf({massSphere(0.5f, 1.0f)}, d);
  Body* b = h->getRecord();
  b->linearVelocity = {60.0f, 0.0f, 0.0f, 0.0f};
  Body::integrate(b, 1.0f / 60.0f, nullptr, 1);  // from x 0 to x 1
  Body* hits = nullptr;
  Body::recordSweepHit(b, &hits, {0.8f, 0.0f, 0.0f, 1.0f});
  Body::recordSweepHit(b, &hits, {0.3f, 0.0f, 0.0f, 1.0f});
  Body::recordSweepHit(b, &hits, {0.6f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(hits, b);
  EXPECT_EQ(b->nextSweepHit, nullptr) << "listed once";
  EXPECT_EQ(b->sweepHit.x, 0.3f);
  Body::resolveSweepHit(b, &hits);
  EXPECT_EQ(hits, nullptr);
  EXPECT_FLOAT_EQ(b->comFrame.col[3].x, 0.3f);
  EXPECT_FLOAT_EQ(b->sweepCorrection.x, -0.7f);
  EXPECT_FLOAT_EQ(b->referenceFrame.col[3].x, 0.3f);
  EXPECT_EQ(b->sweepHitFlag, 0u);
  world->destroyObject(h);
}

TEST_F(SimBodyMassTest, ShiftInertiaIsTheParallelAxisRule) {
  KtMatrix4 inertia;
  KtVector4 centre = {0.0f, 0.0f, 0.0f, 1.0f};
  Body::shiftInertia(2.0f, centre, inertia, {0.0f, 3.0f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(inertia.col[0].x, 1.0f + 18.0f);
  EXPECT_FLOAT_EQ(inertia.col[1].y, 1.0f);
  EXPECT_FLOAT_EQ(inertia.col[2].z, 1.0f + 18.0f);
  EXPECT_EQ(centre.y, 3.0f);
  EXPECT_EQ(centre.w, 1.0f);
  Body::shiftInertia(2.0f, centre, inertia, {0.0f, -3.0f, 0.0f, 0.0f});
  expectMatrixNear(inertia, KtMatrix4(), 1e-5f);
}

} // namespace
