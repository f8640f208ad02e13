// A save file's text, out of its layers and back: program cases prepare a profile by editing the
// text of a save the game wrote, as a player's progress would have left it.
//   kt_save_text read SAVE TEXT    the text of SAVE into TEXT
//   kt_save_text write TEXT SAVE   TEXT into SAVE, under the header SAVE had
#include "framework/save/save_file_layers.h"

#include "base/core/memory/kt_memory_system.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
constexpr uint32_t kTextRoom = 1u << 20;  // far more than a profile's text
constexpr uint32_t kWorkRoom = kTextRoom + 4096;

bool load(const char* path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool store(const char* path, const uint8_t* bytes, uint32_t length) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(length));
  return static_cast<bool>(out);
}

int fail(const char* what, const char* path) {
  std::fprintf(stderr, "kt_save_text: %s %s\n", what, path);
  return 1;
}

// The text of the save at path, and its header.
bool readSave(const SaveFileLayers& layers, const char* path, SaveHeaderInfo& header, std::vector<uint8_t>& text) {
  std::vector<uint8_t> file, work(kWorkRoom);
  if (!load(path, file) || file.size() > kWorkRoom) return false;
  text.resize(kTextRoom);
  uint32_t length = kTextRoom;
  if (layers.decodeFile(file.data(), static_cast<uint32_t>(file.size()), header, work.data(), kWorkRoom, text.data(), length) != 0)
    return false;
  text.resize(length);
  return true;
}
} // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "read") != 0 && std::strcmp(argv[1], "write") != 0)) {
    std::fprintf(stderr, "usage: kt_save_text read SAVE TEXT | kt_save_text write TEXT SAVE\n");
    return 2;
  }
  const SaveFileLayers layers(&KtMemorySystem::getDefault(), kSaveCipherKey);
  SaveHeaderInfo header{};
  std::vector<uint8_t> text;
  if (std::strcmp(argv[1], "read") == 0) {
    if (!readSave(layers, argv[2], header, text)) return fail("cannot read the save", argv[2]);
    return store(argv[3], text.data(), static_cast<uint32_t>(text.size())) ? 0 : fail("cannot write", argv[3]);
  }
  // the header stays the one the game wrote: its counts are what the cloud copy compares
  std::vector<uint8_t> old;
  if (!readSave(layers, argv[3], header, old)) return fail("cannot read the save", argv[3]);
  if (!load(argv[2], text) || text.size() > kTextRoom) return fail("cannot read the text", argv[2]);
  std::vector<uint8_t> work(kWorkRoom), file(kWorkRoom);
  uint32_t length = kWorkRoom;
  if (layers.encodeFile(text.data(), static_cast<uint32_t>(text.size()), header, work.data(), kWorkRoom, file.data(), length) != 0)
    return fail("cannot encode", argv[2]);
  return store(argv[3], file.data(), length) ? 0 : fail("cannot write", argv[3]);
}
