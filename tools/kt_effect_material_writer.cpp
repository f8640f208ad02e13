// Writes the effects' and the environment's plain materials from the sample shaders as the pack the effect drawers load:
// kt_effect_material_writer data/shaders data/materials/effect_materials.pack
#include "kt_effect_material_builder.h"
#include "kt_read_text.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kt_effect_material_writer SHADER_DIR OUT_FILE\n");
    return 2;
  }
  using kt_effect_materials::kPixelNames;
  using kt_effect_materials::kVertexNames;
  kt_effect_materials::Sources sources;
  for (uint32_t i = 0; i < kt_effect_materials::kCount; ++i) {
    const std::string dir = std::string(argv[1]) + "/";
    if (!ktReadText(dir + kVertexNames[i] + ".vsh", sources.vertex[i]) || !ktReadText(dir + kPixelNames[i] + ".fsh", sources.pixel[i])) {
      std::fprintf(stderr, "kt_effect_material_writer: cannot read %s%s.vsh or %s%s.fsh\n", dir.c_str(), kVertexNames[i],
                   dir.c_str(), kPixelNames[i]);
      return 1;
    }
  }
  // the drawers' id range: 'E', 'F' in the top bytes
  const std::vector<uint8_t> pack = kt_effect_materials::pack(sources, 0x4546000000000000ull);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr || std::fwrite(pack.data(), 1, pack.size(), out) != pack.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "kt_effect_material_writer: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
