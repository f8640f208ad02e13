// Mirrors of the plug-in's effect templates for the live editor, and the write-back of edits:
// in place while the emitters keep their shape, into a template of new sizes otherwise.
#include "render/particles/kt_rn_particle_live_edit_source.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_rn_resource_registry.h"
#include "render/particles/kt_pfx_effect_prototype.h"
#include "render/particles/kt_rn_particle_effect_instance.h"
#include "render/particles/kt_rn_particle_effect_template.h"
#include "render/particles/kt_rn_particle_plugin.h"
#include "render/resources/kt_rn_material_resources.h"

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
// Behaviours, the gradient and the resource are written below; settings 43 and 44 have no field
// of the record.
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

// The complexity settings take no value (a change of kind is a swap), so a mirror keeps there the
// definition a description was read from, plus one: 0 marks an emitter made by an edit.
constexpr uint32_t kSimpleOrigin = 4;
constexpr uint32_t kAdvancedOrigin = 9;

// The advanced behaviour settings and the record's value slots they stand for, in slot order.
// Each setting holds the slot's two words: {0, constant bits} or {1, behaviour entry}.
constexpr uint8_t kBehaviourSettings[KtRnAdvancedEmitterDesc::kSlotCount] = {0, 1, 21, 30, 33, 34, 45};
constexpr uint32_t kMaxEntries = 16;  // an advanced wrapper's behaviour slots
// An emitter an edit made has no pack to say where it runs: it runs on every split.
constexpr uint32_t kEverySplit = ~0u;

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

// The host's (a, b) are a curve's relative and absolute spreads; an entry holds them swapped.
void readEntry(KtPfxBehaviourEntry& entry, const KtRnParticleScalarCurve& curve) {
  entry = KtPfxBehaviourEntry{};
  entry.a = curve.absoluteSpread;
  entry.b = curve.relativeSpread;
  entry.weight = curve.oneMinusX;
  entry.scaledValue = curve.blendValue;
  entry.curve.build(curve.knots.xs, curve.knots.ys, curve.knots.count, curve.knots.xScale);
}

void writeEntry(KtRnParticleScalarCurve& curve, const KtPfxBehaviourEntry& entry) {
  curve.build(entry.curve.positions, entry.curve.values, entry.curve.count, entry.curve.parameter);
  curve.absoluteSpread = entry.a;
  curve.relativeSpread = entry.b;
  curve.oneMinusX = entry.weight;
  curve.blendValue = entry.scaledValue;
}

// The gradient is the colour curve (hue, saturation, lightness over a particle's life): the
// channels' weights and values are its blends; point i is knot i, at time a, its colour the id's
// bytes 0x00HHSSLL; parameter 0 the knot count, parameter 1 the curve's length (float bits).
uint32_t colourByte(float v) {
  const float c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  return uint32_t(c * 255.0f + 0.5f);
}

void readGradient(KtPfxGradientRecord& record, const KtRnParticleVectorCurve& curve) {
  record = KtPfxGradientRecord{};
  for (uint32_t c = 0; c < 3; ++c) {
    record.channelWeights[c] = curve.oneMinusX[c];
    record.channelValues[c] = curve.blendValue[c];
  }
  const uint32_t count = curve.knots[0].count <= KtPfxGradientRecord::kPointCount ? curve.knots[0].count : 0;
  for (uint32_t i = 0; i < count; ++i) {
    KtPfxGradientPoint& point = record.points[i];
    point.a = curve.knots[0].xs[i];
    for (uint32_t c = 0; c < 3; ++c) point.id |= colourByte(curve.knots[c].ys[i]) << (16 - 8 * c);
  }
  record.parameters[0] = count;
  std::memcpy(&record.parameters[1], &curve.knots[0].xScale, 4);
}

// What the colour curve reads of a gradient record: the header and each point's b are the host's.
bool sameGradient(const KtPfxGradientRecord& x, const KtPfxGradientRecord& y) {
  bool same = std::memcmp(x.channelWeights, y.channelWeights, sizeof(x.channelWeights)) == 0 &&
              std::memcmp(x.channelValues, y.channelValues, sizeof(x.channelValues)) == 0 &&
              x.parameters[0] == y.parameters[0] && x.parameters[1] == y.parameters[1];
  for (uint32_t i = 0; i < KtPfxGradientRecord::kPointCount && same; ++i)
    same = std::memcmp(&x.points[i].a, &y.points[i].a, 4) == 0 && x.points[i].id == y.points[i].id;
  return same;
}

void writeGradient(KtRnParticleVectorCurve& curve, const KtPfxGradientRecord& record) {
  const uint32_t count = record.parameters[0] <= KtPfxGradientRecord::kPointCount ? record.parameters[0] : 0;
  float length = 1.0f;
  std::memcpy(&length, &record.parameters[1], 4);
  float times[KtPfxGradientRecord::kPointCount] = {};
  for (uint32_t i = 0; i < count; ++i) times[i] = record.points[i].a;
  for (uint32_t c = 0; c < 3; ++c) {
    float values[KtPfxGradientRecord::kPointCount] = {};
    for (uint32_t i = 0; i < count; ++i) values[i] = float((record.points[i].id >> (16 - 8 * c)) & 0xFFu) / 255.0f;
    KtXYCurve::buildSlopes(curve.knots[c], times, values, count, length);
    curve.oneMinusX[c] = record.channelWeights[c];
    curve.blendValue[c] = record.channelValues[c];
  }
}

uint32_t originOf(const KtPfxSetting& setting) { return setting.words[0]; }

// Behaviour entries an advanced description's slots refer to: one past the highest.
uint32_t entriesNeeded(const KtPfxAdvancedEmitterDescription& description) {
  uint32_t needed = 0;
  for (uint8_t setting : kBehaviourSettings) {
    const uint32_t* words = description.settings[setting].words;
    if (words[0] == KtRnParticleValueSlot::kCurve && words[1] < kMaxEntries && words[1] + 1 > needed) needed = words[1] + 1;
  }
  return needed;
}

// The resource an edit named, when it is a material the emitter can draw with.
KtRnMaterialResource* materialOf(KtRnResource* resource) {
  if (resource == nullptr || !KtObjectTypeInfo::isA(resource->getType(), &KtRnMaterialResource::s_typeInfo)) return nullptr;
  return static_cast<KtRnMaterialResource*>(resource);
}

template <class Def>
void writeMaterial(Def& def, const KtPfxResourceReference& reference, int32_t effectHash) {
  if (reference.resource == nullptr || reference.resource == def.material) return;
  KtRnMaterialResource* material = materialOf(reference.resource);
  if (material == nullptr) {
    KtLog::outputArgs("PFXLIVEEDIT", "effect %d: resource %016llx is no material; its emitters draw with materials\n",
                      effectHash, static_cast<unsigned long long>(reference.resourceId));
    return;
  }
  material->addUser();
  if (def.material != nullptr) def.material->removeUser();
  def.material = material;
  def.parameters = &material->getParameterBlock();
  def.techniques = KtRnTechniqueSnapshot{};
  ktRnSnapshotTechniques(def.techniques, def.parameters);
}

void writeSimple(KtRnSimpleEmitterDef& def, const KtPfxSimpleEmitterDescription& description, int32_t effectHash) {
  writeRecord(description, def.record, kSimpleFields);
  writeMaterial(def, description.resource, effectHash);
}

// curves holds at least entriesNeeded(description) curves.
void writeAdvanced(KtRnAdvancedEmitterDef& def, const KtPfxAdvancedEmitterDescription& description, int32_t effectHash) {
  writeRecord(description, def.record, kAdvancedFields);
  writeMaterial(def, description.resource, effectHash);
  for (uint32_t s = 0; s < KtRnAdvancedEmitterDesc::kSlotCount; ++s) {
    const uint32_t* words = description.settings[kBehaviourSettings[s]].words;
    def.record.slots[s] = KtRnParticleValueSlot{words[0], words[1]};
    const bool entry = words[0] == KtRnParticleValueSlot::kCurve && words[1] < def.curveCount &&
                       description.behaviours != nullptr && words[1] < description.behaviourCapacity;
    if (entry) writeEntry(def.curvesBegin[words[1]], description.behaviours[words[1]]);
  }
  // the pack's colours are kept to the bit until the host sends a gradient
  KtPfxGradientRecord now;
  readGradient(now, def.vectorCurve);
  if (!sameGradient(now, description.gradient)) writeGradient(def.vectorCurve, description.gradient);
}

// A disabled emitter keeps its place but draws nothing: its definition holds no material.
template <class Def>
void dropMaterial(Def& def) {
  if (def.material != nullptr) def.material->removeUser();
  def.material = nullptr;
}

// The next curve slots of made for the definition of description.
void takeCurves(KtRnAdvancedEmitterDef& def, KtRnParticleEffectTemplate& made,
                const KtPfxAdvancedEmitterDescription& description) {
  def.curveCount = entriesNeeded(description);
  def.curvesBegin = made.curves() + made.curveCounter;
  def.curvesEnd = def.curvesBegin + def.curveCount;
  def.record.curveRecordCount = def.curveCount;
  made.curveCounter += def.curveCount;
}

} // namespace

KtRnParticleLiveEditSource::KtRnParticleLiveEditSource(KtRnParticlePlugin& plugin, KtRnResourceRegistry* registry,
                                                       KtIAllocPool* pool)
    : m_plugin(plugin), m_registry(registry), m_pool(pool), m_mirrors(pool) {
  (void)m_mirrors.setCapacity(0, KtVector<Mirror>::kUnbounded);  // takes nothing yet
}

KtRnParticleLiveEditSource::~KtRnParticleLiveEditSource() {
  dropPreview();
  for (Mirror& m : m_mirrors) {
    ktPoolDelete(m_pool, m.prototype);
    ktPoolFree(m_pool, m.entries);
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
  // the advanced emitters' curves, read back as behaviour entries the editor takes over
  KtPfxBehaviourEntry* entries = nullptr;
  if (advanced != 0)
    entries = static_cast<KtPfxBehaviourEntry*>(
        m_pool->allocateAligned(uint32_t(sizeof(KtPfxBehaviourEntry)) * kMaxEntries * advanced, alignof(KtPfxBehaviourEntry)));
  bool made = prototype != nullptr && (advanced == 0 || entries != nullptr) &&
              prototype->reserve(simple, advanced, simple + advanced) == 0;
  if (made) {
    prototype->setUp(effectHash);
    for (uint32_t k = 0; k < simple && made; ++k) {
      made = prototype->simpleDescriptions().append(KtPfxSimpleEmitterDescription{}) == 0;
      if (made) readSimple(prototype->simpleDescriptions()[k], effect.simple()[k], k);
    }
    for (uint32_t k = 0; k < advanced && made; ++k) {
      made = prototype->advancedDescriptions().append(KtPfxAdvancedEmitterDescription{}) == 0;
      if (made) readAdvanced(prototype->advancedDescriptions()[k], effect.advanced()[k], k, entries + kMaxEntries * k);
    }
    for (uint32_t i = 0; i < simple + advanced && made; ++i) made = prototype->order().append(effect.order()[i]) == 0;
    made = made && m_mirrors.append(Mirror{&effect, prototype, entries}) == 0;
  }
  if (!made) {
    ktPoolDelete(m_pool, prototype);
    ktPoolFree(m_pool, entries);
    (void)KT_FAIL(KtErr::kNoMemory, "particles: no room to live-edit effect %d", effectHash);
    return nullptr;
  }
  // the template stays while it is edited, even when its last instance goes
  effect.addUser();
  return prototype;
}

void KtRnParticleLiveEditSource::readSimple(KtPfxSimpleEmitterDescription& description, const KtRnSimpleEmitterDef& def,
                                            uint32_t k) {
  readRecord(description, def.record, kSimpleFields);
  description.settings[kSimpleOrigin].words[0] = k + 1;
  description.resource.resource = def.material;  // the editor's wrapper takes its user
}

void KtRnParticleLiveEditSource::readAdvanced(KtPfxAdvancedEmitterDescription& description,
                                              const KtRnAdvancedEmitterDef& def, uint32_t k, KtPfxBehaviourEntry* entries) {
  readRecord(description, def.record, kAdvancedFields);
  description.settings[kAdvancedOrigin].words[0] = k + 1;
  description.resource.resource = def.material;
  for (uint32_t s = 0; s < KtRnAdvancedEmitterDesc::kSlotCount; ++s) {
    KtPfxSetting& setting = description.settings[kBehaviourSettings[s]];
    setting.words[0] = def.record.slots[s].kind;
    setting.words[1] = def.record.slots[s].payload;
  }
  const uint32_t count = def.curveCount < kMaxEntries ? def.curveCount : kMaxEntries;
  for (uint32_t c = 0; c < count; ++c) readEntry(entries[c], def.curvesBegin[c]);
  description.behaviours = entries;
  description.behaviourCount = count;
  description.behaviourCapacity = count;
  readGradient(description.gradient, def.vectorCurve);
}

bool KtRnParticleLiveEditSource::fits(KtPfxEffectPrototype& prototype, KtRnParticleEffectTemplate& effect) {
  const uint32_t simple = prototype.simpleDescriptions().count(), advanced = prototype.advancedDescriptions().count();
  if (simple != effect.simpleCount() || advanced != effect.advancedCount()) return false;
  for (uint32_t k = 0; k < simple; ++k)
    if (originOf(prototype.simpleDescriptions()[k].settings[kSimpleOrigin]) != k + 1) return false;
  for (uint32_t k = 0; k < advanced; ++k) {
    const KtPfxAdvancedEmitterDescription& description = prototype.advancedDescriptions()[k];
    if (originOf(description.settings[kAdvancedOrigin]) != k + 1) return false;
    if (entriesNeeded(description) > effect.advanced()[k].curveCount) return false;
  }
  return true;
}

void KtRnParticleLiveEditSource::prototypeEdited(KtPfxEffectPrototype* prototype) {
  Mirror* found = nullptr;
  for (Mirror& m : m_mirrors)
    if (m.prototype == prototype) found = &m;
  if (found == nullptr) return;  // an effect of the context's own table
  const uint32_t emitters = prototype->simpleDescriptions().count() + prototype->advancedDescriptions().count();
  if (prototype->order().count() != emitters) {
    KtLog::outputArgs("PFXLIVEEDIT", "effect %d: %u emitters but %u order entries; the running effect keeps its emitters\n",
                      prototype->getNameHash(), emitters, prototype->order().count());
    return;
  }
  KtRnParticleEffectTemplate& effect = *found->effect;
  if (!fits(*prototype, effect)) return reshape(*found);
  const int32_t hash = prototype->getNameHash();
  const uint32_t simple = effect.simpleCount(), advanced = effect.advancedCount();
  for (uint32_t k = 0; k < simple; ++k) writeSimple(effect.simple()[k], prototype->simpleDescriptions()[k], hash);
  for (uint32_t k = 0; k < advanced; ++k) writeAdvanced(effect.advanced()[k], prototype->advancedDescriptions()[k], hash);
  // an emitter removed and another made in its place keeps the counts but may move the order
  for (uint32_t i = 0; i < simple + advanced; ++i) effect.order()[i] = prototype->order()[i];
  // instances with overrides run on private copies of the definitions: renew them from the template
  for (uint32_t i = 0; i < m_plugin.effectCount(); ++i)
    if (m_plugin.effect(i)->getTemplate() == &effect) m_plugin.effect(i)->applyOverrides();
}

// Emitters created or removed, or behaviours past the curves the pack gave an emitter: a template
// of the new sizes takes the old one's place, filled from the mirror (an emitter the pack made
// keeps its definition's other values), and the running instances start again on it.
void KtRnParticleLiveEditSource::reshape(Mirror& m) {
  KtPfxEffectPrototype& prototype = *m.prototype;
  KtRnParticleEffectTemplate& old = *m.effect;
  const uint32_t simple = prototype.simpleDescriptions().count(), advanced = prototype.advancedDescriptions().count();
  uint32_t curves = 0;
  for (uint32_t k = 0; k < advanced; ++k) curves += entriesNeeded(prototype.advancedDescriptions()[k]);
  KtRnParticleEffectTemplate* made = m_plugin.templates().reshape(&old, simple, advanced, curves);
  if (made == nullptr) return;  // reported; the running effect keeps its pack's emitters
  const int32_t hash = prototype.getNameHash();
  for (uint32_t k = 0; k < simple; ++k) {
    KtPfxSimpleEmitterDescription& description = prototype.simpleDescriptions()[k];
    const uint32_t origin = originOf(description.settings[kSimpleOrigin]);
    KtRnSimpleEmitterDef& def = made->simple()[k];
    if (origin >= 1 && origin <= old.simpleCount()) def = old.simple()[origin - 1];
    else def.record.splitMask = kEverySplit;
    if (def.material != nullptr) def.material->addUser();
    writeSimple(def, description, hash);
    description.settings[kSimpleOrigin].words[0] = k + 1;
  }
  for (uint32_t k = 0; k < advanced; ++k) {
    KtPfxAdvancedEmitterDescription& description = prototype.advancedDescriptions()[k];
    const uint32_t origin = originOf(description.settings[kAdvancedOrigin]);
    KtRnAdvancedEmitterDef& def = made->advanced()[k];
    if (origin >= 1 && origin <= old.advancedCount()) def = old.advanced()[origin - 1];
    else def.record.splitMask = kEverySplit;
    if (def.material != nullptr) def.material->addUser();
    takeCurves(def, *made, description);
    writeAdvanced(def, description, hash);
    description.settings[kAdvancedOrigin].words[0] = k + 1;
  }
  for (uint32_t i = 0; i < simple + advanced; ++i) made->order()[i] = prototype.order()[i];
  KtLog::outputArgs("PFXLIVEEDIT", "effect %d now runs %u simple and %u advanced emitters\n", hash, simple, advanced);
  const uint32_t kept = m_plugin.rebindEffects(&old, made);
  if (kept != 0)
    KtLog::outputArgs("PFXLIVEEDIT", "effect %d: %u running instances keep the emitters they had\n", hash, kept);
  made->addUser();
  m.effect = made;
  old.removeUser();  // the old template goes with its last instance
}

void KtRnParticleLiveEditSource::dropPreview() {
  if (m_preview == nullptr) return;
  m_plugin.bookKill(m_preview->kill());
  m_plugin.destroyEffect(m_preview);  // its template goes with it
  m_preview = nullptr;
}

void KtRnParticleLiveEditSource::releasePreview(void* owner, KtRnParticleEffectTemplate* effect) {
  effect->unbindResources();
  ktPoolDelete(static_cast<KtRnParticleLiveEditSource*>(owner)->m_pool, effect);
}

KtRnParticleEffectTemplate* KtRnParticleLiveEditSource::previewTemplate(KtPfxEffectInstance& preview) {
  const uint32_t simple = preview.simpleEmitters().count(), advanced = preview.advancedEmitters().count();
  uint32_t curves = 0;
  for (const KtPfxEmitterInstance& e : preview.advancedEmitters())
    curves += e.advanced != nullptr ? entriesNeeded(*e.advanced) : 0;
  KtRnParticleEffectTemplate* drawn = m_preview != nullptr ? m_preview->getTemplate() : nullptr;
  bool fits = drawn != nullptr && drawn->simpleCount() == simple && drawn->advancedCount() == advanced;
  for (uint32_t k = 0; fits && k < advanced; ++k)
    fits = preview.advancedEmitters()[k].advanced == nullptr ||
           entriesNeeded(*preview.advancedEmitters()[k].advanced) <= drawn->advanced()[k].curveCount;
  if (fits) return drawn;
  auto* made = ktPoolNew<KtRnParticleEffectTemplate>(m_pool, m_pool, simple, advanced, curves);
  if (made == nullptr || !made->isSized()) {
    ktPoolDelete(m_pool, made);
    (void)KT_FAIL(KtErr::kNoMemory, "particles: no room to draw the preview's %u emitters", simple + advanced);
    return nullptr;
  }
  made->looping = 1;  // the preview plays until the host stops it
  made->setRelease(&KtRnParticleLiveEditSource::releasePreview, this);
  for (uint32_t k = 0; k < simple; ++k) made->simple()[k].record.splitMask = kEverySplit;
  for (uint32_t k = 0; k < advanced; ++k) {
    made->advanced()[k].record.splitMask = kEverySplit;
    if (preview.advancedEmitters()[k].advanced != nullptr)
      takeCurves(made->advanced()[k], *made, *preview.advancedEmitters()[k].advanced);
  }
  return made;
}

void KtRnParticleLiveEditSource::previewChanged(KtPfxEffectInstance* preview, bool killed) {
  if (preview == nullptr) return dropPreview();
  KtPfxEffectPrototype* prototype = preview->getPrototype();
  const uint32_t simple = preview->simpleEmitters().count(), advanced = preview->advancedEmitters().count();
  if (prototype == nullptr || prototype->order().count() != simple + advanced) {
    KtLog::outputArgs("PFXLIVEEDIT", "preview: %u emitters and an order list that disagrees; not drawn\n",
                      simple + advanced);
    return dropPreview();
  }
  KtRnParticleEffectTemplate* effect = previewTemplate(*preview);
  if (effect == nullptr) return dropPreview();
  const int32_t hash = prototype->getNameHash();
  for (uint32_t k = 0; k < simple; ++k) {
    const KtPfxEmitterInstance& e = preview->simpleEmitters()[k];
    KtRnSimpleEmitterDef& def = effect->simple()[k];
    if (e.simple != nullptr) writeSimple(def, *e.simple, hash);
    if (e.enabled == 0) dropMaterial(def);
  }
  for (uint32_t k = 0; k < advanced; ++k) {
    const KtPfxEmitterInstance& e = preview->advancedEmitters()[k];
    KtRnAdvancedEmitterDef& def = effect->advanced()[k];
    if (e.advanced != nullptr) writeAdvanced(def, *e.advanced, hash);
    if (e.enabled == 0) dropMaterial(def);
  }
  for (uint32_t i = 0; i < simple + advanced; ++i) effect->order()[i] = prototype->order()[i];
  if (m_preview == nullptr || m_preview->getTemplate() != effect) {
    dropPreview();
    m_preview = m_plugin.createEffectOf(effect);
    if (m_preview == nullptr) return;  // reported; a template nobody took went with it
  } else if (killed) {
    m_plugin.bookKill(m_preview->kill());
  }
  m_preview->setTransform(preview->getTransform());
  if (preview->isEmitting() && !m_preview->isPlaying()) m_preview->start(false);
  else if (!preview->isEmitting() && m_preview->isPlaying()) m_preview->stop();
}
