// The line maths beside well-known libraries: a segment's arc length beside GSL's 5-point
// Gauss-Legendre rule, its closest parameter beside GSL's Brent minimiser at the same tolerance,
// the 4x4 inverse beside Eigen's and slerp beside GLM's; and the two nearest-point queries of a
// racing line for 12 karts, per query.
#include "ai/spline.h"
#include "ai/spline_volume_space.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_quaternion.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <gsl/gsl_min.h>

#include <cmath>
#include <random>
#include <vector>

namespace {
// Pairs timings of the engine's curve, matrix and quaternion routines with GSL, Eigen and GLM on
// shared inputs, then times two nearest-point searches on a closed track that have no reference
// row. The inputs live in function-local statics built from fixed values on first use, which the
// benchmarks fetch before their timed loops. speed and distanceAt adapt a segment to GSL's
// callback form, receiving it through an untyped pointer. Results are summed or handed to
// DoNotOptimize so that the work cannot be removed, and rates are per segment, matrix, quaternion
// pair or kart.
constexpr int kSegments = 1000;
constexpr int kKarts = 12;

struct Segments {
  std::vector<SplineSegment> segments;
  std::vector<KtVector3> queries;  // one point beside the middle of each segment
  Segments() {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> jitter(-20.0f, 20.0f);
    segments.reserve(kSegments);
    for (int i = 0; i < kSegments; ++i) {
      KtVector3 p[4];
      // The x values step by 40 with at most 20 of jitter, so the four points never run backwards
      // along x: the second lies in 20 to 60, the third in 60 to 100.
      for (int k = 0; k < 4; ++k) p[k] = {40.0f * k + jitter(rng), 0.2f * jitter(rng), jitter(rng), 0.0f};
      segments.emplace_back(p);
      // The query is moved by at most 6 units in x and in z from the point at 0.45, so its nearest
      // point normally falls well inside the segment.
      const KtVector3 m = segments.back().position(0.45f);
      queries.push_back({m.x + 0.3f * jitter(rng), m.y, m.z + 0.3f * jitter(rng), 0.0f});
    }
  }
};

const Segments& segmentSet() {
  static Segments s;
  return s;
}

void KovaSegmentLength(benchmark::State& state) {
  const Segments& s = segmentSet();
  for (auto _ : state) {
    float sum = 0.0f;
    for (const SplineSegment& segment : s.segments) sum += segment.arcLength(0.0f, 1.0f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSegments);
}

// The length of the derivative, whose integral over t is the arc length; GSL passes t as a double,
// while the segment works in float.
double speed(double t, void* segment) {
  const KtVector3 d = static_cast<const SplineSegment*>(segment)->derivative(static_cast<float>(t));
  return std::sqrt(static_cast<double>(d.x * d.x + d.y * d.y + d.z * d.z));
}

void RefSegmentLength(benchmark::State& state) {
  const Segments& s = segmentSet();
  gsl_integration_glfixed_table* table = gsl_integration_glfixed_table_alloc(5);
  for (auto _ : state) {
    double sum = 0.0;
    for (const SplineSegment& segment : s.segments) {
      gsl_function f = {&speed, const_cast<SplineSegment*>(&segment)};
      sum += gsl_integration_glfixed(&f, 0.0, 1.0, table);
    }
    benchmark::DoNotOptimize(sum);
  }
  gsl_integration_glfixed_table_free(table);
  state.SetItemsProcessed(state.iterations() * kSegments);
}

void KovaClosestParameter(benchmark::State& state) {
  const Segments& s = segmentSet();
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < kSegments; ++i) sum += s.segments[i].closestParameter(s.queries[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSegments);
}

struct DistanceTo {
  const SplineSegment* segment;
  KtVector3 point;
};

double distanceAt(double t, void* data) {
  const DistanceTo* d = static_cast<const DistanceTo*>(data);
  const KtVector3 p = d->segment->position(static_cast<float>(t));
  const float x = p.x - d->point.x, y = p.y - d->point.y, z = p.z - d->point.z;
  return std::sqrt(static_cast<double>(x * x + y * y + z * z));
}

// Brent from the same first estimate (the chord projection), to the refinement's tolerance 1e-5.
void RefClosestParameter(benchmark::State& state) {
  const Segments& s = segmentSet();
  // GSL's default handler aborts the process on an error; with it off, gsl_min_fminimizer_set
  // returns a status and the fallback below can run. The setting holds for the whole process.
  gsl_set_error_handler_off();
  gsl_min_fminimizer* minimiser = gsl_min_fminimizer_alloc(gsl_min_fminimizer_brent);
  for (auto _ : state) {
    double sum = 0.0;
    for (int i = 0; i < kSegments; ++i) {
      DistanceTo data = {&s.segments[i], s.queries[i]};
      gsl_function f = {&distanceAt, &data};
      const KtVector3 p0 = s.segments[i].position(0.0f), p1 = s.segments[i].position(1.0f);
      const float cx = p1.x - p0.x, cy = p1.y - p0.y, cz = p1.z - p0.z;
      // Projects the query on the chord from p0 to p1 as a fraction of its length. With p0 at the
      // origin, p1 = (120, 0, 0) and a point (54, 3, 0), it gives 54 * 120 / 14400 = 0.45.
      double e = ((data.point.x - p0.x) * cx + (data.point.y - p0.y) * cy + (data.point.z - p0.z) * cz) /
                 (cx * cx + cy * cy + cz * cz);
      // The minimiser needs a start strictly between the ends 0 and 1, so a projection on or
      // beyond them is pulled just inside. It also needs the distance at e to be below the
      // distance at both ends, or the set-up is refused.
      e = e < 0.0001 ? 0.0001 : (e > 0.9999 ? 0.9999 : e);
      if (gsl_min_fminimizer_set(minimiser, &f, e, 0.0, 1.0) != GSL_SUCCESS) {
        sum += e;  // the minimum is at an end: no bracket (not met by these queries)
        continue;
      }
      // Stops when the bracket is narrower than 1e-5, the relative tolerance being 0; the count of
      // 100 bounds the loop if that is not reached.
      for (int k = 0; k < 100; ++k) {
        (void)gsl_min_fminimizer_iterate(minimiser);
        if (gsl_min_test_interval(gsl_min_fminimizer_x_lower(minimiser), gsl_min_fminimizer_x_upper(minimiser), 1e-5, 0.0) ==
            GSL_SUCCESS)
          break;
      }
      sum += gsl_min_fminimizer_x_minimum(minimiser);
    }
    benchmark::DoNotOptimize(sum);
  }
  gsl_min_fminimizer_free(minimiser);
  state.SetItemsProcessed(state.iterations() * kSegments);
}

struct Matrices {
  std::vector<KtMatrix4> kova;
  std::vector<Eigen::Matrix4f> eigen;
  std::vector<KtQuaternion> qa, qb;
  std::vector<glm::quat> ga, gb;
  Matrices() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < kSegments; ++i) {
      KtMatrix4 m;
      Eigen::Matrix4f e;
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) (&m.col[c].x)[r] = e(r, c) = u(rng) + (r == c ? 3.0f : 0.0f);
      kova.push_back(m);
      eigen.push_back(e);
      KtQuaternion a{u(rng), u(rng), u(rng), u(rng)}, b{u(rng), u(rng), u(rng), u(rng)};
      for (KtQuaternion* q : {&a, &b}) {
        // Slerp expects unit quaternions, so both are normalised before being copied to GLM.
        const float l = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
        *q = {q->x / l, q->y / l, q->z / l, q->w / l};
      }
      qa.push_back(a);
      qb.push_back(b);
      // GLM's constructor takes w first, unlike the engine's x, y, z, w.
      ga.push_back(glm::quat(a.w, a.x, a.y, a.z));
      gb.push_back(glm::quat(b.w, b.x, b.y, b.z));
    }
  }
};

const Matrices& matrices() {
  static Matrices m;
  return m;
}

void KovaInvert(benchmark::State& state) {
  const Matrices& m = matrices();
  KtMatrix4 out;
  for (auto _ : state) {
    float sum = 0.0f;
    for (const KtMatrix4& a : m.kova) {
      (void)KtMatrix4::invert(out, a);
      sum += out.col[1].y;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSegments);
}

void RefInvert(benchmark::State& state) {
  const Matrices& m = matrices();
  Eigen::Matrix4f out;
  for (auto _ : state) {
    float sum = 0.0f;
    for (const Eigen::Matrix4f& a : m.eigen) {
      out = a.inverse();
      sum += out(1, 1);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSegments);
}

void KovaSlerp(benchmark::State& state) {
  const Matrices& m = matrices();
  KtQuaternion out;
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < kSegments; ++i) {
      KtQuaternion::slerp(out, 0.3f, m.qa[i], m.qb[i]);
      sum += out.w;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSegments);
}

void RefSlerp(benchmark::State& state) {
  const Matrices& m = matrices();
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < kSegments; ++i) sum += glm::slerp(m.ga[i], m.gb[i], 0.3f).w;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSegments);
}

// A closed racing line round a 300 x 200 oval of 64 knots, with square volumes of 20 units.
class GridSpace : public SplineVolumeSpace {
public:
  TrackSpaceVolume* findSplineVolumeAt(const KtVector3& p) const override { return cell(p); }
  TrackSpaceVolume* testSplineVolumeContains(const KtVector3& p, TrackSpaceVolume* v) const override {
    return cell(p) == v ? v : nullptr;
  }
  uint32_t getRouteVolumeCount(const TrackSpaceVolume*) const override { return 0; }
  TrackSpaceVolume* getRouteVolume(const TrackSpaceVolume*, uint32_t) const override { return nullptr; }
  // Maps x and z to a 40 by 40 grid from -400 up to 400, ignoring height; points outside get null.
  // For x = 153 and z = 1, floor(7.65) + 20 = 27 and floor(0.05) + 20 = 20, so the index is 20 *
  // 40 + 27 = 827. The floor matters below zero: x = -5 goes to column 19, where a plain cast
  // would give 20.
  TrackSpaceVolume* cell(const KtVector3& p) const {
    const int x = static_cast<int>(std::floor(p.x / 20.0f)) + 20, z = static_cast<int>(std::floor(p.z / 20.0f)) + 20;
    if (x < 0 || x >= 40 || z < 0 || z >= 40) return nullptr;
    // The byte's address serves as the cell's identity; this class compares it and does not read
    // through it.
    return reinterpret_cast<TrackSpaceVolume*>(const_cast<char*>(&m_cells[z * 40 + x]));
  }

private:
  char m_cells[1600] = {};
};

struct Race {
  // Declared before line, which is given its address, so it is destroyed after line.
  GridSpace space;
  Spline line{&KtMemorySystem::getDefault()};
  SplineQuery queries[kKarts];
  Race() {
    std::vector<KtVector3> knots;
    // Runs to 64 inclusive, and i % 64 makes the 65th knot exactly equal to the first, closing the
    // loop.
    for (int i = 0; i <= 64; ++i) {
      const float a = 6.2831853f * static_cast<float>(i % 64) / 64.0f;
      knots.push_back({150.0f * std::cos(a), 0.0f, 100.0f * std::sin(a), 0.0f});
    }
    line.buildSegments(knots.data(), static_cast<uint32_t>(knots.size()));
    (void)line.setVolumeRange(&space, nullptr, nullptr);
    for (int k = 0; k < kKarts; ++k) {
      const float a = 6.2831853f * static_cast<float>(k) / kKarts + 0.01f;
      // Karts lie off the line: 3 units outside the oval towards the x axis, 2 inside towards the
      // z axis, and half a unit up.
      queries[k].position = {(150.0f + 3.0f) * std::cos(a), 0.5f, (100.0f - 2.0f) * std::sin(a), 0.0f};
      queries[k].volume = space.cell(queries[k].position);
      queries[k].acceptDistance = 0.5f;
      // The knot interval that the kart's angle falls in, multiplied before dividing so that only
      // the fraction is lost: kart 5 gives 320 / 12 = 26.
      queries[k].hintIndex = static_cast<uint32_t>(64 * k / kKarts);
      queries[k].stepLimit = 5;
    }
  }
};

Race& race() {
  static Race r;
  return r;
}

void KovaGridNearest(benchmark::State& state) {
  Race& r = race();
  for (auto _ : state)
    for (const SplineQuery& q : r.queries) {
      SplinePoint p;
      benchmark::DoNotOptimize(r.line.findNearestInGrid(q, p));
    }
  state.SetItemsProcessed(state.iterations() * kKarts);
}

void KovaHintNearest(benchmark::State& state) {
  Race& r = race();
  for (auto _ : state)
    for (const SplineQuery& q : r.queries) {
      SplinePoint p;
      benchmark::DoNotOptimize(r.line.findNearestFromHint(q, p));
    }
  state.SetItemsProcessed(state.iterations() * kKarts);
}
} // namespace

BENCHMARK(KovaSegmentLength)->Name("Kova/spline_segment_length_1000");
BENCHMARK(RefSegmentLength)->Name("Ref/spline_segment_length_1000");
BENCHMARK(KovaClosestParameter)->Name("Kova/spline_closest_parameter_1000");
BENCHMARK(RefClosestParameter)->Name("Ref/spline_closest_parameter_1000");
BENCHMARK(KovaInvert)->Name("Kova/matrix4_invert_1000");
BENCHMARK(RefInvert)->Name("Ref/matrix4_invert_1000");
BENCHMARK(KovaSlerp)->Name("Kova/quaternion_slerp_1000");
BENCHMARK(RefSlerp)->Name("Ref/quaternion_slerp_1000");
BENCHMARK(KovaGridNearest)->Name("Kova/spline_grid_nearest_12_karts");
BENCHMARK(KovaHintNearest)->Name("Kova/spline_hint_nearest_12_karts");
