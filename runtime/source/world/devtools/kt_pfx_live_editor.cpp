// The particle live editor's operations on the preview and on loaded packs.
#include "world/devtools/kt_pfx_live_editor.h"

#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/particles/kt_pfx_effect_prototype.h"
#include "render/particles/kt_pfx_particle_context.h"
#include "render/particles/kt_rn_asset_lookup.h"
#include "world/devtools/kt_pfx_live_edit_effect.h"
#include "world/devtools/kt_pfx_live_edit_emitter.h"
#include "world/devtools/kt_pfx_live_edit_preview.h"

KtPfxLiveEditor::KtPfxLiveEditor(KtIAllocPool* pool, KtRnAssetLookup* lookup, KtConfigStore* config)
    : m_pool(pool), m_config(config), m_lookup(lookup), m_packs(pool) {
  // the list grows on demand
  (void)m_packs.setCapacity(0, KtVector<KtPfxLiveEditPack*>::kUnbounded);
  if (config == nullptr) return;
  // missing keys keep their defaults
  (void)config->getUnsigned("Renderer.PFX.LiveEdit.maxSimpleEmitters", m_maxSimpleEmitters, 8);
  (void)config->getUnsigned("Renderer.PFX.LiveEdit.maxAdvancedEmitters", m_maxAdvancedEmitters, 8);  // missing is fine
  (void)config->getFloat("Renderer.PFX.LiveEdit.positionX", m_position.x, 0.0f);  // never fails
  (void)config->getFloat("Renderer.PFX.LiveEdit.positionY", m_position.y, 0.0f);  // never fails
  (void)config->getFloat("Renderer.PFX.LiveEdit.positionZ", m_position.z, 0.0f);  // never fails
  m_position.w = 1.0f;
}

KtPfxLiveEditor::~KtPfxLiveEditor() { end(); }

// Makes the editor usable. m_active is set only once the preview exists, so the operations, which
// all test it first, may use m_preview and m_context without checking them.
KtErrorCode KtPfxLiveEditor::begin(KtPfxParticleContext* context) {
  KT_FAIL_IF(context == nullptr, KtErr::kMissingObject, "particle live editor: no particle context");
  m_context = context;
  m_preview = ktPoolNew<KtPfxLiveEditPreview>(m_pool, this, context, m_maxSimpleEmitters, m_maxAdvancedEmitters, m_lookup);
  KT_FAIL_IF(m_preview == nullptr, KtErr::kNoMemory, "particle live editor: no room for the preview");
  m_active = 1;
  return 0;
}

// Stops the preview and releases everything begin and the pack edits made. The context is told of
// the lost preview after its deletion, and m_context is cleared last because that call goes
// through it. A second call finds no preview and no packs.
void KtPfxLiveEditor::end() {
  if (m_active && m_preview != nullptr) (void)m_preview->stop();  // without an instance there is nothing to stop
  m_active = 0;
  if (m_preview != nullptr) {
    ktPoolDelete(m_pool, m_preview);
    m_context->notifyPreview(nullptr, true);
  }
  m_preview = nullptr;
  for (KtPfxLiveEditPack* pack : m_packs) {
    for (KtPfxLiveEditEffect* effect : pack->effects) ktPoolDelete(m_pool, effect);  // detaches
    ktPoolDelete(m_pool, pack);
  }
  m_packs.clear();
  m_context = nullptr;
}

// Prototype scope.

int KtPfxLiveEditor::play(int32_t effectHash) {
  // Playing needs an earlier loadPrototype with the same hash. The running effect is stopped
  // before the hash is compared, so a request for another effect answers 0 and leaves the preview
  // stopped.
  if (!m_active) return 0;
  (void)m_preview->stop();  // nothing to stop is fine
  if (m_preview->getInstance() == nullptr || effectHash != m_preview->getEffectHash()) return 0;
  KtMatrix4& transform = m_preview->transform();
  transform = KtMatrix4{};
  // Column 3 holds the translation: a configured position of 2, 0, 5 gives 2, 0, 5, 1. It is
  // written before start, which passes the transform on to the instance.
  transform.col[3] = KtVector4{m_position.x, m_position.y, m_position.z, 1.0f};
  return shown(m_preview->start());
}

int KtPfxLiveEditor::stop() { return m_active ? shown(m_preview->stop()) : 0; }

int KtPfxLiveEditor::kill() { return m_active ? shown(m_preview->kill(), true) : 0; }

// Reports the preview's state to the context and passes the answer through, so callers can wrap an
// operation in it. The wrapped call runs first as an argument, so getInstance sees its result,
// which is null after a failed load.
int KtPfxLiveEditor::shown(int answer, bool killed) {
  m_context->notifyPreview(m_preview->getInstance(), killed);
  return answer;
}

int KtPfxLiveEditor::loadPrototype(int32_t effectHash) {
  if (!m_active) return 0;
  m_preview->destroyEffect();
  // Sent with killed set, whether or not the load succeeds, because the previous instance is gone
  // either way.
  return shown(m_preview->loadPrototype(effectHash), true);
}

int KtPfxLiveEditor::createEmitter(int32_t effectHash, int32_t index, int32_t complexity) {
  if (!m_active) return 0;
  // Index -1 skips the hash comparison. With effect 70 loaded, hash 71 and index 2 answers 0,
  // while hash 71 and index -1 goes on to the preview. Removing and enabling emitters follow the
  // same rule.
  if (effectHash != m_preview->getEffectHash() && index != -1) return 0;
  if (m_preview->createEmitter(index, complexity) != 1) return 0;
  if (KtPfxEffectInstance* instance = m_preview->getInstance()) instance->restart();
  return shown(1);
}

int KtPfxLiveEditor::removeEmitter(int32_t effectHash, int32_t index) {
  if (!m_active) return 0;
  if (effectHash != m_preview->getEffectHash() && index != -1) return 0;
  // Unlike createEmitter, this notifies the context even when the preview refuses.
  return shown(m_preview->removeEmitter(index));
}

int KtPfxLiveEditor::setEmitterEnabled(int32_t effectHash, int32_t index, bool enabled) {
  if (!m_active) return 0;
  if (effectHash != m_preview->getEffectHash() && index != -1) return 0;
  KtPfxLiveEditEmitter* emitter = m_preview->getEmitter(index);
  if (emitter == nullptr) return 0;
  emitter->setEnabled(enabled ? 1 : 0);
  return shown(1);
}

// Answers with the kKtPfxEdit codes, where 0 is success, not with the 1 or 0 of the calls above.
// The context is notified only when the value was taken.
int32_t KtPfxLiveEditor::syncEffectParameter(int32_t effectHash, int32_t parameter, int32_t type,
                                             const uint8_t* value, uint32_t size) {
  if (!m_active) return kKtPfxEditInactive;
  // The test for -1 matters because that is the hash of an empty preview: a request that itself
  // carries -1 would otherwise match it.
  if (m_preview->getEffectHash() == -1 || m_preview->getEffectHash() != effectHash) return kKtPfxEditMissingEffect;
  const int32_t answer = m_preview->setEffectParameter(parameter, type, value, size);
  return answer == kKtPfxEditOk ? shown(answer) : answer;
}

int32_t KtPfxLiveEditor::syncEmitterParameter(int32_t effectHash, int32_t index, int32_t parameter, int32_t type,
                                              const uint8_t* value, uint32_t size) {
  if (!m_active) return kKtPfxEditInactive;
  if (m_preview->getEffectHash() == -1 || m_preview->getEffectHash() != effectHash) return kKtPfxEditMissingEffect;
  KtPfxLiveEditEmitter* emitter = m_preview->getEmitter(index);
  if (emitter == nullptr) return kKtPfxEditMissingEmitter;
  const int32_t answer = emitter->setParameter(parameter, type, value, size);
  return answer == kKtPfxEditOk ? shown(answer) : answer;
}

// Global scope.

bool KtPfxLiveEditor::isPackLoaded(uint64_t packId) const {
  // Without a lookup every pack counts as not loaded, and the pack operations then answer OK
  // without doing anything.
  return m_lookup != nullptr && m_lookup->findAsset(packId) != nullptr;
}

// Returns the record for a pack and makes one if there is none, so each pack has a single entry in
// m_packs. code is written only on failure; a new record that cannot be appended is deleted here.
KtPfxLiveEditPack* KtPfxLiveEditor::findPack(uint64_t packId, KtErrorCode& code) {
  for (KtPfxLiveEditPack* pack : m_packs)
    if (pack->packId == packId) return pack;
  KtPfxLiveEditPack* pack = ktPoolNew<KtPfxLiveEditPack>(m_pool, m_pool);
  if (pack != nullptr) {
    pack->packId = packId;
    (void)pack->effects.setCapacity(0, KtVector<KtPfxLiveEditEffect*>::kUnbounded);  // takes nothing yet
    if (m_packs.append(pack) == 0) return pack;
    ktPoolDelete(m_pool, pack);
  }
  code = KT_FAIL(KtErr::kNoMemory, "particle live editor: no room to record pack %016llx",
                 static_cast<unsigned long long>(packId));
  return nullptr;
}

// Only searches, never creates. An effect is recognised by the name hash of the prototype it is
// attached to, so one without a prototype is passed over.
KtPfxLiveEditEffect* KtPfxLiveEditor::findEffectEditor(uint64_t packId, int32_t effectHash) const {
  for (KtPfxLiveEditPack* pack : m_packs) {
    if (pack->packId != packId) continue;
    for (KtPfxLiveEditEffect* effect : pack->effects)
      if (effect->getPrototype() != nullptr && effect->getPrototype()->getNameHash() == effectHash) return effect;
  }
  return nullptr;
}

// Starts editing a pack's effect: makes its editor, records it under the pack and attaches it to
// the prototype. code is preset to the missing-effect value and stays so even on success, so
// callers may read it only when the result is null.
KtPfxLiveEditEffect* KtPfxLiveEditor::editEffect(uint64_t packId, int32_t effectHash, KtErrorCode& code) {
  code = kKtPfxEditMissingEffect;
  // Looked up before findPack, so an effect the pack does not have leaves no empty record behind.
  KtPfxEffectPrototype* prototype = m_context->findPackEffect(packId, effectHash);
  if (prototype == nullptr) return nullptr;
  KtPfxLiveEditPack* pack = findPack(packId, code);
  if (pack == nullptr) return nullptr;
  KtPfxLiveEditEffect* effect = ktPoolNew<KtPfxLiveEditEffect>(m_pool, this, m_maxSimpleEmitters,
                                                               m_maxAdvancedEmitters, m_context->getPool(), m_lookup);
  if (effect == nullptr || pack->effects.append(effect) != 0) {
    ktPoolDelete(m_pool, effect);
    code = KT_FAIL(KtErr::kNoMemory, "particle live editor: no room to edit effect %d", effectHash);
    return nullptr;
  }
  if (effect->attach(prototype) != 1) {
    // The effect was appended just above, so it is the last entry; it must leave the list before
    // it is deleted, or end would delete it again.
    pack->effects.remove(pack->effects.count() - 1);
    ktPoolDelete(m_pool, effect);
    code = KT_FAIL(KtErr::kNoMemory, "particle live editor: no room for the emitters of effect %d", effectHash);
    return nullptr;
  }
  refreshInstances(prototype);
  return effect;
}

// The first edit of an effect attaches an editor to it; later edits reuse that one until end.
KtPfxLiveEditEffect* KtPfxLiveEditor::effectEditor(uint64_t packId, int32_t effectHash, KtErrorCode& code) {
  if (KtPfxLiveEditEffect* effect = findEffectEditor(packId, effectHash)) return effect;
  return editEffect(packId, effectHash, code);
}

// Rebinds each running instance of the prototype to its changed emitters and restarts it where it
// stood. The context is notified once at the end, even if no instance uses the prototype.
void KtPfxLiveEditor::refreshInstances(KtPfxEffectPrototype* prototype) {
  for (uint32_t i = 0; i < m_context->getInstanceCount(); ++i) {
    KtPfxEffectInstance* instance = m_context->getInstance(i);
    if (instance->getPrototype() != prototype) continue;
    // Taken by value before the instance is touched, so it can be set again after the restart.
    const KtMatrix4 transform = instance->getTransform();
    instance->stop();
    // A failed rebind is only logged; the instance is still restarted and the loop goes on to the
    // others.
    if (instance->rebind(prototype) != 0)
      KtLog::outputArgs("PFXLIVEEDIT", "an instance of effect %d lost its emitters (no room)", prototype->getNameHash());
    instance->restart();
    instance->setTransform(transform);
  }
  m_context->notifyEdited(prototype);
}

// A pack that is not loaded answers OK, so a request may list packs that are absent here.
// Otherwise the effect's editor is fetched or made, changed, and the running instances refreshed.
int32_t KtPfxLiveEditor::createPackEmitter(uint64_t packId, int32_t effectHash, int32_t index, int32_t complexity) {
  if (!m_active) return kKtPfxEditInactive;
  if (!isPackLoaded(packId)) return kKtPfxEditOk;
  KtErrorCode code = 0;
  KtPfxLiveEditEffect* effect = effectEditor(packId, effectHash, code);
  if (effect == nullptr) return code;
  // Any refusal by the effect is reported as a missing emitter, whatever its cause.
  if (effect->createEmitter(index, complexity) != 1) return kKtPfxEditMissingEmitter;
  refreshInstances(effect->getPrototype());
  return kKtPfxEditOk;
}

int32_t KtPfxLiveEditor::removePackEmitter(uint64_t packId, int32_t effectHash, int32_t index) {
  if (!m_active) return kKtPfxEditInactive;
  if (!isPackLoaded(packId)) return kKtPfxEditOk;
  KtErrorCode code = 0;
  KtPfxLiveEditEffect* effect = effectEditor(packId, effectHash, code);
  if (effect == nullptr) return code;
  if (effect->removeEmitter(index) != 1) return kKtPfxEditMissingEmitter;
  refreshInstances(effect->getPrototype());
  return kKtPfxEditOk;
}

int32_t KtPfxLiveEditor::syncPackEffectParameter(uint64_t packId, int32_t effectHash, int32_t parameter,
                                                 int32_t type, const uint8_t* value, uint32_t size) {
  if (!m_active) return kKtPfxEditInactive;
  if (!isPackLoaded(packId)) return kKtPfxEditOk;
  KtErrorCode code = 0;
  KtPfxLiveEditEffect* effect = effectEditor(packId, effectHash, code);
  if (effect == nullptr) return code;
  const int32_t result = effect->setEffectParameter(parameter, type, value, size);
  // A changed value only needs the notification. Instances are refreshed just when effectEditor
  // has to start editing the effect.
  if (result == kKtPfxEditOk) m_context->notifyEdited(effect->getPrototype());
  return result;
}

int32_t KtPfxLiveEditor::syncPackEmitterParameter(uint64_t packId, int32_t effectHash, int32_t index,
                                                  int32_t parameter, int32_t type, const uint8_t* value,
                                                  uint32_t size) {
  if (!m_active) return kKtPfxEditInactive;
  if (!isPackLoaded(packId)) return kKtPfxEditOk;
  KtErrorCode code = 0;
  KtPfxLiveEditEffect* effect = effectEditor(packId, effectHash, code);
  if (effect == nullptr) return code;
  KtPfxLiveEditEmitter* emitter = effect->getEmitter(index);
  // Reached with the effect already under edit, so a wrong index still leaves its editor attached
  // for later requests.
  if (emitter == nullptr) return kKtPfxEditMissingEmitter;
  const int32_t result = emitter->setParameter(parameter, type, value, size);
  // the running effects take the value at once: a parameter sync restarts nothing
  if (result == kKtPfxEditOk) m_context->notifyEdited(effect->getPrototype());
  return result;
}

// Only reads: it asks the context directly instead of going through effectEditor, so a query never
// starts an edit. A pack that is not loaded gives OK with available false; the one error is an
// inactive editor.
int32_t KtPfxLiveEditor::queryEffect(uint64_t packId, int32_t effectHash, bool& available) {
  available = false;
  if (!m_active) return kKtPfxEditInactive;
  if (isPackLoaded(packId)) available = m_context->hasPackEffect(packId, effectHash);
  return kKtPfxEditOk;
}
