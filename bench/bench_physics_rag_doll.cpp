// 20 ragdolls of 11 box parts falling on a box floor, 600 steps of 1/60 s, beside Bullet's
// discrete dynamics world with the same boxes joined by cone-twist and hinge constraints
// (15 solver iterations), both on one thread.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_rag_doll.h"
#include "physics/kt_physics_world.h"
#include "physics/solver/kt_physics_simulation.h"

#include "../tests/physics/kt_test_rag_doll.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// Each iteration of both rows builds a whole scene with the clock paused, times only the stepping
// loop, then pauses again to take the world down. shapeOf supplies the layout to both, so a doll
// starts in the same place in either engine. KovaRagDolls gets its scene from kovaScene, which
// writes each doll as XML and loads it through a reader, while RefRagDolls assembles the same
// chains directly from bodies and constraints. A change to a size, start offset or push has to be
// made on both sides, or the rows stop measuring the same fall.
constexpr int kDolls = 20;
constexpr int kParts = 11;
constexpr int kSteps = 600;
constexpr float kDt = 1.0f / 60.0f;
// Added to Bullet's half extents and also set as its margin, so the core inside the margin keeps
// the plain size: 0.15 + 0.02 less the margin of 0.02 is 0.15.
constexpr float kShell = 0.02f;

// Lays the dolls on a grid of five columns and four rows, 2 m apart and centred on the origin.
// Doll 7 is in column 2, row 1, so x = 2 * 2 - 4 = 0 and z = 2 * 1 - 3 = -1.
KtTestRagDollShape shapeOf(int d) {
  KtTestRagDollShape s;
  s.parts = kParts;
  s.x = 2.0f * static_cast<float>(d % 5) - 4.0f;
  s.z = 2.0f * static_cast<float>(d / 5) - 3.0f;
  return s;
}

struct KovaScene {
  std::unique_ptr<KtPhysicsWorld> world;
  std::vector<std::unique_ptr<KtPhysicsRagDoll>> dolls;
  // Runs before the members are destroyed, so each doll is unloaded while its world still exists.
  // On an early return from kovaScene this includes the doll whose load failed.
  ~KovaScene() {
    for (auto& d : dolls) (void)d->unload();
  }
};

std::unique_ptr<KovaScene> kovaScene() {
  auto scene = std::make_unique<KovaScene>();
  KtPhysicsWorldDesc desc;
  desc.heap = &KtMemorySystem::getDefault();
  desc.objectHeap = &KtMemorySystem::getDefault();
  scene->world = std::make_unique<KtPhysicsWorld>(desc);
  if (scene->world->init(desc) != KtErr::kOk) return nullptr;
  KtPhysicsGeometryDesc floor;
  floor.typeParams.vec[0] = {20, 0.5f, 20, 0};
  floor.rayQueryable = 1;
  KtPhysicsFixedObjectDesc f;
  f.geometries[0] = scene->world->createBoxGeometry(floor, nullptr);
  f.geometryCount = 1;
  f.hasTransform = 1;
  (void)scene->world->createFixedObject(f);  // the world ends it
  for (int d = 0; d < kDolls; ++d) {
    const std::string text = ktRagDollXml(shapeOf(d));
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    scene->dolls.push_back(std::make_unique<KtPhysicsRagDoll>(&KtMemorySystem::getDefault(), scene->world.get(), 0));
    if (scene->dolls.back()->load(reader, {0.1f * static_cast<float>(d % 3), 0.5f, 0, 0}) != KtErr::kOk) return nullptr;
    (void)scene->dolls.back()->setRayQueryable(1);  // loaded, so every part has a body
    scene->dolls.back()->getPart(5)->body->setLinearVelocity({1.0f, 0, 0.5f, 0});
  }
  return scene;
}

void KovaRagDolls(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<KovaScene> scene = kovaScene();
    if (scene == nullptr) {
      state.SkipWithError("scene not built");
      return;
    }
    KtPhysicsSimulation& sim = *scene->world->getSimulation();
    state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) (void)sim.runStep(kDt);
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}

void RefRagDolls(benchmark::State& state) {
  gDeactivationTime = 1.0f;
  for (auto _ : state) {
    state.PauseTiming();
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    auto world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->setGravity(btVector3(0, -9.81f, 0));
    world->getSolverInfo().m_numIterations = 15;
    btBoxShape floorShape(btVector3(20 + kShell, 0.5f + kShell, 20 + kShell));
    floorShape.setMargin(kShell);
    btRigidBody floor(0.0f, nullptr, &floorShape);
    world->addRigidBody(&floor);
    btBoxShape box(btVector3(0.15f + kShell, 0.2f + kShell, 0.15f + kShell));
    box.setMargin(kShell);
    // Density 1000 times the full box without its shell, 0.3 x 0.4 x 0.3 m, which gives 36 kg a
    // part.
    const float mass = 1000.0f * 0.3f * 0.4f * 0.3f;
    btVector3 inertia;
    box.calculateLocalInertia(mass, inertia);
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    for (int d = 0; d < kDolls; ++d) {
      const KtTestRagDollShape s = shapeOf(d);
      const float x = s.x + 0.1f * static_cast<float>(d % 3);
      for (int i = 0; i < kParts; ++i) {
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(x, s.y + 0.5f - 0.5f * static_cast<float>(i), s.z));
        motions.push_back(std::make_unique<btDefaultMotionState>(t));
        bodies.push_back(std::make_unique<btRigidBody>(mass, motions.back().get(), &box, inertia));
        // The ragdoll's own sleep rule: below 0.1 m/s and 0.1 rad/s for a second.
        bodies.back()->setSleepingThresholds(0.1f, 0.1f);
        world->addRigidBody(bodies.back().get());
        if (i == 5) bodies.back()->setLinearVelocity(btVector3(1.0f, 0, 0.5f));
        // The first part has no parent; without this, bodies[size - 2] would join it to the last
        // part of the previous doll, or index before the vector for doll 0.
        if (i == 0) continue;
        btRigidBody& parent = *bodies[bodies.size() - 2];
        btRigidBody& child = *bodies.back();
        // The joint halfway between the parts, its z axis down the chain.
        btTransform frameA;
        btTransform frameB;
        frameA.setIdentity();
        frameB.setIdentity();
        frameA.getBasis().setEulerZYX(btScalar(SIMD_HALF_PI), 0, 0);
        frameB.getBasis().setEulerZYX(btScalar(SIMD_HALF_PI), 0, 0);
        frameA.setOrigin(btVector3(0, -0.25f, 0));
        frameB.setOrigin(btVector3(0, 0.25f, 0));
        // Parts 2, 4, 6, 8 and 10 hang by hinges and the odd ones by cone-twists, five of each in
        // a doll.
        if (i % 2 == 0) {
          auto hinge = std::make_unique<btHingeConstraint>(parent, child, frameA, frameB);
          hinge->setLimit(-0.6f, 0.6f);
          joints.push_back(std::move(hinge));
        } else {
          auto cone = std::make_unique<btConeTwistConstraint>(parent, child, frameA, frameB);
          cone->setLimit(0.6f, 0.6f, 0.3f);
          joints.push_back(std::move(cone));
        }
        // The true turns off collision between the two bodies the joint links.
        world->addConstraint(joints.back().get(), true);
      }
    }
    state.ResumeTiming();
    // With zero substeps Bullet advances by exactly the time passed in, so each call is one step
    // of kDt and no remainder is carried over.
    for (int s = 0; s < kSteps; ++s) world->stepSimulation(kDt, 0, kDt);
    state.PauseTiming();
    // Joints leave the world first, while the bodies they refer to are still there, and the world
    // goes before the solver, broadphase and dispatcher it points to.
    for (auto& j : joints) world->removeConstraint(j.get());
    for (auto& b : bodies) world->removeRigidBody(b.get());
    world->removeRigidBody(&floor);
    world.reset();
    state.ResumeTiming();
  }
}
} // namespace

BENCHMARK(KovaRagDolls)->Name("Kova/RagDolls20x11Parts600Steps")->Unit(benchmark::kMillisecond);
BENCHMARK(RefRagDolls)->Name("Ref/RagDolls20x11Parts600Steps")->Unit(benchmark::kMillisecond);
