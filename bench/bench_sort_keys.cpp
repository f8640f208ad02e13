// 100,000 draw items in the material-first mode: their 64-bit keys packed and sorted (Kova),
// beside std::sort of the same descriptions with a field-by-field comparator giving the same
// order (Ref). Each iteration sorts a fresh copy of the unsorted items.
#include "render/kt_draw_item.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

namespace {

constexpr int kItems = 100000;

std::vector<KtDrawSortDesc> makeItems() {
  std::vector<KtDrawSortDesc> items(kItems);
  uint32_t seed = 12345u;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (KtDrawSortDesc& k : items)
    k = {0, 0, float(next(1 << 20)) / 64.0f, uint16_t(next(64)), uint8_t(next(8)), uint8_t(next(4))};
  return items;
}

void kovaPackedKeys(benchmark::State& state) {
  const std::vector<KtDrawSortDesc> items = makeItems();
  struct Keyed {
    uint64_t key;
    uint32_t item;
  };
  std::vector<Keyed> keys(items.size());
  for (auto _ : state) {
    for (size_t i = 0; i < items.size(); ++i) keys[i] = {KtDrawItem::sortKey(items[i]), uint32_t(i)};
    std::sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void refFieldComparator(benchmark::State& state) {
  const std::vector<KtDrawSortDesc> items = makeItems();
  std::vector<KtDrawSortDesc> sorted;
  for (auto _ : state) {
    sorted = items;
    std::sort(sorted.begin(), sorted.end(), [](const KtDrawSortDesc& a, const KtDrawSortDesc& b) {
      return std::tuple(a.layer, a.group, int32_t(a.depth * 256.0f), a.priority) <
             std::tuple(b.layer, b.group, int32_t(b.depth * 256.0f), b.priority);
    });
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(kovaPackedKeys)->Name("Kova/SortKeys100k")->Unit(benchmark::kMillisecond);
BENCHMARK(refFieldComparator)->Name("Ref/SortKeys100k")->Unit(benchmark::kMillisecond);

} // namespace
