// Signal wake-and-wait latency: a ping-pong between two threads over two auto-reset
// signals, beside the same exchange over std::mutex and std::condition_variable.
#include "base/sync/kt_signal.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

void KovaPingPong(benchmark::State& state) {
  KtSignal ping, pong;
  bool stop = false;
  std::thread partner([&] {
    for (;;) {
      if (ping.wait(KtWaitable::kForever) != 0 || stop) return;
      pong.set();
    }
  });
  for (auto _ : state) {
    ping.set();
    if (pong.wait(KtWaitable::kForever) != KtErr::kOk) state.SkipWithError("pong wait failed");
  }
  stop = true;
  ping.set();
  partner.join();
}

// An auto-reset event built the usual way: a flag under a mutex and a condition variable.
struct StdEvent {
  std::mutex mutex;
  std::condition_variable cond;
  bool set = false;
  void signal() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      set = true;
    }
    cond.notify_one();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex);
    cond.wait(lock, [&] { return set; });
    set = false;
  }
};

void RefPingPong(benchmark::State& state) {
  StdEvent ping, pong;
  bool stop = false;
  std::thread partner([&] {
    for (;;) {
      ping.wait();
      if (stop) return;
      pong.signal();
    }
  });
  for (auto _ : state) {
    ping.signal();
    pong.wait();
  }
  stop = true;
  ping.signal();
  partner.join();
}

void KovaSetWaitSameThread(benchmark::State& state) {
  KtSignal signal;
  for (auto _ : state) {
    signal.set();
    benchmark::DoNotOptimize(signal.wait(0));
  }
}

void RefSetWaitSameThread(benchmark::State& state) {
  StdEvent event;
  for (auto _ : state) {
    event.signal();
    event.wait();
  }
}

} // namespace

BENCHMARK(KovaPingPong)->Name("Kova/signal_ping_pong")->UseRealTime();
BENCHMARK(RefPingPong)->Name("Ref/signal_ping_pong")->UseRealTime();
BENCHMARK(KovaSetWaitSameThread)->Name("Kova/signal_set_wait_uncontended");
BENCHMARK(RefSetWaitSameThread)->Name("Ref/signal_set_wait_uncontended");
