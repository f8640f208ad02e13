// The mover collision component: a kinematic body driven by velocities toward its object.
#include "physics/components/kt_mover_collision_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_short_name.h"
#include "physics/components/kt_animated_collision_module.h"
#include "physics/components/kt_physics_assets.h"
#include "physics/components/kt_physics_model_instance.h"
#include "physics/components/kt_physics_rigid_body_models.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "storage/asset/kt_asset_guid.h"
#include "world/render/kt_render_property_reader.h"

// Keeps one kinematic body moving after its game object. setTransform only records where the body
// should be, and the module's call to drive turns the remaining gap into velocities. The first
// transform after an activation places the body directly instead. Initialisation must come first,
// since it creates the body and reads the rest transform that each target is built from.
KT_DEFINE_TYPE(KtMoverCollisionComponent, "MoverCollision", &KtGameComponent::s_typeInfo);

KtGameComponent* KtMoverCollisionComponentFactory::createComponent() {
  return ktPoolNew<KtMoverCollisionComponent>(owner, m_world, m_module);
}

KtMoverCollisionComponent::~KtMoverCollisionComponent() {
  // Covers a component that dies without destroy. destroy nulls m_body after freeing it, so the
  // body is not freed twice.
  if (m_body != nullptr) m_world->destroyObject(m_body);
}

void* KtMoverCollisionComponent::getInterface(const KtObjectTypeInfo* type) {
  return type == &KtITransformListener::s_typeInfo ? static_cast<KtITransformListener*>(this) : nullptr;
}

KtErrorCode KtMoverCollisionComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  m_spawnId = ctx.id;
  const KtPhysicsModelDesc* model = nullptr;
  if (KtErrorCode code = KtPhysicsRigidBodyAsset::findComponentModel(*this, ctx, assets, KtErr::kIoError, model))
    return code;
  const uintptr_t owner = reinterpret_cast<uintptr_t>(parent);
  if (KtErrorCode code = KtPhysicsModel::createKinematicBody(m_body, *model, *m_world, owner)) return code;
  // what touches a geometry finds this mover through the object it carries (a pointer does
  // not fit the 32-bit tag, so the user data carries it alone)
  for (KtPhysicsGeometry* g = m_body->getFirstGeometry(); g != nullptr; g = g->getNext()) g->userData = owner;
  // The transform the body was created with serves from here on as its offset from the game
  // object.
  m_body->getTransform(m_rest);
  return 0;
}

KtErrorCode KtMoverCollisionComponent::destroy(KtGameObjectDefinitions& defs) {
  // an object destroyed while active must not stay on the module's list
  if (m_module != nullptr) (void)m_module->removeMover(this);
  if (m_body != nullptr) m_world->destroyObject(m_body);
  m_body = nullptr;
  return KtGameComponent::destroy(defs);
}

KtErrorCode KtMoverCollisionComponent::activate() {
  // Set on each activation, so that the body jumps to its object instead of sweeping across from
  // wherever it was left.
  m_teleportPending = 1;
  return m_module != nullptr ? m_module->addMover(this) : 0;
}

KtErrorCode KtMoverCollisionComponent::deactivate() {
  return m_module != nullptr ? m_module->removeMover(this) : 0;
}

void KtMoverCollisionComponent::setTransform(const KtMatrix4& world) {
  // The target is object x rest: without rotation, an object at (5, 0, 0) and a rest of (0, 1, 0)
  // give (5, 1, 0). It is kept even when no body exists.
  KtMatrix4::multiply(m_target, world, m_rest);
  if (m_teleportPending == 0 || m_body == nullptr) return;
  m_body->setTransform(m_target, 1);
  // Cleared only after a real placement; later transforms just move the target and leave the
  // motion to drive.
  m_teleportPending = 0;
}

void KtMoverCollisionComponent::drive(float dt) {
  if (m_body == nullptr) return;
  KtMatrix4 current;
  m_body->getTransform(current);
  KtVector4 linear;
  KtVector4 angular;
  // A zero result leaves the body with the velocities and state it already had.
  if (KtPhysics::velocitiesToReach(linear, angular, current, m_target, dt) == 0) return;
  m_body->setLinearVelocity(linear);
  m_body->setAngularVelocity(angular);
  m_body->setSimulated(1);
}
