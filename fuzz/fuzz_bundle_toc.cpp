// A bundle directory in one input: u16 table size, u16 temp size, then _toc, temp and one
// "syst" section. The table goes through the loader's parser; every range it accepts is then
// read as the loader reads it, so a range past a file shows up as an overflow.
#include "base/core/memory/kt_memory_system.h"
#include "storage/bundle/kt_dst_bundle_toc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t tocSize = data[0] | (data[1] << 8);
  const size_t tempSize = data[2] | (data[3] << 8);
  if (4 + tocSize + tempSize > size) return 0;
  // Each file in a buffer of its own exact size, as the loader reads them.
  std::vector<uint8_t> toc(data + 4, data + 4 + tocSize);
  std::vector<uint8_t> temp(data + 4 + tocSize, data + 4 + tocSize + tempSize);
  std::vector<uint8_t> section(data + 4 + tocSize + tempSize, data + size);
  KtDSTBundleFile files[2] = {{KtDSTBundleToc::kTempCode, static_cast<uint32_t>(temp.size())},
                              {ktFourCC("syst"), static_cast<uint32_t>(section.size())}};
  const uint32_t fileCount = (temp.empty() ? 0 : 1) + (section.empty() ? 0 : 1);
  const KtDSTBundleFile* first = temp.empty() ? files + 1 : files;
  KtDSTBundleToc parsed(&KtMemorySystem::getDefault());
  if (parsed.parse(toc.empty() ? nullptr : toc.data(), static_cast<uint32_t>(toc.size()), first, fileCount) != 0) return 0;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < parsed.count(); ++i) {
    const KtDSTAssetRecord& r = parsed.record(i);
    if (r.dataSize != 0) {
      // A record's payload lies in the file its section names, temp.bundle among them.
      const std::vector<uint8_t>& file = r.section == KtDSTBundleToc::kTempCode ? temp : section;
      std::vector<uint8_t> payload(r.dataSize);
      std::memcpy(payload.data(), file.data() + r.dataOffset, r.dataSize);
      sum += payload[0];
    }
    if (r.infoSize != 0) sum += temp[r.infoOffset + r.infoSize - 1];
    for (uint32_t d = 0; d < r.depCount; ++d) sum += parsed.dependencies(r)[d].low;
  }
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
