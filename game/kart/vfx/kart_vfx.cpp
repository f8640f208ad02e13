// Ribbons spawned on a kart's attachment points.
#include "kart/vfx/kart_vfx.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "track/effects/effect_spawn.h"
#include "track/effects/ribbon_effect.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_store.h"
#include "world/loading/kt_world_object_control_module.h"

#include <cstring>

void KartRibbonRecord::bindWorldObject(KtWorldObjectHandle object, KtWorldObjectModule*) {
  worldObject = object;
  ribbon = object != nullptr && object->root != nullptr
               ? static_cast<RibbonComponent*>(KtGameObjectInstance::findComponent(object->root, &RibbonComponent::s_typeInfo))
               : nullptr;
}

KartVFX::KartVFX(KtIAllocPool* allocator) : m_allocator(allocator), m_ribbons(allocator) {}

void KartVFX::initialise(KtGameComponentHierarchy* kart, KtWorldObjectControlModule* control, KtAttachmentHierarchy* hierarchy) {
  m_control = control;
  m_attachments = AttachmentHelper(hierarchy, kart);
}

KartRibbonRecord* KartVFX::spawnRibbon(const char* name, const char* attachment) {
  char effectName[16] = {};
  std::strncpy(effectName, name != nullptr ? name : "", sizeof(effectName) - 1);
  KtWorldObjectHandle object = nullptr;
  if (KtErrorCode code = EffectSpawn::spawn(m_control, kRibbonTemplate, "RibbonComponent", {{"effectName", "dstring", effectName}}, object)) {
    KtLog::outputArgs("GAME", "KartVFX: ribbon %s not spawned (code %d)\n", effectName, code);
    return nullptr;
  }
  auto* record = ktPoolNew<KartRibbonRecord>(m_allocator);
  if (record == nullptr || m_ribbons.append(record) != 0) {
    if (record != nullptr) ktPoolDelete(m_allocator, record);
    (void)m_control->destroyInstance(object);
    (void)KT_FAIL(KtErr::kNoMemory, "KartVFX: no room for ribbon %s", effectName);
    return nullptr;
  }
  record->bindWorldObject(object, nullptr);
  if (m_attachments.attachToPointByName(attachment, object) != 0)
    KtLog::outputArgs("GAME", "KartVFX: ribbon %s has no point %s on its kart\n", effectName, attachment != nullptr ? attachment : "");
  return record;
}

KtErrorCode KartVFX::destroyRibbon(KartRibbonRecord* record) {
  if (record == nullptr) return KtError::setLast(KtErr::kNotFound);
  (void)m_attachments.detachInstance(record->worldObject);
  KtPooledList<KartRibbonRecord*>::Node* found = nullptr;
  for (auto* node = m_ribbons.first(); node != nullptr && found == nullptr; node = m_ribbons.nextOf(node))
    if (node->element() == record) found = node;
  if (found != nullptr) m_ribbons.remove(found);
  if (record->worldObject != nullptr && m_control != nullptr) (void)m_control->destroyInstance(record->worldObject);
  ktPoolDelete(m_allocator, record);
  KT_FAIL_IF(found == nullptr, KtErr::kNotFound, "KartVFX: ribbon %p is not this kart's", static_cast<void*>(record));
  return 0;
}

void KartVFX::shutdown() {
  while (m_ribbons.first() != nullptr) (void)destroyRibbon(m_ribbons.first()->element());
  (void)m_ribbons.setCapacity(0, KtPooledList<KartRibbonRecord*>::kUnbounded);
}
