// Reads a frame kova dumped (PNG), for the program's tests:
//   kt_frame_probe FILE X,Y [X,Y...]  ->  one line "X,Y R G B A" a point (top-left origin)
//   kt_frame_probe FILE               ->  how many near-white and near-black pixels the lower half
//                                         holds (the chase camera shows kart 0's ribbon, skid marks
//                                         and shadow blob there)
//   kt_frame_probe FILE --near R,G,B,TOLERANCE [X0,Y0,X1,Y1]  ->  how many pixels are within
//                                         TOLERANCE of the colour (only in that box, corners
//                                         included, when one is given)
//   kt_frame_probe FILE --for-ocr OUT.pgm [R]    ->  writes the frame's texts as black strokes
//                                         on white, twice the size, for an OCR reader (R: the
//                                         radius of the neighbourhood they stand out from, 25)
//   kt_frame_probe FILE --dominant      ->  the share of the frame its commonest colour covers
//                                         (coloured pixels binned by hue, brightness left out)
//   kt_frame_probe FILE --edge-sharpness         ->  how sharp the boundaries crossing the side strips
//                                         (where the radial blur mixes in) are: per column, the
//                                         largest one-pixel luma step over the whole change across
//                                         it (1 for a hard edge, less the wider a blur spreads it),
//                                         averaged over the columns crossing a boundary
//   kt_frame_probe FILE --as WxH ...    ->  any of the above with points, boxes and pixel counts in
//                                         a WxH frame's pixels: a frame drawn smaller is probed
//                                         at the same places, its counts scaled to that frame's area
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {
// Texts as black strokes on white for an OCR reader, whatever panel they stand on: a pixel is
// black where its luma stands apart from the mean of the pixels within r around it (the flat
// panels and skies turn white). A wide r fills the strokes but darkens a panel's margin, a
// narrow one keeps a text near a panel's edge apart from it. The dump's alpha is left out; the picture is written at twice
// the size, the frames' smaller texts being under the height the reader is best at.
int writeForOcr(const png_image& image, const std::vector<png_byte>& pixels, const char* out, size_t r) {
  const size_t w = image.width, h = image.height;
  std::vector<uint32_t> sum((w + 1) * (h + 1), 0);
  std::vector<uint8_t> luma(w * h);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      const png_byte* p = &pixels[(y * w + x) * 4];
      luma[y * w + x] = static_cast<uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
      sum[(y + 1) * (w + 1) + x + 1] = luma[y * w + x] + sum[y * (w + 1) + x + 1] + sum[(y + 1) * (w + 1) + x] - sum[y * (w + 1) + x];
    }
  std::vector<uint8_t> ink(w * h);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      const size_t x0 = x >= r ? x - r : 0, y0 = y >= r ? y - r : 0, x1 = std::min(w, x + r + 1), y1 = std::min(h, y + r + 1);
      const int64_t area = static_cast<int64_t>((x1 - x0) * (y1 - y0));
      const int64_t total = int64_t(sum[y1 * (w + 1) + x1]) - sum[y0 * (w + 1) + x1] - sum[y1 * (w + 1) + x0] + sum[y0 * (w + 1) + x0];
      ink[y * w + x] = std::llabs(int64_t(luma[y * w + x]) * area - total) > 40 * area ? 0 : 255;
    }
  std::FILE* file = std::fopen(out, "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "kt_frame_probe: cannot write %s\n", out);
    return 1;
  }
  std::fprintf(file, "P5\n%zu %zu\n255\n", 2 * w, 2 * h);
  for (size_t y = 0; y < 2 * h; ++y)
    for (size_t x = 0; x < 2 * w; ++x) std::fputc(ink[(y / 2) * w + x / 2], file);
  return std::fclose(file) == 0 ? 0 : 1;
}
} // namespace

// The frame the caller's coordinates and counts are in, against the one read: the checks were
// measured on 1024x768 frames, and a smaller frame must mean the same places and shares.
struct Reference {
  double sx = 1.0, sy = 1.0;  // frame pixels per reference pixel
  unsigned toX(unsigned x) const { return static_cast<unsigned>(x * sx); }
  unsigned toY(unsigned y) const { return static_cast<unsigned>(y * sy); }
  // Inclusive box ends: the last frame pixel the reference pixel covers.
  unsigned endX(unsigned x) const { return std::max(toX(x), static_cast<unsigned>(std::ceil((x + 1) * sx)) - 1); }
  unsigned endY(unsigned y) const { return std::max(toY(y), static_cast<unsigned>(std::ceil((y + 1) * sy)) - 1); }
  size_t count(size_t n) const { return static_cast<size_t>(std::lround(static_cast<double>(n) / (sx * sy))); }
};

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kt_frame_probe FILE [--as WxH] [X,Y...|--near R,G,B,TOLERANCE [X0,Y0,X1,Y1]|--edge-sharpness|--dominant|--for-ocr OUT.pgm [R]]\n");
    return 2;
  }
  unsigned asWidth = 0, asHeight = 0;
  if (argc >= 4 && std::strcmp(argv[2], "--as") == 0) {
    char tail = 0;
    if (std::sscanf(argv[3], "%ux%u%c", &asWidth, &asHeight, &tail) != 2 || asWidth == 0 || asHeight == 0) {
      std::fprintf(stderr, "kt_frame_probe: --as takes a frame size WxH, not '%s'\n", argv[3]);
      return 2;
    }
    // the rest reads as if the two were not there
    for (int i = 4; i < argc; ++i) argv[i - 2] = argv[i];
    argc -= 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
    std::fprintf(stderr, "kt_frame_probe: %s: %s\n", argv[1], image.message);
    return 1;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "kt_frame_probe: %s: %s\n", argv[1], image.message);
    return 1;
  }
  Reference ref;
  if (asWidth != 0) ref = Reference{double(image.width) / asWidth, double(image.height) / asHeight};
  if ((argc == 4 || argc == 5) && std::strcmp(argv[2], "--for-ocr") == 0)
    return writeForOcr(image, pixels, argv[3], argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 25);
  if (argc == 2) {
    unsigned white = 0, black = 0;
    for (png_uint_32 y = image.height / 2; y < image.height; ++y)
      for (png_uint_32 x = 0; x < image.width; ++x) {
        const png_byte* p = &pixels[(static_cast<size_t>(y) * image.width + x) * 4];
        white += p[0] > 180 && p[1] > 180 && p[2] > 180;
        black += p[0] < 24 && p[1] < 24 && p[2] < 24;
      }
    std::printf("%s: %ux%u, %zu white pixels in the lower half\n", argv[1], image.width, image.height, ref.count(white));
    std::printf("%s: %zu black pixels in the lower half\n", argv[1], ref.count(black));
    return 0;
  }
  if (std::strcmp(argv[2], "--edge-sharpness") == 0) {
    const auto luma = [&](png_uint_32 x, png_uint_32 y) {
      const png_byte* p = &pixels[(size_t(y) * image.width + x) * 4];
      return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    const png_uint_32 strip = image.width / 16, reach = std::max(2u, ref.toY(24));
    double sum = 0.0;
    unsigned columns = 0;
    for (png_uint_32 x = 0; x < image.width && image.height > 2 * reach + 2; ++x) {
      if (x >= strip && x < image.width - strip) continue;
      double best = 0.0;
      png_uint_32 at = reach;
      for (png_uint_32 y = reach; y + reach + 1 < image.height; ++y) {
        const double step = std::fabs(luma(x, y + 1) - luma(x, y));
        if (step > best) best = step, at = y;
      }
      // the vignette's slow shading alone is no boundary
      const double across = std::fabs(luma(x, at + reach) - luma(x, at + 1 - reach));
      if (across < 12.0) continue;
      sum += best / across;
      ++columns;
    }
    std::printf("%s: edge sharpness %.3f over %u columns\n", argv[1], columns != 0 ? sum / columns : 0.0, columns);
    return 0;
  }
  if (std::strcmp(argv[2], "--dominant") == 0) {
    // Coloured pixels (not grey, not dark) binned by hue, each channel's share of their sum in
    // tenths, whatever their brightness: one surface under shading or a vignette stays one bin.
    // The fullest bin's share of the whole frame.
    std::vector<unsigned> bins(121, 0);
    for (size_t i = 0; i < size_t(image.width) * image.height; ++i) {
      const png_byte* p = &pixels[i * 4];
      const unsigned sum = p[0] + p[1] + p[2];
      const int high = std::max(p[0], std::max(p[1], p[2])), low = std::min(p[0], std::min(p[1], p[2]));
      if (high < 40 || high - low < high / 3) continue;
      ++bins[(p[0] * 10 / sum) * 11 + p[1] * 10 / sum];
    }
    unsigned best = 0;
    for (unsigned b = 1; b < bins.size(); ++b) best = bins[b] > bins[best] ? b : best;
    std::printf("%s: one colour covers %.1f%%\n", argv[1], 100.0 * bins[best] / (double(image.width) * image.height));
    return 0;
  }
  if (std::strcmp(argv[2], "--near") == 0) {
    int wanted[4];
    const unsigned width = asWidth != 0 ? asWidth : image.width, height = asWidth != 0 ? asHeight : image.height;
    unsigned box[4] = {0, 0, width - 1, height - 1};
    if ((argc != 4 && argc != 5) || std::sscanf(argv[3], "%d,%d,%d,%d", &wanted[0], &wanted[1], &wanted[2], &wanted[3]) != 4 ||
        (argc == 5 && (std::sscanf(argv[4], "%u,%u,%u,%u", &box[0], &box[1], &box[2], &box[3]) != 4 || box[0] > box[2] ||
                       box[1] > box[3] || box[2] >= width || box[3] >= height))) {
      std::fprintf(stderr, "kt_frame_probe: --near takes R,G,B,TOLERANCE and a box X0,Y0,X1,Y1 within the %ux%u frame\n",
                   width, height);
      return 2;
    }
    box[0] = ref.toX(box[0]), box[1] = ref.toY(box[1]), box[2] = std::min(ref.endX(box[2]), image.width - 1),
    box[3] = std::min(ref.endY(box[3]), image.height - 1);
    size_t near = 0;
    for (unsigned y = box[1]; y <= box[3]; ++y)
      for (unsigned x = box[0]; x <= box[2]; ++x) {
        const png_byte* p = &pixels[(size_t(y) * image.width + x) * 4];
        bool inside = true;
        for (int c = 0; c < 3; ++c) inside = inside && std::abs(int(p[c]) - wanted[c]) <= wanted[3];
        near += inside ? 1 : 0;
      }
    std::printf("%zu pixels within %d of (%d, %d, %d)\n", ref.count(near), wanted[3], wanted[0], wanted[1], wanted[2]);
    return 0;
  }
  for (int i = 2; i < argc; ++i) {
    unsigned x = 0, y = 0;
    const unsigned width = asWidth != 0 ? asWidth : image.width, height = asWidth != 0 ? asHeight : image.height;
    if (std::sscanf(argv[i], "%u,%u", &x, &y) != 2 || x >= width || y >= height) {
      std::fprintf(stderr, "kt_frame_probe: point '%s' is not in the %ux%u frame\n", argv[i], width, height);
      return 2;
    }
    // the frame pixel under the reference pixel's centre
    const unsigned fx = std::min(image.width - 1, static_cast<unsigned>((x + 0.5) * ref.sx));
    const unsigned fy = std::min(image.height - 1, static_cast<unsigned>((y + 0.5) * ref.sy));
    const png_byte* p = &pixels[(size_t(fy) * image.width + fx) * 4];
    std::printf("%u,%u %u %u %u %u\n", x, y, p[0], p[1], p[2], p[3]);
  }
  return 0;
}
