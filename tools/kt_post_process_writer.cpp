// Writes the sample post-process resources (shaders and "PP" descriptions) as the pack the
// renderer module loads: kt_post_process_writer data/renderer_scripts/post_process.pack
#include "kt_post_process_builder.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kt_post_process_writer OUT_FILE\n");
    return 2;
  }
  const kt_post_process::Bytes pack = kt_post_process::samplePack();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(pack.data(), 1, pack.size(), out) != pack.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "kt_post_process_writer: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
