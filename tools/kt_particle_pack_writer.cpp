// Writes the sample particle pack ("PK" data) the renderer module loads:
// kt_particle_pack_writer data/particles/default.ppk
#include "kt_particle_pack_builder.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kt_particle_pack_writer OUT_FILE\n");
    return 2;
  }
  const kt_particle_pack::Bytes pack = kt_particle_pack::samplePack().write();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(pack.data(), 1, pack.size(), out) != pack.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "kt_particle_pack_writer: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
