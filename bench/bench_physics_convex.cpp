// Distance and penetration queries of box, capsule and sphere pairs at 10^5 random poses:
// the convex toolkit beside Bullet's GJK with its EPA penetration solver on the same poses.
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_convex_solver.h"
#include "physics/shapes/kt_collision_box.h"
#include "physics/shapes/kt_collision_capsule.h"
#include "physics/shapes/kt_collision_sphere.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {
// Poses, types and shape indices are stored per query, so this count also sets the length of the
// scene's parallel lists.
constexpr int kQueries = 100000;
constexpr int kShapesPerType = 32;
constexpr float kShell = 0.02f;

// kova[t][k] and bullet[t][k] describe the same solid, with t = 0 for boxes, 1 for spheres and 2
// for capsules. The other lists run in parallel: entry i of each belongs to query i, so they must
// be filled together.
struct Scene {
  std::vector<std::unique_ptr<KtCollisionGeometry>> kova[3];
  std::vector<std::unique_ptr<btConvexShape>> bullet[3];
  std::vector<KtMatrix4> posesA;
  std::vector<KtMatrix4> posesB;
  std::vector<int> typeA;
  std::vector<int> typeB;
  std::vector<int> shapeA;
  std::vector<int> shapeB;
};

// Builds a rotation from a random axis and an angle within 3 radians, written as columns. With
// origin set, the three translation draws are skipped, so the call takes four numbers from rng
// instead of seven; changing that shifts everything drawn after it.
KtMatrix4 randomPose(std::mt19937& rng, bool origin) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  float ax = u(rng);
  float ay = u(rng);
  float az = u(rng);
  // The small addend keeps the divisor above zero when all three draws are close to zero.
  const float l = std::sqrt(ax * ax + ay * ay + az * az) + 1e-3f;
  ax /= l;
  ay /= l;
  az /= l;
  const float angle = 3.0f * u(rng);
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float t = 1.0f - c;
  KtMatrix4 m;
  m.col[0] = {t * ax * ax + c, t * ax * ay + s * az, t * ax * az - s * ay, 0.0f};
  m.col[1] = {t * ax * ay - s * az, t * ay * ay + c, t * ay * az + s * ax, 0.0f};
  m.col[2] = {t * ax * az + s * ay, t * ay * az - s * ax, t * az * az + c, 0.0f};
  // Offsets reach 1.1 along each axis, which for shapes of these sizes gives a mix of separated
  // and overlapping pairs.
  m.col[3] = origin ? KtVector4{0, 0, 0, 1} : KtVector4{1.1f * u(rng), 1.1f * u(rng), 1.1f * u(rng), 1.0f};
  return m;
}

const Scene& scene() {
  static const Scene s = [] {
    Scene out;
    std::mt19937 rng(52);
    std::uniform_real_distribution<float> size(0.2f, 0.6f);
    for (int i = 0; i < kShapesPerType; ++i) {
      const KtVector4 h = {size(rng), size(rng), size(rng), 0.0f};
      out.kova[0].push_back(std::make_unique<KtCollisionBox>(nullptr, h));
      // The toolkit shape is made from the bare half extents and gets its shell below, while
      // Bullet's size includes the margin. A half extent of 0.4 is therefore passed as 0.42, with
      // 0.02 of it as margin.
      auto box = std::make_unique<btBoxShape>(btVector3(h.x + kShell, h.y + kShell, h.z + kShell));
      box->setMargin(kShell);
      out.bullet[0].push_back(std::move(box));
      const float r = size(rng);
      out.kova[1].push_back(std::make_unique<KtCollisionSphere>(nullptr, r));
      out.bullet[1].push_back(std::make_unique<btSphereShape>(r + kShell));
      const float cr = 0.5f * size(rng);
      const float hl = size(rng);
      out.kova[2].push_back(std::make_unique<KtCollisionCapsule>(nullptr, cr, hl));
      // Bullet takes the full distance between the end centres, so the half length is doubled: 0.3
      // becomes 0.6. The shell is added to the radius only, which already extends the rounded
      // ends.
      out.bullet[2].push_back(std::make_unique<btCapsuleShape>(cr + kShell, 2.0f * hl));
    }
    // Gives the toolkit shapes the same 0.02 skin that was added to the Bullet sizes above;
    // without it the two sides would count different pairs as touching.
    for (auto& list : out.kova)
      for (auto& g : list) g->shellRadius = kShell;
    for (int i = 0; i < kQueries; ++i) {
      out.posesA.push_back(randomPose(rng, true));
      out.posesB.push_back(randomPose(rng, false));
      // The two indices run through all nine ordered type pairs in every nine queries: i = 5 gives
      // type 2 against type 1, a capsule against a sphere.
      out.typeA.push_back(i % 3);
      out.typeB.push_back((i / 3) % 3);
      out.shapeA.push_back(static_cast<int>(rng() % kShapesPerType));
      out.shapeB.push_back(static_cast<int>(rng() % kShapesPerType));
    }
    return out;
  }();
  return s;
}

btTransform toBullet(const KtMatrix4& m) {
  // btMatrix3x3 takes its numbers row by row and KtMatrix4 holds columns, so each row gathers one
  // component from all three columns. Passing the columns straight through would give the inverse
  // rotation.
  const btMatrix3x3 basis(m.col[0].x, m.col[1].x, m.col[2].x, m.col[0].y, m.col[1].y, m.col[2].y, m.col[0].z,
                          m.col[1].z, m.col[2].z);
  return btTransform(basis, btVector3(m.col[3].x, m.col[3].y, m.col[3].z));
}

void KovaConvexQueries(benchmark::State& state) {
  // The first call builds the shapes and poses, so it stays ahead of the timed loop.
  const Scene& s = scene();
  KtConvexSolver solver;
  int touching = 0;
  for (auto _ : state) {
    touching = 0;
    for (int i = 0; i < kQueries; ++i) {
      const KtCollisionGeometry* a = s.kova[s.typeA[i]][s.shapeA[i]].get();
      const KtCollisionGeometry* b = s.kova[s.typeB[i]][s.shapeB[i]].get();
      // Zeroed for every query, so no pair starts from what an earlier pair left in the cache.
      KtVector4 cache{};
      KtVector4 wa;
      KtVector4 wb;
      // The support entries are picked by the type stored in each geometry, not by typeA or typeB,
      // whose 0 to 2 numbering belongs to this scene alone.
      touching += solver.closestPoints(a, b, nullptr, nullptr, &s.posesA[i], &s.posesB[i],
                                       &kPhysicsConvexSupport[a->type], &kPhysicsConvexSupport[b->type], &cache, &wa,
                                       &wb);
    }
    benchmark::DoNotOptimize(touching);
  }
  state.counters["touching"] = touching;
  state.SetItemsProcessed(state.iterations() * kQueries);
}

void RefConvexQueries(benchmark::State& state) {
  const Scene& s = scene();
  std::vector<btTransform> ta;
  std::vector<btTransform> tb;
  for (int i = 0; i < kQueries; ++i) {
    // Converted ahead of the loop, so the timing covers the queries and not the change of matrix
    // layout.
    ta.push_back(toBullet(s.posesA[i]));
    tb.push_back(toBullet(s.posesB[i]));
  }
  // One simplex solver and one penetration solver serve all queries; getClosestPoints resets the
  // simplex at its start, so no state passes between pairs.
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  int touching = 0;
  for (auto _ : state) {
    touching = 0;
    for (int i = 0; i < kQueries; ++i) {
      const btConvexShape* a = s.bullet[s.typeA[i]][s.shapeA[i]].get();
      const btConvexShape* b = s.bullet[s.typeB[i]][s.shapeB[i]].get();
      btGjkPairDetector detector(a, b, &simplex, &epa);
      btGjkPairDetector::ClosestPointInput input;
      input.m_transformA = ta[i];
      input.m_transformB = tb[i];
      // Pairs farther apart than the two margins are of no interest, as for the toolkit
      // (Bullet's own collision algorithm sets the limit the same way).
      const btScalar reach = a->getMargin() + b->getMargin();
      input.m_maximumDistanceSquared = reach * reach;
      btPointCollector result;
      detector.getClosestPoints(input, result, nullptr);
      // A result alone is not contact: a pair 0.01 apart can lie within reach and give a positive
      // distance. Only a distance of zero or less counts, and a pair beyond reach leaves
      // m_hasResult false.
      touching += (result.m_hasResult && result.m_distance <= 0.0f) ? 1 : 0;
    }
    benchmark::DoNotOptimize(touching);
  }
  state.counters["touching"] = touching;
  // Makes the report include queries per second as well as the time of the whole batch.
  state.SetItemsProcessed(state.iterations() * kQueries);
}
} // namespace

BENCHMARK(KovaConvexQueries)->Name("Kova/ConvexQueries")->Unit(benchmark::kMillisecond);
BENCHMARK(RefConvexQueries)->Name("Ref/ConvexQueries")->Unit(benchmark::kMillisecond);
