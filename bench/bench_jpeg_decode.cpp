// The JPEG decoder beside libjpeg-turbo on 2048 x 2048 baseline images (4:2:0 and 4:4:4), to
// BGRA with the integer slow transform: libjpeg-turbo with its SIMD code and without it.
#include "base/core/memory/kt_memory_system.h"
#include "gfx/image/kt_jpeg_reader.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int kSize = 2048;

std::vector<uint8_t> encode(int lumaH, int lumaV) {
  std::vector<uint8_t> rgb(size_t(kSize) * kSize * 3);
  uint32_t state = 12345;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      state = state * 1664525u + 1013904223u;
      uint8_t* p = &rgb[(size_t(y) * kSize + x) * 3];
      p[0] = uint8_t(x / 8 + y / 16 + (state >> 29));
      p[1] = uint8_t(((x ^ y) & 64) ? 200 : 40);
      p[2] = uint8_t((x * y) >> 12);
    }
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = kSize;
  cinfo.image_height = kSize;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  cinfo.comp_info[0].h_samp_factor = lumaH;
  cinfo.comp_info[0].v_samp_factor = lumaV;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = &rgb[size_t(cinfo.next_scanline) * kSize * 3];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  free(buffer);
  return out;
}

const std::vector<uint8_t>& image(bool subsampled) {
  static const std::vector<uint8_t> i420 = encode(2, 2);
  static const std::vector<uint8_t> i444 = encode(1, 1);
  return subsampled ? i420 : i444;
}

void decodeLibjpeg(const std::vector<uint8_t>& file, std::vector<uint8_t>& out) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), (unsigned long)file.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[16];
    for (int i = 0; i < 16; ++i) rows[i] = &out[size_t(cinfo.output_scanline + i) * kSize * 4];
    jpeg_read_scanlines(&cinfo, rows, 16);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

void Kova(benchmark::State& state) {
  const std::vector<uint8_t>& file = image(state.range(0) != 0);
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  for (auto _ : state) {
    int32_t w = 0, h = 0, c = 0;
    uint8_t* pixels = KtJpegReader::decodeMemory(pool, 16, file.data(), uint32_t(file.size()), &w, &h, &c, 4);
    if (!pixels) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pixels);
    (void)pool.deallocate(pixels);  // the default pool frees its own blocks
  }
}

void LibjpegTurboSimd(benchmark::State& state) {
  const std::vector<uint8_t>& file = image(state.range(0) != 0);
  std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
  for (auto _ : state) decodeLibjpeg(file, out);
}

// libjpeg-turbo reads JSIMD_FORCENONE once per thread: each decode runs on a fresh thread.
void LibjpegTurboScalar(benchmark::State& state) {
  const std::vector<uint8_t>& file = image(state.range(0) != 0);
  std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
  setenv("JSIMD_FORCENONE", "1", 1);
  for (auto _ : state) std::thread([&] { decodeLibjpeg(file, out); }).join();
  unsetenv("JSIMD_FORCENONE");
}

} // namespace

// Argument 1: 4:2:0, 0: 4:4:4. Each decode runs on one thread, so the process's CPU time is the
// decode's own: it holds on a machine shared with other work, where wall time does not.
// libjpeg-turbo's scalar code is the like-for-like reference; its SIMD code is the "RefHw" row.
BENCHMARK(Kova)->Name("Kova/jpeg_decode_420")->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Kova)->Name("Kova/jpeg_decode_444")->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(LibjpegTurboScalar)->Name("Ref/jpeg_decode_420")->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(LibjpegTurboScalar)->Name("Ref/jpeg_decode_444")->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(LibjpegTurboSimd)->Name("RefHw/jpeg_decode_420")->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(LibjpegTurboSimd)->Name("RefHw/jpeg_decode_444")->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
