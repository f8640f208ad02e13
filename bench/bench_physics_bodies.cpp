// Per-body work of a world step for 256 spinning, dragged spheres under gravity: the force
// stage, the velocity update and integration with geometry transforms, beside Bullet's
// rigid bodies doing gravity, damping, velocity and transform integration.
#include "base/core/memory/kt_memory_system.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace {
// Both benchmarks read this count and kStep, so a change here moves the two sides together and
// their rows stay comparable.
constexpr int kBodies = 256;
constexpr float kStep = 1.0f / 60.0f;

// Gives neighbouring bodies different spins in a cycle of seven, from 0 to 0.6: i = 9 gives 0.2,
// and i = 7 starts again at 0. Both sides call it, so body i spins alike in each.
float spin(int i) { return 0.1f * static_cast<float>(i % 7); }

void KovaBodies(benchmark::State& state) {
  KtPhysicsWorldDesc desc;
  desc.heap = &KtMemorySystem::getDefault();
  desc.objectHeap = &KtMemorySystem::getDefault();
  KtPhysicsWorld world(desc);
  if (world.init(desc) != KtErr::kOk) {
    state.SkipWithError("no physics world");
    return;
  }
  // Borrowed pointers to the records of bodies the world made; they are used only while world is
  // in scope.
  std::vector<KtPhysicsSimBody*> bodies;
  for (int i = 0; i < kBodies; ++i) {
    KtPhysicsGeometryDesc g;
    g.typeParams.f[0] = 0.5f;
    g.massOrDensity = 1.0f;
    KtPhysicsRigidBodyDesc d;
    d.geometries[0] = world.createSphereGeometry(g);
    d.geometryCount = 1;
    d.startSimulated = 1;
    d.linearDrag = 0.01f;
    d.angularDrag = 0.01f;
    d.angularVelocity = {spin(i), 1.0f, -spin(i), 0.0f};
    // Spheres of radius 0.5 stand one unit apart along x, 100 units up. The world is never stepped
    // here, so they just fall, and each iteration goes on from the state the last one left.
    d.transform.col[3] = {static_cast<float>(i), 100.0f, 0.0f, 1.0f};
    d.hasTransform = 1;
    bodies.push_back(world.createRigidBody(d)->getRecord());
  }
  const KtVector4 gravity = world.getSimulation()->gravity;
  for (auto _ : state) {
    for (KtPhysicsSimBody* b : bodies) {
      KtPhysicsSimBody::applyWorldForces(b, kStep, gravity);
      // Reads the force left by applyWorldForces, so it has to follow that call and come before
      // clearForce. The velocity grows by force * inverseMass * kStep, and integrate then moves
      // the body with the new velocity.
      b->linearVelocity.x += b->force.x * b->inverseMass * kStep;
      b->linearVelocity.y += b->force.y * b->inverseMass * kStep;
      b->linearVelocity.z += b->force.z * b->inverseMass * kStep;
      KtPhysicsSimBody::clearForce(b);
      KtPhysicsSimBody::clearTorque(b);
      KtPhysicsSimBody::integrate(b, kStep, bodies[0], 1);
    }
    benchmark::DoNotOptimize(bodies[kBodies - 1]->comFrame);
  }
}

void RefBulletBodies(benchmark::State& state) {
  btSphereShape shape(0.5f);
  btVector3 inertia;
  // Fills in the diagonal inertia of a solid sphere, 0.4 * m * r * r: for mass 1 and radius 0.5
  // that is 0.1 on each axis. The construction info needs it, or the body would not turn under
  // torque.
  shape.calculateLocalInertia(1.0f, inertia);
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  for (int i = 0; i < kBodies; ++i) {
    btTransform start;
    start.setIdentity();
    start.setOrigin(btVector3(static_cast<float>(i), 100.0f, 0.0f));
    // The motion state is null, so the body takes its pose from m_startWorldTransform, set on the
    // next line. All bodies share one shape, which is declared before them and so outlives them.
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &shape, inertia);
    info.m_startWorldTransform = start;
    info.m_linearDamping = 0.01f;
    info.m_angularDamping = 0.01f;
    bodies.push_back(std::make_unique<btRigidBody>(info));
    // No dynamics world hands out gravity here, so each body gets its own; without this call
    // applyGravity would add nothing.
    bodies.back()->setGravity(btVector3(0.0f, -9.81f, 0.0f));
    bodies.back()->setAngularVelocity(btVector3(spin(i), 1.0f, -spin(i)));
  }
  for (auto _ : state) {
    for (auto& b : bodies) {
      btTransform predicted;
      // applyGravity only adds to the body's force total, which integrateVelocities then turns
      // into velocity. clearForces must end the round, or the next one would apply the old gravity
      // again on top of the new.
      b->applyGravity();
      b->integrateVelocities(kStep);
      b->applyDamping(kStep);
      b->predictIntegratedTransform(kStep, predicted);
      b->proceedToTransform(predicted);
      b->clearForces();
    }
    benchmark::DoNotOptimize(bodies[kBodies - 1]->getWorldTransform());
  }
}
} // namespace

BENCHMARK(KovaBodies)->Name("Kova/physics_integrate_256_bodies");
BENCHMARK(RefBulletBodies)->Name("Ref/physics_integrate_256_bodies");
