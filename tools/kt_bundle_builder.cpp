// Bundle files as the loader reads them: little-endian words for the table of contents,
// payloads packed per section, info blocks packed in temp.bundle.
#include "kt_bundle_builder.h"

#include "base/text/kt_hash.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace {
// Turns a bundle description into its files, first in memory and then on disk. buildFiles goes
// over the assets once, appending each payload to its section's buffer and each info block to one
// shared temp buffer, and puts the resulting offsets in the asset's table entry, so an offset
// counts from the start of the file holding the block. writeBundle saves those buffers under the
// bundle's folder. Four-character codes are packed with the first character in the lowest byte,
// and short ones are filled with spaces.
uint32_t code(const std::string& four) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(i < four.size() ? four[i] : ' ')) << (8 * i);
  return value;
}

// Shifting fixes the byte order whatever the host's: 0x01020304 is stored as 04 03 02 01.
void put(std::vector<uint8_t>& out, uint32_t word) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

// Returns where the block starts after padding: a 20-byte file at alignment 16 grows to 32 and the
// offset is 32. Alignments 0 and 1 add no padding, which also avoids a modulo by zero.
uint32_t appendAligned(std::vector<uint8_t>& file, const std::vector<uint8_t>& block, uint32_t alignment) {
  while (alignment > 1 && file.size() % alignment != 0) file.push_back(0);
  const auto offset = static_cast<uint32_t>(file.size());
  file.insert(file.end(), block.begin(), block.end());
  return offset;
}
} // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> KtBundleBuilder::buildFiles(const KtBundleDesc& bundle) {
  std::map<std::string, std::vector<uint8_t>> sections;
  std::vector<uint8_t> temp, toc;
  put(toc, code("_toc"));
  put(toc, static_cast<uint32_t>(bundle.assets.size()));
  for (const KtBundleAssetDesc& asset : bundle.assets) {
    // An asset without a block keeps offset 0, which is also the first block's offset; the size
    // word tells the two apart.
    uint32_t dataOffset = 0, infoOffset = 0;
    // Indexing creates the buffer on first use, so a section whose assets all lack payloads gets
    // no file.
    if (!asset.data.empty()) dataOffset = appendAligned(sections[asset.section], asset.data, bundle.payloadAlignment);
    if (!asset.info.empty()) infoOffset = appendAligned(temp, asset.info, 4);
    put(toc, code(asset.section));
    put(toc, static_cast<uint32_t>(asset.guid));
    put(toc, static_cast<uint32_t>(asset.guid >> 32));
    put(toc, asset.alignment);
    put(toc, dataOffset);
    put(toc, static_cast<uint32_t>(asset.data.size()));
    put(toc, code(asset.type));
    // Entries vary in length, 10 words plus 2 per dependency, so three dependencies make 16 words.
    // The count must come before the identifiers for a reader to find the next entry.
    put(toc, static_cast<uint32_t>(asset.dependencies.size()));
    for (uint64_t dep : asset.dependencies) {
      put(toc, static_cast<uint32_t>(dep));
      put(toc, static_cast<uint32_t>(dep >> 32));
    }
    put(toc, static_cast<uint32_t>(asset.info.size()));
    put(toc, infoOffset);
  }
  if (temp.empty()) put(temp, 0);  // every file of a bundle has bytes
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  files.emplace_back("_toc.bundle", toc);
  if (bundle.writeTemp) files.emplace_back("temp.bundle", temp);
  for (auto& [name, bytes] : sections) files.emplace_back(name + ".bundle", bytes);
  return files;
}

bool KtBundleBuilder::writeBundle(const std::string& root, const KtBundleDesc& bundle, std::string* error) {
  const std::filesystem::path dir = std::filesystem::path(root) / bundle.name;
  std::error_code ec;
  // The error code is not looked at here; a folder that could not be made shows up when its first
  // file fails to open.
  std::filesystem::create_directories(dir, ec);
  for (const auto& [name, bytes] : buildFiles(bundle)) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      if (error) *error = "cannot write " + (dir / name).string();
      // Files written before the failing one stay on disk.
      return false;
    }
  }
  return true;
}

std::string KtBundleBuilder::dependencyXml(const std::vector<std::pair<std::string, std::vector<std::string>>>& table) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<bundledependencies>\n";
  for (const auto& [bundle, deps] : table) {
    text += "  <bundle name=\"" + bundle + "\">\n";
    for (const std::string& dep : deps) text += "    <dependency name=\"" + dep + "\"/>\n";
    text += "  </bundle>\n";
  }
  return text + "</bundledependencies>\n";
}

uint64_t KtBundleBuilder::guidOf(const std::string& name) { return KtHash::md5Id64(name.c_str()); }

std::vector<uint8_t> KtBundleBuilder::bytes(const std::string& text) { return {text.begin(), text.end()}; }
