// A live effect and its emitters in the particle context: transform, start, stop, restart,
// rebinding to a changed prototype, and kill, which removes the live particles at once.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class KtPfxEffectPrototype;
class KtPfxParticleContext;
struct KtPfxAdvancedEmitterDescription;
struct KtPfxSimpleEmitterDescription;

// One running emitter; the transform and running state lead the record.
struct KtPfxEmitterInstance {
  static constexpr float kInitialDecay = 0.9999f;

  KtMatrix4 transform;
  uint8_t running = 0;
  uint8_t enabled = 1;
  float decay = kInitialDecay;
  uint32_t liveParticles = 0;
  KtPfxSimpleEmitterDescription* simple = nullptr;  // one of the two is set
  KtPfxAdvancedEmitterDescription* advanced = nullptr;
};

// Particles a kill removed, by emitter kind.
struct KtPfxKillCounts {
  uint32_t simple = 0;
  uint32_t advanced = 0;
};

class KtPfxEffectInstance {
public:
  KtPfxEffectInstance(KtPfxParticleContext& context, KtPfxEffectPrototype* prototype);
  KtPfxEffectInstance(const KtPfxEffectInstance&) = delete;
  KtPfxEffectInstance& operator=(const KtPfxEffectInstance&) = delete;

  void setTransform(const KtMatrix4& transform) { m_transform = transform; }
  const KtMatrix4& getTransform() const { return m_transform; }
  void start();
  // Emission ends; live particles finish on their own.
  void stop() { m_emitting = 0; }
  void restart();
  // Rebuilds the emitter lists from the (changed) prototype; 12 leaves them empty.
  [[nodiscard]] KtErrorCode rebind(KtPfxEffectPrototype* prototype);
  // Removes every live particle now and answers how many there were of each kind.
  KtPfxKillCounts kill();

  KtVector<KtPfxEmitterInstance>& simpleEmitters() { return m_simple; }
  KtVector<KtPfxEmitterInstance>& advancedEmitters() { return m_advanced; }
  KtPfxEffectPrototype* getPrototype() const { return m_prototype; }
  KtPfxParticleContext& getContext() const { return m_context; }
  bool isEmitting() const { return m_emitting != 0; }
  uint32_t getStartCount() const { return m_starts; }
  uint32_t getRestartCount() const { return m_restarts; }
  uint32_t getRebindCount() const { return m_rebinds; }

private:
  KtPfxParticleContext& m_context;
  KtPfxEffectPrototype* m_prototype;
  KtMatrix4 m_transform;
  KtVector<KtPfxEmitterInstance> m_simple;
  KtVector<KtPfxEmitterInstance> m_advanced;
  uint8_t m_emitting = 0;
  uint32_t m_starts = 0;
  uint32_t m_restarts = 0;
  uint32_t m_rebinds = 0;
};
