// The particle records, the emitters' block tables and the bodies of the particle stages (Kill,
// Sim, New, Vis, Fill) as plain functions: the jobs call them, and so do tests and benchmarks.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <atomic>
#include <cstdint>

struct KtRnAdvancedEmitterDef;
struct KtRnParticleVectorCurve;
struct KtRnParticleEmitterInstance;
struct KtRnSimpleEmitterDef;
struct KtRnTechniqueSnapshot;

// 32 bytes: age in 1/65535 of the life (65535 dead) in the low half of ageWord, the random byte
// in bits 16 to 23.
struct KtRnSimpleParticle {
  float position[3];
  uint32_t ageWord;
  float velocity[3];
  uint32_t last;
};
static_assert(sizeof(KtRnSimpleParticle) == 32, "the simple particle");

// 48 bytes: dead once age reaches 1.
struct KtRnAdvancedParticle {
  float position[3];
  float age;
  float velocity[3];
  float ageRate;
  float angle;
  float spin;
  float u;
  uint32_t last;
};
static_assert(sizeof(KtRnAdvancedParticle) == 48, "the advanced particle");

inline constexpr uint32_t kRnParticlesPerBlock = 16;
inline constexpr uint32_t kRnMaxBlocksPerEmitter = 64;
inline constexpr uint16_t kRnSimpleDead = 0xFFFF;

// An emitter's particles: every block but the last holds 16.
struct KtRnParticleBlockTable {
  uint32_t blockCount = 0;
  uint32_t lastCount = 0;
  uint8_t* blocks[kRnMaxBlocksPerEmitter] = {};

  uint32_t particleCount() const { return blockCount == 0 ? 0 : (blockCount - 1) * kRnParticlesPerBlock + lastCount; }
  uint8_t* at(uint32_t index, uint32_t stride) const {
    return blocks[index / kRnParticlesPerBlock] + (index % kRnParticlesPerBlock) * stride;
  }
};

// Kill: moves live particles from the tail over dead ones; answers how many leave the end.
uint32_t ktRnCompactSimple(KtRnParticleBlockTable& table);
uint32_t ktRnCompactAdvanced(KtRnParticleBlockTable& table);

// Sim: one step of dt for every particle of the table.
struct KtRnParticleSimContext {
  KtVector4 accelerationBase;
  KtVector4 attractor;  // world space unless the emitter works in local space
  float strength = 0.0f;
  float dt = 0.0f;
  float lifetime = 0.0f, minusVariance = 0.0f, twoVariance = 0.0f;
  const KtRnAdvancedEmitterDef* advanced = nullptr;

  static void initSimple(KtRnParticleSimContext& c, const KtRnParticleEmitterInstance& e, const KtRnSimpleEmitterDef& d,
                         float dt);
  static void initAdvanced(KtRnParticleSimContext& c, const KtRnParticleEmitterInstance& e,
                           const KtRnAdvancedEmitterDef& d, float dt);
  static void stepSimpleParticles(const KtRnParticleBlockTable& table, const KtRnParticleSimContext& c);
  static void stepAdvancedParticle(const KtRnParticleSimContext& c, KtRnAdvancedParticle& p);
};

// New: the two generators of the birth stage.
uint32_t ktRnXorshift(uint32_t state);
inline uint32_t ktRnLcg(uint32_t state) { return state * 214013u + 2531011u; }

// What one emitter's births need: its matrices, motion and generators.
struct KtRnParticleBirthContext {
  KtMatrix4 effect;   // the instance's transform
  KtVector4 emitterVelocity;  // the emitter's displacement over the last step per second, world space
  float dt = 0.0f;
  bool localSpace = false;
  uint32_t state = 0;  // xorshift: the random table
  uint32_t lcg = 0;    // the simple particles' random byte
  float table[32] = {};
  uint32_t read = 0;

  void refill();
  float next() { return table[read++ & 31u]; }
  // A point of the advanced emitter's shape (1 to 5) in emitter space for mode.
  static KtVector4 shapePoint(int32_t shape, int32_t mode, const float d[3], float u0, float u1, float u2);
  void bornSimple(const KtRnSimpleEmitterDef& d, KtRnSimpleParticle& p);
  void bornAdvanced(const KtRnAdvancedEmitterDef& d, KtRnAdvancedParticle& p);
};

// Vis: sort entries of the visible particles, ordered far to near.
struct KtRnParticleSortEntry {
  uint32_t key;    // the bits of |view-space depth|
  uint32_t index;  // the particle's index in its emitter
  // By key, largest first: introsort down to 16-entry ranges, then insertion; partitions counts
  // the partition passes (tests).
  static void sort(KtRnParticleSortEntry* first, KtRnParticleSortEntry* last, uint32_t* partitions = nullptr);
};

// A lock-free bump buffer {capacity, base, used}: null when the reservation would pass the end.
struct KtRnBumpBuffer {
  uint8_t* base = nullptr;
  uint32_t capacity = 0;
  std::atomic<uint32_t>* used = nullptr;
  void* take(uint32_t bytes) const;
};

// A view as the Vis stage sees it.
struct KtRnParticleViewContext {
  KtMatrix4 view;
  KtVector4 planes[6];  // world space, (a, b, c, d): inside when a x + b y + c z + d > -radius
  uint32_t layerMask = 0;
  uint32_t techniqueBits = 0;
  uint32_t splitValue = 1;
  uint32_t viewIndex = 0;
  KtRnBumpBuffer records, commandLists;
  struct KtRnDrawItemList* const* sinks = nullptr;  // the view's draw lists that take particles
  const uint32_t* sinkModes = nullptr;
  uint32_t sinkCount = 0;
};

// One visible emitter in one view: what Fill draws, then the visible indices far to near.
struct alignas(16) KtRnParticleDrawRecord {
  KtMatrix4 view;
  KtMatrix4 effect;  // the emitter's world matrix, for local-space particles
  const KtRnParticleEmitterInstance* emitter = nullptr;
  const void* definition = nullptr;
  uint8_t* commandList = nullptr;  // 64 bytes that Fill writes
  uint32_t commandSize = 0;
  uint32_t visible = 0;
  uint32_t advanced = 0;
  uint32_t cost = 0;  // particles to fill
  uint32_t order = 0;  // view and emitter: Fill's order whatever order the Vis jobs finished in
  uint8_t* vertices = nullptr;  // reserved for Fill, null until then
  uint16_t* indexOut = nullptr;
  uint32_t vertexOffset = 0, firstIndex = 0;
  KtRnParticleBlockTable blocks;
  uint16_t* indices() { return reinterpret_cast<uint16_t*>(this + 1); }
  const uint16_t* indices() const { return reinterpret_cast<const uint16_t*>(this + 1); }
};

inline constexpr uint32_t kRnEmitterCommandListSize = 64;

// Appends the draw records of one view for the emitters given; 12 when a buffer filled (the
// records written stay valid). Records are appended to out (capacity outCapacity, counted by
// outUsed) for Fill.
struct KtRnParticleVisEntry {
  const KtRnParticleEmitterInstance* emitter;
  const void* definition;
  uint32_t advanced;
  uint8_t priority;
  uint32_t order;  // the emitter's place in the frame's draw lists
};
struct KtRnParticleRecordList {
  KtRnParticleDrawRecord** records = nullptr;
  uint32_t capacity = 0;
  std::atomic<uint32_t>* used = nullptr;
};
uint32_t ktRnParticleVisibility(const KtRnParticleViewContext& view, const KtRnParticleVisEntry* entries,
                                uint32_t count, const KtRnParticleRecordList& out, void* scratch,
                                uint32_t scratchSize);
struct KtRnParticleEmitterInstance;
// The Vis stage's particle tests over one view.
struct KtRnParticleVisContext {
  // The particle test of one particle: 1 when inside every plane; key gets |view z|.
  static uint32_t testSimpleParticle(const KtRnParticleViewContext& view, const KtRnSimpleEmitterDef& d,
                                     const KtMatrix4& world, const KtRnSimpleParticle& p, uint32_t* key);
  static uint32_t testAdvancedParticle(const KtRnParticleViewContext& view, const KtRnAdvancedEmitterDef& d,
                                       const KtMatrix4& world, const KtRnAdvancedParticle& p, uint32_t* key);
  // The test over every particle of the emitter; the visible ones' sort entries (at most capacity)
  // are written to out; how many.
  static uint32_t collectSimple(const KtRnParticleViewContext& view, const KtRnSimpleEmitterDef& d,
                                const KtRnParticleEmitterInstance& e, KtRnParticleSortEntry* out, uint32_t capacity);
  static uint32_t collectAdvanced(const KtRnParticleViewContext& view, const KtRnAdvancedEmitterDef& d,
                                  const KtRnParticleEmitterInstance& e, KtRnParticleSortEntry* out, uint32_t capacity);
};

// The mapped buffers Fill writes quads into; vertex and index are GPU buffer handles.
struct KtRnParticleFillContext {
  KtRnBumpBuffer indexData, vertexData;
  const void* indexBuffer = nullptr;
  const void* vertexBuffer = nullptr;
};
// Room for the record's indices and vertices; 12 (the record not drawn) when either buffer is full.
uint32_t ktRnParticleReserve(const KtRnParticleFillContext& fill, KtRnParticleDrawRecord& record);
// Writes the record's quads and its command list, reserving first when that was not done; 12
// (nothing drawn) when either buffer is full.
uint32_t ktRnParticleFill(const KtRnParticleFillContext& fill, KtRnParticleDrawRecord& record);
// The colour curve at age t (hue, saturation, lightness; no knots: white) and its conversion.
void ktRnParticleVectorCurveEvaluate(const KtRnParticleVectorCurve& curve, float t, float out[4]);
void ktRnParticleHslToRgb(float h, float s, float l, float out[4]);
