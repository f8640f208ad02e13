// The engine's generator beside std::mt19937 (same recurrence, different seeding).
#include "base/time/kt_random.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

void KovaDraw(benchmark::State& state) {
  KtRandom random(KtRandom::kDefaultSeed);
  for (auto _ : state) benchmark::DoNotOptimize(random.nextUInt32());
}

void RefDraw(benchmark::State& state) {
  std::mt19937 random(0x12345678u);
  for (auto _ : state) benchmark::DoNotOptimize(random());
}

void KovaRange(benchmark::State& state) {
  KtRandom random(KtRandom::kDefaultSeed);
  for (auto _ : state) benchmark::DoNotOptimize(random.rangeInt(0, 100));
}

void RefRange(benchmark::State& state) {
  std::mt19937 random(0x12345678u);
  std::uniform_int_distribution<int> range(0, 99);
  for (auto _ : state) benchmark::DoNotOptimize(range(random));
}

} // namespace

BENCHMARK(KovaDraw)->Name("Kova/random_draw");
BENCHMARK(RefDraw)->Name("Ref/random_draw");
BENCHMARK(KovaRange)->Name("Kova/random_range");
BENCHMARK(RefRange)->Name("Ref/random_range");
