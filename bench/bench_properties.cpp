// The property store's hot paths: four threads queueing 64-byte writes for one frame, then the
// swap and the flush that applies them, beside the same records through a mutex-guarded
// std::vector; and reads through handles beside std::unordered_map<std::string, ...> lookups.
#include "base/core/memory/kt_memory_system.h"
#include "world/kt_property_store.h"
#include "world/kt_property_thread_queue.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {
constexpr int kThreads = 4;
constexpr int kWritesPerFrame = 10000;
constexpr int kProperties = 64;

struct Value64 {
  float f[16];
};

// An object with kProperties 64-byte values bound to "update-thread".
class Board : public KtPropertyObject {
public:
  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath path, uint32_t) override {
    for (int i = 0; i < kProperties; ++i) {
      const std::string name = "p" + std::to_string(i);
      if (KtErrorCode code = store.publishValue(path, name.c_str(), &values[i], sizeof(Value64), "update-thread"))
        return code;
    }
    return 0;
  }
  Value64 values[kProperties] = {};
};

struct StoreSetup {
  KtPropertyStore store{&KtMemorySystem::getDefault()};
  Board board;
  std::vector<KtPropertyHandle> handles;
  StoreSetup(uint32_t queueBytes, uint32_t kind) {
    auto* queue = new (KtMemorySystem::getDefault().allocateAligned(sizeof(KtPropertyThreadQueue), 16))
        KtPropertyThreadQueue(&KtMemorySystem::getDefault(), queueBytes);
    (void)store.addThread(queue, "update-thread");
    (void)store.registerObject(&board, "board");
    for (int i = 0; i < kProperties; ++i) {
      KtPropertyHandle handle;
      (void)store.getHandle(handle, "board", ("p" + std::to_string(i)).c_str(), kind);
      handles.push_back(handle);
    }
  }
};

void KovaQueuedWrites(benchmark::State& state) {
  // Room for a frame of records in one half: 10^4 records of 80 bytes.
  StoreSetup setup(2 * (kWritesPerFrame * 80 + 1024), KtPropertyHandle::kWrite);
  KtPropertyThreadQueue* queue = setup.store.getThreadQueue(0);
  int64_t refused = 0;
  for (auto _ : state) {
    std::thread workers[kThreads];
    for (int t = 0; t < kThreads; ++t) {
      workers[t] = std::thread([&, t] {
        Value64 value{};
        value.f[0] = float(t);
        for (int i = 0; i < kWritesPerFrame / kThreads; ++i)
          if (setup.store.setProperty(setup.handles[(t * 7 + i) % kProperties], &value, sizeof(value)) != 0) ++refused;
      });
    }
    for (std::thread& worker : workers) worker.join();
    queue->swap();
    queue->flush();
  }
  if (refused != 0) state.SkipWithError("queue refused writes");
  benchmark::DoNotOptimize(setup.board.values[0].f[0]);
  state.SetItemsProcessed(state.iterations() * kWritesPerFrame);
}

void RefQueuedWrites(benchmark::State& state) {
  struct Record {
    uint32_t slot;
    uint32_t size;
    Value64 value;
  };
  Value64 values[kProperties] = {};
  std::mutex mutex;
  std::vector<Record> writing, reading;
  writing.reserve(kWritesPerFrame);
  reading.reserve(kWritesPerFrame);
  for (auto _ : state) {
    std::thread workers[kThreads];
    for (int t = 0; t < kThreads; ++t) {
      workers[t] = std::thread([&, t] {
        Value64 value{};
        value.f[0] = float(t);
        for (int i = 0; i < kWritesPerFrame / kThreads; ++i) {
          std::lock_guard<std::mutex> lock(mutex);
          writing.push_back(Record{uint32_t((t * 7 + i) % kProperties), sizeof(Value64), value});
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
    std::swap(writing, reading);
    for (const Record& record : reading) std::memcpy(&values[record.slot], &record.value, record.size);
    reading.clear();
  }
  benchmark::DoNotOptimize(values[0].f[0]);
  state.SetItemsProcessed(state.iterations() * kWritesPerFrame);
}

void KovaHandleReads(benchmark::State& state) {
  StoreSetup setup(4096, KtPropertyHandle::kRead);
  Value64 out;
  float sum = 0;
  for (auto _ : state) {
    for (const KtPropertyHandle& handle : setup.handles) {
      (void)setup.store.getProperty(handle, &out, sizeof(out));
      sum += out.f[0];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kProperties);
}

void RefHandleReads(benchmark::State& state) {
  Value64 values[kProperties] = {};
  std::unordered_map<std::string, Value64*> map;
  std::vector<std::string> paths;
  for (int i = 0; i < kProperties; ++i) {
    paths.push_back("board.p" + std::to_string(i));
    map[paths.back()] = &values[i];
  }
  Value64 out;
  float sum = 0;
  for (auto _ : state) {
    for (const std::string& path : paths) {
      std::memcpy(&out, map.find(path)->second, sizeof(out));
      sum += out.f[0];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kProperties);
}
} // namespace

BENCHMARK(KovaQueuedWrites)->Name("Kova/PropertyQueuedWrites4Threads")->UseRealTime();
BENCHMARK(RefQueuedWrites)->Name("Ref/PropertyQueuedWrites4Threads")->UseRealTime();
BENCHMARK(KovaHandleReads)->Name("Kova/PropertyHandleReads");
BENCHMARK(RefHandleReads)->Name("Ref/PropertyHandleReads");
