// Mover nodes, their ease curves, and the collections that name them.
#include "camera_audio/world_animation/mover_node_component.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "world/events/kt_event_component.h"
#include "world/kt_world_object_component.h"
#include "world/render/kt_render_property_reader.h"

#include <cstdio>
#include <cstring>

// Provides the stops of a mover's path: nodes read their timing, ease shape and angle from the
// object's properties, and collections hold an ordered list of node names. A node is filled in
// initialise and then listed with its manager between activate and deactivate. Its ease method
// picks control points by shape name and evaluates a curve through them. A collection owns pool
// copies of its names and releases them on a new initialise, on destroy and in its destructor.
KT_DEFINE_TYPE(MoverNodeComponent, "MoverNode", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(CollectionComponent, "Collection", &KtGameComponent::s_typeInfo);

namespace {
// Lives as long as the program, so getTransform can return its address.
const KtMatrix4 kIdentity;

// The text of the context's instance name, cut to capacity.
void copyName(char* out, uint32_t capacity, const char* text) {
  if (text == nullptr) text = "";
  // One place is kept for the terminator: with a capacity of 64, 63 characters fit whole and 64
  // are cut to 63.
  if (std::strlen(text) >= capacity) KtLog::warning("GAME", "Mover: the name \"%s\" is cut to %u characters\n", text, capacity - 1);
  (void)KtString::copyBounded(out, text, capacity);
}
} // namespace

KtErrorCode MoverNodeComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  copyName(name, kNameCapacity, ctx.name);
  events = parent != nullptr ? static_cast<KtEventComponent*>(KtGameObjectInstance::findComponent(parent, &KtEventComponent::s_typeInfo)) : nullptr;
  namespace R = KtRenderPropertyReader;
  const KtComponentPropertySources& s = ctx.sources;
  bool complete = R::readFloat(s, "AnimationTime", AnimationTime);
  // Each read stands left of the && so that it runs even after an earlier one failed; the other
  // way round, a missing AnimationTime would leave the shape and points unread.
  complete = R::readText(s, "EaseInOutShape", EaseInOutShape, sizeof(EaseInOutShape)) && complete;
  complete = R::readVector(s, "EaseInOutPoint1", &EaseInOutPoint1.x) && complete;
  complete = R::readVector(s, "EaseInOutPoint2", &EaseInOutPoint2.x) && complete;
  if (!R::readFloat(s, "Angle", Angle)) return KT_FAIL(KtErr::kBadNumber, "MoverNode %s: no Angle", name);
  KT_FAIL_IF(!complete, KtErr::kBadNumber, "MoverNode %s: a property is missing, its default kept", name);
  return 0;
}

KtErrorCode MoverNodeComponent::activate() { return manager != nullptr ? manager->addNode(this) : 0; }

KtErrorCode MoverNodeComponent::deactivate() { return manager != nullptr ? manager->removeNode(this) : 0; }

const KtMatrix4* MoverNodeComponent::getTransform() const {
  // The cast below is valid only for a KtWorldObjectComponent, so the type is tested first. The
  // returned pointer then refers to the parent's own transform and must not outlive the parent.
  if (parent == nullptr || !KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo)) return &kIdentity;
  return &static_cast<const KtWorldObjectComponent*>(parent)->transform;
}

void MoverNodeComponent::fireNodeEvent() {
  if (events != nullptr) events->fireOutputs(kMoverNodeEvent);
}

void MoverNodeComponent::controlPoints(const char* shape, const KtVector4& user1, const KtVector4& user2, float out[4]) {
  static const struct {
    const char* name;
    float points[4];
  } kShapes[] = {{"linear", {0.33f, 0.33f, 0.67f, 0.67f}},
                 {"ease in", {0.45f, 0.0f, 1.0f, 1.0f}},
                 {"ease out", {0.0f, 0.0f, 0.55f, 1.0f}},
                 {"ease in out", {0.45f, 0.0f, 0.55f, 1.0f}}};
  // Names compare as 16-byte fields, so text past 15 characters never matches.
  if (shape != nullptr && std::strncmp(shape, "user defined", 16) == 0) {
    out[0] = user1.x, out[1] = user1.y, out[2] = user2.x, out[3] = user2.y;
    return;
  }
  for (const auto& entry : kShapes) {
    // The terminator takes part in the comparison, so "ease in" does not match "ease in out". A
    // null shape skips all entries and ends up linear.
    if (shape == nullptr || std::strncmp(shape, entry.name, 16) != 0) continue;
    std::memcpy(out, entry.points, sizeof(entry.points));
    return;
  }
  std::memcpy(out, kShapes[0].points, sizeof(kShapes[0].points));
}

// Cubic Bezier with fixed ends: the start (0, 0) adds nothing and the end (1, 1) adds b3 to both
// coordinates. For "ease in" at t = 0.5, b1 and b2 are 0.375 and b3 is 0.125, giving x of about
// 0.67 and y = 0.5, so x is in general not t.
MoverEasePoint MoverNodeComponent::bezier(const float p[4], float t) {
  const float u = 1.0f - t;
  const float b1 = 3.0f * u * u * t, b2 = 3.0f * u * t * t, b3 = t * t * t;
  return {b1 * p[0] + b2 * p[2] + b3, b1 * p[1] + b2 * p[3] + b3};
}

MoverEasePoint MoverNodeComponent::ease(float t) const {
  float points[4];
  controlPoints(EaseInOutShape, EaseInOutPoint1, EaseInOutPoint2, points);
  return bezier(points, t);
}

// A null pool falls back to the default one, so addName and freeNames use m_pool untested. The
// pool must outlive the collection.
CollectionComponent::CollectionComponent(KtIAllocPool* namePool)
    : m_pool(namePool != nullptr ? namePool : &KtMemorySystem::getDefault()) {}

CollectionComponent::~CollectionComponent() { freeNames(); }

KtErrorCode CollectionComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // A repeated initialise starts from an empty list instead of appending to the old names.
  freeNames();
  for (uint32_t i = 1; i <= kMaxNames; ++i) {
    char key[16];
    std::snprintf(key, sizeof(key), "node%u", i);
    char text[128] = {};
    // Skipped keys leave no gap: with only node1 and node3 set, node3's text is at index 1.
    if (!KtRenderPropertyReader::readText(ctx.sources, key, text, sizeof(text)) || text[0] == 0) continue;
    (void)addName(text);  // a name without memory is skipped, logged
  }
  return 0;
}

KtErrorCode CollectionComponent::destroy(KtGameObjectDefinitions& defs) {
  freeNames();
  return KtGameComponent::destroy(defs);
}

KtErrorCode CollectionComponent::addName(const char* text) {
  KT_FAIL_IF(count >= kMaxNames, KtErr::kNoMemory, "Collection: no room for node %s", text);
  const uint32_t length = static_cast<uint32_t>(std::strlen(text));
  char* copy = static_cast<char*>(m_pool->allocateAligned(length + 1, 1));
  KT_FAIL_IF(copy == nullptr, KtErr::kNoMemory, "Collection: no memory for node %s", text);
  // Runs up to and including length, so the terminator is copied as well; "a$b" is stored as
  // "a_b".
  for (uint32_t i = 0; i <= length; ++i) copy[i] = text[i] == '$' ? '_' : text[i];
  names[count++] = copy;
  return 0;
}

void CollectionComponent::freeNames() {
  for (uint32_t i = 0; i < count; ++i) ktPoolFree(m_pool, names[i]);
  // With the count at 0, getName returns null and a second call, such as the destructor's after
  // destroy, frees nothing twice.
  count = 0;
}
