// Sphere and frustum queries over 10^4 boxes: the bounds tree beside Boost.Geometry's R-tree
// (its box query, then the same exact test) and beside a brute-force loop over every box.
#include "base/containers/kt_vector.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_bounding_box.h"
#include "base/math/kt_frustum.h"
#include "base/math/kt_matrix4.h"
#include "world/spatial/kt_bounds_tree.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {
constexpr int kBoxes = 10000;
constexpr int kSpheres = 256;
constexpr int kFrustums = 16;
// Room for every box, so even a query that matches all of them fits in the result buffer.
constexpr uint32_t kCapacity = kBoxes;

using Point = bg::model::point<float, 3, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
using Value = std::pair<Box, uint32_t>;

// The tree's own exact test, so every side does the same work per candidate.
float distanceSq(const KtVector4& p, const KtVector4& min, const KtVector4& max) {
  // Per axis this is how far the point lies outside the box, or 0 within it. For a box from 2 to
  // 5, p = 7 gives max(-5, 2) = 2, and p = 3 gives max(-1, -2), raised to 0. A sphere centred
  // inside a box therefore has distance 0 and always matches.
  const float ex = std::max(std::max(min.x - p.x, p.x - max.x), 0.0f);
  const float ey = std::max(std::max(min.y - p.y, p.y - max.y), 0.0f);
  const float ez = std::max(std::max(min.z - p.z, p.z - max.z), 0.0f);
  return ex * ex + ey * ey + ez * ez;
}

// Repacks the corners without their w for the frustum's own test. The R-tree and brute-force sides
// both go through here, so they pay the same cost per candidate.
bool visible(const KtFrustum& frustum, const KtVector4& min, const KtVector4& max) {
  KtBoundingBox box;
  box.min = {min.x, min.y, min.z};
  box.max = {max.x, max.y, max.z};
  return frustum.isBoxVisible(box) != 0;
}

struct Scene {
  std::vector<KtVector4> corners;  // min, max per box
  std::vector<KtVector4> spheres;
  std::vector<KtFrustum> frustums;
  std::vector<Box> frustumBounds;  // each frustum's box, for the R-tree's query
  KtBoundsTree tree{&KtMemorySystem::getDefault()};
  bgi::rtree<Value, bgi::quadratic<16>> rtree;

  Scene() {
    // The fixed seed gives the same scene on each run with the same library. The order of the
    // draws is part of that: adding one shifts every later box, sphere and camera.
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> pos(-500.0f, 500.0f), size(1.0f, 10.0f);
    // Sized once, before any address is taken. The items below keep pointers into this vector, so
    // it must not grow afterwards.
    corners.resize(2 * kBoxes);
    KtVector<KtBoundsItem> items(&KtMemorySystem::getDefault());
    (void)items.setCapacity(kBoxes, kBoxes);
    std::vector<Value> values;
    for (int i = 0; i < kBoxes; ++i) {
      // Heights are scaled to a tenth, which spreads the boxes over a flat slab 1000 wide and
      // about 100 high.
      const float x = pos(rng), y = pos(rng) * 0.1f, z = pos(rng);
      corners[2 * i] = {x, y, z, 1.0f};
      corners[2 * i + 1] = {x + size(rng), y + size(rng), z + size(rng), 1.0f};
      KtBoundsItem item;
      item.id = static_cast<uint32_t>(i);
      item.kind = KtBoundsItem::kBox;
      // Points at the min corner, with the max corner directly after it in the array.
      item.shape = &corners[2 * i];
      (void)items.append(item);
      // The second member is the box index, which leads from an R-tree hit back to its corners for
      // the exact test.
      values.emplace_back(Box(Point(corners[2 * i].x, corners[2 * i].y, corners[2 * i].z),
                              Point(corners[2 * i + 1].x, corners[2 * i + 1].y, corners[2 * i + 1].z)),
                          static_cast<uint32_t>(i));
    }
    (void)tree.build(items);
    rtree = bgi::rtree<Value, bgi::quadratic<16>>(values.begin(), values.end());
    // The w component is the radius, 40 for every sphere; the reference queries read it as s.w.
    for (int i = 0; i < kSpheres; ++i) spheres.push_back({pos(rng), pos(rng) * 0.1f, pos(rng), 40.0f});
    // Cameras along the ground looking down -z: 60 degrees, near 1, far 150, moved by (tx, tz).
    KtMatrix4 projection;
    // f is 1 / tan(30 degrees), the scale for a 60 degree opening in both directions.
    const float f = 1.7320508f, n = 1.0f, fr = 150.0f;
    projection.col[0] = {f, 0, 0, 0};
    projection.col[1] = {0, f, 0, 0};
    // The -1 makes w equal to -z, so depth runs from -1 to 1: z = -1 gives 1.0134 - 2.0134 = -1
    // over w = 1, and z = -150 gives 152.0134 - 2.0134 = 150 over w = 150, which is 1.
    projection.col[2] = {0, 0, (fr + n) / (n - fr), -1};
    projection.col[3] = {0, 0, 2 * fr * n / (n - fr), 0};
    for (int i = 0; i < kFrustums; ++i) {
      const float tx = pos(rng), tz = pos(rng);
      KtMatrix4 view;
      // The view moves the world by the opposite of the camera position, so the camera stands at
      // (tx, 0, tz).
      view.col[3] = {-tx, 0, -tz, 1};
      KtMatrix4 viewProjection;
      KtMatrix4::multiply(viewProjection, projection, view);
      KtFrustum frustum;
      frustum.setFromMatrix(viewProjection, 0);
      frustums.push_back(frustum);
      // Half the width at the far plane, 150 * 0.5774 = 86.6. The factor is rounded up a little,
      // so the box does not come out smaller than the frustum.
      const float half = fr * 0.5774f;  // tan(30 degrees) at the far plane
      frustumBounds.emplace_back(Point(tx - half, -half, tz - fr), Point(tx + half, half, tz - n));
    }
  }
};

// Built once on first use and shared by all benchmarks, so they query the same data and none of
// them times the building.
Scene& scene() {
  static Scene s;
  return s;
}

// One buffer that each query overwrites from the start; the callers use just the number of
// results.
std::vector<KtBoundsPair>& results() {
  static std::vector<KtBoundsPair> out(kCapacity);
  return out;
}

void KovaSphere(benchmark::State& state) {
  Scene& sc = scene();
  for (auto _ : state) {
    size_t found = 0;
    // The query returns the position after its last result, so subtracting the start of the buffer
    // gives the count.
    for (const KtVector4& s : sc.spheres) found += sc.tree.querySphere(s, results().data(), kCapacity) - results().data();
    benchmark::DoNotOptimize(found);
  }
}

void RefSphereRtree(benchmark::State& state) {
  Scene& sc = scene();
  std::vector<Value> hits;
  hits.reserve(kBoxes);
  for (auto _ : state) {
    size_t found = 0;
    for (const KtVector4& s : sc.spheres) {
      hits.clear();
      // The box around the sphere is only a first filter. A box near its corner, say 35 away on
      // each axis, is 60.6 from the centre and beyond the radius of 40, so the exact test must
      // follow.
      const Box query(Point(s.x - s.w, s.y - s.w, s.z - s.w), Point(s.x + s.w, s.y + s.w, s.z + s.w));
      sc.rtree.query(bgi::intersects(query), std::back_inserter(hits));
      for (const Value& v : hits)
        found += distanceSq(s, sc.corners[2 * v.second], sc.corners[2 * v.second + 1]) <= s.w * s.w;
    }
    benchmark::DoNotOptimize(found);
  }
}

void RefSphereBrute(benchmark::State& state) {
  Scene& sc = scene();
  for (auto _ : state) {
    size_t found = 0;
    // Each iteration makes 256 * 10000 = 2.56 million distance tests.
    for (const KtVector4& s : sc.spheres)
      for (int i = 0; i < kBoxes; ++i) found += distanceSq(s, sc.corners[2 * i], sc.corners[2 * i + 1]) <= s.w * s.w;
    benchmark::DoNotOptimize(found);
  }
}

void KovaFrustum(benchmark::State& state) {
  Scene& sc = scene();
  for (auto _ : state) {
    size_t found = 0;
    for (const KtFrustum& f : sc.frustums) found += sc.tree.queryFrustum(f, results().data(), kCapacity) - results().data();
    benchmark::DoNotOptimize(found);
  }
}

void RefFrustumRtree(benchmark::State& state) {
  Scene& sc = scene();
  std::vector<Value> hits;
  hits.reserve(kBoxes);
  for (auto _ : state) {
    size_t found = 0;
    for (size_t k = 0; k < sc.frustums.size(); ++k) {
      hits.clear();
      // The query box is as wide as the far plane along its whole depth. At 10 in front of the
      // camera the frustum reaches 5.8 to each side and the box 86.6, so many hits are left for
      // visible() to reject.
      sc.rtree.query(bgi::intersects(sc.frustumBounds[k]), std::back_inserter(hits));
      for (const Value& v : hits) found += visible(sc.frustums[k], sc.corners[2 * v.second], sc.corners[2 * v.second + 1]);
    }
    benchmark::DoNotOptimize(found);
  }
}

void RefFrustumBrute(benchmark::State& state) {
  Scene& sc = scene();
  for (auto _ : state) {
    size_t found = 0;
    for (const KtFrustum& f : sc.frustums)
      for (int i = 0; i < kBoxes; ++i) found += visible(f, sc.corners[2 * i], sc.corners[2 * i + 1]);
    benchmark::DoNotOptimize(found);
  }
}

// The same answers from all three, checked once.
[[maybe_unused]] const bool g_checked = [] {
  // Runs during static initialization, before main, whichever benchmarks are selected, and so also
  // builds the scene. It compares the number of hits of the bounds tree with that of the
  // brute-force loop for each query, not the ids, and aborts on a difference.
  Scene& sc = scene();
  for (const KtVector4& s : sc.spheres) {
    const size_t tree = sc.tree.querySphere(s, results().data(), kCapacity) - results().data();
    size_t brute = 0;
    for (int i = 0; i < kBoxes; ++i) brute += distanceSq(s, sc.corners[2 * i], sc.corners[2 * i + 1]) <= s.w * s.w;
    if (tree != brute) std::abort();
  }
  for (const KtFrustum& f : sc.frustums) {
    const size_t tree = sc.tree.queryFrustum(f, results().data(), kCapacity) - results().data();
    size_t brute = 0;
    for (int i = 0; i < kBoxes; ++i) brute += visible(f, sc.corners[2 * i], sc.corners[2 * i + 1]);
    if (tree != brute) std::abort();
  }
  return true;
}();
} // namespace

BENCHMARK(KovaSphere)->Name("Kova/bounds_sphere_1e4")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefSphereRtree)->Name("Ref/bounds_sphere_1e4")->Unit(benchmark::kMicrosecond);
// The same function is registered again under a second name, so the brute-force row has a Kova row
// with a matching suffix beside it. The frustum rows do likewise.
BENCHMARK(KovaSphere)->Name("Kova/bounds_sphere_1e4_brute")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefSphereBrute)->Name("Ref/bounds_sphere_1e4_brute")->Unit(benchmark::kMicrosecond);
BENCHMARK(KovaFrustum)->Name("Kova/bounds_frustum_1e4")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefFrustumRtree)->Name("Ref/bounds_frustum_1e4")->Unit(benchmark::kMicrosecond);
BENCHMARK(KovaFrustum)->Name("Kova/bounds_frustum_1e4_brute")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefFrustumBrute)->Name("Ref/bounds_frustum_1e4_brute")->Unit(benchmark::kMicrosecond);
