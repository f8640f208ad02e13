// Writes a ".lng" string table from a text source: kt_language_pack SOURCE.txt OUTPUT.lng. A line
// of the source is a key, one space and the key's text (the rest of the line); empty lines and
// lines starting with '#' are skipped.
#include "world/locale/kt_language_file.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kt_language_pack SOURCE.txt OUTPUT.lng\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "kt_language_pack: cannot read %s\n", argv[1]);
    return 1;
  }
  KtLanguageFile file;
  std::string line;
  for (uint32_t number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    if (space == 0 || space == std::string::npos) {
      std::fprintf(stderr, "kt_language_pack: %s:%u: no key and text\n", argv[1], number);
      return 1;
    }
    file.pairs.emplace_back(line.substr(0, space), line.substr(space + 1));
  }
  const std::string bytes = file.build();
  std::ofstream out(argv[2], std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (out) return 0;
  std::fprintf(stderr, "kt_language_pack: cannot write %s\n", argv[2]);
  return 1;
}
