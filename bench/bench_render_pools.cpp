// The renderer's slot pool beside glibc malloc: 1,024 proxy-sized objects made and released in
// a frame's pattern (all made, then released in the same order).
#include "base/core/memory/kt_memory_system.h"
#include "render/kt_rn_object_pool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kObjects = 1024;
constexpr uint32_t kSize = 96;

struct Proxy {
  uint8_t bytes[kSize];
};

void KovaSlotPool(benchmark::State& state) {
  KtRnObjectPool<Proxy> pool(&KtMemorySystem::getDefault(), kObjects, "KtRnProxyObject");
  std::vector<void*> blocks(kObjects);
  for (auto _ : state) {
    for (void*& b : blocks) b = pool.allocateAligned(kSize, 16);
    benchmark::DoNotOptimize(blocks.data());
    for (void* b : blocks) (void)pool.deallocate(b);  // the pool's own slots: always 0
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void GlibcMalloc(benchmark::State& state) {
  std::vector<void*> blocks(kObjects);
  for (auto _ : state) {
    for (void*& b : blocks) b = std::malloc(kSize);
    benchmark::DoNotOptimize(blocks.data());
    for (void* b : blocks) std::free(b);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

} // namespace

BENCHMARK(KovaSlotPool)->Name("Kova/SlotAlloc1024");
BENCHMARK(GlibcMalloc)->Name("Ref/SlotAlloc1024");
BENCHMARK_MAIN();
