// One running particle effect on the render side: its emitters bound to a shared template, the
// parameter overrides game code recorded on them, its transform, layer mask and play state.
// The stages that spawn, move and draw particles work on these emitters.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "render/particles/kt_rn_particle_data.h"

#include <cstdint>

class KtIAllocPool;
class KtRnParticleBlockPool;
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
  KtMatrix4 matrix;           // the effect's transform, copied in by setTransform
  KtVector4 lastTranslation;  // where the matrix was at the previous step
  KtVector4 velocity;         // its displacement over that step, per second
  KtVector<KtRnParticleParameterOverride> overrides;
  void* privateDef = nullptr;  // KtRnSimpleEmitterDef or KtRnPrivateAdvancedDef; null: the shared one
  KtRnParticleBlockTable blocks;
  float time = 0.0f;          // seconds since it began emitting
  float spawn = 0.9999f;      // birth accumulator: the first particle comes in the first update
  uint32_t liveParticles = 0;  // written by the particle stages
  uint32_t layerMask = 0;
  uint32_t toCreate = 0;      // this frame's births
  int32_t number = 0;         // its place in the pack's emitter order
  bool emitting = false;
  bool drawable = true;
  bool paused = false;
  bool moved = false;         // lastTranslation holds a step's start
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
  // Where the emitters' blocks go back to when they are killed or destroyed.
  void setBlockPool(KtRnParticleBlockPool* pool) { m_blocks = pool; }
  // Its place in the plug-in's effect list.
  uint32_t index() const { return m_index; }
  void setIndex(uint32_t index) { m_index = index; }
  KtRnParticleEffectTemplate* getTemplate() const { return m_template; }
  uint32_t emitterCount() const;

  // Binds another template, of any emitter counts: the emitters are made again for it (their
  // particles go), keeping the transform, the layer mask and the overrides of every place in the
  // order both templates have with an emitter of the same kind; the instance stops. 12 without
  // memory leaves it as it was.
  [[nodiscard]] KtErrorCode rebind(KtRnParticleEffectTemplate* effect);

  // Time 0 and playing; every emitter restarts, emitting when it starts at 0; prime: the first
  // update gives birth to one particle.
  void start(bool prime);
  void stop();
  // Every particle removed at once; what was removed, by kind.
  KtRnParticleKillCounts kill();
  void pause();
  void resume();
  bool isPlaying() const { return m_playing; }
  bool isPaused() const { return m_paused; }
  bool isPrimed() const { return m_primed; }
  bool isLooping() const;
  // Every emitter has reached its duration (also without emitters).
  bool isFinished() const;
  // One step of the timeline: time, emitters starting and ending, the emitters' motion.
  void advance(float dt);
  float time() const { return m_time; }
  // The instance's and every emitter's matrix.
  void setTransform(const KtMatrix4& world);
  const KtMatrix4& getTransform() const { return m_transform; }
  // On the instance and every emitter; 0 draws it in every view.
  void setLayerMask(uint32_t mask);
  uint32_t getLayerMask() const { return m_layerMask; }
  uint32_t liveParticles() const;
  uint32_t simpleCount() const;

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
  void releaseBlocks(KtRnParticleEmitterInstance& e);
  void emitterWindow(uint32_t slot, float* start, float* duration) const;
  [[nodiscard]] KtErrorCode makePrivate(KtRnParticleEmitterInstance& e, uint32_t slot);
  void destroyEmitters();
  void carryOverrides(KtRnParticleEmitterInstance* made, KtRnParticleEffectTemplate& effect);

  KtIAllocPool* m_allocator;
  KtRnParticleEffectTemplate* m_template;
  KtRnParticleEmitterInstance* m_emitters = nullptr;
  KtRnParticleBlockPool* m_blocks = nullptr;
  KtMatrix4 m_transform;
  float m_time = 0.0f;
  uint32_t m_index = ~0u;
  uint32_t m_layerMask = 0;
  bool m_playing = false;
  bool m_paused = false;
  bool m_primed = false;
  bool m_filled = false;  // private definitions hold their shared ones' values
};
