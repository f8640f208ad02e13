// The static body component.
#include "physics/components/kt_static_body_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_short_name.h"
#include "physics/components/kt_physics_assets.h"
#include "physics/components/kt_physics_model_instance.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "storage/asset/kt_asset_guid.h"
#include "world/render/kt_render_property_reader.h"

// Places a physics model in the world as a fixed object that follows its owner's transform but is
// not moved by simulation. Initialising creates the object and records its starting transform, and
// later placements are composed with that one. The object is destroyed once, by the explicit
// teardown or else by the destructor.
KT_DEFINE_TYPE(KtStaticBodyComponent, "StaticBody", &KtGameComponent::s_typeInfo);

KtGameComponent* KtStaticBodyComponentFactory::createComponent() {
  return ktPoolNew<KtStaticBodyComponent>(owner, m_world);
}

KtStaticBodyComponent::~KtStaticBodyComponent() {
  if (m_fixedObject != nullptr) m_world->destroyObject(m_fixedObject);
}

void* KtStaticBodyComponent::getInterface(const KtObjectTypeInfo* type) {
  return type == &KtITransformListener::s_typeInfo ? static_cast<KtITransformListener*>(this) : nullptr;
}

KtErrorCode KtStaticBodyComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  m_spawnId = ctx.id;
  const KtPhysicsModelDesc* model = nullptr;
  if (KtErrorCode code = KtPhysicsRigidBodyAsset::findComponentModel(*this, ctx, assets, KtErr::kNoMemory, model))
    return code;
  uint8_t group = 0;
  const bool hasGroup = KtRenderPropertyReader::readByte(ctx.sources, "colGroup", group);
  const uintptr_t owner = reinterpret_cast<uintptr_t>(parent);
  if (KtErrorCode code = KtPhysicsModel::createFixedObject(m_fixedObject, *model, *m_world, owner, group))
    return code;
  // Read before any placement, since setTransform() needs the model's own offset and would
  // otherwise pick up an owner transform as well.
  m_fixedObject->getTransform(m_rest);
  // A missing group matters only when there is a geometry to put in it, so the check has to wait
  // until the object exists. Until then the group stands at 0.
  if (!hasGroup && m_fixedObject->getFirstGeometry() != nullptr)
    return ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("colGroup"), nullptr);
  return 0;
}

KtErrorCode KtStaticBodyComponent::destroy(KtGameObjectDefinitions& defs) {
  if (m_fixedObject != nullptr) m_world->destroyObject(m_fixedObject);
  m_fixedObject = nullptr;
  return KtGameComponent::destroy(defs);
}

void KtStaticBodyComponent::setTransform(const KtMatrix4& transform) {
  if (m_fixedObject == nullptr) return;
  KtMatrix4 placed;
  // The owner's transform is applied on top of the rest transform. With a rest offset of (0, 1, 0)
  // and an unrotated owner at (5, 0, 0), the object lands at (5, 1, 0).
  KtMatrix4::multiply(placed, transform, m_rest);
  m_fixedObject->setTransform(placed);
  m_fixedObject->updateBroadphase();
}

void KtStaticBodyComponent::setGeometryTags(uint32_t value) {
  if (m_fixedObject == nullptr) return;
  for (KtPhysicsGeometry* g = m_fixedObject->getFirstGeometry(); g != nullptr; g = g->getNext()) g->tag = value;
}
