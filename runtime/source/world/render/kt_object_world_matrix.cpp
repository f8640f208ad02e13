// World matrix of an object for the render side.
#include "world/render/kt_object_world_matrix.h"

#include "world/attachments/kt_attachment_hierarchy.h"
#include "world/kt_world_object_component.h"

// Picks the matrix to draw an object with: the attachment node's world transform while the node at
// the object's index still names that object, otherwise the object's own transform, and a default
// KtMatrix4 for null.
KtMatrix4 KtObjectWorldMatrix::of(const KtWorldObjectComponent* owner) {
  if (owner == nullptr) return KtMatrix4{};
  if (owner->attachSystem != nullptr && owner->attachmentIndex >= 0) {
    const KtAttachmentNode* node = owner->attachSystem->getNode(static_cast<uint32_t>(owner->attachmentIndex));
    if (node != nullptr && node->object == owner) return *node->getWorldTransform();
  }
  return owner->transform;
}
