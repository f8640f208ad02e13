// The skinning palette: identity rows per bone of the bound skeleton.
#include "render/skinning/kt_skinning_palette.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <cstring>

// Holds one three-row matrix per bone of the bound skeleton and resets them all to identity on
// each bind. A null or boneless skeleton leaves the previous binding untouched, and an equal bone
// count reuses the storage.
KtErrorCode KtSkinningPalette::bind(const KtSkeletonInstance* skeleton) {
  if (skeleton == nullptr || skeleton->getBoneCount() == 0) return 0;
  const uint32_t count = skeleton->getBoneCount();
  if (count != m_count) {
    // Clears count and skeleton too, so a failed allocation leaves an empty palette.
    release();
    m_entries = static_cast<Entry*>(m_allocator->allocateAligned(count * uint32_t(sizeof(Entry)), 16));
    KT_FAIL_IF(m_entries == nullptr, KtErr::kNoMemory, "skinning palette: no room for %u bones", count);
    m_count = count;
  }
  m_skeleton = skeleton;
  static const Entry kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  for (uint32_t i = 0; i < m_count; ++i) m_entries[i] = kIdentity;
  return 0;
}

void KtSkinningPalette::release() {
  if (m_entries != nullptr) ktPoolFree(m_allocator, m_entries);
  m_entries = nullptr;
  m_count = 0;
  m_skeleton = nullptr;
}
