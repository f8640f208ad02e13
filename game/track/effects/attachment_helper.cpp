// Attachment points by name or index over the owner's attachment component.
#include "track/effects/attachment_helper.h"

#include "base/core/kt_string.h"
#include "world/attachments/kt_attachment_component.h"
#include "world/attachments/kt_attachment_hierarchy.h"
#include "world/kt_world_object_component.h"
#include "world/kt_world_object_store.h"

#include <strings.h>

namespace {
KtWorldObjectComponent* asObject(KtGameComponentHierarchy* root) {
  if (root == nullptr) return nullptr;
  return KtObjectTypeInfo::isA(root->getType(), &KtWorldObjectComponent::s_typeInfo) ? static_cast<KtWorldObjectComponent*>(root)
                                                                                   : nullptr;
}
KtWorldObjectComponent* rootOf(KtWorldObjectHandle object) { return object != nullptr ? asObject(object->root) : nullptr; }
} // namespace

AttachmentHelper::AttachmentHelper(KtAttachmentHierarchy* hierarchy, KtWorldObjectHandle owner)
    : m_hierarchy(hierarchy), m_root(owner != nullptr ? owner->root : nullptr) {}

KtAttachmentComponent* AttachmentHelper::points() const {
  if (m_root == nullptr) return nullptr;
  return static_cast<KtAttachmentComponent*>(KtGameObjectInstance::findComponent(m_root, &KtAttachmentComponent::s_typeInfo));
}

int32_t AttachmentHelper::findPointIndex(const char* name) const {
  KtAttachmentComponent* component = points();
  if (component == nullptr || name == nullptr) return -1;
  char key[16] = {};
  KtString::copyBounded(key, name, sizeof(key));  // points keep 15 characters
  for (uint32_t i = 0; i < component->getPointCount(); ++i) {
    const KtAttachmentPoint* point = component->getPoint(i);
    if (point != nullptr && strncasecmp(point->name, key, sizeof(key)) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

uint32_t AttachmentHelper::getPointCount() const {
  KtAttachmentComponent* component = points();
  return component != nullptr ? component->getPointCount() : 0;
}

const KtMatrix4* AttachmentHelper::getPointOffset(int32_t index) const {
  KtAttachmentComponent* component = points();
  const KtAttachmentPoint* point = component != nullptr && index >= 0 ? component->getPoint(static_cast<uint32_t>(index)) : nullptr;
  return point != nullptr ? &point->offset : nullptr;
}

KtErrorCode AttachmentHelper::attachToPoint(int32_t index, KtWorldObjectHandle object) {
  KtAttachmentComponent* component = points();
  const KtAttachmentPoint* point =
      component != nullptr && index >= 0 ? component->getPoint(static_cast<uint32_t>(index)) : nullptr;
  if (point == nullptr) return KtError::setLast(KtErr::kNotFound);
  KtWorldObjectComponent* parent = asObject(m_root);
  KtWorldObjectComponent* child = rootOf(object);
  KT_FAIL_IF(m_hierarchy == nullptr || parent == nullptr || child == nullptr, KtErr::kMissingObject,
             "AttachmentHelper: nothing to attach at point %d", index);
  return m_hierarchy->attach(parent, child, point);
}

KtErrorCode AttachmentHelper::attachToPointByName(const char* name, KtWorldObjectHandle object) {
  return attachToPoint(findPointIndex(name), object);
}

KtErrorCode AttachmentHelper::detachObject(KtWorldObjectHandle object) {
  KtWorldObjectComponent* child = rootOf(object);
  if (m_hierarchy == nullptr || child == nullptr) return 1;
  return m_hierarchy->detachObject(child);
}
