// What the particle system hands its users: its pool, the table of loaded packs' effects, the
// live effect instances under an instance limit and an emitter budget, and the particle budgets.
#pragma once

#include "base/containers/kt_vector.h"
#include "render/particles/kt_pfx_effect_instance.h"

#include <cstdint>

class KtIAllocPool;
class KtPfxEffectPrototype;

// The manager's four particle counters.
struct KtPfxParticleBudgets {
  int32_t simpleInUse = 0;
  int32_t advancedInUse = 0;
  int32_t free = 0;
  int32_t used = 0;
};

// Where a context finds the loaded packs' effects it was not handed (the renderer's particle
// plug-in), and who hears that an edit changed one of them.
class KtPfxPackEffectSource {
public:
  // The prototype standing for that effect of that loaded pack, or null.
  virtual KtPfxEffectPrototype* findPackEffect(uint64_t packId, int32_t effectHash) = 0;
  // Whether that loaded pack has the effect, making nothing.
  virtual bool hasPackEffect(uint64_t packId, int32_t effectHash) = 0;
  // An edit changed the prototype's descriptions or emitters.
  virtual void prototypeEdited(KtPfxEffectPrototype* prototype) = 0;
  // The preview changed: its emitters, their values, its transform or whether it emits (killed:
  // its live particles were removed); null when it went.
  virtual void previewChanged(KtPfxEffectInstance* preview, bool killed) = 0;

protected:
  ~KtPfxPackEffectSource() = default;
};

class KtPfxParticleContext {
public:
  KtPfxParticleContext(KtIAllocPool* pool, uint32_t instanceLimit, uint32_t emitterBudget);
  // Destroys the instances still live.
  ~KtPfxParticleContext();
  KtPfxParticleContext(const KtPfxParticleContext&) = delete;
  KtPfxParticleContext& operator=(const KtPfxParticleContext&) = delete;

  KtIAllocPool* getPool() const { return m_pool; }

  // A loaded pack's effect joins the table (what loading a pack does); 12 when it cannot grow.
  [[nodiscard]] KtErrorCode addPackEffect(uint64_t packId, KtPfxEffectPrototype* prototype);
  void removePack(uint64_t packId);
  // The prototype of that effect in that loaded pack (the table first, then the source), or null.
  KtPfxEffectPrototype* findPackEffect(uint64_t packId, int32_t effectHash) const;
  bool hasPackEffect(uint64_t packId, int32_t effectHash) const;
  void setSource(KtPfxPackEffectSource* source) { m_source = source; }
  // Tells the source, when there is one, that an edit changed prototype.
  void notifyEdited(KtPfxEffectPrototype* prototype) const;
  // Tells the source, when there is one, what the preview is now.
  void notifyPreview(KtPfxEffectInstance* preview, bool killed) const;

  // Null (12 reported) when the instance limit or the emitter budget would be exceeded.
  KtPfxEffectInstance* createInstance(KtPfxEffectPrototype* prototype);
  void destroyInstance(KtPfxEffectInstance* instance);
  uint32_t getInstanceCount() const { return m_instances.count(); }
  KtPfxEffectInstance* getInstance(uint32_t index) const { return m_instances[index]; }
  // Emitters of every live instance.
  uint32_t getEmittersInUse() const;

  // A kill's counts go back to the budgets.
  void returnParticles(const KtPfxKillCounts& counts);
  KtPfxParticleBudgets budgets;

private:
  struct PackEffect {
    uint64_t packId;
    KtPfxEffectPrototype* prototype;
  };

  KtIAllocPool* m_pool;
  KtPfxPackEffectSource* m_source = nullptr;
  uint32_t m_instanceLimit;
  uint32_t m_emitterBudget;
  KtVector<PackEffect> m_packEffects;
  KtVector<KtPfxEffectInstance*> m_instances;
};
