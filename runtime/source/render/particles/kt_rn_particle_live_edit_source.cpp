// Mirrors of the plug-in's effect templates for the live editor, and the write-back of edits.
#include "render/particles/kt_rn_particle_live_edit_source.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_rn_resource_registry.h"
#include "render/particles/kt_pfx_effect_prototype.h"
#include "render/particles/kt_rn_particle_effect_instance.h"
#include "render/particles/kt_rn_particle_effect_template.h"
#include "render/particles/kt_rn_particle_plugin.h"

#include <cstddef>
#include <cstring>

namespace {

// A live-edit setting and the record words it stands for: one word (a float, held squared where
// the record holds it so, or an unsigned) or three floats.
struct SettingField {
  uint8_t setting;
  uint8_t words;
  uint16_t offset;
};

#define KT_FIELD(setting, words, Record, member) {setting, words, static_cast<uint16_t>(offsetof(Record, member))}
constexpr SettingField kSimpleFields[] = {
    KT_FIELD(0, 3, KtRnSimpleEmitterDesc, position),
    KT_FIELD(1, 1, KtRnSimpleEmitterDesc, particleSize),
    KT_FIELD(2, 1, KtRnSimpleEmitterDesc, orientationOption),
    KT_FIELD(3, 1, KtRnSimpleEmitterDesc, orientationMode),
    KT_FIELD(5, 3, KtRnSimpleEmitterDesc, rotation),
    KT_FIELD(6, 3, KtRnSimpleEmitterDesc, axis0),
    KT_FIELD(7, 1, KtRnSimpleEmitterDesc, inheritVelocity),
    KT_FIELD(8, 1, KtRnSimpleEmitterDesc, stretch),
    KT_FIELD(9, 1, KtRnSimpleEmitterDesc, initialSpeed),
    KT_FIELD(10, 1, KtRnSimpleEmitterDesc, fadeStart),
    KT_FIELD(11, 1, KtRnSimpleEmitterDesc, fadeEnd),
    KT_FIELD(12, 1, KtRnSimpleEmitterDesc, speedVariance),
    KT_FIELD(13, 1, KtRnSimpleEmitterDesc, divergence),
    KT_FIELD(14, 1, KtRnSimpleEmitterDesc, duration),
    KT_FIELD(15, 1, KtRnSimpleEmitterDesc, startTime),
    KT_FIELD(16, 1, KtRnSimpleEmitterDesc, lifetime),
    KT_FIELD(19, 3, KtRnSimpleEmitterDesc, axis1),
    KT_FIELD(20, 3, KtRnSimpleEmitterDesc, attractor),
    KT_FIELD(22, 1, KtRnSimpleEmitterDesc, lifetimeVariance),
    KT_FIELD(23, 1, KtRnSimpleEmitterDesc, attractorStrength),
    KT_FIELD(24, 1, KtRnSimpleEmitterDesc, spawnRate),
    KT_FIELD(25, 1, KtRnSimpleEmitterDesc, gravity),
};
// Behaviours, the gradient, the texture and settings 43 and 44 have no field of the record here;
// the curves and value slots stay as the pack built them.
constexpr SettingField kAdvancedFields[] = {
    KT_FIELD(2, 3, KtRnAdvancedEmitterDesc, position),
    KT_FIELD(3, 1, KtRnAdvancedEmitterDesc, inheritVelocity),
    KT_FIELD(4, 1, KtRnAdvancedEmitterDesc, orientationOption),
    KT_FIELD(5, 1, KtRnAdvancedEmitterDesc, orientationMode),
    KT_FIELD(6, 3, KtRnAdvancedEmitterDesc, rotation),
    KT_FIELD(7, 3, KtRnAdvancedEmitterDesc, axis0),
    KT_FIELD(10, 1, KtRnAdvancedEmitterDesc, stretch),
    KT_FIELD(11, 1, KtRnAdvancedEmitterDesc, initialSpeed),
    KT_FIELD(12, 1, KtRnAdvancedEmitterDesc, shapeMode),
    KT_FIELD(13, 1, KtRnAdvancedEmitterDesc, shape),
    KT_FIELD(14, 1, KtRnAdvancedEmitterDesc, speedVariance),
    KT_FIELD(15, 1, KtRnAdvancedEmitterDesc, divergenceX),
    KT_FIELD(16, 1, KtRnAdvancedEmitterDesc, divergenceY),
    KT_FIELD(17, 1, KtRnAdvancedEmitterDesc, divergenceXMin),
    KT_FIELD(18, 1, KtRnAdvancedEmitterDesc, divergenceYMin),
    KT_FIELD(19, 1, KtRnAdvancedEmitterDesc, fadeStart),
    KT_FIELD(20, 1, KtRnAdvancedEmitterDesc, fadeEnd),
    KT_FIELD(22, 1, KtRnAdvancedEmitterDesc, angularSpeed),
    KT_FIELD(23, 1, KtRnAdvancedEmitterDesc, angularSpeedVariance),
    KT_FIELD(24, 1, KtRnAdvancedEmitterDesc, angle),
    KT_FIELD(25, 1, KtRnAdvancedEmitterDesc, angleVariance),
    KT_FIELD(26, 1, KtRnAdvancedEmitterDesc, duration),
    KT_FIELD(27, 1, KtRnAdvancedEmitterDesc, startTime),
    KT_FIELD(28, 1, KtRnAdvancedEmitterDesc, lifetime),
    KT_FIELD(29, 1, KtRnAdvancedEmitterDesc, lifetimeVariance),
    KT_FIELD(35, 1, KtRnAdvancedEmitterDesc, attractorStrength),
    KT_FIELD(36, 1, KtRnAdvancedEmitterDesc, spawnRate),
    KT_FIELD(37, 3, KtRnAdvancedEmitterDesc, axis1),
    KT_FIELD(38, 3, KtRnAdvancedEmitterDesc, attractor),
    KT_FIELD(39, 1, KtRnAdvancedEmitterDesc, shapeSize[0]),
    KT_FIELD(40, 1, KtRnAdvancedEmitterDesc, shapeSize[1]),
    KT_FIELD(42, 1, KtRnAdvancedEmitterDesc, shapeSize[2]),
};
#undef KT_FIELD

// The description's flag bits 0 and 1 are the record's local-space and screen-layer bits.
constexpr uint32_t kEditedFlags = kRnEmitterLocalSpace | kRnEmitterScreenLayer;
static_assert(KtPfxEmitterFlags::kBit0 == kRnEmitterLocalSpace && KtPfxEmitterFlags::kBit1 == kRnEmitterScreenLayer,
              "the flag bits line up");

template <class Description, class Record, size_t N>
void readRecord(Description& description, const Record& record, const SettingField (&fields)[N]) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  for (const SettingField& f : fields) std::memcpy(description.settings[f.setting].words, bytes + f.offset, f.words * 4u);
  description.flags = record.flags & kEditedFlags;
}

template <class Description, class Record, size_t N>
void writeRecord(const Description& description, Record& record, const SettingField (&fields)[N]) {
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  for (const SettingField& f : fields) std::memcpy(bytes + f.offset, description.settings[f.setting].words, f.words * 4u);
  record.flags = (record.flags & ~kEditedFlags) | (description.flags & kEditedFlags);
}

} // namespace

KtRnParticleLiveEditSource::KtRnParticleLiveEditSource(KtRnParticlePlugin& plugin, KtRnResourceRegistry* registry,
                                                       KtIAllocPool* pool)
    : m_plugin(plugin), m_registry(registry), m_pool(pool), m_mirrors(pool) {
  (void)m_mirrors.setCapacity(0, KtVector<Mirror>::kUnbounded);  // takes nothing yet
}

KtRnParticleLiveEditSource::~KtRnParticleLiveEditSource() {
  for (Mirror& m : m_mirrors) {
    ktPoolDelete(m_pool, m.prototype);
    m.effect->removeUser();
  }
}

KtRnResource* KtRnParticleLiveEditSource::findAsset(uint64_t assetId) {
  return m_registry != nullptr ? m_registry->findById(assetId) : nullptr;
}

const KtRnTextureInfo* KtRnParticleLiveEditSource::findTextureInfo(uint64_t assetId) {
  (void)assetId;
  return nullptr;
}

KtPfxEffectPrototype* KtRnParticleLiveEditSource::findPackEffect(uint64_t packId, int32_t effectHash) {
  KtRnParticleEffectTemplate* effect = m_plugin.templates().findById(packId, static_cast<uint32_t>(effectHash));
  if (effect == nullptr) return nullptr;  // the cache reported the miss
  for (const Mirror& m : m_mirrors)
    if (m.effect == effect) return m.prototype;
  return mirror(*effect, effectHash);
}

bool KtRnParticleLiveEditSource::hasPackEffect(uint64_t packId, int32_t effectHash) {
  return m_plugin.templates().hasEffect(packId, static_cast<uint32_t>(effectHash));
}

KtPfxEffectPrototype* KtRnParticleLiveEditSource::mirror(KtRnParticleEffectTemplate& effect, int32_t effectHash) {
  auto* prototype = ktPoolNew<KtPfxEffectPrototype>(m_pool, m_pool);
  const uint32_t simple = effect.simpleCount(), advanced = effect.advancedCount();
  bool made = prototype != nullptr && prototype->reserve(simple, advanced, simple + advanced) == 0;
  if (made) {
    prototype->setUp(effectHash);
    for (uint32_t k = 0; k < simple && made; ++k) {
      made = prototype->simpleDescriptions().append(KtPfxSimpleEmitterDescription{}) == 0;
      if (made) readRecord(prototype->simpleDescriptions()[k], effect.simple()[k].record, kSimpleFields);
    }
    for (uint32_t k = 0; k < advanced && made; ++k) {
      made = prototype->advancedDescriptions().append(KtPfxAdvancedEmitterDescription{}) == 0;
      if (made) readRecord(prototype->advancedDescriptions()[k], effect.advanced()[k].record, kAdvancedFields);
    }
    for (uint32_t i = 0; i < simple + advanced && made; ++i) made = prototype->order().append(effect.order()[i]) == 0;
    made = made && m_mirrors.append(Mirror{&effect, prototype}) == 0;
  }
  if (!made) {
    ktPoolDelete(m_pool, prototype);
    (void)KT_FAIL(KtErr::kNoMemory, "particles: no room to live-edit effect %d", effectHash);
    return nullptr;
  }
  // the template stays while it is edited, even when its last instance goes
  effect.addUser();
  return prototype;
}

void KtRnParticleLiveEditSource::prototypeEdited(KtPfxEffectPrototype* prototype) {
  const Mirror* found = nullptr;
  for (const Mirror& m : m_mirrors)
    if (m.prototype == prototype) found = &m;
  if (found == nullptr) return;  // an effect of the context's own table
  KtRnParticleEffectTemplate& effect = *found->effect;
  const uint32_t simple = prototype->simpleDescriptions().count();
  const uint32_t advanced = prototype->advancedDescriptions().count();
  if (simple != effect.simpleCount() || advanced != effect.advancedCount()) {
    KtLog::outputArgs("PFXLIVEEDIT", "effect %d now has %u simple and %u advanced emitters; it runs with its "
                      "pack's %u and %u until the pack is rebuilt\n", prototype->getNameHash(), simple, advanced,
                      effect.simpleCount(), effect.advancedCount());
    return;
  }
  for (uint32_t k = 0; k < simple; ++k) writeRecord(prototype->simpleDescriptions()[k], effect.simple()[k].record, kSimpleFields);
  for (uint32_t k = 0; k < advanced; ++k)
    writeRecord(prototype->advancedDescriptions()[k], effect.advanced()[k].record, kAdvancedFields);
  // an emitter removed and another made in its place keeps the counts but may move the order
  for (uint32_t i = 0; i < simple + advanced; ++i) effect.order()[i] = prototype->order()[i];
  // instances with overrides run on private copies of the definitions: renew them from the template
  for (uint32_t i = 0; i < m_plugin.effectCount(); ++i)
    if (m_plugin.effect(i)->getTemplate() == &effect) m_plugin.effect(i)->applyOverrides();
}
