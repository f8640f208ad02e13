// Emitter creation and removal shared by pack effect editors and the preview.
#include "world/devtools/kt_pfx_live_edit_emitter_set.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/particles/kt_pfx_effect_prototype.h"
#include "world/devtools/kt_pfx_live_edit_emitter.h"

namespace {

// Room for one more element, taken before anything changes so that later steps cannot fail.
template <class T>
KtErrorCode ensureRoom(KtVector<T>& list) {
  // Grows only a full list; a refusal comes back as a nonzero code with the elements as they were.
  if (list.count() < list.capacity()) return 0;
  uint32_t grown = 0;
  if (KtErrorCode code = KtContainerGrowth::next(list.count(), list.maxCapacity(), grown)) return code;
  return list.setCapacity(grown, list.maxCapacity());
}

} // namespace

KtPfxLiveEditEmitterSet::KtPfxLiveEditEmitterSet(KtPfxLiveEditor* owner, uint32_t maxSimpleEmitters,
                                                 uint32_t maxAdvancedEmitters, KtIAllocPool* pool,
                                                 KtRnAssetLookup* lookup)
    : m_owner(owner), m_maxSimpleEmitters(maxSimpleEmitters), m_maxAdvancedEmitters(maxAdvancedEmitters),
      m_pool(pool), m_lookup(lookup), m_emitters(pool) {
  // the list grows on demand when this reserve is refused
  (void)m_emitters.setCapacity(0, KtVector<KtPfxLiveEditEmitter*>::kUnbounded);
}

// Reserves for both kinds together, since one list holds all wrappers. It never shrinks the list.
KtErrorCode KtPfxLiveEditEmitterSet::reserveWrappers() {
  const uint32_t wanted = m_maxSimpleEmitters + m_maxAdvancedEmitters;
  if (wanted <= m_emitters.capacity()) return 0;
  return m_emitters.setCapacity(wanted, KtVector<KtPfxLiveEditEmitter*>::kUnbounded);
}

KtPfxLiveEditEmitterSet::~KtPfxLiveEditEmitterSet() { destroyWrappers(false); }

// With unbind set, each description is reset to its defaults before its wrapper goes; without it,
// the edited descriptions stay.
void KtPfxLiveEditEmitterSet::destroyWrappers(bool unbind) {
  for (KtPfxLiveEditEmitter* wrapper : m_emitters) {
    if (unbind) wrapper->unbind();
    ktPoolDelete(m_pool, wrapper);
  }
  m_emitters.clear();
}

// On false the wrapper still belongs to the caller, who must delete it.
bool KtPfxLiveEditEmitterSet::adoptWrapper(KtPfxLiveEditEmitter* wrapper) { return m_emitters.append(wrapper) == 0; }

KtPfxLiveEditEmitter* KtPfxLiveEditEmitterSet::getEmitter(int32_t index) const {
  if (index < 0 || static_cast<uint32_t>(index) >= m_emitters.count()) return nullptr;
  return m_emitters[static_cast<uint32_t>(index)];
}

// Wrapper i edits whatever order entry i names. An entry below the simple count is a simple
// position; from there on it is an advanced position plus that count. With 3 simple emitters,
// entry 2 is simple 2 and entry 4 is advanced 1. Call this after any change to the lists or the
// order, since both positions and record addresses may have moved.
void KtPfxLiveEditEmitterSet::aimWrappers() {
  KtPfxEffectPrototype* prototype = effect();
  if (prototype == nullptr) return;
  KtVector<uint32_t>& order = prototype->order();
  const uint32_t simpleCount = countOf(0);
  for (uint32_t i = 0; i < m_emitters.count(); ++i) {
    KtPfxLiveEditEmitter* wrapper = m_emitters[i];
    const uint32_t entry = i < order.count() ? order[i] : 0xFFFFFFFFu;
    const uint32_t kind = entry < simpleCount ? 0 : 1;
    const uint32_t position = kind == 0 ? entry : entry - simpleCount;
    if (i >= order.count() || wrapper->getComplexity() != kind || position >= countOf(kind)) {
      wrapper->pointAt(nullptr, 0);  // an entry that names nothing: the wrapper writes nowhere
      continue;
    }
    wrapper->pointAt(recordAt(kind, position), position);
  }
}

// Appends the record at the end of its own list, while index only decides where the order entry
// and the wrapper go. The two are inserted at the same index to keep both lists parallel.
int KtPfxLiveEditEmitterSet::createEmitter(int32_t index, int32_t complexity) {
  KtPfxEffectPrototype* prototype = effect();
  if (prototype == nullptr || (complexity != 0 && complexity != 1)) return 0;
  KtVector<uint32_t>& order = prototype->order();
  // The position is checked before anything is made, so a refusal leaves nothing behind.
  if (index < 0 || static_cast<uint32_t>(index) > order.count() || static_cast<uint32_t>(index) > m_emitters.count()) {
    KtError::setLast(KtErr::kOutOfDomain);
    KtLog::outputArgs("PFXLIVEEDIT", "no emitter position %d (%u emitters)", index, order.count());
    return 0;
  }
  // Taken for both lists before the record is appended, so the inserts further down need no undo.
  if (ensureRoom(order) != 0 || ensureRoom(m_emitters) != 0) return 0;
  const uint32_t kind = static_cast<uint32_t>(complexity);
  const uint32_t simpleBefore = countOf(0);
  if (!appendRecord(kind)) return 0;
  KtPfxLiveEditEmitter* wrapper = makeWrapper(kind);
  if (wrapper == nullptr) {
    // The record was already appended, and without a wrapper nothing could edit it.
    dropLastRecord(kind);
    return 0;
  }
  // Names a new advanced record: with 3 simple and now 2 advanced, the entry is 4.
  uint32_t entry = simpleBefore + countOf(1) - 1;
  // With 3 simple emitters, advanced entries 3 and 4 become 4 and 5, and the new simple one takes
  // 3. This runs before the insert, or the new entry would be raised too.
  if (kind == 0) {
    // every advanced entry moves up with the simple count
    for (uint32_t& named : order)
      if (named >= simpleBefore) ++named;
    entry = simpleBefore;
  }
  (void)order.insert(static_cast<uint32_t>(index), entry);  // room taken above
  (void)m_emitters.insert(static_cast<uint32_t>(index), wrapper);
  // The append may have moved the records, so all wrappers are aimed again, and the new one needs
  // its target before it can bind.
  aimWrappers();
  (void)wrapper->bind();  // aimed at a record just made: it binds
  return 1;
}

int KtPfxLiveEditEmitterSet::removeEmitter(int32_t index) {
  KtPfxLiveEditEmitter* wrapper = getEmitter(index);
  if (wrapper == nullptr || effect() == nullptr) return 0;
  const uint32_t kind = wrapper->getComplexity();
  const uint32_t position = wrapper->getPosition();
  // Both counts are taken before moveLastInto shrinks a list, because the order entries still use
  // the old numbering.
  const uint32_t countBefore = countOf(kind);
  const uint32_t simpleBefore = countOf(0);
  if (position >= countBefore || recordAt(kind, position) == nullptr) {
    KtError::setLast(KtErr::kNotFound);
    KtLog::outputArgs("PFXLIVEEDIT", "emitter %d names no description", index);
    return 0;
  }
  // Done while the wrapper's own record is still in place; after the move that position may hold
  // another emitter's description, which unbind would wipe.
  wrapper->unbind();
  moveLastInto(kind, position);
  removeOrderEntries(kind, position, simpleBefore, countBefore);
  m_emitters.remove(static_cast<uint32_t>(index));
  ktPoolDelete(m_pool, wrapper);
  // Until now the wrapper of the moved record still points at its old position.
  aimWrappers();
  return 1;
}

// Brings the order in line after a removal by deleting the entry, renaming the moved record and
// closing the gap in the numbering. With 3 simple and 2 advanced emitters in order 0 3 1 4 2,
// removing simple 1 gives 0 3 4 2, then 0 3 4 1, then 0 2 3 1.
void KtPfxLiveEditEmitterSet::removeOrderEntries(uint32_t kind, uint32_t position, uint32_t simpleBefore,
                                                 uint32_t countBefore) {
  KtVector<uint32_t>& order = effect()->order();
  const uint32_t named = kind == 0 ? position : simpleBefore + position;
  uint32_t at = 0;
  while (at < order.count() && order[at] != named) ++at;
  // A missing entry is reported, but the renumbering below still runs because the description is
  // already gone.
  if (at == order.count()) {
    KtError::setLast(KtErr::kNotFound);
    KtLog::outputArgs("PFXLIVEEDIT", "no order entry names %u", named);
  } else {
    order.remove(at);
  }
  const uint32_t last = countBefore - 1;
  if (position != last) {
    // the last description moved into the freed position
    const uint32_t movedName = kind == 0 ? last : simpleBefore + last;
    for (uint32_t& entry : order)
      if (entry == movedName) entry = named;
  }
  if (kind == 0) {
    // every advanced entry moves down with the simple count
    const uint32_t simpleAfter = simpleBefore - 1;
    // The value simpleAfter was the last simple entry, just removed or renamed, so only advanced
    // entries lie above it.
    for (uint32_t& entry : order)
      if (entry > simpleAfter) --entry;
  }
}

// Parameter 0, a boolean, is the only one an effect takes here. Its byte is passed on as sent, not
// reduced to 0 or 1.
int32_t KtPfxLiveEditEmitterSet::setEffectParameter(int32_t parameter, int32_t type, const uint8_t* value,
                                                    uint32_t size) {
  if (parameter != 0) return kKtPfxEditMissingParameter;
  if (type != kKtPfxBoolean || size < 1) return kKtPfxEditTypeMismatch;
  KtPfxEffectPrototype* prototype = effect();
  if (prototype == nullptr) return kKtPfxEditMissingEffect;
  prototype->setSetting0(value[0]);
  return kKtPfxEditOk;
}
