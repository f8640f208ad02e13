// Allocation with no tracker, with the tracker off (a pool whose user data holds none) and
// with it on (every event built and packed), each beside glibc malloc/free on the same pattern.
#include "base/core/memory/kt_memory_heap.h"
#include "devtools/kt_dnet_channel.h"
#include "devtools/kt_memory_tracker.h"
#include "devtools/proto/general.pb-c.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {
constexpr int kBlocks = 64;

// How a pool marked "track" reports: the tracker sits in the pool's user data.
void* trackedAllocate(KtIAllocPool& pool, uint32_t size) {
  void* block = pool.allocateAligned(size, 16);
  if (auto* tracker = reinterpret_cast<KtMemoryTracker*>(pool.getUserData()))
    (void)tracker->allocate(&pool, __FILE__, __LINE__, block, size, 16);
  return block;
}

void trackedFree(KtIAllocPool& pool, void* block) {
  if (auto* tracker = reinterpret_cast<KtMemoryTracker*>(pool.getUserData())) (void)tracker->deallocate(&pool, block);
  (void)pool.deallocate(block);
}

void runHeap(benchmark::State& state, KtMemoryTracker* tracker, bool tracked) {
  static uint8_t area[1 << 16];
  KtMemoryHeap heap(area, sizeof(area), KtPoolParams("bench"));
  heap.setUserData(reinterpret_cast<uintptr_t>(tracker));
  void* blocks[kBlocks];
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i)
      blocks[i] = tracked ? trackedAllocate(heap, 16 + (i & 7) * 8) : heap.allocateAligned(16 + (i & 7) * 8, 16);
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) tracked ? trackedFree(heap, b) : (void)heap.deallocate(b);
  }
}

void RefMalloc(benchmark::State& state) {
  void* blocks[kBlocks];
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) blocks[i] = malloc(16 + (i & 7) * 8);
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) free(b);
  }
}

void KovaNoTracker(benchmark::State& state) { runHeap(state, nullptr, false); }
void KovaTrackerOff(benchmark::State& state) { runHeap(state, nullptr, true); }

void KovaTrackerOn(benchmark::State& state) {
  auto tracker = std::make_unique<KtMemoryTracker>();
  // A host listens, so every event is built and packed beyond the channel's first second.
  uint8_t listen[] = {0x08, VOSK__PROTO__GENERAL__LISTEN__STATE__LISTENING};
  KtDnetBuffer buffer;
  buffer.data = listen;
  buffer.size = sizeof(listen);
  (void)tracker->getChannel()->deliver(KtDnetHeader("q.mt.stat.lstn", "bench"), buffer);
  runHeap(state, tracker.get(), true);
}

} // namespace

BENCHMARK(KovaNoTracker)->Name("Kova/heap_alloc_no_tracker");
BENCHMARK(RefMalloc)->Name("Ref/heap_alloc_no_tracker");
BENCHMARK(KovaTrackerOff)->Name("Kova/heap_alloc_tracker_off");
BENCHMARK(RefMalloc)->Name("Ref/heap_alloc_tracker_off");
BENCHMARK(KovaTrackerOn)->Name("Kova/heap_alloc_tracker_on");
BENCHMARK(RefMalloc)->Name("Ref/heap_alloc_tracker_on");
