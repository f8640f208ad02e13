// kt_volume_writer [options] <folder> <output folder> <volume name>: makes a storage volume (or,
// with --patch, a plain patch volume) of every file below folder.
//   --kind stored|aes|deflate|mixed   block encoding (mixed: text deflated, the rest encrypted)
//   --block-units N                   block size in 32768-byte units (4)
//   --copies N                        copies of every file (1)
//   --parts NAME,NAME...              part names (default: the data follows the TOC)
//   --part-file-units N               numbered part files of N units each
//   --key HEX64                       the volume's AES key text
#include "kt_volume_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>

namespace {

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Files below root in name order, so that a volume made twice is the same.
bool collect(const std::string& root, const std::string& relative, std::vector<std::string>& out) {
  DIR* dir = opendir((root + "/" + relative).c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = relative.empty() ? name : relative + "/" + name;
    struct stat info;
    if (stat((root + "/" + path).c_str(), &info) != 0) return false;
    if (S_ISDIR(info.st_mode)) {
      if (!collect(root, path, out)) return false;
    } else {
      out.push_back(path);
    }
  }
  return true;
}

uint32_t kindFor(const std::string& kind, const std::string& path) {
  if (kind == "aes") return 4;
  if (kind == "deflate") return 7;
  if (kind == "mixed") {
    const std::string ext = path.substr(path.rfind('.') + 1);
    return ext == "xml" || ext == "txt" || ext == "lua" ? 7 : 4;
  }
  return 0;
}

int usage() {
  std::fprintf(stderr, "usage: kt_volume_writer [--patch] [--kind stored|aes|deflate|mixed] [--block-units N] "
                       "[--copies N] [--parts A,B] [--part-file-units N] [--key HEX64] <folder> <output folder> <volume name>\n");
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  KtVolumeDesc desc;
  std::string kind = "stored";
  uint32_t copies = 1;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--patch") desc.patch = true;
    else if (arg == "--kind" && hasValue) kind = argv[++i];
    else if (arg == "--block-units" && hasValue) desc.blockUnits = uint16_t(std::strtoul(argv[++i], nullptr, 0));
    else if (arg == "--copies" && hasValue) copies = uint32_t(std::strtoul(argv[++i], nullptr, 0));
    else if (arg == "--part-file-units" && hasValue) desc.partFileUnits = uint16_t(std::strtoul(argv[++i], nullptr, 0));
    else if (arg == "--key" && hasValue) desc.keyText = argv[++i];
    else if (arg == "--parts" && hasValue) {
      std::string list = argv[++i];
      for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        desc.parts.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    } else if (arg.rfind("--", 0) == 0) return usage();
    else positional.push_back(arg);
  }
  if (positional.size() != 3 || desc.blockUnits == 0 || copies == 0 || desc.keyText.size() != 64) return usage();
  std::vector<std::string> paths;
  if (!collect(positional[0], "", paths) || paths.empty()) {
    std::fprintf(stderr, "kt_volume_writer: no files below %s\n", positional[0].c_str());
    return 1;
  }
  const uint32_t partCount = desc.parts.empty() ? 1 : uint32_t(desc.parts.size());
  for (const std::string& path : paths) {
    KtVolumeFileDesc file;
    file.path = path;
    file.kind = kindFor(kind, path);
    if (!readFile(positional[0] + "/" + path, file.data)) {
      std::fprintf(stderr, "kt_volume_writer: cannot read %s\n", path.c_str());
      return 1;
    }
    for (uint32_t c = 0; c < copies; ++c) file.copyParts.push_back(c % partCount);
    desc.files.push_back(std::move(file));
  }
  std::string error;
  if (!KtVolumeBuilder::write(positional[1], KtVolumeBuilder::build(desc, positional[2]), &error)) {
    std::fprintf(stderr, "kt_volume_writer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
