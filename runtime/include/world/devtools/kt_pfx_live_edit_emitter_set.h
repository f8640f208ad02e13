// What a pack effect's editor and the preview share: the emitter wrappers, parallel to the
// effect's emitter order list, and the creation and removal of emitters that keep both lists,
// the descriptions and the wrappers' aims consistent.
#pragma once

#include "base/containers/kt_vector.h"

#include <cstdint>

class KtIAllocPool;
class KtPfxEffectPrototype;
class KtPfxLiveEditEmitter;
class KtPfxLiveEditor;
class KtRnAssetLookup;

class KtPfxLiveEditEmitterSet {
public:
  KtPfxLiveEditEmitterSet(KtPfxLiveEditor* owner, uint32_t maxSimpleEmitters, uint32_t maxAdvancedEmitters,
                          KtIAllocPool* pool, KtRnAssetLookup* lookup);
  virtual ~KtPfxLiveEditEmitterSet();
  KtPfxLiveEditEmitterSet(const KtPfxLiveEditEmitterSet&) = delete;
  KtPfxLiveEditEmitterSet& operator=(const KtPfxLiveEditEmitterSet&) = delete;

  // 1 after inserting an emitter of complexity (0 simple, 1 advanced) at index of the order
  // list; 0 for another complexity, without an effect, or when something cannot be made. An
  // index beyond the list reports 33 before anything is made.
  int createEmitter(int32_t index, int32_t complexity);
  // 1 after removing the emitter at index; 0 when there is none.
  int removeEmitter(int32_t index);
  // 6 for a parameter other than 0, 7 for a type other than 0; else the one byte becomes the
  // effect's setting 0.
  int32_t setEffectParameter(int32_t parameter, int32_t type, const uint8_t* value, uint32_t size);
  // Null outside the list.
  KtPfxLiveEditEmitter* getEmitter(int32_t index) const;
  uint32_t getEmitterCount() const { return m_emitters.count(); }
  KtPfxLiveEditor* getOwner() const { return m_owner; }

protected:
  // The effect whose order list and setting this set edits; null when none.
  virtual KtPfxEffectPrototype* effect() const = 0;
  // Descriptions (or emitter instances) of one kind: their count, a zero-filled one appended,
  // the last taken off again, and the last moved into position (the list shrinks by one).
  virtual uint32_t countOf(uint32_t complexity) const = 0;
  virtual bool appendRecord(uint32_t complexity) = 0;
  virtual void dropLastRecord(uint32_t complexity) = 0;
  virtual void moveLastInto(uint32_t complexity, uint32_t position) = 0;
  virtual void* recordAt(uint32_t complexity, uint32_t position) = 0;
  // A wrapper of the matching class, not yet aimed; null when the pool refuses.
  virtual KtPfxLiveEditEmitter* makeWrapper(uint32_t complexity) = 0;

  // Aims every wrapper at the record its order entry names (lists move when they grow).
  void aimWrappers();
  // Unbinds (when asked) and destroys every wrapper.
  void destroyWrappers(bool unbind);
  // Inserts a wrapper at the end and aims it at order position i; false when it cannot.
  bool adoptWrapper(KtPfxLiveEditEmitter* wrapper);
  [[nodiscard]] KtErrorCode reserveWrappers();

  KtPfxLiveEditor* m_owner;
  uint32_t m_maxSimpleEmitters;
  uint32_t m_maxAdvancedEmitters;
  KtIAllocPool* m_pool;
  KtRnAssetLookup* m_lookup;
  KtVector<KtPfxLiveEditEmitter*> m_emitters;

private:
  void removeOrderEntries(uint32_t complexity, uint32_t position, uint32_t simpleBefore, uint32_t countBefore);
};
