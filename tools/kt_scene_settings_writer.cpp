// Writes the sample scene settings the renderer reads for its stand-in pipeline: a platform table
// with one "ios" entry asking for two cascades around the player's camera (a depth map the
// materials compare, and a wider pre-filtered linear one) and the screen-space shadow mask.
//   kt_scene_settings_writer data/renderer_scripts/scene_settings.rend
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void putU16(std::vector<uint8_t>& out, size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); }
void putU32(std::vector<uint8_t>& out, size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); }

// Header (entry offsets at 4, entry count at 20), the entry {name, offsets A, B, C}, the two
// flag groups, the list header {items' offset, mask flag, spots, cascades}, the items.
std::vector<uint8_t> sceneSettings() {
  constexpr uint32_t kEntry = 24, kA = 52, kB = 54, kC = 60, kLists = 68, kCascades = 2;
  std::vector<uint8_t> out(kLists + 28 * kCascades, 0);
  putU32(out, 4, kEntry);
  out[20] = 1;
  std::memcpy(&out[kEntry], "ios", 4);
  putU32(out, kEntry + 16, kA);
  putU32(out, kEntry + 20, kB);
  putU32(out, kEntry + 24, kC);
  putU16(out, kC, kLists);
  out[kC + 2] = 1;  // the screen-space mask
  out[kC + 3] = 0;  // no spot shadows
  out[kC + 4] = kCascades;
  // {size, map kind, pre-filter, precision, metres across}: a 1024 x 1024 depth map with 24-bit
  // depth 40 m across, then a 256 x 256 linear map 80 m across, blurred
  struct Cascade {
    uint16_t size;
    uint8_t mapKind, preFilter, precision;
    float across;
  };
  const Cascade cascades[kCascades] = {{1024, 0, 0, 1, 40.0f}, {256, 2, 1, 1, 80.0f}};
  for (uint32_t i = 0; i < kCascades; ++i) {
    const uint32_t at = kLists + 28 * i;
    putU16(out, at, cascades[i].size);
    putU16(out, at + 2, cascades[i].size);
    out[at + 4] = cascades[i].mapKind;
    out[at + 5] = cascades[i].preFilter;
    out[at + 6] = cascades[i].precision;
    std::memcpy(&out[at + 8], &cascades[i].across, 4);
  }
  return out;
}

} // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: kt_scene_settings_writer OUT_FILE\n"
                                 "Writes the sample scene settings (two shadow cascades and the screen-space mask) to OUT_FILE.\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // an option this tool does not know is not a file name to write
  if (argc != 2 || argv[1][0] == '-') {
    if (argc == 2) std::fprintf(stderr, "kt_scene_settings_writer: unknown option '%s'\n", argv[1]);
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::vector<uint8_t> bytes = sceneSettings();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "kt_scene_settings_writer: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
