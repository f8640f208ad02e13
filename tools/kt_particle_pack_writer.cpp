// Writes the particle materials from the sample shaders and the sample particle pack ("PK" data)
// that names them, as the renderer module loads them:
// kt_particle_pack_writer data/shaders data/materials/particle_materials.pack data/particles/default.ppk
#include "kt_particle_material_builder.h"
#include "kt_particle_pack_builder.h"
#include "kt_read_text.h"

#include <cstdio>

namespace {
bool writeFile(const char* path, const std::vector<uint8_t>& bytes) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "kt_particle_pack_writer: cannot write %s\n", path);
    return false;
  }
  return true;
}
} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kt_particle_pack_writer SHADER_DIR MATERIAL_OUT PACK_OUT\n");
    return 2;
  }
  kt_particle_materials::Sources sources;
  for (uint32_t i = 0; i < kt_particle_materials::kCount; ++i) {
    const std::string base = std::string(argv[1]) + "/" + kt_particle_materials::kShaderNames[i];
    if (!ktReadText(base + ".vsh", sources.vertex[i]) || !ktReadText(base + ".fsh", sources.pixel[i])) {
      std::fprintf(stderr, "kt_particle_pack_writer: cannot read %s.vsh or %s.fsh\n", base.c_str(), base.c_str());
      return 1;
    }
  }
  if (!writeFile(argv[2], kt_particle_materials::pack(sources, kRnParticleMaterialFirstId))) return 1;
  return writeFile(argv[3], kt_particle_pack::samplePack().write()) ? 0 : 1;
}
