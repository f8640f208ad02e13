// Building templates from packs on first use, and freeing them with their last user.
#include "render/particles/kt_rn_particle_template_cache.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_rn_resource_registry.h"
#include "render/particles/kt_rn_particle_effect_template.h"
#include "render/particles/kt_rn_particle_resource_pack.h"

// Keeps one record per pack, listing the effect templates built from it, and hands out an existing
// template before building another. A lookup resolves the id to a pack, asks the pack for the
// effect's description, searches the records for that description and calls build on a miss. Each
// listed template carries a release callback with the cache as its owner, which frees the template
// and then its record once that is empty. A freed record leaves a null slot in m_records, so loops
// over it test for null. Templates swapped out by reshape leave the records and are freed through
// a callback of their own.
KtRnParticleTemplateCache::KtRnParticleTemplateCache(KtIAllocPool* allocator, KtRnResourceRegistry* lookup)
    : m_allocator(allocator), m_lookup(lookup), m_records(allocator) {
  (void)m_records.setCapacity(0, KtVector<PackRecord*>::kUnbounded);
}

// Frees only what the records still list. A template that reshape replaced is in none of them, so
// its last user has to release it while the cache exists, because that callback uses the cache's
// allocator.
KtRnParticleTemplateCache::~KtRnParticleTemplateCache() {
  for (PackRecord* record : m_records) {
    if (record == nullptr) continue;
    for (KtRnParticleEffectTemplate* t : record->templates) {
      t->unbindResources();
      ktPoolDelete(m_allocator, t);
    }
    ktPoolDelete(m_allocator, record);
  }
}

// Starts at 5381, multiplies by 33 and adds each byte, wrapping at 32 bits: "a" gives 5381 * 33 +
// 97 = 177670, and an empty name gives 5381. The name must not be null.
uint32_t KtRnParticleTemplateCache::effectId(const char* name) {
  uint32_t hash = 5381;
  // Bytes count as signed on every platform, so 0xE9 adds -23 and not 233. With plain char the id
  // of a non-ASCII name would depend on the compiler.
  for (const char* c = name; *c != '\0'; ++c) hash = hash * 33 + uint32_t(int32_t(static_cast<signed char>(*c)));
  return hash;
}

uint32_t KtRnParticleTemplateCache::packRecordCount() const {
  uint32_t n = 0;
  for (PackRecord* record : m_records) n += record != nullptr ? 1 : 0;
  return n;
}

uint32_t KtRnParticleTemplateCache::templateCount() const {
  uint32_t n = 0;
  for (PackRecord* record : m_records) n += record != nullptr ? record->templates.count() : 0;
  return n;
}

// Look-ups that may build ask for the report. The pure queries pass false, since a missing pack is
// an ordinary answer for them.
KtRnParticleResourcePack* KtRnParticleTemplateCache::packOf(uint64_t id, bool report) {
  KtRnResource* found = m_lookup != nullptr ? m_lookup->findById(id) : nullptr;
  // An id can name a resource of another kind, so the type is checked before the cast below, and a
  // mismatch counts as a missing pack.
  if (found == nullptr || !KtObjectTypeInfo::isA(found->getType(), &KtRnParticleResourcePack::s_typeInfo)) {
    if (report) (void)KT_FAIL(KtErr::kNotFound, "particles: no particle pack %016llx", static_cast<unsigned long long>(id));
    return nullptr;
  }
  return static_cast<KtRnParticleResourcePack*>(found);
}

// Matches the template's key, so findExistingById can answer without asking the pack for the
// description.
KtRnParticleEffectTemplate* KtRnParticleTemplateCache::existing(KtRnParticleResourcePack* pack, uint32_t key) {
  for (PackRecord* record : m_records) {
    if (record == nullptr || record->pack != pack) continue;
    for (KtRnParticleEffectTemplate* t : record->templates)
      if (t->key == key) return t;
  }
  return nullptr;
}

// Matches the description's address. reshape copies source, so a look-up after a reshape finds the
// new template.
KtRnParticleEffectTemplate* KtRnParticleTemplateCache::existingFor(KtRnParticleResourcePack* pack,
                                                                   const KtRnParticleEffectDesc* effect) {
  for (PackRecord* record : m_records) {
    if (record == nullptr || record->pack != pack) continue;
    for (KtRnParticleEffectTemplate* t : record->templates)
      if (t->source == effect) return t;
  }
  return nullptr;
}

// Both look-ups go through the pack's entry, so one entry has one template even where the pack's
// id of an effect is not its name's hash.
KtRnParticleEffectTemplate* KtRnParticleTemplateCache::findByName(uint64_t id, const char* name) {
  KtRnParticleResourcePack* pack = packOf(id, true);
  if (pack == nullptr) return nullptr;
  const KtRnParticleEffectDesc* effect = pack->findEffectByName(name);
  if (effect == nullptr) return nullptr;  // the pack reported the miss
  if (KtRnParticleEffectTemplate* t = existingFor(pack, effect)) return t;
  return build(pack, effect);
}

KtRnParticleEffectTemplate* KtRnParticleTemplateCache::findById(uint64_t id, uint32_t effectId) {
  KtRnParticleResourcePack* pack = packOf(id, true);
  if (pack == nullptr) return nullptr;
  const KtRnParticleEffectDesc* effect = pack->findEffectById(effectId);
  if (effect == nullptr) return nullptr;
  if (KtRnParticleEffectTemplate* t = existingFor(pack, effect)) return t;
  return build(pack, effect);
}

KtRnParticleEffectTemplate* KtRnParticleTemplateCache::findExistingById(uint64_t id, uint32_t effectId) {
  KtRnParticleResourcePack* pack = packOf(id, false);
  return pack != nullptr ? existing(pack, effectId) : nullptr;
}

bool KtRnParticleTemplateCache::hasEffect(uint64_t id, uint32_t effectId) {
  KtRnParticleResourcePack* pack = packOf(id, false);
  return pack != nullptr && pack->hasEffect(effectId);
}

KtRnParticleEffectTemplate* KtRnParticleTemplateCache::build(KtRnParticleResourcePack* pack,
                                                             const KtRnParticleEffectDesc* effect) {
  if (effect == nullptr) return nullptr;  // the pack reported the miss
  auto* made = ktPoolNew<KtRnParticleEffectTemplate>(m_allocator, m_allocator, effect->simpleCount,
                                                     effect->advancedCount, effect->curveCount);
  // The order of the tests matters: the pack fills the template only once it exists and has its
  // storage.
  if (made == nullptr || !made->isSized() || pack->buildEffectTemplate(*made, *effect) != 0) {
    ktPoolDelete(m_allocator, made);
    (void)KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  PackRecord* record = nullptr;
  int32_t freeSlot = -1;
  // One pass looks for the pack's record and remembers the first null slot. With slots {A, null,
  // B} and a new pack C, freeSlot is 1 and C's record goes there instead of lengthening the
  // vector.
  for (uint32_t i = 0; i < m_records.count() && record == nullptr; ++i) {
    if (m_records[i] != nullptr && m_records[i]->pack == pack) record = m_records[i];
    else if (m_records[i] == nullptr && freeSlot < 0) freeSlot = int32_t(i);
  }
  bool fresh = false;
  if (record == nullptr) {
    record = ktPoolNew<PackRecord>(m_allocator, m_allocator);
    fresh = record != nullptr;
    if (record != nullptr) {
      record->pack = pack;
      (void)record->templates.setCapacity(0, KtVector<KtRnParticleEffectTemplate*>::kUnbounded);
    }
    // The comma expression stores into the free slot and yields true, so only the append can fail
    // to place a record.
    const bool placed = record != nullptr && (freeSlot >= 0 ? (m_records[uint32_t(freeSlot)] = record, true)
                                                            : m_records.append(record) == 0);
    if (!placed) {
      ktPoolDelete(m_allocator, record);
      record = nullptr;
    }
  }
  if (record == nullptr || record->templates.append(made) != 0) {
    made->unbindResources();
    ktPoolDelete(m_allocator, made);
    // A null effect makes release sweep empty records. Without it the record made above would stay
    // listed with no template that could ever free it.
    if (fresh && record != nullptr) release(this, nullptr);  // drops the empty record
    (void)KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  made->source = effect;
  // Set only once the template is listed, because release finds it by searching the records.
  made->setRelease(&KtRnParticleTemplateCache::release, this);
  bool told = false;
  // A description is logged on its first build only, while the list has room. Once
  // kLoggedEffectsKept are remembered, a new one is logged at each build.
  for (uint32_t i = 0; i < m_loggedEffectCount && !told; ++i) told = m_loggedEffects[i] == effect;
  if (!told && m_loggedEffectCount < kLoggedEffectsKept) m_loggedEffects[m_loggedEffectCount++] = effect;
  if (!told || KtLog::frameTraces())
    KtLog::outputArgs("RENDER", "particles: effect '%s' built from its pack (%u simple, %u advanced emitters, %u curves)\n",
                      effect->name, effect->simpleCount, effect->advancedCount, made->curveCounter);
  return made;
}

// effect null: only drops records left empty.
void KtRnParticleTemplateCache::release(void* owner, KtRnParticleEffectTemplate* effect) {
  auto* cache = static_cast<KtRnParticleTemplateCache*>(owner);
  for (uint32_t i = 0; i < cache->m_records.count(); ++i) {
    PackRecord* record = cache->m_records[i];
    if (record == nullptr) continue;
    for (uint32_t t = 0; effect != nullptr && t < record->templates.count(); ++t) {
      if (record->templates[t] != effect) continue;
      effect->unbindResources();
      ktPoolDelete(cache->m_allocator, effect);
      record->templates.remove(t);
      break;
    }
    if (record->templates.count() == 0) {
      ktPoolDelete(cache->m_allocator, record);
      // The slot is cleared and not removed, so the indices of this loop stay valid. build fills
      // it again.
      cache->m_records[i] = nullptr;
    }
  }
}

// Puts a template with other counts in the old one's place. The new one receives only key, source
// and looping, so its emitters and curves are the caller's to fill. On failure the old one stays
// listed and null is returned.
KtRnParticleEffectTemplate* KtRnParticleTemplateCache::reshape(KtRnParticleEffectTemplate* old, uint32_t simpleCount,
                                                               uint32_t advancedCount, uint32_t curveCount) {
  KtRnParticleEffectTemplate** place = nullptr;
  for (PackRecord* record : m_records)
    for (uint32_t t = 0; record != nullptr && t < record->templates.count() && place == nullptr; ++t)
      if (record->templates[t] == old) place = &record->templates[t];
  if (place == nullptr) {
    (void)KT_FAIL(KtErr::kNotFound, "particles: the template to reshape is not the cache's");
    return nullptr;
  }
  auto* made = ktPoolNew<KtRnParticleEffectTemplate>(m_allocator, m_allocator, simpleCount, advancedCount, curveCount);
  if (made == nullptr || !made->isSized()) {
    ktPoolDelete(m_allocator, made);
    (void)KT_FAIL(KtErr::kNoMemory, "particles: no room for a template of %u simple and %u advanced emitters",
                  simpleCount, advancedCount);
    return nullptr;
  }
  made->key = old->key;
  made->source = old->source;
  made->looping = old->looping;
  made->setRelease(&KtRnParticleTemplateCache::release, this);
  *place = made;
  // The old template may still have users. It is in no record any more, so release would not find
  // it and would leave it allocated.
  old->setRelease(&KtRnParticleTemplateCache::releaseReplaced, this);
  return made;
}

// Leaves the records alone: the old place already belongs to the new template.
void KtRnParticleTemplateCache::releaseReplaced(void* owner, KtRnParticleEffectTemplate* effect) {
  auto* cache = static_cast<KtRnParticleTemplateCache*>(owner);
  effect->unbindResources();
  ktPoolDelete(cache->m_allocator, effect);
}
