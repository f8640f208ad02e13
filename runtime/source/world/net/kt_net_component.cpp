// The net component's record of its siblings' network parts, and the 32-bit rotation packing.
#include "world/net/kt_net_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_bit_reader.h"
#include "base/io/kt_bit_writer.h"
#include "base/math/kt_quaternion.h"
#include "base/value/kt_value.h"
#include "world/kt_component_init_context.h"
#include "world/kt_net_synchronisable.h"

#include <cmath>
#include <cstdlib>

KT_DEFINE_TYPE(KtNetComponent, "NetComponent", &KtGameComponent::s_typeInfo);

KtObjectTypeInfo KtINetPredictable::s_typeInfo;
static KtObjectTypeInfo* const kt_typeReg_KtINetPredictable =
    KtObjectTypeInfo::registerInterface(&KtINetPredictable::s_typeInfo, "INetPredictable", "KtINetPredictable");

namespace {
constexpr uint32_t kQuaternionTag = 7;
constexpr float kScale = 511.0f;

uint32_t toField(float value) { return static_cast<uint32_t>(static_cast<int32_t>(value * kScale)) & 0x3FFu; }

float fromField(uint32_t field) {
  const int32_t signedValue = (field & 0x200u) != 0 ? static_cast<int32_t>(field) - 0x400 : static_cast<int32_t>(field);
  return static_cast<float>(signedValue) / kScale;
}
} // namespace

KtNetComponent::~KtNetComponent() { releaseRecord(); }

KtErrorCode KtNetComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  const KtValue* value = ctx.sources.findProperty(KtShortName("syncWorldObject"));
  if (value == nullptr) return KT_FAIL(KtErr::kBadNumber, "NetComponent %s: no property \"syncWorldObject\"", name.text);
  m_syncWorldObject = *static_cast<const uint8_t*>(value->getConstData());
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

void KtNetComponent::gatherSiblings() {
  if (parent == nullptr) return;
  if (m_sync->synchronisables.setCapacity(0, KtVector<KtINetSynchronisable*>::kUnbounded) != 0 ||
      m_sync->predictables.setCapacity(0, KtVector<KtINetPredictable*>::kUnbounded) != 0)
    return;
  for (uint32_t i = 0; i < parent->childCount; ++i) {
    KtGameComponent* sibling = parent->children[i];
    if (sibling == nullptr) continue;
    // a full array only loses that part: reported by the vector
    if (void* sync = sibling->getInterface(&KtINetSynchronisable::s_typeInfo))
      (void)m_sync->synchronisables.append(static_cast<KtINetSynchronisable*>(sync));
    if (void* predict = sibling->getInterface(&KtINetPredictable::s_typeInfo))
      (void)m_sync->predictables.append(static_cast<KtINetPredictable*>(predict));
  }
}

void KtNetComponent::releaseRecord() {
  if (m_sync == nullptr) return;
  for (KtTimer& timer : m_sync->timers) (void)timer.setPaused(true);
  ktPoolDelete(m_syncAllocator, m_sync);
  m_sync = nullptr;
}

KtErrorCode KtNetComponent::destroy(KtGameObjectDefinitions& defs) {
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

bool KtNetComponent::isLocallyControlled(const KtNetComponent* component) {
  return component == nullptr || component->m_sync == nullptr || component->m_sync->localControl;
}

uint32_t KtNetComponent::packQuaternion(const KtQuaternion& q) {
  float values[4] = {q.x, q.y, q.z, q.w};
  uint32_t largest = 0;
  for (uint32_t i = 1; i < 4; ++i)
    if (std::fabs(values[i]) > std::fabs(values[largest])) largest = i;  // ties keep the earlier
  // The left-out component comes back as a positive root, so the stored sign must make it so.
  if (values[largest] < 0.0f)
    for (float& v : values) v = -v;
  uint32_t word = largest;
  uint32_t shift = 2;
  for (uint32_t i = 0; i < 4; ++i) {
    if (i == largest) continue;
    word |= toField(values[i]) << shift;
    shift += 10;
  }
  return word;
}

KtQuaternion KtNetComponent::unpackQuaternion(uint32_t word) {
  const uint32_t largest = word & 3u;
  float values[4] = {};
  float sumOfSquares = 0.0f;
  uint32_t shift = 2;
  for (uint32_t i = 0; i < 4; ++i) {
    if (i == largest) continue;
    values[i] = fromField((word >> shift) & 0x3FFu);
    sumOfSquares += values[i] * values[i];
    shift += 10;
  }
  values[largest] = std::sqrt(std::fmax(0.0f, 1.0f - sumOfSquares));
  KtQuaternion q;
  q.x = values[0];
  q.y = values[1];
  q.z = values[2];
  q.w = values[3];
  return q;
}

bool KtNetComponent::writeQuaternion(KtBitStream& writer, const KtQuaternion& q) {
  const uint32_t word = packQuaternion(q);
  return KtBitWriter::writeTag(writer, kQuaternionTag) && KtBitWriter::writeBits(writer, &word, 32);
}

bool KtNetComponent::readQuaternion(KtBitStream& reader, KtQuaternion& out) {
  uint32_t word = 0;
  const bool ok = KtBitReader::expectTag(reader, kQuaternionTag) && KtBitReader::readBits(reader, &word, 32);
  if (!ok) word = 0;
  out = unpackQuaternion(word);
  return ok;
}

KtGameComponent* KtNetComponentFactory::createComponent() {
  const bool networked = networkState != nullptr && networkState->networked;
  return ktPoolNew<KtNetComponent>(owner, networked, syncAllocator);
}
