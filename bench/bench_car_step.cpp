// Eight simulated cars on a floor, 60 frames of 1/60 s per run: the car list's step (wheel
// rays, pedals and gearbox, engine, one-millisecond drivetrain sub-steps) and the world step,
// beside Bullet's raycast vehicles doing their wheel rays, suspension and friction in its
// world step; both on one thread, and the cars on three "handling" workers (wall time).
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/thread/kt_thread.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "physics/kt_physics_material_library.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "physics/vehicle/kt_car_simulation.h"
#include "physics/vehicle/kt_handling_parameter_set.h"
#include "physics/vehicle/kt_surface_mechanics.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {
// Each benchmark builds its scene once, before the timed loop, and every iteration replays the
// same 60 frames of scripted input from wherever the previous iteration left the cars. throttleOf
// and steeringOf drive both scenes, and both place the cars on the same grid, so the two sides get
// the same input pattern. KovaScene steps the car list and then the world in each frame, while
// BulletScene registers its vehicles with the world and lets one stepSimulation call do
// everything. Workers supplies the optional worker set for KtCarList::stepAll; a null set is the
// one-thread case.
constexpr int kCars = 8;
constexpr int kFrames = 60;
constexpr float kDt = 1.0f / 60.0f;

// The integer division moves each car to the next of four levels every 30 frames: car 2 at frame
// 30 gives (2 + 1) % 4 = 3, so 0.45, and car 3 gives 0, so 0.3.
float throttleOf(int car, int frame) { return 0.3f + 0.05f * static_cast<float>((car + frame / 30) % 4); }
// Swings within ±0.5, each car one radian ahead of the one before. Sixty frames cover about 3
// radians, so the value jumps back when the next iteration starts at frame 0.
float steeringOf(int car, int frame) { return 0.5f * std::sin(0.05f * static_cast<float>(frame) + static_cast<float>(car)); }

// Task i runs on thread i. The set is declared first, so it is destroyed after both vectors.
struct Workers {
  KtWorkerSet set{&KtMemorySystem::getDefault(), 65536};
  std::vector<std::unique_ptr<KtThread>> threads;
  std::vector<std::unique_ptr<KtWorkerThreadTask>> tasks;
  explicit Workers(int n) {
    for (int i = 0; i < n; ++i) {
      tasks.push_back(std::make_unique<KtWorkerThreadTask>("handling", &KtMemorySystem::getDefault(), 3, 0));
      threads.push_back(std::make_unique<KtThread>("handling", 0));
      set.addWorker(tasks.back().get());
      // Waiting here keeps thread start-up out of the timed loop; a task that could not be started
      // is not waited for.
      if (tasks.back()->startOn(*threads.back()) == KtErr::kOk) (void)tasks.back()->waitStarted(5000);
    }
  }
  ~Workers() {
    tasks.clear();  // stopped and waited for before the threads are joined
    threads.clear();
  }
};

// Raw storage in which a car is constructed in place. The alignment also rounds the size up to a
// multiple of 128, so every element of the array stays aligned, and create is told this rounded
// size.
struct alignas(128) CarBlock {
  unsigned char bytes[sizeof(KtCarSimulation)];
};

// The constructor cannot return an error, so it leaves early on failure with the car list empty;
// KovaCars finds out by counting the cars.
struct KovaScene {
  KovaScene() {
    KtIAllocPool* heap = &KtMemorySystem::getDefault();
    desc.heap = heap;
    desc.objectHeap = heap;
    world = std::make_unique<KtPhysicsWorld>(desc);
    if (world->init(desc) != KtErr::kOk) return;
    library = std::make_unique<KtPhysicsMaterialLibrary>(heap, world.get(), 1);
    // Registered before load, so that the reader for the mechanics data is in place when the
    // materials are parsed. The slot is needed again below to find the data's offset.
    const int32_t slot = library->registerExtension(KtSurfaceMechanics::kBlockSize, KtSurfaceMechanics::read, 0);
    const std::string text = "<MATERIALS><MATERIAL name=\"TARM\"><MECHANICS name=\"tarmac\"/></MATERIAL></MATERIALS>";
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, heap, 4096);
    KtXmlDocument document(heap, reader, 4096);
    (void)library->load(document.getRootElement());
    KtPhysicsGeometryDesc g;
    g.typeParams.vec[0] = {200.0f, 0.5f, 200.0f, 1.0f};
    g.rayQueryable = 1;
    KtPhysicsFixedObjectDesc f;
    f.geometries[0] = world->createBoxGeometry(g, nullptr);
    f.geometryCount = 1;
    f.transform.col[3] = {0.0f, -0.5f, 0.0f, 1.0f};
    f.hasTransform = 1;
    floor = world->createFixedObject(f);
    std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/data/cars/default_handling.ctf", std::ios::binary);
    // A file that cannot be opened yields an empty string here, so the check on read below is the
    // one that counts.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    KtHandlingParameterReader handling(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (parameters->read(handling) != KtErr::kOk) return;
    for (int i = 0; i < kCars; ++i) {
      KtCarCreateDesc c;
      c.parameters = parameters.get();
      c.world = world.get();
      // Four cars to a row, 4 apart in x and 6 in z: car 5 stands at x = 4, z = 6.
      c.transform.col[3] = {static_cast<float>(i % 4) * 4.0f, 0.45f, static_cast<float>(i / 4) * 6.0f, 1.0f};
      // A fixed seed for each car keeps runs repeatable while the cars differ from one another.
      c.seed = i + 1;
      c.surfaceOffset = library->getExtension(slot)->offset;
      (void)KtCarSimulation::create(&blocks[i], sizeof(CarBlock), c, list);
    }
  }
  // This body runs before any member is destroyed, so the cars go while the world, materials and
  // parameters they were created with still exist. The loop takes index 0 each time and relies on
  // destroy removing the car from the list.
  ~KovaScene() {
    while (list.count() > 0) list.get(0)->destroy(list);
    if (floor != nullptr) world->destroyObject(floor);
  }
  void frames(KtWorkerSet* set) {
    for (int frame = 0; frame < kFrames; ++frame) {
      for (uint32_t i = 0; i < list.count(); ++i) {
        // Control 1 takes the throttle and control 6 the steering; both are set before stepAll so
        // that this frame's step sees them.
        list.get(i)->setControl(1, throttleOf(static_cast<int>(i), frame));
        list.get(i)->setControl(6, steeringOf(static_cast<int>(i), frame));
      }
      list.stepAll(kDt, set);
      world->step(kDt);
      world->finishStep();
    }
  }

  KtPhysicsWorldDesc desc;
  std::unique_ptr<KtPhysicsWorld> world;
  std::unique_ptr<KtPhysicsMaterialLibrary> library;
  KtPhysicsFixedObject* floor = nullptr;
  // One parameter set shared by all the cars through a raw pointer, so it has to outlive them.
  std::unique_ptr<KtHandlingParameterSet> parameters = std::make_unique<KtHandlingParameterSet>();
  std::unique_ptr<CarBlock[]> blocks = std::make_unique<CarBlock[]>(kCars);
  KtCarList list;
};

void KovaCars(benchmark::State& state) {
  KovaScene scene;
  // The benchmark argument is the number of workers. Declared after the scene, they are stopped
  // before the scene is torn down.
  std::unique_ptr<Workers> workers = state.range(0) > 0 ? std::make_unique<Workers>(static_cast<int>(state.range(0))) : nullptr;
  // After SkipWithError the loop below runs no iterations, so a partly built scene is never timed.
  if (scene.list.count() != kCars) state.SkipWithError("the cars were not made");
  for (auto _ : state) scene.frames(workers != nullptr ? &workers->set : nullptr);
  benchmark::DoNotOptimize(scene.list.get(0)->getEngine().speed);
}

struct BulletScene {
  BulletScene() : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config), raycaster(&world) {
    world.setGravity(btVector3(0, -9.81f, 0));
    groundShape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
    ground = std::make_unique<btRigidBody>(0.0f, nullptr, groundShape.get());
    world.addRigidBody(ground.get());
    chassisShape = std::make_unique<btBoxShape>(btVector3(0.7f, 0.3f, 1.2f));
    btVector3 inertia;
    // The mass must be the same 180 that the bodies are built with below, or the inertia would
    // belong to another body.
    chassisShape->calculateLocalInertia(180.0f, inertia);
    for (int i = 0; i < kCars; ++i) {
      btTransform pose;
      pose.setIdentity();
      pose.setOrigin(btVector3(static_cast<float>(i % 4) * 4.0f, 0.45f, static_cast<float>(i / 4) * 6.0f));
      motions.push_back(std::make_unique<btDefaultMotionState>(pose));
      bodies.push_back(std::make_unique<btRigidBody>(180.0f, motions.back().get(), chassisShape.get(), inertia));
      // Bullet puts slow bodies to sleep, and a sleeping car would drop out of the step and make
      // it look cheaper.
      bodies.back()->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(bodies.back().get());
      vehicles.push_back(std::make_unique<btRaycastVehicle>(tuning, bodies.back().get(), &raycaster));
      btRaycastVehicle& v = *vehicles.back();
      // Axis indices for right, up and forward: x, y and z.
      v.setCoordinateSystem(0, 1, 2);
      for (int w = 0; w < 4; ++w) {
        // Bit 0 of w picks the side and w < 2 the rear pair, so wheel 3 sits at x = -0.6, z = 1.
        // The last argument of addWheel marks wheels 2 and 3 as front wheels.
        const btVector3 mount((w & 1) ? -0.6f : 0.6f, 0.0f, w < 2 ? -1.0f : 1.0f);
        v.addWheel(mount, btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f, 0.15f, tuning, w >= 2);
      }
      world.addVehicle(&v);
    }
  }
  // The world holds plain pointers to vehicles and bodies and is destroyed after the vectors that
  // own them, so all are taken out first.
  ~BulletScene() {
    for (auto& v : vehicles) world.removeVehicle(v.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(ground.get());
  }
  void frames() {
    for (int frame = 0; frame < kFrames; ++frame) {
      for (int i = 0; i < kCars; ++i) {
        btRaycastVehicle& v = *vehicles[static_cast<size_t>(i)];
        // Rear wheels drive with 300 to 450 each; the front pair below steers within ±0.25
        // radians.
        for (int w = 0; w < 2; ++w) v.applyEngineForce(1000.0f * throttleOf(i, frame), w);
        for (int w = 2; w < 4; ++w) v.setSteeringValue(0.5f * steeringOf(i, frame), w);
      }
      // With zero substeps Bullet advances once by exactly kDt instead of accumulating time into
      // fixed steps, matching the single world step on the other side.
      world.stepSimulation(kDt, 0);
    }
  }

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  btDefaultVehicleRaycaster raycaster;
  btRaycastVehicle::btVehicleTuning tuning;
  std::unique_ptr<btCollisionShape> groundShape, chassisShape;
  std::unique_ptr<btRigidBody> ground;
  std::vector<std::unique_ptr<btDefaultMotionState>> motions;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
};

void RefCars(benchmark::State& state) {
  BulletScene scene;
  for (auto _ : state) scene.frames();
  benchmark::DoNotOptimize(scene.vehicles[0]->getCurrentSpeedKmHour());
}
} // namespace

BENCHMARK(KovaCars)->Name("Kova/Cars8x60Frames")->Arg(0)->Unit(benchmark::kMillisecond);
// Wall time, because the main thread's CPU time would leave out what the workers do.
BENCHMARK(KovaCars)->Name("Kova/Cars8x60FramesWorkers")->Arg(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RefCars)->Name("Ref/Cars8x60Frames")->Unit(benchmark::kMillisecond);
