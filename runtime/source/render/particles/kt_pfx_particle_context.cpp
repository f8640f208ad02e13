// The particle context: loaded packs' effects, live instances and budgets.
#include "render/particles/kt_pfx_particle_context.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/particles/kt_pfx_effect_prototype.h"

// Tracks the effects that loaded packs bring, and creates and destroys effect instances within an
// instance limit and an emitter budget. Pack lookups try the context's own entries first and then
// an optional source. Instances are allocated from the context's pool and belong to its list, so
// the destructor destroys those still there.
KtPfxParticleContext::KtPfxParticleContext(KtIAllocPool* pool, uint32_t instanceLimit, uint32_t emitterBudget)
    : m_pool(pool), m_instanceLimit(instanceLimit), m_emitterBudget(emitterBudget), m_packEffects(pool),
      m_instances(pool) {
  // no maxima: both lists grow on demand
  (void)m_packEffects.setCapacity(0, KtVector<PackEffect>::kUnbounded);
  (void)m_instances.setCapacity(0, KtVector<KtPfxEffectInstance*>::kUnbounded);
}

KtPfxParticleContext::~KtPfxParticleContext() {
  while (!m_instances.isEmpty()) destroyInstance(m_instances[m_instances.count() - 1]);
}

KtErrorCode KtPfxParticleContext::addPackEffect(uint64_t packId, KtPfxEffectPrototype* prototype) {
  return m_packEffects.append(PackEffect{packId, prototype});
}

void KtPfxParticleContext::removePack(uint64_t packId) {
  // Walks backwards so that removing an entry doesn't shift one not yet visited. The prototypes
  // themselves are not deleted.
  for (uint32_t i = m_packEffects.count(); i-- > 0;)
    if (m_packEffects[i].packId == packId) m_packEffects.remove(i);
}

// Among duplicates the entry added first wins, and an own entry hides the source's.
KtPfxEffectPrototype* KtPfxParticleContext::findPackEffect(uint64_t packId, int32_t effectHash) const {
  for (const PackEffect& entry : m_packEffects)
    if (entry.packId == packId && entry.prototype->getNameHash() == effectHash) return entry.prototype;
  return m_source != nullptr ? m_source->findPackEffect(packId, effectHash) : nullptr;
}

void KtPfxParticleContext::notifyEdited(KtPfxEffectPrototype* prototype) const {
  if (m_source != nullptr) m_source->prototypeEdited(prototype);
}

void KtPfxParticleContext::notifyPreview(KtPfxEffectInstance* preview, bool killed) const {
  if (m_source != nullptr) m_source->previewChanged(preview, killed);
}

bool KtPfxParticleContext::hasPackEffect(uint64_t packId, int32_t effectHash) const {
  for (const PackEffect& entry : m_packEffects)
    if (entry.packId == packId && entry.prototype->getNameHash() == effectHash) return true;
  return m_source != nullptr && m_source->hasPackEffect(packId, effectHash);
}

uint32_t KtPfxParticleContext::getEmittersInUse() const {
  uint32_t total = 0;
  for (KtPfxEffectInstance* instance : m_instances)
    total += instance->simpleEmitters().count() + instance->advancedEmitters().count();
  return total;
}

KtPfxEffectInstance* KtPfxParticleContext::createInstance(KtPfxEffectPrototype* prototype) {
  // The order count is an upper bound, because rebind skips entries without a description. It is
  // 64 bits wide so the budget sum can't wrap. With a budget of 100 and 95 emitters in use, 5 more
  // fit and 6 are refused.
  const uint64_t emitters = prototype != nullptr ? prototype->order().count() : 0;
  if (m_instances.count() + 1 > m_instanceLimit || getEmittersInUse() + emitters > m_emitterBudget) {
    KtLog::outputArgs("PFX", "particle context: no room for an instance (%u of %u live, %u emitters more)",
                      m_instances.count(), m_instanceLimit, static_cast<uint32_t>(emitters));
    KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  KtPfxEffectInstance* instance = ktPoolNew<KtPfxEffectInstance>(m_pool, *this, prototype);
  if (instance == nullptr) return nullptr;
  if (instance->rebind(prototype) != 0 || m_instances.append(instance) != 0) {
    // The instance is not in the list yet, so it is deleted directly rather than through
    // destroyInstance.
    ktPoolDelete(m_pool, instance);
    return nullptr;
  }
  return instance;
}

// An instance that is not in the list is left alone, so a second call with the same pointer
// deletes nothing.
void KtPfxParticleContext::destroyInstance(KtPfxEffectInstance* instance) {
  for (uint32_t i = 0; i < m_instances.count(); ++i) {
    if (m_instances[i] != instance) continue;
    m_instances.remove(i);
    ktPoolDelete(m_pool, instance);
    return;
  }
}

// Killing 30 simple and 12 advanced particles adds 42 to free and takes 42 from used, so their sum
// stays the same.
void KtPfxParticleContext::returnParticles(const KtPfxKillCounts& counts) {
  const int32_t total = static_cast<int32_t>(counts.simple + counts.advanced);
  budgets.simpleInUse -= static_cast<int32_t>(counts.simple);
  budgets.advancedInUse -= static_cast<int32_t>(counts.advanced);
  budgets.free += total;
  budgets.used -= total;
}
