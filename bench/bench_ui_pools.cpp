// UI node factories beside Boost.Pool's object_pool and glibc malloc making and destroying the
// same 64- and 208-byte node objects whose constructors set three fields (64 live at once,
// freed newest first, which keeps object_pool's ordered free at its cheapest); copying a record of four UI texts beside the
// same record of std::string (texts past the short-string buffer, as captions and titles are).
#include "base/core/memory/kt_memory_system.h"
#include "ui/kt_component_pool.h"
#include "ui/kt_shared_string.h"
#include "ui/kt_ui_node.h"
#include "ui/kt_test_ui_services.h"

#include <benchmark/benchmark.h>
#include <boost/pool/object_pool.hpp>

#include <cstdlib>
#include <new>
#include <string>

namespace {
constexpr int kLive = 64;

template <uint32_t Size>
struct Node : KtUINode {
  explicit Node(KtIUIServices* services) : KtUINode(0x54534542u), services(services) {}
  KtIUIServices* services;
  uint8_t payload[Size - 24];  // set by the node's own loading, as a real node's fields are
};
static_assert(sizeof(Node<64>) == 64 && sizeof(Node<208>) == 208);

template <uint32_t Size>
void KovaFactory(benchmark::State& state) {
  KtTestUIServices services(&KtMemorySystem::getDefault());
  KtComponentPool<Node<Size>> pool(&services, 0x54534542u, kLive);
  auto* factory = &pool;
  KtUINode* nodes[kLive];
  for (auto _ : state) {
    for (KtUINode*& n : nodes) n = factory->create();
    benchmark::DoNotOptimize(nodes);
    for (int i = kLive - 1; i >= 0; --i) factory->destroy(nodes[i]);
  }
}

template <uint32_t Size>
void RefBoost(benchmark::State& state) {
  KtTestUIServices services(&KtMemorySystem::getDefault());
  KtIUIServices* provider = &services;
  boost::object_pool<Node<Size>> pool(kLive);
  // A long-lived pool is reached through memory others can see, as ours is; without this the
  // compiler keeps this local pool's free list in a register across the loop.
  benchmark::DoNotOptimize(&pool);
  Node<Size>* nodes[kLive];
  for (auto _ : state) {
    for (Node<Size>*& n : nodes) n = pool.construct(provider);
    benchmark::DoNotOptimize(nodes);
    for (int i = kLive - 1; i >= 0; --i) pool.destroy(nodes[i]);
  }
}

template <uint32_t Size>
void RefMalloc(benchmark::State& state) {
  KtTestUIServices services(&KtMemorySystem::getDefault());
  KtUINode* nodes[kLive];
  for (auto _ : state) {
    for (KtUINode*& n : nodes) n = new (std::malloc(sizeof(Node<Size>))) Node<Size>(&services);
    benchmark::DoNotOptimize(nodes);
    for (int i = kLive - 1; i >= 0; --i) {
      nodes[i]->~KtUINode();
      std::free(nodes[i]);
    }
  }
}

struct SharedRecord {
  KtSharedString title, caption, label, tip;
};
struct StdRecord {
  std::string title, caption, label, tip;
};
const char* const kTexts[4] = {"Championship results: round 3", "Tap to continue to the garage",
                               "Best lap 01:23.456 on Dune Road", "Hold the brake to drift round"};

void KovaSharedStrings(benchmark::State& state) {
  KtSharedString::setAllocator(&KtMemorySystem::getDefault());
  {
    SharedRecord record;
    KtSharedString* fields[4] = {&record.title, &record.caption, &record.label, &record.tip};
    for (int i = 0; i < 4; ++i) (void)fields[i]->assign(kTexts[i]);
    for (auto _ : state) {
      SharedRecord copy(record);
      benchmark::DoNotOptimize(&copy);
    }
  }
  KtSharedString::setAllocator(nullptr);
}

void RefStdStrings(benchmark::State& state) {
  const StdRecord record{kTexts[0], kTexts[1], kTexts[2], kTexts[3]};
  for (auto _ : state) {
    StdRecord copy(record);
    benchmark::DoNotOptimize(&copy);
  }
}
} // namespace

BENCHMARK(KovaFactory<64>)->Name("Kova/ui_pool_64");
BENCHMARK(RefBoost<64>)->Name("Ref/ui_pool_64");
BENCHMARK(KovaFactory<64>)->Name("Kova/ui_pool_64_malloc");
BENCHMARK(RefMalloc<64>)->Name("Ref/ui_pool_64_malloc");
BENCHMARK(KovaFactory<208>)->Name("Kova/ui_pool_208");
BENCHMARK(RefBoost<208>)->Name("Ref/ui_pool_208");
BENCHMARK(KovaFactory<208>)->Name("Kova/ui_pool_208_malloc");
BENCHMARK(RefMalloc<208>)->Name("Ref/ui_pool_208_malloc");
BENCHMARK(KovaSharedStrings)->Name("Kova/ui_strings_4_copy");
BENCHMARK(RefStdStrings)->Name("Ref/ui_strings_4_copy");
BENCHMARK_MAIN();
