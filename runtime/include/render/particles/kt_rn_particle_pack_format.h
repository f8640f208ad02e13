// The byte layout of particle packs ("PK" resources): header, emitter and curve records, shared
// by the loader and the tools that write packs. Little-endian, every record 4-byte aligned.
#pragma once

#include <cstdint>

struct KtRnParticlePackHeader {
  uint32_t word0;  // not read
  uint32_t materialCount;
  uint32_t simpleEmitterCount;
  uint32_t advancedEmitterCount;
  uint32_t curveCount;
  uint32_t effectCount;
  uint32_t simpleRecordSize;
  uint32_t advancedRecordSize;
  uint32_t dataSize;
  uint32_t materialTableOffset;
  uint32_t simpleEmitterOffset;
  uint32_t advancedEmitterOffset;
  uint32_t curveOffset;
  uint32_t effectOffset;
  uint32_t dataOffset;
  uint32_t emitterListWords;  // sum over the effects of simple + advanced emitters
};
static_assert(sizeof(KtRnParticlePackHeader) == 64, "sixteen words");

// The ids of the particle materials ("materials/particle_materials.pack"), type then material for
// the simple and the advanced vertex: the renderer makes them before the sample particle pack,
// which names its materials by them.
inline constexpr uint64_t kRnParticleMaterialFirstId = 0x504B000000000000ull;

// {kind, payload}: kind 0 a constant (payload its float bits), 1 the emitter's curve payload.
struct KtRnParticleValueSlot {
  enum : uint32_t { kConstant = 0, kCurve = 1 };
  uint32_t kind;
  uint32_t payload;
};

// One scalar curve of an advanced emitter.
struct KtRnParticleCurveDesc {
  float relativeSpread;
  float absoluteSpread;
  float blend;  // x: the curve holds 1 - x
  float value;  // y: the curve holds (1 - x) * y
  float knotValues[5];
  float knotTimes[5];
  float length;
  uint32_t knotCount;
};
static_assert(sizeof(KtRnParticleCurveDesc) == 64, "the curve record");

// The advanced emitter's three-component curve, laid out as the scalar one per component.
struct KtRnParticleVectorCurveDesc {
  float relativeSpread[3];
  float absoluteSpread[3];
  float blend[3];
  float value[3];
  float knotValues[5][3];
  float knotTimes[5];
  float length;
  uint32_t knotCount;
};
static_assert(sizeof(KtRnParticleVectorCurveDesc) == 0x88, "the advanced record's first 136 bytes");

// Flag bits of both record kinds.
enum : uint32_t { kRnEmitterLocalSpace = 1u << 0, kRnEmitterScreenLayer = 1u << 1 };

struct KtRnSimpleEmitterDesc {
  uint32_t materialIndex;
  uint32_t unused;
  uint32_t orientationOption;
  uint32_t orientationMode;
  uint32_t splitMask;
  uint32_t flags;
  float particleSize;  // parameter 33
  float inheritVelocity;
  float stretch;
  float initialSpeed;   // 18
  float speedVariance;  // 19, relative
  float divergence;     // 5
  float duration;
  float startTime;
  float lifetime;          // 22
  float lifetimeVariance;  // 23, absolute
  float position[3];
  float rotation[3];
  float axis0[3];
  float axis1[3];
  float attractor[3];
  float attractorStrength;
  float spawnRate;  // 34
  float gravity;
  float fadeStart;
  float fadeEnd;
};
static_assert(sizeof(KtRnSimpleEmitterDesc) == 144, "the simple record");

struct KtRnAdvancedEmitterDesc {
  enum : uint32_t { kOpacity, kWidth, kHeight, kGravity, kAccelerationX, kVelocityDamping, kSpinDamping, kSlotCount };
  KtRnParticleVectorCurveDesc vectorCurve;
  KtRnParticleValueSlot slots[kSlotCount];
  uint32_t materialIndex;
  uint32_t unused;
  uint32_t orientationOption;
  uint32_t orientationMode;
  uint32_t curveRecordCount;
  uint32_t firstCurveRecord;
  int32_t shape;      // parameter 9
  int32_t shapeMode;  // 8
  uint32_t splitMask;
  uint32_t flags;
  uint32_t pair[2];
  float inheritVelocity;
  float stretch;
  float initialSpeed;
  float speedVariance;
  float divergenceX;  // 6
  float divergenceY;  // 7
  float divergenceXMin;
  float divergenceYMin;
  float angularSpeed;
  float angularSpeedVariance;
  float angle;
  float angleVariance;
  float duration;  // 12
  float startTime;
  float lifetime;
  float lifetimeVariance;  // relative
  float position[3];
  float rotation[3];
  float axis0[3];
  float axis1[3];
  float attractor[3];
  float attractorStrength;
  float spawnRate;
  float shapeSize[3];  // D0 (11), D1 (14), D2 (10)
  float fadeStart;
  float fadeEnd;
};
static_assert(sizeof(KtRnAdvancedEmitterDesc) == 392, "the advanced record");

// Effect entries: these six words, then s simple and a advanced record indices, then s + a
// order words.
struct KtRnParticleEffectEntryHead {
  uint32_t id;
  uint32_t nameOffset;
  uint32_t simpleCount;
  uint32_t advancedCount;
  uint32_t curveCount;
  uint32_t looping;
};
static_assert(sizeof(KtRnParticleEffectEntryHead) == 24, "an effect without emitters");

// The two-character kind code, P in the low byte.
inline constexpr uint16_t kRnParticlePackCode = 0x4B50;
