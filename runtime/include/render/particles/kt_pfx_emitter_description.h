// Emitter descriptions of particle effects, simple and advanced: numbered settings, a flag word,
// the texture resource with its frames, and (advanced) behaviour entries and a gradient. Plain
// records: a zero-filled description is a valid empty one.
#pragma once

#include "render/particles/kt_rn_texture_info.h"

#include <cstdint>
#include <cstring>

class KtRnResource;

// One setting of 16 bytes: a float, an unsigned, up to four float lanes or a two-word record.
struct KtPfxSetting {
  uint32_t words[4];

  float getFloat(uint32_t lane = 0) const {
    float out;
    std::memcpy(&out, &words[lane], sizeof(out));
    return out;
  }
  void setFloat(float value, uint32_t lane = 0) { std::memcpy(&words[lane], &value, sizeof(value)); }
};

// The knot curve of a behaviour entry: at most five knots and a curve parameter.
struct KtPfxKnotCurve {
  static constexpr uint32_t kMaxKnots = 5;
  float positions[kMaxKnots];
  float values[kMaxKnots];
  uint32_t count;
  float parameter;

  // Copies count knots (at most five).
  void build(const float* knotPositions, const float* knotValues, uint32_t knotCount, float curveParameter);
};

struct alignas(16) KtPfxBehaviourEntry {
  float a;
  float b;
  float weight;
  float scaledValue;
  KtPfxKnotCurve curve;
};

struct KtPfxGradientPoint {
  float a;
  float b;
  uint32_t id;
};

struct KtPfxGradientRecord {
  static constexpr uint32_t kPointCount = 5;
  uint32_t header0;
  uint32_t header1;
  uint64_t header2;  // widened
  uint32_t header3;
  uint32_t header4;
  uint64_t header5;  // widened
  float channelWeights[3];
  float channelValues[3];
  KtPfxGradientPoint points[kPointCount];  // written by the gradient builder
  uint32_t parameters[3];
};

// The texture an emitter draws with: a user of it is held while the description refers to it.
struct KtPfxResourceReference {
  static constexpr uint16_t kUnsetIndex = 0xFFFF;
  KtRnResource* resource;
  uint64_t resourceId;
  uint16_t index;
  uint32_t frameCount;
  KtRnTextureFrame frames[KtRnTextureInfo::kMaxFrames];
};

struct KtPfxEmitterFlags {
  static constexpr uint32_t kBit0 = 1u << 0;
  static constexpr uint32_t kBit1 = 1u << 1;
};

struct alignas(16) KtPfxSimpleEmitterDescription {
  static constexpr uint32_t kSettingCount = 26;
  KtPfxSetting settings[kSettingCount];
  uint32_t flags;
  KtPfxResourceReference resource;
};

struct alignas(16) KtPfxAdvancedEmitterDescription {
  static constexpr uint32_t kSettingCount = 46;
  KtPfxSetting settings[kSettingCount];
  uint32_t flags;
  KtPfxResourceReference resource;
  KtPfxBehaviourEntry* behaviours;  // not owned by the description
  uint32_t behaviourCount;
  uint32_t behaviourCapacity;
  KtPfxGradientRecord gradient;
};
