// The shadow maps' settings (up to four: spots first, then cascades) and the descriptor set the
// shadow system derives from them, which the pipeline scripts and the shaders' set-up read.
#pragma once

#include "base/core/kt_string_ref.h"

#include <cstdint>

struct KtSceneSettings;

using KtShadowName = KtFixedString<32>;

// Sixteen words; floats are stored in their words.
struct KtShadowMapSettings {
  enum Kind : uint32_t { kNone = 0, kCascade = 1, kSpot = 2 };
  enum MapKind : uint32_t { kDepth = 0, kLinearSquared = 1, kLinear = 2 };
  uint32_t kind = kNone;
  uint32_t mapKind = kDepth;
  uint32_t preFilter = 0;  // 1: separable Gaussian
  uint32_t precision = 1;  // depth format level 0 to 2
  uint32_t width = 1024;
  uint32_t height = 1024;
  float bias = 0.0001f;
  float biasFactor = 1.25f;
  float parameters[6] = {};  // [0] the cascade's size
  uint32_t renderState = 0;  // the last word of the map's device render state
  uint32_t reserved = 0;
};
static_assert(sizeof(KtShadowMapSettings) == 64);

struct KtShadowSettings {
  KtShadowMapSettings maps[4];
  uint32_t word = 1;
  uint8_t packed = 0;  // copied into the descriptor set
  uint8_t mask = 0;    // the screen-space shadow mask, honoured only with a cascade
  // Depth maps: bias 0.00025, factor 1.2; spot entries then 0.0025 and 1.25.
  void applyBiasDefaults();
  // The maps a scene-settings record asks for: its 8-byte items are spot shadows, its 28-byte
  // items cascades (after the spots, four maps in all), its list flag the shadow mask. An item
  // is {u16 width, u16 height, u8 map kind, u8 pre-filter, u8 precision, u8 0}; a cascade adds
  // its size (f32, word 8) and word 9 (u32). A size of 0 keeps the default.
  static KtShadowSettings fromScene(const KtSceneSettings& scene);
};

// The intermediates a pre-filter blurs through: "shadowInterm" + a running number.
struct KtShadowIntermediateTarget {
  KtShadowName name;
  KtShadowName second;
  uint32_t zero = 0;
  uint32_t format = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct KtShadowDescriptor {
  KtShadowName mapName;
  KtShadowName samplerName;          // emptied when the map is pre-filtered
  KtShadowName mapKindName;          // "shadow", "shadowLinLinSqr", "shadowLin"
  KtShadowName preFilSamplerName;    // "s_" + map name when pre-filtered
  uint16_t preFilterFlags = 0;       // 257 when pre-filtered
  uint32_t preFilterFormat = 0;
  uint32_t preFilterWidth = 0;
  uint32_t preFilterHeight = 0;
  uint32_t preFilterMode = 0;        // forced to 0 for depth maps
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;               // the device's format code
  const char* formatName = "";       // its name in the pipeline scripts
  uint8_t isDepth = 0;
  uint8_t enabled = 0;
  uint32_t kind = 0;                 // the settings' kind, kept for binding
};

struct KtShadowDescriptorSet {
  static constexpr uint32_t kMaxIntermediates = 16;
  KtShadowDescriptor maps[4];
  uint32_t cascadeCount = 0;
  uint8_t packed = 0;
  uint8_t maskEnabled = 0;
  uint8_t anyPreFiltered = 0;
  KtShadowName maskName;
  KtShadowName maskSamplerName;
  KtShadowIntermediateTarget intermediates[kMaxIntermediates];
  uint32_t intermediateCount = 0;
};

// The format codes the shadow maps use, as the pipeline scripts name them.
namespace KtShadowFormat {
inline constexpr uint32_t kR8G8B8A8 = 0x2000;
inline constexpr uint32_t kR32G32B32A32Float = 0x2002;
inline constexpr uint32_t kD24 = 0x3000;
inline constexpr uint32_t kD16Compare = 0x1003002;
inline constexpr uint32_t kD24Compare = 0x1003003;
} // namespace KtShadowFormat
