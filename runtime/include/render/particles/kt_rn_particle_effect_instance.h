// One running particle effect on the render side: its emitters bound to a shared template, the
// parameter overrides game code recorded on them, its transform, layer mask and play state.
// The stages that spawn, move and draw particles work on these emitters.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class KtIAllocPool;
class KtRnParticleEffectTemplate;
struct KtRnAdvancedEmitterDef;
struct KtRnParticleScalarCurve;
struct KtRnSimpleEmitterDef;

// {value, id, mode}: mode 0 add, 1 multiply, 2 replace; the value float bits (integer for 8, 9).
struct KtRnParticleParameterOverride {
  uint32_t value;
  uint32_t id;
  uint32_t mode;
};

// An advanced emitter's own copy of its definition and of the curves it refers to.
struct KtRnPrivateAdvancedDef;

struct KtRnParticleEmitterInstance {
  explicit KtRnParticleEmitterInstance(KtIAllocPool* allocator) : overrides(allocator) {
    (void)overrides.setCapacity(0, KtVector<KtRnParticleParameterOverride>::kUnbounded);
  }
  KtVector<KtRnParticleParameterOverride> overrides;
  void* privateDef = nullptr;  // KtRnSimpleEmitterDef or KtRnPrivateAdvancedDef; null: the shared one
  uint32_t liveParticles = 0;  // written by the particle stages
  uint32_t layerMask = 0;
  bool paused = false;
};

// Particles a kill removed, by kind.
struct KtRnParticleKillCounts {
  uint32_t simple = 0;
  uint32_t advanced = 0;
};

class KtRnParticleEffectInstance {
public:
  // Binds effect (one user) and makes an emitter instance per definition; check isReady.
  KtRnParticleEffectInstance(KtIAllocPool* allocator, KtRnParticleEffectTemplate* effect);
  // Frees the private definitions and lets the template go.
  ~KtRnParticleEffectInstance();
  KtRnParticleEffectInstance(const KtRnParticleEffectInstance&) = delete;
  KtRnParticleEffectInstance& operator=(const KtRnParticleEffectInstance&) = delete;

  bool isReady() const { return m_emitters != nullptr || emitterCount() == 0; }
  KtRnParticleEffectTemplate* getTemplate() const { return m_template; }
  uint32_t emitterCount() const;

  void start(bool prime);
  void stop() { m_playing = false; }
  // Every particle removed at once; what was removed, by kind.
  KtRnParticleKillCounts kill();
  void pause();
  void resume();
  bool isPlaying() const { return m_playing; }
  bool isPaused() const { return m_paused; }
  bool isPrimed() const { return m_primed; }
  void setTransform(const KtMatrix4& world) { m_transform = world; }
  const KtMatrix4& getTransform() const { return m_transform; }
  // On the instance and every emitter; 0 draws it in every view.
  void setLayerMask(uint32_t mask);
  uint32_t getLayerMask() const { return m_layerMask; }
  uint32_t liveParticles() const;

  // Records an override on emitter (pack order); an emitter past the count is ignored. 12 when
  // the override list cannot grow (the override is lost).
  [[nodiscard]] KtErrorCode setParameter(uint32_t emitter, uint32_t id, uint32_t mode, uint32_t value);
  // Every emitter with a private definition gets the shared one again with its overrides
  // applied in order, so overrides are absolute against the pack's values.
  void applyOverrides();

  // Emitter slot: simple emitters 0 to S - 1, then the advanced ones.
  KtRnParticleEmitterInstance& emitter(uint32_t slot) { return m_emitters[slot]; }
  // The definition in force: the private one once filled, else the shared one.
  const KtRnSimpleEmitterDef& simpleDef(uint32_t k) const;
  const KtRnAdvancedEmitterDef& advancedDef(uint32_t k) const;

private:
  void applySimple(KtRnParticleEmitterInstance& e, uint32_t k);
  void applyAdvanced(KtRnParticleEmitterInstance& e, uint32_t k);
  [[nodiscard]] KtErrorCode makePrivate(KtRnParticleEmitterInstance& e, uint32_t slot);

  KtIAllocPool* m_allocator;
  KtRnParticleEffectTemplate* m_template;
  KtRnParticleEmitterInstance* m_emitters = nullptr;
  KtMatrix4 m_transform;
  uint32_t m_layerMask = 0;
  bool m_playing = false;
  bool m_paused = false;
  bool m_primed = false;
  bool m_filled = false;  // private definitions hold their shared ones' values
};
