// The material table of a simulation and the mixing of material pairs.
#include "physics/collision/kt_physics_material_table.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "physics/kt_physics.h"
#include "physics/solver/kt_physics_simulation.h"

#include <cmath>
#include <cstring>
#include <new>

// Keeps a simulation's materials in one block of equally spaced entries and mixes two materials
// into one for a contact. init takes the block from the owner's allocator and the destructor hands
// it back, so owner and allocator must outlive the table. Before init succeeds, lookups return
// null and the setters do nothing. Mixing does not touch the table: combine writes into a pair
// held by the caller, which also serves as a one-entry cache.
KtPhysicsMaterialTable::~KtPhysicsMaterialTable() {
  if (m_entries != nullptr && m_owner != nullptr && m_owner->allocator != nullptr)
    (void)m_owner->allocator->deallocate(m_entries);  // the allocator reports its own faults
}

uint32_t KtPhysicsMaterialTable::getEntrySize(uint32_t alignment) {
  return KtPhysics::roundUpSize(static_cast<uint32_t>(sizeof(KtPhysicsMaterial)), alignment);
}

KtErrorCode KtPhysicsMaterialTable::init(uint32_t count, uint32_t extraSize, uint32_t alignment) {
  // A repeated call keeps the existing table, even if it asks for another count or size.
  if (m_initialised != 0) return KtErr::kOk;
  const uint64_t stride = KtPhysics::roundUpSize(getEntrySize(alignment) + extraSize, alignment);
  const uint64_t bytes = stride * count;
  KT_FAIL_IF(m_owner == nullptr || m_owner->allocator == nullptr, KtErr::kInvalid, "material table without allocator");
  // The product is formed in 64 bits, so it cannot wrap before this test: 65536 entries of 65536
  // bytes would come to 0 in 32 bits. extraSize is tested by itself because the sum inside stride
  // is only 32 bits wide.
  KT_FAIL_IF(extraSize > 0x10000000u || bytes > 0x7fffffffu, KtErr::kNoMemory,
             "material table of %u entries x %llu bytes is too large", count, static_cast<unsigned long long>(stride));
  if (bytes > 0) {
    m_entries = static_cast<uint8_t*>(m_owner->allocator->allocateAligned(static_cast<uint32_t>(bytes), 16));
    KT_FAIL_IF(m_entries == nullptr, KtErr::kNoMemory, "no room for %u materials", count);
    // Also clears the extra bytes behind each material, which the constructors below do not reach.
    memset(m_entries, 0, static_cast<size_t>(bytes));
  }
  // Set only once the block exists, so a failed init can be tried again.
  m_initialised = 1;
  m_stride = static_cast<uint32_t>(stride);
  m_count = count;
  for (uint32_t i = 0; i < count; ++i) new (m_entries + static_cast<size_t>(i) * m_stride) KtPhysicsMaterial();
  return KtErr::kOk;
}

KtPhysicsMaterial* KtPhysicsMaterialTable::get(uint32_t index) const {
  if (m_initialised == 0 || index >= m_count) return nullptr;
  return reinterpret_cast<KtPhysicsMaterial*>(m_entries + static_cast<size_t>(index) * m_stride);
}

KtPhysicsMaterial* KtPhysicsMaterialTable::find(uint32_t tag) const {
  if (m_initialised == 0 || m_count == 0) return nullptr;
  for (uint32_t i = 0; i < m_count; ++i)
    if (get(i)->name == tag) return get(i);
  // An unknown tag still yields entry 0, so a non-null result does not prove a match; only a
  // nonzero tag records the error.
  if (tag != 0) KtError::setLast(KtErr::kNotFound);
  return get(0);
}

// Writes to every entry with this tag, whereas find stops at the first.
void KtPhysicsMaterialTable::setUserWordA(uint32_t tag, uintptr_t value) {
  for (uint32_t i = 0; m_initialised != 0 && i < m_count; ++i)
    if (get(i)->name == tag) get(i)->userWordA = value;
}

void KtPhysicsMaterialTable::setUserWordB(uint32_t tag, uintptr_t value) {
  for (uint32_t i = 0; m_initialised != 0 && i < m_count; ++i)
    if (get(i)->name == tag) get(i)->userWordB = value;
}

namespace {
// The common value when both agree, else the geometric mean: a zero makes the pair zero.
float mixCoefficients(float a, float b) { return a == b ? a : std::sqrt(a * b); }
// The soft-contact values: a zero on one side takes the other side's value.
float mixSoft(float a, float b) {
  // For example, 2 and 8 give 4, while 0 and 8 give 8.
  if (a == b) return a;
  if (a == 0.0f) return b;
  if (b == 0.0f) return a;
  return std::sqrt(a * b);
}
} // namespace

const KtPhysicsMaterial* KtPhysicsMaterialPair::combine(const KtPhysicsMaterial* a, const KtPhysicsMaterial* b,
                                                        KtPhysicsMaterialPair& pair) {
  if (a == b) return a;
  KtPhysicsMaterial& c = pair.combined;
  // Matched by address in either order; a hit returns the earlier mix without reading the
  // materials again.
  if ((pair.materialA == a && pair.materialB == b) || (pair.materialA == b && pair.materialB == a)) return &c;
  pair.materialA = a;
  pair.materialB = b;
  c.restitution = mixCoefficients(a->restitution, b->restitution);
  c.friction = mixCoefficients(a->friction, b->friction);
  c.cfm = mixCoefficients(a->cfm, b->cfm);
  c.correctionVel = mixCoefficients(a->correctionVel, b->correctionVel);
  c.minBounceVel = mixCoefficients(a->minBounceVel, b->minBounceVel);
  // One positive minimum on either side is enough to mix all five soft values.
  if (a->minSoftK > 0.0f || b->minSoftK > 0.0f || a->minSoftS > 0.0f || b->minSoftS > 0.0f) {
    c.minSoftK = mixSoft(a->minSoftK, b->minSoftK);
    c.minSoftS = mixSoft(a->minSoftS, b->minSoftS);
    c.maxSoftK = mixSoft(a->maxSoftK, b->maxSoftK);
    c.maxSoftS = mixSoft(a->maxSoftS, b->maxSoftS);
    c.speedForMaxSoftness = mixSoft(a->speedForMaxSoftness, b->speedForMaxSoftness);
  }
  // Scale and threshold are taken together from one material, never mixed; a wins when both scales
  // are positive.
  if (a->dynamicScale > 0.0f) {
    c.dynamicScale = a->dynamicScale;
    c.dynamicThreshold = a->dynamicThreshold;
  } else if (b->dynamicScale > 0.0f) {
    c.dynamicScale = b->dynamicScale;
    c.dynamicThreshold = b->dynamicThreshold;
  } else {
    c.dynamicScale = 0.0f;
  }
  return &c;
}
