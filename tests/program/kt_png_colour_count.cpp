// Counts the pixels of a PNG frame within a tolerance of a colour, for the whole-program cases
// that check what a dumped frame shows.
//   kt_png_colour_count FILE R G B TOLERANCE
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s FILE R G B TOLERANCE\n", argv[0]);
    return 2;
  }
  int wanted[4];
  for (int i = 0; i < 4; ++i) wanted[i] = std::atoi(argv[2 + i]);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) {
    std::fprintf(stderr, "kt_png_colour_count: cannot read %s\n", argv[1]);
    return 1;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "kt_png_colour_count: %s: %s\n", argv[1], image.message);
    return 1;
  }
  size_t near = 0;
  for (size_t at = 0; at + 2 < pixels.size(); at += 3) {
    bool inside = true;
    for (int c = 0; c < 3; ++c) inside = inside && std::abs(int(pixels[at + c]) - wanted[c]) <= wanted[3];
    near += inside ? 1 : 0;
  }
  std::printf("%zu pixels within %d of (%d, %d, %d)\n", near, wanted[3], wanted[0], wanted[1], wanted[2]);
  return 0;
}
