// The attachment component and its factory.
#include "world/attachments/kt_attachment_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "world/attachments/kt_attachment_hierarchy.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_object_definitions.h"
#include "world/render/kt_hierarchical_model_asset.h"
#include "world/render/kt_hierarchical_model_component.h"
#include "render/skinning/kt_skeleton_pose.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "world/render/kt_render_property_reader.h"

#include <cstdio>
#include <cstring>

// Gives a game object named attachment points, kept in a registry set that the component refers to
// by id. Initialising acquires the set and then fills it with the offset points described in the
// object's properties; destruction releases it. Points can also be added at run time as offsets,
// skeleton bones or model nodes, and all of these go through add, which grows the set. Lookups by
// name or index go back to the registry each time and give null when there is no set.
KT_DEFINE_TYPE(KtAttachmentComponent, "Attachment", &KtGameComponent::s_typeInfo);

namespace {
class Factory : public KtGameComponentFactory {
public:
  Factory() : KtGameComponentFactory(KtAttachmentComponent::s_typeInfo) {}
  // The registry is whatever registerFactory stored last. With a null one the component has no
  // point set, and the calls that add points return kMissingObject.
  KtGameComponent* createComponent() override { return ktPoolNew<KtAttachmentComponent>(owner, registry); }
  KtAttachmentPointRegistry* registry = nullptr;
};
Factory g_factory;
} // namespace

KtAttachmentComponent::~KtAttachmentComponent() {
  if (m_registry != nullptr && m_pointSet >= 0) m_registry->release(m_pointSet);
}

KtErrorCode KtAttachmentComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // Must come before the template points, which addOffsetPoint refuses while there is no set. The
  // returned id is kept for the lookups and the final release.
  if (m_registry != nullptr) m_pointSet = m_registry->acquire(m_pointSet);
  return addTemplatePoints(ctx.sources);
}

// No pointCount, or a count of 0, is a success with no points. The first bad point stops the loop
// with an error, and those added before it stay in the set.
KtErrorCode KtAttachmentComponent::addTemplatePoints(const KtComponentPropertySources& sources) {
  int32_t count = 0;
  if (!KtRenderPropertyReader::readInt(sources, "pointCount", count) || count == 0) return 0;
  KT_FAIL_IF(count < 0 || count > kMaxTemplatePoints, KtErr::kBadNumber, "Attachment %s: pointCount %d not 0 to %d", name.text,
             count, kMaxTemplatePoints);
  for (int32_t i = 0; i < count; ++i) {
    char key[32], pointName[16] = {};
    // Keys count from zero: a pointCount of 2 reads point0_name and point1_name. A name is
    // required, an offset is not.
    std::snprintf(key, sizeof(key), "point%d_name", i);
    KT_FAIL_IF(!KtRenderPropertyReader::readText(sources, key, pointName, sizeof(pointName)), KtErr::kBadNumber,
               "Attachment %s: no %s", name.text, key);
    float offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::snprintf(key, sizeof(key), "point%d_offset", i);
    (void)KtRenderPropertyReader::readVector(sources, key, offset);  // absent: at the object's origin
    KtMatrix4 matrix;
    matrix.col[3] = {offset[0], offset[1], offset[2], 1.0f};
    if (KtErrorCode code = addOffsetPoint(pointName, matrix)) return code;
  }
  return 0;
}

KtAttachmentPoint* KtAttachmentComponent::findPoint(const char* name) const {
  KtAttachmentPointRegistry::Set* set = m_registry != nullptr ? m_registry->find(m_pointSet) : nullptr;
  if (set == nullptr || name == nullptr) return nullptr;
  char key[16] = {};
  // The comparison below covers all 16 bytes, so the key must be zero-padded, and stored names
  // must be padded the same way. Longer names are cut to 15 characters: muzzle_flash_left is
  // looked up as muzzle_flash_le. When names repeat, the earliest point wins.
  std::strncpy(key, name, sizeof(key) - 1);
  for (KtAttachmentPoint* p : set->points)
    if (p != nullptr && std::memcmp(p->name, key, 16) == 0) return p;
  return nullptr;
}

uint32_t KtAttachmentComponent::getPointCount() const {
  KtAttachmentPointRegistry::Set* set = m_registry != nullptr ? m_registry->find(m_pointSet) : nullptr;
  return set != nullptr ? set->points.count() : 0;
}

// Null can mean an index out of range or an empty entry, so callers check the result even for an
// index below getPointCount.
KtAttachmentPoint* KtAttachmentComponent::getPoint(uint32_t index) const {
  KtAttachmentPointRegistry::Set* set = m_registry != nullptr ? m_registry->find(m_pointSet) : nullptr;
  return set != nullptr && index < set->points.count() ? set->points[index] : nullptr;
}

// Takes over the point, deleting it if the set cannot grow. The registry and set are not checked
// here; callers must have done so.
KtErrorCode KtAttachmentComponent::add(KtAttachmentPoint* point) {
  KtAttachmentPointRegistry::Set* set = m_registry->find(m_pointSet);
  if (set->points.count() == set->points.capacity()) {
    // Capacity goes 4, 8, 16 and so on, so that most additions need no reallocation.
    const uint32_t grown = set->points.capacity() < 4 ? 4 : set->points.capacity() * 2;
    if (KtErrorCode code = set->points.setCapacity(grown, KtVector<KtAttachmentPoint*>::kUnbounded)) {
      if (point != nullptr) ktPoolDelete(m_registry->pool(), point);
      return code;
    }
  }
  return set->points.append(point);
}

KtErrorCode KtAttachmentComponent::addOffsetPoint(const char* name, const KtMatrix4& offset) {
  if (m_registry == nullptr || m_registry->find(m_pointSet) == nullptr) return KtError::setLast(KtErr::kMissingObject);
  return add(ktPoolNew<KtOffsetAttachmentPoint>(m_registry->pool(), name, offset));
}

// An unknown bone is reported only after its point has been added with index -1, so later points
// keep their places in the set. An error here does not mean that nothing was added.
KtErrorCode KtAttachmentComponent::addBonePoint(const char* name, const KtSkeletonPose* pose, const char* boneName) {
  if (m_registry == nullptr || m_registry->find(m_pointSet) == nullptr) return KtError::setLast(KtErr::kMissingObject);
  const KtSkeletonInstance* skeleton = pose != nullptr ? pose->getSkeleton() : nullptr;
  const int32_t bone = skeleton != nullptr ? skeleton->findBone(boneName, true) : -1;
  if (KtErrorCode code = add(ktPoolNew<KtBoneAttachmentPoint>(m_registry->pool(), name, pose, bone))) return code;
  KT_FAIL_IF(bone < 0, KtErr::kMissingObject, "Attachment %s: no bone %s", name, boneName != nullptr ? boneName : "");
  return 0;
}

KtErrorCode KtAttachmentComponent::addNodePoint(const char* name, KtHierarchicalModelComponent* model,
                                                const char* nodeName) {
  if (m_registry == nullptr || m_registry->find(m_pointSet) == nullptr) return KtError::setLast(KtErr::kMissingObject);
  // Follows the same pattern as addBonePoint: a null model or unknown node gives -1, the point is
  // still added, and the error comes afterwards.
  const int32_t node = model != nullptr ? model->findNode(KtHierarchicalModelAsset::matchName(nodeName)) : -1;
  if (KtErrorCode code = add(ktPoolNew<KtNodeAttachmentPoint>(m_registry->pool(), name, model, node))) return code;
  KT_FAIL_IF(node < 0, KtErr::kMissingObject, "Attachment %s: no node %s", name, nodeName != nullptr ? nodeName : "");
  return 0;
}

KtErrorCode KtAttachmentComponent::registerFactory(KtGameObjectDefinitions& defs, KtIAllocPool* owner,
                                                   KtAttachmentPointRegistry* registry) {
  // Set before registering, so that a component created from then on gets this registry. The one
  // static factory serves every registration, so a later call replaces the registry for new
  // components. It must outlive the components, whose destructors release their sets through it.
  g_factory.registry = registry;
  return defs.registerComponentFactory(&g_factory, owner);
}

void KtAttachmentComponent::unregisterFactory(KtGameObjectDefinitions& defs) {
  (void)defs.unregisterComponentFactory(&g_factory);  // not registered is fine
}
