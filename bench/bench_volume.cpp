// Reading every file of a 64 MB storage volume (blocks AES-encrypted and deflated in turn)
// through the file stream with decoding on a two-thread "storage" worker set, beside pread plus
// OpenSSL AES-256-ECB plus zlib raw inflate over the same blocks on one thread; and the time of
// opening a volume (1024-bit RSA header, AES TOC, digest, checks, parts).
#include "kt_volume_builder.h"

#include "base/core/kt_path.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/thread/kt_thread.h"
#include "storage/content/kt_content_manager.h"
#include "storage/crypto/kt_aes_core.h"
#include "storage/crypto/kt_public_key.h"
#include "storage/stream/kt_file_stream.h"
#include "storage/volume/kt_volume_file_device.h"
#include "storage/volume/kt_volume_public_key.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Measures reading and opening one generated volume. desc() supplies the file contents both for
// building the volume and for checking what was read, and setUp() writes the volume and starts the
// content manager on its first call. Both read benchmarks make one untimed pass, compare it with
// desc(), then time further passes into the same buffers. The reference takes offsets and key from
// the TOC and decodes on the calling thread, while the other side goes through the device and its
// stream.
constexpr uint32_t kFiles = 64;
constexpr uint32_t kFileBytes = 1u << 20;
constexpr const char* kFolder = "/tmp/kt_bench_volume";
constexpr const char* kName = "bench.qvf";

KtIAllocPool* heap() { return &KtMemorySystem::getDefault(); }

// Text-like bytes that deflate to about a third.
std::vector<uint8_t> fileData(uint32_t seed) {
  std::vector<uint8_t> data(kFileBytes);
  // The odd multiplier gives each file its own starting value, so a file read into the wrong
  // buffer shows up in sameAsSource.
  uint32_t x = seed * 2654435761u + 1;
  for (uint32_t i = 0; i < kFileBytes; ++i) {
    x = x * 1103515245u + 12345u;
    // The high bits are used because the low bits of such a generator repeat after a few steps.
    // The remainder, 0 to 19, covers the 20 characters and leaves out the string's ending zero.
    data[i] = uint8_t("abcdefghijklmnop ,.\n"[(x >> 16) % 20]);
  }
  return data;
}

const KtVolumeDesc& desc() {
  static KtVolumeDesc d = [] {
    KtVolumeDesc v;
    for (uint32_t f = 0; f < kFiles; ++f) {
      KtVolumeFileDesc file;
      file.path = "files/f" + std::to_string(f) + ".bin";
      file.data = fileData(f);
      // 1 MB over 131072 gives 8 blocks. Even files run 7, 4, 7, 4 and odd files 4, 7, 4, 7, so
      // each file has four blocks of either kind.
      for (uint32_t b = 0; b < kFileBytes / 131072; ++b) file.blockKinds.push_back((b + f) % 2 ? 4 : 7);
      v.files.push_back(std::move(file));
    }
    return v;
  }();
  return d;
}

const KtPublicKey& publicKey() {
  static KtPublicKey key;
  // A static's initialiser runs once, so the blob is read on the first call and the same key is
  // handed out afterwards.
  static bool read = [] {
    KtMemoryReadStream stream(KtVolumePublicKey::blob(), KtVolumePublicKey::kBlobBytes);
    return key.read(stream) == 0;
  }();
  (void)read;
  return key;
}

// The volume on disk and the process-wide content manager over its folder, made once.
KtContentManager* setUp() {
  static KtContentManager* manager = [] {
    (void)system((std::string("mkdir -p ") + kFolder).c_str());
    (void)KtVolumeBuilder::write(kFolder, KtVolumeBuilder::build(desc(), kName), nullptr);
    (void)KtPath::setBundleResourcesFolder(kFolder);
    auto* m = new KtContentManager(heap(), heap(), heap());
    (void)m->start();
    return m;
  }();
  return manager;
}

// Two tasks, one per thread, joined to one set. The device is given the address of set, so this
// object has to outlive the devices that use it.
struct Workers {
  KtWorkerSet set{heap(), 1u << 16};
  KtThread threads[2] = {KtThread("storage_0", 0), KtThread("storage_1", 0)};
  std::unique_ptr<KtWorkerThreadTask> tasks[2];
  Workers() {
    for (int i = 0; i < 2; ++i) {
      tasks[i] = std::make_unique<KtWorkerThreadTask>("storage", heap(), 3, 0);
      set.addWorker(tasks[i].get());
      (void)tasks[i]->startOn(threads[i]);
    }
  }
};

bool sameAsSource(const std::vector<std::vector<uint8_t>>& out) {
  for (uint32_t f = 0; f < kFiles; ++f)
    if (out[f] != desc().files[f].data) return false;
  return true;
}

void Kova_VolumeRead(benchmark::State& state) {
  KtContentManager* manager = setUp();
  static Workers& workers = *new Workers;  // lives to the end of the process: its threads never stop mid-run
  KtVolumeFileDevice device(&publicKey(), heap(), heap(), 16, manager);
  KtContentId id;
  (void)KtContentManager::makePackageId(id);
  if (device.openVolume(kName, id, 0, 0, 0) != 0) return state.SkipWithError("volume did not open");
  device.setDecodeWorkers(&workers.set);
  KtFileStream stream(&device, heap(), 0, 4);
  // Allocated and zeroed ahead of the timed loop, which keeps first-touch page faults out of the
  // figures.
  std::vector<std::vector<uint8_t>> out(kFiles, std::vector<uint8_t>(kFileBytes));
  // All 64 requests are started before the first wait, so the work of several files can overlap.
  auto readAll = [&] {
    std::vector<KtFileStreamRequestRef> requests(kFiles);
    for (uint32_t f = 0; f < kFiles; ++f)
      stream.startRead(requests[f], desc().files[f].path.c_str(), {out[f].data(), kFileBytes}, 0, 0, 0, true);
    bool ok = true;
    for (auto& r : requests) ok = ok && r && r->done.wait(60000) == 0 && r->getStatus() == 0;
    return ok;
  };
  if (!readAll() || !sameAsSource(out)) return state.SkipWithError("volume read differs");
  for (auto _ : state) benchmark::DoNotOptimize(readAll());
  // The cast comes first to keep the product in 64 bits: one pass is 67,108,864 bytes, and 64
  // passes would already wrap 32 bits.
  state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileBytes);
}

void Ref_VolumeRead(benchmark::State& state) {
  (void)setUp();
  // The block map comes from the TOC, outside the timed loop.
  KtVolumeToc toc(heap(), &publicKey());
  // The offsets found here are applied to the file that setUp() wrote, so both builds must use the
  // same desc() and name.
  std::vector<uint8_t> head(KtVolumeBuilder::build(desc(), kName)[0].second);
  if (toc.loadBase(head.data(), uint32_t(head.size())) != 0) return state.SkipWithError("TOC");
  uint8_t key[32];
  (void)KtAesCore::parseKeyText(toc.getKeyText(), 256, key);
  const int fd = open((std::string(kFolder) + "/" + kName).c_str(), O_RDONLY);
  EVP_CIPHER_CTX* aes = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(aes, EVP_aes_256_ecb(), nullptr, key, nullptr);
  // With padding on, EVP_DecryptUpdate would hold back the last 16 bytes for a final call, which
  // is not made here.
  EVP_CIPHER_CTX_set_padding(aes, 0);
  z_stream zs{};
  // Negative window bits select raw deflate, without zlib header or checksum; 15 allows the full
  // 32 KB window.
  inflateInit2(&zs, -15);
  std::vector<std::vector<uint8_t>> out(kFiles, std::vector<uint8_t>(kFileBytes));
  std::vector<uint8_t> stored(2 * kFileBytes);
  auto readAll = [&] {
    for (uint32_t f = 0; f < kFiles; ++f) {
      const uint32_t node = toc.lookup(desc().files[f].path.c_str());
      const uint64_t bytes = toc.getStoredSize(node);
      // One call fetches all stored blocks of the file, and a short read counts as failure.
      if (pread(fd, stored.data(), bytes, off_t(toc.getDataOffset(node))) != ssize_t(bytes)) return false;
      for (uint32_t b = 0; b < toc.getBlockCount(node); ++b) {
        uint8_t* from = stored.data() + toc.getBlockOffset(node, b);
        const uint32_t size = toc.getBlockStoredSize(node, b);
        // Block b unpacks to b * 131072, so block 3 starts at byte 393216 of the file.
        uint8_t* to = out[f].data() + size_t(b) * 131072;
        // Any other kind goes to inflate, so a third kind in desc() would need a branch of its
        // own.
        if (toc.getBlockKind(node, b) == KtVolumeToc::kAesEncrypted) {
          int got = 0;
          // ECB carries nothing from one cipher block to the next, so one context serves all
          // blocks without a new init, as long as sizes are multiples of 16.
          EVP_DecryptUpdate(aes, to, &got, from, int(size));
        } else {
          // Each block is a deflate stream of its own; the reset keeps the allocated state and the
          // raw mode.
          inflateReset(&zs);
          zs.next_in = from;
          zs.avail_in = size;
          zs.next_out = to;
          zs.avail_out = 131072;
          // The whole block's input and output space are given at once, so this single call must
          // reach the end of the stream.
          if (inflate(&zs, Z_FINISH) != Z_STREAM_END) return false;
        }
      }
    }
    return true;
  };
  // No return here: a skipped state runs no iterations, and control has to reach the releases at
  // the end.
  if (!readAll() || !sameAsSource(out)) state.SkipWithError("reference read differs");
  for (auto _ : state) benchmark::DoNotOptimize(readAll());
  state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileBytes);
  inflateEnd(&zs);
  EVP_CIPHER_CTX_free(aes);
  close(fd);
}

void Kova_VolumeOpen(benchmark::State& state) {
  KtContentManager* manager = setUp();
  KtContentId id;
  (void)KtContentManager::makePackageId(id);
  for (auto _ : state) {
    // Made inside the loop, so the device's construction and destruction are timed along with the
    // open.
    KtVolumeFileDevice device(&publicKey(), heap(), heap(), 16, manager);
    if (device.openVolume(kName, id, 0, 0, 0) != 0) return state.SkipWithError("volume did not open");
    benchmark::DoNotOptimize(device.getToc().getNodeCount());
  }
}

// The reference's AES runs on processor instructions unless OPENSSL_ia32cap masks them (as
// scripts/bench does): "Ref" masked, "RefHw" otherwise.
std::string opensslRow(const char* name) {
  // Takes precedence whenever it is set: the value RefScalar gives the row
  // RefScalar/volume_read_64mb.
  if (const char* row = std::getenv("KOVA_OPENSSL_ROW")) return std::string(row) + "/" + name;  // "RefScalar"
  return std::string(std::getenv("OPENSSL_ia32cap") ? "Ref/" : "RefHw/") + name;
}

} // namespace

// The name is worked out during static initialisation, so the variables must be in the environment
// when the process starts.
BENCHMARK(Ref_VolumeRead)->Name(opensslRow("volume_read_64mb"))->Unit(benchmark::kMillisecond)->UseRealTime();
// The workers' share of the decoding would be missing from the main thread's CPU time, hence real
// time.
BENCHMARK(Kova_VolumeRead)->Name("Kova/volume_read_64mb")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Kova_VolumeOpen)->Name("Kova/volume_open")->Unit(benchmark::kMicrosecond)->UseRealTime();
