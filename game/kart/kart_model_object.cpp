// Spawning, placing and showing a kart's extra model object.
#include "kart/kart_model_object.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "base/math/kt_matrix4.h"
#include "logic/animation/kt_anim_components.h"
#include "track/effects/effect_spawn.h"
#include "world/kt_world_object_component.h"
#include "world/kt_world_object_store.h"  // the record a handle names
#include "world/loading/kt_world_object_control_module.h"
#include "world/render/kt_model_component.h"

#include <cinttypes>
#include <cstdio>

// Spawns an object from a template, remembers its model, animation, id and control, and lets the
// kart place, show, replay and destroy it. The world can destroy the object on its own, so the
// later operations go through alive, which asks the control whether the spawned object still lives
// and otherwise drops the pointers. A failed spawn stores nothing, so it can be tried again; a
// successful one starts hidden.
KtErrorCode KartModelObject::spawn(KtWorldObjectControlModule* control, const char* templateName, uint64_t uri, uint64_t clip) {
  if (object != nullptr) return 0;
  // The largest uint64 has 20 digits, so 24 characters hold it with its terminator.
  char text[24], clipText[24];
  std::snprintf(text, sizeof(text), "%" PRIu64, uri);
  std::snprintf(clipText, sizeof(clipText), "%" PRIu64, clip);
  KtWorldObjectHandle made = nullptr;
  const KtErrorCode spawned =
      clip == 0 ? EffectSpawn::spawn(control, templateName, "Model", {{"uri", "uint64", text}}, made)
                : EffectSpawn::spawn(control, templateName,
                                     {{"Model", {{"uri", "uint64", text}}}, {"Anim", {{"guid", "assetguid", clipText}, {"loopCount", "uint32", "1"}}}},
                                     made);
  if (spawned != 0) return spawned;
  auto* found = made->root != nullptr
                    ? static_cast<KtModelComponent*>(KtGameObjectInstance::findComponent(made->root, &KtModelComponent::s_typeInfo))
                    : nullptr;
  // The new object is destroyed here because no member refers to it yet, so destroy could not
  // reach it.
  if (found == nullptr) {
    (void)control->destroyInstance(made);
    return KT_FAIL(KtErr::kMissingObject, "Kart: template %s has no model", templateName);
  }
  object = made;
  m_id = made->id;
  model = found;
  anim = static_cast<KtAnimComponent*>(KtGameObjectInstance::findComponent(made->root, &KtAnimComponent::s_typeInfo));
  m_control = control;
  // The flag and the model must start equal, since setVisible skips a request that matches the
  // flag.
  visible = false;
  model->setVisible(0);
  return 0;
}

bool KartModelObject::alive() {
  if (object == nullptr) return false;
  // The object may already be freed, so it is not dereferenced here; its id was copied at spawn
  // for this check.
  if (m_control != nullptr && m_control->isLive(m_id, object, m_slot)) return true;
  // A world stop took it: forget it without touching it.
  object = nullptr;
  model = nullptr;
  anim = nullptr;
  m_control = nullptr;
  visible = false;
  return false;
}

void KartModelObject::restartAnimation() {
  if (!alive() || anim == nullptr) return;
  (void)anim->onEvent(KtHash::djb2("stop"), nullptr);
  (void)anim->onEvent(KtHash::djb2("play"), nullptr);  // play rewinds the clip
}

void KartModelObject::destroy() {
  if (alive()) (void)m_control->destroyInstance(object);  // logged there
  // Cleared even when nothing was live, so destroy can be repeated and spawn can run again.
  object = nullptr;
  model = nullptr;
  anim = nullptr;
  m_control = nullptr;
  visible = false;
}

KtWorldObjectComponent* KartModelObject::root() {
  // The type is checked first because the static_cast below would not notice a root of another
  // type.
  if (!alive() || object->root == nullptr || !KtObjectTypeInfo::isA(object->root->getType(), &KtWorldObjectComponent::s_typeInfo))
    return nullptr;
  return static_cast<KtWorldObjectComponent*>(object->root);
}

void KartModelObject::place(const KtMatrix4& transform) {
  KtWorldObjectComponent* at = root();
  if (at == nullptr) return;
  // Sent after the write, so that listeners find the new transform.
  at->transform = transform;
  at->notifyListeners();
}

void KartModelObject::setVisible(bool on) {
  if (on == visible || !alive()) return;  // the model queues a sync for every change
  visible = on;
  if (model != nullptr) model->setVisible(on ? 1 : 0);
}
