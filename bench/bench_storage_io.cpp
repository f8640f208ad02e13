// Reading a 256 MB file in 64 KB requests through the I/O thread, beside pread in a loop into
// the same buffers.
#include "storage/io/kt_async_file_reader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t kFileBytes = 256ull << 20;
constexpr uint32_t kRequest = 64u << 10;
// Readers kept in flight (the ring holds 15): the thread keeps working while this one sleeps.
constexpr int kReaders = 14;

const std::string& benchFile() {
  static std::string path = [] {
    std::string p = "/tmp/kt_bench_storage_io.bin";
    FILE* f = fopen(p.c_str(), "wb");
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 31);
    for (uint64_t done = 0; f && done < kFileBytes; done += chunk.size()) fwrite(chunk.data(), 1, chunk.size(), f);
    if (f) fclose(f);
    return p;
  }();
  return path;
}

void Kova_AsyncRead64K(benchmark::State& state) {
  std::vector<KtAsyncFileReader*> readers;
  std::vector<std::vector<char>> buffers(kReaders, std::vector<char>(kRequest));
  for (int i = 0; i < kReaders; ++i) {
    readers.push_back(new KtAsyncFileReader(nullptr, 20));
    if (readers.back()->open(benchFile().c_str(), 0) != 0) state.SkipWithError("open");
  }
  uint32_t got[kReaders] = {};
  for (auto _ : state) {
    uint64_t issued = 0, total = 0;
    for (int i = 0; i < kReaders; ++i, issued += kRequest)
      (void)readers[i]->readAsync(buffers[i].data(), issued, kRequest, &got[i], nullptr);
    for (int i = 0; total < kFileBytes; i = (i + 1) % kReaders) {
      (void)readers[i]->wait(KtWaitable::kForever);
      total += got[i];
      if (issued < kFileBytes) {
        (void)readers[i]->readAsync(buffers[i].data(), issued, kRequest, &got[i], nullptr);
        issued += kRequest;
      }
    }
    benchmark::DoNotOptimize(total);
  }
  for (KtAsyncFileReader* r : readers) delete r;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

// The same buffers as the engine's readers, taken in turn: both sides copy into the same
// working set, so the ratio measures the I/O thread's path and not the cache.
void Ref_Pread64K(benchmark::State& state) {
  const int fd = open(benchFile().c_str(), O_RDONLY);
  std::vector<std::vector<char>> buffers(kReaders, std::vector<char>(kRequest));
  for (auto _ : state) {
    uint64_t total = 0;
    int i = 0;
    for (uint64_t offset = 0; offset < kFileBytes; offset += kRequest, i = (i + 1) % kReaders)
      total += static_cast<uint64_t>(pread(fd, buffers[i].data(), kRequest, static_cast<off_t>(offset)));
    benchmark::DoNotOptimize(total);
  }
  close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

} // namespace

BENCHMARK(Ref_Pread64K)->Name("Ref/io_read_64k")->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
// Wall time: the reading happens on the I/O thread, not on the one the benchmark measures.
BENCHMARK(Kova_AsyncRead64K)->Name("Kova/io_read_64k")->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// The 256 MB file goes once the benchmarks have run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(benchFile().c_str());
  return 0;
}
