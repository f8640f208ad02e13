// kt_track_package_writer [--bigf] LEVELS QUADS SIZE OUT: a rolling test terrain of 4^LEVELS
// pieces, each QUADS x QUADS cells, as a track collision package.
#include "kt_track_package_builder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  int first = 1;
  const bool bigFile = argc > 1 && std::strcmp(argv[1], "--bigf") == 0;
  if (bigFile) first = 2;
  if (argc - first != 4) {
    std::fprintf(stderr, "usage: %s [--bigf] LEVELS QUADS SIZE OUT\n", argv[0]);
    return 2;
  }
  const long levels = std::strtol(argv[first], nullptr, 10);
  const long quads = std::strtol(argv[first + 1], nullptr, 10);
  const float size = std::strtof(argv[first + 2], nullptr);
  // a piece of more quads would not fit one cooked terrain block
  if (levels < 0 || levels > 5 || quads < 1 || quads > 30 || !(size > 0.0f)) {
    std::fprintf(stderr, "%s: levels 0 to 5, quads 1 to 30, a positive size\n", argv[0]);
    return 2;
  }
  const auto data = KtTrackPackageBuilder::terrainPackage(
      bigFile, static_cast<uint32_t>(levels), static_cast<uint32_t>(quads), size,
      [](float x, float z) { return 0.5f * std::sin(x * 0.05f) + 0.5f * std::cos(z * 0.07f); });
  if (data.empty()) {
    std::fprintf(stderr, "%s: a piece does not fit a cooked terrain block\n", argv[0]);
    return 1;
  }
  FILE* out = std::fopen(argv[first + 3], "wb");
  if (out == nullptr || std::fwrite(data.data(), 1, data.size(), out) != data.size()) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[first + 3]);
    if (out != nullptr) std::fclose(out);
    return 1;
  }
  std::fclose(out);
  return 0;
}
