// The animated collision component: kinematic bodies chasing their bones.
#include "physics/components/kt_animated_collision_component.h"

#include "base/core/memory/kt_pool_new.h"
#include "physics/components/kt_animated_collision_module.h"
#include "physics/components/kt_physics_model_instance.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_object.h"
#include "world/render/kt_model_component.h"
#include "render/skinning/kt_skeleton_instance.h"

// Makes kinematic bodies follow the bones of a skeleton that a sibling component poses.
// Initialisation builds the bodies, activation binds them to bones and lists the component with
// its module, and the module then calls drive on each update. Each drive turns the gap between a
// body and its bone into velocities instead of setting the transform. Until a skeleton is bound,
// drive returns without touching a body.
KT_DEFINE_TYPE(KtAnimatedCollisionComponent, "AnimCollision", &KtGameComponent::s_typeInfo);

// Siblings are asked in child order and the first one exposing a pose container decides the
// result, even if its pose is null. No parent or no such sibling gives null, which bindToSkeleton
// accepts as nothing to bind.
KtSkeletonInstance* ktFindOwnerPose(KtGameComponent* component) {
  KtGameComponentHierarchy* owner = component->parent;
  for (uint32_t i = 0; owner != nullptr && i < owner->childCount; ++i) {
    KtGameComponent* child = owner->children[i];
    if (child == nullptr || child == component) continue;
    if (void* pose = child->getInterface(&KtIPoseContainer::s_typeInfo))
      return static_cast<KtIPoseContainer*>(pose)->getPose();
  }
  return nullptr;
}

KtGameComponent* KtAnimatedCollisionComponentFactory::createComponent() {
  return ktPoolNew<KtAnimatedCollisionComponent>(owner, m_allocator, m_world, m_module);
}

void* KtAnimatedCollisionComponent::getInterface(const KtObjectTypeInfo* type) {
  return type == &KtITransformListener::s_typeInfo ? static_cast<KtITransformListener*>(this) : nullptr;
}

KtErrorCode KtAnimatedCollisionComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  m_spawnId = ctx.id;
  KtPhysicsModelCreation creation;
  creation.owner = reinterpret_cast<uintptr_t>(parent);
  creation.flags = 2u;
  creation.motion = 1;  // kinematic: driven, never pushed
  return m_model.create(*this, ctx, assets, *m_world, creation);
}

KtErrorCode KtAnimatedCollisionComponent::destroy(KtGameObjectDefinitions& defs) {
  // an object destroyed while active must not stay on the module's list
  if (m_module != nullptr) (void)m_module->removeAnimated(this);
  m_model.destroy();
  return KtGameComponent::destroy(defs);
}

KtErrorCode KtAnimatedCollisionComponent::activate() {
  // Passing false leaves fixed bodies unbound. An owner without a pose is no error: the bind
  // returns 0 and the component is still listed.
  if (KtErrorCode code = m_model.bindToSkeleton(ktFindOwnerPose(this), false)) return code;
  return m_module != nullptr ? m_module->addAnimated(this) : 0;
}

KtErrorCode KtAnimatedCollisionComponent::deactivate() {
  // The bodies and their binding stay as they are; only the driving stops. A component that is not
  // listed gets kNotFound back.
  return m_module != nullptr ? m_module->removeAnimated(this) : 0;
}

void KtAnimatedCollisionComponent::drive(float dt) {
  const KtPhysicsModelInstance* instance = m_model.getInstance();
  const KtSkeletonInstance* skeleton = m_model.getSkeleton();
  if (instance == nullptr || skeleton == nullptr) return;
  for (uint32_t i = 0; i < instance->getBodyCount(); ++i) {
    const KtPhysicsModelInstance::BodyEntry& e = instance->getBody(i);
    const int32_t bone = m_model.getBone(i);
    // Unbound bodies carry bone -1. The upper bound is tested before the cast index reaches the
    // matrix array.
    if (e.isFixed != 0 || e.body == nullptr || bone < 0 || static_cast<uint32_t>(bone) >= skeleton->getBoneCount())
      continue;
    KtMatrix4 boneWorld;
    // The target is owner x bone x offset. Without rotation, an owner at (10, 0, 0), a bone at (0,
    // 2, 0) and an offset of (0, 0.5, 0) give (10, 2.5, 0).
    KtMatrix4::multiply(boneWorld, m_model.getOwnerWorld(), skeleton->getModelMatrices()[bone]);
    KtMatrix4 target;
    KtMatrix4::multiply(target, boneWorld, m_model.getOffset(i));
    KtMatrix4 current;
    e.body->getTransform(current);
    KtVector4 linear;
    KtVector4 angular;
    (void)KtPhysics::velocitiesToReach(linear, angular, current, target, dt);
    e.body->setLinearVelocity(linear);
    e.body->setAngularVelocity(angular);
    e.body->setSimulated(1);
  }
}
