// Post-and-dispatch throughput: one producer thread posts a batch of small messages, the
// owning thread dispatches them; beside a mutex-guarded std::deque of the same payload.
#include "base/core/memory/kt_locked_pool.h"
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/messaging/kt_message_task.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// The values 0 to 4095 of one batch add up to 4096 * 4095 / 2 = 8386560, which is how the
// consumers tell that a batch is through.
constexpr int kBatch = 4096;

// The name returned here must match the one given to setHandler, as Sum::handle casts to this type
// without a check.
struct TickMessage : KtMessage {
  explicit TickMessage(int value) : value(value) {}
  TickMessage(const TickMessage& other) : KtMessage(other), value(other.value) {}
  const char* getName() const override { return "tick"; }
  int value;
};

struct Sum {
  int64_t total = 0;
  int32_t handle(KtMessage* message) {
    total += static_cast<TickMessage*>(message)->value;
    return 0;
  }
};

void KovaPostDispatch(benchmark::State& state) {
  std::vector<uint8_t> memory(1 << 20);
  // posts allocate on the producer and passes free on the consumer: a locked heap, as the
  // queue pools of the memory maps are
  KtLockedPool<KtMemoryHeap> heap(memory.data(), static_cast<uint32_t>(memory.size()), KtPoolParams("bench queue"));
  KtMessageTask task(&heap, &KtMemorySystem::getDefault(), "bench_task");
  Sum sum;
  if (task.setHandler("tick", &sum, &Sum::handle) != 0) state.SkipWithError("no handler");
  for (auto _ : state) {
    // The thread is started and joined inside the timed loop, on both sides alike, so its cost is
    // part of each batch.
    std::thread producer([&] {
      for (int i = 0; i < kBatch; ++i) (void)task.post(TickMessage(i));
    });
    // The total runs on from batch to batch, so the goal is relative: 8386560 after the first,
    // 16773120 after the second.
    int64_t want = sum.total + int64_t(kBatch) * (kBatch - 1) / 2;
    // One pass may find only part of the batch posted, hence the loop on the sum. Only this thread
    // changes the sum, so it needs no lock.
    while (sum.total < want) {
      (void)task.wait(KtWaitable::kForever);
      task.processMessages();
    }
    // The last message can be handled before the producer's function has returned; destroying a
    // thread that is still joinable would end the program.
    producer.join();
  }
  benchmark::DoNotOptimize(sum.total);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void RefPostDispatch(benchmark::State& state) {
  std::mutex mutex;
  std::deque<TickMessage> queue;
  int64_t total = 0;
  for (auto _ : state) {
    std::thread producer([&] {
      for (int i = 0; i < kBatch; ++i) {
        std::lock_guard<std::mutex> lock(mutex);
        queue.emplace_back(i);
      }
    });
    int64_t want = total + int64_t(kBatch) * (kBatch - 1) / 2;
    while (total < want) {
      std::unique_lock<std::mutex> lock(mutex);
      // The lock is held whenever the queue is looked at and dropped while the value is added, so
      // the producer can push in between. On an empty queue the outer loop releases the lock and
      // tries again at once, without sleeping.
      while (!queue.empty()) {
        // Copied out first, since pop_front destroys the element.
        TickMessage message(queue.front());
        queue.pop_front();
        lock.unlock();
        total += message.value;
        lock.lock();
      }
    }
    producer.join();
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

} // namespace

// Wall time is used because the work is spread over two threads, and the default CPU time covers
// just the main one.
BENCHMARK(KovaPostDispatch)->Name("Kova/PostDispatch")->UseRealTime();
BENCHMARK(RefPostDispatch)->Name("Ref/PostDispatch")->UseRealTime();
