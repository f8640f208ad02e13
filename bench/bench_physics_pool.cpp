// The physics world's block pools (a locked take and give-back of a geometry-sized block,
// as every creation and destruction does) beside glibc malloc/free of the same size.
#include "base/core/memory/kt_memory_system.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_physics_world.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {
// Also the capacity given to both pools, so every iteration empties the pool completely and fills
// it again without asking for a block beyond its size.
constexpr int kBlocks = 64;

void KovaPool(benchmark::State& state) {
  KtPhysicsPool pool(&KtMemorySystem::getDefault(), kBlocks, KtPhysicsWorld::getSmallGeometryBlockSize(), 16);
  void* blocks[kBlocks];
  for (auto _ : state) {
    for (void*& b : blocks) b = pool.acquire(true);
    // Makes the compiler treat the pointers as used, so the takes and give-backs cannot be dropped
    // as having no effect.
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) (void)pool.release(b, true);
  }
}

void KovaMultiPool(benchmark::State& state) {
  KtPhysicsMultiPool pool(&KtMemorySystem::getDefault(), 1, kBlocks, KtPhysicsWorld::getSmallGeometryBlockSize(), 16);
  void* blocks[kBlocks];
  for (auto _ : state) {
    for (void*& b : blocks) b = pool.acquire();
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) (void)pool.release(b);
  }
}

void RefMalloc(benchmark::State& state) {
  // The same block size and 16-byte alignment as the pools, so the rows differ only in the
  // allocator.
  const size_t size = KtPhysicsWorld::getSmallGeometryBlockSize();
  void* blocks[kBlocks];
  for (auto _ : state) {
    for (void*& b : blocks) b = aligned_alloc(16, size);
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) free(b);
  }
}
} // namespace

BENCHMARK(KovaPool)->Name("Kova/physics_pool_64_geometries");
// RefMalloc is registered twice, under the suffix of each pool, so that either Kova row has a Ref
// row of the same name beside it.
BENCHMARK(RefMalloc)->Name("Ref/physics_pool_64_geometries");
BENCHMARK(KovaMultiPool)->Name("Kova/physics_multipool_64_geometries");
BENCHMARK(RefMalloc)->Name("Ref/physics_multipool_64_geometries");
