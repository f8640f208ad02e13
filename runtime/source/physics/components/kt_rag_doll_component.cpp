// The ragdoll component: its description asset, the ragdoll, and the saved switches.
#include "physics/components/kt_rag_doll_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "physics/kt_physics_rag_doll.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"
#include "storage/asset/kt_asset_guid.h"
#include "storage/asset/kt_xml_asset.h"
#include "world/kt_property_store.h"
#include "world/render/kt_render_property_reader.h"

// Builds a ragdoll from a shared XML asset, reports the motion of its root body and keeps three
// on/off switches in step with it. Initialising resolves the asset, takes a reference, loads the
// ragdoll and pushes the switches into it; activation then hooks the component to the root body,
// whose steps feed the motion notes. The switches can change later through the published
// "simulated" value or an archive restore, and both write the field first and then tell the
// ragdoll. Teardown goes through one release routine that may run twice.
KT_DEFINE_TYPE(KtRagDollComponent, "RagDoll", &KtGameComponent::s_typeInfo);

namespace {
// Registered with the engine's value types at start-up, so it is always found.
const KtValueType* boolType() {
  // The lookup runs once, on the first call; later calls reuse the pointer.
  static const KtValueType* type = KtValueType::findByName(KtShortName("bool"));
  return type;
}
} // namespace

KtGameComponent* KtRagDollComponentFactory::createComponent() {
  return ktPoolNew<KtRagDollComponent>(owner, m_allocator, m_world);
}

KtRagDollComponent::~KtRagDollComponent() { release(); }

KtErrorCode KtRagDollComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  m_spawnId = ctx.id;
  m_motion.setName(ctx.name != nullptr ? ctx.name : name.text);
  using namespace KtRenderPropertyReader;
  float root[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (!readVector(ctx.sources, "rootTranslation", root))
    return ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("rootTranslation"), nullptr);
  uint64_t id = 0;
  // A numeric id wins. Without one, the text property is hashed into an id, so the description
  // must be registered under that same hash to be found.
  if (!readU64(ctx.sources, "ragDollAsset", id)) {
    char text[64] = {};
    if (!readText(ctx.sources, "ragDollData", text, sizeof(text)))
      return ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("ragDollData"), nullptr);
    id = KtHash::djb2(text);  // the id's high word is 0
  }
  KtDSTAsset* asset = assets.findAsset(KtAssetGuid::fromU64(id));
  // The type test has to come before the static_cast below, which checks nothing itself.
  KT_FAIL_IF(asset == nullptr || !KtObjectTypeInfo::isA(asset->getType(), &KtXmlAsset::s_typeInfo), KtErr::kNotFound,
             "%s: asset %016llx is no ragdoll description", name.text, static_cast<unsigned long long>(id));
  m_asset = static_cast<KtXmlAsset*>(asset);
  // The reference is taken as soon as the pointer is stored, so a failure further down still
  // leaves release() with a matching count to give back.
  m_asset->addRef();
  m_ragDoll = ktPoolNew<KtPhysicsRagDoll>(m_allocator, m_allocator, m_world, m_userValue);
  KT_FAIL_IF(m_ragDoll == nullptr, KtErr::kNoMemory, "%s: no room for the ragdoll", name.text);
  (void)m_asset->stream.rewind();  // a memory stream always rewinds
  // The stream and reader belong to the asset, not to this component, so the rewind above lets a
  // second load start from the beginning. The switches follow the load because they act on the
  // parts it creates.
  if (KtErrorCode code = m_ragDoll->load(m_asset->reader, KtVector4{root[0], root[1], root[2], 0.0f})) return code;
  (void)m_ragDoll->setSimulated(m_simulated);
  (void)m_ragDoll->setGeometriesFlag6(m_flag6);
  (void)m_ragDoll->setRayQueryable(m_rayQueryable);
  return 0;
}

// Clearing both pointers makes a second call do nothing, which matters because destroy() runs this
// and the destructor runs it again.
void KtRagDollComponent::release() {
  // the destructor unloads the parts and joints
  if (m_ragDoll != nullptr) ktPoolDelete(m_allocator, m_ragDoll);
  m_ragDoll = nullptr;
  if (m_asset != nullptr) (void)m_asset->release();
  m_asset = nullptr;
}

KtErrorCode KtRagDollComponent::destroy(KtGameObjectDefinitions& defs) {
  release();
  return KtGameComponent::destroy(defs);
}

KtPhysicsRigidBody* KtRagDollComponent::rootBody() const {
  // Falls back to part 0 when no root part is marked. The result is null without a ragdoll, a part
  // or a body, and callers then skip the hook yet still report success.
  if (m_ragDoll == nullptr) return nullptr;
  KtPhysicsRagDollPart* part = m_ragDoll->rootPart != nullptr ? m_ragDoll->rootPart : m_ragDoll->getPart(0);
  return part != nullptr ? part->body : nullptr;
}

KtErrorCode KtRagDollComponent::activate() {
  if (KtPhysicsRigidBody* body = rootBody()) body->motionListener = this;
  return 0;
}

KtErrorCode KtRagDollComponent::deactivate() {
  if (KtPhysicsRigidBody* body = rootBody()) body->motionListener = nullptr;
  return 0;
}

void KtRagDollComponent::onBodyStepped(KtPhysicsRigidBody* body) {
  KtMatrix4 transform;
  body->getTransform(transform);
  m_motion.note(body, transform);
}

void KtRagDollComponent::applySimulated() {
  // a part without a body was refused by the load already
  if (m_ragDoll != nullptr) (void)m_ragDoll->setSimulated(m_simulated != 0 ? 1 : 0);
}

KtErrorCode KtRagDollComponent::publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t) {
  const uint32_t callback = store.registerCallback(
      path, "simulated", KtDelegate<void()>::fromMember(this, &KtRagDollComponent::applySimulated), "update-thread");
  if (callback == 0) return KT_FAIL(KtErr::kNotFound, "%s: the \"simulated\" callback was refused", name.text);
  return store.publishValueWithCallback(path, "simulated", &m_simulated, sizeof(m_simulated), callback, "update-thread");
}

// A failed write does not stop the loop, and the last failure is returned. The order simulated,
// flag 6, ray queries is the format: restore() reads by position, so both must change together.
KtErrorCode KtRagDollComponent::store(KtArchiveWriter& out) {
  KtErrorCode last = 0;
  for (uint8_t* value : {&m_simulated, &m_flag6, &m_rayQueryable}) {
    KtValueRef ref(*boolType(), value);
    if (KtErrorCode code = out.writeValue(ref)) last = code;
  }
  return last;
}

// Every switch is applied right after its read, even a failed one, so the ragdoll matches whatever
// the field now holds.
KtErrorCode KtRagDollComponent::restore(KtArchiveReader& in) {
  KtErrorCode last = 0;
  KtValueRef simulated(*boolType(), &m_simulated);
  if (KtErrorCode code = in.readValue(simulated)) last = code;
  if (m_ragDoll != nullptr) (void)m_ragDoll->setSimulated(m_simulated);
  KtValueRef flag(*boolType(), &m_flag6);
  if (KtErrorCode code = in.readValue(flag)) last = code;
  if (m_ragDoll != nullptr) (void)m_ragDoll->setGeometriesFlag6(m_flag6);
  KtValueRef rays(*boolType(), &m_rayQueryable);
  if (KtErrorCode code = in.readValue(rays)) last = code;
  if (m_ragDoll != nullptr) (void)m_ragDoll->setRayQueryable(m_rayQueryable);
  return last;
}
