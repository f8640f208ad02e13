// A world object's named attachment points (offsets taken from its template), found ignoring
// case, and the attaching and detaching of other world objects at them through the attachment
// hierarchy.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "world/attachments/kt_attachment_hierarchy.h"

#include <cstdint>

class KtWorldObjectComponent;

class KartAttachmentPoints {
public:
  static constexpr uint32_t kMaxPoints = 16;

  // owner: the object the points belong to; hierarchy may be null (nothing attaches then).
  KartAttachmentPoints(KtAttachmentHierarchy* hierarchy, KtWorldObjectComponent* owner);
  ~KartAttachmentPoints();
  KartAttachmentPoints(const KartAttachmentPoints&) = delete;
  KartAttachmentPoints& operator=(const KartAttachmentPoints&) = delete;

  // A template point; 12 when kMaxPoints are there, 22 for an empty name.
  [[nodiscard]] KtErrorCode addPoint(const char* name, const KtMatrix4& offset);
  // The index of the point of that name ignoring case; -1 when absent.
  int32_t findPointIndex(const char* name) const;
  // Null when the index is out of range.
  const KtMatrix4* getPointOffset(int32_t index) const;
  uint32_t getPointCount() const { return m_count; }
  // Parents the object to the point; 2 when the index is out of range, 14 without a hierarchy.
  [[nodiscard]] KtErrorCode attachToPoint(int32_t index, KtWorldObjectComponent* object);
  // The same by name; 2 when no point has it.
  [[nodiscard]] KtErrorCode attachToPointByName(const char* name, KtWorldObjectComponent* object);
  // Detaches the object from its parent; 1 when it is not attached.
  [[nodiscard]] KtErrorCode detachObject(KtWorldObjectComponent* object);

private:
  KtAttachmentHierarchy* m_hierarchy;
  KtWorldObjectComponent* m_owner;
  // The points live in place: constructed by addPoint, destroyed with the helper.
  alignas(KtOffsetAttachmentPoint) unsigned char m_storage[kMaxPoints][sizeof(KtOffsetAttachmentPoint)];
  KtOffsetAttachmentPoint* m_points[kMaxPoints] = {};
  uint32_t m_count = 0;
};
