// Named attachment points of one world object (its attachment component's, read from its
// template), and the parenting of other objects to them through the engine's attachment
// hierarchy. The effects and the kart's racing-line battery find their points here.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "world/kt_world_object_module.h"

#include <cstdint>

class KtAttachmentComponent;
class KtAttachmentHierarchy;
class KtGameComponentHierarchy;

class AttachmentHelper {
public:
  // The owner's root must carry a KtAttachmentComponent for it to have points.
  AttachmentHelper(KtAttachmentHierarchy* hierarchy, KtGameComponentHierarchy* ownerRoot)
      : m_hierarchy(hierarchy), m_root(ownerRoot) {}
  AttachmentHelper(KtAttachmentHierarchy* hierarchy, KtWorldObjectHandle owner);

  // Index of the point of that name ignoring case, -1 when absent.
  int32_t findPointIndex(const char* name) const;
  // 0 without an attachment component.
  uint32_t getPointCount() const;
  // The point's offset from its object (for bone and node points the offset after the bone or
  // node); null when the index is out of range.
  const KtMatrix4* getPointOffset(int32_t index) const;
  // Parents object to point index; 2 when the index is out of range, 14 without a hierarchy.
  [[nodiscard]] KtErrorCode attachToPoint(int32_t index, KtWorldObjectHandle object);
  [[nodiscard]] KtErrorCode attachToPointByName(const char* name, KtWorldObjectHandle object);
  // 1 when the object is not attached.
  [[nodiscard]] KtErrorCode detachObject(KtWorldObjectHandle object);
  [[nodiscard]] KtErrorCode detachInstance(KtWorldObjectHandle object) { return detachObject(object); }
  KtGameComponentHierarchy* getOwnerRoot() const { return m_root; }

private:
  KtAttachmentComponent* points() const;

  KtAttachmentHierarchy* m_hierarchy;
  KtGameComponentHierarchy* m_root;
};
