// The network payload's envelope, checked against the bytes that are really there.
#include "logic/animation/kt_anim_morpheme_network.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

#include <cstring>

namespace {
// Copying the bytes allows an offset of any alignment; the word is read in the machine's own byte
// order. Nothing is checked here, so callers must first prove that offset + 4 lies inside the
// data.
uint32_t wordAt(const uint8_t* data, uint64_t offset) {
  uint32_t w = 0;
  std::memcpy(&w, data + offset, 4);
  return w;
}

// The offset just past the terminator of the text at offset; 0 when none lies before size.
uint64_t pastText(const uint8_t* data, uint64_t offset, uint64_t size) {
  // Without this test size - offset would wrap to a huge length and memchr would search past the
  // payload.
  if (offset >= size) return 0;
  const void* end = std::memchr(data + offset, 0, size - offset);
  return end == nullptr ? 0 : static_cast<uint64_t>(static_cast<const uint8_t*>(end) - data) + 1;
}
} // namespace

// Members are assigned only after the last check, so a failed read leaves the freshly reset
// payload. On success the pointers refer into data, which must outlive this object; only
// networkName is a copy.
KtErrorCode KtMorphemeNetworkPayload::read(const uint8_t* data, uint32_t size) {
  *this = KtMorphemeNetworkPayload{};
  KT_FAIL_IF(data == nullptr || size < 4, KtErr::kInvalid, "morpheme network: a payload of %u bytes", size);
  // Held in 64 bits so that h + 12 cannot wrap: 0xFFFFFFFC + 12 stays larger than any 32-bit size
  // and is refused.
  const uint64_t h = wordAt(data, 0);
  KT_FAIL_IF(h + 12 > size, KtErr::kInvalid, "morpheme network: header at %llu past the %u-byte payload",
             static_cast<unsigned long long>(h), size);
  const uint32_t n = wordAt(data, h + 4);
  const uint32_t s = wordAt(data, h + 8);
  const uint64_t records = h + 12;
  KT_FAIL_IF(records + 8ull * n > size, KtErr::kInvalid, "morpheme network: %u animation records past the payload", n);
  uint64_t at = records + 8ull * n;
  const uint64_t namesAt = at;
  for (uint32_t i = 0; i < n; ++i) {
    at = pastText(data, at, size);
    KT_FAIL_IF(at == 0, KtErr::kInvalid, "morpheme network: animation name %u runs past the payload", i);
  }
  const uint64_t nameAt = at;
  at = pastText(data, at, size);
  KT_FAIL_IF(at == 0, KtErr::kInvalid, "morpheme network: the network name runs past the payload");
  // the bundle starts at the next 128-byte address after the name's terminator
  const uintptr_t terminator = reinterpret_cast<uintptr_t>(data) + at - 1;
  // The address is aligned, not the offset, so the padding depends on where data lies. A
  // terminator at 0x107F puts the bundle at 0x1080, while one at 0x1080 puts it at 0x1100.
  const uint64_t bundleAt = ((terminator + 128) & ~uintptr_t{127}) - reinterpret_cast<uintptr_t>(data);
  KT_FAIL_IF(bundleAt + s > size, KtErr::kInvalid, "morpheme network: a %u-byte bundle at %llu past the %u-byte payload",
             s, static_cast<unsigned long long>(bundleAt), size);
  animationCount = n;
  guidRecords = data + records;
  firstName = reinterpret_cast<const char*>(data + namesAt);
  (void)KtString::copyBounded(networkName, reinterpret_cast<const char*>(data + nameAt), sizeof(networkName));
  bundle = data + bundleAt;
  bundleSize = s;
  return 0;
}

KtAssetGuid KtMorphemeNetworkPayload::getGuid(uint32_t index) const {
  if (index >= animationCount) return KtAssetGuid{};
  return KtAssetGuid{wordAt(guidRecords, 8ull * index), wordAt(guidRecords, 8ull * index + 4)};
}

const char* KtMorphemeNetworkPayload::getAnimationName(uint32_t index) const {
  if (index >= animationCount) return nullptr;
  const char* name = firstName;
  // Names have no offset table, so each call walks from the first name and costs more as index
  // grows.
  for (uint32_t i = 0; i < index; ++i) name += std::strlen(name) + 1;  // read checked every terminator
  return name;
}
