// Twelve karts round the test track, 60 frames of 1/60 s per run: each kart's physics object
// (four wheel rays through the track grid, ground plane), its handling and the world step,
// beside Bullet's raycast vehicles (four wheels each, rays, suspension and friction in its
// world step) on a triangle mesh of the same circuit. Both on one thread; the steering of
// both holds the karts on the centre line at full throttle.
#include "base/core/memory/kt_memory_system.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart_test_tuning.h"
#include "kt_kart_circuit.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/components/kt_track_collision_grid.h"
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

KtIAllocPool* heap() { return &KtMemorySystem::getDefault(); }

// The grid: two abreast behind the start line, 8 m between rows.
void gridPlace(int k, float& x, float& z) {
  x = KtKartCircuit::kRadius + (k % 2 == 0 ? -3.0f : 3.0f);
  z = -4.0f - 8.0f * static_cast<float>(k / 2);
}

// The steering angle (positive to the left, anticlockwise) toward the centre line, which lies
// kRadius from the spine between the bends' centres.
float leftTurnToward(float px, float pz, float fx, float fz) {
  const float half = 0.5f * KtKartCircuit::kStraight;
  const float spineZ = std::fmax(-half, std::fmin(half, pz));
  float rx = px, rz = pz - spineZ;
  const float d = std::sqrt(rx * rx + rz * rz);
  if (d > 0.0f) rx /= d, rz /= d;
  const float off = d - KtKartCircuit::kRadius;
  const float dx = -rz - 0.15f * off * rx;
  const float dz = rx - 0.15f * off * rz;
  return -std::atan2(fz * dx - fx * dz, fx * dx + fz * dz);
}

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
    for (int k = 0; k < kKarts && ok; ++k) {
      karts.push_back(std::make_unique<Kart>(nullptr));
      Kart& kart = *karts.back();
      kart.parameters = parameters;
      kart.isLocal = true;
      gridPlace(k, kart.worldTransform.col[3].x, kart.worldTransform.col[3].z);
      kart.worldTransform.col[3].y = 0.3f;
      ok = kart.physics.initialise(&kart, &world, &kart.parameters) == 0 && kart.handling.initialise(&kart, &kart.parameters) == 0;
      // The rest of the kart's frame runs too: its progress, standing and input.
      kart.progress.initialise(&kart, nullptr);
      kart.racePosition.initialise(&kart, nullptr);
      kart.input.initialise(&kart);
      kart.physics.activate(kart.worldTransform);
      kart.handling.driveState.armed = true;
      kart.handling.throttleInput = 1.0f;
    }
  }
  ~KovaScene() {
    for (auto& kart : karts) {
      kart->progress.shutdown();
      kart->racePosition.shutdown();
      kart->physics.shutdown();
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
      for (auto& kart : karts) {
        const KtMatrix4 body = kart->physics.getTransform();
        const float turn = leftTurnToward(body.col[3].x, body.col[3].z, body.col[2].x, body.col[2].z);
        kart->handling.steerInput = std::fmax(-1.0f, std::fmin(1.0f, 2.0f * turn));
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
  for (auto _ : state) scene.frames();
  benchmark::DoNotOptimize(scene.karts[0]->handling.velocity);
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
    for (int k = 0; k < kKarts; ++k) {
      float x = 0.0f, z = 0.0f;
      gridPlace(k, x, z);
      scene.addVehicle(btVector3(x, 0.6f, z), wheels, 0.3f, 0.2f);
    }
  }
  void frames() {
    for (int frame = 0; frame < kFrames; ++frame) {
      for (auto& vehicle : scene.vehicles) {
        const btTransform& t = vehicle->getRigidBody()->getWorldTransform();
        const btVector3 f = t.getBasis().getColumn(2);
        const float turn = leftTurnToward(t.getOrigin().x(), t.getOrigin().z(), f.x(), f.z());
        const float steer = std::fmax(-0.5f, std::fmin(0.5f, -turn));  // Bullet's wheels turn right for positive
        for (int w = 0; w < 2; ++w) vehicle->setSteeringValue(steer, w);
        const float speed = vehicle->getCurrentSpeedKmHour() / 3.6f;
        for (int w = 2; w < 4; ++w) vehicle->applyEngineForce(speed < 20.0f ? 1500.0f : 0.0f, w);
      }
      scene.world.stepSimulation(kDt, 0);
    }
  }

  CircuitMesh circuit;
  BtVehicleScene scene;
};

void RefKarts(benchmark::State& state) {
  BulletScene scene;
  for (auto _ : state) scene.frames();
  benchmark::DoNotOptimize(scene.scene.vehicles[0]->getCurrentSpeedKmHour());
  state.counters["per_kart_frame_us"] =
      benchmark::Counter(static_cast<double>(kKarts * kFrames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(KovaKarts)->Name("Kova/Karts12x60Frames")->Unit(benchmark::kMillisecond);
BENCHMARK(RefKarts)->Name("Ref/Karts12x60Frames")->Unit(benchmark::kMillisecond);
