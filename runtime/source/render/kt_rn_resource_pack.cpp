// Resource packs: checked whole, then each record staged and made by its kind.
#include "render/kt_rn_resource_pack.h"

#include "base/core/kt_log.h"
#include "render/kt_rn_resource_kind.h"
#include "render/kt_rn_resource_registry.h"

#include <cstring>

namespace {

uint32_t u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The offset of the record after the one at `at`, 0 when it runs past size.
uint64_t nextRecord(const uint8_t* data, uint32_t size, uint64_t at) {
  if (size - at < 8) return 0;
  const uint64_t end = at + 8 + ((uint64_t(u32(data + at + 4)) + 3) & ~uint64_t(3));
  return end <= size ? end : 0;
}

} // namespace

KtErrorCode ktRnLoadResourcePack(KtRnResourceRegistry& registry, const uint8_t* data, uint32_t size, uint64_t firstId,
                                 uint32_t* made) {
  *made = 0;
  KT_FAIL_IF(data == nullptr || size < 4, KtErr::kWrongType, "render: resource pack of %u bytes", size);
  const uint32_t count = u32(data);
  KT_FAIL_IF(count > (size - 4) / 8, KtErr::kWrongType, "render: resource pack of %u records in %u bytes", count, size);
  uint64_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    at = nextRecord(data, size, at);
    KT_FAIL_IF(at == 0, KtErr::kWrongType, "render: resource pack record %u runs past %u bytes", i, size);
  }
  at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = data + at;
    const uint32_t dataSize = u32(record + 4);
    at = nextRecord(data, size, at);
    uint8_t blob[8];
    std::memcpy(blob, record, 4);
    std::memset(blob + 4, 0, 4);  // no header
    void* staged = dataSize != 0 ? registry.allocateStagingBlock(dataSize, 16) : nullptr;
    if (dataSize != 0 && staged == nullptr) {
      KtLog::outputArgs("RENDER", "resource pack: no staging for record %u of %u bytes\n", i, dataSize);
      continue;
    }
    if (staged != nullptr) std::memcpy(staged, record + 8, dataSize);
    const KtErrorCode code = registry.createResource(staged, dataSize, KtRnResourceBlob{blob, 8}, firstId + i, nullptr, true);
    if (code != 0) {
      KtLog::outputArgs("RENDER", "resource pack: record %u not made (code %d)\n", i, code);
      registry.freeStagingBlock(staged);  // a refusal may leave its block
      continue;
    }
    ++*made;
  }
  return 0;
}
