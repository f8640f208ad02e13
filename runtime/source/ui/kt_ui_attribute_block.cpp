// The attribute block: one allocation, entries walked until the last-entry bit.
#include "ui/kt_ui_attribute_block.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_control.h"

#include <cstring>

namespace KtUIAttributeBlock {
namespace {
// An entry is a 4-byte key, a 4-byte word with the kind and the last-entry bit, then the value.
// The block itself opens with its total size in 4 bytes.
constexpr uint32_t kEntryHeader = 8;

struct KindRow {
  uint32_t code;
  uint32_t size;
};
// Indexed by kind.
constexpr KindRow kKinds[kOtherKind] = {
    {ktUITypeCode("si08"), 1}, {ktUITypeCode("ui08"), 1}, {ktUITypeCode("si16"), 2},  {ktUITypeCode("ui16"), 2}, {ktUITypeCode("si32"), 4},
    {ktUITypeCode("ui32"), 4}, {ktUITypeCode("si64"), 8}, {ktUITypeCode("ui64"), 8},  {ktUITypeCode("bool"), 1}, {ktUITypeCode("fp32"), 4},
    {ktUITypeCode("fp64"), 8}, {ktUITypeCode("rgba"), 4}, {ktUITypeCode("vec3"), 16}, {ktUITypeCode("vec4"), 16}, {ktUITypeCode("mat4"), 64},
    {ktUITypeCode("quat"), 16}, {ktUITypeCode("shnm"), 16}};

// Entries are packed without padding, so a word may lie at an unaligned address and is copied
// instead of read through a pointer.
uint32_t load32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}
void store32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof(value)); }
} // namespace

// An unknown code becomes kOtherKind, which has size 0: its entry is a header with no value.
uint32_t kindOf(uint32_t typeCode) {
  for (uint32_t kind = 0; kind < kOtherKind; ++kind)
    if (kKinds[kind].code == typeCode) return kind;
  return kOtherKind;
}

uint32_t sizeOf(uint32_t kind) { return kind < kOtherKind ? kKinds[kind].size : 0; }

uint32_t kindOfEntry(const uint8_t* entry) { return (load32(entry + 4) >> kKindShift) & 0xFF; }

// Lays out the entries and leaves their values unset until write. A ui32 and a bool take 4 + 12 +
// 9 = 25 bytes, with the second entry at offset 16. A count of 0 gives a block holding just its
// size.
KtErrorCode build(uint8_t*& block, KtIUIServices* provider, const uint32_t* keys, const uint8_t* kinds, uint32_t count) {
  // Summed in 64 bits so that too many entries are refused below instead of wrapping to a small
  // size.
  uint64_t size = 4;
  for (uint32_t i = 0; i < count; ++i) size += kEntryHeader + sizeOf(kinds[i]);
  KT_FAIL_IF(size > 0xFFFFFFFFu, KtErr::kInvalid, "UI attributes: %u entries do not fit one block", count);
  KtIAllocPool* pool = provider->getUIPool();
  // The new block first: a refusal leaves the old one in place.
  auto* made = static_cast<uint8_t*>(pool->allocateAligned(static_cast<uint32_t>(size), 1));
  KT_FAIL_IF(made == nullptr, KtErr::kNoMemory, "UI attributes: no block of %u bytes", uint32_t(size));
  release(block, provider);
  store32(made, static_cast<uint32_t>(size));
  uint8_t* entry = made + 4;
  for (uint32_t i = 0; i < count; ++i) {
    store32(entry, keys[i]);
    store32(entry + 4, uint32_t(kinds[i]) << kKindShift | (i + 1 == count ? kLastEntry : 0));
    entry += kEntryHeader + sizeOf(kinds[i]);
  }
  block = made;
  return 0;
}

void release(uint8_t*& block, KtIUIServices* provider) {
  if (block != nullptr) (void)provider->getUIPool()->deallocate(block);  // the pool's own report stands
  // Clearing the caller's pointer makes a second release do nothing.
  block = nullptr;
}

// Returns the first entry with the key, pointing into the block, so the result is valid only until
// the next build or release.
uint8_t* find(uint8_t* block, uint32_t key) {
  if (block == nullptr) return nullptr;
  const uint32_t total = load32(block);
  uint8_t* entry = block + 4;
  // Walking stays inside the block's own size as well as stopping at the last entry.
  while (entry + kEntryHeader <= block + total) {
    if (load32(entry) == key) return entry;
    if ((load32(entry + 4) & kLastEntry) != 0) return nullptr;
    entry += kEntryHeader + sizeOf(kindOfEntry(entry));
  }
  return nullptr;
}

// The entry's kind decides how much is copied, so the source must have that many bytes: a vec3
// needs 16, not 12.
void write(uint8_t* entry, const void* source) {
  if (const uint32_t size = sizeOf(kindOfEntry(entry))) std::memcpy(entry + kEntryHeader, source, size);
}

void read(const uint8_t* entry, void* destination) {
  if (const uint32_t size = sizeOf(kindOfEntry(entry))) std::memcpy(destination, entry + kEntryHeader, size);
}

// A missing key and an entry of another kind, even si32, fail alike and leave out untouched.
KtErrorCode readU32(uint8_t* block, uint32_t key, uint32_t& out) {
  static const uint32_t kU32 = kindOf(ktUITypeCode("ui32"));
  const uint8_t* entry = find(block, key);
  if (entry == nullptr || kindOfEntry(entry) != kU32) return KtError::setLast(KtErr::kInvalid);
  read(entry, &out);
  return 0;
}
} // namespace KtUIAttributeBlock
