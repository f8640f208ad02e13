// The bubbles' flight: one frame of 30 bubbles flying over a rolling terrain of 51,200 triangles
// (probes, landing rays, turning), and the rays that frame casts, through the track collision of
// the physics module beside Bullet's BVH triangle mesh (rayTest) over the same triangles.
#include "base/core/memory/kt_memory_system.h"
#include "kt_track_package_builder.h"
#include "physics/components/kt_physics_system_module.h"
#include "physics/kt_physics_ray_query.h"
#include "weapons/projectiles/projectile_flight.h"
#include "world/kt_game_object_definitions.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
constexpr uint32_t kLevels = 5;  // 32 x 32 pieces
constexpr uint32_t kQuads = 5;   // 50 triangles a piece
constexpr float kSize = 1600.0f;
constexpr int kBubbles = 30;
constexpr float kDt = 1.0f / 60.0f;

float height(float x, float z) { return 2.0f * std::sin(x * 0.013f) + 1.5f * std::cos(z * 0.017f); }

struct Track {
  Track() : defs(&KtMemorySystem::getDefault()) {
    data = KtTrackPackageBuilder::terrainPackage(false, kLevels, kQuads, kSize, height);
    KtPhysicsSystemSetup setup;
    setup.pool = &KtMemorySystem::getDefault();
    setup.definitions = &defs;
    if (module.initialiseWith(setup) != 0 || module.buildTrackCollision(data.data(), static_cast<uint32_t>(data.size())) != 0) std::abort();
  }
  ~Track() { (void)module.shutdown(); }
  std::vector<uint8_t> data;
  KtGameObjectDefinitions defs;
  KtPhysicsSystemModule module;
};

struct Segment {
  KtVector4 from, to;
};

// The flight's caster over the track collision; it can keep the segments it was asked for.
struct TrackCaster {
  const KtPhysicsRayQuery* query = nullptr;
  std::vector<Segment>* record = nullptr;
  static bool cast(void* context, const KtVector4& from, const KtVector4& to, bool, ProjectileRayHit& out) {
    auto* self = static_cast<TrackCaster*>(context);
    if (self->record != nullptr) self->record->push_back({from, to});
    KtPhysicsRayResult result;
    if (self->query->castRayStatic(from, to, result) == 0) return false;
    out.point = result.hitPosition;
    out.normal = result.hitNormal;
    out.fraction = result.fraction;
    out.driveable = true;  // the terrain is all road
    return true;
  }
};

ProjectileTuning tuning() {
  ProjectileTuning t;
  t.contactFrontDistance = 4.0f, t.contactFrontDepth = 2.0f;
  t.contactRearDistance = 0.5f, t.contactRearDepth = 1.5f;
  t.gravityPower = 20.0f, t.rotationSpeed = 0.1f;
  return t;
}

// 30 bubbles spread over the terrain, running on it in different directions.
void launch(std::vector<ProjectileFlight>& bubbles, TrackCaster& caster) {
  bubbles.assign(kBubbles, ProjectileFlight());
  for (int i = 0; i < kBubbles; ++i) {
    ProjectileFlight& b = bubbles[i];
    b.caster = &TrackCaster::cast;
    b.casterContext = &caster;
    const float x = -600.0f + 40.0f * i, z = 300.0f - 20.0f * i, a = 0.7f * i;
    KtMatrix4 m;
    m.col[0] = {std::cos(a), 0.0f, -std::sin(a), 0.0f};
    m.col[2] = {std::sin(a), 0.0f, std::cos(a), 0.0f};
    m.col[3] = {x, height(x, z) + 0.5f, z, 1.0f};
    b.place(m);
    b.velocity = {40.0f * std::sin(a), 0.0f, 40.0f * std::cos(a), 0.0f};
    b.speed = 40.0f;
    b.onGround = 1;
  }
}

void KovaFlight(benchmark::State& state) {
  Track track;
  TrackCaster caster{&track.module.getRayQuery()};
  std::vector<ProjectileFlight> bubbles;
  const ProjectileTuning t = tuning();
  launch(bubbles, caster);
  uint32_t frames = 0;
  for (auto _ : state) {
    if (++frames == 600) launch(bubbles, caster), frames = 0;  // keep them on the terrain
    for (ProjectileFlight& b : bubbles) b.step(kDt, t);
    benchmark::DoNotOptimize(bubbles[0].position);
  }
}

// The segments of one frame of the 30 bubbles over track, as the flight cast them.
std::vector<Segment> frameRays(Track& track) {
  std::vector<Segment> out;
  TrackCaster caster{&track.module.getRayQuery(), &out};
  std::vector<ProjectileFlight> bubbles;
  launch(bubbles, caster);
  const ProjectileTuning t = tuning();
  for (ProjectileFlight& b : bubbles) b.step(kDt, t);
  return out;
}

void KovaFlightRays(benchmark::State& state) {
  Track track;
  const std::vector<Segment> segments = frameRays(track);
  const KtPhysicsRayQuery& query = track.module.getRayQuery();
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const Segment& s : segments) {
      KtPhysicsRayResult result;
      hits += query.castRayStatic(s.from, s.to, result);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["rays"] = static_cast<double>(segments.size());
  state.counters["hits"] = hits;
}

void RefFlightRays(benchmark::State& state) {
  std::vector<Segment> segments;
  {
    Track track;
    segments = frameRays(track);
  }
  btTriangleMesh mesh;
  for (const KtTrackPieceSource& p : KtTrackPackageBuilder::terrain(kLevels, kQuads, kSize, height))
    for (size_t i = 0; i + 2 < p.indices.size(); i += 3) {
      auto at = [&](uint32_t v) { return btVector3(p.vertices[3 * v], p.vertices[3 * v + 1], p.vertices[3 * v + 2]); };
      mesh.addTriangle(at(p.indices[i]), at(p.indices[i + 1]), at(p.indices[i + 2]));
    }
  btBvhTriangleMeshShape shape(&mesh, true);
  btCollisionObject object;
  object.setCollisionShape(&shape);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  world.addCollisionObject(&object);
  world.updateAabbs();
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const Segment& s : segments) {
      const btVector3 from(s.from.x, s.from.y, s.from.z), to(s.to.x, s.to.y, s.to.z);
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      world.rayTest(from, to, cb);
      hits += cb.hasHit() ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
  world.removeCollisionObject(&object);
}
} // namespace

BENCHMARK(KovaFlight)->Name("Kova/ProjectileFlight30")->Unit(benchmark::kMicrosecond);
BENCHMARK(KovaFlightRays)->Name("Kova/ProjectileFlightRays")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefFlightRays)->Name("Ref/ProjectileFlightRays")->Unit(benchmark::kMicrosecond);
