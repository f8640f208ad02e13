// The BMP writer: header in one write, pixels through a 1000-byte buffer.
#include "world/render/kt_bmp_writer.h"

#include <cstring>

namespace {
// Writes an uncompressed 24-bit BMP from four-byte pixels through a caller's sink. The numbers are
// copied in the machine's byte order, which has to be little-endian to match the format. After the
// header, Buffered gathers pixels and padding and remembers the first sink error, which ends the
// row loop and becomes the result.
void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

struct Buffered {
  const KtBmpWriter::Sink& sink;
  uint8_t bytes[1000];
  uint32_t used = 0;
  KtErrorCode code = 0;

  void put(const uint8_t* data, uint32_t length) {
    if (code != 0) return;
    // Three-byte pixels fill 999 bytes after 333 puts; the next would need 1002, so the buffer
    // goes out first.
    if (used + length > sizeof(bytes)) flush();
    if (code != 0) return;
    std::memcpy(bytes + used, data, length);
    used += length;
  }
  void flush() {
    if (code == 0 && used > 0) code = sink(bytes, used);
    used = 0;
  }
};
} // namespace

// BMP rows end on a multiple of 4 bytes: width 5 needs 15 and takes 16.
uint32_t KtBmpWriter::rowSize(uint32_t width) { return (3 * width + 3) / 4 * 4; }

KtErrorCode KtBmpWriter::write(const Sink& sink, const uint8_t* pixels, uint32_t width, uint32_t height,
                               uint32_t rowPitch, bool bottomFirst) {
  const uint32_t row = rowSize(width);
  uint8_t header[54] = {'B', 'M'};
  put32(header + 2, 54 + height * row);
  put32(header + 10, 54);
  put32(header + 14, 40);
  put32(header + 18, width);
  put32(header + 22, height);
  put16(header + 26, 1);
  put16(header + 28, 24);
  if (KtErrorCode code = sink(header, sizeof(header))) return code;
  Buffered out{sink, {}};
  static const uint8_t kZero[3] = {};
  for (uint32_t y = height; y > 0 && out.code == 0; --y) {
    const uint32_t line = bottomFirst ? height - y : y - 1;
    const uint8_t* source = pixels + static_cast<uint64_t>(line) * rowPitch;
    // Copies the first three bytes in order and skips the fourth, so the source must already be
    // blue, green, red.
    for (uint32_t x = 0; x < width; ++x) out.put(source + x * 4, 3);
    out.put(kZero, row - 3 * width);
  }
  out.flush();
  return out.code;
}
