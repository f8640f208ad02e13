// Twelve karts round the test track, 60 frames of 1/60 s per run: each kart's physics object
// (four wheel rays through the track grid, ground plane), its handling and the world step,
// beside Bullet's raycast vehicles (four wheels each, rays, suspension and friction in its
// world step) on a triangle mesh of the same circuit. Both on one thread; the steering of
// both holds each kart in its lane at full throttle, and the scene runs on from one run of
// frames to the next. The counters show both drive alike: mean speed and the share of samples
// with a kart off the track or tipped over.
#include "base/core/memory/kt_memory_system.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "kart_test_tuning.h"
#include "kt_kart_circuit.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_track_collision_grid.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"

#include "bt_vehicle_scene.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kKarts = 12;
constexpr int kFrames = 60;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kPush = 20.0f;  // m/s/s: how the karts gain speed at full throttle

KtIAllocPool* heap() { return &KtMemorySystem::getDefault(); }

// The grid: two abreast behind the start line, 8 m between rows; each kart keeps its lane,
// 3 m inside or outside the centre line, so the karts of a row do not run into each other.
float laneOf(int k) { return k % 2 == 0 ? -3.0f : 3.0f; }
void gridPlace(int k, float& x, float& z) {
  x = KtKartCircuit::kRadius + laneOf(k);
  z = -4.0f - 8.0f * static_cast<float>(k / 2);
}

// The steering angle (positive to the left, anticlockwise) toward the lane, which lies
// kRadius + lane from the spine between the bends' centres.
float leftTurnToward(float px, float pz, float fx, float fz, float lane) {
  const float half = 0.5f * KtKartCircuit::kStraight;
  const float spineZ = std::fmax(-half, std::fmin(half, pz));
  float rx = px, rz = pz - spineZ;
  const float d = std::sqrt(rx * rx + rz * rz);
  if (d > 0.0f) rx /= d, rz /= d;
  const float off = d - KtKartCircuit::kRadius - lane;
  const float dx = -rz - 0.15f * off * rx;
  const float dz = rx - 0.15f * off * rz;
  return -std::atan2(fz * dx - fx * dz, fx * dx + fz * dz);
}

// What shows that both sides drive alike: the karts' mean speed after each run of frames and
// the share of those samples with a kart off the track (below it) or tipped past 37 degrees.
struct DrivingTally {
  double speed = 0.0;
  int64_t samples = 0;
  int64_t astray = 0;
  void add(double planarSpeed, double height, double upY) {
    speed += planarSpeed;
    ++samples;
    if (height < -1.0 || upY < 0.8) ++astray;
  }
  void report(benchmark::State& state) const {
    const double n = samples > 0 ? static_cast<double>(samples) : 1.0;
    state.counters["mean_speed"] = speed / n;
    state.counters["astray"] = static_cast<double>(astray) / n;
  }
};

uint32_t tag(const char* text) {
  uint32_t word;
  std::memcpy(&word, text, 4);
  return word;
}

struct KovaScene {
  KovaScene() : world(makeDesc()) {
    std::map<uint32_t, std::pair<uint8_t, std::string>> sorted;  // the database's layer wants hash order
    forEachKartTestTuning([&](const char* name, uint8_t code, const char* text) {
      sorted[GameValueDatabase::hashName(name)] = {code, text};
    });
    for (const auto& [hash, value] : sorted) ok = ok && values.setValue(hash, value.first, value.second.c_str(), GameValueDatabase::kMain) == 0;
    KartParameterTable::unload();
    KartParameterTable::load(parameters, nullptr, &values);
    ok = ok && world.init(makeDesc()) == 0;
    KtCookTerrainOptions options;
    options.leafSize = 12;
    options.maxDepth = 9;
    options.materialIds.clear();
    for (uint32_t slot = 0; slot < KtKartCircuit::kSlotCount; ++slot) options.materialIds.push_back(tag(KtKartCircuit::materialTags()[slot]));
    circuit = ktCookTerrain(KtKartCircuit::soup(), options);
    KtPhysicsGeometryDesc g;
    g.typeParams.p[0] = circuit.data();
    g.typeParams.u[2] = static_cast<uint32_t>(circuit.size());
    g.shellRadius = 0.0f;
    g.rayQueryable = 1;
    KtPhysicsTerrainGeometry* terrain = ok && !circuit.empty() ? world.createTerrainGeometry(g) : nullptr;
    ok = ok && terrain != nullptr;
    if (!ok) return;
    KtPhysicsFixedObjectDesc fixed;
    fixed.geometries[0] = terrain;
    fixed.geometryCount = 1;
    track = world.createFixedObject(fixed);
    uint8_t levels[KtTrackCollisionGrid::kTopCells][KtTrackCollisionGrid::kTopCells] = {};
    const KtCollisionGeometry* record = static_cast<KtPhysicsGeometry*>(terrain)->getRecord();
    const uint32_t last = KtTrackCollisionGrid::kTopCells * KtTrackCollisionGrid::kTopCellCodes - 1;
    ok = track != nullptr && grid.build(levels, heap()) == 0 && grid.insert(terrain, record->boundsMin, record->boundsMax, 0, 0, last, last) == 0;
    world.setTrackGrid(&grid);
    // The game's filter, as the kart system installs it: the kart-to-kart boxes meet each
    // other, not the track.
    ok = ok && KartSystem::installCollisionTable(world) == 0;
    for (int k = 0; k < kKarts && ok; ++k) {
      karts.push_back(std::make_unique<Kart>(nullptr));
      Kart& kart = *karts.back();
      kart.getParameters() = parameters;
      kart.setLocal(true);
      KtMatrix4 start;
      gridPlace(k, start.col[3].x, start.col[3].z);
      start.col[3].y = 0.3f;
      kart.placeAt(start);
      ok = kart.getPhysics().initialise(&kart, &world, &kart.getParameters()) == 0 && kart.getHandling().initialise(&kart, &kart.getParameters()) == 0;
      // The rest of the kart's frame runs too: its progress, standing and input.
      kart.getProgress().initialise(&kart, nullptr);
      kart.getRacePosition().initialise(&kart, nullptr);
      kart.getInput().initialise(&kart);
      kart.getPhysics().activate(*kart.getWorldTransform());
      kart.getHandling().driveState.armed = true;
      kart.getHandling().throttleInput = 1.0f;
    }
  }
  ~KovaScene() {
    for (auto& kart : karts) {
      kart->getProgress().shutdown();
      kart->getRacePosition().shutdown();
      kart->getPhysics().shutdown();
    }
    world.setTrackGrid(nullptr);
    if (track != nullptr) world.destroyObject(track);
    KartParameterTable::unload();
  }
  static KtPhysicsWorldDesc makeDesc() {
    KtPhysicsWorldDesc desc;
    desc.heap = heap();
    desc.objectHeap = heap();
    return desc;
  }
  void frames() {
    for (int frame = 0; frame < kFrames; ++frame) {
      KartPhysics::advanceFrame();
      for (size_t k = 0; k < karts.size(); ++k) {
        Kart* kart = karts[k].get();
        const KtMatrix4 body = kart->getPhysics().getTransform();
        const float turn = leftTurnToward(body.col[3].x, body.col[3].z, body.col[2].x, body.col[2].z, laneOf(static_cast<int>(k)));
        kart->getHandling().steerInput = std::fmax(-1.0f, std::fmin(1.0f, 2.0f * turn));
        kart->update(kDt);
      }
      world.step(kDt);
      for (int phase = 0; phase < 5; ++phase) world.advanceStep();
      world.finishStep();
    }
  }

  GameValueDatabase values{heap(), nullptr};
  KartClassParameters parameters;
  KtPhysicsWorld world;
  std::vector<uint8_t> circuit;
  KtPhysicsFixedObject* track = nullptr;
  KtTrackCollisionGrid grid;
  std::vector<std::unique_ptr<Kart>> karts;
  bool ok = true;
};

void KovaKarts(benchmark::State& state) {
  KovaScene scene;
  if (!scene.ok) state.SkipWithError("the karts were not made");
  DrivingTally tally;
  for (auto _ : state) {
    scene.frames();
    for (auto& kart : scene.karts) {
      const KtVector4 v = kart->getPhysics().getLinearVelocity();
      const KtMatrix4 body = kart->getPhysics().getTransform();
      tally.add(std::sqrt(v.x * v.x + v.z * v.z), body.col[3].y, body.col[1].y);
    }
  }
  benchmark::DoNotOptimize(scene.karts[0]->getHandling().velocity);
  tally.report(state);
  state.counters["per_kart_frame_us"] =
      benchmark::Counter(static_cast<double>(kKarts * kFrames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The circuit's triangles as a Bullet mesh (the mesh outlives the shape that reads it).
struct CircuitMesh {
  CircuitMesh() {
    const KtCookSoup soup = KtKartCircuit::soup();
    for (size_t t = 0; t + 2 < soup.indices.size(); t += 3) {
      const float* a = &soup.vertices[3 * soup.indices[t]];
      const float* b = &soup.vertices[3 * soup.indices[t + 1]];
      const float* c = &soup.vertices[3 * soup.indices[t + 2]];
      mesh.addTriangle(btVector3(a[0], a[1], a[2]), btVector3(b[0], b[1], b[2]), btVector3(c[0], c[1], c[2]));
    }
  }
  btTriangleMesh mesh;
};

struct BulletScene {
  BulletScene() : scene(std::make_unique<btBvhTriangleMeshShape>(&circuit.mesh, true), btVector3(0.6f, 0.25f, 0.9f), 150.0f) {
    // Front left, front right, rear right, rear left, as the karts' hubs.
    const BtVehicleScene::Wheel wheels[4] = {{btVector3(-0.6f, 0, 0.9f), true}, {btVector3(0.6f, 0, 0.9f), true},
                                             {btVector3(0.6f, 0, -0.9f), false}, {btVector3(-0.6f, 0, -0.9f), false}};
    // Springs that carry the chassis clear of the road (Bullet's default stiffness of 5.88 lets
    // a 150 kg chassis sink onto it), damped as Bullet's vehicle demo damps them, and strong
    // enough to take the landing after the kicker.
    scene.tuning.m_suspensionStiffness = 20.0f;
    scene.tuning.m_suspensionCompression = 4.4f;
    scene.tuning.m_suspensionDamping = 2.3f;
    scene.tuning.m_maxSuspensionForce = 20000.0f;
    for (int k = 0; k < kKarts; ++k) {
      float x = 0.0f, z = 0.0f;
      gridPlace(k, x, z);
      btRaycastVehicle& vehicle = scene.addVehicle(btVector3(x, 0.6f, z), wheels, 0.3f, 0.2f);
      // Side forces act nearly at the centre of mass, as racing set-ups of Bullet's vehicle do:
      // the karts lean into the bends without rolling over.
      for (int w = 0; w < 4; ++w) vehicle.getWheelInfo(w).m_rollInfluence = 0.02f;
    }
  }
  // Both sides drive alike: every car keeps going round the circuit, as the karts do (a car on
  // its roof or fallen off the track does less work). On the ground a car gains speed as the
  // karts do at full throttle, kPush up to 20 m/s, pushed at its centre of mass (Bullet's
  // engine force at the rear contacts would lift the front wheels at that rate); in the air
  // the chassis is turned level, as the karts' handling turns them, so that it lands on its
  // wheels.
  void frames() {
    for (int frame = 0; frame < kFrames; ++frame) {
      for (size_t k = 0; k < scene.vehicles.size(); ++k) {
        btRaycastVehicle& vehicle = *scene.vehicles[k];
        btRigidBody& body = *vehicle.getRigidBody();
        const btTransform& t = body.getWorldTransform();
        const btVector3 f = t.getBasis().getColumn(2);
        const float turn = leftTurnToward(t.getOrigin().x(), t.getOrigin().z(), f.x(), f.z(), laneOf(static_cast<int>(k)));
        const float steer = std::fmax(-0.5f, std::fmin(0.5f, -turn));  // Bullet's wheels turn right for positive
        for (int w = 0; w < 2; ++w) vehicle.setSteeringValue(steer, w);
        const float speed = vehicle.getCurrentSpeedKmHour() / 3.6f;
        bool grounded = false;
        for (int w = 0; w < 4; ++w) grounded = grounded || vehicle.getWheelInfo(w).m_raycastInfo.m_isInContact;
        if (grounded && speed < 20.0f) body.applyCentralForce(f * (kPush * scene.chassisMass));
        if (!grounded) {
          const btVector3 up = t.getBasis().getColumn(1);
          body.setAngularVelocity(up * up.dot(body.getAngularVelocity()) + up.cross(btVector3(0, 1, 0)) * 3.0f);
        }
      }
      scene.world.stepSimulation(kDt, 0);
    }
  }

  CircuitMesh circuit;
  BtVehicleScene scene;
};

void RefKarts(benchmark::State& state) {
  BulletScene scene;
  DrivingTally tally;
  for (auto _ : state) {
    scene.frames();
    for (auto& vehicle : scene.scene.vehicles) {
      const btTransform& t = vehicle->getRigidBody()->getWorldTransform();
      tally.add(std::fabs(vehicle->getCurrentSpeedKmHour()) / 3.6, t.getOrigin().y(), t.getBasis().getColumn(1).y());
    }
  }
  benchmark::DoNotOptimize(scene.scene.vehicles[0]->getCurrentSpeedKmHour());
  tally.report(state);
  state.counters["per_kart_frame_us"] =
      benchmark::Counter(static_cast<double>(kKarts * kFrames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(KovaKarts)->Name("Kova/Karts12x60Frames")->Unit(benchmark::kMillisecond);
BENCHMARK(RefKarts)->Name("Ref/Karts12x60Frames")->Unit(benchmark::kMillisecond);
