// The preview effect: its own prototype and instance, built emitter by emitter.
#include "world/devtools/kt_pfx_live_edit_preview.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/particles/kt_pfx_effect_prototype.h"
#include "render/particles/kt_pfx_particle_context.h"
#include "world/devtools/kt_pfx_live_edit_emitter.h"

#include <new>

KtPfxLiveEditPreview::KtPfxLiveEditPreview(KtPfxLiveEditor* owner, KtPfxParticleContext* context,
                                           uint32_t maxSimpleEmitters, uint32_t maxAdvancedEmitters,
                                           KtRnAssetLookup* lookup)
    : KtPfxLiveEditEmitterSet(owner, maxSimpleEmitters, maxAdvancedEmitters, context->getPool(), lookup),
      m_context(context) {}

KtPfxLiveEditPreview::~KtPfxLiveEditPreview() { destroyEffect(); }

// Replaces whatever effect is loaded and answers 1, or 0 with nothing loaded. m_effectHash is set
// last, so after a failure it keeps the -1 from destroyEffect and the editor's parameter syncs
// report a missing effect.
int KtPfxLiveEditPreview::loadPrototype(int32_t hash) {
  destroyEffect();
  KtPfxEffectPrototype* prototype = ktPoolNew<KtPfxEffectPrototype>(m_pool, m_pool);
  if (prototype == nullptr) return 0;
  prototype->setUp(hash);
  prototype->finalise();
  m_instance = m_context->createInstance(prototype);
  if (m_instance == nullptr) {
    // m_prototype is not set yet, so destroyEffect would not find this prototype; it has to be
    // deleted here. Later failures can go through destroyEffect.
    ktPoolDelete(m_pool, prototype);
    return 0;
  }
  m_prototype = prototype;
  // Room the emitters will want anyway; refused, the effect is not made at all.
  constexpr uint32_t kNoMaximum = KtVector<KtPfxEmitterInstance>::kUnbounded;
  // The prototype needs room for both kinds together: with maxima of 8 and 8 it reserves 16. The
  // first refusal skips the remaining steps.
  if (m_instance->simpleEmitters().setCapacity(m_maxSimpleEmitters, kNoMaximum) != 0 ||
      m_instance->advancedEmitters().setCapacity(m_maxAdvancedEmitters, kNoMaximum) != 0 ||
      prototype->reserve(0, 0, m_maxSimpleEmitters + m_maxAdvancedEmitters) != 0 || reserveWrappers() != 0) {
    destroyEffect();
    return 0;
  }
  prototype->setSetting0(1);
  m_effectHash = hash;
  return 1;
}

int KtPfxLiveEditPreview::start() {
  if (m_instance == nullptr) return 0;
  m_instance->setTransform(m_transform);
  m_instance->start();
  return 1;
}

int KtPfxLiveEditPreview::stop() {
  if (m_instance == nullptr) return 0;
  m_instance->stop();
  return 1;
}

// The particles the instance gives up go back to the context; the instance itself stays until
// destroyEffect.
int KtPfxLiveEditPreview::kill() {
  if (m_instance == nullptr) return 0;
  m_context->returnParticles(m_instance->kill());
  return 1;
}

// Takes the effect apart from the outside in: particles, wrappers, the descriptions held by the
// records, the instance, then its prototype. The descriptions must go before the instance, because
// its lists hold the pointers to them. Clearing the members makes a repeated call return at once.
void KtPfxLiveEditPreview::destroyEffect() {
  if (m_instance == nullptr && m_prototype == nullptr) return;
  (void)kill();
  destroyWrappers(true);
  if (m_instance != nullptr) {
    for (uint32_t kind = 0; kind < 2; ++kind)
      for (uint32_t i = 0; i < countOf(kind); ++i) freeRecordDescription(kind, i);
    m_context->destroyInstance(m_instance);
  }
  if (m_prototype != nullptr) {
    m_prototype->releaseDescriptions();
    ktPoolDelete(m_pool, m_prototype);
  }
  m_instance = nullptr;
  m_prototype = nullptr;
  m_effectHash = -1;
}

// Complexity 0 selects the simple list and any other value the advanced one. The 0 given without
// an instance lets recordAt refuse every position before it touches m_instance.
uint32_t KtPfxLiveEditPreview::countOf(uint32_t complexity) const {
  if (m_instance == nullptr) return 0;
  return complexity == 0 ? m_instance->simpleEmitters().count() : m_instance->advancedEmitters().count();
}

// Allocates a description and hands it to the list inside a new record. Until the append succeeds
// the block belongs to this method, which frees it on refusal.
bool KtPfxLiveEditPreview::appendRecord(uint32_t complexity) {
  if (m_instance == nullptr) return false;
  KtPfxEmitterInstance emitter;  // the particle system's default state: identity, decay 0.9999
  void* block = nullptr;
  if (complexity == 0) {
    block = m_pool->allocateAligned(sizeof(KtPfxSimpleEmitterDescription), 16);
    if (block != nullptr) emitter.simple = new (block) KtPfxSimpleEmitterDescription{};
  } else {
    block = m_pool->allocateAligned(sizeof(KtPfxAdvancedEmitterDescription), 16);
    if (block != nullptr) emitter.advanced = new (block) KtPfxAdvancedEmitterDescription{};
  }
  if (block == nullptr) return false;
  KtVector<KtPfxEmitterInstance>& list = complexity == 0 ? m_instance->simpleEmitters() : m_instance->advancedEmitters();
  if (list.append(emitter) == 0) return true;
  ktPoolFree(m_pool, block);
  return false;
}

void KtPfxLiveEditPreview::freeRecordDescription(uint32_t complexity, uint32_t position) {
  KtPfxEmitterInstance& emitter = *static_cast<KtPfxEmitterInstance*>(recordAt(complexity, position));
  // The block is freed without running a destructor, so the description types must not own
  // anything that needs one.
  ktPoolFree(m_pool, complexity == 0 ? static_cast<void*>(emitter.simple) : static_cast<void*>(emitter.advanced));
  emitter.simple = nullptr;
  emitter.advanced = nullptr;
}

void KtPfxLiveEditPreview::dropLastRecord(uint32_t complexity) {
  // Needs at least one record: a count of 0 would wrap to 4294967295.
  const uint32_t last = countOf(complexity) - 1;
  freeRecordDescription(complexity, last);
  (complexity == 0 ? m_instance->simpleEmitters() : m_instance->advancedEmitters()).remove(last);
}

// Fills a gap without shifting the list, so order changes: removing position 1 of five gives 0, 4,
// 2, 3. The old description is freed first because the copy overwrites its pointer. The last entry
// is then removed without freeing, since its description now belongs to the moved record.
void KtPfxLiveEditPreview::moveLastInto(uint32_t complexity, uint32_t position) {
  KtVector<KtPfxEmitterInstance>& list = complexity == 0 ? m_instance->simpleEmitters() : m_instance->advancedEmitters();
  freeRecordDescription(complexity, position);
  list[position] = list[list.count() - 1];
  list.remove(list.count() - 1);
}

void* KtPfxLiveEditPreview::recordAt(uint32_t complexity, uint32_t position) {
  if (position >= countOf(complexity)) return nullptr;
  return complexity == 0 ? &m_instance->simpleEmitters()[position] : &m_instance->advancedEmitters()[position];
}

KtPfxLiveEditEmitter* KtPfxLiveEditPreview::makeWrapper(uint32_t complexity) {
  if (complexity == 0) return ktPoolNew<KtPfxPreviewSimpleEmitter>(m_pool, m_lookup, m_pool);
  return KtPfxPreviewAdvancedEmitter::create(m_lookup, m_pool);
}
