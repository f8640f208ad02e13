// Reads a frame kova dumped and prints what the program tests look for: how many near-white
// and how many near-black pixels its lower half holds (the chase camera shows kart 0's ribbon,
// skid marks and shadow blob there).
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kt_frame_probe FRAME.png\n");
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
    std::fprintf(stderr, "kt_frame_probe: %s: %s\n", argv[1], image.message);
    return 1;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "kt_frame_probe: %s: %s\n", argv[1], image.message);
    return 1;
  }
  unsigned white = 0, black = 0;
  for (png_uint_32 y = image.height / 2; y < image.height; ++y)
    for (png_uint_32 x = 0; x < image.width; ++x) {
      const png_byte* p = &rgb[(static_cast<size_t>(y) * image.width + x) * 3];
      white += p[0] > 180 && p[1] > 180 && p[2] > 180;
      black += p[0] < 24 && p[1] < 24 && p[2] < 24;
    }
  std::printf("%s: %ux%u, %u white pixels in the lower half\n", argv[1], image.width, image.height, white);
  std::printf("%s: %u black pixels in the lower half\n", argv[1], black);
  return 0;
}
