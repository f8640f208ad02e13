// The scene-settings platform table, read in place with every offset checked against the size.
#include "world/render/kt_scene_settings_reader.h"

#include "base/core/kt_log.h"
#include "base/io/kt_unaligned.h"
#include "render/kt_render_scene_settings.h"

#include <cstring>

namespace {

// True when [offset, offset + length) lies inside size.
bool inside(uint32_t offset, uint32_t length, uint32_t size) {
  // Comparing offset first keeps size - offset from wrapping, and no sum is formed that could
  // overflow. With size 100 and offset 96, length 4 passes and 5 fails.
  return offset <= size && length <= size - offset;
}

// The entry whose NUL-terminated name (within its 16 bytes) is platform.
bool entryNamed(const uint8_t* data, uint32_t size, uint32_t offset, const char* platform) {
  // An entry is 28 bytes: the 16-byte name, then three 4-byte offsets.
  if (!inside(offset, 28, size)) return false;
  const char* name = reinterpret_cast<const char*>(data + offset);
  // strnlen proves a NUL within the field before strcmp runs; a name filling all 16 bytes never
  // matches.
  return strnlen(name, 16) < 16 && std::strcmp(name, platform) == 0;
}
} // namespace

// Resets out first and fills it only after the last check, so a failed read leaves the defaults.
// Offsets count from the start of bytes.
KtErrorCode KtSceneSettingsReader::read(const void* bytes, uint32_t size, const char* platform, KtSceneSettings& out) {
  out = KtSceneSettings{};
  const auto* data = static_cast<const uint8_t*>(bytes);
  // Four entry offsets fill bytes 4 to 19 and the count is byte 20, hence at least 21 bytes and at
  // most 4 entries.
  KT_FAIL_IF(data == nullptr || size < 21, KtErr::kMalformed, "scene settings: %u bytes hold no platform table", size);
  uint32_t count = data[20];
  if (count > 4) count = 4;
  uint32_t entry = 0;
  bool found = false;
  for (uint32_t i = 0; i < count && !found; ++i) {
    entry = KtUnaligned::readU32(data + 4 + i * 4);
    found = entryNamed(data, size, entry, platform);
  }
  KT_FAIL_IF(!found, KtErr::kBadNumber, "scene settings: no entry for platform %s", platform);
  const uint32_t a = KtUnaligned::readU32(data + entry + 16);
  const uint32_t b = KtUnaligned::readU32(data + entry + 20);
  const uint32_t c = KtUnaligned::readU32(data + entry + 24);
  // The block at c holds a 2-byte list offset, a flag byte and the two item counts, 5 bytes in
  // all.
  KT_FAIL_IF(!inside(a, 2, size) || !inside(b, 3, size) || !inside(c, 5, size), KtErr::kMalformed,
             "scene settings: offsets %u, %u, %u outside %u bytes", a, b, c, size);
  uint16_t lists = 0;
  std::memcpy(&lists, data + c, 2);
  const uint32_t n8 = data[c + 3] < 8 ? data[c + 3] : 8;
  const uint32_t n28 = data[c + 4] < 8 ? data[c + 4] : 8;
  if (data[c + 3] > 8 || data[c + 4] > 8)
    KtLog::outputArgs("ENGINE", "scene settings: %u and %u items cut to %u and %u\n", data[c + 3], data[c + 4], n8, n28);
  // the 28-byte items follow all the 8-byte items the data declares, not only the kept ones
  const uint32_t at28 = lists + 8u * data[c + 3];
  // Only the kept items must fit. With lists at 100 and 10 declared 8-byte items, bytes 100 to 163
  // are checked and copied, while the 28-byte items start at 180.
  KT_FAIL_IF(!inside(lists, 8 * n8, size) || !inside(at28, 28 * n28, size), KtErr::kMalformed,
             "scene settings: item lists outside %u bytes", size);
  out.flags[0] = data[a] != 0;
  out.flags[1] = data[a + 1] != 0;
  out.flags[2] = data[b] != 0;
  out.flags[3] = data[b + 1] != 0;
  out.flags[4] = data[b + 2];
  out.flags[5] = data[c + 2] != 0;
  out.count8 = static_cast<uint8_t>(n8);
  out.count28 = static_cast<uint8_t>(n28);
  if (n8 > 0) std::memcpy(out.items8, data + lists, 8 * n8);
  if (n28 > 0) std::memcpy(out.items28, data + at28, 28 * n28);
  return 0;
}
