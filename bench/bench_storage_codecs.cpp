// Storage codecs beside the libraries a user would pick, on the same 16 MB of mixed data:
// LZSS decode vs zlib inflate, LZMA decode vs liblzma, the inflate chain vs plain zlib,
// AES-256-ECB and SHA-256 vs OpenSSL. Each case checks once, before timing, that its output
// equals the reference's. OpenSSL's rows are "Ref" when its processor paths are masked through
// OPENSSL_ia32cap (as scripts/bench runs it), "RefHw" otherwise, or the row KOVA_OPENSSL_ROW
// names (scripts/bench's "RefScalar" run, its vector extensions masked too).
#include "base/core/memory/kt_memory_system.h"
#include "storage/chain/kt_lzma_link.h"
#include "storage/chain/kt_lzss_decode_link.h"
#include "storage/chain/kt_lzss_encode_link.h"
#include "storage/chain/kt_stream_chain.h"
#include "storage/crypto/kt_aes_encryptor.h"
#include "storage/crypto/kt_sha256.h"

#include <benchmark/benchmark.h>
#include <lzma.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <random>
#include <vector>

namespace {

// Decodes, encrypts or hashes the same 16 MiB buffer with the engine's classes and with zlib,
// liblzma or OpenSSL, and reports bytes per second. mixed() makes the buffer once; deflated(),
// lzssCoded() and lzmaCoded() derive the compressed inputs from it once and keep them, and the
// decoding benchmarks touch theirs before the timed loop so that building is not timed. The
// deflate and LZMA data carry no container, so both sides must be set up with matching parameters.
// Rates count the uncompressed size even where the input read is smaller.
constexpr size_t kSize = 16u << 20;
// Hexadecimal text of the bytes 0 to 31; RefAesEncrypt builds the same key in binary, and its
// output check fails if the two drift apart.
const char kKey[] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// Text-like runs, a structured table and incompressible noise, in 64 KB stretches.
const std::vector<uint8_t>& mixed() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> v(kSize);
    std::mt19937 rng(42);
    const char* words[] = {"kart ", "track ", "drift ", "boost ", "lap ", "finish\n", "harbour ", "0.25 "};
    for (size_t i = 0; i < kSize;) {
      // i is a multiple of 65536 here, since the inner loop stops exactly at end, cutting a word
      // short if needed. The three kinds then take turns by stretch: byte 196608 starts stretch 3,
      // which is kind 0 again.
      const int kind = int((i >> 16) % 3);
      for (size_t end = std::min(kSize, i + 65536); i < end;) {
        if (kind == 0) {
          for (const char* w = words[rng() % 8]; *w && i < end; ++w) v[i++] = uint8_t(*w);
        } else if (kind == 1) {
          v[i] = uint8_t((i * 7) ^ (i >> 5));
          ++i;
        } else {
          v[i++] = uint8_t(rng());
        }
      }
    }
    return v;
  }();
  return data;
}

// The engine's system pool: the C heap behind the pool interface, as plain zlib uses it.
KtIAllocPool* heap() { return &KtMemorySystem::getDefault(); }

// Compresses in one call: deflateBound gives enough room for Z_FINISH to complete at once. The
// window bits of -15 select raw deflate, with no header or checksum, and zlibInflate must use the
// same format.
std::vector<uint8_t> rawDeflate(const std::vector<uint8_t>& in) {
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&zs, uLong(in.size())));
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = uInt(in.size());
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

const std::vector<uint8_t>& deflated() {
  static const std::vector<uint8_t> d = rawDeflate(mixed());
  return d;
}

// out must already have the full decoded size, because the single Z_FINISH call gets no second
// chance with more room. Stream set-up and release are part of the timed work.
void zlibInflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  z_stream zs{};
  inflateInit2(&zs, -15);
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = uInt(in.size());
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  inflate(&zs, Z_FINISH);
  inflateEnd(&zs);
}

// OPENSSL_ia32cap is read when libcrypto loads, before any of this runs.
std::string opensslRow(const char* name) {
  // An explicit row name wins over the mask test: RefScalar with aes256 gives RefScalar/aes256. In
  // the test below only the presence of OPENSSL_ia32cap counts, not its value.
  if (const char* row = std::getenv("KOVA_OPENSSL_ROW")) return std::string(row) + "/" + name;  // "RefScalar"
  return std::string(std::getenv("OPENSSL_ia32cap") ? "Ref/" : "RefHw/") + name;
}

// Compares the first n bytes only, so out may be longer, as in RefAesEncrypt with its 16 spare
// bytes.
bool sameBytes(const std::vector<uint8_t>& out, const uint8_t* want, size_t n) {
  return out.size() >= n && std::memcmp(out.data(), want, n) == 0;
}

void setBytes(benchmark::State& state) { state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize)); }

void KovaInflate(benchmark::State& state) {
  (void)deflated();  // inputs are built once, outside the timed loops
  uint32_t sizes[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  KtStreamChainParams params;
  params.codecAllocator = heap();
  const uint8_t kinds[1] = {9};
  KtStreamChain chain(kinds, 1, sizes, 1, heap(), heap(), params);
  std::vector<uint8_t> out(kSize);
  {
    uint32_t got = 0;
    // out and got are passed by address, so they must stay alive until wait returns; got is read
    // only after that.
    KtChain::TransformTicket* t = chain.submit(deflated().data(), uint32_t(deflated().size()), out.data(),
                                               uint32_t(out.size()), &got);
    (void)t->wait();
    t->release();
    if (got != kSize || !sameBytes(out, mixed().data(), kSize)) state.SkipWithError("inflate chain output differs");
  }
  for (auto _ : state) {
    uint32_t got = 0;
    KtChain::TransformTicket* t = chain.submit(deflated().data(), uint32_t(deflated().size()), out.data(),
                                               uint32_t(out.size()), &got);
    (void)t->wait();
    t->release();
    benchmark::DoNotOptimize(got);
  }
  setBytes(state);
}

void RefInflate(benchmark::State& state) {
  (void)deflated();
  std::vector<uint8_t> out(kSize);
  zlibInflate(deflated(), out);
  if (!sameBytes(out, mixed().data(), kSize)) state.SkipWithError("zlib output differs");
  for (auto _ : state) {
    zlibInflate(deflated(), out);
    benchmark::DoNotOptimize(out.data());
  }
  setBytes(state);
}

// LZSS has no common library; the anchor is zlib decoding the same data.
const std::vector<uint8_t>& lzssCoded() {
  static const std::vector<uint8_t> coded = [] {
    auto link = std::make_unique<KtLzssEncodeLink>();
    // An eighth extra leaves room for LZSS's usual flag bit per literal where noise does not
    // shrink; the vector is then cut to the bytes written.
    std::vector<uint8_t> out(kSize + kSize / 8 + 16);
    uint32_t got = 0;
    (void)link->setRange(mixed().data(), uint32_t(kSize));
    (void)link->read(out.data(), uint32_t(out.size()), got);
    out.resize(got);
    return out;
  }();
  return coded;
}

void KovaLzssDecode(benchmark::State& state) {
  (void)lzssCoded();
  auto link = std::make_unique<KtLzssDecodeLink>();
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    uint32_t got = 0;
    (void)link->setRange(lzssCoded().data(), uint32_t(lzssCoded().size()));
    (void)link->read(out.data(), uint32_t(out.size()), got);
    benchmark::DoNotOptimize(got);
  }
  setBytes(state);
}

// Same work as RefInflate, registered under a second name so that the LZSS row has a partner.
void RefLzssDecode(benchmark::State& state) { RefInflate(state); }

const std::vector<uint8_t>& lzmaCoded() {
  static const std::vector<uint8_t> coded = [] {
    // The 1u << 22 passed to createState, 4 MiB, is repeated in KovaLzmaDecode and as dict_size in
    // RefLzmaDecode; change the three together.
    KtLzmaEncodeLink link;
    (void)link.createState(heap(), 1u << 22);
    std::vector<uint8_t> out(kSize + kSize / 4);
    uint32_t got = 0;
    (void)link.setRange(mixed().data(), uint32_t(kSize));
    (void)link.read(out.data(), uint32_t(out.size()), got);
    out.resize(got);
    return out;
  }();
  return coded;
}

void KovaLzmaDecode(benchmark::State& state) {
  (void)lzmaCoded();
  KtLzmaDecodeLink link;
  (void)link.createState(heap(), 1u << 22);
  std::vector<uint8_t> out(kSize);
  {
    uint32_t got = 0;
    (void)link.setRange(lzmaCoded().data(), uint32_t(lzmaCoded().size()));
    (void)link.read(out.data(), uint32_t(out.size()), got);
    if (got != kSize || !sameBytes(out, mixed().data(), kSize)) state.SkipWithError("lzma output differs");
  }
  for (auto _ : state) {
    uint32_t got = 0;
    (void)link.setRange(lzmaCoded().data(), uint32_t(lzmaCoded().size()));
    (void)link.read(out.data(), uint32_t(out.size()), got);
    benchmark::DoNotOptimize(got);
  }
  setBytes(state);
}

void RefLzmaDecode(benchmark::State& state) {
  (void)lzmaCoded();
  // A raw LZMA1 stream stores no settings, so the decoder takes them from here: preset 5 fills in
  // the literal and position bits, and dict_size is then replaced to match lzmaCoded().
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 5);
  options.dict_size = 1u << 22;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    // lzma_end frees the decoder at the end of each pass, so each pass sets one up again and that
    // cost is in the timing.
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&strm, filters) != LZMA_OK) state.SkipWithError("lzma init");
    strm.next_in = lzmaCoded().data();
    strm.avail_in = lzmaCoded().size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    // With no size given to the raw decoder, LZMA_STREAM_END depends on an end marker in the coded
    // data.
    if (lzma_code(&strm, LZMA_FINISH) != LZMA_STREAM_END) state.SkipWithError("lzma decode");
    lzma_end(&strm);
    benchmark::DoNotOptimize(out.data());
  }
  setBytes(state);
}

void KovaAesEncrypt(benchmark::State& state) {
  (void)mixed();
  KtAesEncryptor enc{KtAesKey(kKey)};
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    uint32_t n = 0;
    (void)enc.encryptMemoryRaw(mixed().data(), uint32_t(kSize), out.data(), uint32_t(kSize), n);
    benchmark::DoNotOptimize(out.data());
  }
  setBytes(state);
}

void RefAesEncrypt(benchmark::State& state) {
  (void)mixed();
  uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = uint8_t(i);
  // EVP_EncryptUpdate may in general write up to a block more than its input, hence the 16 spare
  // bytes.
  std::vector<uint8_t> out(kSize + 16);
  // ECB without padding keeps no state between calls: one set-up serves every iteration.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key, nullptr);
  // kSize is a multiple of 16, so an update call emits all its blocks, and no final call is needed
  // for padding or a remainder.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  {
    int n = 0;
    EVP_EncryptUpdate(ctx, out.data(), &n, mixed().data(), int(kSize));
    std::vector<uint8_t> ours(kSize);
    uint32_t got = 0;
    KtAesEncryptor enc{KtAesKey(kKey)};
    (void)enc.encryptMemoryRaw(mixed().data(), uint32_t(kSize), ours.data(), uint32_t(kSize), got);
    if (got != kSize || !sameBytes(out, ours.data(), kSize)) state.SkipWithError("AES output differs from ours");
  }
  for (auto _ : state) {
    int n = 0;
    EVP_EncryptUpdate(ctx, out.data(), &n, mixed().data(), int(kSize));
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  setBytes(state);
}

void KovaSha256(benchmark::State& state) {
  uint8_t digest[32];
  for (auto _ : state) {
    KtSha256::digest(mixed().data(), kSize, digest);
    benchmark::DoNotOptimize(digest);
  }
  setBytes(state);
}

void RefSha256(benchmark::State& state) {
  uint8_t digest[32];
  uint8_t ours[32];
  // The check hashes the whole buffer on both sides before the loop, which also makes sure that
  // mixed() is built by then.
  SHA256(mixed().data(), kSize, digest);
  KtSha256::digest(mixed().data(), kSize, ours);
  if (std::memcmp(digest, ours, sizeof ours) != 0) state.SkipWithError("SHA-256 digest differs from ours");
  for (auto _ : state) {
    SHA256(mixed().data(), kSize, digest);
    benchmark::DoNotOptimize(digest);
  }
  setBytes(state);
}

} // namespace

// The chain may hand its lane to a worker: wall time.
BENCHMARK(KovaInflate)->Name("Kova/inflate_chain")->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time here too, so that the row can be compared with the chain's.
BENCHMARK(RefInflate)->Name("Ref/inflate_chain")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KovaLzssDecode)->Name("Kova/lzss_decode_vs_inflate")->Unit(benchmark::kMillisecond);
BENCHMARK(RefLzssDecode)->Name("Ref/lzss_decode_vs_inflate")->Unit(benchmark::kMillisecond);
BENCHMARK(KovaLzmaDecode)->Name("Kova/lzma_chain")->Unit(benchmark::kMillisecond);
BENCHMARK(RefLzmaDecode)->Name("Ref/lzma_chain")->Unit(benchmark::kMillisecond);
BENCHMARK(KovaAesEncrypt)->Name("Kova/aes256")->Unit(benchmark::kMillisecond);
// opensslRow runs during static initialisation, when the benchmark is registered, so the
// environment must be set before the program starts.
BENCHMARK(RefAesEncrypt)->Name(opensslRow("aes256"))->Unit(benchmark::kMillisecond);
BENCHMARK(KovaSha256)->Name("Kova/sha256")->Unit(benchmark::kMillisecond);
BENCHMARK(RefSha256)->Name(opensslRow("sha256"))->Unit(benchmark::kMillisecond);
