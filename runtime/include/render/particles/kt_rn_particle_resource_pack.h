// Particle packs ("PK" resources): the materials, emitter and curve records, effect descriptions
// and names of a set of effects authored together, and the factory that loads them.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "render/kt_rn_resource.h"
#include "render/kt_rn_resource_kind.h"
#include "render/particles/kt_rn_particle_pack_format.h"

#include <cstdint>

class KtRnMaterialResource;
class KtRnParticleEffectTemplate;
struct KtRnAdvancedEmitterDef;
struct KtRnSimpleEmitterDef;

struct KtRnParticleEffectDesc {
  uint32_t id;
  const char* name;  // into the pack's data block
  uint32_t simpleCount;
  uint32_t advancedCount;
  uint32_t curveCount;
  uint32_t looping;
  const uint32_t* simpleIndex;
  const uint32_t* advancedIndex;
  const uint32_t* order;
};

// The pack's arrays all come from one allocator; every pointer points into them.
class KtRnParticleResourcePack final : public KtRnResource {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxIndexedEffects = 65535;

  KtRnParticleResourcePack(KtIAllocPool* allocator, const KtRnParticlePackHeader& header);
  ~KtRnParticleResourcePack() override;
  // Empties the name index and drops the pack's user on every bound material.
  void release(KtGfx* device) override;

  // Null (22) when absent. Names are matched exactly.
  const KtRnParticleEffectDesc* findEffectByName(const char* name);
  // The first effect of that id in pack order, null (22) when none; an effect whose name
  // repeats another's stays reachable here.
  const KtRnParticleEffectDesc* findEffectById(uint32_t id) const;
  bool hasEffect(uint32_t id) const;
  // Fills a template sized for the effect: 0; 88 when the effect's curves do not fit its slots.
  [[nodiscard]] KtErrorCode buildEffectTemplate(KtRnParticleEffectTemplate& effect,
                                                const KtRnParticleEffectDesc& description) const;

  uint32_t materialCount() const { return m_materialCount; }
  uint32_t simpleEmitterCount() const { return m_simpleCount; }
  uint32_t advancedEmitterCount() const { return m_advancedCount; }
  uint32_t curveCount() const { return m_curveCount; }
  uint32_t effectCount() const { return m_effectCount; }
  KtRnMaterialResource* material(uint32_t i) const { return i < m_materialCount ? m_materials[i] : nullptr; }
  const KtRnParticleEffectDesc& effect(uint32_t i) const { return m_effects[i]; }
  const KtRnSimpleEmitterDesc& simpleRecord(uint32_t i) const { return m_simple[i]; }
  const KtRnAdvancedEmitterDesc& advancedRecord(uint32_t i) const { return m_advanced[i]; }
  const KtRnParticleCurveDesc& curveRecord(uint32_t i) const { return m_curves[i]; }
  uint32_t indexedCount() const { return m_names.count(); }

private:
  friend class KtRnParticlePackFactory;
  // Allocates every array: 12 when the allocator refuses.
  [[nodiscard]] KtErrorCode allocate();
  // Copies the records, parses the effects of a blob the factory has bounded and names them:
  // 12 when the name index cannot grow.
  [[nodiscard]] KtErrorCode load(const uint8_t* blob, KtRnMaterialResource* const* materials);
  void fillSimple(KtRnSimpleEmitterDef& def, const KtRnSimpleEmitterDesc& record) const;
  void fillAdvanced(KtRnAdvancedEmitterDef& def, const KtRnAdvancedEmitterDesc& record,
                    KtRnParticleEffectTemplate& effect) const;

  KtIAllocPool* m_allocator;
  KtRnParticlePackHeader m_header;
  uint32_t m_materialCount, m_simpleCount, m_advancedCount, m_curveCount, m_effectCount;
  KtRnMaterialResource** m_materials = nullptr;
  KtRnSimpleEmitterDesc* m_simple = nullptr;
  KtRnAdvancedEmitterDesc* m_advanced = nullptr;
  KtRnParticleCurveDesc* m_curves = nullptr;
  KtRnParticleEffectDesc* m_effects = nullptr;
  uint32_t* m_indexPool = nullptr;
  uint32_t* m_orderPool = nullptr;
  char* m_data = nullptr;
  bool m_bound = false;
  KtHashMap<const char*, const KtRnParticleEffectDesc*> m_names;
};

// The "PK" kind: loads packs and registers them under their asset id.
class KtRnParticlePackFactory final : public KtRnResourceKind {
public:
  KtRnResource* create(const KtRnCreationContext& context) override;
  uint32_t getAlignment() const override { return 4; }
  void getCode(uint16_t* code) const override { *code = kRnParticlePackCode; }
  // the pack copies what it keeps, so the data is read where it lies
  uint32_t getStagingMode() const override { return 0; }

  // Checks a blob's header and every section, effect, emitter, curve and material index
  // against the blob and the counts: 0 or 88 (reported).
  [[nodiscard]] static KtErrorCode validate(const uint8_t* blob, uint32_t size);
};
