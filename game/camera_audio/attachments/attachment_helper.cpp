// Named attachment points of a world object and the attaching at them.
#include "camera_audio/attachments/attachment_helper.h"

#include "world/attachments/kt_attachment_hierarchy.h"

#include <new>
#include <strings.h>

// Builds the offset points in storage inside the object itself and hands the hierarchy pointers to
// them when something attaches. Points are only added, never moved or removed, so an index stays
// valid for the helper's life. Attaching by name is a lookup followed by attaching by index.
KartAttachmentPoints::KartAttachmentPoints(KtAttachmentHierarchy* hierarchy, KtWorldObjectComponent* owner)
    : m_hierarchy(hierarchy), m_owner(owner) {}

KartAttachmentPoints::~KartAttachmentPoints() {
  // Placement new built the points in m_storage, so their destructors have to be called by hand;
  // slots past m_count were never constructed.
  for (uint32_t i = 0; i < m_count; ++i) m_points[i]->~KtOffsetAttachmentPoint();
}

KtErrorCode KartAttachmentPoints::addPoint(const char* name, const KtMatrix4& offset) {
  KT_FAIL_IF(name == nullptr || name[0] == 0, KtErr::kInvalid, "Attachment points: a point without a name");
  KT_FAIL_IF(m_count == kMaxPoints, KtErr::kNoMemory, "Attachment points: no room for \"%s\" (%u points)", name, kMaxPoints);
  m_points[m_count] = new (m_storage[m_count]) KtOffsetAttachmentPoint(name, offset);
  ++m_count;
  return 0;
}

int32_t KartAttachmentPoints::findPointIndex(const char* name) const {
  // A null name skips the loop and gives -1. addPoint accepts duplicate names, and the one added
  // first is found.
  for (uint32_t i = 0; name != nullptr && i < m_count; ++i)
    if (strcasecmp(m_points[i]->name, name) == 0) return static_cast<int32_t>(i);
  return -1;
}

const KtMatrix4* KartAttachmentPoints::getPointOffset(int32_t index) const {
  return index >= 0 && static_cast<uint32_t>(index) < m_count ? &m_points[index]->offset : nullptr;
}

KtErrorCode KartAttachmentPoints::attachToPoint(int32_t index, KtWorldObjectComponent* object) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_count) return KtErr::kNotFound;
  if (m_hierarchy == nullptr || m_owner == nullptr || object == nullptr) return KtErr::kMissingObject;
  return m_hierarchy->attach(m_owner, object, m_points[index]);
}

KtErrorCode KartAttachmentPoints::attachToPointByName(const char* name, KtWorldObjectComponent* object) {
  // An unknown name goes on as -1 and comes back as kNotFound even without a hierarchy, since the
  // index is checked first.
  return attachToPoint(findPointIndex(name), object);
}

KtErrorCode KartAttachmentPoints::detachObject(KtWorldObjectComponent* object) {
  if (m_hierarchy == nullptr || object == nullptr) return 1;
  return m_hierarchy->detachObject(object) == 0 ? 0 : 1;
}
