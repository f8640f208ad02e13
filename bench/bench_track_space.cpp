// Track-space point queries along driven paths: volume lookup plus track distance, 10^6 a run,
// with the last volume as hint (as karts ask every frame) and without, beside a Boost.Geometry
// R-tree over the volumes' bounds followed by the same exact containment test.
#include "base/core/memory/kt_memory_system.h"
#include "track/track_space.h"
#include "track/track_space_property.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BoxPoint = bg::model::point<float, 3, bg::cs::cartesian>;
using Box = bg::model::box<BoxPoint>;
using Entry = std::pair<Box, uint32_t>;

constexpr int kQueries = 1000000;
constexpr uint32_t kVolumes = 150;
constexpr float kPi = 3.14159265f;

// Builds an orthonormal frame: side from up x forward, then up again from forward x side, so that
// it is square to a sloping road. A forward of (0, 0, 1) gives side (1, 0, 0) and up (0, 1, 0).
// The forward must have unit length and must not be vertical, where the first cross product
// vanishes.
KtMatrix4 frame(const KtVector4& position, const KtVector4& forward) {
  KtMatrix4 m;
  m.col[0] = Utils::normalise(Utils::cross({0, 1, 0, 0}, forward));
  m.col[1] = Utils::cross(forward, m.col[0]);
  m.col[2] = forward;
  m.col[3] = {position.x, position.y, position.z, 1.0f};
  return m;
}

// A generated-size main route (150 volumes on a wobbling loop of about 3 km) with two shortcuts,
// and a kart's path: the lap driven ten times with a drifting lateral offset.
struct Scene {
  TrackSpaceSystem system;
  std::vector<KtVector4> path;
  std::vector<TrackSpaceVolume*> volumes;  // every volume, in scan order
  bgi::rtree<Entry, bgi::rstar<16>> tree;

  // The centre line at angle a: the radius swings between 440 and 520 five times a lap, the height
  // between -3 and 3 three times.
  static KtVector4 centre(float a) {
    const float r = 480.0f + 40.0f * std::sin(5.0f * a);
    return {r * std::cos(a), 3.0f * std::sin(3.0f * a), r * std::sin(a), 1.0f};
  }
  // Direction of travel, from the chord to a point 0.001 radians further on, about half a unit at
  // this radius.
  static KtVector4 ahead(float a) { return Utils::normalise(Utils::sub(centre(a + 1e-3f), centre(a))); }

  Scene() {
    KtIAllocPool* pool = &KtMemorySystem::getDefault();
    if (system.create(pool, pool) != 0) std::abort();
    TrackSpace& space = *system.getTrackSpace(0);
    const float w[2] = {-20, 20}, tw[2] = {-15, 15}, h[2] = {-5, 15}, nw[2] = {-6, 6}, nh[2] = {-3, 8};
    TrackSpaceVolumeList* main = space.addRoute(0, 0);
    for (uint32_t i = 0; i < kVolumes; ++i) {
      // Steps of 2.4 degrees, about 20 units of road. The last volume starts at 357.6 degrees, so
      // the start of the loop is not placed twice.
      const float a = 2.0f * kPi * static_cast<float>(i) / kVolumes;
      space.addVolume(main, static_cast<uint16_t>(i), frame(centre(a), ahead(a)), w, tw, h);
    }
    for (uint32_t s = 0; s < 2; ++s) {
      TrackSpaceVolumeList* shortcut = space.addRoute(2, s + 1);
      // The shortcuts cover angles 1.0 to 1.4 and 3.5 to 3.9. They follow the main route's own
      // centre line with narrower volumes, so a point there can lie in volumes of two routes, and
      // the scan order decides which one is the answer.
      const float a0 = 1.0f + 2.5f * static_cast<float>(s), a1 = a0 + 0.4f;
      for (uint32_t j = 0; j < 15; ++j) {
        const float a = a0 + (a1 - a0) * static_cast<float>(j) / 15.0f;
        space.addVolume(shortcut, static_cast<uint16_t>(j), frame(centre(a), ahead(a)), nw, nw, nh);
      }
      // The 15 volumes start at steps 0 to 14 of 15, so the last one begins short of a1. The end
      // point at a1, attached to volume 14, marks where the shortcut finishes.
      auto* end = ktPoolNew<Property_EndPoint>(pool);
      end->setDefault(frame(centre(a1), ahead(a1)));
      shortcut->volumes[14]->endPoint = end;
    }
    space.loaded = 1;
    // Comes after the routes, volumes and end points are all in place, and before the corners are
    // read for the tree.
    if (space.finalise() != 0) std::abort();

    for (TrackSpaceVolumeList* route : space.routes)
      for (TrackSpaceVolume* v : route->volumes) {
        // Starts as an inside-out box, so the first corner sets both limits on all three axes.
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (uint32_t c = 0; c < 8; ++c) {
          // Corners 0 to 3 come from the volume's start face and 4 to 7 from its end face.
          const KtVector4& p = c < 4 ? v->getCorner(c) : v->getEndCorner(c - 4);
          const float q[3] = {p.x, p.y, p.z};
          for (int k = 0; k < 3; ++k) lo[k] = std::fmin(lo[k], q[k]), hi[k] = std::fmax(hi[k], q[k]);
        }
        // The entry's number is the list's size before the push below, which is the volume's own
        // index. Swapping the two lines would shift all the numbers by one.
        tree.insert({Box(BoxPoint(lo[0], lo[1], lo[2]), BoxPoint(hi[0], hi[1], hi[2])), static_cast<uint32_t>(volumes.size())});
        volumes.push_back(v);
      }

    std::mt19937 random(76);
    std::uniform_real_distribution<float> drift(-0.6f, 0.6f);
    float lateral = 0.0f;
    path.reserve(kQueries);
    for (int i = 0; i < kQueries; ++i) {
      // Ten laps over 10^6 points, so a lap has 100,000 and neighbours are about 0.03 units apart;
      // the volume seldom changes between queries, which is what the hint profits from.
      const float a = 2.0f * kPi * 10.0f * static_cast<float>(i) / kQueries;
      // A random walk of at most 0.6 a step, clamped to 14 either side, inside the main route's
      // 20.
      lateral = std::fmax(-14.0f, std::fmin(14.0f, lateral + drift(random)));
      const KtVector4 side = Utils::normalise(Utils::cross({0, 1, 0, 0}, ahead(a)));
      KtVector4 p = Utils::add(centre(a), Utils::scale(side, lateral));
      p.y += 1.0f;
      path.push_back(p);
    }
  }

  TrackSpace& space() { return *system.getTrackSpace(0); }
};

// Built on the first call and shared by all the benchmarks, which call it ahead of their timed
// loops.
Scene& scene() {
  static Scene s;
  return s;
}

// The first volume in scan order that holds p, among the R-tree's candidates.
TrackSpaceVolume* findWithTree(Scene& sc, const KtVector4& p, std::vector<Entry>& hits) {
  // The caller's vector is reused, so its capacity carries over from query to query.
  hits.clear();
  sc.tree.query(bgi::intersects(BoxPoint(p.x, p.y, p.z)), std::back_inserter(hits));
  // The tree returns candidates in no order the scan knows, so the lowest index that contains the
  // point wins: if 152 and 40 both hold it, the answer is 40. Comparing the index first spares the
  // exact test for candidates that could not win.
  uint32_t best = UINT32_MAX;
  for (const Entry& e : hits)
    if (e.second < best && sc.volumes[e.second]->contains(p)) best = e.second;
  return best != UINT32_MAX ? sc.volumes[best] : nullptr;
}

double kovaRun(Scene& sc, bool hinted) {
  TrackSpace& space = sc.space();
  // Starts empty and keeps the last volume found; a point outside the track leaves it as it was.
  TrackSpaceVolume* hint = nullptr;
  double sum = 0.0;
  for (const KtVector4& p : sc.path) {
    TrackSpaceVolume* v = space.findVolumeAt(p, hinted ? hint : nullptr, 0);
    if (v != nullptr) {
      sum += v->getTrackDistanceAtPoint(p);
      hint = v;
    }
  }
  // The sum gives the caller a result to keep, so the distance work cannot be optimised away.
  return sum;
}

double refRun(Scene& sc, std::vector<Entry>& hits) {
  double sum = 0.0;
  for (const KtVector4& p : sc.path)
    if (TrackSpaceVolume* v = findWithTree(sc, p, hits)) sum += v->getTrackDistanceAtPoint(p);
  return sum;
}

// Both answer the same volumes on this path (each point lies in one volume of the scan order
// or the same first one); checked once, outside the timing.
void checkOnce(Scene& sc) {
  static bool checked = false;
  if (checked) return;
  checked = true;
  std::vector<Entry> hits;
  uint32_t found = 0;
  for (const KtVector4& p : sc.path) {
    // Asked without a hint, so the answer is the plain scan's.
    TrackSpaceVolume* scan = sc.space().findVolumeAt(p, nullptr, 0);
    if (scan != findWithTree(sc, p, hits)) {
      std::fprintf(stderr, "track space and R-tree disagree\n");
      std::abort();
    }
    found += scan != nullptr;
  }
  // At least 990,000 of the 10^6 points must lie on the track; otherwise the timing would mostly
  // measure misses.
  if (found < sc.path.size() * 99 / 100) {
    std::fprintf(stderr, "the path leaves the track\n");
    std::abort();
  }
}

void KovaHinted(benchmark::State& state) {
  Scene& sc = scene();
  checkOnce(sc);
  for (auto _ : state) benchmark::DoNotOptimize(kovaRun(sc, true));
  state.SetItemsProcessed(state.iterations() * kQueries);
}

void KovaNoHint(benchmark::State& state) {
  Scene& sc = scene();
  checkOnce(sc);
  for (auto _ : state) benchmark::DoNotOptimize(kovaRun(sc, false));
  state.SetItemsProcessed(state.iterations() * kQueries);
}

void RefTree(benchmark::State& state) {
  Scene& sc = scene();
  checkOnce(sc);
  std::vector<Entry> hits;
  hits.reserve(16);
  for (auto _ : state) benchmark::DoNotOptimize(refRun(sc, hits));
  state.SetItemsProcessed(state.iterations() * kQueries);
}
} // namespace

BENCHMARK(KovaHinted)->Name("Kova/track_space_query_1e6")->Unit(benchmark::kMillisecond);
BENCHMARK(RefTree)->Name("Ref/track_space_query_1e6")->Unit(benchmark::kMillisecond);
BENCHMARK(KovaNoHint)->Name("Kova/track_space_query_1e6_nohint")->Unit(benchmark::kMillisecond);
// The tree takes no hint, so the same function is registered again as the partner of the run
// without one.
BENCHMARK(RefTree)->Name("Ref/track_space_query_1e6_nohint")->Unit(benchmark::kMillisecond);
