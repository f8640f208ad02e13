// Effect instances: emitter lists built from the prototype, and their life.
#include "render/particles/kt_pfx_effect_instance.h"

#include "render/particles/kt_pfx_effect_prototype.h"
#include "render/particles/kt_pfx_particle_context.h"

// Keeps two emitter lists, simple and advanced, filled from a prototype by rebind and then
// switched on by start. The constructor leaves both lists empty, so rebind must run before there
// are emitters to start. Killing empties the particle counts but keeps the lists, so the instance
// can start again.
KtPfxEffectInstance::KtPfxEffectInstance(KtPfxParticleContext& context, KtPfxEffectPrototype* prototype)
    : m_context(context), m_prototype(prototype), m_simple(context.getPool()), m_advanced(context.getPool()) {
  m_simple.setAlignment(16);
  m_advanced.setAlignment(16);
  // no maxima: the lists take no memory until used
  (void)m_simple.setCapacity(0, KtVector<KtPfxEmitterInstance>::kUnbounded);
  (void)m_advanced.setCapacity(0, KtVector<KtPfxEmitterInstance>::kUnbounded);
}

void KtPfxEffectInstance::start() {
  m_emitting = 1;
  ++m_starts;
  for (KtPfxEmitterInstance& emitter : m_simple) emitter.running = 1;
  for (KtPfxEmitterInstance& emitter : m_advanced) emitter.running = 1;
}

void KtPfxEffectInstance::restart() {
  stop();
  start();
  ++m_restarts;
}

// The emitters point into the prototype's own lists, so rebind again after those lists change. A
// null prototype leaves the instance empty and counts as success.
KtErrorCode KtPfxEffectInstance::rebind(KtPfxEffectPrototype* prototype) {
  m_prototype = prototype;
  ++m_rebinds;
  m_simple.clear();
  m_advanced.clear();
  if (prototype == nullptr) return 0;
  KtVector<uint32_t>& order = prototype->order();
  for (uint32_t i = 0; i < order.count(); ++i) {
    KtPfxEmitterInstance emitter;
    emitter.simple = prototype->simpleAt(i);
    emitter.advanced = prototype->advancedAt(i);
    if (emitter.simple == nullptr && emitter.advanced == nullptr) continue;
    KtVector<KtPfxEmitterInstance>& list = emitter.simple ? m_simple : m_advanced;
    // A failed append empties both lists, so no half-built set of emitters remains.
    if (KtErrorCode code = list.append(emitter)) {
      m_simple.clear();
      m_advanced.clear();
      return code;
    }
  }
  return 0;
}

// Hands back the counts it zeroes, in the form KtPfxParticleContext::returnParticles takes; the
// running flags stay as they were.
KtPfxKillCounts KtPfxEffectInstance::kill() {
  KtPfxKillCounts counts;
  for (KtPfxEmitterInstance& emitter : m_simple) {
    counts.simple += emitter.liveParticles;
    emitter.liveParticles = 0;
  }
  for (KtPfxEmitterInstance& emitter : m_advanced) {
    counts.advanced += emitter.liveParticles;
    emitter.liveParticles = 0;
  }
  m_emitting = 0;
  return counts;
}
