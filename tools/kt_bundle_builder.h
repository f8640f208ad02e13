// Writes bundle directories (_toc, temp and one file per destination section) and the
// bundle dependency file; used by the kt_bundle_writer tool, the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct KtBundleAssetDesc {
  uint64_t guid = 0;
  std::string type = "KXML";     // four characters
  std::string section = "syst";  // four characters
  uint32_t alignment = 16;
  std::vector<uint8_t> data;     // empty: no payload
  std::vector<uint8_t> info;     // empty: no info block
  std::vector<uint64_t> dependencies;
};

struct KtBundleDesc {
  std::string name;
  std::vector<KtBundleAssetDesc> assets;
  // Payloads of one section are laid out one after another, each at a multiple of this.
  uint32_t payloadAlignment = 16;
  // A temp.bundle is written even when no asset has an info block (one zero word then).
  bool writeTemp = true;
};

namespace KtBundleBuilder {
// The table-of-contents bytes and the section files of a bundle, by file name.
std::vector<std::pair<std::string, std::vector<uint8_t>>> buildFiles(const KtBundleDesc& bundle);
// Writes root/<name>/ with every file; false with a message when a file cannot be written.
bool writeBundle(const std::string& root, const KtBundleDesc& bundle, std::string* error);
// The text of a "bundledependencies" file: {bundle, its dependencies} pairs.
std::string dependencyXml(const std::vector<std::pair<std::string, std::vector<std::string>>>& table);
// The identifier of a named asset: the first eight bytes of the name's MD5 read big-endian.
uint64_t guidOf(const std::string& name);
std::vector<uint8_t> bytes(const std::string& text);
} // namespace KtBundleBuilder
