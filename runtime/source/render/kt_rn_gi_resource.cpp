// The GI resource built from a "GIAS" block: a checked copy, its entries and its probe volumes.
#include "render/kt_rn_gi_resource.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/kt_gfx.h"
#include "render/kt_rn_resource_registry.h"

#include <cmath>
#include <cstring>
#include <new>

// Loads baked GI data in two passes: build() first walks the caller's bytes and checks counts,
// sizes and cell indices, then copies the block and points slots, entry values and volume data
// into that copy. The pool blocks hang off m_built, so clearBuilt() can free them after a finished
// or a half-done build. Textures named by id come from the registry and are held by a user count.
// release() gives those users back and has to come before clearBuilt() or the destructor, because
// it finds the textures through the blocks they free.
KT_DEFINE_TYPE(KtRnGIResource, "KtRnGIResource", &KtRnResource::s_typeInfo);

namespace {

constexpr uint32_t kHeaderBytes = 12;
constexpr uint32_t kSlotBytes = 64;
constexpr uint32_t kEntryNameBytes = 64;
constexpr uint32_t kValueBytes = 16;
// 100 bytes: the toLocal matrix at 0, the size at 64, the cell size at 76, three 16-bit grid
// counts at 88 followed by two bytes that are not read, and the record count at 96.
constexpr uint32_t kVolumeHeaderBytes = 64 + 12 + 12 + 8 + 4;
constexpr uint32_t kMaxCount = 0xffff;
constexpr uint32_t kTexturedTag = 0x32414947;  // "GIA2"
constexpr uint32_t kTexturedHeaderBytes = 8;

uint32_t u32At(const uint8_t* at) {
  uint32_t v;
  memcpy(&v, at, 4);
  return v;
}

float f32At(const uint8_t* at) {
  float v;
  memcpy(&v, at, 4);
  return v;
}

// Bytes of one volume from at, or 0 when it does not fit or names a record it lacks.
uint64_t volumeBytes(const uint8_t* at, uint64_t left) {
  if (left < kVolumeHeaderBytes) return 0;
  for (uint32_t i = 0; i < 6; ++i) {
    // Size and cell size, six floats from byte 64 on: NaN, infinity and negative values are
    // refused, zero passes.
    const float v = f32At(at + 64 + 4 * i);
    if (!std::isfinite(v) || v < 0.0f) return 0;
  }
  uint16_t grid[3];
  memcpy(grid, at + 88, 6);
  const uint32_t records = u32At(at + 96);
  // Widening the first factor makes the whole product 64-bit: three counts of 0xffff stay below
  // 2^48, so the doubling below cannot wrap either.
  const uint64_t cells = uint64_t(grid[0]) * grid[1] * grid[2];
  // Two bytes a cell, rounded up to a multiple of four to keep the float records behind the index
  // aligned: 3 x 3 x 1 cells need 18 bytes and take 20.
  const uint64_t indexBytes = (cells * 2 + 3) & ~uint64_t(3);
  if (indexBytes > left - kVolumeHeaderBytes) return 0;
  if (uint64_t(records) > (left - kVolumeHeaderBytes - indexBytes) / KtRnGIResource::kRecordBytes) return 0;
  const uint8_t* index = at + kVolumeHeaderBytes;
  for (uint64_t c = 0; c < cells; ++c) {
    uint16_t record;
    memcpy(&record, index + 2 * c, 2);
    // 0xffff marks a cell without a record. Other values must lie below the record count, because
    // cellIndex is handed out unchanged and a larger one would lead past the records.
    if (record != 0xffff && record >= records) return 0;
  }
  return kVolumeHeaderBytes + indexBytes + uint64_t(records) * KtRnGIResource::kRecordBytes;
}

// An id of 0 binds nothing; one the registry lacks, or that names no texture, binds nothing
// either (logged): the lighting values still serve.
void bindTexture(KtRnGITexture& out, const uint8_t* element, KtRnResourceRegistry* registry,
                 KtGfxSamplerState* sampler) {
  // The low word comes first: words 2 and 1 at bytes 16 and 20 make the id 0x100000002.
  const uint64_t id = uint64_t(u32At(element + 16)) | uint64_t(u32At(element + 20)) << 32;
  if (id == 0) return;
  KtRnResource* found = registry != nullptr ? registry->findById(id) : nullptr;
  if (found == nullptr || !KtObjectTypeInfo::isA(found->getType(), &KtRnTextureResource::s_typeInfo)) {
    KtLog::outputArgs("RENDER", "GI block: texture %llx is %s\n", static_cast<unsigned long long>(id),
                      found == nullptr ? "not loaded" : "not a texture");
    return;
  }
  out.texture = static_cast<KtRnTextureResource*>(found);
  out.texture->addUser();
  out.texture->getBinding(&out.binding);
  out.sampler = sampler;
}

} // namespace

KtRnGIResource::~KtRnGIResource() { clearBuilt(); }

// Gives back the users on the textures, as the other resources do at release.
void KtRnGIResource::release(KtGfx* device) {
  if (m_built[3] != nullptr) {
    auto* textures = static_cast<KtRnGITexture*>(m_built[3]);
    // The counts used here are zeroed by clearBuilt(). Resetting each record after its user is
    // given back keeps a second call from taking that user away twice.
    for (uint64_t i = 0; i < uint64_t(objectEntryCount) * texturesPerEntry; ++i) {
      if (textures[i].texture != nullptr) textures[i].texture->removeUser();
      textures[i] = KtRnGITexture{};
    }
  }
  if (m_sampler != nullptr && device != nullptr) (void)device->destroySamplerState(m_sampler);
  m_sampler = nullptr;
}

void KtRnGIResource::clearBuilt() {
  for (void*& block : m_built) {
    if (block != nullptr) ktPoolFree(getOwnerData(), block);
    block = nullptr;
  }
  slots = nullptr;
  objectEntries = nullptr;
  volumes = nullptr;
  slotCount = objectEntryCount = volumeCount = texturesPerEntry = 0;
}

// Malformed input is refused before any memory is taken, and what an earlier build left is gone
// even when this one fails. The caller's bytes are not needed after the return. A texture that
// cannot be bound does not fail the build.
KtErrorCode KtRnGIResource::build(const void* data, uint32_t size, KtRnResourceRegistry* registry, KtGfx* device) {
  clearBuilt();
  KT_FAIL_IF(getOwnerData() == nullptr, KtErr::kNotSetUp, "GI block: the resource has no owner pool");
  KT_FAIL_IF(data == nullptr || size < kHeaderBytes, KtErr::kMalformed, "GI block of %u bytes has no header", size);
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t textureCount = 0;
  if (u32At(bytes) == kTexturedTag) {
    // a counted block never starts so: its first word, the slot count, is at most 0xffff
    KT_FAIL_IF(size < kTexturedHeaderBytes + kHeaderBytes, KtErr::kMalformed, "GI block of %u bytes has no header",
               size);
    textureCount = u32At(bytes + 4);
    KT_FAIL_IF(textureCount > kMaxTexturesPerEntry, KtErr::kMalformed, "GI block: %u textures an entry", textureCount);
    // With the tag and texture count stepped over, both forms of the block share one layout; the
    // copy made below leaves these 8 bytes out.
    bytes += kTexturedHeaderBytes;
    size -= kTexturedHeaderBytes;
  }
  const uint32_t slots = u32At(bytes), entries = u32At(bytes + 4), volumeTotal = u32At(bytes + 8);
  KT_FAIL_IF(slots > kMaxCount || entries > kMaxCount || volumeTotal > kMaxCount, KtErr::kMalformed,
             "GI block counts %u, %u, %u out of range", slots, entries, volumeTotal);
  // 64-bit sums over bounded counts: nothing here can wrap
  const uint64_t valueBytes = uint64_t(slots) * 2 * kValueBytes;
  const uint64_t entryBytes = kEntryNameBytes + valueBytes + uint64_t(textureCount) * kTextureElementBytes;
  // With 2 slots, 3 entries and no textures an entry takes 64 + 64 = 128 bytes, and the volumes
  // start at 12 + 128 + 384 = 524.
  const uint64_t volumesAt = kHeaderBytes + uint64_t(slots) * kSlotBytes + uint64_t(entries) * entryBytes;
  KT_FAIL_IF(volumesAt > size, KtErr::kMalformed, "GI block of %u bytes is short of its %u slots and %u entries", size,
             slots, entries);
  uint64_t at = volumesAt;
  for (uint32_t v = 0; v < volumeTotal; ++v) {
    // The subtraction cannot wrap: volumesAt was checked against size, and volumeBytes() never
    // returns more than the room it is given.
    const uint64_t length = volumeBytes(bytes + at, size - at);
    KT_FAIL_IF(length == 0, KtErr::kMalformed, "GI block: volume %u is cut short or names a record it lacks", v);
    at += length;
  }
  KtIAllocPool* owner = getOwnerData();
  auto* copy = static_cast<uint8_t*>(owner->allocateAligned(size, 16));
  auto* entryRecords = entries != 0 ? static_cast<KtRnGIEntry*>(owner->allocateAligned(
                                          entries * uint32_t(sizeof(KtRnGIEntry)), alignof(KtRnGIEntry)))
                                    : nullptr;
  auto* volumeRecords = volumeTotal != 0 ? static_cast<KtRnProbeVolume*>(owner->allocateAligned(
                                               volumeTotal * uint32_t(sizeof(KtRnProbeVolume)), alignof(KtRnProbeVolume)))
                                         : nullptr;
  const uint64_t textureTotal = uint64_t(entries) * textureCount;
  auto* textures = textureTotal != 0 ? static_cast<KtRnGITexture*>(owner->allocateAligned(
                                           uint32_t(textureTotal * sizeof(KtRnGITexture)), alignof(KtRnGITexture)))
                                     : nullptr;
  // Stored before the null check so that clearBuilt() can free whichever allocations did succeed.
  // Index 3 must stay the textures, as release() reads them from there.
  m_built[0] = copy;
  m_built[1] = entryRecords;
  m_built[2] = volumeRecords;
  m_built[3] = textures;
  if (copy == nullptr || (entries != 0 && entryRecords == nullptr) || (volumeTotal != 0 && volumeRecords == nullptr) ||
      (textureTotal != 0 && textures == nullptr)) {
    clearBuilt();
    return KT_FAIL(KtErr::kNoMemory, "GI block: no room for a copy of %u bytes", size);
  }
  memcpy(copy, bytes, size);
  // Pool memory is raw, and bindTexture() returns early for ids it cannot bind, so those records
  // must already hold their defaults.
  for (uint64_t i = 0; i < textureTotal; ++i) new (&textures[i]) KtRnGITexture{};
  // One sampler serves all textures of the resource and is kept when build() runs again.
  if (textureTotal != 0 && device != nullptr && m_sampler == nullptr) {
    KtGfxSamplerDesc desc;
    desc.filter = 7;
    desc.addressU = desc.addressV = desc.addressW = 3;
    m_sampler = device->createSamplerState(&desc);
  }
  for (uint32_t e = 0; e < entries; ++e) {
    const uint8_t* entry = copy + kHeaderBytes + size_t(slots) * kSlotBytes + e * entryBytes;
    memcpy(entryRecords[e].name, entry, kEntryNameBytes);
    entryRecords[e].name[kEntryNameBytes - 1] = 0;  // a full-width name is cut, never read past
    entryRecords[e].values = reinterpret_cast<const float(*)[4]>(entry + kEntryNameBytes);
    entryRecords[e].textures = textureCount != 0 ? textures + size_t(e) * textureCount : nullptr;
    for (uint32_t t = 0; t < textureCount; ++t)
      bindTexture(textures[size_t(e) * textureCount + t], entry + kEntryNameBytes + valueBytes + t * kTextureElementBytes,
                  registry, m_sampler);
  }
  at = volumesAt;
  for (uint32_t v = 0; v < volumeTotal; ++v) {
    const uint8_t* record = copy + at;
    KtRnProbeVolume& volume = *new (&volumeRecords[v]) KtRnProbeVolume{};
    memcpy(&volume.toLocal, record, 64);
    for (int i = 0; i < 3; ++i) {
      volume.size[i] = f32At(record + 64 + 4 * i);
      volume.cellSize[i] = f32At(record + 76 + 4 * i);
    }
    memcpy(volume.grid, record + 88, 6);
    const uint64_t cells = uint64_t(volume.grid[0]) * volume.grid[1] * volume.grid[2];
    volume.cellIndex = reinterpret_cast<const uint16_t*>(record + kVolumeHeaderBytes);
    volume.cells = reinterpret_cast<const float(*)[36]>(record + kVolumeHeaderBytes + ((cells * 2 + 3) & ~uint64_t(3)));
    // Cannot be 0 here: the copy holds the same bytes that passed the first walk.
    at += volumeBytes(record, size - at);
  }
  // The local slots is the count, hence the this-> for the member pointer.
  this->slots = reinterpret_cast<const KtRnGISlot*>(copy + kHeaderBytes);
  slotCount = slots;
  objectEntries = entryRecords;
  objectEntryCount = entries;
  volumes = volumeRecords;
  volumeCount = volumeTotal;
  texturesPerEntry = textureCount;
  return 0;
}

const KtRnGIEntry* KtRnGIResource::findEntry(const char* name) const {
  if (name == nullptr) return nullptr;
  for (uint32_t i = 0; i < objectEntryCount; ++i)
    if (std::strncmp(objectEntries[i].name, name, sizeof(objectEntries[i].name)) == 0) return &objectEntries[i];
  return nullptr;
}
