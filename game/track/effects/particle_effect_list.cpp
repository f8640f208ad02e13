// Effect lists and their records.
#include "track/effects/particle_effect_list.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "track/effects/attachment_helper.h"
#include "track/effects/effect_spawn.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_store.h"
#include "world/loading/kt_world_object_control_module.h"
#include "world/render/kt_particle_effect_component.h"
#include "world/render/standin/kt_render_proxies.h"

#include <cinttypes>
#include <cstdio>

// Creates particle effects, keeps a record of each in a list and takes them down again.
// createEffect() builds a bare render effect on the command channel, while spawnAttachedEffect()
// spawns a world object and hangs it on the owner's attachment point; both end in adopt(), which
// lists the record. Removal runs through drop(), which releases what the record holds and then
// frees it. setContext() must come first, since it supplies the channel, control module and owner
// that these paths use.
const uint64_t DefaultParticlePack = KtHash::md5Id64("vaid://vyr_package/particles/default.ppk");

// What is freed depends on how the effect was made. With a world object, effect came from the
// object's component, so the pointer is just cleared; without one, the record owns the effect and
// deletes it.
void ParticleEffectRecord::release(KtIAllocPool* allocator, KtWorldObjectControlModule* control) {
  if (worldObject != nullptr) {
    if (control != nullptr) (void)control->destroyInstance(worldObject);
    worldObject = nullptr;
    component = nullptr;
  } else if (effect != nullptr) {
    effect->stop();
    ktPoolDelete(allocator, effect);  // posts the render side's destruction
  }
  effect = nullptr;
}

ParticleEffectList::ParticleEffectList(KtIAllocPool* allocator) : m_allocator(allocator), m_records(allocator) {}

void ParticleEffectList::setContext(AttachmentHelper* owner, KtWorldObjectControlModule* control,
                                    KtRnCommandChannel* channel) {
  m_owner = owner;
  m_control = control;
  m_channel = channel;
}

void ParticleEffectList::makeDescription(const char* name, ParticleEffectDescription& out) {
  out.pack = DefaultParticlePack;
  KtString::copyBounded(out.effectName, name != nullptr ? name : "", sizeof(out.effectName));
}

ParticleEffectRecord* ParticleEffectList::adopt(ParticleEffectRecord* record) {
  if (m_records.count() == m_records.capacity()) {
    // Grows by half, but at least by one: from empty the capacity goes 1, 2, 3, 4, 6, 9.
    const uint32_t grow = m_records.capacity() / 2 > 0 ? m_records.capacity() / 2 : 1;
    if (m_records.setCapacity(m_records.capacity() + grow, KtPooledList<ParticleEffectRecord*>::kUnbounded) != 0) {
      KtError::setLast(KtErr::kNoMemory);
      return record;  // given back, but not in the list
    }
  }
  (void)m_records.append(record);  // room made above
  return record;
}

ParticleEffectRecord* ParticleEffectList::createEffect(const char* name, bool start) {
  if (m_channel == nullptr) return nullptr;
  auto* record = ktPoolNew<ParticleEffectRecord>(m_allocator);
  if (record == nullptr) return nullptr;
  ParticleEffectDescription description;
  makeDescription(name, description);
  record->effect = ktPoolNew<KtRenderParticleEffect>(m_allocator, *m_channel, description.pack, description.effectName);
  if (record->effect == nullptr) {
    // The record is freed when its effect cannot be made, so no half-built record reaches the
    // list.
    ktPoolDelete(m_allocator, record);
    return nullptr;
  }
  if (start) record->effect->start();
  return adopt(record);
}

ParticleEffectRecord* ParticleEffectList::spawnAttachedEffect(const char* effectName, const char* attachPointName,
                                                              bool autoStart) {
  auto* record = ktPoolNew<ParticleEffectRecord>(m_allocator);
  if (record == nullptr) return nullptr;
  // A 64-bit unsigned number has at most 20 decimal digits, so with its terminator it fits in 24.
  char packText[24];
  std::snprintf(packText, sizeof(packText), "%" PRIu64, DefaultParticlePack);
  KtWorldObjectHandle object = nullptr;
  if (EffectSpawn::spawn(m_control, kTemplate, "ParticleEffect",
                         {{"particlePackGuid", "uint64", packText},
                          {"effectName", "dstring", effectName != nullptr ? effectName : ""},
                          {"autoStart", "uint8", autoStart ? "1" : "0"}},
                         object) != 0) {
    ktPoolDelete(m_allocator, record);
    return nullptr;
  }
  record->worldObject = object;
  record->component = object->root != nullptr ? static_cast<KtParticleEffectComponent*>(KtGameObjectInstance::findComponent(
                                                    object->root, &KtParticleEffectComponent::s_typeInfo))
                                              : nullptr;
  // Borrowed from the component, which is why release() does not delete it. It is null when the
  // object has no such component, so users of the record must test it.
  record->effect = record->component != nullptr ? record->component->getRenderEffect() : nullptr;
  if (m_owner != nullptr) (void)m_owner->attachToPointByName(attachPointName, object);  // no point: stays free
  return adopt(record);
}

void ParticleEffectList::drop(ParticleEffectRecord* record) {
  record->release(m_allocator, m_control);
  ktPoolDelete(m_allocator, record);
}

KtErrorCode ParticleEffectList::destroyEffect(ParticleEffectRecord* record) {
  if (record == nullptr) return 0;
  // Detached while the object still exists; drop() destroys it and frees the record that points to
  // it.
  if (record->worldObject != nullptr && m_owner != nullptr) (void)m_owner->detachInstance(record->worldObject);
  KtPooledList<ParticleEffectRecord*>::Node* found = nullptr;
  for (auto* node = m_records.first(); node != nullptr && found == nullptr; node = m_records.nextOf(node))
    if (node->element() == record) found = node;
  // Done even when the record was not found: adopt() can hand back one it had no room to list, and
  // this is how that one gets freed.
  drop(record);
  KT_FAIL_IF(found == nullptr, KtErr::kNotFound, "effect list: record %p is not in the list", static_cast<void*>(record));
  m_records.remove(found);
  if (m_records.isEmpty()) (void)m_records.setCapacity(0, KtPooledList<ParticleEffectRecord*>::kUnbounded);
  return 0;
}

void ParticleEffectList::destroyAll() {
  // The list still holds the freed pointers after this loop, so it must be cleared straight away.
  for (ParticleEffectRecord* record : m_records) drop(record);
  m_records.clear();
  (void)m_records.setCapacity(0, KtPooledList<ParticleEffectRecord*>::kUnbounded);
}
