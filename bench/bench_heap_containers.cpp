// The heap pool beside glibc malloc on one mixed-size trace, and the containers beside their
// standard-library counterparts on the same work.
#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "base/core/memory/kt_memory_heap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// The Kova side works in a heap whose pages are touched once. glibc gives blocks of 128 KB and
// more (a grown vector, a reserved map) back to the kernel as it frees them and faults them in
// again on the next run, or not, as its moving threshold happens to stand: held, it runs at
// its best, on the same footing.
const bool g_heapKept = [] {
  (void)mallopt(M_MMAP_THRESHOLD, 64 << 20);
  (void)mallopt(M_TRIM_THRESHOLD, 512 << 20);
  return true;
}();

struct TraceStep {
  uint32_t size;   // 0 frees slot
  uint32_t slot;
};

// Mostly small blocks, some large ones, frees in random order; 1024 slots live at most.
const std::vector<TraceStep>& trace() {
  static const std::vector<TraceStep> steps = [] {
    std::mt19937 rng(99);
    std::vector<TraceStep> out;
    std::vector<bool> used(1024, false);
    for (int i = 0; i < 100000; ++i) {
      uint32_t slot = rng() % 1024;
      uint32_t size = rng() % 16 == 0 ? 1024 + rng() % 16384 : 8 + rng() % 248;
      out.push_back({used[slot] ? 0u : size, slot});
      used[slot] = !used[slot];
    }
    for (uint32_t s = 0; s < 1024; ++s)
      if (used[s]) out.push_back({0, s});
    return out;
  }();
  return steps;
}

void Kova_MixedTrace(benchmark::State& state) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[64 << 20]);
  KtPoolParams params("bench");
  params.kindWord = 32;
  KtMemoryHeap heap(buffer.get(), 64 << 20, params);
  std::vector<void*> slots(1024, nullptr);
  for (auto _ : state) {
    for (const TraceStep& s : trace()) {
      if (s.size) slots[s.slot] = heap.allocateAligned(s.size, 16);
      else (void)heap.deallocate(slots[s.slot]);
    }
    benchmark::DoNotOptimize(slots.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(trace().size()));
}
BENCHMARK(Kova_MixedTrace)->Name("Kova/heap_mixed");

void Ref_MixedTrace(benchmark::State& state) {
  std::vector<void*> slots(1024, nullptr);
  for (auto _ : state) {
    for (const TraceStep& s : trace()) {
      if (s.size) slots[s.slot] = std::malloc(s.size);
      else std::free(slots[s.slot]);
    }
    benchmark::DoNotOptimize(slots.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(trace().size()));
}
BENCHMARK(Ref_MixedTrace)->Name("Ref/heap_mixed");

constexpr uint32_t kKeys = 100000;

struct BigHeap {
  std::unique_ptr<uint8_t[]> buffer{new uint8_t[64 << 20]};
  KtMemoryHeap heap{buffer.get(), 64 << 20, KtPoolParams("bench")};
};

void Kova_MapInsertFindErase(benchmark::State& state) {
  BigHeap pool;
  for (auto _ : state) {
    KtHashMap<uint32_t, uint32_t> map(&pool.heap);
    map.setMaxCount(kKeys);
    for (uint32_t i = 0; i < kKeys; ++i) (void)map.insert(i * 2654435761u, i);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < kKeys; ++i) sum += *map.find(i * 2654435761u);
    for (uint32_t i = 0; i < kKeys; ++i) map.erase(i * 2654435761u);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(Kova_MapInsertFindErase)->Name("Kova/MapInsertFindErase")->Unit(benchmark::kMillisecond);

void Ref_MapInsertFindErase(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_map<uint32_t, uint32_t> map;
    map.reserve(kKeys);  // sized alike: ours is given its maximum count
    for (uint32_t i = 0; i < kKeys; ++i) map.emplace(i * 2654435761u, i);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < kKeys; ++i) sum += map.find(i * 2654435761u)->second;
    for (uint32_t i = 0; i < kKeys; ++i) map.erase(i * 2654435761u);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(Ref_MapInsertFindErase)->Name("Ref/MapInsertFindErase")->Unit(benchmark::kMillisecond);

void Kova_VectorAppend(benchmark::State& state) {
  BigHeap pool;
  for (auto _ : state) {
    KtVector<uint32_t> v(&pool.heap);
    (void)v.setCapacity(0, KtVector<uint32_t>::kUnbounded);
    for (uint32_t i = 0; i < kKeys; ++i) (void)v.append(i);
    benchmark::DoNotOptimize(v.begin());
  }
}
BENCHMARK(Kova_VectorAppend)->Name("Kova/VectorAppend");

void Ref_VectorAppend(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < kKeys; ++i) v.push_back(i);
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(Ref_VectorAppend)->Name("Ref/VectorAppend");

} // namespace
