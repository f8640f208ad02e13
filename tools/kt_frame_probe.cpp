// Prints the colours of a dumped frame (PNG) at the given points, for the program's tests:
//   kt_frame_probe FILE X,Y [X,Y...]   ->  one line "X,Y R G B A" a point (top-left origin)
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kt_frame_probe FILE X,Y [X,Y...]\n");
    return 2;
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
  for (int i = 2; i < argc; ++i) {
    unsigned x = 0, y = 0;
    if (std::sscanf(argv[i], "%u,%u", &x, &y) != 2 || x >= image.width || y >= image.height) {
      std::fprintf(stderr, "kt_frame_probe: point '%s' is not in the %ux%u frame\n", argv[i], image.width, image.height);
      return 2;
    }
    const png_byte* p = &pixels[(size_t(y) * image.width + x) * 4];
    std::printf("%u,%u %u %u %u %u\n", x, y, p[0], p[1], p[2], p[3]);
  }
  return 0;
}
