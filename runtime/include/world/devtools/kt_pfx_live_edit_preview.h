// The preview effect the host builds from nothing: a prototype of its own and one live instance
// of it in the particle context, emitter by emitter.
#pragma once

#include "base/math/kt_matrix4.h"
#include "world/devtools/kt_pfx_live_edit_emitter_set.h"

class KtPfxEffectInstance;
class KtPfxParticleContext;

class KtPfxLiveEditPreview : public KtPfxLiveEditEmitterSet {
public:
  KtPfxLiveEditPreview(KtPfxLiveEditor* owner, KtPfxParticleContext* context, uint32_t maxSimpleEmitters,
                       uint32_t maxAdvancedEmitters, KtRnAssetLookup* lookup);
  // Destroys the effect when there is one.
  ~KtPfxLiveEditPreview() override;

  // A new empty effect named hash with its instance; 0 when the context has no room (the
  // prototype is given back).
  int loadPrototype(int32_t hash);
  // Each answers 1 with an instance, 0 without.
  int start();
  int stop();
  // Live particles go at once and their counts go back to the context's budgets.
  int kill();
  void destroyEffect();

  KtPfxEffectInstance* getInstance() const { return m_instance; }
  int32_t getEffectHash() const { return m_effectHash; }
  KtMatrix4& transform() { return m_transform; }

protected:
  KtPfxEffectPrototype* effect() const override { return m_prototype; }
  uint32_t countOf(uint32_t complexity) const override;
  bool appendRecord(uint32_t complexity) override;
  void dropLastRecord(uint32_t complexity) override;
  void moveLastInto(uint32_t complexity, uint32_t position) override;
  void* recordAt(uint32_t complexity, uint32_t position) override;
  KtPfxLiveEditEmitter* makeWrapper(uint32_t complexity) override;

private:
  void freeRecordDescription(uint32_t complexity, uint32_t position);

  KtPfxParticleContext* m_context;
  KtPfxEffectInstance* m_instance = nullptr;
  KtPfxEffectPrototype* m_prototype = nullptr;
  int32_t m_effectHash = -1;
  KtMatrix4 m_transform;
};
