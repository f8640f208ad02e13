// Effect templates: their arrays, their users and the curves their definitions evaluate.
#include "render/particles/kt_rn_particle_effect_template.h"

#include "base/core/memory/kt_pool_new.h"
#include "render/resources/kt_rn_material_resources.h"

#include <cstring>
#include <new>

namespace {

// Allocates an effect template's four arrays from one pool, evaluates the curves of its emitter
// definitions and counts its users. Allocation can fail part way, so a maker checks isSized()
// before it fills the arrays. The last removeUser() passes the template to its release callback.
// The preview's callback calls unbindResources() and then deletes, because the destructor frees
// memory without giving back material users.
template <class T>
T* makeArray(KtIAllocPool* allocator, uint32_t count, bool& failed) {
  if (count == 0 || failed) return nullptr;
  void* block = allocator->allocateAligned(uint32_t(sizeof(T)) * count, 16);
  if (block == nullptr) {
    failed = true;
    return nullptr;
  }
  T* array = static_cast<T*>(block);
  for (uint32_t i = 0; i < count; ++i) new (array + i) T();
  return array;
}

} // namespace

// The techniques of the material's type: each one's layer bit and the material's program for it.
void ktRnSnapshotTechniques(KtRnTechniqueSnapshot& out, const KtRnMaterialParameterBlock* block) {
  // Leaves out as it was, so a caller reusing a snapshot must reset it first, as writeMaterial
  // does.
  if (block == nullptr || block->techniques == nullptr) return;
  const KtRnTechniqueSet& set = *block->techniques;
  out.techniqueBits = set.layerMask;
  // materials of more than ten techniques are not supported: the first ten are kept
  out.count = set.count < KtRnTechniqueSnapshot::kMaxTechniques ? set.count : KtRnTechniqueSnapshot::kMaxTechniques;
  for (uint32_t t = 0; t < out.count; ++t) {
    out.layerBits[t] = set.techniques[t].layerBit;
    out.programs[t] = t < block->techniqueCount && block->programs != nullptr ? block->programs[t] : nullptr;
  }
}

void KtRnParticleScalarCurve::build(const float* times, const float* values, uint32_t count, float length) {
  // Too many points give an empty curve, not a shortened one.
  KtXYCurve::buildSlopes(knots, times, values, count <= KtXYCurveData::kMaxPoints ? count : 0, length);
}

float KtRnParticleScalarCurve::evaluate(float t, float u) const {
  const float c = KtXYCurve::evaluate(knots, t);
  // The blend grows with t: c = 2, blendValue = 4, oneMinusX = 0.5 and t = 1 give w = 3.
  const float w = c + (blendValue - c) * t * oneMinusX;
  // u = 0.5 adds no spread; with w = 3, absoluteSpread 1 and relativeSpread 0.1, u = 0 gives 1.7
  // and u = 1 gives 4.3.
  return w + (2.0f * u - 1.0f) * (absoluteSpread + relativeSpread * w);
}

float KtRnAdvancedEmitterDef::evaluateSlot(uint32_t slot, float t, float u) const {
  const KtRnParticleValueSlot& s = record.slots[slot];
  if (s.kind == KtRnParticleValueSlot::kConstant) {
    float value;
    // The payload holds the float's bits, so a numeric conversion would give another value.
    std::memcpy(&value, &s.payload, 4);
    return value;
  }
  if (s.kind == KtRnParticleValueSlot::kCurve && s.payload < curveCount) return curvesBegin[s.payload].evaluate(t, u);
  return 0.0f;
}

KtRnParticleEffectTemplate::KtRnParticleEffectTemplate(KtIAllocPool* allocator, uint32_t simpleCount,
                                                       uint32_t advancedCount, uint32_t curveCount)
    : m_allocator(allocator), m_simpleCount(simpleCount), m_advancedCount(advancedCount), m_curveCount(curveCount) {
  // Shared by the four calls: after one failure the later ones allocate nothing and return null.
  bool failed = false;
  m_simple = makeArray<KtRnSimpleEmitterDef>(allocator, simpleCount, failed);
  m_advanced = makeArray<KtRnAdvancedEmitterDef>(allocator, advancedCount, failed);
  m_curves = makeArray<KtRnParticleScalarCurve>(allocator, curveCount, failed);
  m_order = makeArray<uint32_t>(allocator, simpleCount + advancedCount, failed);
  if (m_order != nullptr) std::memset(m_order, 0, 4 * (simpleCount + advancedCount));
  m_sized = !failed;
}

KtRnParticleEffectTemplate::~KtRnParticleEffectTemplate() {
  void* arrays[] = {m_order, m_curves, m_advanced, m_simple};
  for (void* array : arrays) ktPoolFree(m_allocator, array);
}

void KtRnParticleEffectTemplate::removeUser() {
  if (m_users == 0) return;
  // The callback may delete this template, so no member may be touched after it.
  if (--m_users == 0 && m_release != nullptr) m_release(m_owner, this);
}

void KtRnParticleEffectTemplate::unbindResources() {
  for (uint32_t k = 0; k < m_simpleCount; ++k) {
    if (m_simple[k].material != nullptr) m_simple[k].material->removeUser();
    // Clearing the definition drops the material pointer, so a second call cannot remove the same
    // user twice.
    m_simple[k] = KtRnSimpleEmitterDef{};
  }
  for (uint32_t k = 0; k < m_advancedCount; ++k) {
    if (m_advanced[k].material != nullptr) m_advanced[k].material->removeUser();
    m_advanced[k] = KtRnAdvancedEmitterDef{};
  }
}
