// Packs a game-value source text into a scrambled data file:
//   kt_gamevalue_pack <source.txt> <out.gvdb>
#include "gamevalues/game_value_data_writer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

// The output is opened only after the whole source has parsed, so a source with an error leaves an
// existing data file untouched. Wrong arguments exit with 2, a file or parse failure with 1.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source.txt> <out.gvdb>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  std::stringstream source;
  source << in.rdbuf();
  // The tag reads from its lowest byte up: 0x4D 'M', 0x41 'A', 0x49 'I', 0x4E 'N'.
  GameValueDataWriter writer(0x4E49414Du);  // "MAIN" unless the source names a layer
  std::string error;
  if (!GameValueDataWriter::parseSource(source.str(), writer, error)) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = writer.write();
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open already sets the stream's fail state, so this test also catches an unwritable
  // path.
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  std::printf("%s: %zu entries, %zu bytes\n", argv[2], writer.getEntries().size(), bytes.size());
  return 0;
}
