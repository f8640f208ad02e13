// The race world's objects over the engine's world-object control.
#include "weapons/spawning/race_object_control.h"

#include "base/math/kt_matrix4.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"
#include "world/kt_world_object_store.h"  // the record a handle names
#include "world/loading/kt_world_object_control_module.h"

// Hands creation and destruction to the engine's control, and works directly on an object's root
// component for transforms and component searches. A request that cannot be met gives null, an
// identity matrix, zero or no action instead of an error code. Only make and destroy need
// m_control; the other calls get by with the handle alone.
KtWorldObjectHandle RaceWorldObjectControl::make(const char* templateName, KtIValueContainer* overrides) {
  if (m_control == nullptr) return nullptr;
  KtWorldObjectHandle made = nullptr;
  if (m_control->spawnInstance(templateName, made, overrides) != 0) return nullptr;  // logged there
  return made;
}

void RaceWorldObjectControl::destroy(KtWorldObjectHandle object) {
  if (m_control == nullptr || object == nullptr) return;
  // A world stop may have taken it already: only a live object is destroyed.
  if (m_control->isLive(object->id, object)) (void)m_control->destroyInstance(object);
}

namespace {
// The type test has to come before the static_cast: a root of another type gives null, which
// setTransform and getTransform treat as an object without a place.
KtWorldObjectComponent* rootOf(KtWorldObjectHandle object) {
  if (object == nullptr || object->root == nullptr ||
      !KtObjectTypeInfo::isA(object->root->getType(), &KtWorldObjectComponent::s_typeInfo))
    return nullptr;
  return static_cast<KtWorldObjectComponent*>(object->root);
}
} // namespace

void RaceWorldObjectControl::setTransform(KtWorldObjectHandle object, const KtMatrix4& transform) {
  KtWorldObjectComponent* root = rootOf(object);
  if (root == nullptr) return;
  root->transform = transform;
  root->notifyListeners();  // the bodies and emitters follow from the new place
}

KtMatrix4 RaceWorldObjectControl::getTransform(KtWorldObjectHandle object) {
  KtWorldObjectComponent* root = rootOf(object);
  return root != nullptr ? root->transform : KtMatrix4();
}

uint32_t RaceWorldObjectControl::findComponents(KtWorldObjectHandle object, const KtObjectTypeInfo* type,
                                                KtGameComponent** out, uint32_t max) {
  if (object == nullptr || object->root == nullptr) return 0;
  uint32_t n = 0;
  const KtGameComponentHierarchy* root = object->root;
  // Looks at the root's direct children only, in their order, without testing the root itself. The
  // count stops at max, so a full result may have left matches out, and entries of out past the
  // count are not written.
  for (uint32_t i = 0; i < root->childCount && n < max; ++i) {
    KtGameComponent* child = root->children[i];
    if (child != nullptr && KtObjectTypeInfo::isA(child->getType(), type)) out[n++] = child;
  }
  return n;
}

KtWorldObjectId RaceWorldObjectControl::getId(KtWorldObjectHandle object) {
  return object != nullptr ? object->id : KtWorldObjectId{};
}
