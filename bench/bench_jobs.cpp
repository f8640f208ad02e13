// 10^5 small jobs through a worker set on the machine's cores, beside a plain std::thread pool.
#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_worker_job.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/thread/kt_thread.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Times one batch of jobs from the first submission until the last has finished, once through
// KtWorkerSet and once through a mutex-guarded queue. Both sides start the same number of threads
// before the timed loop and run the same arithmetic. The calling thread sets a countdown, submits
// the jobs and sleeps; the job that brings the countdown to zero wakes it.
constexpr int kJobs = 100000;

uint32_t workerCount() {
  unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when the count is unknown; two threads are used then.
  return n == 0 ? 2 : n;
}

// A few hundred nanoseconds of arithmetic, the same in both cases.
uint64_t smallWork(uint64_t seed) {
  uint64_t x = seed;
  // Each step needs the result of the one before, so the 64 steps run as a chain; unsigned
  // overflow simply wraps.
  for (int i = 0; i < 64; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
  return x;
}

struct Batch {
  std::atomic<int> remaining{0};
  std::atomic<uint64_t> sum{0};
  KtSignal finished{false, false};
};

struct SmallJob : KtWorkerJob {
  Batch* batch = nullptr;
  uint64_t seed = 0;
  void execute(KtWorkerThreadTask*) override {
    batch->sum.fetch_add(smallWork(seed), std::memory_order_relaxed);
    // fetch_sub returns the value before the subtraction, so exactly one job of a batch sees 1.
    // Its acquire-release order makes the other jobs' relaxed additions to sum visible before the
    // signal is set.
    if (batch->remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) (void)batch->finished.set();
  }
};

void kovaWorkerSet(benchmark::State& state) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  uint32_t n = workerCount();
  KtWorkerSet set(pool, 8u << 20);
  std::vector<std::unique_ptr<KtThread>> threads;
  std::vector<std::unique_ptr<KtWorkerThreadTask>> tasks;
  for (uint32_t i = 0; i < n; ++i) {
    threads.push_back(std::make_unique<KtThread>("bench_worker", 0));
    tasks.push_back(std::make_unique<KtWorkerThreadTask>("bench_worker", pool, 3, 0));
    set.addWorker(tasks.back().get());
    if (tasks.back()->startOn(*threads.back()) != 0) state.SkipWithError("thread start failed");
  }
  std::vector<SmallJob> jobs(kJobs);
  Batch batch;  // outlives every set() a worker makes on it
  for (auto _ : state) {
    (void)batch.finished.reset();
    // Set before the first submitJob, as the running workers may count down while later jobs are
    // still being submitted.
    batch.remaining = kJobs;
    for (int i = 0; i < kJobs; ++i) {
      jobs[i].batch = &batch;
      jobs[i].seed = static_cast<uint64_t>(i);
      if (set.submitJob(&jobs[i]) != 0) state.SkipWithError("job pool full");
    }
    (void)batch.finished.wait(KtWaitable::kForever);
    benchmark::DoNotOptimize(batch.sum.load());
  }
  tasks.clear();  // each task stops and is waited for before its thread goes
  threads.clear();
  state.SetItemsProcessed(state.iterations() * kJobs);
}

// The usual mutex, condition variable and deque pool.
class PlainPool {
public:
  explicit PlainPool(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) m_threads.emplace_back([this] { loop(); });
  }
  ~PlainPool() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_condition.notify_all();
    for (auto& t : m_threads) t.join();
  }
  void submit(std::function<void()> fn) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_queue.push_back(std::move(fn));
    }
    m_condition.notify_one();
  }

private:
  void loop() {
    for (;;) {
      std::function<void()> fn;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // An empty queue gets past the wait only once m_stop is set, so jobs still queued at
        // shutdown are run before the threads leave.
        if (m_queue.empty()) return;
        fn = std::move(m_queue.front());
        m_queue.pop_front();
      }
      // Run outside the lock, so other threads can take or submit jobs meanwhile.
      fn();
    }
  }
  std::mutex m_mutex;
  std::condition_variable m_condition;
  std::deque<std::function<void()>> m_queue;
  std::vector<std::thread> m_threads;
  bool m_stop = false;
};

void refThreadPool(benchmark::State& state) {
  PlainPool pool(workerCount());
  std::atomic<int> remaining{0};
  std::atomic<uint64_t> sum{0};
  std::mutex doneMutex;
  std::condition_variable done;
  for (auto _ : state) {
    remaining = kJobs;
    for (int i = 0; i < kJobs; ++i) {
      pool.submit([&, i] {
        sum.fetch_add(smallWork(static_cast<uint64_t>(i)), std::memory_order_relaxed);
        if (remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) {
          // Taking the mutex keeps this notify from falling between the waiter's check of
          // remaining and its sleep, where it would be lost.
          std::lock_guard<std::mutex> lock(doneMutex);
          done.notify_all();
        }
      });
    }
    std::unique_lock<std::mutex> lock(doneMutex);
    done.wait(lock, [&] { return remaining.load() == 0; });
    benchmark::DoNotOptimize(sum.load());
  }
  state.SetItemsProcessed(state.iterations() * kJobs);
}

} // namespace

// Wall time is used because the jobs run on worker threads, which the calling thread's CPU time
// would not count.
BENCHMARK(kovaWorkerSet)->Name("Kova/worker_set_100k_jobs")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(refThreadPool)->Name("Ref/worker_set_100k_jobs")->Unit(benchmark::kMillisecond)->UseRealTime();
