// The physics model component: simulated bodies that the object's bones follow.
#include "physics/components/kt_physics_model_component.h"

#include "base/core/memory/kt_pool_new.h"
#include "physics/components/kt_animated_collision_component.h"
#include "physics/components/kt_physics_model_instance.h"
#include "render/skinning/kt_skeleton_instance.h"

// Makes simulated bodies pose a skeleton: bones bound to a body take their place from it, the
// others keep their local matrices. initialise() builds the bodies, activate() binds them to the
// owner's skeleton and makes this component their motion listener, and deactivate() withdraws it.
// requestUpdate() queues the component, and update() later turns the body transforms into bone
// matrices. m_queued joins the two: it is set when the queue accepts the component and cleared
// when update() runs.
KT_DEFINE_TYPE(KtPhysicsModelComponent, "PhysicsModel", &KtGameComponent::s_typeInfo);

KtGameComponent* KtPhysicsModelComponentFactory::createComponent() {
  return ktPoolNew<KtPhysicsModelComponent>(owner, m_allocator, m_world, m_queue);
}

void* KtPhysicsModelComponent::getInterface(const KtObjectTypeInfo* type) {
  return type == &KtITransformListener::s_typeInfo ? static_cast<KtITransformListener*>(this) : nullptr;
}

KtErrorCode KtPhysicsModelComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  m_spawnId = ctx.id;
  KtPhysicsModelCreation creation;
  // The owner's address ends up as userData on the created objects. Flag bit 2 stays clear, so
  // createBody() does not replace the motion type.
  creation.owner = reinterpret_cast<uintptr_t>(parent);
  creation.flags = 1u;
  return m_model.create(*this, ctx, assets, *m_world, creation);
}

KtErrorCode KtPhysicsModelComponent::destroy(KtGameObjectDefinitions& defs) {
  (void)deactivate();
  // This has to follow deactivate(), which reaches the bodies through the instance to take the
  // listener off them.
  m_model.destroy();
  return KtGameComponent::destroy(defs);
}

KtErrorCode KtPhysicsModelComponent::activate() {
  if (KtErrorCode code = m_model.bindToSkeleton(ktFindOwnerPose(this), true)) return code;
  const KtPhysicsModelInstance* instance = m_model.getInstance();
  for (uint32_t i = 0; instance != nullptr && i < instance->getBodyCount(); ++i)
    if (KtPhysicsRigidBody* body = instance->getBody(i).body) body->motionListener = this;
  return 0;
}

KtErrorCode KtPhysicsModelComponent::deactivate() {
  const KtPhysicsModelInstance* instance = m_model.getInstance();
  for (uint32_t i = 0; instance != nullptr && i < instance->getBodyCount(); ++i) {
    KtPhysicsRigidBody* body = instance->getBody(i).body;
    // A body that was given another listener since activate() keeps it.
    if (body != nullptr && body->motionListener == this) body->motionListener = nullptr;
  }
  return 0;
}

void KtPhysicsModelComponent::requestUpdate() {
  if (m_queued != 0 || m_queue == nullptr) return;
  if (m_queue->requestUpdate(this) == 0) m_queued = 1;  // a full queue tries again next step
}

void KtPhysicsModelComponent::update(float) {
  // Cleared before the early return below, so that a later request can queue the component again
  // even when there was nothing to pose.
  m_queued = 0;
  ++m_updates;
  KtSkeletonInstance* skeleton = m_model.getSkeleton();
  const KtPhysicsModelInstance* instance = m_model.getInstance();
  if (skeleton == nullptr || instance == nullptr) return;
  KtMatrix4 toModel;
  (void)KtMatrix4::invert(toModel, m_model.getOwnerWorld());
  // Parents come before their bones: walking the bones in order, a bound bone's model matrix is
  // inverse(owner) x body x inverse(offset), and its local matrix is set to reach that from
  // its parent's, so the model matrices stay what the locals give.
  KtMatrix4* locals = skeleton->getLocalMatrices();
  const KtMatrix4* models = skeleton->getModelMatrices();
  for (uint32_t bone = 0; bone < skeleton->getBoneCount(); ++bone) {
    const int16_t parent = skeleton->getParent(bone);
    // A parent index that is negative or not below the bone's own counts as no parent, and a
    // default matrix stands in. With parent < bone, the parent's model matrix was already set in
    // this pass.
    const KtMatrix4 parentModel = parent >= 0 && static_cast<uint32_t>(parent) < bone ? models[parent] : KtMatrix4();
    const KtPhysicsRigidBody* body = nullptr;
    uint32_t entry = 0;
    // The first entry for this bone with a rigid body wins. A fixed entry has a null body, so it
    // is passed over and the bone keeps its local matrix.
    for (uint32_t i = 0; i < instance->getBodyCount() && body == nullptr; ++i)
      if (m_model.getBone(i) == static_cast<int32_t>(bone)) {
        body = instance->getBody(i).body;
        entry = i;
      }
    KtMatrix4 model;
    if (body == nullptr) {
      KtMatrix4::multiply(model, parentModel, locals[bone]);
    } else {
      KtMatrix4 world;
      body->getTransform(world);
      KtMatrix4 inverseOffset;
      (void)KtMatrix4::invert(inverseOffset, m_model.getOffset(entry));
      KtMatrix4 inModel;
      KtMatrix4::multiply(inModel, toModel, world);
      KtMatrix4::multiply(model, inModel, inverseOffset);
      KtMatrix4 inverseParent;
      (void)KtMatrix4::invert(inverseParent, parentModel);
      KtMatrix4::multiply(locals[bone], inverseParent, model);
    }
    skeleton->setModelMatrix(bone, model);
  }
}
