// The skeleton: one block holding the three matrix arrays, names and parents.
#include "render/skinning/kt_skeleton_instance.h"

#include "base/core/memory/kt_ialloc_pool.h"

#include <cstring>
#include <new>
#include <strings.h>

// Keeps a bone hierarchy in one allocation that holds local, model and second matrices, then name
// pointers, then parent indices. resize makes and drops that block, and setBoneCount, initialise
// and copyFrom call it before they fill the arrays. Names are stored as pointers, not copied, so
// their strings must outlive the skeleton. updateWorldMatrices then derives the model matrices
// from locals and parents.
KtErrorCode KtSkeletonInstance::resize(uint32_t count) {
  if (m_block != nullptr) (void)m_allocator->deallocate(m_block);  // its bones are dropped whole
  m_block = nullptr;
  m_locals = m_models = m_seconds = nullptr;
  m_names = nullptr;
  m_parents = nullptr;
  m_count = 0;
  if (count == 0) return 0;
  KT_FAIL_IF(count > 0xffff, KtErr::kInvalid, "skeleton: %u bones", count);
  const uint32_t matrices = count * sizeof(KtMatrix4);
  // Arrays run from the strictest alignment to the loosest, so no padding is needed. With 64-byte
  // matrices and 8-byte pointers, 10 bones take 1920 + 80 + 20 = 2020 bytes.
  const uint32_t size = matrices * 3 + count * sizeof(const char*) + count * sizeof(int16_t);
  m_block = m_allocator->allocateAligned(size, 16);
  if (m_block == nullptr) return KtError::setLast(KtErr::kNoMemory);
  auto* base = static_cast<uint8_t*>(m_block);
  m_locals = new (base) KtMatrix4[count];
  m_models = new (base + matrices) KtMatrix4[count];
  m_seconds = new (base + matrices * 2) KtMatrix4[count];
  m_names = reinterpret_cast<const char**>(base + matrices * 3);
  m_parents = reinterpret_cast<int16_t*>(base + matrices * 3 + count * sizeof(const char*));
  for (uint32_t i = 0; i < count; ++i) {
    m_names[i] = "";
    m_parents[i] = -1;
  }
  m_count = count;
  return 0;
}

KtErrorCode KtSkeletonInstance::setBoneCount(uint32_t count) {
  // An unchanged count keeps all bone data; any other count discards it.
  if (count == m_count) return 0;
  if (KtErrorCode code = resize(count)) return code;
  // One fill clears all three matrix arrays because they lie back to back.
  std::memset(static_cast<void*>(m_locals), 0, 3 * size_t(count) * sizeof(KtMatrix4));
  // A null name marks a bone that findBone skips.
  for (uint32_t i = 0; i < count; ++i) m_names[i] = nullptr;
  return 0;
}

KtErrorCode KtSkeletonInstance::initialise(const KtSkeletonDefinition& def) {
  if (KtErrorCode code = resize(def.boneCount)) return code;
  for (uint32_t i = 0; i < def.boneCount; ++i) {
    // resize has already set m_count, so setBone can accept a parent that comes later in the
    // order.
    setBone(i, def.names != nullptr ? def.names[i] : "", def.parents != nullptr ? def.parents[i] : -1);
    if (def.locals != nullptr) m_locals[i] = def.locals[i];
  }
  return 0;
}

KtErrorCode KtSkeletonInstance::copyFrom(const KtSkeletonInstance& other) {
  if (KtErrorCode code = resize(other.m_count)) return code;
  for (uint32_t i = 0; i < m_count; ++i) {
    m_names[i] = other.m_names[i];
    m_parents[i] = other.m_parents[i];
    m_locals[i] = other.m_locals[i];
    m_models[i] = other.m_models[i];
    m_seconds[i] = other.m_seconds[i];
  }
  return 0;
}

void KtSkeletonInstance::setBone(uint32_t bone, const char* name, int16_t parent) {
  if (bone >= m_count) return;
  m_names[bone] = name != nullptr ? name : "";
  // only a parent outside the skeleton is refused: a later one is read as it stood
  m_parents[bone] = parent >= 0 && static_cast<uint32_t>(parent) < m_count ? parent : -1;
}

void KtSkeletonInstance::updateWorldMatrices() {
  // One pass is enough when parents precede children: with parents -1, 0, 1, bone 2 becomes local
  // 0 × local 1 × local 2.
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_parents[i] < 0)
      m_models[i] = m_locals[i];
    else {
      const KtMatrix4 parent = m_models[m_parents[i]];  // as it stood: a later parent is not yet updated
      KtMatrix4::multiply(m_models[i], parent, m_locals[i]);
    }
  }
}

int32_t KtSkeletonInstance::findBone(const char* name, bool caseSensitive) const {
  if (name == nullptr) return -1;
  // With duplicate names the lowest index wins.
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_names[i] == nullptr) continue;
    const int diff = caseSensitive ? std::strcmp(m_names[i], name) : strcasecmp(m_names[i], name);
    if (diff == 0) return static_cast<int32_t>(i);
  }
  return -1;
}
