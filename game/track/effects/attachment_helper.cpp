// Attachment points by name or index: from the object's definition when it names one, else the
// points its attachment component already has.
#include "track/effects/attachment_helper.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "track/effects/attachment_helper_system.h"
#include "world/attachments/kt_attachment_component.h"
#include "world/attachments/kt_attachment_hierarchy.h"
#include "world/kt_world_object_component.h"
#include "world/kt_world_object_store.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_pose_component.h"
#include "world/render/kt_render_property_reader.h"

#include <strings.h>

// Resolves a point's name or index to an engine attachment point and parents other objects to it.
// As a component, initialise finds the definition and createPoints builds its points, after which
// refreshOffsets carries changed offsets over. Without a definition the lookups use the attachment
// component's own list. An index therefore counts in the definition's order when there is one and
// in the component's order otherwise, and findPointIndex, getPointCount and pointAt must agree on
// that choice. The attach calls all end in attachAt.
KT_DEFINE_TYPE(AttachmentHelper, "AttachmentHelper", &KtGameComponent::s_typeInfo);

namespace {
// The type test comes before the static_cast, so a root that is not a KtWorldObjectComponent gives
// null instead of a wrong pointer.
KtWorldObjectComponent* asObject(KtGameComponentHierarchy* root) {
  if (root == nullptr) return nullptr;
  return KtObjectTypeInfo::isA(root->getType(), &KtWorldObjectComponent::s_typeInfo) ? static_cast<KtWorldObjectComponent*>(root)
                                                                                   : nullptr;
}
KtWorldObjectComponent* rootOf(KtWorldObjectHandle object) { return object != nullptr ? asObject(object->root) : nullptr; }

// Relies on a default KtMatrix4 being the identity and puts the offset in the last column: (1, 2,
// 3) gives col[3] = (1, 2, 3, 1) with no rotation.
KtMatrix4 translation(const float offset[3]) {
  KtMatrix4 m;
  m.col[3] = KtVector4{offset[0], offset[1], offset[2], 1.0f};
  return m;
}
} // namespace

// system and definition stay null for a helper made this way, so it reads the component's existing
// points.
AttachmentHelper::AttachmentHelper(KtAttachmentHierarchy* hierarchy, KtGameComponentHierarchy* ownerRoot)
    : m_hierarchy(hierarchy), m_root(ownerRoot), offsetCache(&KtMemorySystem::getDefault()) {}

AttachmentHelper::AttachmentHelper(KtAttachmentHierarchy* hierarchy, KtWorldObjectHandle owner)
    : AttachmentHelper(hierarchy, owner != nullptr ? owner->root : nullptr) {}

// Hierarchy and root are not known yet; initialise fills them from the system and the parent.
AttachmentHelper::AttachmentHelper(AttachmentHelperSystem* owner, KtIAllocPool* pool)
    : system(owner), m_hierarchy(nullptr), m_root(nullptr), offsetCache(pool != nullptr ? pool : &KtMemorySystem::getDefault()) {}

AttachmentHelper::~AttachmentHelper() { (void)offsetCache.setCapacity(0, KtVector<KtVector4>::kUnbounded); }

// Swaps two pointers and nothing else: children attached to the former object stay attached, and
// definition, attachment and offsetCache are left alone.
void AttachmentHelper::bind(KtAttachmentHierarchy* hierarchy, KtGameComponentHierarchy* ownerRoot) {
  m_hierarchy = hierarchy;
  m_root = ownerRoot;
}

KtErrorCode AttachmentHelper::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // Must come before points() below, which searches from m_root.
  m_root = parent;
  if (system != nullptr) {
    worldObjects = system->worldObjects;
    m_hierarchy = system->attachSystem;
  }
  char collection[16] = {};
  const bool named = KtRenderPropertyReader::readText(ctx.sources, "CollectionName", collection, sizeof(collection));
  definition = system != nullptr ? system->findDefinition(collection) : nullptr;
  if (collection[0] != 0) attachment = points();
  if (collection[0] != 0 && definition == nullptr)
    KtLog::warning("GAME", "AttachmentHelper %s: no definition \"%s\"; no points\n", ctx.name != nullptr ? ctx.name : "", collection);
  // Needs both definition and attachment set by the lines above, since it reads the one and adds
  // to the other.
  if (definition != nullptr) createPoints();
  // Reported last, after the other fields are set. A name that matches no definition is merely
  // logged and returns 0.
  if (!named) return KT_FAIL(KtErr::kBadNumber, "AttachmentHelper: no CollectionName");
  return 0;
}

KtErrorCode AttachmentHelper::destroy(KtGameObjectDefinitions& defs) {
  (void)offsetCache.setCapacity(0, KtVector<KtVector4>::kUnbounded);
  return KtGameComponent::destroy(defs);
}

void AttachmentHelper::createPoints() {
  const uint32_t count = definition->points.count();
  // Reserves exactly one slot per point, so the appends in the loop stay within the capacity.
  if (offsetCache.setCapacity(count, count) != 0) {
    KtLog::warning("GAME", "AttachmentHelper %s: no room for %u offsets\n", definition->name, count);
    return;
  }
  if (attachment == nullptr) {
    (void)KT_FAIL(KtErr::kMissingObject, "AttachmentHelper %s: the object has no attachment component", definition->name);
    // The cache is still empty here, and refreshOffsets also returns early on a null attachment.
    return;
  }
  auto* model = static_cast<KtModelComponent*>(KtGameObjectInstance::findComponent(parent, &KtModelComponent::s_typeInfo));
  auto* poseSource = static_cast<KtPoseComponent*>(KtGameObjectInstance::findComponent(parent, &KtPoseComponent::s_typeInfo));
  for (uint32_t i = 0; i < count; ++i) {
    const AttachmentPointDefinition& p = definition->points[i];
    float offset[3];
    // The offset is cached before the type is looked at, also for points skipped below, so that
    // offsetCache[i] always belongs to definition->points[i].
    p.getOffset(offset);
    (void)offsetCache.append(KtVector4{offset[0], offset[1], offset[2], 0.0f});
    if (p.type == AttachmentPointDefinition::kOffset) {
      (void)attachment->addOffsetPoint(p.getName(), translation(offset));  // failures logged there
      continue;
    }
    // The skipped point keeps its index in the definition, so later indices do not shift; looking
    // it up goes by name in the component.
    if (model == nullptr) continue;  // a bone point needs a model
    const char* bone = p.boneName != nullptr ? GameValueString::read(p.boneName->value) : "";
    (void)attachment->addBonePoint(p.getName(), poseSource != nullptr ? poseSource->getPose() : nullptr, bone);
    // addBonePoint is given no offset, so the point is looked up again and set; the null test
    // covers an add that failed.
    if (KtAttachmentPoint* made = attachment->findPoint(p.getName())) made->setOffset(translation(offset));
  }
}

void AttachmentHelper::refreshOffsets() {
  if (definition == nullptr || attachment == nullptr) return;
  // The cache can be shorter than the definition when createPoints stopped early, so the smaller
  // count bounds both arrays.
  const uint32_t count = definition->points.count() < offsetCache.count() ? definition->points.count() : offsetCache.count();
  for (uint32_t i = 0; i < count; ++i) {
    const AttachmentPointDefinition& p = definition->points[i];
    float offset[3];
    p.getOffset(offset);
    KtVector4& cached = offsetCache[i];
    // Exact comparison works because the cache holds copies of the same floats. If y goes from 1
    // to 1.5, the point is updated once and the next call finds the values equal again.
    if (offset[0] == cached.x && offset[1] == cached.y && offset[2] == cached.z) continue;
    if (KtAttachmentPoint* point = attachment->findPoint(p.getName())) {
      if (p.type == AttachmentPointDefinition::kBone) point->setOffset(translation(offset));
      else point->setOffsetMatrix(translation(offset));
    }
    // Stored even when the point was not found, so the search is not repeated until the value
    // changes again.
    cached = KtVector4{offset[0], offset[1], offset[2], 0.0f};
  }
}

// Searched on each call and not kept, so it follows whatever root bind last set.
KtAttachmentComponent* AttachmentHelper::points() const {
  if (m_root == nullptr) return nullptr;
  return static_cast<KtAttachmentComponent*>(KtGameObjectInstance::findComponent(m_root, &KtAttachmentComponent::s_typeInfo));
}

int32_t AttachmentHelper::findPointIndex(const char* name) const {
  if (name == nullptr) return -1;
  char key[16] = {};
  // A component point first named "RearLeftBumperMount" is kept as "RearLeftBumperM"; cutting the
  // key the same way lets the full name still match.
  KtString::copyBounded(key, name, sizeof(key));  // points keep 15 characters
  if (definition != nullptr) {
    for (uint32_t i = 0; i < definition->points.count(); ++i)
      if (strncasecmp(definition->points[i].getName(), key, sizeof(key)) == 0) return static_cast<int32_t>(i);
    // A definition is the sole authority: a name it lacks is not looked for among the component's
    // other points.
    return -1;
  }
  KtAttachmentComponent* component = points();
  for (uint32_t i = 0; component != nullptr && i < component->getPointCount(); ++i) {
    const KtAttachmentPoint* point = component->getPoint(i);
    if (point != nullptr && strncasecmp(point->name, key, sizeof(key)) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

uint32_t AttachmentHelper::getPointCount() const {
  if (definition != nullptr) return definition->points.count();
  KtAttachmentComponent* component = points();
  return component != nullptr ? component->getPointCount() : 0;
}

KtAttachmentPoint* AttachmentHelper::pointAt(int32_t index) const {
  // Rejecting negatives first keeps the cast from turning -1, findPointIndex's answer for an
  // unknown name, into a huge index.
  if (index < 0 || static_cast<uint32_t>(index) >= getPointCount()) return nullptr;
  KtAttachmentComponent* component = points();
  if (component == nullptr) return nullptr;
  // Goes by name because the component's order may differ: it can hold points made elsewhere and
  // lack bone points that were skipped.
  if (definition != nullptr) return component->findPoint(definition->points[static_cast<uint32_t>(index)].getName());
  return component->getPoint(static_cast<uint32_t>(index));
}

// The pointer leads into the point itself, so it shows later offset changes and must not outlive
// the point.
const KtMatrix4* AttachmentHelper::getPointOffset(int32_t index) const {
  const KtAttachmentPoint* point = pointAt(index);
  return point != nullptr ? &point->offset : nullptr;
}

KtErrorCode AttachmentHelper::attachAt(int32_t index, KtWorldObjectComponent* child) {
  // the index may come from data: never past the points
  KtAttachmentPoint* point = pointAt(index);
  // Tested before the objects, so a bad index gives kNotFound even when the hierarchy is missing
  // too.
  KT_FAIL_IF(point == nullptr, KtErr::kNotFound, "AttachmentHelper: no point %d of %u", index, getPointCount());
  KtWorldObjectComponent* owner = asObject(m_root);
  KT_FAIL_IF(m_hierarchy == nullptr || owner == nullptr || child == nullptr, KtErr::kMissingObject,
             "AttachmentHelper: nothing to attach at point %d", index);
  if (KtErrorCode code = m_hierarchy->attach(owner, child, point)) return code;
  if (definition != nullptr)  // the effects' many attachments stay out of the log
    KtLog::outputArgs("GAME", "AttachmentHelper %s: attached at point %d (%s)\n", definition->name, index, point->name);
  return 0;
}

KtErrorCode AttachmentHelper::attachAtWorldObject(int32_t index, KtWorldObjectHandle object) {
  // A null object, or one whose root is of another type, arrives as a null child and fails there
  // with kMissingObject.
  return attachAt(index, rootOf(object));
}

KtErrorCode AttachmentHelper::attachByName(const char* name, KtWorldObjectHandle object) {
  // An unknown name becomes index -1, which attachAt reports as kNotFound.
  return attachAtWorldObject(findPointIndex(name), object);
}

KtErrorCode AttachmentHelper::detach(KtWorldObjectComponent* child) {
  // Returns plain 1 without logging, so detaching something already gone stays quiet.
  if (m_hierarchy == nullptr || child == nullptr) return 1;
  return m_hierarchy->detachObject(child);
}

KtErrorCode AttachmentHelper::detachWorldObject(KtWorldObjectHandle object) { return detach(rootOf(object)); }
