// 10^5 wheel-length rays over a track of 1,024 pieces (51,200 triangles): the track collision
// grid of the physics module beside Bullet's BVH triangle mesh (rayTest of its collision
// world) over the same triangles.
#include "base/core/memory/kt_memory_system.h"
#include "kt_track_package_builder.h"
#include "physics/components/kt_physics_system_module.h"
#include "physics/kt_physics_ray_query.h"
#include "world/kt_game_object_definitions.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {
constexpr uint32_t kLevels = 5;  // 32 x 32 pieces
// 5 x 5 quads of two triangles.
constexpr uint32_t kQuads = 5;   // 50 triangles a piece
constexpr float kSize = 1600.0f;
constexpr int kRays = 100000;

float height(float x, float z) { return 2.0f * std::sin(x * 0.013f) + 1.5f * std::cos(z * 0.017f); }

struct Ray {
  KtVector4 from;
  KtVector4 to;
};

// Built on the first call and shared afterwards. The fixed seed gives both benchmarks the same
// rays in the same order, so their hit counters can be compared.
const std::vector<Ray>& rays() {
  static const std::vector<Ray> all = [] {
    std::mt19937 random(77);
    // 0.49 * 1600 = 784, so starts stay 16 short of half the track's size, far more than the 0.2 a
    // ray may lean sideways.
    std::uniform_real_distribution<float> across(-0.49f * kSize, 0.49f * kSize);
    std::uniform_real_distribution<float> lean(-0.2f, 0.2f);
    std::vector<Ray> out;
    for (int i = 0; i < kRays; ++i) {
      const float x = across(random);
      const float z = across(random);
      const float y = height(x, z);
      // From 0.8 above the height function to 0.7 below it. Its slope is at most about 0.026 along
      // either axis, so a lean of 0.2 shifts the height by about 0.01 and the end stays under the
      // surface.
      out.push_back({{x, y + 0.8f, z, 1}, {x + lean(random), y - 0.7f, z + lean(random), 1}});
    }
    return out;
  }();
  return all;
}

// Takes the same arguments as the terrainPackage call in KovaTrack; change both together, or the
// two sides no longer hold the same triangles.
const std::vector<KtTrackPieceSource>& pieces() {
  static const auto all = KtTrackPackageBuilder::terrain(kLevels, kQuads, kSize, height);
  return all;
}

struct KovaTrack {
  KovaTrack() : defs(&KtMemorySystem::getDefault()) {
    data = KtTrackPackageBuilder::terrainPackage(false, kLevels, kQuads, kSize, height);
    KtPhysicsSystemSetup setup;
    setup.pool = &KtMemorySystem::getDefault();
    setup.definitions = &defs;
    if (module.initialiseWith(setup) != 0 ||
        module.buildTrackCollision(data.data(), static_cast<uint32_t>(data.size())) != 0)
      std::abort();
  }
  ~KovaTrack() { (void)module.shutdown(); }
  // The package bytes and the definitions are declared ahead of the module, so they are destroyed
  // after it.
  std::vector<uint8_t> data;
  KtGameObjectDefinitions defs;
  KtPhysicsSystemModule module;
};

struct BulletTrack {
  BulletTrack() {
    for (const KtTrackPieceSource& p : pieces())
      for (size_t t = 0; t + 2 < p.indices.size(); t += 3) {
        // Vertices are packed as three floats, so index i starts at 3 * i.
        auto at = [&](uint32_t i) {
          return btVector3(p.vertices[3 * i], p.vertices[3 * i + 1], p.vertices[3 * i + 2]);
        };
        mesh.addTriangle(at(p.indices[t]), at(p.indices[t + 1]), at(p.indices[t + 2]));
      }
    // The shape keeps a pointer to the mesh and builds its tree from it here, so the triangles
    // must all be added first and the mesh must outlive the shape. The flag asks for quantised
    // bounds in the tree.
    shape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
    object.setCollisionShape(shape.get());
    world.addCollisionObject(&object);
    world.updateAabbs();
  }
  // Runs while all members still exist, so the world lets go of the object before either is
  // destroyed.
  ~BulletTrack() { world.removeCollisionObject(&object); }
  btTriangleMesh mesh;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
  btCollisionObject object;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
};

void KovaTrackRays(benchmark::State& state) {
  KovaTrack track;
  const KtPhysicsRayQuery& query = track.module.getRayQuery();
  int hits = 0;
  for (auto _ : state) {
    // Reset for each pass, so the counter reports the hits of one pass and not a total over the
    // iterations.
    hits = 0;
    for (const Ray& r : rays()) {
      KtPhysicsRayResult result;
      hits += query.castRayStatic(r.from, r.to, result);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
}

void RefTrackRays(benchmark::State& state) {
  BulletTrack track;
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const Ray& r : rays()) {
      const btVector3 from(r.from.x, r.from.y, r.from.z);
      const btVector3 to(r.to.x, r.to.y, r.to.z);
      // A new callback for each ray: it remembers the closest hit fraction so far, and a reused
      // one would cut later rays short at an earlier ray's hit.
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      track.world.rayTest(from, to, cb);
      hits += cb.hasHit() ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
}
} // namespace

BENCHMARK(KovaTrackRays)->Name("Kova/TrackRays100000")->Unit(benchmark::kMillisecond);
BENCHMARK(RefTrackRays)->Name("Ref/TrackRays100000")->Unit(benchmark::kMillisecond);
