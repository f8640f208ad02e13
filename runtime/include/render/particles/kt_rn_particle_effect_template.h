// What every instance of one effect shares: its emitter definitions filled from a particle pack,
// the scalar curves they refer to and the emitters' order; counted by the instances bound to it.
#pragma once

#include "base/math/kt_xy_curve.h"
#include "render/particles/kt_rn_particle_pack_format.h"

#include <cstdint>

class KtIAllocPool;
class KtRnMaterialResource;
struct KtRnParticleEffectDesc;
struct KtRnMaterialParameterBlock;

// A scalar curve over a particle's life, with its random spreads and blend.
struct KtRnParticleScalarCurve {
  KtXYCurveData knots;  // xScale is the curve's length
  float absoluteSpread = 0.0f;
  float relativeSpread = 0.0f;
  float oneMinusX = 1.0f;
  float blendValue = 0.0f;  // (1 - x) * y

  // Its knots from a record (count past 5 taken as 0).
  void build(const float* times, const float* values, uint32_t count, float length);
  // The value at age t for a particle's random number u in [0, 1].
  float evaluate(float t, float u) const;
};

struct KtRnParticleVectorCurve {
  KtXYCurveData knots[3];  // one per component, the same times
  float absoluteSpread[4] = {};
  float relativeSpread[4] = {};
  float oneMinusX[4] = {};
  float blendValue[4] = {};
};

// The layer bit and the program of each of at most ten techniques of the emitter's material.
struct KtRnTechniqueSnapshot {
  static constexpr uint32_t kMaxTechniques = 10;
  uint32_t techniqueBits = 0;
  uint32_t count = 0;
  uint32_t layerBits[kMaxTechniques] = {};
  const uint32_t* programs[kMaxTechniques] = {};
};

// The techniques of a material's type: each one's layer bit and the material's program for it.
void ktRnSnapshotTechniques(KtRnTechniqueSnapshot& out, const KtRnMaterialParameterBlock* block);

struct KtRnSimpleEmitterDef {
  KtRnMaterialResource* material = nullptr;  // null: never drawn
  const KtRnMaterialParameterBlock* parameters = nullptr;
  KtRnSimpleEmitterDesc record{};  // the pack's values; fadeStart and fadeEnd held squared
  KtRnTechniqueSnapshot techniques;
};

struct KtRnAdvancedEmitterDef {
  KtRnMaterialResource* material = nullptr;
  const KtRnMaterialParameterBlock* parameters = nullptr;
  KtRnAdvancedEmitterDesc record{};  // as the simple one; slots of kind 1 index the range below
  KtRnParticleVectorCurve vectorCurve;
  KtRnTechniqueSnapshot techniques;
  KtRnParticleScalarCurve* curvesBegin = nullptr;
  KtRnParticleScalarCurve* curvesEnd = nullptr;
  uint32_t curveCount = 0;

  // The value of a slot at age t with random number u: kind 0 its constant, kind 1 its curve,
  // any other kind (or a curve index past the range) 0.
  float evaluateSlot(uint32_t slot, float t, float u) const;
};

class KtRnParticleEffectTemplate;
using KtRnTemplateRelease = void (*)(void* owner, KtRnParticleEffectTemplate* effect);

class KtRnParticleEffectTemplate {
public:
  // Arrays for simpleCount, advancedCount and curveCount from allocator, zero-filled; check isSized.
  KtRnParticleEffectTemplate(KtIAllocPool* allocator, uint32_t simpleCount, uint32_t advancedCount,
                             uint32_t curveCount);
  ~KtRnParticleEffectTemplate();
  KtRnParticleEffectTemplate(const KtRnParticleEffectTemplate&) = delete;
  KtRnParticleEffectTemplate& operator=(const KtRnParticleEffectTemplate&) = delete;

  bool isSized() const { return m_sized; }
  void addUser() { ++m_users; }
  // The release callback runs when the count falls from 1 to 0.
  void removeUser();
  uint32_t getUserCount() const { return m_users; }
  void setRelease(KtRnTemplateRelease release, void* owner) {
    m_release = release;
    m_owner = owner;
  }
  // Drops the user each definition holds on its material and clears the definitions.
  void unbindResources();

  uint32_t key = 0;
  const KtRnParticleEffectDesc* source = nullptr;  // the pack entry it was built from
  uint32_t looping = 0;
  uint32_t curveCounter = 0;  // curve slots taken by the advanced definitions so far

  uint32_t simpleCount() const { return m_simpleCount; }
  uint32_t advancedCount() const { return m_advancedCount; }
  uint32_t emitterCount() const { return m_simpleCount + m_advancedCount; }
  uint32_t curveCapacity() const { return m_curveCount; }
  KtRnSimpleEmitterDef* simple() { return m_simple; }
  KtRnAdvancedEmitterDef* advanced() { return m_advanced; }
  KtRnParticleScalarCurve* curves() { return m_curves; }
  uint32_t* order() { return m_order; }

private:
  KtIAllocPool* m_allocator;
  uint32_t m_users = 0;
  KtRnTemplateRelease m_release = nullptr;
  void* m_owner = nullptr;
  uint32_t m_simpleCount, m_advancedCount, m_curveCount;
  KtRnSimpleEmitterDef* m_simple = nullptr;
  KtRnAdvancedEmitterDef* m_advanced = nullptr;
  KtRnParticleScalarCurve* m_curves = nullptr;
  uint32_t* m_order = nullptr;
  bool m_sized = false;
};
