// The collision pass (broadphase and narrow phase) of 1,000 boxes in a pile on a floor, and
// 10^4 vertical rays into it, beside Bullet's collision world (dynamic-tree broadphase,
// default dispatcher, rayTest) on the same poses.
#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/thread/kt_thread.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "physics/solver/kt_physics_simulation.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {
// Every case reports what it found (contacts, or rays that hit) under one counter name: the
// CSV reporter that scripts/bench reads stops when rows have different counters.
constexpr int kBoxes = 1000;
// Each iteration casts this many rays, so a reported time is for the whole batch and not for one
// ray.
constexpr int kRays = 10000;
constexpr float kHalf = 0.5f;
// Used by the Bullet scene only: every half extent grows by it and the same amount becomes the
// margin. A box of half size 0.5 thus reaches 0.52, of which 0.02 is margin.
constexpr float kShell = 0.02f;

// A position and a turn about the y axis in radians; matrixOf and BulletScene each turn it into
// their own library's transform.
struct Pose {
  float x, y, z, angle;
};

// Ten layers of 10 x 10 boxes, each resting slightly into the one below, turned a little.
const std::vector<Pose>& poses() {
  // Built once, on the first call, from a fixed seed, so both scenes read the very same list and
  // every run repeats it.
  static const std::vector<Pose> p = [] {
    std::vector<Pose> out;
    std::mt19937 rng(53);
    std::uniform_real_distribution<float> jitter(-0.05f, 0.05f);
    for (int i = 0; i < kBoxes; ++i) {
      const int layer = i / 100;
      const int cell = i % 100;
      // Box 234 is in layer 2, cell 34: x is 4 * 1.02 - 5 = -0.92, y is 0.99 + 2 * 1.03 = 3.05 and
      // z is 3 * 1.02 - 5 = -1.94, with x and z shifted by up to 0.05. The angle stays within
      // 0.015. A braced list is evaluated left to right, so the three jitter draws keep their
      // order.
      out.push_back({static_cast<float>(cell % 10) * 1.02f - 5.0f + jitter(rng), 0.99f + static_cast<float>(layer) * 1.03f,
                     static_cast<float>(cell / 10) * 1.02f - 5.0f + jitter(rng), 0.3f * jitter(rng)});
    }
    return out;
  }();
  return p;
}

// Start points at height 20, above the top layer, which ends near 10.8. The square of side 12 is
// wider than the pile, so a start at x = 5.5 passes it and goes on to the floor, which extends to
// 20.
const std::vector<KtVector4>& rayStarts() {
  static const std::vector<KtVector4> r = [] {
    std::vector<KtVector4> out;
    std::mt19937 rng(54);
    std::uniform_real_distribution<float> u(-6.0f, 6.0f);
    for (int i = 0; i < kRays; ++i) out.push_back({u(rng), 20.0f, u(rng), 1.0f});
    return out;
  }();
  return r;
}

// Turns about y, with the columns as the rotated axes: at a quarter turn the x axis becomes (0, 0,
// -1). Column 1 is not written, so the default value of KtMatrix4 has to supply the y axis.
KtMatrix4 matrixOf(const Pose& p) {
  KtMatrix4 m;
  const float c = std::cos(p.angle);
  const float s = std::sin(p.angle);
  m.col[0] = {c, 0, -s, 0};
  m.col[2] = {s, 0, c, 0};
  m.col[3] = {p.x, p.y, p.z, 1};
  return m;
}

// A worker set "physics" served by n threads.
struct Workers {
  // Declared first so that it is destroyed last, after the tasks registered with it are gone.
  KtWorkerSet set{&KtMemorySystem::getDefault(), 65536};
  std::vector<std::unique_ptr<KtThread>> threads;
  std::vector<std::unique_ptr<KtWorkerThreadTask>> tasks;

  explicit Workers(int n) {
    for (int i = 0; i < n; ++i) {
      tasks.push_back(std::make_unique<KtWorkerThreadTask>("physics", &KtMemorySystem::getDefault(), 3, 0));
      threads.push_back(std::make_unique<KtThread>("physics", 0));
      set.addWorker(tasks.back().get());
      // Waiting for the start, with a limit, keeps thread start-up out of the timed passes. A task
      // that did not start is not waited for.
      if (tasks.back()->startOn(*threads.back()) == KtErr::kOk) (void)tasks.back()->waitStarted(5000);
    }
  }
  ~Workers() {
    tasks.clear();  // stopped and waited for before the threads are joined
    threads.clear();
  }
};

struct KovaScene {
  KtPhysicsWorldDesc desc;
  std::unique_ptr<KtPhysicsWorld> world;

  // Builds the world with the floor and all boxes ready for a pass. With workers null the
  // collision pass gets no worker set; otherwise the set has to outlive the scene.
  explicit KovaScene(KtWorkerSet* workers = nullptr) {
    desc.collisionWorkerSet = workers;
    desc.heap = &KtMemorySystem::getDefault();
    desc.objectHeap = &KtMemorySystem::getDefault();
    // The limits leave room for the 1,000 boxes and the floor: 1,001 geometries fit in 1,010.
    // Raising kBoxes moves these two along, but the pair and contact limits below are fixed
    // numbers and need their own check.
    desc.maxRigidBodies = kBoxes + 10;
    desc.maxSmallGeoms = kBoxes + 10;
    desc.maxBroadPhaseCollisions = 20000;
    desc.maxContacts = 40000;
    world = std::make_unique<KtPhysicsWorld>(desc);
    if (world->init(desc) != KtErr::kOk) return;
    KtPhysicsGeometryDesc floor;
    // Half extents of a slab centred on the origin, so its top lies at y = 0.5. The lowest boxes
    // have their undersides at 0.99 - 0.5 = 0.49, a little inside it.
    floor.typeParams.vec[0] = {20, 0.5f, 20, 0};
    floor.rayQueryable = 1;
    KtPhysicsFixedObjectDesc f;
    f.geometries[0] = world->createBoxGeometry(floor, nullptr);
    f.geometryCount = 1;
    f.hasTransform = 1;
    (void)world->createFixedObject(f);  // the world ends it
    for (const Pose& p : poses()) {
      KtPhysicsGeometryDesc g;
      g.typeParams.vec[0] = {kHalf, kHalf, kHalf, 0};
      g.massOrDensity = 1.0f;
      g.isDensity = 1;
      // Set on the boxes and the floor alike because KovaRays casts into this same scene.
      g.rayQueryable = 1;
      KtPhysicsRigidBodyDesc d;
      d.geometries[0] = world->createBoxGeometry(g, nullptr);
      d.geometryCount = 1;
      d.transform = matrixOf(p);
      d.hasTransform = 1;
      d.startSimulated = 1;
      (void)world->createRigidBody(d);  // the world ends it
    }
  }
};

struct BulletScene {
  // The order of these members matters: the dispatcher takes config, and the world takes the
  // dispatcher, broadphase and config, so each must exist before its user and be destroyed after
  // it.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  btBoxShape box{btVector3(kHalf + kShell, kHalf + kShell, kHalf + kShell)};
  btBoxShape floorShape{btVector3(20 + kShell, 0.5f + kShell, 20 + kShell)};
  std::vector<std::unique_ptr<btCollisionObject>> objects;

  BulletScene() {
    // Bullet counts a box's margin as part of its size, and setMargin keeps the outer size while
    // moving the core inwards. The outer half extent stays 0.52 and the core becomes 0.5.
    box.setMargin(kShell);
    floorShape.setMargin(kShell);
    auto floor = std::make_unique<btCollisionObject>();
    floor->setCollisionShape(&floorShape);
    // The world keeps a plain pointer while objects owns the floor. Moving the unique_ptr
    // afterwards does not move the object, so the world's pointer stays good.
    world.addCollisionObject(floor.get());
    objects.push_back(std::move(floor));
    for (const Pose& p : poses()) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(&box);
      btTransform t;
      t.setIdentity();
      t.setRotation(btQuaternion(btVector3(0, 1, 0), p.angle));
      t.setOrigin(btVector3(p.x, p.y, p.z));
      // The pose must be set before the object is added, because addCollisionObject computes the
      // broadphase bounds from it.
      o->setWorldTransform(t);
      world.addCollisionObject(o.get());
      objects.push_back(std::move(o));
    }
  }
  ~BulletScene() {
    // The world's own destructor walks the objects it still lists, and the objects vector is
    // destroyed before the world. Taking them out here leaves it nothing stale to visit.
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
};

void KovaCollisionPass(benchmark::State& state) {
  std::unique_ptr<Workers> workers;
  // Declared before the scene, so the threads are stopped only after the world that uses their set
  // has been destroyed.
  if (state.range(0) > 0) workers = std::make_unique<Workers>(static_cast<int>(state.range(0)));
  KovaScene scene(workers != nullptr ? &workers->set : nullptr);
  KtPhysicsCollisionSystem& c = *scene.world->getSimulation()->getCollisionSystem();
  uint32_t contacts = 0;
  for (auto _ : state) {
    // The stages run in the order of one collision pass: pairs first, then contacts, then the
    // collected list. The sum below reads that list, so it comes after waitForJobs, when no job
    // should still be adding contacts.
    c.updateBroadphase();
    c.collectContacts();
    KtPhysicsIsland* islands[4];
    (void)c.wakeAndCollect(islands, 4);  // nothing sleeps in the pile
    c.waitForJobs();
    // Reset in each iteration, so the counter reports the contacts of the last pass and not a
    // running total.
    contacts = 0;
    for (const KtPhysicsBroadphasePair* p = c.getCollectedPairs(); p != nullptr; p = p->collectedNext)
      contacts += p->contactCount;
    benchmark::DoNotOptimize(contacts);
  }
  state.counters["found"] = contacts;
}

void RefCollisionPass(benchmark::State& state) {
  BulletScene scene;
  int contacts = 0;
  for (auto _ : state) {
    // Refreshes the bounds, updates the overlapping pairs and runs the narrow phase. The manifolds
    // last from one call to the next, so every pass after the first starts with cached points.
    scene.world.performDiscreteCollisionDetection();
    contacts = 0;
    for (int i = 0; i < scene.dispatcher.getNumManifolds(); ++i)
      contacts += scene.dispatcher.getManifoldByIndexInternal(i)->getNumContacts();
    benchmark::DoNotOptimize(contacts);
  }
  state.counters["found"] = contacts;
}

void KovaRays(benchmark::State& state) {
  KovaScene scene;
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const KtVector4& s : rayStarts()) {
      // Fraction, normal and surface are new for each ray, so nothing from one ray can carry over
      // to the next. The ray drops 25 units, from 20 to -5, and ends below the floor's underside
      // at -0.5.
      float f = 1.0f;
      KtVector4 n;
      uint32_t surface = 0;
      hits += scene.world->castRay(s, {s.x, -5.0f, s.z, 1.0f}, 0, f, n, surface) != nullptr ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["found"] = hits;
}

void RefRays(benchmark::State& state) {
  BulletScene scene;
  // Nothing moves during this case, so the bounds are brought up to date once, outside the timing.
  scene.world.updateAabbs();
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const KtVector4& s : rayStarts()) {
      const btVector3 from(s.x, s.y, s.z);
      const btVector3 to(s.x, -5.0f, s.z);
      // The callback keeps the nearest fraction found so far and ignores hits beyond it, so
      // reusing one would let an earlier ray cut a later one short.
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      scene.world.rayTest(from, to, cb);
      hits += cb.hasHit() ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["found"] = hits;
}
} // namespace

// Arg(0) is what state.range(0) returns in KovaCollisionPass: zero builds no Workers and passes a
// null set.
BENCHMARK(KovaCollisionPass)->Name("Kova/CollisionPass1000Boxes")->Arg(0)->Unit(benchmark::kMillisecond);
// The pass on three physics workers: wall time.
BENCHMARK(KovaCollisionPass)->Name("Kova/CollisionPass1000BoxesWorkers")->Arg(3)->UseRealTime()->Unit(benchmark::kMillisecond);
// RefCollisionPass never reads state.range, so it is registered without an argument.
BENCHMARK(RefCollisionPass)->Name("Ref/CollisionPass1000Boxes")->Unit(benchmark::kMillisecond);
BENCHMARK(KovaRays)->Name("Kova/Rays10000")->Unit(benchmark::kMillisecond);
BENCHMARK(RefRays)->Name("Ref/Rays10000")->Unit(benchmark::kMillisecond);
