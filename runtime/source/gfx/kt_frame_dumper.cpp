// PNG frames through libpng: rows are flipped, as GL reads the bottom row first.
#include "gfx/kt_frame_dumper.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

#include <png.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <sys/stat.h>

namespace {

// libpng reports through longjmp; the writer's state lives outside the jump's reach.
bool writeRows(FILE* file, const uint8_t* rgba, int32_t width, int32_t height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Frames are dumped for checks that decode them at once: unfiltered rows at zlib's fastest level
  // take a fifth of the default's time (24 against 120 ms a 1024x768 frame), for files half again
  // as large.
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(width) * 4;
  for (int32_t row = height - 1; row >= 0; --row) png_write_row(png, rgba + static_cast<size_t>(row) * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

} // namespace

KtFrameDumper::KtFrameDumper(const char* folder, uint32_t every) : m_every(every != 0 ? every : 1) {
  if (KtString::copyBounded(m_folder, folder, sizeof(m_folder)) != 1) {
    KtLog::outputArgs("GFX", "frame folder name too long: frames are not written\n");
    m_folder[0] = 0;
    return;
  }
  if (mkdir(m_folder, 0755) != 0 && errno != EEXIST) {
    KtLog::outputArgs("GFX", "frame folder %s cannot be made (errno %d)\n", m_folder, errno);
  }
}

KtErrorCode KtFrameDumper::writePng(const char* path, const uint8_t* rgba, int32_t width, int32_t height) {
  KT_FAIL_IF(rgba == nullptr || width <= 0 || height <= 0, KtErr::kInvalid, "no frame to write to %s", path);
  FILE* file = std::fopen(path, "wb");
  KT_FAIL_IF(file == nullptr, KtErr::kIoError, "cannot open %s (errno %d)", path, errno);
  const bool written = writeRows(file, rgba, width, height);
  const bool closed = std::fclose(file) == 0;
  KT_FAIL_IF(!written || !closed, KtErr::kIoError, "cannot write %s", path);
  return 0;
}

void KtFrameDumper::takeFrame(uint64_t index, const uint8_t* rgba, int32_t width, int32_t height) {
  if (m_folder[0] == 0) return;
  char path[kMaxFolder + 32];
  std::snprintf(path, sizeof(path), "%s/frame_%06" PRIu64 ".png", m_folder, index);
  if (writePng(path, rgba, width, height) == 0) {
    ++m_written;
  } else {
    ++m_failures;
  }
}
