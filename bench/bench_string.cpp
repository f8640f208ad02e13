// Bounded string helpers against the C library's strncpy and snprintf.
#include "base/core/kt_string.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {
const char kShort[] = "Renderer.PFX.maxEffects";
const char kLong[] = "vaid://vyr_package/tracks/harbour/harbour_track_collision_mesh_lod0.bundle";

void KovaCopy(benchmark::State& state) {
  char dst[64];
  // Arg 0 takes the 23-character text, which fits the 64-byte buffer; arg 1 takes the 74-character
  // one, which must be cut to 63 characters and a terminator.
  const char* src = state.range(0) ? kLong : kShort;
  for (auto _ : state) {
    benchmark::DoNotOptimize(KtString::copyBounded(dst, src, sizeof(dst)));
    benchmark::ClobberMemory();
  }
}

void RefCopy(benchmark::State& state) {
  char dst[64];
  const char* src = state.range(0) ? kLong : kShort;
  for (auto _ : state) {
    strncpy(dst, src, sizeof(dst) - 1);
    // strncpy writes no terminator when the source fills its count, as the long text does, so the
    // last byte is set by hand. For the short text it also zero-fills the other 40 of its 63
    // bytes.
    dst[sizeof(dst) - 1] = 0;
    benchmark::DoNotOptimize(dst);
    benchmark::ClobberMemory();
  }
}

void KovaFormat(benchmark::State& state) {
  char dst[64];
  for (auto _ : state) benchmark::DoNotOptimize(KtString::format(dst, sizeof(dst), "%s.%d", kShort, 42));
}

void RefFormat(benchmark::State& state) {
  char dst[64];
  for (auto _ : state) benchmark::DoNotOptimize(snprintf(dst, sizeof(dst), "%s.%d", kShort, 42));
}

void KovaAppend(benchmark::State& state) {
  char dst[128];
  for (auto _ : state) {
    // Empties the buffer so that a pass starts from nothing. The two appends then make 23 + 74 =
    // 97 characters, which fit in 128 without a cut.
    dst[0] = 0;
    KtString::appendBounded(dst, kShort, sizeof(dst));
    benchmark::DoNotOptimize(KtString::appendBounded(dst, kLong, sizeof(dst)));
  }
}

void RefAppend(benchmark::State& state) {
  char dst[128];
  for (auto _ : state) {
    dst[0] = 0;
    strncat(dst, kShort, sizeof(dst) - 1);
    // strncat's count leaves out the terminator, so the room left is 128 - 23 - 1 = 104.
    strncat(dst, kLong, sizeof(dst) - strlen(dst) - 1);
    benchmark::DoNotOptimize(dst);
  }
}
} // namespace

BENCHMARK(KovaCopy)->Name("Kova/copy_short")->Arg(0);
BENCHMARK(RefCopy)->Name("Ref/copy_short")->Arg(0);
BENCHMARK(KovaCopy)->Name("Kova/copy_long")->Arg(1);
BENCHMARK(RefCopy)->Name("Ref/copy_long")->Arg(1);
BENCHMARK(KovaFormat)->Name("Kova/format");
BENCHMARK(RefFormat)->Name("Ref/format");
BENCHMARK(KovaAppend)->Name("Kova/append");
BENCHMARK(RefAppend)->Name("Ref/append");
