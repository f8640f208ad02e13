// Signals through an event graph: a chain of ten "AddInt" nodes (acc = acc + 1, then "Out" to the
// next) fed by a source output, 10^6 signals an iteration, beside the same chain as direct C++
// calls, one object a node, each calling the next through a pointer.
#include "base/core/memory/kt_memory_system.h"
#include "events/kt_event_graph_builder.h"
#include "events/kt_event_graph.h"
#include "logic/events/kt_event_logic_nodes.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {
// Both benchmarks push the same number of additions through one int accumulator and compare it
// with the expected total afterwards, so a lost signal fails the run instead of making it look
// fast. The graph side fills the registry, binds a built image to it as a template and creates an
// instance, all before timing. It then fires the source in batches, with one propagate after each
// batch.
constexpr int kChain = 10;
constexpr int kFiresPerFrame = 1000;
constexpr int kFrames = 100;  // kChain x kFiresPerFrame x kFrames = 10^6 signals

// Does nothing itself: it only gives the chain an "Out" for the benchmark to fire from outside.
class Source : public KtEventNode {
public:
  const char* getType() const override { return "Source"; }
  KtErrorCode bind(KtEventNodeSetup&) override { return 0; }
};

void kovaSignals(benchmark::State& state) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtEventNodeRegistry registry(pool);
  KtVector<KtDelayNode*> delays(pool);
  KtEventNodeFactoryOf<Source> source{"Source"};
  if (KtEventLogicNodes::registerAll(registry, pool, nullptr, nullptr, &delays) != 0 ||
      registry.registerFactory(&source, pool) != 0)
    return state.SkipWithError("no registry");
  KtEventGraphBuilder b;
  b.variable("acc", "int", "0");
  b.variable("one", "int", "1");
  b.node("src", "Source");
  for (int i = 0; i < kChain; ++i) {
    const std::string n = "n" + std::to_string(i);
    b.node(n, "AddInt");
    b.data(n, "A", "acc");
    b.data(n, "B", "one");
    // A and Result share one variable, so each source signal raises acc by 10, once per node.
    b.data(n, "Result", "acc");
    b.wire(i == 0 ? "src" : "n" + std::to_string(i - 1), "Out", n, "In");
  }
  KtEventGraphBuilder::Image image = b.build();
  KtEventGraphTemplate graph;
  KtEventGraphManager manager(pool);
  if (graph.bind(image.data.data(), uint32_t(image.data.size()), image.tableOffset, &registry) != 0)
    return state.SkipWithError("no template");
  KtEventGraphInstance* instance = manager.createInstance(&graph);
  if (instance == nullptr) return state.SkipWithError("no graph");
  KtEventSignalContext& context = instance->getContext();
  // Looked up once here, so the search by name is not timed.
  const int32_t fire = b.outputId("src", "Out");
  for (auto _ : state) {
    for (int frame = 0; frame < kFrames; ++frame) {
      for (int i = 0; i < kFiresPerFrame; ++i) (void)context.fireOutput(fire);
      (void)context.propagate();
    }
  }
  int32_t acc = 0;
  std::memcpy(&acc, instance->getData() + b.variableOffset("acc"), 4);
  // Compared as unsigned because the total passes 2^32 after about 4,295 iterations; both sides
  // then wrap alike.
  if (uint32_t(acc) != uint32_t(state.iterations()) * kChain * kFiresPerFrame * kFrames)
    state.SkipWithError("signals lost");
  (void)manager.destroyInstance(instance);
  // Only after the instance is gone, since its nodes come from these registrations.
  KtEventLogicNodes::unregisterAll(registry);
  state.SetItemsProcessed(state.iterations() * kChain * kFiresPerFrame * kFrames);
}

// The same chain written directly: each node adds and calls the next.
struct DirectNode {
  int32_t* a;
  const int32_t* b;
  int32_t* result;
  DirectNode* next;
  // Kept out of line so that every link costs a real call; inlined, the chain could shrink to a
  // single addition.
  __attribute__((noinline)) void in() {
    *result = int32_t(uint32_t(*a) + uint32_t(*b));
    if (next != nullptr) next->in();
  }
};

void refDirectCalls(benchmark::State& state) {
  int32_t acc = 0;
  const int32_t one = 1;
  DirectNode nodes[kChain];
  for (int i = 0; i < kChain; ++i) nodes[i] = DirectNode{&acc, &one, &acc, i + 1 < kChain ? &nodes[i + 1] : nullptr};
  // The volatile pointer is read again for every call, so the compiler cannot assume which node it
  // starts from.
  DirectNode* volatile head = &nodes[0];
  for (auto _ : state) {
    for (int frame = 0; frame < kFrames; ++frame)
      for (int i = 0; i < kFiresPerFrame; ++i) head->in();
    benchmark::DoNotOptimize(acc);
  }
  if (uint32_t(acc) != uint32_t(state.iterations()) * kChain * kFiresPerFrame * kFrames)
    state.SkipWithError("calls lost");
  state.SetItemsProcessed(state.iterations() * kChain * kFiresPerFrame * kFrames);
}
} // namespace

BENCHMARK(kovaSignals)->Name("Kova/event_signals_1e6")->Unit(benchmark::kMillisecond);
BENCHMARK(refDirectCalls)->Name("Ref/event_signals_1e6")->Unit(benchmark::kMillisecond);
// Defines main, so an executable can contain this line only once.
BENCHMARK_MAIN();
