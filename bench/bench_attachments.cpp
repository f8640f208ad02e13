// Updating a level-ordered forest of 10^4 attached nodes (one pass, parents first, listeners
// told) beside the same matrix products written as a plain loop over an array of Eigen
// matrices with parent indices.
#include "base/core/memory/kt_memory_system.h"
#include "world/attachments/kt_attachment_hierarchy.h"
#include "world/kt_world_object_component.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr uint32_t kNodes = 10000;
constexpr uint32_t kFanOut = 4;

// Roots of kFanOut-ary trees, four levels deep: node i hangs from (i - 1) / kFanOut within its tree.
struct Forest {
  std::vector<std::unique_ptr<KtWorldObjectComponent>> objects;
  KtAttachmentHierarchy hierarchy{&KtMemorySystem::getDefault()};
  Forest() {
    for (uint32_t i = 0; i < kNodes; ++i) {
      objects.push_back(std::make_unique<KtWorldObjectComponent>());
      objects.back()->transform.col[3] = KtVector4{0.001f * static_cast<float>(i), 1.0f, 0.0f, 1.0f};
    }
    constexpr uint32_t kTree = 1 + kFanOut + kFanOut * kFanOut + kFanOut * kFanOut * kFanOut;  // 85
    for (uint32_t i = 0; i < kNodes; ++i) {
      const uint32_t base = i / kTree * kTree;
      const uint32_t local = i - base;
      if (local == 0) continue;
      (void)hierarchy.attach(objects[base + (local - 1) / kFanOut].get(), objects[i].get(), nullptr);
    }
  }
  ~Forest() { hierarchy.detachAll(); }
};

void kovaHierarchy(benchmark::State& state) {
  Forest forest;
  if (forest.hierarchy.getNodeCount() == 0) state.SkipWithError("forest not built");
  for (auto _ : state) {
    (void)forest.hierarchy.updateAll();
    benchmark::DoNotOptimize(forest.hierarchy.getNode(kNodes - 1)->worldTransform);
  }
  state.SetItemsProcessed(state.iterations() * forest.hierarchy.getNodeCount());
}

void eigenLoop(benchmark::State& state) {
  Forest forest;  // the same order and parents, copied into plain arrays
  const uint32_t n = forest.hierarchy.getNodeCount();
  std::vector<Eigen::Matrix4f, Eigen::aligned_allocator<Eigen::Matrix4f>> local(n), world(n);
  std::vector<int32_t> parent(n);
  for (uint32_t i = 0; i < n; ++i) {
    const KtAttachmentNode* node = forest.hierarchy.getNode(i);
    local[i] = Eigen::Map<const Eigen::Matrix4f>(&node->object->transform.col[0].x);
    parent[i] = node->parent;
  }
  for (auto _ : state) {
    for (uint32_t i = 0; i < n; ++i) world[i] = parent[i] < 0 ? local[i] : world[parent[i]] * local[i];
    benchmark::DoNotOptimize(world[n - 1]);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
} // namespace

BENCHMARK(kovaHierarchy)->Name("Kova/attach_update_10k")->Unit(benchmark::kMicrosecond);
BENCHMARK(eigenLoop)->Name("Ref/attach_update_10k")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
