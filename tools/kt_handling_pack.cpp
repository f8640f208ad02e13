// kt_handling_pack in.txt out.ctf: writes a handling file from "version N" and "name value" lines.
#include "vehicle/kt_handling_file_writer.h"

#include <cstdio>
#include <fstream>
#include <string>

// The writer gathers the lines one by one, and the output is opened only once all of them are
// accepted, so a rejected line leaves an earlier file as it was.
int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: kt_handling_pack in.txt out.ctf\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    fprintf(stderr, "kt_handling_pack: cannot read %s\n", argv[1]);
    return 1;
  }
  KtHandlingFileWriter writer;
  std::string line, error;
  // Counts from 1 and includes blank lines, so the number in an error matches a text editor's.
  for (int number = 1; std::getline(in, line); ++number) {
    if (!writer.parseLine(line, error)) {
      fprintf(stderr, "kt_handling_pack: %s line %d: %s\n", argv[1], number, error.c_str());
      return 1;
    }
  }
  const std::vector<uint8_t> bytes = writer.write();
  FILE* out = fopen(argv[2], "wb");
  // The null test must come first, and fclose counts too because buffered bytes may fail to reach
  // the disk only then.
  if (out == nullptr || fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || fclose(out) != 0) {
    fprintf(stderr, "kt_handling_pack: cannot write %s\n", argv[2]);
    return 1;
  }
  printf("kt_handling_pack: %zu bytes to %s\n", bytes.size(), argv[2]);
  return 0;
}
