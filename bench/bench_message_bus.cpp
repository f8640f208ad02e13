// The game's message bus: one post to 1, 8 and 64 subscribers (name hash, lookup, calls)
// beside a libsigc++ signal emitted to as many member-function slots.
#include "base/core/memory/kt_memory_system.h"
#include "framework/message_system.h"

#include <benchmark/benchmark.h>
#include <sigc++/sigc++.h>

#include <memory>
#include <vector>

namespace {
// Both handlers do the same small job, so a difference in time comes from the delivery. Despite
// its name, calls adds up record sizes: three deliveries of a record leave it at three times
// sizeof(MessageRecord).
struct Counter {
  uint64_t calls = 0;
  void onBus(MessageRecord* record) { calls += record->size; }
  void onSignal(MessageRecord* record) { calls += record->size; }
};

void kovaPost(benchmark::State& state) {
  const int subscribers = static_cast<int>(state.range(0));
  MessageSystem bus(&KtMemorySystem::getDefault());
  // Sized once and never grown, because each delegate keeps a pointer to its counter.
  std::vector<Counter> counters(subscribers);
  // The bus is handed raw pointers, so each delegate has its own heap block and stays put when
  // this vector grows.
  std::vector<std::unique_ptr<MessageDelegate>> delegates;
  for (Counter& counter : counters) {
    auto callback = MessageDelegate::Callback::fromMember(&counter, &Counter::onBus);
    delegates.push_back(std::make_unique<MessageDelegate>(callback));
    if (bus.subscribe("RACE_FLOW_START", delegates.back().get()) != 0) state.SkipWithError("subscribe failed");
  }
  // Other events in the map, as in a running game.
  std::vector<MessageDelegate> others(128);
  std::vector<std::string> names(128);
  // The 128 extra subscriptions are never posted to; their vector has its full size beforehand, so
  // the addresses given to the bus hold.
  for (size_t i = 0; i < others.size(); ++i) {
    names[i] = "OTHER_EVENT_" + std::to_string(i);
    (void)bus.subscribe(names[i].c_str(), &others[i]);
  }
  for (auto _ : state) {
    MessageRecord record;
    bus.post(&record, "RACE_FLOW_START", sizeof(record));
    benchmark::ClobberMemory();
  }
  // Without this check a bus that delivered nothing would show up as a very fast one.
  if (counters.front().calls == 0) state.SkipWithError("no call");
  // Each delegate is taken out under the hash it carries, while it still exists: the bus is
  // declared first, so it is destroyed after the delegates.
  for (auto& delegate : delegates) bus.unsubscribe(delegate->hash, delegate.get());
  for (MessageDelegate& other : others) bus.unsubscribe(other.hash, &other);
}

void refEmit(benchmark::State& state) {
  const int subscribers = static_cast<int>(state.range(0));
  sigc::signal<void, MessageRecord*> signal;
  std::vector<Counter> counters(subscribers);
  for (Counter& counter : counters) signal.connect(sigc::mem_fun(counter, &Counter::onSignal));
  for (auto _ : state) {
    MessageRecord record;
    // A signal passes no size along, so it is set here for the handler to add up; on the bus side
    // it is an argument of post.
    record.size = sizeof(record);
    signal.emit(&record);
    benchmark::ClobberMemory();
  }
  if (counters.front().calls == 0) state.SkipWithError("no call");
}
} // namespace

// Named Kova/bus_post/<subscribers> and Ref/bus_post/<subscribers>.
BENCHMARK(kovaPost)->Name("Kova/bus_post")->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(refEmit)->Name("Ref/bus_post")->Arg(1)->Arg(8)->Arg(64);
