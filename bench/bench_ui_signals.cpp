// UI signals: a node's signal wired to 1, 4 and 16 receivers, 10,000 emitted per iteration and
// dispatched in five frames of 2,000 (queue, listener slots, links, the receivers' reactions),
// beside a libsigc++ signal emitted 10,000 times to slots that call the same receivers.
#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "support/kt_value_package_writer.h"
#include "ui/kt_test_ui_services.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_signal_router.h"

#include <benchmark/benchmark.h>
#include <sigc++/sigc++.h>

#include <memory>
#include <vector>

namespace {
constexpr int kSignals = 10000;
constexpr int kPerFrame = 2000;

struct Receiver final : KtUINodeBase {
  explicit Receiver(KtIUIServices* provider) : KtUINodeBase(provider, 0x4e435642u) {}  // "BVCN"
  const char* getClassName() const override { return "Receiver"; }
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override {
    ++calls;
    KtUINodeBase::handleSignal(connection, sender, source, cause);
  }
  uint64_t calls = 0;
};

// A sender (id 1) and fanOut receivers (ids 2 on), loaded from records and registered.
struct Tree {
  explicit Tree(int fanOut) : services(&KtMemorySystem::getDefault()), router(&services) {
    for (int i = 0; i <= fanOut; ++i) {
      KtValuePackageWriter writer;
      const uint32_t id = static_cast<uint32_t>(i + 1);
      images.push_back(writer.finish(writer.dict({{"type", writer.text("BVCN")}, {"id", writer.value("uint32", &id)}})));
      KtValuePackage package;
      auto node = std::make_unique<Receiver>(&services);
      node->init(&router, nullptr);
      if (package.bind(images.back().data(), static_cast<uint32_t>(images.back().size())) != 0 ||
          node->loadProperties(KtUINodeRecord(package.root())) != 0)
        ok = false;
      router.registerNode(node.get());
      nodes.push_back(std::move(node));
    }
  }
  ~Tree() {
    for (auto& node : nodes) node->shutdown();
  }
  Receiver& sender() { return *nodes.front(); }
  KtTestUIServices services;
  KtUISignalRouter router;
  std::vector<std::vector<uint8_t>> images;
  std::vector<std::unique_ptr<Receiver>> nodes;
  bool ok = true;
};

// A pin the base does not react to, so both sides measure the wiring around the same call.
const KtHashedName kSignal("go");
const KtHashedName kPin("ping");

void kovaSignals(benchmark::State& state) {
  Tree tree(static_cast<int>(state.range(0)));
  for (size_t i = 1; i < tree.nodes.size(); ++i)
    if (tree.router.connect(&tree.sender(), kSignal, tree.nodes[i].get(), kPin) != 0) tree.ok = false;
  if (!tree.ok) state.SkipWithError("tree not built");
  for (auto _ : state) {
    for (int frame = 0; frame < kSignals / kPerFrame; ++frame) {
      for (int i = 0; i < kPerFrame; ++i) (void)tree.router.emit(&tree.sender(), kSignal.hash);
      tree.router.dispatch();
    }
    benchmark::ClobberMemory();
  }
  if (tree.nodes.back()->calls != uint64_t(state.iterations()) * kSignals) state.SkipWithError("signals lost");
  state.SetItemsProcessed(state.iterations() * kSignals);
}

void refSignals(benchmark::State& state) {
  Tree tree(static_cast<int>(state.range(0)));
  sigc::signal<void, KtUINodeBase*> signal;
  std::vector<KtUIConnection> connections(tree.nodes.size());
  for (size_t i = 1; i < tree.nodes.size(); ++i) {
    Receiver* receiver = tree.nodes[i].get();
    KtUIConnection* connection = &connections[i];
    connection->setTarget(receiver->getId(), kPin.hash);
    signal.connect([receiver, connection](KtUINodeBase* sender) {
      receiver->handleSignal(*connection, sender, sender, kSignal.hash);
    });
  }
  for (auto _ : state) {
    for (int i = 0; i < kSignals; ++i) signal.emit(&tree.sender());
    benchmark::ClobberMemory();
  }
  if (tree.nodes.back()->calls != uint64_t(state.iterations()) * kSignals) state.SkipWithError("signals lost");
  state.SetItemsProcessed(state.iterations() * kSignals);
}
} // namespace

// Named Kova/ui_signals/<fan-out> and Ref/ui_signals/<fan-out>.
BENCHMARK(kovaSignals)->Name("Kova/ui_signals")->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(refSignals)->Name("Ref/ui_signals")->Arg(1)->Arg(4)->Arg(16);
