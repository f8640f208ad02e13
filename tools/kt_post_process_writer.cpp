// Writes the sample post-process resources (shaders and "PP" descriptions) and the shadow
// system's shaders as the pack the renderer module loads:
//   kt_post_process_writer data/shaders data/renderer_scripts/post_process.pack
#include "kt_post_process_builder.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kt_post_process_writer SHADER_DIR OUT_FILE\n");
    return 2;
  }
  const kt_post_process::Bytes pack = kt_post_process::samplePack(argv[1]);
  if (pack.empty()) {
    std::fprintf(stderr, "kt_post_process_writer: a shadow shader is missing under %s\n", argv[1]);
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr || std::fwrite(pack.data(), 1, pack.size(), out) != pack.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "kt_post_process_writer: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
