// Loading bundles through the bundle loader (its thread, the storage manager over the plain
// file device, and section queues updated as fast as frames come) beside reading the same
// files with plain read() and placing each payload in its own buffer: one bundle of 2,000
// small assets and one of four 4 MB payloads. Wall time, since two threads do the work.
#include "kt_bundle_builder.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/thread/kt_thread.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/bundle/kt_dst_bundle_loader.h"
#include "storage/bundle/kt_dst_bundle_section_queue.h"
#include "storage/bundle/kt_dst_section_allocator.h"
#include "storage/device/kt_native_file_device.h"
#include "storage/device/kt_storage_device_file_stream.h"
#include "storage/manager/kt_storage_manager.h"
#include "storage/stream/kt_file_stream.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSmallAssets = 2000;
constexpr uint32_t kSmallBytes = 96;
constexpr int kLargeAssets = 4;
constexpr uint32_t kLargeBytes = 4u << 20;
const char* const kLargeSections[kLargeAssets] = {"big0", "big1", "big2", "big3"};

KtIAllocPool& heap() { return KtMemorySystem::getDefault(); }

// Both sides take their buffers from the C heap, a new set each load. Freed blocks stay in the
// heap instead of going back to the kernel: otherwise whether a side pays first-touch page
// faults for 16 MB (on a virtual machine far dearer than the copies) depends on where glibc
// happened to place its blocks, and the ratio swings between 1x and 100x on that alone.
const bool g_heapKept = [] {
  (void)mallopt(M_MMAP_THRESHOLD, 64 << 20);
  (void)mallopt(M_TRIM_THRESHOLD, 512 << 20);
  return true;
}();

const std::string& root() {
  static std::string path = [] {
    std::string dir = "/tmp/kt_bench_bundles";
    std::filesystem::remove_all(dir);
    KtBundleDesc small{"small", {}};
    for (int i = 0; i < kSmallAssets; ++i) {
      KtBundleAssetDesc a;
      a.guid = KtBundleBuilder::guidOf("small" + std::to_string(i));
      a.data.assign(kSmallBytes, static_cast<uint8_t>(i));
      a.info.assign(16, 1);
      small.assets.push_back(a);
    }
    KtBundleDesc large{"large", {}};
    for (int i = 0; i < kLargeAssets; ++i) {
      KtBundleAssetDesc a;
      a.guid = KtBundleBuilder::guidOf("large" + std::to_string(i));
      a.section = kLargeSections[i];
      a.data.assign(kLargeBytes, static_cast<uint8_t>(i));
      large.assets.push_back(a);
    }
    std::string error;
    (void)KtBundleBuilder::writeBundle(dir + "/data/bundles", small, &error);
    (void)KtBundleBuilder::writeBundle(dir + "/data/bundles", large, &error);
    return dir;
  }();
  return path;
}

// Payloads used in place, as script and value assets are.
class BenchFactory : public KtDSTAssetFactory {
public:
  BenchFactory() : KtDSTAssetFactory(&heap(), &heap()) {}
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer*, const KtAssetGuid*, uint32_t*) override {
    return ktPoolNew<KtDSTDataBufferAsset>(getObjectAllocator(), *data);
  }
  void unplugAsset(KtDSTAsset*, const KtAssetGuid*) override {}
  void destroyAsset(KtDSTAsset* asset, const KtAssetGuid*) override {
    ktPoolDelete(getObjectAllocator(), static_cast<KtDSTDataBufferAsset*>(asset));
  }
};

// The bundle system of the storage set-up, over the benchmark's folder.
struct BundleSystem {
  BundleSystem()
      : native(root().c_str(), 0x20000, 64, &heap(), nullptr), stream(&native, &heap(), 3, 4),
        thread("Storage Device Common Thread", 0), storage(&heap(), false), registry(&heap()), assets(&heap(), 10240),
        allocator(&heap()),
        loader("bundleLoader", &heap(), &heap(), &heap(), &storage, true, "bundles/") {
    KtStorageDeviceFileStreamParams desc(&heap());
    desc.storageManager = &storage;
    desc.fileStream = &stream;
    desc.rootPath = "/data/";
    desc.thread = &thread;
    (void)storage.mount("/", desc, false, false, &mount);
    (void)registry.registerAssetType(&factory, ktFourCC("KXML"));
    queues.push_back(std::make_unique<KtDSTBundleSectionQueue>(&heap(), "syst", &allocator, &registry, &assets,
                                                               0x20000, 15.0f));
    for (const char* name : kLargeSections)
      queues.push_back(std::make_unique<KtDSTBundleSectionQueue>(&heap(), name, &allocator, &registry, &assets,
                                                                 0x20000, 15.0f));
    for (auto& queue : queues) (void)loader.registerSectionQueue(queue.get());
    (void)loader.start();
  }
  ~BundleSystem() {
    for (auto& queue : queues) (void)loader.unregisterSectionQueue(queue.get());
    queues.clear();
    (void)storage.unmount(mount);
  }
  // Frames as fast as they come until the request completes.
  KtErrorCode run(KtAsyncRequest* request) {
    while (request->getStatus() == KtErr::kPending) {
      for (auto& queue : queues) queue->update();
      std::this_thread::yield();
    }
    const KtErrorCode code = request->getStatus();
    request->release();
    return code;
  }

  KtNativeFileDevice native;
  KtFileStream stream;
  KtThread thread;
  KtStorageManager storage;
  KtMountPoint* mount = nullptr;
  KtDSTAssetTypeRegistry registry;
  KtDSTAssetManager assets;
  BenchFactory factory;
  KtDSTGeneralSectionAllocator allocator;
  std::vector<std::unique_ptr<KtDSTBundleSectionQueue>> queues;
  KtDSTBundleLoader loader;
};

void loadThroughTheLoader(benchmark::State& state, const char* bundle, uint64_t bytes) {
  BundleSystem system;
  for (auto _ : state) {
    KtAsyncRequest* request = nullptr;
    (void)system.loader.loadBundle(request, bundle);
    if (system.run(request) != 0) state.SkipWithError("load failed");
    state.PauseTiming();
    (void)system.loader.unloadBundle(request, bundle);
    (void)system.run(request);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  bytes.resize(static_cast<size_t>(::lseek(fd, 0, SEEK_END)));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  return bytes;
}

// The same files with read(): the table, temp and each section, each payload copied into its
// own 128-byte aligned buffer (or read straight into it when it is its section's only one).
void readWithPlainRead(benchmark::State& state, bool large, uint64_t bytes) {
  const std::string dir = root() + "/data/bundles/" + (large ? "large/" : "small/");
  for (auto _ : state) {
    std::vector<void*> buffers;
    const std::vector<uint8_t> toc = readFile(dir + "_toc.bundle");
    if (large) {
      for (const char* section : kLargeSections) {
        void* buffer = std::aligned_alloc(128, kLargeBytes);
        const int fd = ::open((dir + section + ".bundle").c_str(), O_RDONLY);
        size_t done = 0;
        while (fd >= 0 && done < kLargeBytes) {
          const ssize_t got = ::pread(fd, static_cast<uint8_t*>(buffer) + done, kLargeBytes - done, static_cast<off_t>(done));
          if (got <= 0) break;
          done += static_cast<size_t>(got);
        }
        if (fd >= 0) ::close(fd);
        buffers.push_back(buffer);
      }
    } else {
      const std::vector<uint8_t> temp = readFile(dir + "temp.bundle");
      const std::vector<uint8_t> section = readFile(dir + "syst.bundle");
      for (int i = 0; i < kSmallAssets; ++i) {
        void* buffer = std::aligned_alloc(128, 128);
        std::memcpy(buffer, section.data() + static_cast<size_t>(i) * kSmallBytes, kSmallBytes);
        buffers.push_back(buffer);
      }
      benchmark::DoNotOptimize(temp.data());
    }
    benchmark::DoNotOptimize(toc.data());
    for (void* buffer : buffers) std::free(buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The storage manager alone reading the four large section files: the floor under the loader.
void Kova_StorageReadLargeSections(benchmark::State& state) {
  BundleSystem system;
  std::vector<void*> buffers;
  for (int i = 0; i < kLargeAssets; ++i) buffers.push_back(std::aligned_alloc(128, kLargeBytes));
  for (auto _ : state) {
    for (int i = 0; i < kLargeAssets; ++i) {
      KtFileRequestRef request;
      const std::string path = std::string("bundles/large/") + kLargeSections[i] + ".bundle";
      system.storage.readRange(request, path.c_str(), KtStorageBuffer{buffers[i], kLargeBytes}, 0, kLargeBytes, 2, true);
      if (!request || request->wait(KtWaitable::kForever) != 0 || request->getStatus() != 0) state.SkipWithError("read");
    }
  }
  for (void* buffer : buffers) std::free(buffer);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * uint64_t{kLargeAssets} * kLargeBytes));
}

void Kova_BundleSmallAssets(benchmark::State& state) {
  loadThroughTheLoader(state, "small", uint64_t{kSmallAssets} * kSmallBytes);
}
void Ref_BundleSmallAssets(benchmark::State& state) { readWithPlainRead(state, false, uint64_t{kSmallAssets} * kSmallBytes); }
void Kova_BundleLargePayloads(benchmark::State& state) {
  loadThroughTheLoader(state, "large", uint64_t{kLargeAssets} * kLargeBytes);
}
void Ref_BundleLargePayloads(benchmark::State& state) { readWithPlainRead(state, true, uint64_t{kLargeAssets} * kLargeBytes); }

} // namespace

// Named as scripts/bench reads them, so that both ratios land in its table.
BENCHMARK(Kova_BundleSmallAssets)->Name("Kova/bundle_small_assets")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Ref_BundleSmallAssets)->Name("Ref/bundle_small_assets")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Kova_BundleLargePayloads)->Name("Kova/bundle_large_payloads")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Ref_BundleLargePayloads)->Name("Ref/bundle_large_payloads")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Kova_StorageReadLargeSections)->Name("Kova/storage_read_large_sections")->UseRealTime()->Unit(benchmark::kMillisecond);
