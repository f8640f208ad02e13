// Editing a pack's effect prototype in place.
#include "world/devtools/kt_pfx_live_edit_effect.h"

#include "base/core/memory/kt_pool_new.h"
#include "render/particles/kt_pfx_effect_prototype.h"
#include "world/devtools/kt_pfx_live_edit_emitter.h"

// Opens a pack's effect prototype for editing by building wrappers for its emitters and aiming
// them at the descriptions they edit, so changes land in the prototype itself. attach takes a user
// on the prototype, reserves room, makes the wrappers in emitter order, then aims and binds them;
// detach destroys the wrappers and releases that user. The remaining methods serve the base set's
// create and remove steps, turning a complexity (0 for simple, otherwise advanced) into the
// matching description list.
KtPfxLiveEditEffect::KtPfxLiveEditEffect(KtPfxLiveEditor* owner, uint32_t maxSimpleEmitters,
                                         uint32_t maxAdvancedEmitters, KtIAllocPool* pool, KtRnAssetLookup* lookup)
    : KtPfxLiveEditEmitterSet(owner, maxSimpleEmitters, maxAdvancedEmitters, pool, lookup) {}

KtPfxLiveEditEffect::~KtPfxLiveEditEffect() {
  if (m_prototype != nullptr) detach();
}

int KtPfxLiveEditEffect::attach(KtPfxEffectPrototype* prototype) {
  m_prototype = prototype;
  prototype->addUser();
  // Room the edits will want anyway; refused, the edit is refused now rather than halfway.
  if (prototype->reserve(m_maxSimpleEmitters, m_maxAdvancedEmitters, m_maxSimpleEmitters + m_maxAdvancedEmitters) != 0 ||
      reserveWrappers() != 0) {
    detach();
    return 0;
  }
  const uint32_t emitters = prototype->simpleDescriptions().count() + prototype->advancedDescriptions().count();
  for (uint32_t i = 0; i < emitters && i < prototype->order().count(); ++i) {
    const bool simple = prototype->simpleAt(i) != nullptr;
    if (!simple && prototype->advancedAt(i) == nullptr) continue;  // names neither kind
    KtPfxLiveEditEmitter* wrapper = makeWrapper(simple ? 0 : 1);
    if (wrapper != nullptr && adoptWrapper(wrapper)) continue;
    // A missing wrapper would shift every later emitter index: nothing is kept instead.
    ktPoolDelete(m_pool, wrapper);
    detach();
    return 0;
  }
  aimWrappers();
  for (KtPfxLiveEditEmitter* wrapper : m_emitters) (void)wrapper->bind();  // unaimed ones stay unbound
  return 1;
}

// Wrappers go first: their destructors still reach into the prototype's descriptions, so its user
// is dropped only afterwards.
void KtPfxLiveEditEffect::detach() {
  destroyWrappers(false);
  if (m_prototype != nullptr) m_prototype->removeUser();
  m_prototype = nullptr;
}

uint32_t KtPfxLiveEditEffect::countOf(uint32_t complexity) const {
  if (m_prototype == nullptr) return 0;
  return complexity == 0 ? m_prototype->simpleDescriptions().count() : m_prototype->advancedDescriptions().count();
}

bool KtPfxLiveEditEffect::appendRecord(uint32_t complexity) {
  if (complexity == 0) return m_prototype->simpleDescriptions().append(KtPfxSimpleEmitterDescription{}) == 0;
  return m_prototype->advancedDescriptions().append(KtPfxAdvancedEmitterDescription{}) == 0;
}

// Undoes appendRecord when no wrapper could be made. The list must not be empty, or the count
// minus one would wrap.
void KtPfxLiveEditEffect::dropLastRecord(uint32_t complexity) {
  if (complexity == 0) m_prototype->simpleDescriptions().remove(countOf(0) - 1);
  else m_prototype->advancedDescriptions().remove(countOf(1) - 1);
}

// Fills the hole with the list's last record, so at most one other description changes position.
// With 4 records, removing position 1 puts record 3 there. The caller must then rename order
// entries and aim the wrappers again.
void KtPfxLiveEditEffect::moveLastInto(uint32_t complexity, uint32_t position) {
  if (complexity == 0) {
    KtVector<KtPfxSimpleEmitterDescription>& list = m_prototype->simpleDescriptions();
    list[position] = list[list.count() - 1];
    list.remove(list.count() - 1);
  } else {
    KtVector<KtPfxAdvancedEmitterDescription>& list = m_prototype->advancedDescriptions();
    list[position] = list[list.count() - 1];
    list.remove(list.count() - 1);
  }
}

// Points into the list's own storage, so growth or removal can outdate it; aimWrappers asks again
// after such changes.
void* KtPfxLiveEditEffect::recordAt(uint32_t complexity, uint32_t position) {
  if (position >= countOf(complexity)) return nullptr;
  if (complexity == 0) return &m_prototype->simpleDescriptions()[position];
  return &m_prototype->advancedDescriptions()[position];
}

KtPfxLiveEditEmitter* KtPfxLiveEditEffect::makeWrapper(uint32_t complexity) {
  if (complexity == 0) return ktPoolNew<KtPfxEditSimpleEmitter>(m_pool, m_lookup, m_pool);
  return KtPfxEditAdvancedEmitter::create(m_lookup, m_pool);
}
