// Loading particle packs: every section and index is bounded before anything is allocated, then
// the records are copied, the effects parsed and named, and templates filled from them.
#include "render/particles/kt_rn_particle_resource_pack.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_rn_resource_registry.h"
#include "render/particles/kt_rn_particle_effect_template.h"
#include "render/resources/kt_rn_material_resources.h"

#include <cstddef>
#include <cstring>

KT_DEFINE_TYPE(KtRnParticleResourcePack, "ParticleResPack", &KtRnResource::s_typeInfo);

namespace {

// failed is sticky: after one failed allocation the later calls return null without trying, so the
// caller tests it once at the end. A count of 0 gives null and is no failure. No constructor runs,
// so T must be usable as all zero bytes.
template <class T>
T* zeroed(KtIAllocPool* allocator, uint32_t count, bool& failed) {
  if (count == 0 || failed) return nullptr;
  void* block = allocator->allocateAligned(uint32_t(sizeof(T)) * count, 16);
  if (block == nullptr) {
    failed = true;
    return nullptr;
  }
  std::memset(block, 0, sizeof(T) * count);
  return static_cast<T*>(block);
}

// Copied instead of read through a cast, because the address need not be aligned for a 32-bit
// read.
uint32_t word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// [offset, offset + count * size) inside the blob, offset 4-aligned.
bool fits(uint32_t offset, uint64_t count, uint32_t size, uint32_t blobSize) {
  // The offset is tested before it is subtracted, so the subtraction cannot wrap. The count is 64
  // bits wide, so 0x40000000 entries of 8 bytes are compared as 0x200000000 and not as 0.
  return offset % 4 == 0 && offset <= blobSize && count * size <= blobSize - offset;
}

// The payload of a curve slot counts from the emitter's own first curve, so it is compared with
// the emitter's curve count and not with the pack's. Slots of other kinds are not tested.
bool slotsFit(const KtRnAdvancedEmitterDesc& record) {
  for (const KtRnParticleValueSlot& slot : record.slots)
    if (slot.kind == KtRnParticleValueSlot::kCurve && slot.payload >= record.curveRecordCount) return false;
  return true;
}

} // namespace

// Takes over the counts and a copy of the header. The arrays come from allocate and their contents
// from load, which must be called in that order and with a header that validate accepted.
KtRnParticleResourcePack::KtRnParticleResourcePack(KtIAllocPool* allocator, const KtRnParticlePackHeader& header)
    : KtRnResource(allocator), m_allocator(allocator), m_header(header), m_materialCount(header.materialCount),
      m_simpleCount(header.simpleEmitterCount), m_advancedCount(header.advancedEmitterCount),
      m_curveCount(header.curveCount), m_effectCount(header.effectCount), m_names(allocator) {}

// The materials must lose their users before m_materials is freed. A pack whose load never ran is
// not bound and just frees its arrays.
KtRnParticleResourcePack::~KtRnParticleResourcePack() {
  if (m_bound) release(nullptr);
  void* arrays[] = {m_data, m_orderPool, m_indexPool, m_effects, m_advanced, m_curves, m_simple, m_materials};
  for (void* array : arrays) ktPoolFree(m_allocator, array);
}

// After this no effect is found by name, while the lookup by id still works. m_bound keeps a
// second call, or the destructor, from removing the material users twice.
void KtRnParticleResourcePack::release(KtGfx*) {
  m_names.clear();
  if (!m_bound) return;
  for (uint32_t i = 0; i < m_materialCount; ++i)
    if (m_materials[i] != nullptr) m_materials[i]->removeUser();
  m_bound = false;
}

// Stops at the first failure but does not free what it already has; create deletes the pack, and
// the destructor frees those arrays. The two emitter lists have the same length, one holding
// record indices and the other the order.
KtErrorCode KtRnParticleResourcePack::allocate() {
  bool failed = false;
  m_materials = zeroed<KtRnMaterialResource*>(m_allocator, m_materialCount, failed);
  m_simple = zeroed<KtRnSimpleEmitterDesc>(m_allocator, m_simpleCount, failed);
  m_advanced = zeroed<KtRnAdvancedEmitterDesc>(m_allocator, m_advancedCount, failed);
  m_curves = zeroed<KtRnParticleCurveDesc>(m_allocator, m_curveCount, failed);
  m_effects = zeroed<KtRnParticleEffectDesc>(m_allocator, m_effectCount, failed);
  m_indexPool = zeroed<uint32_t>(m_allocator, m_header.emitterListWords, failed);
  m_orderPool = zeroed<uint32_t>(m_allocator, m_header.emitterListWords, failed);
  m_data = zeroed<char>(m_allocator, m_header.dataSize, failed);
  return failed ? KtError::setLast(KtErr::kNoMemory) : 0;
}

// Copies everything out of the blob, which is not needed afterwards. Nothing is bounded here: the
// offsets and counts must have passed validate, and materials must hold one valid pointer for each
// material.
KtErrorCode KtRnParticleResourcePack::load(const uint8_t* blob, KtRnMaterialResource* const* materials) {
  for (uint32_t i = 0; i < m_materialCount; ++i) {
    m_materials[i] = materials[i];
    m_materials[i]->addUser();
  }
  // Set as soon as all materials have their user, so that a failure further down still gives them
  // back when the pack is deleted.
  m_bound = true;
  // The tests for 0 keep memcpy away from the null arrays that zeroed returns for empty sections.
  if (m_simpleCount != 0) std::memcpy(m_simple, blob + m_header.simpleEmitterOffset, m_simpleCount * sizeof(*m_simple));
  if (m_advancedCount != 0)
    std::memcpy(m_advanced, blob + m_header.advancedEmitterOffset, m_advancedCount * sizeof(*m_advanced));
  if (m_curveCount != 0) std::memcpy(m_curves, blob + m_header.curveOffset, m_curveCount * sizeof(*m_curves));
  if (m_header.dataSize != 0) std::memcpy(m_data, blob + m_header.dataOffset, m_header.dataSize);
  const uint8_t* entry = blob + m_header.effectOffset;
  uint32_t used = 0;
  // An entry is a head, then n record indices, then n order words. With 2 simple and 1 advanced
  // emitter n is 3, so 12 bytes of indices and 12 of order follow the head, and the next entry
  // starts right behind them.
  for (uint32_t e = 0; e < m_effectCount; ++e) {
    KtRnParticleEffectEntryHead head;
    std::memcpy(&head, entry, sizeof(head));
    const uint32_t n = head.simpleCount + head.advancedCount;
    KtRnParticleEffectDesc& d = m_effects[e];
    // The descriptions point into the pack's own arrays. If used is 5 and the effect has 2 simple
    // and 1 advanced emitter, its simple indices start at 5, its advanced ones at 7 and its order
    // at 5, and used becomes 8.
    d = {head.id, m_data + head.nameOffset, head.simpleCount, head.advancedCount, head.curveCount, head.looping,
         m_indexPool + used, m_indexPool + used + head.simpleCount, m_orderPool + used};
    if (n != 0) {
      std::memcpy(m_indexPool + used, entry + sizeof(head), n * 4);
      std::memcpy(m_orderPool + used, entry + sizeof(head) + n * 4, n * 4);
    }
    used += n;
    entry += sizeof(head) + 8 * n;
  }
  // The name index stores pointers into m_effects, which stay valid because that array is not
  // resized after allocate.
  for (uint32_t e = 0; e < m_effectCount; ++e) {
    const KtErrorCode code = m_names.insert(m_effects[e].name, &m_effects[e]);
    // a name lost for want of memory would lose the effect; a repeated one stays reachable by id
    if (code == KtErr::kNoMemory) return KtError::setLast(code);
    if (code == KtErr::kAlreadyExists)
      KtLog::outputArgs("RENDER", "particles: pack effect '%s' repeats a name; only its id finds it\n", m_effects[e].name);
    else if (code != 0)
      KtLog::outputArgs("RENDER", "particles: pack effect '%s' left out of the name index (%u)\n", m_effects[e].name,
                        unsigned(code));
  }
  return 0;
}

// A null name and an unknown one both give null and set the last error. The result points into the
// pack and must not be used after the pack is gone.
const KtRnParticleEffectDesc* KtRnParticleResourcePack::findEffectByName(const char* name) {
  const KtRnParticleEffectDesc** found = name != nullptr ? m_names.find(name) : nullptr;
  if (found == nullptr) {
    KtError::setLast(KtErr::kInvalid);
    return nullptr;
  }
  return *found;
}

// Searches from the front, so the first of several effects with the same id is the one found.
const KtRnParticleEffectDesc* KtRnParticleResourcePack::findEffectById(uint32_t id) const {
  for (uint32_t e = 0; e < m_effectCount; ++e)
    if (m_effects[e].id == id) return &m_effects[e];
  KtError::setLast(KtErr::kInvalid);
  return nullptr;
}

// The same search as findEffectById, but a miss leaves the last error alone, which suits a mere
// question.
bool KtRnParticleResourcePack::hasEffect(uint32_t id) const {
  for (uint32_t e = 0; e < m_effectCount; ++e)
    if (m_effects[e].id == id) return true;
  return false;
}

// Checks the blob from the outside in: header, record sizes, sections, curve ranges, then the
// effect entries one by one. load and the template code index without further tests for curves,
// emitters and names, so a new index in the format needs its check here.
KtErrorCode KtRnParticlePackFactory::validate(const uint8_t* blob, uint32_t size) {
  KtRnParticlePackHeader h;
  KT_FAIL_IF(blob == nullptr || size < sizeof(h), KtErr::kFailed, "particles: pack of %u bytes has no header", size);
  std::memcpy(&h, blob, sizeof(h));
  // The records are copied byte for byte into these structs, so the sizes in the pack must equal
  // the ones compiled in.
  KT_FAIL_IF(h.simpleRecordSize != sizeof(KtRnSimpleEmitterDesc) || h.advancedRecordSize != sizeof(KtRnAdvancedEmitterDesc),
             KtErr::kFailed, "particles: pack record sizes %u and %u, not 144 and 392", h.simpleRecordSize,
             h.advancedRecordSize);
  // Effect entries vary in length, so 24 bytes each is just a lower bound and the loop below walks
  // them exactly. An emitter in a list takes 8 bytes, an index and an order word, hence the limit
  // of size / 8.
  const bool sections = fits(h.materialTableOffset, h.materialCount, 8, size) &&
                        fits(h.simpleEmitterOffset, h.simpleEmitterCount, 144, size) &&
                        fits(h.advancedEmitterOffset, h.advancedEmitterCount, 392, size) &&
                        fits(h.curveOffset, h.curveCount, 64, size) && fits(h.effectOffset, h.effectCount, 24, size) &&
                        h.dataOffset <= size && h.dataSize <= size - h.dataOffset && h.emitterListWords <= size / 8;
  KT_FAIL_IF(!sections, KtErr::kFailed, "particles: pack sections run past its %u bytes", size);
  for (uint32_t i = 0; i < h.advancedEmitterCount; ++i) {
    KtRnAdvancedEmitterDesc record;
    std::memcpy(&record, blob + h.advancedEmitterOffset + i * sizeof(record), sizeof(record));
    // In a pack of 10 curves, a range starting at 8 may hold 2 curves; with 3 it is refused.
    // Testing the start first keeps the subtraction from wrapping.
    KT_FAIL_IF(record.firstCurveRecord > h.curveCount || record.curveRecordCount > h.curveCount - record.firstCurveRecord ||
                   !slotsFit(record),
               KtErr::kFailed, "particles: pack advanced emitter %u names curves past its %u", i, h.curveCount);
  }
  uint32_t at = h.effectOffset;
  uint64_t words = 0;
  for (uint32_t e = 0; e < h.effectCount; ++e) {
    // at never exceeds size: the section test bounded the start, and each step forward is bounded
    // by the test on n below. The subtraction therefore cannot wrap.
    KT_FAIL_IF(size - at < sizeof(KtRnParticleEffectEntryHead), KtErr::kFailed, "particles: pack effect %u cut off", e);
    KtRnParticleEffectEntryHead head;
    std::memcpy(&head, blob + at, sizeof(head));
    // Added in 64 bits, so two huge counts cannot wrap to a small n that would pass the next test.
    const uint64_t n = uint64_t(head.simpleCount) + head.advancedCount;
    KT_FAIL_IF(n * 8 > size - at - sizeof(head), KtErr::kFailed, "particles: pack effect %u cut off", e);
    const char* data = reinterpret_cast<const char*>(blob + h.dataOffset);
    // Asks for a terminating zero between the name's start and the end of the data block, so the
    // copied name can be used as a C string.
    KT_FAIL_IF(head.nameOffset >= h.dataSize || std::memchr(data + head.nameOffset, 0, h.dataSize - head.nameOffset) == nullptr,
               KtErr::kFailed, "particles: pack effect %u has no name in the data block", e);
    const uint8_t* list = blob + at + sizeof(head);
    uint32_t curves = 0;
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t index = word(list + 4 * k);
      const bool simple = k < head.simpleCount;
      // The first head.simpleCount indices refer to simple records and the rest to advanced ones,
      // so each is compared with its own table. The order word n places further on must name a
      // position below n.
      KT_FAIL_IF(index >= (simple ? h.simpleEmitterCount : h.advancedEmitterCount) || word(list + 4 * (n + k)) >= n,
                 KtErr::kFailed, "particles: pack effect %u names emitter %u past the records", e, index);
      // Reads the count straight from the record in the blob, which the index test just above
      // makes possible.
      if (!simple) curves += word(blob + h.advancedEmitterOffset + index * 392u + offsetof(KtRnAdvancedEmitterDesc, curveRecordCount));
    }
    // the reserve sizes the template: at least what the emitters use, never more than the
    // larger of that and the pack's records
    KT_FAIL_IF(curves > head.curveCount || head.curveCount > (curves > h.curveCount ? curves : h.curveCount),
               KtErr::kFailed, "particles: pack effect %u needs %u curves, reserves %u", e, curves, head.curveCount);
    words += n;
    at += uint32_t(sizeof(head) + n * 8);
  }
  // load fills two pools of emitterListWords entries from these lists, so a larger sum would write
  // past them. A header that reserves more than the effects use is accepted.
  KT_FAIL_IF(words > h.emitterListWords, KtErr::kFailed, "particles: pack effects list %llu emitters, header %u",
             static_cast<unsigned long long>(words), h.emitterListWords);
  return 0;
}

// Validates, looks up the materials, then makes, fills and registers the pack. Materials get their
// users in load, so the early returns have nothing to undo.
KtRnResource* KtRnParticlePackFactory::create(const KtRnCreationContext& context) {
  const uint8_t* blob = context.data();
  const uint32_t size = blob != nullptr ? context.dataSize : 0;
  if (validate(blob, size) != 0) return nullptr;
  KtRnParticlePackHeader header;
  std::memcpy(&header, blob, sizeof(header));
  constexpr uint32_t kMaxMaterials = 256;
  KtRnMaterialResource* materials[kMaxMaterials];
  if (header.materialCount > kMaxMaterials) {
    (void)KT_FAIL(KtErr::kFailed, "particles: pack of %u materials, at most %u", header.materialCount, kMaxMaterials);
    return nullptr;
  }
  for (uint32_t i = 0; i < header.materialCount; ++i) {
    // The id is stored low word first: the words 1 and 2 give 0x0000000200000001.
    const uint64_t guid = uint64_t(word(blob + header.materialTableOffset + 8 * i)) |
                          uint64_t(word(blob + header.materialTableOffset + 8 * i + 4)) << 32;
    // Without a registry no material can be found, so just a pack with no materials can be created
    // then.
    KtRnResource* found = context.registry != nullptr ? context.registry->findById(guid) : nullptr;
    if (found == nullptr || !KtObjectTypeInfo::isA(found->getType(), &KtRnMaterialResource::s_typeInfo)) {
      (void)KT_FAIL(KtErr::kFailed, "particles: pack material %u (%016llx) is no material", i,
                    static_cast<unsigned long long>(guid));
      return nullptr;
    }
    materials[i] = static_cast<KtRnMaterialResource*>(found);
  }
  auto* pack = ktPoolNew<KtRnParticleResourcePack>(context.allocator, context.allocator, header);
  if (pack == nullptr || pack->allocate() != 0) {
    ktPoolDelete(context.allocator, pack);
    (void)KT_FAIL(KtErr::kNoMemory, "particles: no memory for a pack of %u bytes", size);
    return nullptr;
  }
  // Registered last, so nobody can find a pack that is still being filled. If load or add fails,
  // deleting the pack also gives the material users back.
  if (pack->load(blob, materials) != 0 || (context.registry != nullptr && context.registry->add(context.id, pack) != 0)) {
    ktPoolDelete(context.allocator, pack);
    return nullptr;
  }
  return pack;
}

namespace {

// Builds one curve per axis. The pack stores values by knot and then by axis, so they are
// regrouped, while the three axes share the knot times. More than 5 knots count as none.
void buildVectorCurve(KtRnParticleVectorCurve& out, const KtRnParticleVectorCurveDesc& in) {
  const uint32_t count = in.knotCount <= 5 ? in.knotCount : 0;
  for (uint32_t c = 0; c < 3; ++c) {
    float values[5];
    for (uint32_t k = 0; k < 5; ++k) values[k] = in.knotValues[k][c];
    KtXYCurve::buildSlopes(out.knots[c], in.knotTimes, values, count, in.length);
    out.relativeSpread[c] = in.relativeSpread[c];
    out.absoluteSpread[c] = in.absoluteSpread[c];
    // The weighting is worked out once here: a blend of 0.25 and a value of 8 give 0.75 and 6.
    out.oneMinusX[c] = 1.0f - in.blend[c];
    out.blendValue[c] = (1.0f - in.blend[c]) * in.value[c];
  }
}

} // namespace

// A material index past the table leaves the definition without material and parameters, which
// buildEffectTemplate allows for when it adds users.
void KtRnParticleResourcePack::fillSimple(KtRnSimpleEmitterDef& def, const KtRnSimpleEmitterDesc& record) const {
  def = KtRnSimpleEmitterDef{};
  if (record.materialIndex < m_materialCount) {
    def.material = m_materials[record.materialIndex];
    def.parameters = &def.material->getParameterBlock();
  }
  def.record = record;
  // These three lines must follow the copy of the record, which would overwrite them. Flags other
  // than these two do not reach the definition.
  def.record.flags = record.flags & (kRnEmitterLocalSpace | kRnEmitterScreenLayer);
  // The fade distances are kept squared, 10 becoming 100, so they have to be compared with squared
  // distances.
  def.record.fadeStart = record.fadeStart * record.fadeStart;
  def.record.fadeEnd = record.fadeEnd * record.fadeEnd;
  ktRnSnapshotTechniques(def.techniques, def.parameters);
}

// Works like fillSimple and also claims curves from the effect's shared array. With curveCounter
// at 4 and 3 curves in the record, it fills curves 4, 5 and 6 and leaves the counter at 7 for the
// next emitter.
void KtRnParticleResourcePack::fillAdvanced(KtRnAdvancedEmitterDef& def, const KtRnAdvancedEmitterDesc& record,
                                            KtRnParticleEffectTemplate& effect) const {
  def = KtRnAdvancedEmitterDef{};
  if (record.materialIndex < m_materialCount) {
    def.material = m_materials[record.materialIndex];
    def.parameters = &def.material->getParameterBlock();
  }
  def.record = record;
  def.record.flags = record.flags & (kRnEmitterLocalSpace | kRnEmitterScreenLayer);
  def.record.fadeStart = record.fadeStart * record.fadeStart;
  def.record.fadeEnd = record.fadeEnd * record.fadeEnd;
  buildVectorCurve(def.vectorCurve, record.vectorCurve);
  // the loader bounded the records and the effect's reserve, so the range fits
  KtRnParticleScalarCurve* curves = effect.curves() + effect.curveCounter;
  for (uint32_t i = 0; i < record.curveRecordCount; ++i) {
    const KtRnParticleCurveDesc& c = m_curves[record.firstCurveRecord + i];
    KtRnParticleScalarCurve& curve = curves[i];
    curve.build(c.knotTimes, c.knotValues, c.knotCount, c.length);
    curve.absoluteSpread = c.absoluteSpread;
    curve.relativeSpread = c.relativeSpread;
    curve.oneMinusX = 1.0f - c.blend;
    curve.blendValue = (1.0f - c.blend) * c.value;
  }
  // The definition points into the effect's curve array and does not own it, so that array must
  // stay in place as long as the definition is used.
  def.curvesBegin = curves;
  def.curvesEnd = curves + record.curveRecordCount;
  def.curveCount = record.curveRecordCount;
  effect.curveCounter += record.curveRecordCount;
  ktRnSnapshotTechniques(def.techniques, def.parameters);
}

// The template must have been made with exactly these emitter counts and at least this curve
// reserve; the fills below write into its arrays without further tests.
KtErrorCode KtRnParticleResourcePack::buildEffectTemplate(KtRnParticleEffectTemplate& effect,
                                                          const KtRnParticleEffectDesc& d) const {
  KT_FAIL_IF(effect.simpleCount() != d.simpleCount || effect.advancedCount() != d.advancedCount ||
                 effect.curveCapacity() < d.curveCount,
             KtErr::kFailed, "particles: template not sized for effect '%s'", d.name);
  effect.key = d.id;
  // Exactly 1 counts as looping; another value, such as 2, becomes 0.
  effect.looping = d.looping == 1 ? 1 : 0;
  const uint32_t n = d.simpleCount + d.advancedCount;
  if (n != 0) std::memcpy(effect.order(), d.order, n * 4);
  for (uint32_t k = 0; k < d.simpleCount; ++k) fillSimple(effect.simple()[k], m_simple[d.simpleIndex[k]]);
  for (uint32_t k = 0; k < d.advancedCount; ++k) fillAdvanced(effect.advanced()[k], m_advanced[d.advancedIndex[k]], effect);
  // Each emitter adds its own user, so a material shared by three emitters gets three, and as many
  // must be removed when the template goes.
  for (uint32_t k = 0; k < d.simpleCount; ++k)
    if (effect.simple()[k].material != nullptr) effect.simple()[k].material->addUser();
  for (uint32_t k = 0; k < d.advancedCount; ++k)
    if (effect.advanced()[k].material != nullptr) effect.advanced()[k].material->addUser();
  return 0;
}
