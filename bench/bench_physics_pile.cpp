// 1,000 boxes dropped into a pile on a box floor, 120 steps of 1/60 s per run through the
// world's step, its stages and finishStep, beside Bullet's discrete dynamics world with 15 solver iterations, both on
// one thread, and the step on three physics workers (wall time); then a mixed pile of boxes, capsules,
// cylinders and convex hulls beside Bullet's matching shapes.
#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/thread/kt_thread.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "physics/shapes/kt_collision_convex_hull.h"
#include "physics/solver/kt_physics_simulation.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr int kBoxes = 1000;
// One benchmark iteration covers all these steps, two seconds of simulated time, so it takes in
// the fall and the impacts as well as the resting pile.
constexpr int kSteps = 120;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kShell = 0.02f;

struct Pose {
  float x, y, z, angle;
};

// Box 234 gets x = 4 * 1.1 - 5 + 0.03 = -0.57, y = 1.2 + 2 * 1.2 = 3.6, z = 3 * 1.1 - 5 = -1.7 and
// an angle of 0.4. Unit boxes 1.2 apart in height start with a gap of 0.2. No random numbers are
// used, so both sides start from the same pile.
Pose poseOf(int i) {
  return {static_cast<float>(i % 10) * 1.1f - 5.0f + 0.01f * static_cast<float>(i % 7),
          1.2f + 1.2f * static_cast<float>(i / 100), static_cast<float>((i / 10) % 10) * 1.1f - 5.0f,
          0.1f * static_cast<float>(i % 5)};
}

struct Workers {
  // Has to outlive the tasks added to it, hence its place as the first member.
  KtWorkerSet set{&KtMemorySystem::getDefault(), 65536};
  std::vector<std::unique_ptr<KtThread>> threads;
  std::vector<std::unique_ptr<KtWorkerThreadTask>> tasks;
  explicit Workers(int n) {
    for (int i = 0; i < n; ++i) {
      tasks.push_back(std::make_unique<KtWorkerThreadTask>("physics", &KtMemorySystem::getDefault(), 3, 0));
      threads.push_back(std::make_unique<KtThread>("physics", 0));
      set.addWorker(tasks.back().get());
      // The wait keeps thread start-up from overlapping the first timed steps.
      if (tasks.back()->startOn(*threads.back()) == KtErr::kOk) (void)tasks.back()->waitStarted(5000);
    }
  }
  ~Workers() {
    tasks.clear();  // stopped and waited for before the threads are joined
    threads.clear();
  }
};

// An eight-sided prism, radius 0.45 and half height 0.4: the hull of the mixed pile.
std::vector<KtVector4> prismPoints() {
  std::vector<KtVector4> p;
  for (int k = 0; k < 8; ++k) {
    const float a = 0.7853982f * static_cast<float>(k);
    p.push_back({0.45f * std::cos(a), 0.4f, 0.45f * std::sin(a), 1});
    p.push_back({0.45f * std::cos(a), -0.4f, 0.45f * std::sin(a), 1});
  }
  return p;
}

const std::vector<uint32_t>& prismBlock() {
  static const std::vector<uint32_t> block = [] {
    const std::vector<KtVector4> p = prismPoints();
    std::vector<uint32_t> tris;
    // Even indices are top points and odd ones bottom points. Each cap is a fan of six triangles
    // around its first point: k = 1 gives 0, 2, 4 on top and 1, 5, 3 below. The bottom runs the
    // other way round so that both caps are wound alike as seen from outside.
    for (uint32_t k = 1; k + 1 < 8; ++k) tris.insert(tris.end(), {0, 2 * k, 2 * k + 2, 1, 2 * k + 3, 2 * k + 1});
    for (uint32_t k = 0; k < 8; ++k) {
      // Wraps the last side back to the first point: k = 7 gives j = 0 and the triangles 14, 15, 0
      // and 0, 15, 1. Sixteen side triangles and twelve in the caps make 28.
      const uint32_t j = (k + 1) % 8;
      tris.insert(tris.end(), {2 * k, 2 * k + 1, 2 * j, 2 * j, 2 * k + 1, 2 * j + 1});
    }
    const uint32_t size = KtConvexHullData::getBuildSize(16, static_cast<uint32_t>(tris.size() / 3));
    // size is in bytes and the vector holds 4-byte words; the four spare words give the build some
    // slack and are trimmed below. After a failed build, the clear and resize leave a block of
    // zeros of the same length.
    std::vector<uint32_t> words(size / 4 + 4);
    if (KtConvexHullData::build(words.data(), size, p.data(), 16, tris.data(), static_cast<uint32_t>(tris.size() / 3)) !=
        KtErr::kOk)
      words.clear();
    words.resize(size / 4);
    return words;
  }();
  return block;
}

// mixed: boxes, capsules, cylinders and hulls in turn.
std::unique_ptr<KtPhysicsWorld> kovaPile(KtWorkerSet* workers, bool mixed,
                                         std::vector<std::vector<uint32_t>>& hullBlocks) {
  KtPhysicsWorldDesc desc;
  desc.heap = &KtMemorySystem::getDefault();
  desc.objectHeap = &KtMemorySystem::getDefault();
  desc.maxRigidBodies = kBoxes + 8;
  desc.maxSmallGeoms = kBoxes + 8;
  // Touching bodies can join into one island, so this limit has to exceed the whole pile of 1,000
  // and not just a typical group.
  desc.maxBodiesInIsland = 2048;
  desc.maxConstraintsInIsland = 20000;
  desc.solverCount3 = 60000;
  desc.maxBroadPhaseCollisions = 30000;
  desc.maxContacts = 90000;
  // The same set serves the collision stage and both simulation slots, so a null argument leaves
  // all three without workers.
  desc.collisionWorkerSet = workers;
  desc.simulationWorkerSets[0] = workers;
  desc.simulationWorkerSets[1] = workers;
  auto world = std::make_unique<KtPhysicsWorld>(desc);
  if (world->init(desc) != KtErr::kOk) return nullptr;
  KtPhysicsGeometryDesc floor;
  floor.typeParams.vec[0] = {20, 0.5f, 20, 0};
  floor.rayQueryable = 1;
  KtPhysicsFixedObjectDesc f;
  f.geometries[0] = world->createBoxGeometry(floor, nullptr);
  f.geometryCount = 1;
  f.hasTransform = 1;
  (void)world->createFixedObject(f);  // the world ends it
  for (int i = 0; i < kBoxes; ++i) {
    const Pose p = poseOf(i);
    KtPhysicsGeometryDesc g;
    g.massOrDensity = 1.0f;
    g.isDensity = 1;
    g.rayQueryable = 1;
    KtPhysicsRigidBodyDesc d;
    // A layer holds 100 boxes, a multiple of four, so each grid cell has the same kind in every
    // layer: cell 1 is a column of capsules. Each kind appears 250 times.
    const int kind = mixed ? i % 4 : 0;
    if (kind == 0) {
      g.typeParams.vec[0] = {0.5f, 0.5f, 0.5f, 0};
      d.geometries[0] = world->createBoxGeometry(g, nullptr);
    } else if (kind == 1) {
      // Radius first, then half the length between the end centres; the Bullet capsule gets the
      // full 0.6 for this 0.3.
      g.typeParams.f[0] = 0.4f;
      g.typeParams.f[1] = 0.3f;
      d.geometries[0] = world->createCapsuleGeometry(g);
    } else if (kind == 2) {
      g.typeParams.f[0] = 0.45f;
      g.typeParams.f[1] = 0.45f;
      d.geometries[0] = world->createCylinderGeometry(g);
    } else {
      // Each hull gets its own copy: creation orients a block in place.
      g.typeParams.p[0] = hullBlocks.emplace_back(prismBlock()).data();
      // The length in bytes, four for each word. hullBlocks may grow while the world is being
      // built, but that moves only the vector objects and not their buffers, so pointers handed
      // out earlier stay good.
      g.typeParams.u[2] = static_cast<uint32_t>(4 * prismBlock().size());
      g.massOrDensity = 0.6f;  // run-time hull blocks carry volume 1: about the prism's mass
      d.geometries[0] = world->createConvexHullGeometry(g);
    }
    d.geometryCount = 1;
    const float c = std::cos(p.angle);
    const float s = std::sin(p.angle);
    d.transform.col[0] = {c, 0, -s, 0};
    d.transform.col[2] = {s, 0, c, 0};
    d.transform.col[3] = {p.x, p.y, p.z, 1};
    d.hasTransform = 1;
    d.startSimulated = 1;
    (void)world->createRigidBody(d);  // the world ends it
  }
  return world;
}

void runKovaPile(benchmark::State& state, bool mixed) {
  std::unique_ptr<Workers> workers;
  if (state.range(0) > 0) workers = std::make_unique<Workers>(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Every iteration needs a new world, since a pile that has already fallen would be different
    // work. Building it is kept off the clock.
    state.PauseTiming();
    std::vector<std::vector<uint32_t>> hullBlocks;  // outlive the world that reads them
    std::unique_ptr<KtPhysicsWorld> world = kovaPile(workers != nullptr ? &workers->set : nullptr, mixed, hullBlocks);
    state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) {
      // One full step is step, then five advanceStep calls, then finishStep, in this order; the
      // next step must not begin before finishStep has ended the current one.
      world->step(kDt);
      for (int stage = 0; stage < 5; ++stage) world->advanceStep();
      world->finishStep();
    }
    state.PauseTiming();
    // Destroys the world while timing is paused and hullBlocks is still alive. Timing has to run
    // again before the iteration ends, because the next one begins by pausing it.
    world.reset();
    state.ResumeTiming();
  }
}

void KovaPile(benchmark::State& state) { runKovaPile(state, false); }
void KovaPileMixed(benchmark::State& state) { runKovaPile(state, true); }

void runRefPile(benchmark::State& state, bool mixed) {
  for (auto _ : state) {
    state.PauseTiming();
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Held by pointer so that it can be destroyed by hand below, with the clock stopped and the
    // solver, broadphase and dispatcher it uses still alive.
    auto world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->setGravity(btVector3(0, -9.81f, 0));
    world->getSolverInfo().m_numIterations = 15;
    btBoxShape floorShape(btVector3(20 + kShell, 0.5f + kShell, 20 + kShell));
    btBoxShape box(btVector3(0.5f + kShell, 0.5f + kShell, 0.5f + kShell));
    btCapsuleShape capsule(0.4f + kShell, 0.6f);
    btCylinderShape cylinder(btVector3(0.45f + kShell, 0.45f + kShell, 0.45f + kShell));
    btConvexHullShape hull;
    // The false skips the bounds update for each point, and a single recalcLocalAabb follows the
    // last one. Bullet adds a hull's margin outside its points, so these are not grown by kShell
    // as the other shapes are.
    for (const KtVector4& p : prismPoints()) hull.addPoint(btVector3(p.x, p.y, p.z), false);
    hull.recalcLocalAabb();
    hull.setMargin(kShell);
    floorShape.setMargin(kShell);
    box.setMargin(kShell);
    cylinder.setMargin(kShell);
    // Mass zero makes the body static, and with no motion state it sits at the identity transform,
    // its top at y = 0.52 with the shell.
    btRigidBody floor(0.0f, nullptr, &floorShape);
    world->addRigidBody(&floor);
    // The same masses as the densities give on the other side.
    const float r = 0.4f + kShell;
    // Volumes with the shell included, at density 1: the box is 1.04 cubed, about 1.125, the
    // capsule about 0.643 and the cylinder about 0.652. The hull's 0.6 matches the density set for
    // it in kovaPile.
    const float masses[4] = {1.04f * 1.04f * 1.04f, 3.14159265f * r * r * 0.6f + 4.18879f * r * r * r,
                             3.14159265f * 0.47f * 0.47f * 0.94f, 0.6f};
    // Must keep the order of the kinds in kovaPile and of masses, as one index picks from all of
    // them.
    btCollisionShape* shapes[4] = {&box, &capsule, &cylinder, &hull};
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < kBoxes; ++i) {
      const Pose p = poseOf(i);
      const int kind = mixed ? i % 4 : 0;
      btVector3 inertia;
      shapes[kind]->calculateLocalInertia(masses[kind], inertia);
      btTransform t;
      t.setIdentity();
      t.setRotation(btQuaternion(btVector3(0, 1, 0), p.angle));
      t.setOrigin(btVector3(p.x, p.y, p.z));
      // The body reads its starting pose from the motion state and keeps a plain pointer to it, so
      // motions is declared before bodies and outlives them.
      motions.push_back(std::make_unique<btDefaultMotionState>(t));
      bodies.push_back(std::make_unique<btRigidBody>(masses[kind], motions.back().get(), shapes[kind], inertia));
      world->addRigidBody(bodies.back().get());
    }
    state.ResumeTiming();
    // Zero substeps selects Bullet's variable step: each call makes exactly one step of kDt, with
    // no leftover time carried over. That gives 120 solver runs, as on the other side.
    for (int s = 0; s < kSteps; ++s) world->stepSimulation(kDt, 0, kDt);
    state.PauseTiming();
    // The world holds plain pointers to the bodies, so they are taken out before it is destroyed.
    for (auto& b : bodies) world->removeRigidBody(b.get());
    world->removeRigidBody(&floor);
    world.reset();
    state.ResumeTiming();
  }
}
void RefPile(benchmark::State& state) { runRefPile(state, false); }
void RefPileMixed(benchmark::State& state) { runRefPile(state, true); }
} // namespace

BENCHMARK(KovaPile)->Name("Kova/Pile1000Boxes120Steps")->Arg(0)->Unit(benchmark::kMillisecond);
// Wall time is needed here: by default the benchmark times the CPU use of the calling thread,
// which would leave out the work done by the three workers.
BENCHMARK(KovaPile)->Name("Kova/Pile1000Boxes120StepsWorkers")->Arg(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RefPile)->Name("Ref/Pile1000Boxes120Steps")->Unit(benchmark::kMillisecond);
// The mixed pile is registered only without workers, so it compares with the Bullet row on one
// thread.
BENCHMARK(KovaPileMixed)->Name("Kova/Pile1000Mixed120Steps")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(RefPileMixed)->Name("Ref/Pile1000Mixed120Steps")->Unit(benchmark::kMillisecond);
