// Save files through the layers: the input as a whole file (tags, lengths, version, digest), or,
// when its first byte is odd, as the compressed bytes of a record whose digest and cipher are
// made right, so inflating meets any stream. A file is taken or refused with a code; a taken one
// gives at most the text room. Every file's header is also read alone, as the cloud copy reads
// the files it compares.
#include "framework/save/cloud_save.h"
#include "framework/save/save_file_layers.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr uint32_t kWork = 122880;
constexpr uint32_t kText = 102400;

void check(bool ok) {
  if (!ok) std::abort();
}

void putU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A file around compressed bytes with a right digest: P from the input's next four bytes.
std::vector<uint8_t> wrap(const SaveFileLayers& layers, const uint8_t* data, size_t size) {
  uint32_t plain = 0;
  for (int i = 0; i < 4 && size > 0; ++i, ++data, --size) plain = plain << 8 | *data;
  const uint32_t compressed = static_cast<uint32_t>(size < kWork - 256 ? size : kWork - 256);
  std::vector<uint8_t> record((23 + compressed + 127) / 128 * 128);
  std::memcpy(record.data(), "VKRQZC", 7);
  putU32(record.data() + 7, compressed);
  putU32(record.data() + 11, plain % (kText + 2));
  const uint64_t digest = KtHash::md5Id64Bytes(data, compressed);
  for (int i = 0; i < 8; ++i) record[15 + i] = static_cast<uint8_t>(digest >> (8 * i));
  if (compressed != 0) std::memcpy(record.data() + 23, data, compressed);
  std::vector<uint8_t> file(record.size() + 98);
  uint32_t enciphered = static_cast<uint32_t>(record.size() + 7);
  check(layers.cipher.encode(record.data(), static_cast<uint32_t>(record.size()), file.data() + 91, enciphered));
  SaveHeaderInfo header{};
  header.version = SaveHeaderLayer::kVersion;
  uint32_t length = static_cast<uint32_t>(file.size());
  check(layers.headerLayer.encode(file.data() + 91, enciphered, file.data(), length, header));
  return file;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SaveFileLayers layers(&KtMemorySystem::getDefault(), kSaveCipherKey);
  static std::vector<uint8_t> work(kWork), text(kText);
  if (size == 0 || size > kWork) return 0;
  std::vector<uint8_t> file = (data[0] & 1) != 0 ? wrap(layers, data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
  SaveHeaderInfo cloudHeader{};
  if (CloudSave::readHeader(std::string(file.begin(), file.end()), cloudHeader)) {
    check(file.size() >= SaveHeaderLayer::kHeaderSize);
    check(cloudHeader.deviceName[63] == '\0');
  }
  SaveHeaderInfo header{};
  uint32_t length = kText;
  const KtErrorCode code =
      layers.decodeFile(file.data(), static_cast<uint32_t>(file.size()), header, work.data(), kWork, text.data(), length);
  if (code == 0) {
    check(length <= kText);
    check(header.version <= SaveHeaderLayer::kVersion);
    check(header.deviceName[63] == '\0');
  }
  return 0;
}
