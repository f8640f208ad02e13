// Pools beside glibc malloc/free on the same patterns; interned-name lookup beside
// std::unordered_map<std::string, ...> looked up through a string_view; MD5 name ids beside
// OpenSSL's MD5 with its digest fetched and its context made once.
#include "base/core/memory/kt_memory_alloc_only.h"
#include "base/core/memory/kt_memory_bucket.h"
#include "base/core/memory/kt_memory_cyclic.h"
#include "base/core/memory/kt_memory_slot.h"
#include "base/text/kt_hash.h"
#include "base/text/kt_interned_name.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {
// The allocator rows work in rounds: take kBlocks blocks, pass the pointer array to DoNotOptimize
// so the work is not optimised out, then give everything back so the next round starts with an
// empty pool. The malloc rows follow the same rounds, and RefFixed and RefScratch each stand
// beside more than one pool. The name rows fill their table before the timed loop and so measure
// only hits, while the digest rows hash one fixed string. Pool storage is static, but the pools
// over it are built anew for each run.
constexpr int kBlocks = 64;
constexpr uint32_t kSize = 48;

void KovaSlot(benchmark::State& state) {
  static uint32_t index[kBlocks];
  // There is one slot per block, so a round uses the whole pool and every block must be returned
  // before the next. 48 is a multiple of 16, so slots laid end to end from this aligned start all
  // meet the 16-byte request.
  alignas(16) static uint8_t slots[kBlocks * kSize];
  KtSlotPoolParams params("bench");
  params.count = kBlocks;
  params.slotSize = kSize;
  params.indexArray = index;
  KtMemorySlot pool(params, slots, sizeof(slots));
  void* blocks[kBlocks];
  for (auto _ : state) {
    for (void*& b : blocks) b = pool.allocateAligned(kSize, 16);
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) (void)pool.deallocate(b);
  }
}

void RefFixed(benchmark::State& state) {
  void* blocks[kBlocks];
  for (auto _ : state) {
    for (void*& b : blocks) b = malloc(kSize);
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) free(b);
  }
}

void KovaAllocOnly(benchmark::State& state) {
  alignas(16) static uint8_t buffer[kBlocks * 128];
  KtMemoryAllocOnly pool(buffer, sizeof(buffer), KtPoolParams("bench"));
  void* blocks[kBlocks];
  for (auto _ : state) {
    // Sizes cycle through 16, 24 and so on to 72 bytes: 352 for eight blocks, 2,816 for the round.
    // Nothing is freed singly, so without the reset below the third round would need 8,448 bytes
    // of the 8,192.
    for (int i = 0; i < kBlocks; ++i) blocks[i] = pool.allocateAligned(16 + (i & 7) * 8, 8);
    benchmark::DoNotOptimize(blocks);
    (void)pool.reset();
  }
}

void RefScratch(benchmark::State& state) {
  void* blocks[kBlocks];
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) blocks[i] = malloc(16 + (i & 7) * 8);
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) free(b);
  }
}

// Three slot pools behind a bucket, sizes 16 to 72 routed by size (or all 48 bytes), beside
// malloc of the same sizes.
void KovaBucket(benchmark::State& state) {
  const bool fixed = state.range(0) != 0;
  // Every bin has kBlocks slots because the fixed row sends all 64 requests to the 48-byte one. In
  // the mixed row the bins receive 24, 16 and 24 blocks.
  static uint32_t index[3][kBlocks];
  alignas(16) static uint8_t slots[3][kBlocks * 80];
  static const uint32_t kSlot[3] = {32, 48, 80};
  KtMemorySlot* pools[3];
  KtMemoryBucket::Bin bins[3];
  for (int p = 0; p < 3; ++p) {
    KtSlotPoolParams params("bench bin");
    params.count = kBlocks;
    params.slotSize = kSlot[p];
    params.indexArray = index[p];
    pools[p] = new KtMemorySlot(params, slots[p], kBlocks * kSlot[p]);
    bins[p].pool = pools[p];
    // The ranges meet without gap or overlap: 0 to 32, 33 to 48 and 49 to 80.
    bins[p].min = p == 0 ? 0 : kSlot[p - 1] + 1;
    bins[p].max = kSlot[p];
  }
  KtMemoryBucket bucket(KtPoolParams("bench"), bins, 3, nullptr);
  void* blocks[kBlocks];
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) blocks[i] = bucket.allocateAligned(fixed ? kSize : 16 + (i & 7) * 8, 8);
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) (void)bucket.deallocate(b);
  }
  for (KtMemorySlot* pool : pools) delete pool;
}

void KovaCyclic(benchmark::State& state) {
  alignas(16) static uint8_t buffer[16384];
  KtMemoryCyclic pool(buffer, sizeof(buffer), KtPoolParams("bench"));
  void* blocks[kBlocks];
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) blocks[i] = pool.allocateAligned(16 + (i & 7) * 8, 8);
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) (void)pool.deallocate(b);  // message-queue order: oldest first
  }
}

std::vector<std::string> names() {
  std::vector<std::string> out;
  // The names share a 21-character prefix and differ only in the digits after it. The largest
  // number, 511 * 7919 = 4,046,609, fits an int.
  for (int i = 0; i < 512; ++i) out.push_back("Renderer.Module.Name_" + std::to_string(i * 7919));
  return out;
}

void KovaInternLookup(benchmark::State& state) {
  const auto texts = names();
  for (const auto& t : texts) KtInternedName::intern(t.c_str());
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index correctly only because names() returns 512 strings, a power of two.
    benchmark::DoNotOptimize(KtInternedName::intern(texts[i++ & 511].c_str()).c_str());
  }
}

// A transparent hash: a C string is looked up as a string_view, with no std::string made.
struct ViewHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

void RefInternLookup(benchmark::State& state) {
  const auto texts = names();
  // std::equal_to<> is transparent as ViewHash is; find accepts a string_view only when both are.
  std::unordered_map<std::string, int, ViewHash, std::equal_to<>> map;
  map.reserve(texts.size());
  for (const auto& t : texts) map.emplace(t, 1);
  size_t i = 0;
  for (auto _ : state) {
    const char* text = texts[i++ & 511].c_str();  // same input form: a C string
    benchmark::DoNotOptimize(map.find(std::string_view(text, std::strlen(text))));
  }
}

// An array and not a pointer, so that sizeof(kUri) - 1 in RefMd5Id is the text's length without
// its terminator.
const char kUri[] = "vaid://vyr_package/tracks/harbour/harbour_track_collision_mesh_lod0.bundle";

void KovaMd5Id(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(KtHash::md5Id64(kUri));
}

void RefMd5Id(benchmark::State& state) {
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  for (auto _ : state) {
    uint8_t digest[16];
    unsigned int n = 0;
    EVP_DigestInit_ex2(ctx, md5, nullptr);
    EVP_DigestUpdate(ctx, kUri, sizeof(kUri) - 1);
    EVP_DigestFinal_ex(ctx, digest, &n);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md5);
}
} // namespace

BENCHMARK(KovaSlot)->Name("Kova/slot_fixed");
BENCHMARK(RefFixed)->Name("Ref/slot_fixed");
BENCHMARK(KovaAllocOnly)->Name("Kova/alloc_only_64_mixed");
BENCHMARK(RefScratch)->Name("Ref/alloc_only_64_mixed");
BENCHMARK(KovaBucket)->Name("Kova/bucket_mixed")->Arg(0);
BENCHMARK(KovaBucket)->Name("Kova/bucket_fixed")->Arg(1);
// RefFixed never reads its argument; it only makes the row's name end in /1 like
// Kova/bucket_fixed. The next row does the same with /0.
BENCHMARK(RefFixed)->Name("Ref/bucket_fixed")->Arg(1);
BENCHMARK(RefScratch)->Name("Ref/bucket_mixed")->Arg(0);
BENCHMARK(KovaCyclic)->Name("Kova/cyclic_64_fifo");
BENCHMARK(RefScratch)->Name("Ref/cyclic_64_fifo");
BENCHMARK(KovaInternLookup)->Name("Kova/intern_lookup");
BENCHMARK(RefInternLookup)->Name("Ref/intern_lookup");
BENCHMARK(KovaMd5Id)->Name("Kova/md5_id64_uri");
BENCHMARK(RefMd5Id)->Name("Ref/md5_id64_uri");
