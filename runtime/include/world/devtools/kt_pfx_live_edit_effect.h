// Edits one effect prototype of a loaded pack in place: one wrapper per emitter description,
// emitters added and removed in the prototype's own lists.
#pragma once

#include "world/devtools/kt_pfx_live_edit_emitter_set.h"

class KtPfxLiveEditEffect : public KtPfxLiveEditEmitterSet {
public:
  KtPfxLiveEditEffect(KtPfxLiveEditor* owner, uint32_t maxSimpleEmitters, uint32_t maxAdvancedEmitters,
                      KtIAllocPool* pool, KtRnAssetLookup* lookup);
  // Detaches when attached.
  ~KtPfxLiveEditEffect() override;

  // Takes a user of the prototype and wraps each of its emitters; 1, or 0 with nothing kept
  // when a wrapper cannot be made.
  int attach(KtPfxEffectPrototype* prototype);
  // Lets the prototype go; its descriptions stay as edited.
  void detach();
  KtPfxEffectPrototype* getPrototype() const { return m_prototype; }

protected:
  KtPfxEffectPrototype* effect() const override { return m_prototype; }
  uint32_t countOf(uint32_t complexity) const override;
  bool appendRecord(uint32_t complexity) override;
  void dropLastRecord(uint32_t complexity) override;
  void moveLastInto(uint32_t complexity, uint32_t position) override;
  void* recordAt(uint32_t complexity, uint32_t position) override;
  KtPfxLiveEditEmitter* makeWrapper(uint32_t complexity) override;

private:
  KtPfxEffectPrototype* m_prototype = nullptr;
};
