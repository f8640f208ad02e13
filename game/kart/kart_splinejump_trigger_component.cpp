// The spline-jump trigger: its siblings at initialise, the overlapping karts each frame.
#include "kart/kart_splinejump_trigger_component.h"

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/core/memory/kt_memory_alloc_only.h"
#include "camera_audio/world_animation/spline_animation_component.h"
#include "framework/overlap_scratch.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "kart/spline_jump_rider.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_object.h"
#include "world/kt_component_init_context.h"
#include "world/render/kt_render_property_reader.h"

// Turns contact with a trigger shape into spline jumps. initialise finds the shape and the path
// among the components of its parent, and keeps them only once the jump duration has been read
// too, so a null trigger means idle. Each update then asks the shape for its overlapping
// geometries, maps each back to its game object, and starts the jump on the kart there or, failing
// that, on a component that offers the rider interface. The factory ties the component's life to
// the kart system's trigger list.
KT_DEFINE_TYPE(KartSplinejumpTriggerComponent, "SplineJmpTrigr", &KtGameComponent::s_typeInfo);
KtObjectTypeInfo SplineJumpRider::s_typeInfo;
static KtObjectTypeInfo* const kt_typeReg_SplineJumpRider =
    KtObjectTypeInfo::registerInterface(&SplineJumpRider::s_typeInfo, "ISplineJumper", "SplineJumpRider");

namespace {
// The first component of object that rides spline jumps, or null.
SplineJumpRider* riderOn(KtGameComponentHierarchy* object) {
  // Child slots may be null, and the first child that answers the interface query wins, so later
  // riders on the same object are not reached.
  for (uint32_t i = 0; i < object->childCount; ++i)
    if (object->children[i] != nullptr)
      if (void* rider = object->children[i]->getInterface(&SplineJumpRider::s_typeInfo)) return static_cast<SplineJumpRider*>(rider);
  return nullptr;
}
} // namespace

KtErrorCode KartSplinejumpTriggerComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // Cleared before the lookups so that a failure below leaves no pointer from an earlier
  // initialise for update to use.
  trigger = nullptr;
  spline = nullptr;
  auto* shape = parent != nullptr ? static_cast<KtStaticPhysicsComponent*>(
                                        KtGameObjectInstance::findComponent(parent, &KtStaticPhysicsComponent::s_typeInfo))
                                  : nullptr;
  auto* path = parent != nullptr ? static_cast<SplineAnimationComponent*>(
                                       KtGameObjectInstance::findComponent(parent, &SplineAnimationComponent::s_typeInfo))
                                 : nullptr;
  KT_FAIL_IF(shape == nullptr, KtErr::kBadNumber, "SplineJmpTrigr: no StaticPhysics sibling");
  KT_FAIL_IF(path == nullptr, KtErr::kBadNumber, "SplineJmpTrigr: no SplineAnimation sibling");
  KT_FAIL_IF(!KtRenderPropertyReader::readFloat(ctx.sources, "jumpDuration", jumpDuration), KtErr::kBadNumber,
             "SplineJmpTrigr: no jumpDuration");
  // Stored last, after every check has passed: update tests only trigger, so a set trigger must
  // imply a set spline.
  trigger = shape;
  spline = path;
  return 0;
}

void KartSplinejumpTriggerComponent::update(float) {
  if (trigger == nullptr) return;
  // The list lives in a scratch block on the stack: a trigger's frame allocates nothing.
  alignas(16) uint8_t storage[OverlapScratch::kBytes];
  // Declared before the vector that draws on it, so it is destroyed after it; the storage above
  // outlives both.
  KtMemoryAllocOnly scratch(storage, OverlapScratch::kBytes, KtPoolParams("SPLINE_JUMP_SCRATCH"));
  KtVector<KtPhysicsGeometry*> overlaps(&scratch);
  if (overlaps.setCapacity(OverlapScratch::kMaxOverlaps, OverlapScratch::kMaxOverlaps) != 0) return;
  if (trigger->getOverlappingGeometries(overlaps, OverlapScratch::kFlags) != 0) return;  // logged; no jump this frame
  for (uint32_t i = 0; i < overlaps.count(); ++i) {
    // The cast checks nothing: user data on geometry that can overlap a trigger must be null or a
    // component hierarchy.
    auto* object = overlaps[i] != nullptr ? reinterpret_cast<KtGameComponentHierarchy*>(overlaps[i]->getUserData()) : nullptr;
    if (object == nullptr) continue;
    // No record is kept of who has already jumped, so the start call repeats each frame while the
    // overlap lasts, and once per geometry if an object has several in the list.
    if (auto* kart = static_cast<Kart*>(KtGameObjectInstance::findComponent(object, &Kart::s_typeInfo))) {
      kart->startSplineJump(spline, jumpDuration, false);
    } else if (SplineJumpRider* rider = riderOn(object)) {
      rider->startJump(spline, jumpDuration);
    }
  }
}

KartSplinejumpTriggerFactory::KartSplinejumpTriggerFactory() : KtGameComponentFactory(KartSplinejumpTriggerComponent::s_typeInfo) {}

KtGameComponent* KartSplinejumpTriggerFactory::createComponent() {
  auto* component = ktPoolNew<KartSplinejumpTriggerComponent>(owner);
  // Without a kart system the component is still returned, only unlisted. When listing fails, the
  // base destroy is called directly, which skips the removal from a list it never joined.
  if (component != nullptr && KartSystem::get() != nullptr && KartSystem::get()->addSplineJumpTrigger(component) != 0) {
    (void)KtGameComponentFactory::destroyComponent(component);
    return nullptr;  // the list is full: the object goes without its trigger
  }
  return component;
}

KtErrorCode KartSplinejumpTriggerFactory::destroyComponent(KtGameComponent* component) {
  // Taken off the list before the memory goes, so the kart system is not left holding a dead
  // pointer.
  if (component != nullptr && KartSystem::get() != nullptr) (void)KartSystem::get()->removeSplineJumpTrigger(component);  // 2 when never listed
  return KtGameComponentFactory::destroyComponent(component);
}
