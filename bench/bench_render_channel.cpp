// The render command queue beside Boost.Lockfree's spsc_queue: a frame's worth of typical
// commands (a 16-byte header and a 32-byte payload) posted, then drained, on one thread.
#include "base/core/memory/kt_memory_system.h"
#include "render/kt_rn_command_queue.h"

#include <benchmark/benchmark.h>
#include <boost/lockfree/spsc_queue.hpp>

#include <cstring>

namespace {

constexpr uint32_t kCommands = 4096;
constexpr uint32_t kPayload = 32;

struct Command {
  uint32_t kind;
  uint32_t size;
  void* proxy;
  uint8_t payload[kPayload];
};

void KovaCommandQueue(benchmark::State& state) {
  KtRnCommandQueue queue(&KtMemorySystem::getDefault(), 1u << 20);
  uint8_t payload[kPayload] = {1, 2, 3};
  uint64_t sum = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kCommands; ++i) {
      void* at = queue.post(2 + (i & 3), nullptr, kPayload);
      std::memcpy(at, payload, kPayload);
    }
    queue.swap();
    while (KtRnCommandHeader* header = queue.pop()) sum += header->kind + reinterpret_cast<uint8_t*>(header + 1)[1];
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kCommands);
}

void BoostSpscQueue(benchmark::State& state) {
  auto* queue = new boost::lockfree::spsc_queue<Command, boost::lockfree::capacity<kCommands + 1>>();
  Command command{};
  command.payload[1] = 2;
  uint64_t sum = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kCommands; ++i) {
      command.kind = 2 + (i & 3);
      queue->push(command);
    }
    queue->consume_all([&](const Command& c) { sum += c.kind + c.payload[1]; });
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kCommands);
  delete queue;
}

} // namespace

BENCHMARK(KovaCommandQueue)->Name("Kova/CommandPostDrain4096");
BENCHMARK(BoostSpscQueue)->Name("Ref/CommandPostDrain4096");
