// The renderer frame's hot paths: the stable sort of a scene's 10,000 draw items beside
// std::stable_sort, a scene parameter written for one scope set through its precomputed range
// beside a write found by name in std::unordered_map, and one view's LOD-group pick.
#include "base/core/memory/kt_memory_system.h"
#include "render/kt_rn_draw_item_sort.h"
#include "render/kt_rn_lod_group_manager.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_visibility.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Items per sort. It sizes the source array and the working copy in both sort benchmarks, and the
// memcpy() and sort calls rely on those sizes being equal.
constexpr uint32_t kItems = 10000;

// The fixed seed gives both sort benchmarks the same array on every run. One 64-bit random number
// is split over an item's first two fields, and the fourth field keeps the item's position before
// sorting.
std::vector<KtRnDrawItem> makeItems() {
  std::mt19937_64 random(43);
  std::vector<KtRnDrawItem> items(kItems);
  for (uint32_t i = 0; i < kItems; ++i) {
    const uint64_t key = random();
    items[i] = {uint32_t(key), uint32_t(key >> 32), nullptr, i};
  }
  return items;
}

// Looks at neighbouring keys only, so it confirms the key order and says nothing about the
// relative order of items with equal keys.
bool checkSorted(const std::vector<KtRnDrawItem>& items) {
  return std::is_sorted(items.begin(), items.end(),
                        [](const KtRnDrawItem& a, const KtRnDrawItem& b) { return a.key() < b.key(); });
}

void KovaSort(benchmark::State& state) {
  const std::vector<KtRnDrawItem> source = makeItems();
  std::vector<KtRnDrawItem> items(kItems);
  for (auto _ : state) {
    // The unsorted items are restored before each sort; without this every iteration after the
    // first would sort a sorted array. The copy is inside the timing here and in the reference
    // alike.
    std::memcpy(static_cast<void*>(items.data()), source.data(), kItems * sizeof(KtRnDrawItem));
    KtRnDrawItemSort::sortWithHeap(items.data(), kItems);
    benchmark::DoNotOptimize(items.data());
  }
  // Checks the array left by the last iteration, outside the timed loop.
  if (!checkSorted(items)) state.SkipWithError("not sorted");
  state.SetItemsProcessed(state.iterations() * kItems);
}

void StdStableSort(benchmark::State& state) {
  const std::vector<KtRnDrawItem> source = makeItems();
  std::vector<KtRnDrawItem> items(kItems);
  for (auto _ : state) {
    std::memcpy(static_cast<void*>(items.data()), source.data(), kItems * sizeof(KtRnDrawItem));
    std::stable_sort(items.begin(), items.end(),
                     [](const KtRnDrawItem& a, const KtRnDrawItem& b) { return a.key() < b.key(); });
    benchmark::DoNotOptimize(items.data());
  }
  if (!checkSorted(items)) state.SkipWithError("not sorted");
  state.SetItemsProcessed(state.iterations() * kItems);
}

// One iteration writes every parameter in every set, 4 * 17 = 68 writes, which is the number
// reported as items.
constexpr uint32_t kSets = 4;
constexpr uint32_t kParameters = 17;

std::string parameterName(uint32_t i) { return "g_sceneParameter" + std::to_string(i); }

void KovaScopeWrite(benchmark::State& state) {
  KtRnParameterScopeManager scopes(&KtMemorySystem::getDefault());
  const float zero[4] = {};
  for (uint32_t i = 0; i < kParameters; ++i) (void)scopes.declareVectorParameter(parameterName(i).c_str(), zero);
  const char* names[kSets] = {"P1", "P2", "P3", "P4"};
  for (const char* name : names) {
    (void)scopes.addScope(name);
    (void)scopes.getScopeSet(&name, 1);
  }
  (void)scopes.build(nullptr);
  // Handles are looked up once, after build() and outside the timing, so the loop holds no search
  // by name.
  uint32_t handles[kParameters];
  for (uint32_t i = 0; i < kParameters; ++i) handles[i] = scopes.findParameter(parameterName(i).c_str(), 0);
  float value[4] = {1, 2, 3, 4};
  for (auto _ : state) {
    for (uint32_t set = 0; set < kSets; ++set)
      for (uint32_t i = 0; i < kParameters; ++i) scopes.setVectorForSet(handles[i], value, set);
    // The value changes each iteration, so the check after the loop can tell the last write from
    // an earlier one.
    value[0] += 1.0f;
    benchmark::ClobberMemory();
  }
  // value[0] is raised once more after the last write, so the stored number is one lower. After
  // three iterations the writes were 1, 2 and 3, value[0] is 4, and 3 is expected.
  if (scopes.getVectorValue(kParameters - 1, kSets - 1)[0] != value[0] - 1.0f) state.SkipWithError("not written");
  state.SetItemsProcessed(state.iterations() * kSets * kParameters);
}

// The same writes, each destination found by name and set as a caller without handles would.
void MapWrite(benchmark::State& state) {
  // Allocated at full size and not resized afterwards, because the map keeps raw pointers into it.
  std::vector<float> storage(kSets * kParameters * 4);
  std::unordered_map<std::string, float*> destinations;
  std::vector<std::string> keys;
  for (uint32_t set = 0; set < kSets; ++set)
    for (uint32_t i = 0; i < kParameters; ++i) {
      keys.push_back(parameterName(i) + "/" + std::to_string(set));
      // Four floats per parameter, set after set: parameter 2 of set 1 starts at float (1 * 17 +
      // 2) * 4 = 76.
      destinations[keys.back()] = &storage[(set * kParameters + i) * 4];
    }
  float value[4] = {1, 2, 3, 4};
  for (auto _ : state) {
    // The key strings are built beforehand, so the loop pays for hashing and lookup but not for
    // making names. find() needs no check because every key was inserted above; 16 bytes are the
    // four floats.
    for (const std::string& key : keys) std::memcpy(destinations.find(key)->second, value, 16);
    value[0] += 1.0f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSets * kParameters);
}

// One view's level pick over 1,000 groups of two levels; no library does this job.
void KovaLodSelect(benchmark::State& state) {
  constexpr uint32_t kGroups = 1000;
  KtRnLodGroupManager lods(&KtMemorySystem::getDefault(), kGroups + 1, 2, 128);
  std::mt19937 random(44);
  std::uniform_real_distribution<float> place(-500.0f, 500.0f);
  for (uint32_t i = 0; i < kGroups; ++i) {
    int32_t index = -1;
    (void)lods.acquire(("group" + std::to_string(i)).c_str(), &index);
    KtBoundingSphere member;
    member.sphere = {place(random), place(random), place(random), 4.0f};
    lods.growSphere(index, member);
  }
  (void)lods.setLodDistance(100.0f, 0, nullptr);
  (void)lods.setViewpointCount(1);
  float x = 0.0f;
  for (auto _ : state) {
    lods.selectForView(0, KtVector3{x, 0.0f, 0.0f, 0.0f});
    // The viewpoint walks along x through 0, 1, ... 101 and then returns to 0, so successive picks
    // are made from different distances.
    x = x > 100.0f ? 0.0f : x + 1.0f;
    benchmark::DoNotOptimize(lods.row(0));
  }
  state.SetItemsProcessed(state.iterations() * kGroups);
}

} // namespace

BENCHMARK(KovaLodSelect)->Name("Kova/lod_select_1000");
BENCHMARK(KovaSort)->Name("Kova/draw_item_sort_10k");
BENCHMARK(StdStableSort)->Name("Ref/draw_item_sort_10k");
BENCHMARK(KovaScopeWrite)->Name("Kova/scope_vector_write");
BENCHMARK(MapWrite)->Name("Ref/scope_vector_write");
BENCHMARK_MAIN();
