// Writes the sample scene settings the renderer reads for its stand-in pipeline: a platform table
// with one "ios" entry asking for one depth cascade around the player's camera.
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
  constexpr uint32_t kEntry = 24, kA = 52, kB = 54, kC = 60, kLists = 68;
  std::vector<uint8_t> out(kLists + 28, 0);
  putU32(out, 4, kEntry);
  out[20] = 1;
  std::memcpy(&out[kEntry], "ios", 4);
  putU32(out, kEntry + 16, kA);
  putU32(out, kEntry + 20, kB);
  putU32(out, kEntry + 24, kC);
  putU16(out, kC, kLists);
  out[kC + 2] = 0;  // no screen-space mask
  out[kC + 3] = 0;  // no spot shadows
  out[kC + 4] = 1;  // one cascade
  // 1024 x 1024 depth map, no pre-filter, 24-bit depth, 40 m across
  putU16(out, kLists, 1024);
  putU16(out, kLists + 2, 1024);
  out[kLists + 4] = 0;
  out[kLists + 5] = 0;
  out[kLists + 6] = 1;
  const float size = 40.0f;
  std::memcpy(&out[kLists + 8], &size, 4);
  return out;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kt_scene_settings_writer OUT_FILE\n");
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
