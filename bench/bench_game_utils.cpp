// Game geometry: the oriented-box overlap test beside FCL's OBB test, transform blending beside
// GLM's quaternion slerp and mix, on the same 1000 pairs; and the nearest point of a 200-knot
// spline path, per call.
#include "base/core/memory/kt_memory_system.h"
#include "ui/utils/spline_path.h"
#include "ui/utils/utils.h"

#include <benchmark/benchmark.h>
#include <fcl/math/bv/OBB.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The paired benchmarks draw on inputs generated once from fixed seeds and stored in both
// libraries' formats, so neither side pays for conversion into its own types while timed. The box
// pairs also carry the overlap count found by Utils::testBoxOverlap, which RefBoxes uses to check
// that FCL answers the same question. KovaNearest has no counterpart and builds its own path.
constexpr int kPairs = 1000;

// Builds a rigid frame: a random x axis, a random turn about it, and an origin within ±spread on
// each axis.
KtMatrix4 randomFrame(std::mt19937& random, float spread) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  KtMatrix4 m;
  Utils::basisFromXAxis(m, Utils::normalise({unit(random), unit(random), unit(random), 0.0f}),
                        nullptr);
  const float turn = unit(random) * 3.14159265f;
  // a turn about the x axis as well, so every orientation shows up
  const KtVector4 y = m.col[1], z = m.col[2];
  // Works from copies of the two axes, because the first assignment overwrites one that the second
  // still needs. A quarter turn sends y to z and z to -y, so the basis stays orthonormal.
  m.col[1] = Utils::add(Utils::scale(y, std::cos(turn)), Utils::scale(z, std::sin(turn)));
  m.col[2] = Utils::sub(Utils::scale(z, std::cos(turn)), Utils::scale(y, std::sin(turn)));
  m.col[3] = {unit(random) * spread, unit(random) * spread, unit(random) * spread, 1.0f};
  return m;
}

struct BoxPairs {
  std::vector<KtMatrix4> a, b;
  // Stored flat, so box i starts at index 3 * i.
  std::vector<float> halfA, halfB;  // three a box
  std::vector<fcl::OBB<float>> fa, fb;
  int expected = 0;
  BoxPairs() {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> extent(0.5f, 2.0f);
    for (int i = 0; i < kPairs; ++i) {
      a.push_back(randomFrame(random, 3.0f));
      b.push_back(randomFrame(random, 3.0f));
      for (int k = 0; k < 3; ++k) halfA.push_back(extent(random)), halfB.push_back(extent(random));
      // The pointer into the vector is used at once and not kept, because later push_backs may
      // move the storage.
      fa.push_back(obbOf(a.back(), &halfA[3 * i]));
      fb.push_back(obbOf(b.back(), &halfB[3 * i]));
      // Counted while the pairs are built, outside any timing.
      expected += Utils::testBoxOverlap(a[i], &halfA[3 * i], b[i], &halfB[3 * i]) ? 1 : 0;
    }
  }
  static fcl::OBB<float> obbOf(const KtMatrix4& m, const float* half) {
    fcl::OBB<float> box;
    // Column c of the matrix is axis c of the box, and FCL's axis matrix takes the row first.
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) box.axis(r, c) = (&m.col[c].x)[r];
    box.To = fcl::Vector3<float>(m.col[3].x, m.col[3].y, m.col[3].z);
    // FCL's extent is also a half length, so the values carry over unscaled.
    box.extent = fcl::Vector3<float>(half[0], half[1], half[2]);
    return box;
  }
};

const BoxPairs& boxPairs() {
  static const BoxPairs pairs;
  return pairs;
}

void KovaBoxes(benchmark::State& state) {
  const BoxPairs& p = boxPairs();
  for (auto _ : state) {
    int overlaps = 0;
    for (int i = 0; i < kPairs; ++i) overlaps += Utils::testBoxOverlap(p.a[i], &p.halfA[3 * i], p.b[i], &p.halfB[3 * i]) ? 1 : 0;
    benchmark::DoNotOptimize(overlaps);
  }
}

void RefBoxes(benchmark::State& state) {
  const BoxPairs& p = boxPairs();
  int overlaps = 0;
  for (int i = 0; i < kPairs; ++i) overlaps += p.fa[i].overlap(p.fb[i]) ? 1 : 0;
  // both answer the same pairs, within the test's epsilon on touching edges
  if (std::abs(overlaps - p.expected) > kPairs / 100) state.SkipWithError("FCL and Kova disagree");
  for (auto _ : state) {
    overlaps = 0;
    for (int i = 0; i < kPairs; ++i) overlaps += p.fa[i].overlap(p.fb[i]) ? 1 : 0;
    benchmark::DoNotOptimize(overlaps);
  }
}

struct FramePairs {
  std::vector<KtMatrix4> a, b;
  std::vector<glm::mat4> ga, gb;
  std::vector<float> t;
  FramePairs() {
    std::mt19937 random(777);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < kPairs; ++i) {
      a.push_back(randomFrame(random, 50.0f));
      b.push_back(randomFrame(random, 50.0f));
      ga.push_back(glmOf(a.back()));
      gb.push_back(glmOf(b.back()));
      t.push_back(unit(random));
    }
  }
  static glm::mat4 glmOf(const KtMatrix4& m) {
    glm::mat4 g;
    // GLM indexes by column too, so columns copy straight across without a transpose.
    for (int c = 0; c < 4; ++c) g[c] = glm::vec4(m.col[c].x, m.col[c].y, m.col[c].z, m.col[c].w);
    return g;
  }
};

const FramePairs& framePairs() {
  static const FramePairs pairs;
  return pairs;
}

void KovaInterpolate(benchmark::State& state) {
  const FramePairs& p = framePairs();
  KtMatrix4 out;
  for (auto _ : state) {
    for (int i = 0; i < kPairs; ++i) {
      Utils::interpolateTransform(out, p.a[i], p.b[i], p.t[i]);
      // Inside the loop because out is overwritten by each pair; otherwise only the last result
      // would have to be computed.
      benchmark::DoNotOptimize(out);
    }
  }
}

void RefInterpolate(benchmark::State& state) {
  const FramePairs& p = framePairs();
  glm::mat4 out;
  for (auto _ : state) {
    for (int i = 0; i < kPairs; ++i) {
      // The quaternion conversions belong in the timing, since interpolateTransform also starts
      // from matrices and ends with one.
      const glm::quat qa = glm::quat_cast(glm::mat3(p.ga[i])), qb = glm::quat_cast(glm::mat3(p.gb[i]));
      out = glm::mat4_cast(glm::slerp(qa, qb, p.t[i]));
      // mat4_cast leaves the translation at zero, so the blended position is written in
      // afterwards.
      out[3] = glm::vec4(glm::mix(glm::vec3(p.ga[i][3]), glm::vec3(p.gb[i][3]), p.t[i]), 1.0f);
      benchmark::DoNotOptimize(out);
    }
  }
}

void KovaNearest(benchmark::State& state) {
  SplinePath path(&KtMemorySystem::getDefault());
  for (int i = 0; i < 200; ++i) {
    const float a = 2.0f * 3.14159265f * static_cast<float>(i) / 200.0f;
    (void)path.addPoint({300.0f * std::cos(a), 4.0f * std::sin(3.0f * a), 180.0f * std::sin(a), 1.0f}, {0, 1, 0, 0});
  }
  // Comes after the last knot and before the first query, so the build is not part of the timing.
  if (path.buildSegments() != 0) state.SkipWithError("no room for the path");
  std::mt19937 random(99);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<KtVector4> points;
  // Queries spread a little wider than the path, 320 by 200 against 300 by 180, so they fall on
  // both sides of it.
  for (int i = 0; i < 64; ++i) points.push_back({unit(random) * 320.0f, unit(random) * 5.0f, unit(random) * 200.0f, 0.0f});
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(path.nearestParameter(points[i]));
    // Each iteration is one query, and cycling through 64 points keeps the figure from resting on
    // a single easy or hard one.
    i = (i + 1) % points.size();
  }
}

} // namespace

// The four pair benchmarks report the time for all 1000 pairs, the last one the time for a single
// query.
BENCHMARK(KovaBoxes)->Name("Kova/boxes_overlap_1000");
BENCHMARK(RefBoxes)->Name("Ref/boxes_overlap_1000");
BENCHMARK(KovaInterpolate)->Name("Kova/interpolate_transform_1000");
BENCHMARK(RefInterpolate)->Name("Ref/interpolate_transform_1000");
BENCHMARK(KovaNearest)->Name("Kova/path_nearest_parameter_200_knots");
