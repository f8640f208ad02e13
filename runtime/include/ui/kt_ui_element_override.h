// Element overrides from element packages (tint, texture, transform, colour adjustment), kept
// under the djb2 hash of the element's name for as long as the UI system lives.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_fixed_block_pool.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

struct KtUIElementOverride {
  enum Flag : uint16_t {
    kTint = 1u << 0,
    kTransform = 1u << 1,
    kSecondTransform = 1u << 2,  // the display-1 matrix of a game control
    kTexture = 1u << 3,
    kRenderTargetInput = 1u << 4,
    kGameTexture = 1u << 5,  // a texture a game control requested
    kColourAdjust = 1u << 6,
    kHandle = 1u << 7,  // a game control's draw handle
    kAlpha = 1u << 8,   // alpha scales the draw alpha; packages never set it, a node's fade does
    kControlTint = 1u << 9,  // the tint is a game control's colour, not the package's
  };
  uint32_t nameHash = 0;
  uint16_t flags = 0;
  uint8_t tint[4] = {0, 0, 0, 255};  // r, g, b, a
  KtMatrix4 transform;
  uint64_t textureGuid = 0;
  KtFixedString<64> renderTargetInput;
  float colourAdjust[4] = {0, 0, 0, 0};  // hue, saturation, value, 0
  uint32_t extraValue = 0;               // not set from packages
  float extraScale = 1.0f;
  float alpha = 1.0f;  // with kAlpha
  // Set by game controls only.
  KtMatrix4 secondTransform;
  const void* gameTexture = nullptr;
  const void* handle = nullptr;
};

class KtUIElementOverrideTable {
public:
  static constexpr uint32_t kPooledRecords = 700;

  // Records come from a pool of 700 in pool; further ones from pool itself.
  explicit KtUIElementOverrideTable(KtIAllocPool* pool);
  ~KtUIElementOverrideTable();
  KtUIElementOverrideTable(const KtUIElementOverrideTable&) = delete;
  KtUIElementOverrideTable& operator=(const KtUIElementOverrideTable&) = delete;

  // Stores the description under the name's hash, or updates the record already there (which
  // keeps its hash); the hash. When no record can be had, 12 is reported and nothing stored.
  uint32_t setOverride(const char* name, const KtUIElementOverride& description);
  // Writable: a fade sets the alpha of the record it names.
  KtUIElementOverride* findOverride(uint32_t nameHash);
  static uint32_t hashName(const char* name);
  uint32_t count() const { return m_records.count(); }

private:
  KtFixedBlockPool m_pool;
  KtHashMap<uint32_t, KtUIElementOverride*> m_records;
};
