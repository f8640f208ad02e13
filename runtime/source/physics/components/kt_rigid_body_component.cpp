// The rigid body component: the world object follows its body, and the body's state travels
// as a network record.
#include "physics/components/kt_rigid_body_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_short_name.h"
#include "physics/components/kt_physics_assets.h"
#include "physics/components/kt_physics_model_instance.h"
#include "physics/kt_physics_world.h"
#include "storage/asset/kt_asset_guid.h"
#include "world/render/kt_render_property_reader.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Ties a simulated body to its game object. Initialising finds the physics model and creates the
// body, and activation makes the component the body's motion listener. From then on each step
// reads the body's transform, moves the owner and its other children, and marks the network record
// as moved. In the other direction, a transform set from outside goes to the record and then to
// the body, while serialising is left to the record.
KT_DEFINE_TYPE(KtRigidBodyComponent, "RigidBody", &KtGameComponent::s_typeInfo);

// Moves the parent when it is a world object, then tells the sibling components that listen for
// transforms. The caller is skipped, or the body that caused the move would be handed its own
// transform again.
void ktMoveOwnerObject(KtGameComponent* self, const KtMatrix4& transform) {
  KtGameComponentHierarchy* parent = self->parent;
  if (parent == nullptr) return;
  if (KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo))
    static_cast<KtWorldObjectComponent*>(parent)->transform = transform;
  for (uint32_t i = 0; i < parent->childCount; ++i) {
    KtGameComponent* child = parent->children[i];
    if (child == nullptr || child == self) continue;
    if (void* listener = child->getInterface(&KtITransformListener::s_typeInfo))
      static_cast<KtITransformListener*>(listener)->onTransformChanged(transform);
  }
}

KtGameComponent* KtRigidBodyComponentFactory::createComponent() {
  return ktPoolNew<KtRigidBodyComponent>(owner, m_world);
}

KtRigidBodyComponent::~KtRigidBodyComponent() {
  if (m_body != nullptr) m_world->destroyObject(m_body);
}

// The casts are needed because the result is a void pointer: receivers cast it straight back to
// the interface, so it must already point at that base and not at the start of the component.
void* KtRigidBodyComponent::getInterface(const KtObjectTypeInfo* type) {
  if (type == &KtINetSynchronisable::s_typeInfo) return static_cast<KtINetSynchronisable*>(this);
  if (type == &KtITransformListener::s_typeInfo) return static_cast<KtITransformListener*>(this);
  return nullptr;
}

KtErrorCode KtRigidBodyComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  m_spawnId = ctx.id;
  m_motion.setName(ctx.name != nullptr ? ctx.name : name.text);
  const KtPhysicsModelDesc* model = nullptr;
  if (KtErrorCode code = KtPhysicsRigidBodyAsset::findComponentModel(*this, ctx, assets, KtErr::kNoMemory, model))
    return code;
  // The parent's address goes along as the owner value of the body.
  if (KtPhysicsModel::createRigidBody(m_body, *model, *m_world, reinterpret_cast<uintptr_t>(parent)) != 0)
    return KT_FAIL(KtErr::kNoMemory, "%s: no rigid body", name.text);
  return 0;
}

KtErrorCode KtRigidBodyComponent::destroy(KtGameObjectDefinitions& defs) {
  if (m_body != nullptr) m_world->destroyObject(m_body);
  // Cleared so that the destructor does not destroy the body a second time.
  m_body = nullptr;
  return KtGameComponent::destroy(defs);
}

KtErrorCode KtRigidBodyComponent::activate() {
  if (m_body != nullptr) m_body->motionListener = this;
  return 0;
}

KtErrorCode KtRigidBodyComponent::deactivate() {
  if (m_body != nullptr) m_body->setSimulated(0);
  return 0;
}

void KtRigidBodyComponent::onBodyStepped(KtPhysicsRigidBody* body) {
  KtMatrix4 transform;
  body->getTransform(transform);
  ktMoveOwnerObject(this, transform);
  m_record.noteMoved();
  m_motion.note(body, transform);
}

// The record takes the transform even while there is no body, so only the second step depends on
// one.
void KtRigidBodyComponent::setTransformAndMarkWritten(const KtMatrix4& transform) {
  m_record.markWritten(transform);
  if (m_body != nullptr) m_body->setTransform(transform, 1);
}

KtErrorCode KtRigidBodyComponent::serialise(KtBitStream& writer) { return m_record.serialise(m_body, writer, name.text); }

KtErrorCode KtRigidBodyComponent::deserialise(KtBitStream& reader) {
  return m_record.deserialise(m_body, reader, name.text);
}

bool KtRigidBodyComponent::hasChanged() { return m_record.hasChanged(m_body); }
