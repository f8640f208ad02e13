// Effect prototypes: description lists, the order list and the user count.
#include "render/particles/kt_pfx_effect_prototype.h"

#include "render/kt_rn_resource.h"

namespace {
// Holds an effect's emitter descriptions in two lists, with an order list that numbers both as one
// range: simple entries first, advanced ones after them. finalise takes a user on the resource of
// each description and releaseDescriptions drops it again, so the two must be paired. The
// prototype's own user count is separate and ends in the release callback.
template <class Description>
void takeUser(Description& description) {
  if (description.resource.resource != nullptr) description.resource.resource->addUser();
}
template <class Description>
void dropUser(Description& description) {
  if (description.resource.resource != nullptr) description.resource.resource->removeUser();
}
} // namespace

void KtPfxKnotCurve::build(const float* knotPositions, const float* knotValues, uint32_t knotCount,
                           float curveParameter) {
  // Knots beyond kMaxKnots are dropped from the end, so the fixed arrays can't overflow.
  count = knotCount < kMaxKnots ? knotCount : kMaxKnots;
  for (uint32_t k = 0; k < count; ++k) {
    positions[k] = knotPositions[k];
    values[k] = knotValues[k];
  }
  parameter = curveParameter;
}

KtPfxEffectPrototype::KtPfxEffectPrototype(KtIAllocPool* pool) : m_simple(pool), m_advanced(pool), m_order(pool) {
  // no maxima: the lists take no memory until used
  (void)m_simple.setCapacity(0, KtVector<KtPfxSimpleEmitterDescription>::kUnbounded);
  (void)m_advanced.setCapacity(0, KtVector<KtPfxAdvancedEmitterDescription>::kUnbounded);
  (void)m_order.setCapacity(0, KtVector<uint32_t>::kUnbounded);
}

KtPfxEffectPrototype::~KtPfxEffectPrototype() { releaseDescriptions(); }

void KtPfxEffectPrototype::setUp(int32_t nameHash) {
  releaseDescriptions();
  m_nameHash = nameHash;
  m_setting0 = 0;
}

void KtPfxEffectPrototype::finalise() {
  for (KtPfxSimpleEmitterDescription& description : m_simple) takeUser(description);
  for (KtPfxAdvancedEmitterDescription& description : m_advanced) takeUser(description);
}

// The users are dropped while the descriptions still hold their resource pointers. The order list
// goes too, since its entries would index lists that are now empty.
void KtPfxEffectPrototype::releaseDescriptions() {
  for (KtPfxSimpleEmitterDescription& description : m_simple) {
    dropUser(description);
    description = KtPfxSimpleEmitterDescription{};
  }
  for (KtPfxAdvancedEmitterDescription& description : m_advanced) {
    dropUser(description);
    description = KtPfxAdvancedEmitterDescription{};
  }
  m_simple.clear();
  m_advanced.clear();
  m_order.clear();
}

void KtPfxEffectPrototype::removeUser() {
  if (m_users == 0) return;
  // The callback comes last and nothing here touches the object after it. Going from two users to
  // one calls nothing; going from one to none calls it once.
  if (--m_users == 0 && !m_onRelease.isEmpty()) m_onRelease(this);
}

KtPfxSimpleEmitterDescription* KtPfxEffectPrototype::simpleAt(uint32_t orderPosition) {
  if (orderPosition >= m_order.count()) return nullptr;
  const uint32_t entry = m_order[orderPosition];
  return entry < m_simple.count() ? &m_simple[entry] : nullptr;
}

KtPfxAdvancedEmitterDescription* KtPfxEffectPrototype::advancedAt(uint32_t orderPosition) {
  if (orderPosition >= m_order.count()) return nullptr;
  const uint32_t entry = m_order[orderPosition];
  // With 3 simple and 2 advanced descriptions, entry 4 is advanced[1], entry 2 is simple and gives
  // null here, and entry 5 is past both lists.
  if (entry < m_simple.count()) return nullptr;
  return entry - m_simple.count() < m_advanced.count() ? &m_advanced[entry - m_simple.count()] : nullptr;
}

// Grows capacities and never shrinks them. On failure the lists already grown keep their new
// capacity.
KtErrorCode KtPfxEffectPrototype::reserve(uint32_t simple, uint32_t advanced, uint32_t order) {
  constexpr uint32_t kNoMaximum = KtVector<uint32_t>::kUnbounded;
  if (simple > m_simple.capacity())
    if (KtErrorCode code = m_simple.setCapacity(simple, kNoMaximum)) return code;
  if (advanced > m_advanced.capacity())
    if (KtErrorCode code = m_advanced.setCapacity(advanced, kNoMaximum)) return code;
  if (order > m_order.capacity())
    if (KtErrorCode code = m_order.setCapacity(order, kNoMaximum)) return code;
  return 0;
}
