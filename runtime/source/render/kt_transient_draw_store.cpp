// The renderer core's transient draw store: creation and release.
#include "render/kt_transient_draw_store.h"

#include "base/core/memory/kt_ialloc_pool.h"

#include <cstring>

KtErrorCode KtTransientDrawStore::init(KtIAllocPool* allocator, uint32_t sizeBytes) {
  release();
  m_allocator = allocator;
  m_unitCount = sizeBytes / 16u;
  std::memset(m_slots, 0, sizeof(m_slots));
  const uint32_t bytes = m_unitCount * 16u;
  if (allocator == nullptr || bytes == 0) {
    return KtErr::kOk;
  }
  m_block = static_cast<uint8_t*>(allocator->allocateAligned(bytes, 16));
  KT_FAIL_IF(m_block == nullptr, KtErr::kNoMemory, "transient draw store: no block of %u bytes", bytes);
  m_writePosition = m_block;
  m_end = m_block + bytes;
  return KtErr::kOk;
}

void KtTransientDrawStore::release() {
  for (Slot& slot : m_slots) {
    if (slot.word != nullptr) {
      *slot.word = 0;
      slot.word = nullptr;
    }
  }
  if (m_block != nullptr && m_allocator != nullptr) {
    // A block this store took from its own allocator is always accepted back.
    (void)m_allocator->deallocate(m_block);
  }
  m_block = nullptr;
  m_writePosition = nullptr;
  m_end = nullptr;
}
