// Frustum culling of 10^5 bounding spheres: four-lane grouped planes against a plain scalar loop.
#include "base/math/kt_bounding_box.h"
#include "base/math/kt_bounding_sphere.h"
#include "base/math/kt_frustum.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {
// Both benchmarks walk one shared set of spheres, turn each into its enclosing box inside the
// timed loop and count the boxes that are not fully outside. One hands the box to classifyBox; the
// other tests the frustum's planes one by one.
constexpr int kCount = 100000;

struct Scene {
  KtFrustum frustum;
  std::vector<KtBoundingSphere> spheres;

  Scene() {
    KtMatrix4 p;  // 90 degrees, aspect 1, near 1, far 100
    // Depth terms for near 1 and far 100: z = -1 gives (101 - 200) / 99 = -1, and z = -100 gives
    // 9900 / 99 = 100, which becomes 1 after division by w = 100.
    p.col[2] = {0, 0, -101.0f / 99.0f, -1};
    p.col[3] = {0, 0, -200.0f / 99.0f, 0};
    frustum.setFromMatrix(p, 0);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-150.0f, 150.0f), rad(0.1f, 5.0f);
    spheres.resize(kCount);
    // Depth runs from -135 to 15, so some spheres lie behind the camera and some past the far
    // plane.
    for (KtBoundingSphere& s : spheres) s.set({pos(rng), pos(rng), pos(rng) * 0.5f - 60.0f, 0}, rad(rng));
  }
};

const Scene& scene() {
  static Scene s;
  return s;
}

void KovaCullSpheres(benchmark::State& state) {
  const Scene& sc = scene();
  for (auto _ : state) {
    int visible = 0;
    for (const KtBoundingSphere& s : sc.spheres) {
      const KtVector4& v = s.sphere;
      KtBoundingBox b = {{v.x - v.w, v.y - v.w, v.z - v.w, 0}, {v.x + v.w, v.y + v.w, v.z + v.w, 0}};
      visible += sc.frustum.classifyBox(b) != 0;
    }
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void RefCullSpheres(benchmark::State& state) {
  const Scene& sc = scene();
  for (auto _ : state) {
    int visible = 0;
    for (const KtBoundingSphere& s : sc.spheres) {
      // The same test as ours: the sphere's box against each plane, its far and near corners.
      const KtVector4& v = s.sphere;
      const float lo[3] = {v.x - v.w, v.y - v.w, v.z - v.w};
      const float hi[3] = {v.x + v.w, v.y + v.w, v.z + v.w};
      bool out = false;
      bool crossing = false;
      for (const KtVector4& p : sc.frustum.planes) {
        const float n[3] = {p.x, p.y, p.z};
        float far = p.w, near = p.w;
        for (int k = 0; k < 3; ++k) {
          // The sign of each normal component picks the corner furthest along the normal. For
          // normal (1, 0, 0), w = 2 and x from -5 to -3, far is -1, so the box is outside.
          far += n[k] * (n[k] >= 0 ? hi[k] : lo[k]);
          near += n[k] * (n[k] >= 0 ? lo[k] : hi[k]);
        }
        out |= far < 0;
        crossing |= near < 0;
      }
      // 0 is outside, 1 inside, 2 crossing.
      const int classified = out ? 0 : 1 + crossing;
      visible += classified != 0;
    }
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
} // namespace

BENCHMARK(KovaCullSpheres)->Name("Kova/frustum_cull_1e5_spheres");
BENCHMARK(RefCullSpheres)->Name("Ref/frustum_cull_1e5_spheres");
