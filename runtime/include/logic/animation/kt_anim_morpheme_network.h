// The envelope of a morpheme network asset's payload ("MRNW"): a header at offset H with the
// animation count N and the runtime bundle's size S, N asset identifiers, N animation names, the
// network name, then the runtime bundle at the next 128-byte boundary after that name.
#pragma once

#include "base/core/kt_error.h"
#include "storage/asset/kt_asset_guid.h"

#include <cstdint>

struct KtMorphemeNetworkPayload {
  static constexpr uint32_t kNameCapacity = 128;

  uint32_t animationCount = 0;
  const uint8_t* guidRecords = nullptr;  // animationCount {low, high} word pairs
  const char* firstName = nullptr;       // animationCount names, each after the last's terminator
  char networkName[kNameCapacity] = {};  // cut to 127 characters
  const uint8_t* bundle = nullptr;
  uint32_t bundleSize = 0;

  // Reads the envelope of size bytes at data: the header, the records, every name and the
  // bundle must lie inside it; else 22 with a log line and nothing kept.
  [[nodiscard]] KtErrorCode read(const uint8_t* data, uint32_t size);
  KtAssetGuid getGuid(uint32_t index) const;
  // The name of animation index (walking the names); null past the count.
  const char* getAnimationName(uint32_t index) const;
};
