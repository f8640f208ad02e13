// UTF-8 to UTF-16 conversion beside glibc's iconv doing the same job.
#include "base/text/kt_utf8.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <string>
#include <vector>

namespace {

// Times the conversion of one UTF-8 text to UTF-16 by KtUtf8 and by iconv, counted in input bytes.
// Both benchmarks take their text from sampleText, which repeats a 26-byte ASCII piece or a
// 24-byte piece with two-, three- and four-byte sequences until 4096 bytes are reached, so 158 or
// 171 pieces. Text and output buffer are made before timing starts.
std::string sampleText(bool mixed) {
  const char* piece = mixed ? "Kart \xC3\xA9lite \xE2\x82\xAC 42 \xF0\x9F\x8F\x81 " : "Harbour track lap 3 of 5, ";
  std::string text;
  while (text.size() < 4096) text += piece;
  return text;
}

void KovaToUtf16(benchmark::State& state) {
  const std::string text = sampleText(state.range(0) != 0);
  // n bytes of UTF-8 give at most n UTF-16 units; the extra unit is for the terminator.
  std::vector<uint16_t> out(text.size() + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(KtUtf8::toUtf16(out.data(), text.size(), text.c_str()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void RefToUtf16(benchmark::State& state) {
  const std::string text = sampleText(state.range(0) != 0);
  std::vector<uint16_t> out(text.size() + 1);
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  for (auto _ : state) {
    // iconv moves the pointers and counts on, so they are set afresh in each iteration.
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* dst = reinterpret_cast<char*>(out.data());
    // Counted in bytes and one unit short of the buffer, so the zero stored at dst still fits.
    size_t outLeft = text.size() * 2;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &dst, &outLeft));
    *reinterpret_cast<uint16_t*>(dst) = 0;
    benchmark::ClobberMemory();
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

} // namespace

BENCHMARK(KovaToUtf16)->Name("Kova/utf8_to_utf16_ascii")->Arg(0);
BENCHMARK(RefToUtf16)->Name("Ref/utf8_to_utf16_ascii")->Arg(0);
BENCHMARK(KovaToUtf16)->Name("Kova/utf8_to_utf16_mixed")->Arg(1);
BENCHMARK(RefToUtf16)->Name("Ref/utf8_to_utf16_mixed")->Arg(1);
