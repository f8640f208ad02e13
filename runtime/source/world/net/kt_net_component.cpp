// The net component's record of its siblings' network parts, and its rotation word.
#include "world/net/kt_net_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/math/kt_quaternion.h"
#include "base/value/kt_value.h"
#include "world/kt_component_init_context.h"
#include "world/kt_net_synchronisable.h"
#include "world/net/kt_net_orientation.h"

// Gives a game object's component a record of the network interfaces its siblings offer, and packs
// rotations into one word for the network. initialise() builds the record when synchronisation is
// on, and gatherSiblings() fills it from the parent's children. destroy() or the destructor lets
// it go through releaseRecord(). A component without a record counts as locally controlled. The
// quaternion methods use no component state and hand the work to KtNetOrientation.
KT_DEFINE_TYPE(KtNetComponent, "NetComponent", &KtGameComponent::s_typeInfo);

KtObjectTypeInfo KtINetPredictable::s_typeInfo;
// Registers the interface during static initialisation. The type info is defined just above
// because objects in one source file are initialised in order, so it is ready by then.
static KtObjectTypeInfo* const kt_typeReg_KtINetPredictable =
    KtObjectTypeInfo::registerInterface(&KtINetPredictable::s_typeInfo, "INetPredictable", "KtINetPredictable");

KtNetComponent::~KtNetComponent() { releaseRecord(); }

KtErrorCode KtNetComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  const KtValue* value = ctx.sources.findProperty(KtShortName("syncWorldObject"));
  // The property is required even when synchronisation is off, as this test comes before the one
  // on m_syncEnabled.
  if (value == nullptr) return KT_FAIL(KtErr::kBadNumber, "NetComponent %s: no property \"syncWorldObject\"", name.text);
  m_syncWorldObject = *static_cast<const uint8_t*>(value->getConstData());
  // An existing record is kept, so a second initialise() neither leaks it nor gathers the siblings
  // twice.
  if (!m_syncEnabled || m_sync != nullptr) return 0;
  m_sync = ktPoolNew<SyncRecord>(m_syncAllocator, m_syncAllocator);
  if (m_sync == nullptr) {
    // The object goes on unsynchronised: a missing record is not worth failing the object for.
    m_syncEnabled = false;
    (void)KtError::setLast(KtErr::kNoMemory);
    KtLog::warning("WORLD", "NetComponent %s: no room for its sync record, not synchronised\n", name.text);
    return 0;
  }
  gatherSiblings();
  m_sync->localControl = true;
  return 0;
}

// Records the siblings as they are at this moment; one added to the parent later is not picked up.
// The lists hold bare pointers, so the siblings must outlive their use.
void KtNetComponent::gatherSiblings() {
  if (parent == nullptr) return;
  // Both lists may grow without a set limit. If either cannot be prepared, the record stays but
  // its lists are empty.
  if (m_sync->synchronisables.setCapacity(0, KtVector<KtINetSynchronisable*>::kUnbounded) != 0 ||
      m_sync->predictables.setCapacity(0, KtVector<KtINetPredictable*>::kUnbounded) != 0)
    return;
  for (uint32_t i = 0; i < parent->childCount; ++i) {
    // A child that offers both interfaces goes into both lists.
    KtGameComponent* sibling = parent->children[i];
    if (sibling == nullptr) continue;
    // a full array only loses that part: reported by the vector
    if (void* sync = sibling->getInterface(&KtINetSynchronisable::s_typeInfo))
      (void)m_sync->synchronisables.append(static_cast<KtINetSynchronisable*>(sync));
    // The result is a void pointer, so the cast must name the very interface that was asked for;
    // another type would leave the address wrong.
    if (void* predict = sibling->getInterface(&KtINetPredictable::s_typeInfo))
      (void)m_sync->predictables.append(static_cast<KtINetPredictable*>(predict));
  }
}

void KtNetComponent::releaseRecord() {
  if (m_sync == nullptr) return;
  // The timers live inside the record, so they are paused before it is deleted.
  for (KtTimer& timer : m_sync->timers) (void)timer.setPaused(true);
  ktPoolDelete(m_syncAllocator, m_sync);
  m_sync = nullptr;
}

KtErrorCode KtNetComponent::destroy(KtGameObjectDefinitions& defs) {
  // Clearing the flag keeps a later initialise() from building a new record. The destructor may
  // then call releaseRecord() again, which finds null and returns.
  if (m_syncEnabled) {
    m_syncEnabled = false;
    releaseRecord();
  }
  return KtGameComponent::destroy(defs);
}

KtErrorCode KtNetComponent::activate() {
  m_active = true;
  return 0;
}

KtErrorCode KtNetComponent::deactivate() {
  m_active = false;
  return 0;
}

// Null and a component without a record both answer true, so an object that is not networked is
// treated as controlled here.
bool KtNetComponent::isLocallyControlled(const KtNetComponent* component) {
  return component == nullptr || component->m_sync == nullptr || component->m_sync->localControl;
}

uint32_t KtNetComponent::packQuaternion(const KtQuaternion& q) { return KtNetOrientation::pack(q); }

KtQuaternion KtNetComponent::unpackQuaternion(uint32_t word) { return KtNetOrientation::unpack(word); }

bool KtNetComponent::writeQuaternion(KtBitStream& writer, const KtQuaternion& q) { return KtNetOrientation::write(writer, q); }

bool KtNetComponent::readQuaternion(KtBitStream& reader, KtQuaternion& out) {
  if (KtNetOrientation::read(reader, out)) return true;
  // A failed read still gives out a definite value, the rotation of word 0, so the caller does not
  // go on with a stale one.
  out = KtNetOrientation::unpack(0);
  return false;
}

KtGameComponent* KtNetComponentFactory::createComponent() {
  // A missing network state means not networked. The component is still made, and receives false.
  const bool networked = networkState != nullptr && networkState->networked;
  return ktPoolNew<KtNetComponent>(owner, networked, syncAllocator);
}
