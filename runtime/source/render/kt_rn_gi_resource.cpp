// The GI resource and its block reader.
#include "render/kt_rn_gi_resource.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstring>

KT_DEFINE_TYPE(KtRnGIResource, "RnGIRes", &KtRnResource::s_typeInfo);

namespace {

constexpr uint32_t kHeaderBytes = 12;
constexpr uint32_t kVolumeHeaderBytes = 64 + 12 + 12;
constexpr uint32_t kMaxCount = 0xffff;

uint32_t u32At(const uint8_t* at) {
  uint32_t v;
  memcpy(&v, at, 4);
  return v;
}

} // namespace

KtRnGIResource::~KtRnGIResource() { clear(); }

void KtRnGIResource::clear() {
  if (m_volumes != nullptr) ktPoolFree(getOwnerData(), m_volumes);
  if (m_copy != nullptr) ktPoolFree(getOwnerData(), m_copy);
  m_copy = nullptr;
  m_volumes = nullptr;
  m_slots = nullptr;
  m_entries = nullptr;
  m_slotCount = m_entryCount = m_volumeCount = 0;
}

KtErrorCode KtRnGIResource::build(const void* data, uint32_t size) {
  clear();
  KT_FAIL_IF(data == nullptr || size < kHeaderBytes, KtErr::kMalformed, "GI block of %u bytes has no header", size);
  const auto* bytes = static_cast<const uint8_t*>(data);
  const uint32_t slots = u32At(bytes), entries = u32At(bytes + 4), volumes = u32At(bytes + 8);
  KT_FAIL_IF(slots > kMaxCount || entries > kMaxCount || volumes > kMaxCount, KtErr::kMalformed,
             "GI block counts %u, %u, %u out of range", slots, entries, volumes);
  // 64-bit sums: the counts are bounded, so nothing here can wrap
  uint64_t at = kHeaderBytes + uint64_t(slots) * 2 * kNameBytes;
  const uint64_t entryBytes = kNameBytes + uint64_t(slots) * 2 * kValueBytes;
  at += uint64_t(entries) * entryBytes;
  KT_FAIL_IF(at > size, KtErr::kMalformed, "GI block of %u bytes is short of its %u slots and %u entries", size, slots,
             entries);
  for (uint32_t v = 0; v < volumes; ++v) {
    KT_FAIL_IF(size - at < kVolumeHeaderBytes, KtErr::kMalformed, "GI block: volume %u cut short", v);
    const uint8_t* extent = bytes + at + 64;
    const uint64_t cells = uint64_t(u32At(extent)) * u32At(extent + 4) * u32At(extent + 8);
    at += kVolumeHeaderBytes;
    KT_FAIL_IF(cells > (size - at) / kCellBytes, KtErr::kMalformed, "GI block: volume %u declares %llu cells past its end",
               v, static_cast<unsigned long long>(cells));
    at += cells * kCellBytes;
  }
  KtIAllocPool* owner = getOwnerData();
  m_copy = static_cast<uint8_t*>(owner->allocateAligned(size, 16));
  KT_FAIL_IF(m_copy == nullptr, KtErr::kNoMemory, "GI block: no room for a %u-byte copy", size);
  if (volumes != 0) {
    m_volumes = static_cast<Volume*>(owner->allocateAligned(volumes * sizeof(Volume), alignof(Volume)));
    if (m_volumes == nullptr) {
      clear();
      return KT_FAIL(KtErr::kNoMemory, "GI block: no room for %u volumes", volumes);
    }
  }
  memcpy(m_copy, data, size);
  m_slots = reinterpret_cast<const char*>(m_copy + kHeaderBytes);
  m_entries = m_copy + kHeaderBytes + size_t(slots) * 2 * kNameBytes;
  at = kHeaderBytes + uint64_t(slots) * 2 * kNameBytes + uint64_t(entries) * entryBytes;
  for (uint32_t v = 0; v < volumes; ++v) {
    Volume& volume = m_volumes[v];
    const uint8_t* record = m_copy + at;
    volume.transform = reinterpret_cast<const float*>(record);
    for (int i = 0; i < 3; ++i) {
      volume.extent[i] = u32At(record + 64 + 4 * i);
      memcpy(&volume.cellSize[i], record + 76 + 4 * i, 4);
    }
    volume.cells = record + kVolumeHeaderBytes;
    at += kVolumeHeaderBytes + uint64_t(volume.extent[0]) * volume.extent[1] * volume.extent[2] * kCellBytes;
  }
  m_slotCount = slots;
  m_entryCount = entries;
  m_volumeCount = volumes;
  return 0;
}

const char* KtRnGIResource::slotName(uint32_t slot, uint32_t which) const {
  if (slot >= m_slotCount || which > 1) return nullptr;
  return m_slots + (size_t(slot) * 2 + which) * kNameBytes;
}

const uint8_t* KtRnGIResource::findEntry(const char* objectName) const {
  const size_t length = objectName != nullptr ? strlen(objectName) : kNameBytes + 1;
  if (length > kNameBytes) return nullptr;  // no stored name is that long
  const size_t entryBytes = kNameBytes + size_t(m_slotCount) * 2 * kValueBytes;
  for (uint32_t e = 0; e < m_entryCount; ++e) {
    const auto* name = reinterpret_cast<const char*>(m_entries + e * entryBytes);
    // names are not terminated when they fill all 32 bytes
    if (strncmp(name, objectName, length) == 0 && (length == kNameBytes || name[length] == 0))
      return m_entries + e * entryBytes + kNameBytes;
  }
  return nullptr;
}
