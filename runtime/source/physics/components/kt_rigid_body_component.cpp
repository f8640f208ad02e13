// The rigid body component: the world object follows its body, and the body's state travels
// as a network record.
#include "physics/components/kt_rigid_body_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_writer.h"
#include "base/value/kt_short_name.h"
#include "physics/components/kt_physics_assets.h"
#include "physics/components/kt_physics_model_instance.h"
#include "physics/kt_physics_world.h"
#include "storage/asset/kt_asset_guid.h"
#include "world/render/kt_render_property_reader.h"

#include <cmath>
#include <cstring>

KT_DEFINE_TYPE(KtRigidBodyComponent, "RigidBody", &KtGameComponent::s_typeInfo);

namespace {
constexpr uint32_t kRecordTag = 1;

bool finite(const float* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}
} // namespace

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

void* KtRigidBodyComponent::getInterface(const KtObjectTypeInfo* type) {
  if (type == &KtINetSynchronisable::s_typeInfo) return static_cast<KtINetSynchronisable*>(this);
  if (type == &KtITransformListener::s_typeInfo) return static_cast<KtITransformListener*>(this);
  return nullptr;
}

KtErrorCode KtRigidBodyComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  m_spawnId = ctx.id;
  uint64_t guid = 0;
  if (!KtRenderPropertyReader::readU64(ctx.sources, "guid", guid))
    return ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("guid"), nullptr);
  KtDSTAsset* asset = assets.findAsset(KtAssetGuid::fromU64(guid));
  KT_FAIL_IF(asset == nullptr || !KtObjectTypeInfo::isA(asset->getType(), &KtPhysicsRigidBodyAsset::s_typeInfo),
             KtErr::kNotFound, "%s: asset %016llx is no rigid-body asset", name.text,
             static_cast<unsigned long long>(guid));
  const KtPhysicsModelDesc* model = static_cast<KtPhysicsRigidBodyAsset*>(asset)->getModel();
  KT_FAIL_IF(model == nullptr, KtErr::kNoMemory, "%s: rigid-body asset without models", name.text);
  if (KtPhysicsModel::createRigidBody(m_body, *model, *m_world, reinterpret_cast<uintptr_t>(parent)) != 0)
    return KT_FAIL(KtErr::kNoMemory, "%s: no rigid body", name.text);
  return 0;
}

KtErrorCode KtRigidBodyComponent::destroy(KtGameObjectDefinitions& defs) {
  if (m_body != nullptr) m_world->destroyObject(m_body);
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

void KtRigidBodyComponent::notify(KtPhysicsRigidBody* body) {
  KtMatrix4 transform;
  body->getTransform(transform);
  ktMoveOwnerObject(this, transform);
  m_moved = 1;
}

void KtRigidBodyComponent::setTransformAndMarkWritten(const KtMatrix4& transform) {
  m_changed = 0;
  m_written = transform;
  m_writtenSimulated = 1;
  if (m_body != nullptr) m_body->setTransform(transform, 1);
}

KtErrorCode KtRigidBodyComponent::serialise(KtBitStream& writer) {
  KT_FAIL_IF(m_body == nullptr, KtErr::kIoError, "%s: no body to write", name.text);
  const uint8_t simulated = m_body->isSimulated() ? 255 : 0;
  KtMatrix4 transform;
  m_body->getTransform(transform);
  bool ok = KtBitWriter::writeTag(writer, kRecordTag);
  ok = KtBitWriter::writeBits(writer, &simulated, 8) && ok;
  ok = KtBitWriter::writeBits(writer, &transform, 512) && ok;
  if (simulated != 0) {
    KtVector4 angular;
    KtVector4 linear;
    m_body->getAngularVelocity(angular);
    m_body->getLinearVelocity(linear);
    ok = KtBitWriter::writeBits(writer, &angular, 128) && ok;
    ok = KtBitWriter::writeBits(writer, &linear, 128) && ok;
  }
  // what was meant to be written counts as written, whether or not it fitted
  m_changed = 0;
  m_written = transform;
  m_writtenSimulated = simulated != 0 ? 1 : 0;
  KT_FAIL_IF(!ok, KtErr::kIoError, "%s: body record does not fit", name.text);
  return 0;
}

KtErrorCode KtRigidBodyComponent::deserialise(KtBitStream& reader) {
  KT_FAIL_IF(m_body == nullptr, KtErr::kIoError, "%s: no body to read into", name.text);
  uint8_t simulated = 0;
  KtMatrix4 transform;
  KtVector4 angular;
  KtVector4 linear;
  bool ok = KtBitReader::expectTag(reader, kRecordTag) && KtBitReader::readBits(reader, &simulated, 8) &&
            KtBitReader::readBits(reader, &transform, 512);
  if (ok && simulated != 0)
    ok = KtBitReader::readBits(reader, &angular, 128) && KtBitReader::readBits(reader, &linear, 128);
  KT_FAIL_IF(!ok, KtErr::kIoError, "%s: body record short or of another kind", name.text);
  // a peer's record is outside data: a non-finite value would poison the simulation
  KT_FAIL_IF(!finite(&transform.col[0].x, 16) || (simulated != 0 && (!finite(&angular.x, 4) || !finite(&linear.x, 4))),
             KtErr::kIoError, "%s: body record with a value that is not finite", name.text);
  m_body->setTransform(transform, simulated != 0 ? 1 : 0);
  if (simulated != 0) {
    m_body->setAngularVelocity(angular);
    m_body->setLinearVelocity(linear);
  }
  return 0;
}

bool KtRigidBodyComponent::hasChanged() {
  if (m_moved != 0 && m_body != nullptr) {
    m_moved = 0;
    m_changed = 0;
    KtMatrix4 transform;
    m_body->getTransform(transform);
    const uint8_t simulated = m_body->isSimulated() ? 1 : 0;
    if (std::memcmp(&transform, &m_written, sizeof(transform)) != 0 || simulated != m_writtenSimulated) m_changed = 1;
  }
  return m_changed != 0;
}
